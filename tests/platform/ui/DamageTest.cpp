// A window keeps its pixels between frames, and a frame draws only where the screen changed: a
// strip that rolls inside a view clipping it redraws that strip, the status bar's clock its own
// text, a view that moves its clipping ancestor, anything without one the whole screen. Each case
// ends with the kept pixels equal, to the last one, to the screen drawn whole afresh.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/foundation/Dates.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Label.h"
#include "platform/ui/Runner.h"
#include "platform/ui/ScrollView.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using gfx::Rect;
using uitest::UiTest;

constexpr uint32_t kUntouched = 0xff123456;

class DamageTest : public UiTest {
 protected:
  void SetUp() override {
    UiTest::SetUp();
    // Each case starts just after a minute's turn: the status bar's clock then stands for its
    // whole length, whatever second the case began at (its turn would redraw the clock).
    const foundation::DateComponents now = foundation::localComponents(foundation::currentDate());
    advance(60 - now.second + 0.5);
    ui::Screen::main().setScale(kScale);
    width = static_cast<int>(320 * kScale);
    height = static_cast<int>(480 * kScale);
    pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    // A still screen: a page of texts on a coloured ground, and a ticker at its foot whose rows
    // roll inside a scroll view (which clips them).
    page = ui::View::create(Rect(0, 20, 320, 400));
    page->setBackgroundColor(gfx::Color::rgb255(240, 240, 230));
    for (int i = 0; i < 8; ++i) {
      auto line = ui::Label::create(Rect(10, 10 + i * 40, 300, 30));
      line->setText("行情 " + std::to_string(600000 + i));
      page->addSubview(line);
    }
    window->addSubview(page);
    ticker = ui::View::create(Rect(0, 424, 320, 28));
    ticker->setBackgroundColor(gfx::Color::rgb255(10, 18, 26));
    strip = ui::ScrollView::create(Rect(0, 1, 320, 26));
    strip->setContentSize(gfx::Size(320, 3 * 26));
    const char* names[3] = {"沪 3050.12", "深 10230.5", "港 19876.3"};
    for (int i = 0; i < 3; ++i) {
      auto row = ui::Label::create(Rect(4, i * 26, 312, 26));
      row->setText(names[i]);
      row->setTextColor(gfx::Color::white());
      strip->addSubview(row);
      rows.push_back(row);
    }
    ticker->addSubview(strip);
    window->addSubview(ticker);
    ASSERT_TRUE(Frame(true).width() >= width);
  }

  // Draws a frame into the kept pixels as the window does; the device pixels it drew.
  Rect Frame(bool whole = false) {
    return ui::renderChangesInto(pixels.data(), width, height, width * 4, kScale, whole);
  }
  // Every pixel the kept ones differ in from the screen drawn whole afresh.
  long DifferencesFromAFreshPicture() {
    const gfx::Image fresh = ui::renderPortraitScreen(kScale);
    const auto* data = static_cast<const uint8_t*>(fresh.data());
    long differ = 0;
    for (int y = 0; y < height; ++y) {
      const auto* row =
          reinterpret_cast<const uint32_t*>(data + static_cast<size_t>(y) * fresh.stride());
      for (int x = 0; x < width; ++x)
        differ +=
            (row[x] | 0xff000000u) != (pixels[static_cast<size_t>(y * width + x)] | 0xff000000u);
    }
    return differ;
  }
  // Marks every kept pixel outside `keep` (device pixels), to see that a frame left them alone.
  void MarkOutside(const Rect& keep) {
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (!keep.contains(gfx::Point(x + 0.5, y + 0.5)))
          pixels[static_cast<size_t>(y * width + x)] = kUntouched;
  }
  long MarkedOutside(const Rect& keep) const {
    long marked = 0, outside = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (!keep.contains(gfx::Point(x + 0.5, y + 0.5))) {
          ++outside;
          marked += pixels[static_cast<size_t>(y * width + x)] == kUntouched;
        }
    return outside - marked;
  }
  // A screen rect in device pixels, with the pixel around it a frame may draw.
  static Rect Device(const Rect& r) {
    return Rect(r.x() * kScale - 1, r.y() * kScale - 1, r.width() * kScale + 2,
                r.height() * kScale + 2);
  }
  static bool Within(const Rect& inner, const Rect& outer) {
    return inner.isNull() || (inner.minX() >= outer.minX() && inner.minY() >= outer.minY() &&
                              inner.maxX() <= outer.maxX() && inner.maxY() <= outer.maxY());
  }

