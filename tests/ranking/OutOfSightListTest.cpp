// A market list whose market another screen chose while it lay under the screen on top (the
// detail pager pushed over it, a role opening the market tab): nothing hears the answer to what it
// asked then, so it neither waits for it nor asks again meanwhile, and coming into sight it asks
// anew: its page fills within the server's lateness of that ask, and is judged from it.
#include "core/CoreState.h"
#include "platform/ui/AlertView.h"
#include "ranking/NewStockSort.h"
#include "shell/ScreenMetrics.h"
#include "tests/ranking/RankingTestSupport.h"
#include "widgets/StaleCheck.h"

namespace rankingtest {
namespace {

class OutOfSightListTest : public RankingTest {
 protected:
  void SetUp() override {
    RankingTest::SetUp();
    ParseRightsList("31,49");
  }
  void TearDown() override {
    for (auto& alert : ui::AlertView::visibleAlerts())
      alert->dismissWithClickedButtonIndex(1, false);
    ParseRightsList("");
    RankingTest::TearDown();
  }
};

TEST_F(OutOfSightListTest, AListChosenOutOfSightAsksAnewWhenShown) {
  struct Case {
    const char* name;
    int market, stockType;
    uint8_t child;  // the answer's type
  };
  const Case cases[] = {
      {"a market's list", 1, 2, 17},
      {"the boards", 9, 0, 17},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    sent_.clear();
    auto s = Load<NewStockSort>("NewStockSort");
    ASSERT_NE(s, nullptr);
    navigation_->view()->setFrame(gfx::Rect(0, 0, 320, ScreenContentHeight() + 44));
    navigation_->view()->layoutIfNeeded();
    s->viewWillAppear(false);
    AdvanceAndDrain(0.1);
    Answer(*s, 25, 60);
    ASSERT_TRUE(s->holdsCurrentAnswer());
    // Covered by a pushed screen; then another screen opens this list on another market.
    s->viewWillDisappear(false);
    foundation::Value param;
    param["MarketType"] = static_cast<int64_t>(c.market);
    param["StockType"] = static_cast<int64_t>(c.stockType);
    s->updateViewWithDict(param);
    const size_t askedOutOfSight = SentCount();
    // Long out of sight: no time-outs, no asking again of a question nobody hears the answer to.
    for (int k = 0; k < 240; ++k) AdvanceAndDrain(1);
    EXPECT_EQ(SentCount(), askedOutOfSight);
    EXPECT_FALSE(s->rowsRequest().active());
    // Shown again: it asks, and is judged from that ask.
    s->viewWillAppear(false);
    AdvanceAndDrain(0.1);
    ASSERT_GT(SentCount(), askedOutOfSight);
    const double asked = foundation::Clock::now();
    for (int k = 0; k < 12; ++k) {
      EXPECT_EQ(JudgeFills(FreshnessOf(s->rowsRequest()), foundation::Clock::now(), 15), "");
      AdvanceAndDrain(1);
    }
    EXPECT_LT(foundation::Clock::now() - asked, 15);
    Deliver(*s, c.child, Last().header.RequestCode, SortPage(0, 25, 60));
    EXPECT_TRUE(s->holdsCurrentAnswer());
    EXPECT_EQ(JudgeFills(FreshnessOf(s->rowsRequest()), foundation::Clock::now() + 60, 15), "");
    s->viewWillDisappear(false);
  }
}

}  // namespace
}  // namespace rankingtest
