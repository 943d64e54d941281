// A page held open over the start of a trading day: from the first push of the new day it holds
// the new day's reference (the server's, the trend page's) and its 涨幅 is over it.
#include "kline/KLineClasses.h"
#include "panels/DetailView.h"
#include "panels/PublicView.h"
#include "platform/ui/Invariants.h"
#include "tests/detail/DetailClientSupport.h"
#include "testserver/Market.h"

namespace {

struct Turn {
  int32_t date;  // 20261214 a Monday
  int before, after, page;
  uint8_t market;
  const char* code;
};

class DayTurn : public detailtest::DetailClientTest, public ::testing::WithParamInterface<Turn> {
 protected:
  void SetUp() override {
    DetailClientTest::SetUp();
    RegisterKLineClasses();
    server->stop();
    auto o = testserver::ServerOptions::Ephemeral();
    o.date = GetParam().date;
    o.minute = GetParam().before;
    server = std::make_unique<testserver::TestServer>(o);
    ASSERT_TRUE(server->start());
  }
  // The record the page shows; what it shows of it is judged by the screens' own checks.
  static tagLocalStockData Held(TrendlineController& pager, int page) {
    auto* force = dynamic_cast<DetailView*>(pager.pageView(kTagDetailPage));
    if (page == kPageMainForce) return force ? force->stockInfo() : tagLocalStockData{};
    auto* v = dynamic_cast<PublicView*>(pager.pageView(page == kPageHK10    ? kTagHK10Page
                                                       : page == kPageKLine ? kTagKLinePage
                                                                            : kTagTrendPage));
    return v ? v->shownQuote() : tagLocalStockData{};
  }
};

TEST_P(DayTurn, ThePageHeldOverTheDaysStartShowsItsChangeOverTheNewReference) {
  const Turn& t = GetParam();
  LoggedIn("30,31,32,49");
  TrendlineController* pager = Open(t.code, t.market, t.market > 3 ? 30 : 2);
  ASSERT_TRUE(pager && pager->hasPage(t.page));
  const testserver::Market m(testserver::ServerOptions::Ephemeral().seed, t.date, t.after);
  const tagLocalStockData q = m.find(t.market, t.code)->q;
  for (int page : {t.page, int{kPageTrend}}) {  // the page held, then the trend page
    pager->changeUIToSubPage(page);
    pager->updateDataForSubPage(page);
    ASSERT_TRUE(WaitFor([&] { return Held(*pager, page).now != 0; }));
    server->setMinute(t.after);  // the new day comes by pushes alone
    ASSERT_TRUE(WaitFor([&] { return Held(*pager, page).datetime.Minute == t.after % 60u; }));
    advance(0.2);  // the coalesced refresh
    EXPECT_EQ(Held(*pager, page).yesterday, q.yesterday) << page;
    for (const std::string& failure : ui::declaredInvariantFailures()) ADD_FAILURE() << failure;
  }
}

INSTANTIATE_TEST_SUITE_P(Days, DayTurn,
                         ::testing::Values(Turn{20261214, 565, 574, kPageHK10, 3, "00700"},
                                           Turn{20261210, 565, 574, kPageKLine, 3, "00700"},
                                           Turn{20261214, 565, 574, kPageMainForce, 1, "600000"},
                                           Turn{20261209, 1255, 1261, kPageKLine, 7, "RB1605"}));

}  // namespace
