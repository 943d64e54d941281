// A change nobody can see asks for no frame: views under a hidden view change freely (a ticker
// rolling behind a full-screen page), hiding and showing is a frame, and what waited while hidden
// (a layout, a new text) is there in the frame that shows it.
#include <memory>
#include <string>
#include <vector>

#include "platform/graphics/RecordingContext.h"
#include "platform/ui/Label.h"
#include "tests/platform/ui/UiTestSupport.h"

namespace {

using gfx::Rect;
using uitest::UiTest;

class CountingLayout : public ui::View {
 public:
  using ui::View::View;
  void layoutSubviews() override { ++layouts; }
  int layouts = 0;
};

bool Shows(const gfx::RecordingContext& ctx, const std::string& text) {
  for (const auto& op : ctx.ops("drawText"))
    if (op.text == text) return true;
  return false;
}

class HiddenFramesTest : public UiTest {
 protected:
  // Draws a frame when one is asked for; false when none was.
  bool Frame(gfx::RecordingContext& ctx) {
    if (!ui::Application::shared().needsRender()) return false;
    ctx.clear();
    ui::Application::shared().render(ctx);
    return true;
  }
  bool AsksForAFrame() const {
    return window->needsRender() || ui::Application::shared().needsRender();
  }
  void SetUp() override {
    UiTest::SetUp();
    ui::Application::shared().setStatusBarHidden(true);
    ticker = ui::View::create(Rect(0, 400, 320, 30));
    row = ui::Label::create(Rect(0, 0, 320, 30));
    row->setText("000001");
    ticker->addSubview(row);
    window->addSubview(ticker);
    gfx::RecordingContext ctx;
    Frame(ctx);
    ASSERT_FALSE(AsksForAFrame());
  }
  std::shared_ptr<ui::View> ticker;
  std::shared_ptr<ui::Label> row;
};

TEST_F(HiddenFramesTest, ChangesUnderAHiddenViewAskForNoFrameAndShowOnceItIsShown) {
  gfx::RecordingContext ctx;
  ticker->setHidden(true);
  EXPECT_TRUE(AsksForAFrame()) << "hiding is a change of the picture";
  ASSERT_TRUE(Frame(ctx));
  EXPECT_FALSE(Shows(ctx, "000001"));

  // Whatever the hidden ticker's rows do, the picture stays what it is.
  row->setText("399001");
  row->setFrame(Rect(0, -30, 320, 30));
  row->setBackgroundColor(gfx::Color::red());
  row->setNeedsDisplay();
  ticker->setBackgroundColor(gfx::Color::blue());
  ticker->addSubview(ui::Label::create(Rect(0, 0, 10, 10)));
  row->setHidden(true);
  row->setHidden(false);
  EXPECT_FALSE(AsksForAFrame());
  EXPECT_FALSE(Frame(ctx));

  // Shown again: one frame, with the text the row took meanwhile.
  ticker->setHidden(false);
  EXPECT_TRUE(AsksForAFrame());
  ASSERT_TRUE(Frame(ctx));
  EXPECT_TRUE(Shows(ctx, "399001"));
  EXPECT_FALSE(AsksForAFrame());

  // A visible view's change is a frame as ever, and a view's own hiding too.
  row->setText("999999");
  EXPECT_TRUE(AsksForAFrame());
  ASSERT_TRUE(Frame(ctx));
  EXPECT_TRUE(Shows(ctx, "999999"));
  row->setHidden(true);
  EXPECT_TRUE(AsksForAFrame());
  ASSERT_TRUE(Frame(ctx));
  EXPECT_FALSE(Shows(ctx, "999999"));
}

TEST_F(HiddenFramesTest, ALayoutAskedWhileHiddenIsDoneByTheFrameThatShowsTheView) {
  gfx::RecordingContext ctx;
  auto box = std::make_shared<CountingLayout>(Rect(0, 0, 100, 30));
  ticker->addSubview(box);
  ASSERT_TRUE(Frame(ctx));
  const int before = box->layouts;
  ticker->setHidden(true);
  ASSERT_TRUE(Frame(ctx));

  box->setNeedsLayout();
  EXPECT_FALSE(AsksForAFrame());
  EXPECT_EQ(box->layouts, before);

  ticker->setHidden(false);
  const uint64_t done = ui::View::layoutsDone();
  ASSERT_TRUE(Frame(ctx));
  EXPECT_EQ(box->layouts, before + 1);
  EXPECT_GE(ui::View::layoutsDone(), done + 1);
  // Nothing changed since: no frame, and a pass forced anyway lays out nothing.
  EXPECT_FALSE(Frame(ctx));
  const uint64_t settled = ui::View::layoutsDone();
  window->layoutIfNeeded();
  ctx.clear();
  ui::Application::shared().render(ctx);
  EXPECT_EQ(ui::View::layoutsDone(), settled);
  EXPECT_EQ(box->layouts, before + 1);
}

}  // namespace
