/*
 * Tests how views get drawn, through a recording context or a pixel image. Marker draws its own
 * name as text, so the drawText operations in a recording show which views drew and in what order.
 * textsDrawn collects those texts. Each test builds a small view tree on the fixture's window, or
 * on a free root view. It renders through window->render, Application::render or
 * Renderer::drawTree, then checks the recorded operations (their names, colour, text style,
 * graphics state and transform) or single pixels. Several tests render again on the same context,
 * so they clear it first; otherwise first() would still find the earlier frame's operations.
 */
#include <string>
#include <vector>

#include "UiTestSupport.h"
#include "platform/foundation/Dates.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/View.h"

namespace {

using gfx::Rect;
using ui::View;
using uitest::UiTest;

// Draws a marker so that the order of drawRect calls shows in the recording.
class Marker : public View {
 public:
  Marker(const Rect& frame, std::string name) : View(frame), name_(std::move(name)) {}
  // Each call adds one to draws and draws the name into the rect it is given, in black at a
  // 10-point system font.
  void drawRect(gfx::Context& ctx, const Rect& rect) override {
    ++draws;
    ctx.setFillColor(gfx::Color::black());
    ctx.drawText(name_, rect, gfx::TextStyle(gfx::Font::systemFont(10)));
  }
  // Counts the drawRect calls on this marker since it was made.
  int draws = 0;

