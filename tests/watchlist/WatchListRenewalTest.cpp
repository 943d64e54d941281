// The watch list through the wire when things go wrong or change hands: an upload the server
// refuses or never answers is told and sent again while the rows keep being asked for; a row
// never shows figures of two moments; a user's list stays the user's on a device several users
// log in on; an empty list reads no page. The screen's own invariants ("watch list rows",
// "watch list pages") are shown to fail on the states they guard against.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/CoreState.h"
#include "core/QuoteCache.h"
#include "core/QuoteFormat.h"
#include "core/SelfStock.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableViewCell.h"
#include "shell/SelfStockUpload.h"
#include "tests/shell/ScreenStandIns.h"
#include "tests/shell/StartupTestSupport.h"
#include "testserver/Market.h"
#include "testserver/QuoteEncoder.h"
#include "testserver/Wire.h"
#include "watchlist/RowFigures.h"
#include "watchlist/SelfStockController.h"
#include "watchlist/Setting.h"
#include "widgets/CustomLabels.h"
#include "widgets/ListCells.h"

namespace {

using testserver::Fault;
using testserver::RequestKind;
using testserver::Role;

constexpr RequestKind kUpload{kMainTypeQuote, QuoteChild::kSelfStockUpload};

class WatchListRenewal : public startuptest::StartupTest {
 protected:
  void TearDown() override {
    SetSelfStockUploadTiming({});
    StartupTest::TearDown();
  }

  SelfStockController* Screen() {
    return dynamic_cast<SelfStockController*>(app->viewControllerInTabBar(kSlotSelfStock));
  }
  // Lets the clock run `seconds` in small steps (the answers come in real time meanwhile).
  void Run(double seconds) {
    for (double t = 0; t < seconds; t += 0.1) advance(0.1);
  }
  bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
    for (double t = 0; t < seconds; t += 0.1) {
      if (pump(done, 0.02)) return true;
      advance(0.1);
    }
    return done();
  }
  int Sent(uint8_t child) {
    int n = 0;
    for (const auto& r : server->receivedRequests(Role::Quote))
      if (r.header.MainType == kMainTypeQuote && r.header.ChildType == child) ++n;
    return n;
  }
  static int AlertsSaying(const std::string& message) {
    int n = 0;
    for (auto& alert : ui::AlertView::visibleAlerts())
      if (alert->message() == message) ++n;
    return n;
  }
  static std::string StoredListText() {
    TListBuffer list;
    const int n = SelfStock_CopyList(list);
    std::vector<tagCodeItem> items(static_cast<size_t>(n));
    if (n > 0) list.CopyOut(0, items.data(), n);
    return MakeSelfStockUploadText(items.data(), n);
  }
  // An A share of the server's market that the stored list does not hold.
  tagCodeItem UnlistedStock() {
    const auto options = testserver::ServerOptions::Ephemeral();
    testserver::Market market(options.seed, 20240105, 600);
    for (int i : market.list(1, 2)) {
      tagCodeItem item{};
      std::memcpy(item.code, market.at(i).q.code, 8);
      item.market = 1;
      item.zqlb = 2;
      if (!SelfStock_Contains(item.market, item.code)) return item;
    }
    return {};
  }
  // Starts the client with a stored account (a guest when empty) and waits for its upload.
  static const char* PasswordOf(const std::string& user) {
    return user == "zhang3" ? "123456" : user == "li4" ? "654321" : "";
  }
  void LaunchAs(const std::string& user) {
    Launch([&] { SetLoginInfo(user.c_str(), PasswordOf(user)); });
    ASSERT_TRUE(LoggedInAndShown());
    Settle();
    ASSERT_EQ(GetLoginUserName(), user);
    ASSERT_EQ(SelfStock_GetUploadState(), 1);
    ui::AlertView::dismissAll();
  }
  // Another user logs in on the running client (the login chain from the authentication server
  // on); waits until the upload of that login is answered.
  void LogInAs(const std::string& user) {
    const uint16_t before = SelfStockUploadAwaited();
    SetLoginInfo(user.c_str(), PasswordOf(user));
    app->DoRenZhengLogin(false);
    ASSERT_TRUE(RunUntil(
        [&] { return SelfStockUploadAwaited() != before && SelfStock_GetUploadState() == 1; }));
    ASSERT_EQ(GetLoginUserName(), user);
    ui::AlertView::dismissAll();
  }
  // The price box texts of the rows shown: 最新, 涨跌, 涨幅.
  std::vector<std::vector<std::string>> ShownFigures(SelfStockController& screen) {
    std::vector<std::vector<std::string>> out;
    ui::TableView* right = screen.tableView()->rightTableView();
    for (const ui::IndexPath& path : right->indexPathsForVisibleRows()) {
      auto* cell = right->cellForRowAtIndexPath(path);
      auto* box = dynamic_cast<ChangeDetailView2*>(
          cell->contentView()->viewWithTag(SelfStockController::kPriceBoxTag));
      if (!box || box->isHidden()) continue;
      out.push_back(
          {box->nowPriceLabel()->text(), box->priceLabel()->text(), box->rangLabel()->text()});
    }
    return out;
  }
  static bool Declares(const std::string& name) {
    for (const std::string& line : ui::declaredInvariantFailures())
      if (line.find(name) != std::string::npos) return true;
    return false;
  }
};