  static constexpr double kScale = 2;
  int width = 0, height = 0;
  std::vector<uint32_t> pixels;
  std::shared_ptr<ui::View> page, ticker;
  std::shared_ptr<ui::ScrollView> strip;
  std::vector<std::shared_ptr<ui::Label>> rows;
};

TEST_F(DamageTest, AStillScreenDrawsNothingAndARollDrawsOnlyTheTickersStrip) {
  EXPECT_FALSE(ui::Application::shared().needsRender());
  EXPECT_TRUE(Frame().isNull()) << "nothing changed: no frame";

  // The roll, animated frame by frame at 60 a second.
  const Rect stripOnScreen(0, 425, 320, 26);
  MarkOutside(Device(stripOnScreen));
  strip->setContentOffset(gfx::Point(0, 26), true);
  int frames = 0;
  for (int i = 0; i < 60; ++i) {
    advance(1.0 / 60);
    const ui::Application::Damage damage = ui::Application::shared().damage();
    EXPECT_FALSE(damage.whole);
    const Rect drawn = Frame();
    if (drawn.isNull()) continue;
    ++frames;
    EXPECT_TRUE(Within(drawn, Device(stripOnScreen)))
        << drawn.x() << "," << drawn.y() << " " << drawn.width() << "x" << drawn.height();
  }
  EXPECT_GT(frames, 5) << "the roll is animated";
  EXPECT_DOUBLE_EQ(strip->contentOffset().y, 26);
  EXPECT_EQ(MarkedOutside(Device(stripOnScreen)), 0) << "pixels outside the strip were drawn";

  // What the frames left is the rolled screen exactly.
  std::vector<uint32_t> kept = pixels;
  ASSERT_NE(Frame(true).width(), 0);
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
  long differ = 0;
  for (int y = static_cast<int>(Device(stripOnScreen).y()); y < Device(stripOnScreen).maxY(); ++y)
    for (int x = 0; x < width; ++x)
      differ +=
          kept[static_cast<size_t>(y * width + x)] != pixels[static_cast<size_t>(y * width + x)];
  EXPECT_EQ(differ, 0) << "the strip drawn by parts differs from the strip drawn whole";
}

TEST_F(DamageTest, ARowsNewFigureRedrawsTheStripAndAPagesLabelTheWholeScreen) {
  rows[0]->setText("沪 3051.77");
  ui::Application::Damage damage = ui::Application::shared().damage();
  ASSERT_FALSE(damage.whole);
  EXPECT_EQ(damage.area, Rect(0, 425, 320, 26));
  EXPECT_TRUE(Within(Frame(), Device(damage.area)));
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);

  // The page does not clip: a text of it may reach anywhere.
  auto* line = dynamic_cast<ui::Label*>(page->subviews().front().get());
  line->setText("行情 999999 a longer line");
  EXPECT_TRUE(ui::Application::shared().damage().whole);
  EXPECT_GE(Frame().width(), width);
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
}

TEST_F(DamageTest, TheClockRedrawsItsOwnTextWhenTheMinuteMovesOn) {
  const foundation::DateComponents now = foundation::localComponents(foundation::currentDate());
  advance(60 - now.second + 1);
  const ui::Application::Damage damage = ui::Application::shared().damage();
  ASSERT_FALSE(damage.whole);
  const Rect bar = ui::Application::shared().statusBarFrame();
  EXPECT_TRUE(Within(damage.area, bar));
  EXPECT_LE(damage.area.width(), 64);
  EXPECT_NEAR(damage.area.midX(), bar.midX(), 0.5);
  MarkOutside(Device(damage.area));
  EXPECT_TRUE(Within(Frame(), Device(damage.area)));
  EXPECT_EQ(MarkedOutside(Device(damage.area)), 0);
  EXPECT_FALSE(ui::Application::shared().needsRender()) << "the minute shown is the minute drawn";
  ASSERT_NE(Frame(true).width(), 0);
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
}