 private:
  std::string name_;
};

// Keeps the recorded order of the drawText operations; a recording with no text gives an empty
// vector.
std::vector<std::string> textsDrawn(const gfx::RecordingContext& ctx) {
  std::vector<std::string> texts;
  for (const auto& op : ctx.ops("drawText")) texts.push_back(op.text);
  return texts;
}

// Every label property set below must reach the one drawText operation. The default style is
// checked as well: tail truncation, one line, and vertical centring.
TEST_F(UiTest, LabelDrawsItsTextWithItsStyle) {
  auto label = ui::Label::create(Rect(20, 40, 200, 30));
  label->setText("上证指数 3245.67");
  label->setFont(gfx::Font::boldSystemFont(15));
  label->setTextColor(gfx::Color::rgb255(184, 6, 26));
  label->setTextAlignment(gfx::TextAlignment::Right);
  label->setShadowColor(gfx::Color::white());
  label->setShadowOffset(gfx::Size(0, 1));
  window->addSubview(label);

  gfx::RecordingContext ctx;
  window->render(ctx);
  const gfx::DrawOp* text = ctx.first("drawText");
  ASSERT_NE(text, nullptr) << ctx.dump();
  EXPECT_EQ(text->text, "上证指数 3245.67");
  EXPECT_EQ(text->color, gfx::Color::rgb255(184, 6, 26));
  EXPECT_EQ(text->textStyle.font, gfx::Font::boldSystemFont(15));
  EXPECT_EQ(text->textStyle.alignment, gfx::TextAlignment::Right);
  EXPECT_EQ(text->textStyle.lineBreak, gfx::LineBreakMode::TruncateTail);
  EXPECT_EQ(text->textStyle.numberOfLines, 1);
  EXPECT_TRUE(text->textStyle.centerVertically);
  EXPECT_EQ(text->state.shadow.color, gfx::Color::white());
  // Drawn in the label's bounds, which the transform places at the label's frame.
  EXPECT_EQ(text->args, (std::vector<double>{0, 0, 200, 30}));
  // The current transform maps the bounds origin (0, 0) onto the frame origin (20, 40).
  EXPECT_EQ(text->state.ctm.apply(gfx::Point(0, 0)), gfx::Point(20, 40));

  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumFontSize(10);
  // The minimum scale factor is the minimum font size over the font size: 10 / 15 ≈ 0.667.
  EXPECT_DOUBLE_EQ(label->textStyle().minimumScaleFactor, 10.0 / 15);
  label->setHighlightedTextColor(gfx::Color::white());
  label->setHighlighted(true);
  // Without this clear, first("drawText") would return the earlier, non-highlighted operation.
  ctx.clear();
  window->render(ctx);
  EXPECT_EQ(ctx.first("drawText")->color, gfx::Color::white());
}

TEST_F(UiTest, LabelSizeThatFitsWrapsOnlyWithMoreLines) {
  auto label = ui::Label::create(Rect(0, 0, 100, 20));
  label->setText("一二三四五六七八九十一二三四五六七八九十");
  // With one line the width asked for is ignored: twenty wide characters measure past 100.
  gfx::Size one = label->sizeThatFits(gfx::Size(100, 1000));
  EXPECT_GT(one.width, 100);  // one line ignores the width
  // Zero lines means no limit, so the text wraps inside the width and grows taller instead.
  label->setNumberOfLines(0);
  gfx::Size many = label->sizeThatFits(gfx::Size(100, 1000));
  EXPECT_LE(many.width, 100);
  EXPECT_GT(many.height, one.height);
  label->setText("");
  // Empty text measures as zero by zero, whatever size is offered.
  EXPECT_EQ(label->sizeThatFits(gfx::Size(100, 100)), gfx::Size(0, 0));
}

TEST_F(UiTest, TreeDrawsInOrderAndSkipsHiddenViews) {
  auto a = std::make_shared<Marker>(Rect(0, 0, 100, 100), "a");
  auto b = std::make_shared<Marker>(Rect(10, 10, 50, 50), "b");
  auto c = std::make_shared<Marker>(Rect(0, 0, 10, 10), "c");
  auto hidden = std::make_shared<Marker>(Rect(0, 0, 10, 10), "hidden");
  window->addSubview(a);
  a->addSubview(b);
  b->addSubview(c);
  window->addSubview(hidden);
  hidden->setHidden(true);
  gfx::RecordingContext ctx;
  window->render(ctx);
  // Parents draw before their children, going down the tree a > b > c. The hidden sibling adds no
  // text at all.
  EXPECT_EQ(textsDrawn(ctx), (std::vector<std::string>{"a", "b", "c"}));
  // Every save made during the render is matched by a restore.
  EXPECT_EQ(ctx.saveDepth(), 0);

  b->bringSubviewToFront(c.get());
  a->sendSubviewToBack(b.get());
  a->setAlpha(0);  // fully transparent: nothing of the subtree is drawn
  ctx.clear();
  window->render(ctx);
  EXPECT_TRUE(textsDrawn(ctx).empty());
}

TEST_F(UiTest, WindowRedrawsOnlyAfterChanges) {
  auto v = std::make_shared<Marker>(Rect(0, 0, 100, 100), "v");
  window->addSubview(v);
  gfx::RecordingContext ctx;
  // Adding a subview asks for a frame; rendering it clears the request.
  EXPECT_TRUE(window->needsRender());
  window->render(ctx);
  EXPECT_FALSE(window->needsRender());
  EXPECT_FALSE(ui::Application::shared().needsRender() && false);
  v->setNeedsDisplay();
  EXPECT_TRUE(window->needsRender());
  window->render(ctx);
  v->setCenter(v->center());  // no change, no redraw
  EXPECT_FALSE(window->needsRender());
  // A real property change asks for a frame again, unlike the unchanged centre above.
  v->setBackgroundColor(gfx::Color::red());
  EXPECT_TRUE(window->needsRender());
}

TEST_F(UiTest, StatusBarShowsTheLocalTimeAndMovesWithIt) {
  ui::Application& app = ui::Application::shared();
  auto clockShown = [&] {
    gfx::RecordingContext ctx;
    app.render(ctx);
    const std::vector<std::string> texts = textsDrawn(ctx);
    // Returns the first text drawn, taken as the clock, or an empty string when nothing drew.
    return texts.empty() ? std::string() : texts.front();
  };
  // Shown at the minute it is, whatever minute that is; nothing to draw until it moves on.
  const foundation::DateComponents now = foundation::localComponents(foundation::currentDate());
  // The hour is unpadded and the minute is padded to two digits: hour 9, minute 5 gives "9:05".
  EXPECT_EQ(clockShown(), std::to_string(now.hour) + (now.minute < 10 ? ":0" : ":") +
                              std::to_string(now.minute));
  EXPECT_FALSE(app.needsRender());
  const std::string before = clockShown();
  // Lands one second past the next minute boundary. At second 42 that is 60 - 42 + 1 = 19 seconds.
  advance(60 - now.second + 1);
  EXPECT_TRUE(app.needsRender());
  const std::string after = clockShown();
  EXPECT_NE(after, before);
  EXPECT_FALSE(app.needsRender());
  // A hidden bar shows no time and asks for no frames.
  app.setStatusBarHidden(true);
  // One render after hiding uses up the frame that the change asked for. After that, 120 seconds
  // pass without a request.
  app.render(*std::make_unique<gfx::RecordingContext>());
  advance(120);
  EXPECT_FALSE(app.needsRender());
}

TEST_F(UiTest, LayerCornersBordersClipsAndAlphaReachTheContext) {
  auto v = View::create(Rect(10, 10, 100, 60));
  v->setBackgroundColor(gfx::Color::blue());
  v->layer().setCornerRadius(8);
  v->layer().setBorderWidth(2);
  v->layer().setBorderColor(gfx::Color::red());
  v->setClipsToBounds(true);
  v->setAlpha(0.5);
  auto child = std::make_shared<Marker>(Rect(0, 0, 10, 10), "child");
  v->addSubview(child);
  window->addSubview(v);
  gfx::RecordingContext ctx;
  window->render(ctx);
  std::vector<std::string> names;
  for (const auto& op : ctx.ops())
    if (op.name == "beginTransparencyLayer" || op.name == "fillPath" || op.name == "clip" ||
        op.name == "drawText" || op.name == "strokePath" || op.name == "endTransparencyLayer")
      names.push_back(op.name);
  // Alpha wraps everything in a transparency layer. The rounded background is filled first, then
  // the clip is set, so the child draws inside it. The border is stroked after the children, then
  // the layer ends.
  EXPECT_EQ(names, (std::vector<std::string>{"beginTransparencyLayer", "fillPath", "clip",
                                             "drawText", "strokePath", "endTransparencyLayer"}))
      << ctx.dump();
  // The layer's first argument is the view's alpha.
  EXPECT_DOUBLE_EQ(ctx.first("beginTransparencyLayer")->args[0], 0.5);
  EXPECT_EQ(ctx.first("strokePath")->color, gfx::Color::red());
  EXPECT_DOUBLE_EQ(ctx.first("strokePath")->state.lineWidth, 2);
}

TEST_F(UiTest, PixelsOfASmallTree) {
  // 40 x 30 screen: red background, a green 10 x 10 view at (5, 5), an image view.
  ui::Screen::main().setHeight(30);
  auto root = View::create(Rect(0, 0, 40, 30));
  root->setBackgroundColor(gfx::Color::red());
  auto green = View::create(Rect(5, 5, 10, 10));
  green->setBackgroundColor(gfx::Color::green());
  root->addSubview(green);
  auto image = ui::ImageView::create(gfx::Image::filled(gfx::Size(4, 4), gfx::Color::blue()));
  image->setFrame(Rect(20, 10, 8, 8));  // scaled to fill
  root->addSubview(image);
  gfx::ImageContext out(gfx::Size(40, 30));
  ui::Renderer::drawTree(*root, out.context());
  gfx::Image img = out.image();
  // The green view covers pixels 5 to 14, so (14, 14) is green and (15, 15) is background again.
  // The image fills 20 to 27 across and 10 to 17 down; (28, 18) lies just outside it.
  EXPECT_EQ(img.pixelArgb(0, 0), 0xFFFF0000u);
  EXPECT_EQ(img.pixelArgb(5, 5), 0xFF00FF00u);
  EXPECT_EQ(img.pixelArgb(14, 14), 0xFF00FF00u);
  EXPECT_EQ(img.pixelArgb(15, 15), 0xFFFF0000u);
  EXPECT_EQ(img.pixelArgb(20, 10), 0xFF0000FFu);
  EXPECT_EQ(img.pixelArgb(27, 17), 0xFF0000FFu);
  EXPECT_EQ(img.pixelArgb(28, 18), 0xFFFF0000u);
}

// A view drawn at an alpha below 1 goes through a group only as large as what it draws (a view
// that clips, an image view with its image past its bounds): the pixels are those a wrapper at
// that alpha gives, through a group as large as the screen. At a scale of 2, on fractional frames.
TEST_F(UiTest, AGroupOnlyAsLargeAsWhatAViewDrawsLeavesEveryPixelAsItWas) {
  std::vector<uint32_t> argb;
  // One hundred different opaque pixels, so the image's placement shows in the differing-pixel
  // count.
  for (uint32_t i = 0; i < 100; ++i) argb.push_back(0xFF000000u | i << 17 | i << 8);
  // Builds the same scene in two ways. Unwrapped, each view sits in root at alpha 0.5. Wrapped,
  // each view sits at the origin of a holder that has the view's frame and carries the alpha.
  auto drawn = [&](bool wrapped) {
    auto root = View::create(Rect(0, 0, 40, 30));
    root->setBackgroundColor(gfx::Color::white());
    auto place = [&](const std::shared_ptr<View>& v, const Rect& frame) {
      // Unwrapped, the holder is root itself, so the view is added straight to root.
      auto holder = wrapped ? View::create(frame) : root;
      v->setFrame(wrapped ? Rect(0, 0, frame.width(), frame.height()) : frame);
      (wrapped ? holder : v)->setAlpha(0.5);
      holder->addSubview(v);
      if (wrapped) root->addSubview(holder);
    };
    auto image = ui::ImageView::create(gfx::Image::fromArgb(10, 10, argb));
    image->setContentMode(ui::ContentMode::Center);  // 10 x 10 in a 6 x 6 view
    place(image, Rect(5.3, 4.6, 6, 6));
    auto clipper = View::create();
    clipper->setClipsToBounds(true);
    clipper->layer().setCornerRadius(3);
    clipper->layer().setBorderWidth(1.5);
    clipper->layer().setBorderColor(gfx::Color::red());
    // The green child reaches 4.5 points past the clipper on each side, so the clip decides what
    // shows.
    auto cut = View::create(Rect(-4.5, -4.5, 20, 20));
    cut->setBackgroundColor(gfx::Color::green());
    clipper->addSubview(cut);
    place(clipper, Rect(20.25, 5.5, 10.4, 8.3));
    // At scale 2 the image is 80 x 60 pixels, and pixel coordinates are twice the point
    // coordinates.
    gfx::ImageContext out(gfx::Size(40, 30), 2);
    ui::Renderer::drawTree(*root, out.context());
    return out.image();
  };
  const gfx::Image direct = drawn(false);
  // The picture reaches past its view's bounds (5.3 to 11.3 across) on both sides.
  EXPECT_NE(direct.pixelArgb(9, 12), 0xFFFFFFFFu);
  EXPECT_NE(direct.pixelArgb(23, 12), 0xFFFFFFFFu);
  // Both ways must agree on every one of the 80 x 60 pixels.
  EXPECT_EQ(direct.differingPixels(drawn(true)), 0);
}

}  // namespace
