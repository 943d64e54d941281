// The index ticker and the More panel: a screen opened from the ticker finishes appearing after
// the panel was laid over it (the taps 0.1 s apart) and shows the ticker again; the panel, opened
// last, stays whole over the ticker.
#include <algorithm>

#include "detail/TrendlineController.h"
#include "shell/MoreController.h"
#include "shell/TabBarController.h"
#include "tests/shell/ScreenStandIns.h"
#include "tests/shell/StartupTestSupport.h"

namespace startuptest {
namespace {

// The place of a view among the window's own subviews (the layer it is drawn in), -1 if none.
long WindowLayerOf(const ui::View& view) {
  const ui::View* v = &view;
  while (v->superview() && !dynamic_cast<const ui::Window*>(v->superview())) v = v->superview();
  if (!v->superview()) return -1;
  const auto& order = v->superview()->subviews();
  auto it = std::find_if(order.begin(), order.end(), [v](const auto& s) { return s.get() == v; });
  return it == order.end() ? -1 : static_cast<long>(it - order.begin());
}

TEST_F(StartupTest, ThePanelOpenedAfterATickerTapStaysOverTheTicker) {
  Launch();
  ASSERT_TRUE(LoggedInAndShown());
  Settle();
  auto* ticker = dynamic_cast<TickerStandIn*>(app->marqueeView());
  auto* more = dynamic_cast<MoreController*>(app->viewControllerInTabBar(kSlotMore));
  ASSERT_TRUE(ticker && more);
  TabBar* strip = app->customTabBarController()->tabBarView();
  const int moreTab = app->indexInTabBar(kSlotMore);

  for (double gap : {0.0, 0.1, 0.3}) {
    SCOPED_TRACE(gap);
    auto* navigation = app->getTabBarNavigationController(SelectedTab());
    navigation->popToRootViewControllerAnimated(false);
    app->showBottomHurricaneLamp();
    // The ticker opens the index's detail (its push slides in), and 更多 follows.
    ticker->touchRow(0);
    advance(gap);
    strip->buttonAction_Item(*strip->items()[static_cast<size_t>(moreTab)]);
    // The slide ends and the detail shows the ticker again.
    for (int i = 0; i < 10; ++i) advance(0.1);
    pump([] { return false; }, 0.1);
    ASSERT_NE(dynamic_cast<TrendlineController*>(navigation->topViewController()), nullptr);
    ASSERT_TRUE(more->beShowingInWindow());
    EXPECT_GT(WindowLayerOf(*more->homeTabBarView()), WindowLayerOf(*ticker))
        << "the ticker stands over the panel's bar";
    // And the ticker stays over the screens, under nothing else.
    EXPECT_GT(WindowLayerOf(*ticker), WindowLayerOf(*app->tabBarController()->view()));
    more->removeFromWindow();
  }
}

}  // namespace
}  // namespace startuptest