TEST_F(DamageTest, WhatMovesRedrawsItsClippingAncestorAndWithoutOneTheScreen) {
  ui::Application& app = ui::Application::shared();
  // A row moved inside the strip: the strip.
  rows[1]->setCenter(gfx::Point(100, 40));
  EXPECT_EQ(app.damage().area, Rect(0, 425, 320, 26));
  EXPECT_FALSE(app.damage().whole);
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);

  // The strip itself moved (or resized): the ticker does not clip, so the whole screen.
  strip->setFrame(Rect(0, 2, 320, 25));
  EXPECT_TRUE(app.damage().whole);
  Frame();

  // A clipping ticker bounds what its strip does; a shadow reaches past it, and a layer's change
  // (a border, a corner) redraws the place around the view.
  ticker->setClipsToBounds(true);
  Frame();
  strip->setFrame(Rect(0, 1, 320, 26));
  EXPECT_EQ(app.damage().area, Rect(0, 424, 320, 28));
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
  strip->layer().setBorderWidth(1);
  EXPECT_EQ(app.damage().area, Rect(0, 424, 320, 28)) << "the strip's place in the ticker";
  Frame();
  ticker->layer().setShadowOpacity(0.5);
  EXPECT_TRUE(app.damage().whole);
  Frame();
  strip->setContentOffset(gfx::Point(0, 52), false);
  EXPECT_EQ(app.damage().area, Rect(0, 425, 320, 26)) << "the strip clips itself";
  rows[2]->setText("港 20000.0");
  EXPECT_EQ(app.damage().area, Rect(0, 425, 320, 26));
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
}

TEST_F(DamageTest, HiddenAndShownAndTheWholeScreenOnceMostOfItChanged) {
  ui::Application& app = ui::Application::shared();
  ticker->setClipsToBounds(true);
  Frame();
  strip->setHidden(true);
  EXPECT_EQ(app.damage().area, Rect(0, 424, 320, 28));
  Frame();
  rows[0]->setText("沪 1.00");
  EXPECT_FALSE(app.needsRender()) << "under a hidden view nothing shows";
  strip->setHidden(false);
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);

  // Parts that together cover most of the screen are drawn as the whole of it.
  auto big = ui::View::create(Rect(0, 20, 320, 400));
  big->setClipsToBounds(true);
  auto inner = ui::View::create(Rect(0, 0, 10, 10));
  big->addSubview(inner);
  page->addSubview(big);
  Frame();
  inner->setBackgroundColor(gfx::Color::red());
  EXPECT_TRUE(app.damage().whole);
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
}

TEST_F(DamageTest, AViewSlidingInsideAClipRedrawsTheClipAndEndsAsAWholeFrameWould) {
  ui::Application& app = ui::Application::shared();
  ticker->setClipsToBounds(true);
  auto marker = ui::View::create(Rect(330, 4, 20, 20));
  marker->setBackgroundColor(gfx::Color::rgb255(200, 30, 30));
  // It clips itself: only its place in the ticker holds where it was and where it goes.
  marker->setClipsToBounds(true);
  ticker->addSubview(marker);
  Frame();
  const Rect tickerOnScreen(0, 424, 320, 28);
  MarkOutside(Device(tickerOnScreen));
  ui::View::animate(0.4, [&] { marker->setCenter(gfx::Point(20, 14)); });
  for (int i = 0; i < 40; ++i) {
    advance(1.0 / 60);
    EXPECT_FALSE(app.damage().whole);
    EXPECT_TRUE(Within(Frame(), Device(tickerOnScreen)));
  }
  EXPECT_EQ(ui::runningAnimationCount(), 0);
  EXPECT_EQ(MarkedOutside(Device(tickerOnScreen)), 0);
  // Every frame of the slide shows the marker where a whole frame would.
  marker->setCenter(gfx::Point(340, 14));
  Frame(true);
  ui::View::animate(0.4, [&] { marker->setCenter(gfx::Point(20, 14)); });
  for (int i = 0; i < 30; ++i) {
    advance(1.0 / 60);
    Frame();
    ASSERT_EQ(DifferencesFromAFreshPicture(), 0) << "frame " << i;
  }
  advance(0.2);
  Frame(true);
  std::vector<uint32_t> whole = pixels;
  // Drawn again by parts from the first frame on, it comes to the same pixels.
  marker->setCenter(gfx::Point(340, 14));
  Frame(true);
  ui::View::animate(0.4, [&] { marker->setCenter(gfx::Point(20, 14)); });
  for (int i = 0; i < 40; ++i) {
    advance(1.0 / 60);
    Frame();
  }
  EXPECT_EQ(pixels, whole);
}

