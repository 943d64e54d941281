// The search row against the test server with the search history the documents folder holds:
// a damaged file shows only the stocks that read whole, a refused add says its own reason, and
// blanks around the typed text are no part of the search.
#include <filesystem>
#include <fstream>

#include "core/SearchHistory.h"
#include "platform/foundation/Paths.h"
#include "tests/watchlist/WatchlistTestSupport.h"

namespace watchlisttest {
namespace {

// A record as the history file holds it: 9 name units, the code, its type and market.
std::string HistoryRecord(const std::u16string& name, const std::string& code, int market) {
  std::string bytes(29, '\0');
  for (size_t i = 0; i < name.size() && i < 9; ++i) {
    bytes[2 * i] = static_cast<char>(name[i] & 0xff);
    bytes[2 * i + 1] = static_cast<char>(name[i] >> 8);
  }
  std::memcpy(bytes.data() + 18, code.data(), std::min<size_t>(code.size(), 8));
  bytes[27] = 1;
  bytes[28] = static_cast<char>(market);
  return bytes;
}

std::string HistoryFile(int count, const std::string& records) {
  std::string bytes(24, '\0');
  bytes[0] = 1;
  bytes[2] = static_cast<char>(count);
  return bytes + records;
}

class StoredSearchHistory : public WatchlistTest {
 protected:
  static std::string HistoryPath() { return foundation::documentsPath("seacher_his.dat"); }
  static void WriteHistory(const std::string& bytes) {
    std::ofstream(HistoryPath(), std::ios::binary | std::ios::trunc) << bytes;
    GetSearchHistory().Init();  // what a start reads
  }
};

TEST_F(StoredSearchHistory, ACutFileShowsOnlyWholeRowsAndIsNotWrittenBackWithLess) {
  const std::string whole = HistoryRecord(u"东隆航空", "600000", 1);
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> rows;
  } cases[] = {
      {"cut inside its first entry", HistoryFile(6, whole.substr(0, 20)), {}},
      {"cut inside its second entry",
       HistoryFile(6, whole + HistoryRecord(u"平安银行", "000001", 2).substr(0, 12)),
       {"600000"}},
  };
  LogIn();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteHistory(c.bytes);
    auto screen = OpenSearch(true);
    std::vector<std::string> rows;
    for (const SearchRow& row : screen->StockList()) rows.push_back(row.StockCode);
    EXPECT_EQ(rows, c.rows);
    // Going to the background saves: the damaged file stays as it was, never zero-filled.
    app->applicationDidEnterBackground(ui::Application::shared());
    std::ifstream in(HistoryPath(), std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == c.bytes);
    app->tabBarController()->dismissModalViewControllerAnimated(false);
  }
}

TEST_F(StoredSearchHistory, ARefusedAddSaysItsOwnReason) {
  LogIn();
  // The list holds six stocks: a stock held already, or a row that is no stock, is no full list.
  SelfStock_Clear();
  for (int i = 0; i < 6; ++i)
    ASSERT_TRUE(SelfStock_Add(1, ("60000" + std::to_string(i)).c_str(), 1));
  const struct {
    const char* what;
    SearchRow row;
    SelfStockAdd result;
    const char* told;
  } cases[] = {
      {"held already",
       {u"浦发银行", "600000", 1, 1},
       SelfStockAdd::AlreadyHeld,
       kSelfStockHeldText},
      {"no code", {u"东隆航空", "", 1, 1}, SelfStockAdd::NoStock, kSelfStockNoStockText},
      {"no market", {u"东隆航空", "600100", 1, 0}, SelfStockAdd::NoStock, kSelfStockNoStockText},
      {"a garbled code", {u"x", "60\x01", 1, 1}, SelfStockAdd::NoStock, kSelfStockNoStockText},
      {"a new stock", {u"平安银行", "000001", 1, 2}, SelfStockAdd::Added, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ui::AlertView::dismissAll();
    const int before = SelfStock_GetCount();
    EXPECT_EQ(AddSearchRowToWatchList(c.row), c.result);
    EXPECT_EQ(SelfStock_GetCount(), before + (c.result == SelfStockAdd::Added ? 1 : 0));
    if (c.told) {
      EXPECT_TRUE(AlertShowing(c.told));
    } else {
      EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    }
    EXPECT_FALSE(AlertShowing(kSelfStockFullText));
  }
  // Only a full list says it is full.
  ui::AlertView::dismissAll();
  FillStoredList();
  EXPECT_EQ(AddSearchRowToWatchList({u"招商银行", "600036", 1, 1}), SelfStockAdd::Full);
  EXPECT_TRUE(AlertShowing(kSelfStockFullText));
}

TEST_F(StoredSearchHistory, BlanksAroundTheTypedCodeAreNoPartOfTheSearch) {
  LogIn();
  auto screen = OpenSearch(true);
  screen->codeEdit()->setText(" 600000 ");
  screen->searchBarSearchButtonClicked();
  ASSERT_TRUE(pump([&] { return !screen->StockList().empty(); }));
  EXPECT_EQ(screen->StockList()[0].StockCode, "600000");
  EXPECT_EQ(SearchKeyText("\t 600000  "), "600000");
  EXPECT_EQ(SearchKeyText("中 60 0"), "60 0");
  EXPECT_EQ(TrimSearchBlanks("  浦发 "), "浦发");
}

}  // namespace
}  // namespace watchlisttest
