// Lists end above the bars laid over the screens: the invariant the bars declare, and the bottom
// a screen sizes its list to.
#include <gtest/gtest.h>

#include "platform/ui/ScrollView.h"
#include "platform/ui/Window.h"
#include "shell/ListBottom.h"
#include "shell/WaitingBox.h"

namespace {

TEST(ListBottomTest, AListEndsAboveTheBarsDrawnOverIt) {
  auto window = ui::Window::create(gfx::Rect(0, 0, 320, 480));
  window->setHidden(false);
  auto screen = ui::View::create(gfx::Rect(0, 64, 320, 372));
  window->addSubview(screen);
  auto ticker = ui::View::create(gfx::Rect(0, 408, 320, 28));
  window->addSubview(ticker);
  AddBarOverScreens(ticker);
  auto list = ui::ScrollView::create(gfx::Rect(0, 0, 320, 372));
  screen->addSubview(list);
  const struct {
    double height, content, insetBottom;
    bool tickerShown, cut;
  } cases[] = {
      {372, 1000, 0, true, true},     // to the tab bar: its end under the ticker
      {344, 1000, 0, true, false},    // above the ticker
      {346, 1000, 0, true, true},     // two points under it
      {372, 1000, 28, true, false},   // ends above it by its inset
      {372, 200, 0, true, false},     // its rows end high on the screen
      {372, 1000, 0, false, false},   // the ticker hidden
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.height);
    list->setFrame(gfx::Rect(0, 0, 320, c.height));
    list->setContentSize(gfx::Size(320, c.content));
    list->setContentInset(gfx::EdgeInsets(0, 0, c.insetBottom, 0));
    ticker->setHidden(!c.tickerShown);
    EXPECT_EQ(!ListsUnderBarFailure(*ticker).empty(), c.cut) << ListsUnderBarFailure(*ticker);
    EXPECT_EQ(ListBottomAbove(*screen), c.tickerShown ? 344 : 372);
  }
  // A bar under the screen (a screen laid over the ticker) cuts nothing.
  ticker->setHidden(false);
  list->setFrame(gfx::Rect(0, 0, 320, 372));
  list->setContentInset({});
  window->insertSubviewBelow(ticker, screen.get());
  EXPECT_EQ(ListsUnderBarFailure(*ticker), "");
  EXPECT_EQ(ListBottomAbove(*screen), 372);
}

}  // namespace
