// The stock search against a server whose every answer comes late (on the manual clock): the
// answer to any ask of the text the field reads fills the list when it comes, the first ask's
// too, though the time-out asked again before it came; the failure notice stands only from the
// time-out until that answer; the answer to a text left fills nothing.
#include <gtest/gtest.h>

#include "core/MessageTypes.h"
#include "tests/watchlist/WatchlistTestSupport.h"

namespace watchlisttest {
namespace {

class LateSearchTest : public WatchlistTest, public ::testing::WithParamInterface<double> {
 protected:
  void SetUp() override {
    WatchlistTest::SetUp();
    if (HasFatalFailure()) return;
    server->stop();
    server = startuptest::StartLateServer(late());
    ASSERT_NE(server, nullptr);
    Launch();
    Run([&] { return TabBarShown() && !OverlayShown(); }, 6 * late());
    ASSERT_TRUE(TabBarShown() && !OverlayShown());
    // What the login asked (the lists, the watch list's page) is answered first.
    Run([] { return false; }, 2 * late());
    ui::AlertView::dismissAll();
  }
  static double late() { return GetParam(); }
  static double Run(const std::function<bool()>& done, double seconds,
                    const std::function<void()>& eachStep = {}) {
    return startuptest::RunOnLateServerUntil(done, seconds, eachStep);
  }
  int Searches() const {
    return server->receivedCount(testserver::Role::Quote,
                                 {kMainTypeQuote, QuoteChild::kSearchStock});
  }
};

TEST_P(LateSearchTest, TheFirstAsksLateAnswerFillsTheListWhenItComes) {
  struct Case {
    const char* name;
    const char* left;  // a text asked before, left once its search failed ("": none)
    const char* text;
  };
  const Case cases[] = {
      {"a text asked once", "", "6001"},
      {"a text typed after another's search failed", "6000", "6002"},
  };
  auto screen = OpenSearch(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> notices;
    auto note = [&] {
      const ui::Label& notice = *screen->searchNotice();
      const std::string now = notice.isHidden() ? "" : notice.text();
      if (notices.empty() || notices.back() != now) notices.push_back(now);
    };
    if (*c.left) {
      screen->codeEdit()->setText(c.left);
      screen->searchBarSearchButtonClicked();
      Run([&] { return screen->searchNotice()->text() == SearchStocks::kSearchFailedText; },
          late());
      ASSERT_EQ(screen->searchNotice()->text(), SearchStocks::kSearchFailedText);
    }
    const int before = Searches();
    screen->codeEdit()->setText(c.text);
    screen->searchBarSearchButtonClicked();
    note();
    const double took = Run([&] { return !screen->StockList().empty(); }, 3 * late(), note);
    ASSERT_FALSE(screen->StockList().empty()) << "nothing after " << took;
    EXPECT_LE(took, late() + 0.5) << "a later ask's answer filled the list";
    EXPECT_GE(Searches() - before, 2) << "the time-out asked again";
    for (const auto& row : screen->StockList()) EXPECT_EQ(row.StockCode.rfind(c.text, 0), 0u);
    // Waiting, failed from the time-out on, gone with the answer.
    EXPECT_EQ(notices, (std::vector<std::string>{SearchStocks::kSearchAwaitedText,
                                                 SearchStocks::kSearchFailedText, ""}));
    // The answers still on their way (of the text left, of the asks again) change nothing.
    const std::vector<std::string> listed = Codes(screen->StockList());
    Run([] { return false; }, 2 * late());
    EXPECT_EQ(Codes(screen->StockList()), listed);
    EXPECT_TRUE(screen->searchNotice()->isHidden());
  }
  screen->SettingCancel();
  advance(1);
}

// One time-out lapses before the answer comes, or several (the time-out grows each time).
INSTANTIATE_TEST_SUITE_P(Lateness, LateSearchTest, ::testing::Values(10.0, 22.0));

}  // namespace
}  // namespace watchlisttest