// An upload the server refuses, or never answers, is no end of the list: the page is asked for
// and answered while the upload waits, the refusal is told once, and the list goes again (after a
// back-off) until the server has taken it; after that the list keeps following the server.
struct UploadFailure {
  const char* name;
  Fault fault;
  const char* told;  // the alert shown ("" for none)
};

class FailedUpload : public WatchListRenewal,
                     public ::testing::WithParamInterface<UploadFailure> {};

TEST_P(FailedUpload, IsToldAndSentAgainWhileThePageKeepsBeingAsked) {
  const UploadFailure& c = GetParam();
  SetSelfStockUploadTiming({4, 1, 8});
  Launch([&] { server->setFault(Role::Quote, kUpload, c.fault, 2, "请求失败", false); });
  ASSERT_TRUE(LoggedInAndShown());
  SelfStockController* screen = Screen();
  ASSERT_NE(screen, nullptr);
  // The page is asked for and shown whatever became of the upload.
  ASSERT_TRUE(RunUntil([&] { return screen->holdsCurrentAnswer() && screen->stockNum() > 0; }));
  EXPECT_GE(Sent(QuoteChild::kSelfStockUpload), 1);
  // Twice refused (or left unanswered), then taken: three uploads, one alert.
  ASSERT_TRUE(RunUntil([&] { return SelfStock_GetUploadState() == 1; }, 60));
  EXPECT_EQ(Sent(QuoteChild::kSelfStockUpload), 3);
  EXPECT_EQ(SelfStockUploadRetries(), 0) << "the answer taken ends the run of failures";
  EXPECT_EQ(AlertsSaying("请求失败"), *c.told ? 1 : 0);
  EXPECT_EQ(server->watchListText(GetLoginUserName()), StoredListText());
  ui::AlertView::dismissAll();

  // The taken upload asks for the page again; an edit goes up and is listed.
  const int pagesBefore = Sent(QuoteChild::kSort);
  const tagCodeItem added = UnlistedStock();
  ASSERT_NE(added.market, 0);
  const int total = screen->totalNum();
  ASSERT_TRUE(SelfStock_Add(added.market, added.code, added.zqlb));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->uploadSelfStock();
  // The rows follow the list at once; the server's answer lists it too.
  ASSERT_TRUE(
      RunUntil([&] { return screen->totalNum() == total + 1 && screen->holdsCurrentAnswer(); }));
  EXPECT_GT(Sent(QuoteChild::kSort), pagesBefore);
  EXPECT_TRUE(ui::declaredInvariantFailures().empty())
      << ::testing::PrintToString(ui::declaredInvariantFailures());
}

INSTANTIATE_TEST_SUITE_P(
    WatchListRenewal, FailedUpload,
    ::testing::Values(UploadFailure{"ErrorAnswer", Fault::ErrorReply, "请求失败"},
                      UploadFailure{"NoAnswer", Fault::Stall, ""}),
    [](const ::testing::TestParamInfo<UploadFailure>& info) { return info.param.name; });

