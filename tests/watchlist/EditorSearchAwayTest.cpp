// The editor's search bar while the server does not answer: the results say the search waits,
// then that it failed and is asked again (the stock search screen's words), and fill by
// themselves once the server answers again.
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

}  // namespace
}  // namespace watchlisttest
