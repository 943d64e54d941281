// The runners' upright picture of a landscape screen: the orientation step, shots turned back by
// the screen's quarter turn, script points mapped into the portrait screen, and a scroll view
// inside the turned screen following a finger across it.
#include <cmath>

#include "UiTestSupport.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/Runner.h"
#include "platform/ui/ScrollView.h"

namespace {

class UprightPicture : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::Device::current().reset();
    // A landscape screen as the K-line screen lays itself out: 480 x 320, turned about the
    // portrait screen's centre.
    turned = ui::View::create({0, 0, 480, 320});
    turned->setBackgroundColor(gfx::Color::black());
    mark = ui::View::create({10, 10, 20, 20});
    mark->setBackgroundColor(gfx::Color::red());
    turned->addSubview(mark);
    window->addSubview(turned);
  }
  void TearDown() override {
    ui::setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
    ui::Device::current().reset();
    UiTest::TearDown();
  }
  void Turn(ui::DeviceOrientation o, double angle) {
    ui::Device::current().setOrientation(o);
    ui::setStatusBarOrientation(ui::InterfaceOrientation::LandscapeLeft);
    turned->setCenter({160, 240});
    turned->setTransform(gfx::AffineTransform::rotation(angle));
  }
  std::shared_ptr<ui::View> turned, mark;
};

TEST(OrientationStep, IsReadWithItsNumber) {
  std::vector<ui::ScriptStep> steps;
  ASSERT_EQ(ui::parseScript("orientation 3\norientation 1\n", steps), 0);
  ASSERT_EQ(steps.size(), 2u);
  EXPECT_EQ(steps[0].kind, ui::ScriptStepKind::Orientation);
  EXPECT_EQ(steps[0].orientation, 3);
  int bad = 0;
  for (const char* text : {"orientation 7\n", "orientation\n", "orientation 2.5\n"}) {
    steps.clear();
    EXPECT_EQ(ui::parseScript(text, steps, &bad), -1) << text;
  }
}

TEST_F(UprightPicture, ShotsAndPointsStandUprightForBothTurns) {
  EXPECT_EQ(ui::renderScreen(1).size(), gfx::Size(320, 480));
  for (const auto& [o, angle] : {std::pair{ui::DeviceOrientation::LandscapeLeft, M_PI / 2},
                                 std::pair{ui::DeviceOrientation::LandscapeRight, 3 * M_PI / 2}}) {
    Turn(o, angle);
    const gfx::Image shot = ui::renderScreen(1);
    ASSERT_EQ(shot.size(), gfx::Size(480, 320));
    EXPECT_EQ(shot.pixelArgb(20, 20), 0xFFFF0000u);
    EXPECT_NE(shot.pixelArgb(40, 40), 0xFFFF0000u);
    const gfx::Point p = ui::screenPointFromUpright({20, 20});
    EXPECT_EQ(window->hitTest(window->convertPointFromView(p, nullptr), nullptr), mark.get());
  }
  // Upright again: the portrait picture, points as they are.
  ui::setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  EXPECT_EQ(ui::renderScreen(1).size(), gfx::Size(320, 480));
  EXPECT_EQ(ui::screenPointFromUpright({20, 30}), gfx::Point(20, 30));
}

// The picture follows the turn the screen has, not the device: lying flat after either turn
// keeps it; a frame without its turned screen (or the reverse) is named.
TEST_F(UprightPicture, LyingFlatKeepsThePictureOfEitherTurn) {
  for (const auto& [o, angle] : {std::pair{ui::DeviceOrientation::LandscapeLeft, M_PI / 2},
                                 std::pair{ui::DeviceOrientation::LandscapeRight, 3 * M_PI / 2}}) {
    Turn(o, angle);
    const int turns = ui::uprightQuarterTurns();
    for (const auto flat : {ui::DeviceOrientation::FaceUp, ui::DeviceOrientation::FaceDown}) {
      ui::Device::current().setOrientation(flat);
      EXPECT_EQ(ui::uprightQuarterTurns(), turns);
      const gfx::Image shot = ui::renderScreen(1);
      ASSERT_EQ(shot.size(), gfx::Size(480, 320));
      EXPECT_EQ(shot.pixelArgb(20, 20), 0xFFFF0000u) << static_cast<int>(o);
    }
    EXPECT_EQ(ui::turnedPictureFailure(), "");
  }
  turned->setTransform(gfx::AffineTransform());
  EXPECT_NE(ui::turnedPictureFailure().find("stands upright"), std::string::npos);
  turned->setTransform(gfx::AffineTransform::rotation(M_PI / 2));
  ui::setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  EXPECT_NE(ui::turnedPictureFailure().find("turned a quarter"), std::string::npos);
}