// Uploads made while the quote connection is down wait in its queue; only the latest list goes
// out once the server takes connections again (an earlier one, sent beside it, would have its
// answer dropped and only load the server).
TEST_F(WatchListRenewal, OnlyTheLatestListGoesOutWhenTheConnectionIsBack) {
  LaunchAs("");
  const tagCodeItem first = UnlistedStock();
  ASSERT_NE(first.market, 0);
  server->setFault(Role::Quote, Fault::Refuse);
  server->dropConnections(Role::Quote);
  Run(1);
  const int before = Sent(QuoteChild::kSelfStockUpload);
  ASSERT_TRUE(SelfStock_Add(first.market, first.code, first.zqlb));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->uploadSelfStock();
  Run(1);
  ASSERT_TRUE(SelfStock_Remove(first.market, first.code));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->uploadSelfStock();
  const std::string latest = StoredListText();
  Run(1);
  server->clearFaults();
  ASSERT_TRUE(RunUntil([&] { return SelfStock_GetUploadState() == 1; }, 60));
  EXPECT_EQ(server->watchListText(""), latest);
  // The list with the stock added, replaced before it could go, never reached the server (the
  // uploads that did are the latest list and the one of the login on the new connection).
  int uploads = 0;
  for (const auto& r : server->receivedRequests(Role::Quote)) {
    if (r.header.MainType != kMainTypeQuote || r.header.ChildType != QuoteChild::kSelfStockUpload)
      continue;
    if (++uploads <= before) continue;
    const std::string body(r.body.begin(), r.body.end());
    EXPECT_EQ(body.find(first.code), std::string::npos) << body;
  }
  EXPECT_GT(uploads, before);
}

// A row never shows figures of two moments. The quote cache merges each answer field by field: a
// screen that asks for the change (涨跌) and not the percentage (涨幅), as the detail screen does,
// leaves the percentage of the list's earlier answer beside its own change. Back from the detail
// screen the rows show what the cache holds at once, and each row's change and percentage agree
// with its price. The invariant fails on a row that shows a percentage of another moment.
TEST_F(WatchListRenewal, ARowShowsItsPriceChangeAndPercentageOfOneMoment) {
  LaunchAs("");
  SelfStockController* screen = Screen();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(RunUntil([&] { return screen->holdsCurrentAnswer() && screen->stockNum() > 1; }));
  auto* nav = screen->navigationController();
  ASSERT_NE(nav, nullptr);
  const tagLocalStockData listed = screen->row(0);
  auto detail = screen->openDetail(0, true);
  ASSERT_NE(detail, nullptr);
  Run(1);

  // The answer of another screen, of a later moment, without the percentage.
  tagLocalStockData later;
  ASSERT_NE(QuoteCache_GetQuote(later, listed.market, listed.code), 0);
  ASSERT_GT(later.yesterday, 0);
  // 2% down, in the units the price travels in (hundredths for two decimals).
  later.now = (later.yesterday - later.yesterday / 50) / 100 * 100;
  later.zd = later.now - later.yesterday;
  const std::vector<uint8_t> ids = {10, 9, 1, 5, 17};
  testserver::ByteWriter w;
  w.raw(std::vector<uint8_t>{101, 1, 0}.data(), 3);
  w.u32(1);
  w.u16(1);
  w.u8(static_cast<uint8_t>(ids.size()));
  w.raw(ids.data(), ids.size());
  testserver::EncodeQuoteRecord(later, ids, w);
  const std::vector<uint8_t> body = w.take();
  ASSERT_EQ(QuoteCache_ParseListReply(body.data(), body.size(), nullptr, 1, nullptr), 1);
  tagLocalStockData mixed;
  ASSERT_NE(QuoteCache_GetQuote(mixed, listed.market, listed.code), 0);
  ASSERT_EQ(mixed.zd, later.zd);
  ASSERT_NE(mixed.zf, figures::CoherentRow(mixed).zf)
      << "the cache holds the later change beside the earlier percentage";

  // Back on the list, before its page is asked again: the rows show what the cache holds.
  nav->popViewControllerAnimated(false);
  pump([] { return false; }, 0.05);
  const auto shown = ShownFigures(*screen);
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown[0][2], FormatPercentString(figures::CoherentRow(mixed).zf, mixed.now));
  for (const auto& row : shown)
    EXPECT_EQ(figures::RowTextsDisagree(row[0], row[1], row[2]), "")
        << row[0] << " " << row[1] << " " << row[2];
  EXPECT_EQ(screen->rowsProblem(), "");
  EXPECT_FALSE(Declares("watch list rows"));

  // The faulty state: the row shows the cache's own percentage beside the later change.
  ui::TableView* right = screen->tableView()->rightTableView();
  auto* cell = right->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
  ASSERT_NE(cell, nullptr);
  auto* box = dynamic_cast<ChangeDetailView2*>(
      cell->contentView()->viewWithTag(SelfStockController::kPriceBoxTag));
  ASSERT_NE(box, nullptr);
  box->rangLabel()->setText(FormatPercentString(mixed.zf, mixed.now));
  EXPECT_NE(screen->rowsProblem(), "");
  EXPECT_TRUE(Declares("watch list rows"));
}

