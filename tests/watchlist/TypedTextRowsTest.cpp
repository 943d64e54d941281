// The stock search screen while a typed text waits for its pause: the rows shown before (the
// search history, another text's answer) leave as the text changes, so that a tap before the new
// text's answer opens nothing; the answer's rows then open their own stock.
#include <cstring>
#include <functional>

#include "core/SearchHistory.h"
#include "tests/watchlist/WatchlistTestSupport.h"

namespace watchlisttest {
namespace {

// Taps the first row of the table as the user does; true when the table had one to tap.
bool TapFirstRow(SearchStocks& screen) {
  ui::TableView& table = *screen.tableView();
  table.layoutIfNeeded();
  const bool shown = table.numberOfRowsInSection(0) > 0;
  screen.tableViewDidSelectRowAtIndexPath(table, ui::IndexPath::forRow(0, 0));
  return shown;
}

TEST_F(WatchlistTest, ATypedTextListsAndPicksNoRowOfTheTextBefore) {
  LogIn();
  tagLocalStockData seen{};
  seen.market = 3;
  std::strcpy(seen.code, "00700");
  std::memcpy(seen.name, u"腾讯控股", sizeof u"腾讯控股");
  GetSearchHistory().Add(seen);
  ASSERT_EQ(Codes(GetSearchHistory().GetArray()), std::vector<std::string>{"00700"});

  struct Case {
    const char* name;
    const char* before;  // a text answered first ("": the history is listed)
    std::function<void(SearchStocks&)> first, rest;
  };
  const Case cases[] = {
      // The keyboard's first key only sets the text; no search waits for it.
      {"the keyboard's first key", "", [](SearchStocks& s) { Type(s, {"600"}); },
       [](SearchStocks& s) { Type(s, {"0"}); }},
      {"typed in the field", "", [](SearchStocks& s) { s.codeEdit()->insertText("6"); },
       [](SearchStocks& s) { s.codeEdit()->insertText("000"); }},
      {"a key after another text's answer", "600", [](SearchStocks& s) { Type(s, {"0"}); },
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    standIn->picked.clear();
    auto screen = OpenSearch();
    ASSERT_TRUE(screen->codeEdit()->isFirstResponder());
    if (*c.before) {
      screen->codeEdit()->setText(c.before);
      screen->searchBarSearchButtonClicked();
      ASSERT_TRUE(screen->codeEdit()->becomeFirstResponder());
      ASSERT_TRUE(pump([&] { return !screen->StockList().empty(); }));
    } else {
      ASSERT_EQ(Codes(screen->StockList()), std::vector<std::string>{"00700"});
    }
    const uint64_t asked = server->requestCount();
    for (const auto& step : {c.first, c.rest}) {
      if (!step) continue;
      step(*screen);
      // At once, before any pause ends: no row to see or tap, and a pause under way says the
      // text is looked for.
      EXPECT_TRUE(screen->StockList().empty()) << screen->codeEdit()->text();
      EXPECT_FALSE(TapFirstRow(*screen));
      EXPECT_TRUE(standIn->picked.empty());
      EXPECT_EQ(Presented(), screen.get());
      EXPECT_EQ(screen->searchNotice()->isHidden(), !screen->isSearchPending());
      if (screen->isSearchPending())
        EXPECT_EQ(screen->searchNotice()->text(), SearchStocks::kSearchAwaitedText);
    }
    ASSERT_EQ(screen->codeEdit()->text(), "6000");
    // The request itself still waits for the pause.
    EXPECT_EQ(server->requestCount(), asked);
    ASSERT_TRUE(screen->isSearchPending());
    advance(kSearchDelay + 0.05);
    ASSERT_TRUE(pump([&] { return !screen->StockList().empty(); }));
    EXPECT_TRUE(screen->searchNotice()->isHidden());
    const std::string first = screen->StockList()[0].StockCode;
    EXPECT_EQ(first.rfind("6000", 0), 0u);
    EXPECT_TRUE(TapFirstRow(*screen));
    ASSERT_EQ(standIn->picked.size(), 1u);
    EXPECT_EQ(standIn->picked[0].code, first);
    advance(1);
    if (Presented()) screen->SettingCancel();
    advance(1);
  }
  // Emptied again, the field lists the history as ever.
  auto screen = OpenSearch();
  Type(*screen, {"600"});
  screen->CustomKeyboardInput(kKeyboardInputBackSpace, "");
  screen->CustomKeyboardInput(kKeyboardInputBackSpace, "");
  screen->CustomKeyboardInput(kKeyboardInputBackSpace, "");
  ASSERT_EQ(screen->codeEdit()->text(), "");
  EXPECT_EQ(Codes(screen->StockList()), std::vector<std::string>{"00700"});
  EXPECT_TRUE(screen->searchNotice()->isHidden());
  screen->SettingCancel();
  advance(1);
}

}  // namespace
}  // namespace watchlisttest