// The window gives back the surfaces it drew on once a frame is shown: nothing is kept, a picture
// still held keeps its pixels while later frames are drawn, and the next frame is whole.
TEST_F(UprightPicture, ReleasedSurfacesLeaveHeldPicturesIntact) {
  ui::releaseScreenPictures();  // what an earlier case drew
  Turn(ui::DeviceOrientation::LandscapeLeft, M_PI / 2);
  const gfx::Image held = ui::renderScreen(1);
  EXPECT_EQ(ui::keptScreenPictures(), 2);  // the portrait drawing and its upright turn
  ui::releaseScreenPictures();
  EXPECT_EQ(ui::keptScreenPictures(), 0);
  mark->setBackgroundColor(gfx::Color::blue());
  for (int frame = 0; frame < 3; ++frame) {
    const gfx::Image next = ui::renderScreen(1);
    ASSERT_EQ(next.size(), gfx::Size(480, 320));
    EXPECT_EQ(next.pixelArgb(20, 20), 0xFF0000FFu) << frame;
    EXPECT_EQ(next.pixelArgb(40, 40), 0xFF000000u) << frame;
    if (frame == 1) ui::releaseScreenPictures();
  }
  EXPECT_EQ(held.pixelArgb(20, 20), 0xFFFF0000u);
  EXPECT_EQ(held.pixelArgb(40, 40), 0xFF000000u);
  // Upright, then released: nothing of either kind stays.
  ui::setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
  EXPECT_EQ(ui::renderScreen(1).size(), gfx::Size(320, 480));
  EXPECT_EQ(ui::keptScreenPictures(), 1);
  ui::releaseScreenPictures();
  EXPECT_EQ(ui::keptScreenPictures(), 0);
}

TEST_F(UprightPicture, AScrollViewInTheTurnedScreenFollowsAFingerAcrossIt) {
  Turn(ui::DeviceOrientation::LandscapeLeft, M_PI / 2);
  auto scroll = ui::ScrollView::create({0, 100, 480, 50});
  scroll->setContentSize({1440, 50});
  turned->addSubview(scroll);
  auto& app = ui::Application::shared();
  app.sendTouch(ui::TouchPhase::Began, 0, ui::screenPointFromUpright({400, 120}));
  for (int x = 380; x >= 100; x -= 20) {
    advance(0.01);
    app.sendTouch(ui::TouchPhase::Moved, 0, ui::screenPointFromUpright({double(x), 120}));
  }
  app.sendTouch(ui::TouchPhase::Ended, 0, ui::screenPointFromUpright({100, 120}));
  EXPECT_GT(scroll->contentOffset().x, 250);
  EXPECT_NEAR(scroll->contentOffset().y, 0, 1e-9);
}

}  // namespace

// A turned screen drawn straight into a window's pixels is the upright picture, pixel for pixel,
// for both turns and scales, with no upright surface of its own; a window still at its old size
// takes what fits; an upright screen is left to the picture.
TEST_F(UprightPicture, DrawnIntoTheWindowsPixelsIsTheUprightPicture) {
  EXPECT_TRUE(ui::uprightScreenPixels(1).isEmpty());
  // Room for the widest case below: 960 rows of 640 + 8 pixels at scale 2.
  std::vector<uint32_t> pixels(1000 * 1000);
  EXPECT_FALSE(ui::renderUprightInto(pixels.data(), 960, 640, 960 * 4, 1));
  for (const auto& [o, angle] : {std::pair{ui::DeviceOrientation::LandscapeLeft, M_PI / 2},
                                 std::pair{ui::DeviceOrientation::LandscapeRight, 3 * M_PI / 2}}) {
    Turn(o, angle);
    for (double scale : {1.0, 2.0}) {
      SCOPED_TRACE(scale);
      const gfx::Size size = ui::uprightScreenPixels(scale);
      ASSERT_EQ(size, gfx::Size(480 * scale, 320 * scale));
      const int w = int(size.width), h = int(size.height);
      const gfx::Image picture = ui::renderScreen(scale);
      ui::releaseScreenPictures();
      std::fill(pixels.begin(), pixels.end(), 0x12345678u);
      ASSERT_TRUE(ui::renderUprightInto(pixels.data(), w, h, w * 4, scale));
      EXPECT_EQ(ui::keptScreenPictures(), 1);  // the portrait drawing only
      ui::releaseScreenPictures();
      int differ = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) differ += pixels[size_t(y) * w + x] != picture.pixelArgb(x, y);
      EXPECT_EQ(differ, 0);
      // The window not yet resized (portrait-shaped, a wider row): clipped, nothing beyond it.
      std::fill(pixels.begin(), pixels.end(), 0x12345678u);
      ASSERT_TRUE(ui::renderUprightInto(pixels.data(), h, w, (h + 8) * 4, scale));
      EXPECT_EQ(pixels[20 * scale * (h + 8) + 20 * scale], picture.pixelArgb(20 * scale, 20 * scale));
      EXPECT_EQ(pixels[size_t(h)], 0x12345678u);  // the row's padding untouched
      ui::releaseScreenPictures();
    }
  }
}