// One device, two users: zhang3 logs in from the guest's list and keeps it as his; li4 logs in
// and adds a stock; zhang3 logs in again. His list is his, li4's is li4's, on the device and on
// the server, and no upload stored one user's list as the other's.
TEST_F(WatchListRenewal, AUsersListStaysTheUsersOnADeviceOthersLogInOn) {
  LaunchAs("zhang3");
  const std::string zhang = StoredListText();
  ASSERT_FALSE(zhang.empty());
  EXPECT_EQ(server->watchListText("zhang3"), zhang);
  const tagCodeItem added = UnlistedStock();
  ASSERT_NE(added.market, 0);

  LogInAs("li4");
  // li4 has no list on the server: zhang3's is not taken over.
  EXPECT_EQ(StoredListText(), "");
  EXPECT_EQ(server->watchListText("li4"), "");
  ASSERT_TRUE(SelfStock_Add(added.market, added.code, added.zqlb));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->uploadSelfStock();
  const std::string li = StoredListText();
  ASSERT_TRUE(RunUntil([&] { return server->watchListText("li4") == li; }));

  LogInAs("zhang3");
  EXPECT_EQ(StoredListText(), zhang);
  EXPECT_FALSE(SelfStock_Contains(added.market, added.code));
  EXPECT_EQ(server->watchListText("zhang3"), zhang);
  EXPECT_EQ(server->watchListText("li4"), li);
  SelfStockController* screen = Screen();
  ASSERT_NE(screen, nullptr);
  // The rows follow zhang3's list (an answer for li4's may still be on its way when the login
  // is answered, on a loaded machine).
  const auto rowsAreTheList = [&] {
    if (!screen->holdsCurrentAnswer() || screen->stockNum() == 0) return false;
    for (int r = 0; r < screen->stockNum(); ++r)
      if (!SelfStock_Contains(screen->row(r).market, screen->row(r).code)) return false;
    return true;
  };
  EXPECT_TRUE(RunUntil(rowsAreTheList));

  // Back to li4: his list with his stock, and zhang3's list still zhang3's.
  LogInAs("li4");
  EXPECT_EQ(StoredListText(), li);
  EXPECT_EQ(server->watchListText("zhang3"), zhang);
}

// The list emptied: its title and its strips read no page ("0/0", never "1/0"); the invariant
// fails on a title that names a page of no pages.
TEST_F(WatchListRenewal, AnEmptyListReadsNoPage) {
  LaunchAs("");
  SelfStockController* screen = Screen();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(RunUntil([&] { return screen->holdsCurrentAnswer() && screen->stockNum() > 0; }));
  SelfStock_Clear();
  SelfStock_Save();
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->uploadSelfStock();
  ASSERT_TRUE(RunUntil([&] { return screen->totalNum() == 0 && screen->holdsCurrentAnswer(); }));
  EXPECT_EQ(screen->title(), "我的自选(0/0)");
  EXPECT_EQ(screen->pagesProblem(), "");
  EXPECT_FALSE(Declares("watch list pages"));

  screen->setTitle("我的自选(1/0)");
  EXPECT_NE(screen->pagesProblem(), "");
  EXPECT_TRUE(Declares("watch list pages"));
}

// The rows are the list's stocks at once, whatever the network. With the quote server refusing
// connections, or leaving the page unanswered, an edit of the list (the editor's "完成", a stock
// added while a detail screen was on top) takes the deleted stock's row away and gives the added
// stock a row with its figures not known ("----"); the title's page count follows the list; the
// rows of a page sorted by a column keep their order. Once the server answers, the figures come.
enum class Outage { Refused, PageStalled };
enum class Edit { DeleteFirst, Add };
struct OfflineEdit {
  const char* name;
  Outage outage;
  size_t stocks;  // the list before the edit
  bool sorted;    // the page sorted by its first column
  Edit edit;
  const char* title;  // the title after the edit
};

