// The screen drawn at a scale that is not whole covers every pixel of its picture (the window's
// pixels) in full, upright and turned; a window's scale is made smaller where the display cannot
// hold it, standing or turned; and a headless script draws its shots at the scale it is given.
#include <cmath>
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/Runner.h"
#include "platform/ui/Screen.h"

namespace {

constexpr uint32_t kColour = 0xFFC81E28u;  // (200, 30, 40)

class Scale : public uitest::UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    ui::Device::current().reset();
    window->setBackgroundColor(gfx::Color::hex(0xC81E28));
  }
  void TearDown() override {
    ui::setStatusBarOrientation(ui::InterfaceOrientation::Portrait);
    ui::Device::current().reset();
    ui::Screen::main().setScale(1);
    UiTest::TearDown();
  }

  // The last column and the last row of a picture of the whole window's colour (the status bar
  // aside, along the top of a portrait picture, the left of a turned one) are that colour.
  static void ExpectEdgesFilled(const gfx::Image& shot) {
    const int w = shot.pixelWidth(), h = shot.pixelHeight();
    ASSERT_GT(w, 2);
    ASSERT_GT(h, 2);
    for (int y = h / 4; y < h; y += std::max(1, h / 40))
      EXPECT_EQ(shot.pixelArgb(w - 1, y), kColour) << "last column, row " << y;
    for (int x = w / 4; x < w; x += std::max(1, w / 40))
      EXPECT_EQ(shot.pixelArgb(x, h - 1), kColour) << "last row, column " << x;
    EXPECT_EQ(shot.pixelArgb(w - 1, h - 1), kColour);
  }
};

const double kScales[] = {1.21, 1.33, 1.5, 1.7, 2.7, 3};

TEST_F(Scale, EveryPixelOfThePictureIsCoveredInFullAtAnyScale) {
  for (const double scale : kScales) {
    SCOPED_TRACE(scale);
    const gfx::Image shot = ui::renderScreen(scale);
    EXPECT_EQ(shot.pixelWidth(), static_cast<int>(std::floor(320 * scale + 1e-6)));
    EXPECT_EQ(shot.pixelHeight(), static_cast<int>(std::floor(480 * scale + 1e-6)));
    ExpectEdgesFilled(shot);
  }
}

TEST_F(Scale, ATurnedScreensUprightPictureIsCoveredInFullToo) {
  // A landscape screen as the K-line screen lays itself out, in the window's colour.
  auto turned = ui::View::create({0, 0, 480, 320});
  turned->setBackgroundColor(gfx::Color::hex(0xC81E28));
  window->addSubview(turned);
  ui::Device::current().setOrientation(ui::DeviceOrientation::LandscapeLeft);
  ui::setStatusBarOrientation(ui::InterfaceOrientation::LandscapeLeft);
  turned->setCenter({160, 240});
  turned->setTransform(gfx::AffineTransform::rotation(M_PI / 2));
  for (const double scale : kScales) {
    SCOPED_TRACE(scale);
    const gfx::Image shot = ui::renderScreen(scale);
    EXPECT_EQ(shot.pixelWidth(), static_cast<int>(std::floor(480 * scale + 1e-6)));
    EXPECT_EQ(shot.pixelHeight(), static_cast<int>(std::floor(320 * scale + 1e-6)));
    EXPECT_EQ(ui::uprightScreenPixels(scale), gfx::Size(shot.pixelWidth(), shot.pixelHeight()));
    ExpectEdgesFilled(shot);
    // Drawn straight into a window's pixels of that size: the same.
    std::vector<uint32_t> pixels(static_cast<size_t>(shot.pixelWidth()) * shot.pixelHeight(), 0);
    ASSERT_TRUE(ui::renderUprightInto(pixels.data(), shot.pixelWidth(), shot.pixelHeight(),
                                      shot.pixelWidth() * 4, scale));
    EXPECT_EQ(pixels.back(), kColour);
    EXPECT_EQ(pixels[static_cast<size_t>(shot.pixelWidth()) * (shot.pixelHeight() / 2 + 1) - 1],
              kColour);
  }
}

TEST(WindowScale, IsMadeSmallerWhereTheDisplayCannotHoldTheWindowStandingOrTurned) {
  struct Case {
    double wanted;
    gfx::Size points;
    int width, height;
  };
  const gfx::Size tall{320, 568}, plain{320, 480};
  for (const Case& c :
       {Case{2, tall, 1280, 1024}, Case{2, plain, 1280, 1024}, Case{3, plain, 1920, 1080},
        Case{2, tall, 1024, 1280}, Case{2, tall, 800, 600}, Case{1.21, tall, 1280, 1024},
        Case{4, tall, 3840, 2160}}) {
    SCOPED_TRACE(testing::Message()
                 << c.wanted << " " << c.points.height << " " << c.width << "x" << c.height);
    const double scale = ui::scaleFittingDisplay(c.wanted, c.points, c.width, c.height);
    EXPECT_LE(scale, c.wanted);
    EXPECT_GT(scale, 0);
    // The window and its frame fit, upright and turned.
    const double w = c.points.width * scale, h = c.points.height * scale;
    EXPECT_LE(w + 16, c.width);
    EXPECT_LE(h + 48, c.height);
    EXPECT_LE(h + 16, c.width);
    EXPECT_LE(w + 48, c.height);
    // And no smaller than it need be (by a step of 1/20).
    if (scale < c.wanted) {
      const double more = scale + 0.05;
      const double w2 = c.points.width * more, h2 = c.points.height * more;
      EXPECT_TRUE(h2 + 48 > c.height || h2 + 16 > c.width || w2 + 48 > c.height) << scale;
    }
  }
  EXPECT_DOUBLE_EQ(ui::scaleFittingDisplay(2, {320, 568}, 1280, 1024), 1.7);
  EXPECT_DOUBLE_EQ(ui::scaleFittingDisplay(2, {320, 480}, 1280, 1024), 2);
  // A display that tells no size takes the scale asked for.
  EXPECT_DOUBLE_EQ(ui::scaleFittingDisplay(2, {320, 568}, 0, 0), 2);
}

TEST_F(Scale, AHeadlessScriptDrawsItsShotsAtItsScale) {
  const std::string shots = std::string(VERDAN_BINARY_DIR) + "/shots";
  for (const double scale : {3.0, 1.21}) {
    SCOPED_TRACE(scale);
    std::vector<ui::ScriptStep> steps;
    ASSERT_EQ(ui::parseScript("wait 0.1\nshot ui-scale-headless.png\n", steps), 0);
    ui::HeadlessOptions options;
    options.shotsDir = shots;
    options.scale = scale;
    ASSERT_EQ(ui::runScript(steps, options), 0);
    EXPECT_DOUBLE_EQ(ui::Screen::main().scale(), scale);
    const gfx::Image shot = gfx::Image::fromFile(shots + "/ui-scale-headless.png");
    EXPECT_EQ(shot.pixelWidth(), static_cast<int>(std::floor(320 * scale + 1e-6)));
    EXPECT_EQ(shot.pixelHeight(), static_cast<int>(std::floor(480 * scale + 1e-6)));
    ExpectEdgesFilled(shot);
  }
}

}  // namespace
