// A walk over the first rows of every list of the market tab, at three clocks of the market (a
// weekday session, a night, a weekend): each security's trend page and K-line page are opened
// and judged as a shot is, with the market's clock: no price of a bar reads "----" where the bar
// has one (the K-line's declared invariant), no date or time shown is later than the clock, and
// nothing else a screen may not show. A campaign run by hand (it opens some hundred pages):
//   build-dev/tests/detail/test_detail --gtest_also_run_disabled_tests
//     --gtest_filter='*MarketWalk*'
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kline/AnalysisView.h"
#include "kline/KLineClasses.h"
#include "panels/TrendFrameView.h"
#include "platform/ui/Invariants.h"
#include "ranking/NewStockSort.h"
#include "tests/ranking/RankingTestSupport.h"
#include "widgets/MenuBarView.h"

namespace {

// A market clock: date as yyyymmdd, minute of the day (630 is 10:30), and a name that becomes the
// test's name and starts each failure's location.
struct Clock {
  int32_t date;
  int minute;
  const char* name;
};

class MarketWalk : public rankingtest::RankingClientTest,
                   public ::testing::WithParamInterface<Clock> {
 protected:
  // Stops the base fixture's server and starts a fresh one whose date and minute are the
  // parameter's, so every quote and bar the app receives is stamped at this clock.
  void SetUp() override {
    RankingClientTest::SetUp();
    RegisterKLineClasses();
    server->stop();
    auto o = testserver::ServerOptions::Ephemeral();
    o.date = GetParam().date;
    o.minute = GetParam().minute;
    server = std::make_unique<testserver::TestServer>(o);
    ASSERT_TRUE(server->start());
  }
  // Builds the clock as yyyymmddhhmm: for 20261208 at minute 1335 it is 20261208 * 10000 + 22 *
  // 100 + 15 = 202612082215, the form the screen judge compares dates and times against.
  int64_t marketClock() const {
    return static_cast<int64_t>(GetParam().date) * 10000 + GetParam().minute / 60 * 100 +
           GetParam().minute % 60;
  }
  // The first rows of every list of every group.
  std::vector<std::tuple<std::string, uint8_t, uint8_t>> firstRows(NewStockSort& market) {
    // Each entry is code, market and security type, the three things the pager needs to open a
    // security.
    std::vector<std::tuple<std::string, uint8_t, uint8_t>> rows;
    std::set<std::string> seen;
    // Waits half a second so the list's answer is drawn, then takes at most the first two rows,
    // skipping empty codes and any security already taken from an earlier list.
    auto take = [&] {
      advance(0.5);
      for (int r = 0; r < std::min(2, market.stockNum()); ++r) {
        const tagLocalStockData& q = market.row(r);
        // Reads at most 8 bytes of the code field, so a code with no terminator within them stops
        // there.
        const std::string code(q.code, strnlen(q.code, 8));
        if (code.empty() || !seen.insert(std::to_string(q.market) + code).second) continue;
        rows.emplace_back(code, q.market, q.zqlb);
      }
    };
    for (int group = 0; group < NewStockSort::kGroupCount; ++group) {
      const std::vector<std::string> titles = market.groupTitles(group);
      // Group 0 is already on screen; any other group is switched to through the total menu bar
      // and skipped when Answered reports no redraw since the switch.
      if (group > 0) {
        const int before = market.redraws();
        market.totalMenuBar()->changeSelSubItem(group);
        if (!Answered(market, before)) continue;
      }
      MenuBarView* bar =
          group == NewStockSort::kBoards ? market.boardMenuBar() : market.menuBar();
      // The list already shown is taken before the loop and skipped inside it; a group with one
      // title counts sub-list 0 as the shown one.
      const int shown = titles.size() == 1 ? 0 : bar->nSelItemIndex();
      take();
      for (int sub = 0; sub < static_cast<int>(titles.size()); ++sub) {
        if (sub == shown) continue;
        const int before = market.redraws();
        bar->changeSelSubItem(sub);
        if (Answered(market, before)) take();
      }
    }
    return rows;
  }
  std::vector<std::string> judged(const std::string& where) {
    ui::InvariantOptions options;
    options.marketClock = marketClock();
    options.where = where;
    // Lays the window out first so the invariants judge current frames, not those of the page
    // shown before.
    app->window()->layoutIfNeeded();
    return ui::screenInvariantFailures(options);
  }
};

TEST_P(MarketWalk, DISABLED_TrendAndKLineOfEveryListsFirstRows) {
  server->setRights("", "30,31,32,49");
  Launch();
  ASSERT_TRUE(LoggedInAndShown());
  Settle();
  auto* market = ShowTab<NewStockSort>(kSlotMarketList);
  ASSERT_NE(market, nullptr);
  ASSERT_TRUE(WaitFor([&] { return market->stockNum() > 0; }));
  const auto rows = firstRows(*market);
  // The walk is expected to reach at least 30 distinct securities over all groups.
  EXPECT_GE(rows.size(), 30u);
  auto* navigation = app->getTabBarNavigationController(SelectedTab());
  ASSERT_NE(navigation, nullptr);
  std::vector<std::string> failures;
  int pages = 0;
  // Each security gets a fresh pager pushed without animation; its trend page, then its K-line
  // page, is opened, fed, and judged under a location such as "night_2215 600000 K-line".
  for (const auto& [code, marketType, type] : rows) {
    const std::string where = std::string(GetParam().name) + " " + code;
    auto screen = Extend::produceObject<ui::ViewController>("TrendlineController");
    auto* pager = dynamic_cast<TrendlineController*>(screen.get());
    ASSERT_NE(pager, nullptr);
    pager->SetStockInfo(code.c_str(), marketType, type);
    navigation->pushViewController(screen, false);
    advance(0.1);
    for (int page : {kPageTrend, kPageKLine}) {
      pager->changeUIToSubPage(page);
      pager->updateDataForSubPage(page);
      if (page == kPageTrend) {
        auto* trend = dynamic_cast<TrendFrameView*>(pager->pageView(kTagTrendPage));
        // The wait's result is not checked, so a page whose data never arrives is still judged as
        // it stands.
        WaitFor([&] { return trend && trend->chartView()->m_trendnum > 0; });
      } else {
        auto* kline = dynamic_cast<AnalysisView*>(pager->pageView(kTagKLinePage));
        WaitFor([&] { return kline && kline->chart()->m_knum() > 0; });
      }
      advance(1.5);
      ++pages;
      for (const std::string& f :
           judged(where + (page == kPageTrend ? " trend" : " K-line")))
        failures.push_back(f);
    }
    // Pops the pager so the navigation stack holds one pager at a time.
    navigation->popViewControllerAnimated(false);
    advance(0.2);
  }
  std::string all;
  for (const std::string& f : failures) all += f + "\n";
  EXPECT_TRUE(failures.empty()) << failures.size() << " failures on " << pages << " pages:\n"
                                << all;
  // Prints a summary for each clock even when the run passes.
  std::printf("%s: %zu securities, %d pages, %zu failures\n", GetParam().name, rows.size(), pages,
              failures.size());
}

// One run per clock; the name lambda makes the instance names weekday_1030, night_2215 and
// saturday_1100.
INSTANTIATE_TEST_SUITE_P(Clocks, MarketWalk,
                         ::testing::Values(Clock{20261208, 10 * 60 + 30, "weekday_1030"},
                                           Clock{20261208, 22 * 60 + 15, "night_2215"},
                                           Clock{20261212, 11 * 60, "saturday_1100"}),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