class EditWithoutAnswer : public WatchListRenewal,
                          public ::testing::WithParamInterface<OfflineEdit> {
 protected:
  // A shares of the server's market that the quote cache holds no quote of.
  static std::vector<tagCodeItem> UnquotedStocks(size_t count) {
    const auto options = testserver::ServerOptions::Ephemeral();
    testserver::Market market(options.seed, 20240105, 600);
    std::vector<tagCodeItem> out;
    for (uint8_t mk : {1, 2}) {
      for (int i : market.list(mk, 2)) {
        if (out.size() == count) return out;
        tagCodeItem item{};
        std::memcpy(item.code, market.at(i).q.code, 8);
        item.market = mk;
        item.zqlb = 2;
        tagLocalStockData rec;
        if (QuoteCache_GetQuote(rec, item.market, item.code) == 0) out.push_back(item);
      }
    }
    return out;
  }
  static std::string Key(uint8_t market, const char* code) {
    return std::to_string(market) + ":" + std::string(code, strnlen(code, 8));
  }
  static std::vector<std::string> Rows(SelfStockController& screen) {
    std::vector<std::string> out;
    for (int r = 0; r < screen.stockNum(); ++r)
      out.push_back(Key(screen.row(r).market, screen.row(r).code));
    return out;
  }
  // The first page of the stored list, in its order.
  static std::vector<std::string> ListPage() {
    std::vector<std::string> out;
    for (int i = 0; i < std::min(SelfStock_GetCount(), 25); ++i)
      out.push_back(Key(SelfStock_GetItem(i)->market, SelfStock_GetItem(i)->code));
    return out;
  }
  // The row's code line and 最新 as its cells show them.
  static std::pair<std::string, std::string> Drawn(SelfStockController& screen, int row) {
    std::pair<std::string, std::string> out;
    const ui::IndexPath path = ui::IndexPath::forRow(row, 0);
    if (auto* cell = screen.tableView()->leftTableView()->cellForRowAtIndexPath(path))
      if (auto* labels = dynamic_cast<CustomLabels*>(
              cell->contentView()->viewWithTag(SelfStockController::kCellLabelsTag)))
        if (!labels->labels().empty()) out.first = labels->labels()[0]->text();
    if (auto* cell = screen.tableView()->rightTableView()->cellForRowAtIndexPath(path))
      if (auto* box = dynamic_cast<ChangeDetailView2*>(
              cell->contentView()->viewWithTag(SelfStockController::kPriceBoxTag)))
        if (!box->isHidden()) out.second = box->nowPriceLabel()->text();
    return out;
  }
};

