// A market list switched to another list (another market, another board) against a server that
// answers late: while the new list waits for its first answer it shows no row of the list
// before, and a tap on it opens nothing; the late answer of the list left fills nothing; the
// first answer to the new list's question (its first ask's, though the time-out asked again)
// fills it.
#include "detail/TrendlineController.h"
#include "tests/ranking/RankingTestSupport.h"

namespace rankingtest {
namespace {

// A board list's page (child 24): the 55-byte head, total at 9 and count at 13, then the records.
std::vector<uint8_t> HKBoardReply(int start, int count) {
  const std::vector<uint8_t> list = quotelist::SortReply(start, count);
  std::vector<uint8_t> body(55, 0);
  WriteLE32(body.data() + 9, static_cast<uint32_t>(count));
  WriteLE16(body.data() + 13, static_cast<uint16_t>(count));
  for (size_t i = 9; i < list.size(); ++i)
    body.push_back(list[i]);  // (GCC 12 -O2 warns on a range insert)
  return body;
}

TEST_F(RankingTest, AListSwitchedToShowsNoRowOfTheListBeforeUntilItsOwnAnswer) {
  struct Case {
    const char* screen;
    int from, to;  // menu items
  };
  const Case cases[] = {
      {"HKSortController", 1, 2},    // 主板 -> 创业
      {"HKSortController", 1, 5},    // 主板 -> 国企 (a board)
      {"HKSortController", 6, 1},    // 红筹 (a board) -> 主板
      {"MainSortController", 0, 5},  // 沪深A股 -> 深证A股
      {"StockSort", 1, 2},           // 沪深A股 -> 上证A股
  };
  constexpr int kBefore = 0, kAfter = 100;  // the first codes of the two lists' pages
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.screen) + " " + std::to_string(c.from) + " -> " +
                 std::to_string(c.to));
    auto s = Load<StockSort>(c.screen);
    ASSERT_NE(s, nullptr);
    s->viewWillAppear(false);
    AdvanceAndDrain(0.2);
    auto answer = [&](uint16_t code, int start, int count) {
      if (s->lastRequestKind() == StockSort::RequestKind::Board)
        Deliver(*s, 24, code, HKBoardReply(start, count));
      else
        Deliver(*s, 17, code, SortPage(start, count, static_cast<uint32_t>(count)));
    };
    auto opened = [&]() -> std::string {
      auto* detail = dynamic_cast<TrendlineController*>(navigation_->topViewController());
      return detail ? detail->code() : "";
    };
    s->menuBar()->changeSelSubItem(c.from);
    answer(s->lastRequestCode(), kBefore, 8);
    ASSERT_EQ(s->stockNum(), 8);
    // The same list chosen again keeps its rows while it is asked again; that answer is late.
    s->menuBar()->changeSelSubItem(c.from);
    EXPECT_EQ(s->stockNum(), 8);
    const uint16_t leftAnswer = s->lastRequestCode();
    const StockSort::RequestKind leftKind = s->lastRequestKind();

    s->menuBar()->changeSelSubItem(c.to);
    const uint16_t firstAsk = s->lastRequestCode();
    EXPECT_EQ(s->stockNum(), 0);
    EXPECT_EQ(s->tableView()->leftTableView()->numberOfRowsInSection(0), 0);
    EXPECT_EQ(s->title().find('('), std::string::npos)
        << s->title() << ": the count of the list left";
    s->tableTableViewDidSelectIndex(*s->tableView(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(opened(), "") << "a tap on the empty list";
    // The time-out passes: asked again, still empty; the late answer of the list left comes.
    AdvanceAndDrain(RenewTiming{}.timeout + 0.1);
    AdvanceAndDrain(RenewTiming{}.firstRetry + 0.1);
    ASSERT_NE(s->lastRequestCode(), firstAsk) << "not asked again";
    if (leftKind == StockSort::RequestKind::Board)
      Deliver(*s, 24, leftAnswer, HKBoardReply(kBefore, 8));
    else
      Deliver(*s, 17, leftAnswer, SortPage(kBefore, 8, 8));
    EXPECT_EQ(s->stockNum(), 0);
    EXPECT_FALSE(s->holdsCurrentAnswer());
    // The new list's first ask is answered first.
    answer(firstAsk, kAfter, 5);
    ASSERT_EQ(s->stockNum(), 5);
    EXPECT_TRUE(s->holdsCurrentAnswer());
    const std::string first = CodeOf(s->row(0));
    EXPECT_EQ(s->tableView()->leftTableView()->numberOfRowsInSection(0), 5);
    s->tableTableViewDidSelectIndex(*s->tableView(), ui::IndexPath::forRow(0, 0));
    EXPECT_EQ(opened(), first);
    EXPECT_GE(std::stoi(first.substr(2)), kAfter) << "a row of the list left";
    s->viewWillDisappear(false);
  }
}

}  // namespace
}  // namespace rankingtest
