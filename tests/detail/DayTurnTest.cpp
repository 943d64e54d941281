// A detail page held open across the start of a trading day (the open, a night session's start)
// against the test server: from the first push of the new day the page's 涨幅 is its 涨跌 over
// the new day's reference, as the server's quote and the trend page give it, on every page and
// every day (a Monday after a weekend too); and the figure checks the screens declare hold.
#include <string>

#include "core/QuoteFormat.h"
#include "kline/AnalysisView.h"
#include "kline/KLineClasses.h"
#include "panels/DetailView.h"
#include "panels/HK10DangView.h"
#include "panels/PriceShowView.h"
#include "panels/TrendFrameView.h"
#include "panels/ZLLHDataView.h"
#include "platform/ui/Invariants.h"
#include "tests/detail/DetailClientSupport.h"
#include "testserver/Market.h"

namespace {

struct Turn {
  const char* name;
  int32_t date;
  int before;  // minute of the day the page is opened at
  int after;   // the new day's minute the clock is set to
  uint8_t market;
  const char* code;
  uint8_t type;
  int page;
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

  tagLocalStockData ServerQuote() const {
    testserver::Market m(testserver::ServerOptions::Ephemeral().seed, server->date(),
                         server->minute());
    const testserver::Security* s = m.find(GetParam().market, GetParam().code);
    return s ? s->q : tagLocalStockData{};
  }

  // The page's held record and its shown 涨幅.
  struct Shown {
    tagLocalStockData quote{};
    std::string rate;
  };
  static Shown ShownOn(TrendlineController& pager, int page) {
    Shown shown;
    if (page == kPageMainForce) {
      if (auto* view = dynamic_cast<DetailView*>(pager.pageView(kTagDetailPage))) {
        shown.quote = view->stockInfo();
        if (auto* label = view->dataView()->label(ZLLHDataView::kChangeTag))
          shown.rate = label->text();
      }
      return shown;
    }
    const int tag = page == kPageHK10    ? kTagHK10Page
                    : page == kPageKLine ? kTagKLinePage
                                         : kTagTrendPage;
    if (auto* view = dynamic_cast<PublicView*>(pager.pageView(tag))) {
      shown.quote = view->shownQuote();
      if (view->mainPriceShow()) shown.rate = view->mainPriceShow()->rangeLabel()->text();
    }
    return shown;
  }
  static bool AtMinute(const tagLocalStockData& q, int minute) {
    return q.now != 0 && static_cast<int>(q.datetime.Hour * 60 + q.datetime.Minute) == minute;
  }
};

TEST_P(DayTurn, ThePageHeldAcrossTheDaysStartShowsItsChangeOverTheNewReference) {
  const Turn& turn = GetParam();
  LoggedIn("30,31,32,49");
  TrendlineController* pager = Open(turn.code, turn.market, turn.type);
  ASSERT_NE(pager, nullptr);
  ASSERT_TRUE(pager->hasPage(turn.page));
  pager->changeUIToSubPage(turn.page);
  pager->updateDataForSubPage(turn.page);
  ASSERT_TRUE(WaitFor([&] { return ShownOn(*pager, turn.page).quote.now != 0; }));
  const tagLocalStockData held = ServerQuote();

  // The new day comes by pushes alone: the page asks nothing again.
  server->setMinute(turn.after);
  const tagLocalStockData q = ServerQuote();
  ASSERT_NE(q.yesterday, held.yesterday) << "the clocks chosen cross no change of reference";
  ASSERT_TRUE(WaitFor([&] { return AtMinute(ShownOn(*pager, turn.page).quote, turn.after); }));
  advance(0.2);  // the pages' coalesced refreshes
  const Shown shown = ShownOn(*pager, turn.page);
  EXPECT_EQ(shown.quote.yesterday, q.yesterday);
  EXPECT_EQ(shown.rate, FormatValueString(q.zd, q.yesterday, q.now));
  app->window()->layoutIfNeeded();
  for (const std::string& failure : ui::declaredInvariantFailures())
    ADD_FAILURE() << failure;

  // The trend page at the same minute says the same.
  pager->changeUIToSubPage(kPageTrend);
  pager->updateDataForSubPage(kPageTrend);
  ASSERT_TRUE(WaitFor([&] { return AtMinute(ShownOn(*pager, kPageTrend).quote, turn.after); }));
  advance(0.2);
  EXPECT_EQ(ShownOn(*pager, kPageTrend).rate, shown.rate);
}

// 2026-12-14 is a Monday: its day starts from the Friday's close.
INSTANTIATE_TEST_SUITE_P(
    Days, DayTurn,
    ::testing::Values(
        Turn{"MondayTenLevels", 20261214, 9 * 60 + 25, 9 * 60 + 34, 3, "00700", 2, kPageHK10},
        Turn{"ThursdayHkKLine", 20261210, 9 * 60 + 25, 9 * 60 + 34, 3, "00700", 2, kPageKLine},
        Turn{"MondayMainForce", 20261214, 9 * 60 + 25, 9 * 60 + 34, 1, "600000", 2,
             kPageMainForce},
        Turn{"WednesdayKLine", 20261209, 9 * 60 + 25, 9 * 60 + 34, 1, "600000", 2, kPageKLine},
        Turn{"WednesdayNightKLine", 20261209, 20 * 60 + 55, 21 * 60 + 1, 7, "RB1605", 30,
             kPageKLine}),
    [](const ::testing::TestParamInfo<Turn>& info) { return std::string(info.param.name); });

}  // namespace