TEST_P(EditWithoutAnswer, TheRowsFollowTheListAtOnceAndTheFiguresComeWithTheAnswer) {
  const OfflineEdit& c = GetParam();
  LaunchAs("zhang3");
  SelfStockController* screen = Screen();
  ASSERT_NE(screen, nullptr);
  const std::vector<tagCodeItem> stocks = UnquotedStocks(c.stocks + 1);
  ASSERT_EQ(stocks.size(), c.stocks + 1);
  const tagCodeItem added = stocks.back();
  ASSERT_TRUE(SelfStock_ReplaceAll(stocks.data(), static_cast<int>(c.stocks)));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->uploadSelfStock();
  const int total = static_cast<int>(c.stocks);
  ASSERT_TRUE(RunUntil([&] {
    return screen->totalNum() == total && screen->holdsCurrentAnswer() &&
           screen->stockNum() == std::min(total, 25);
  }));
  if (c.sorted) {
    screen->sortByColumn(0, 0);
    ASSERT_TRUE(RunUntil([&] { return screen->holdsCurrentAnswer(); }));
  }
  const std::vector<std::string> before = Rows(*screen);
  const std::string first = Key(stocks[0].market, stocks[0].code);
  const std::string addedKey = Key(added.market, added.code);

  if (c.outage == Outage::Refused) {
    server->setFault(Role::Quote, Fault::Refuse);
    server->dropConnections(Role::Quote);
  } else {
    server->setFault(Role::Quote, RequestKind{kMainTypeQuote, QuoteChild::kSort}, Fault::Stall);
  }
  Run(1);
  if (c.edit == Edit::DeleteFirst) {
    auto editor = std::dynamic_pointer_cast<Setting>(screen->SetSelfStockAction());
    ASSERT_NE(editor, nullptr);
    Run(0.5);
    ASSERT_NE(editor->selfstocklist(), nullptr);
    editor->tableViewCommitEditingStyle(*editor->selfstocklist(),
                                        ui::TableViewCellEditingStyle::Delete,
                                        ui::IndexPath::forRow(0, 0));
    editor->SetSelfStockDone();
  } else {
    // Added on the detail screen of a row, as its 加自选 does; the list shows again on return.
    ASSERT_NE(screen->openDetail(0, true), nullptr);
    Run(0.5);
    ASSERT_TRUE(SelfStock_Add(added.market, added.code, added.zqlb));
    SelfStock_StampNow();
    SelfStock_SetDirty(1);
    screen->navigationController()->popViewControllerAnimated(false);
  }
  Run(1);

  // No answer came, and the rows are those of the list.
  EXPECT_FALSE(screen->holdsCurrentAnswer());
  EXPECT_EQ(screen->listCount(), SelfStock_GetCount());
  const std::vector<std::string> rows = Rows(*screen);
  if (c.sorted) {
    std::vector<std::string> expected;
    for (const auto& key : before)
      if (c.edit == Edit::Add || key != first) expected.push_back(key);
    if (c.edit == Edit::Add && expected.size() < 25) expected.push_back(addedKey);
    EXPECT_EQ(rows, expected);
  } else {
    EXPECT_EQ(rows, ListPage());
  }
  EXPECT_EQ(std::count(rows.begin(), rows.end(), first), c.edit == Edit::Add ? 1 : 0);
  EXPECT_EQ(screen->totalNum(), SelfStock_GetCount());
  EXPECT_EQ(screen->title(), c.title);
  EXPECT_EQ(screen->pagesProblem(), "");
  const auto at = std::find(rows.begin(), rows.end(), addedKey);
  const int addedRow = at == rows.end() ? -1 : static_cast<int>(at - rows.begin());
  if (c.edit == Edit::Add && c.stocks < 25) {
    ASSERT_GE(addedRow, 0);
    const auto drawn = Drawn(*screen, addedRow);
    EXPECT_NE(drawn.first.find(std::string(added.code, strnlen(added.code, 8))), std::string::npos)
        << drawn.first;
    EXPECT_NE(drawn.second.find("----"), std::string::npos) << drawn.second;
  }

  // The server answers again: the figures come.
  server->clearFaults();
  ASSERT_TRUE(RunUntil(
      [&] {
        tagLocalStockData rec;
        return screen->holdsCurrentAnswer() &&
               (addedRow < 0 || QuoteCache_GetQuote(rec, added.market, added.code) != 0);
      },
      60));
  Run(1);
  std::vector<std::string> listed = ListPage();
  std::vector<std::string> shown = Rows(*screen);
  EXPECT_EQ(screen->totalNum(), SelfStock_GetCount());
  EXPECT_EQ(screen->title(), c.title);
  std::sort(listed.begin(), listed.end());
  std::sort(shown.begin(), shown.end());
  EXPECT_EQ(shown, listed);
  if (addedRow >= 0) {
    const std::vector<std::string> now = Rows(*screen);
    const auto found = std::find(now.begin(), now.end(), addedKey);
    ASSERT_NE(found, now.end());
    const auto drawn = Drawn(*screen, static_cast<int>(found - now.begin()));
    EXPECT_FALSE(drawn.second.empty());
    EXPECT_EQ(drawn.second.find("----"), std::string::npos) << drawn.second;
  }
  EXPECT_TRUE(ui::declaredInvariantFailures().empty())
      << ::testing::PrintToString(ui::declaredInvariantFailures());
}

INSTANTIATE_TEST_SUITE_P(
    WatchListRenewal, EditWithoutAnswer,
    ::testing::Values(
        OfflineEdit{"DeleteRefused", Outage::Refused, 6, false, Edit::DeleteFirst, "我的自选(1/1)"},
        OfflineEdit{"DeleteOffASecondPageStalled", Outage::PageStalled, 26, false,
                    Edit::DeleteFirst, "我的自选(1/1)"},
        OfflineEdit{"AddRefused", Outage::Refused, 3, false, Edit::Add, "我的自选(1/1)"},
        OfflineEdit{"AddOntoASecondPageStalled", Outage::PageStalled, 25, false, Edit::Add,
                    "我的自选(1/2)"},
        OfflineEdit{"DeleteFromASortedPageRefused", Outage::Refused, 6, true, Edit::DeleteFirst,
                    "我的自选(1/1)"},
        OfflineEdit{"AddToASortedPageStalled", Outage::PageStalled, 4, true, Edit::Add,
                    "我的自选(1/1)"}),
    [](const ::testing::TestParamInfo<OfflineEdit>& info) { return info.param.name; });

}  // namespace
