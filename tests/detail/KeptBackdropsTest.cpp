// What the detail pages keep for their gradient backgrounds: a strip one point wide that draws
// the very pixels an image of the whole view drew, not a view's worth of pixels per page.
#include <gtest/gtest.h>

#include <memory>

#include "panels/DetailView.h"
#include "panels/GradientStrip.h"
#include "panels/MiniDetailView.h"
#include "panels/ZLLHDataView.h"
#include "platform/graphics/CairoContext.h"
#include "platform/ui/Screen.h"
#include "tests/HeldPixels.h"
#include "tests/detail/PanelTestSupport.h"

namespace {

const gfx::Color kTop = gfx::Color::rgb255(28, 63, 89);

// The gradient as an image of the whole view, as the pages kept it before.
gfx::Color WholeViewGradient(gfx::Size size, double scale) {
  gfx::ImageContext image(size, scale);
  image.context().drawLinearGradient(gfx::Gradient::linear(kTop, gfx::Color::black()), {0, 0},
                                     {0, size.height});
  return gfx::Color::pattern(image.image());
}

using heldpixels::HeldPixelBytes;

class KeptBackdropsTest : public paneltest::PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    scale_ = ui::Screen::main().scale();
    ZLLHDataView::registerClass();
  }
  void TearDown() override {
    ui::Screen::main().setScale(scale_);
    PanelTest::TearDown();
  }
  double scale_ = 1;
};

TEST_F(KeptBackdropsTest, StripDrawsTheWholeViewsPixels) {
  // Sizes of the pages' backgrounds (whole and fractional heights), placed on whole and on
  // half pixels (where the pattern is sampled between its pixels).
  const gfx::Size sizes[] = {{320, 126}, {99, 263}, {30, 52.4}, {320, 19}};
  const gfx::Point places[] = {{0, 0}, {3, 7}, {0.5, 0.25}, {10.25, 3.5}};
  for (double scale : {1.0, 2.0}) {
    ui::Screen::main().setScale(scale);
    for (const gfx::Size& size : sizes) {
      const gfx::Color strip = panels::VerticalGradient(size, kTop, gfx::Color::black());
      ASSERT_TRUE(strip.isPattern());
      EXPECT_LE(strip.patternImage()->pixelWidth(), 2);
      const gfx::Color whole = WholeViewGradient(size, scale);
      for (const gfx::Point& at : places) {
        gfx::ImageContext a({340, 280}, scale, true), b({340, 280}, scale, true);
        for (auto [ctx, colour] : {std::pair{&a, whole}, std::pair{&b, strip}}) {
          gfx::StateSaver saver(ctx->context());
          ctx->context().translate(at.x, at.y);
          ctx->context().setFillColor(colour);
          ctx->context().fillRect({0, 0, size.width, size.height});
        }
        EXPECT_EQ(a.differingPixels(b), 0) << "scale " << scale << ", " << size.width << " x "
                                           << size.height << " at " << at.x << ", " << at.y;
      }
    }
  }
  EXPECT_TRUE(panels::VerticalGradient({0, 10}, kTop, gfx::Color::black()).isClear());
}

TEST_F(KeptBackdropsTest, PagesKeepStripsNotScreensOfPixels) {
  ui::Screen::main().setScale(2);
  // The main-force page (kept by the pager off screen too) and the trend page's side panel: a
  // whole-view gradient of either held 400 KB and more.
  auto mainForce = DetailView::create({0, 0, 320, 314});
  auto mini = MiniDetailView::create({221, 51, 99, 263});
  window->addSubview(mainForce);
  window->addSubview(mini);
  settle(0.1);
  EXPECT_LT(HeldPixelBytes(*mainForce), 16u * 1024);
  EXPECT_LT(HeldPixelBytes(*mini), 8u * 1024);
}

}  // namespace
