// The check the quote cells declare, on a price panel: 286.200 -2.400 over the new day's 288.600
// keeps it, the same over 295.400 (the close before the weekend) breaks it.
#include "panels/PublicView.h"
#include "platform/ui/Invariants.h"
#include "tests/detail/PanelTestSupport.h"

namespace {

using ChangeRateCheck = paneltest::PanelTest;

TEST_F(ChangeRateCheck, ThePanelsRateIsItsChangeOverTheReferenceItWasTakenFrom) {
  auto panel = PublicView::create(gfx::Rect(0, 0, 320, 60));
  window->addSubview(panel);
  tagLocalStockData q{};
  q.pricedot = 3;
  q.now = 2862000, q.zd = -24000;
  q.yesterday = 2886000;
  panel->RefreshTrendPricePanel(q);
  EXPECT_EQ(ui::declaredInvariantFailures(), std::vector<std::string>{});
  q.yesterday = 2954000;
  panel->RefreshTrendPricePanel(q);
  EXPECT_EQ(ui::declaredInvariantFailures(),
            std::vector<std::string>{"change rate: 涨幅 -0.81% is not 涨跌 -2.400 over 288.6000 "
                                     "(最新 286.200 less 涨跌): -0.83%"});
}

}  // namespace