TEST_F(DamageTest, AShotTakenBetweenFramesLeavesTheWindowItsDamage) {
  ui::Application& app = ui::Application::shared();
  rows[0]->setText("沪 3100.00");
  const ui::Application::Damage pending = app.damage();
  // A shot draws the screen on a picture of its own, and forgets the damage...
  ui::renderPortraitScreen(kScale);
  EXPECT_FALSE(app.needsRender());
  // ...which the window takes back for its own frame.
  app.addDamage(pending);
  EXPECT_EQ(app.damage().area, Rect(0, 425, 320, 26));
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
}

TEST_F(DamageTest, WhatNobodyCanSeeAsksForNoFrameUntilItShows) {
  ui::Application& app = ui::Application::shared();
  // A pager's page out of sight: the strip shows its first row, the second page lies beside it.
  auto pager = ui::ScrollView::create(Rect(0, 40, 320, 100));
  pager->setContentSize(gfx::Size(640, 100));
  auto away = ui::View::create(Rect(320, 0, 320, 100));
  away->setClipsToBounds(true);
  auto awayText = ui::Label::create(Rect(10, 10, 200, 30));
  awayText->setText("page two");
  away->addSubview(awayText);
  pager->addSubview(away);
  window->addSubview(pager);
  Frame();
  awayText->setText("page two, later");
  EXPECT_FALSE(app.needsRender()) << "a page clipped away shows nothing";
  pager->setContentOffset(gfx::Point(320, 0), false);
  EXPECT_EQ(app.damage().area, Rect(0, 40, 320, 100));
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0) << "the page shows what it took meanwhile";

  // A screen under an opaque one over the whole of it (the landscape chart over its pager).
  auto cover = ui::View::create(Rect(0, 30, 320, 120));
  cover->setBackgroundColor(gfx::Color::rgb255(20, 20, 20));
  window->addSubview(cover);
  Frame();
  awayText->setText("page two, under the cover");
  strip->setContentOffset(gfx::Point(0, 26), false);
  EXPECT_EQ(app.damage().area, Rect(0, 425, 320, 26)) << "the ticker lies outside the cover";
  Frame();
  awayText->setText("page two, under the cover again");
  EXPECT_FALSE(app.needsRender());
  // A cover that is not wholly opaque, or not over the whole place, hides nothing.
  cover->setAlpha(0.9);
  Frame();
  awayText->setText("seen through the cover");
  EXPECT_EQ(app.damage().area, Rect(0, 40, 320, 100));
  Frame();
  cover->setAlpha(1);
  cover->setFrame(Rect(0, 30, 320, 100));
  Frame();
  awayText->setText("below the cover's edge");
  EXPECT_EQ(app.damage().area, Rect(0, 40, 320, 100));
  Frame();
  cover->setFrame(Rect(0, 30, 320, 120));
  cover->layer().setCornerRadius(6);
  Frame();
  awayText->setText("at the cover's corners");
  EXPECT_FALSE(app.damage().isEmpty());
  Frame();
  cover->layer().setCornerRadius(0);
  Frame();
  awayText->setText("under the cover at last");
  EXPECT_FALSE(app.needsRender());
  // The cover goes: what changed under it shows.
  cover->setHidden(true);
  EXPECT_TRUE(app.needsRender());
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
  cover->setHidden(false);
  Frame();
  awayText->setText("under the cover once more");
  cover->removeFromSuperview();
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
}

TEST_F(DamageTest, ARowLeavingAClippingListRedrawsTheListAndTheNetworkSignItsCorner) {
  ui::Application& app = ui::Application::shared();
  rows[2]->removeFromSuperview();
  EXPECT_FALSE(app.damage().whole);
  EXPECT_EQ(app.damage().area, Rect(0, 425, 320, 26));
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);

  app.setNetworkActivityIndicatorVisible(true);
  const ui::Application::Damage sign = app.damage();
  ASSERT_FALSE(sign.whole);
  EXPECT_TRUE(Within(sign.area, Rect(0, 0, 128, 20)));
  MarkOutside(Device(sign.area));
  Frame();
  EXPECT_EQ(MarkedOutside(Device(sign.area)), 0);
  Frame(true);
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
  app.setNetworkActivityIndicatorVisible(true);
  EXPECT_FALSE(app.needsRender()) << "shown already";
  app.setNetworkActivityIndicatorVisible(false);
  EXPECT_FALSE(app.damage().whole);
  Frame();
  EXPECT_EQ(DifferencesFromAFreshPicture(), 0);
}

}  // namespace
