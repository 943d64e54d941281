// The editor's search bar while the server does not answer: the results say the search waits,
// then that it failed and is asked again (the stock search screen's words), and fill by
// themselves once the server answers again.
#include <cstring>

#include "core/SearchHistory.h"
#include "platform/ui/Label.h"
#include "tests/watchlist/WatchlistTestSupport.h"

namespace watchlisttest {
namespace {

const char* NoticeShown(Setting& editor) {
  ui::Label* notice = editor.searchNotice();
  if (!notice || notice->isHidden()) return "";
  return notice->text() == kSearchFailedText   ? kSearchFailedText
         : notice->text() == kSearchAwaitedText ? kSearchAwaitedText
                                                : "?";
}

TEST_F(WatchlistTest, EditorSearchSaysItWaitsAndFailsWhileTheServerIsAway) {
  struct Case {
    const char* name;
    bool away;  // else the server reads the search and never answers
  };
  const Case cases[] = {{"server away", true}, {"server stalled", false}};
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    LogIn();
    auto editor = OpenEditor();
    editor->searchDisplay()->setActive(true);
    if (c.away) {
      server->setAway(true);
    } else {
      server->setFault(startuptest::Role::Quote, startuptest::Fault::Stall);
    }
    editor->searchBar()->setText("600009");
    advance(kSearchDelay + 0.01);
    ASSERT_TRUE(pump([&] { return editor->searchRequestCode() != 0; }));
    EXPECT_STREQ(NoticeShown(*editor), kSearchAwaitedText);
    EXPECT_TRUE(editor->filterList().empty());
    for (int i = 0; i < 14 && NoticeShown(*editor) != std::string(kSearchFailedText); ++i) {
      advance(1);
      pump([] { return false; }, 0.05);
    }
    EXPECT_STREQ(NoticeShown(*editor), kSearchFailedText);

    if (c.away) {
      server->setAway(false);
    } else {
      server->clearFaults();
    }
    EXPECT_TRUE(pump([&] {
      advance(0.5);
      return !editor->filterList().empty();
    }));
    EXPECT_STREQ(NoticeShown(*editor), "");
    if (!editor->filterList().empty()) EXPECT_EQ(editor->filterList()[0].StockCode, "600009");
  }
}

// A text typed over the history's rows, or over another text's answer, leaves no row of them for
// the pause before its search: a tap there would add the row's stock.
TEST_F(WatchlistTest, EditorSearchListsNoRowOfTheTextBeforeWhileATextWaits) {
  LogIn();
  tagLocalStockData seen{};
  seen.market = 3;
  std::strcpy(seen.code, "00700");
  GetSearchHistory().Add(seen);
  auto editor = OpenEditor();
  editor->searchDisplay()->setActive(true);
  editor->searchBar()->setText("");
  ASSERT_FALSE(editor->filterList().empty());  // the history
  for (const char* text : {"600", "6000", "600009"}) {
    SCOPED_TRACE(text);
    editor->searchBar()->setText(text);
    EXPECT_TRUE(editor->filterList().empty());
    advance(kSearchDelay + 0.01);
    ASSERT_TRUE(pump([&] { return !editor->filterList().empty(); }));
    EXPECT_EQ(editor->filterList()[0].StockCode.rfind("600", 0), 0u);
  }
  // The same text again keeps its answer's rows.
  editor->searchBar()->setText(" 600009");
  EXPECT_FALSE(editor->filterList().empty());
}

}  // namespace
}  // namespace watchlisttest
