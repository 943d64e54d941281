// One user (zhang3) on two devices against one server: this client, whose watch list is edited
// in its editor ("管理") and search screen, and another device whose edits the server takes
// meanwhile (storeWatchList). Each case runs against a sound server, one whose every answer is
// late, and one that goes away for a while; the clock is the tests' own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/MessageTypes.h"
#include "core/SelfStock.h"
#include "platform/ui/AlertView.h"
#include "shell/SelfStockUpload.h"
#include "tests/shell/StartupTestSupport.h"
#include "testserver/Market.h"
#include "watchlist/SearchStocks.h"
#include "watchlist/SelfStockController.h"
#include "watchlist/Setting.h"

namespace editortwodevices {

using testserver::Fault;
using testserver::RequestKind;
using testserver::Role;

using Keys = std::vector<tagCodeItem>;

std::string Text(const Keys& keys) {
  return MakeSelfStockUploadText(keys.data(), static_cast<int>(keys.size()));
}

Keys Items(const TListBuffer& list) {
  Keys keys(static_cast<size_t>(std::max(list.GetCount(), 0)));
  if (!keys.empty()) list.CopyOut(0, keys.data(), list.GetCount());
  return keys;
}

Keys Stored() {
  TListBuffer list;
  SelfStock_CopyList(list);
  return Items(list);
}

bool Same(const tagCodeItem& a, const tagCodeItem& b) {
  return a.market == b.market && std::strncmp(a.code, b.code, sizeof a.code) == 0;
}

Keys Without(Keys keys, const tagCodeItem& gone) {
  std::erase_if(keys, [&](const tagCodeItem& k) { return Same(k, gone); });
  return keys;
}

// How the server is while the case runs.
enum class Server { Sound, Late, Away };

class EditorTwoDevices : public startuptest::StartupTest {
 protected:
  void TearDown() override {
    ui::AlertView::dismissAll();
    if (app && app->tabBarController() && app->tabBarController()->presentedViewController())
      app->tabBarController()->dismissModalViewControllerAnimated(false);
    StartupTest::TearDown();
    startuptest::ForgetTheDevicesUsers();
  }

  // Every answer of the server (the login's too) `late` seconds late from the launch on.
  void LateServer(double late) {
    server->stop();
    server = startuptest::StartLateServer(late);
    ASSERT_NE(server, nullptr);
  }
  static bool RunUntil(const std::function<bool()>& done, double seconds = 120) {
    startuptest::RunOnLateServerUntil(done, seconds);
    return done();
  }
  static void Run(double seconds) {
    startuptest::RunOnLateServerUntil([] { return false; }, seconds);
  }

  void LaunchAsZhang3() {
    Launch([&] { SetLoginInfo("zhang3", "123456"); });
    ASSERT_TRUE(RunUntil([&] {
      return TabBarShown() && !OverlayShown() && SelfStock_GetUploadState() == 1 &&
             !SelfStock_IsDirty() && server->watchListText("zhang3") == Text(Stored());
    }));
    ui::AlertView::dismissAll();
    ASSERT_GE(SelfStock_GetCount(), 5);
  }
  SelfStockController* Screen() {
    return dynamic_cast<SelfStockController*>(app->viewControllerInTabBar(kSlotSelfStock));
  }
  // "管理" on the watch list.
  std::shared_ptr<Setting> OpenEditor() {
    auto editor = std::dynamic_pointer_cast<Setting>(Screen()->SetSelfStockAction());
    Run(0.5);
    return editor;
  }
  static void Move(Setting& editor, int from, int to) {
    editor.tableViewMoveRowAtIndexPath(*editor.selfstocklist(), ui::IndexPath::forRow(from, 0),
                                       ui::IndexPath::forRow(to, 0));
  }
  // An A share of the server's market the list does not hold.
  static tagCodeItem Unlisted() {
    const auto options = testserver::ServerOptions::Ephemeral();
    testserver::Market market(options.seed, 20240105, 600);
    for (int i : market.list(1, 2)) {
      tagCodeItem item{};
      std::memcpy(item.code, market.at(i).q.code, 7);
      item.market = 1;
      if (!SelfStock_Contains(item.market, item.code)) return item;
    }
    return {};
  }
  // The other device's edit, taken by the server.
  void OtherDevice(const Keys& list) {
    const int64_t stamp = SelfStock_GetListTime();
    server->storeWatchList("zhang3", Text(list), static_cast<int>(stamp >> 32),
                           static_cast<int>(stamp & 0xFFFFFFFF));
  }
  int Uploads() const { return startuptest::WatchListUploads(*server); }
  // The uploads the server received that carried this list.
  int UploadsOf(const Keys& list) const {
    int n = 0;
    const std::string text = Text(list);
    for (const auto& r : server->receivedRequests(Role::Quote)) {
      if (r.header.MainType != kMainTypeQuote || r.header.ChildType != QuoteChild::kSelfStockUpload)
        continue;
      n += std::string(r.body.begin(), r.body.end()).find(text) != std::string::npos;
    }
    return n;
  }
  // The server and this device hold `expected`, and no upload is under way.
  bool BothHold(const Keys& expected) {
    return RunUntil([&] {
      return server->watchListText("zhang3") == Text(expected) &&
             Text(Stored()) == Text(expected) && !SelfStock_IsDirty() &&
             SelfStock_GetUploadState() == 1;
    });
  }
  void GoAway() {
    server->setAway(true);
    Run(5);
  }
  void ComeBack() { server->setAway(false); }
};

// The server's list reaches the device while its editor is open: the late answer to the
// question asked when the list was shown, or the login again after the server was away. The
// editor shows it (with the moves made so far) and "完成" puts the device's move onto it: the
// other device's deletion and addition stay. Without an arrival the upload's answer joins them.
enum class Arrival { None, LateAnswer, LoginAgain };
struct ListArrivesCase {
  const char* name;
  Arrival arrival;
  bool movedBefore;  // the row moved before the list came (else after)
};

class ListArrivesWhileEditing : public EditorTwoDevices,
                                public ::testing::WithParamInterface<ListArrivesCase> {};

TEST_P(ListArrivesWhileEditing, TheOtherDevicesEditsStay) {
  const ListArrivesCase& c = GetParam();
  LaunchAsZhang3();
  const Keys before = Stored();
  const tagCodeItem added = Unlisted();
  ASSERT_NE(added.market, 0);
  Keys others = Without(before, before[2]);
  others.push_back(added);
  // This device's move: the first row to the bottom, on whichever list it has.
  const Keys expected = {before[1], before[3], before[4], added, before[0]};

  if (c.arrival == Arrival::LateAnswer) {
    // The question the list asks when shown has its answer late.
    server->setFault(Role::Quote, RequestKind{kMainTypeQuote, QuoteChild::kSelfStockUpload},
                     Fault::Hold, 1);
    OtherDevice(others);
    const int asked = Uploads();
    Screen()->viewWillAppear(false);
    ASSERT_TRUE(RunUntil([&] { return Uploads() > asked; }));
  }
  std::shared_ptr<Setting> editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  ASSERT_EQ(Text(Items(editor->workingCopy())), Text(before));
  if (c.movedBefore) Move(*editor, 0, 4);
  switch (c.arrival) {
    case Arrival::None:
      OtherDevice(others);
      break;
    case Arrival::LateAnswer:
      server->releaseHeld(Role::Quote);
      break;
    case Arrival::LoginAgain:
      GoAway();
      OtherDevice(others);
      ComeBack();
      break;
  }
  if (c.arrival != Arrival::None) {
    // The editor shows the server's list, with the move made before it came.
    ASSERT_TRUE(RunUntil([&] { return Text(Stored()) == Text(others); }))
        << "stored " << Text(Stored());
    Run(1);
    EXPECT_EQ(Text(Items(editor->workingCopy())), Text(c.movedBefore ? expected : others));
  }
  if (!c.movedBefore) Move(*editor, 0, static_cast<int>(editor->workingCopy().GetCount()) - 1);
  editor->SetSelfStockDone();
  EXPECT_TRUE(BothHold(expected)) << "server " << server->watchListText("zhang3") << ", device "
                                  << Text(Stored()) << ", expected " << Text(expected);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

INSTANTIATE_TEST_SUITE_P(
    EditorTwoDevices, ListArrivesWhileEditing,
    ::testing::Values(ListArrivesCase{"NoArrivalJoinedByTheAnswer", Arrival::None, true},
                      ListArrivesCase{"LateAnswerMoveBefore", Arrival::LateAnswer, true},
                      ListArrivesCase{"LateAnswerMoveAfter", Arrival::LateAnswer, false},
                      ListArrivesCase{"LoginAgainMoveBefore", Arrival::LoginAgain, true},
                      ListArrivesCase{"LoginAgainMoveAfter", Arrival::LoginAgain, false}),
    [](const ::testing::TestParamInfo<ListArrivesCase>& info) { return info.param.name; });

// This device moves a row in its editor; meanwhile the other device deletes another and the
// server takes it; then "完成". The server ends with the deletion and this device's order.
struct MoveBesideDeleteCase {
  const char* name;
  Server server;
  double late;
};

class MoveBesideDelete : public EditorTwoDevices,
                         public ::testing::WithParamInterface<MoveBesideDeleteCase> {};

TEST_P(MoveBesideDelete, TheMoveAndTheDeleteAreBothKept) {
  const MoveBesideDeleteCase& c = GetParam();
  if (c.server == Server::Late) LateServer(c.late);
  LaunchAsZhang3();
  const Keys before = Stored();
  std::shared_ptr<Setting> editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  Move(*editor, 1, 4);
  OtherDevice(Without(before, before[3]));
  if (c.server == Server::Away) GoAway();
  editor->SetSelfStockDone();
  if (c.server == Server::Away) {
    Run(2);
    ComeBack();
  }
  const Keys expected = {before[0], before[2], before[4], before[1]};
  EXPECT_TRUE(BothHold(expected)) << "server " << server->watchListText("zhang3") << ", device "
                                  << Text(Stored()) << ", expected " << Text(expected);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

INSTANTIATE_TEST_SUITE_P(EditorTwoDevices, MoveBesideDelete,
                         ::testing::Values(MoveBesideDeleteCase{"Sound", Server::Sound, 0},
                                           MoveBesideDeleteCase{"Late8To15", Server::Late, 11},
                                           MoveBesideDeleteCase{"Late20To25", Server::Late, 22},
                                           MoveBesideDeleteCase{"AwayAtDone", Server::Away, 0}),
                         [](const ::testing::TestParamInfo<MoveBesideDeleteCase>& info) {
                           return info.param.name;
                         });

// One upload per change. An edit made while the server is away goes out when it is back and
// reaches it once however late its answer (its wait counts from when it went); and "完成" after
// "添加" and the search screen's "+" (which sent the list) sends nothing more.
struct OneUploadCase {
  const char* name;
  Server server;
  double late;
  // The outage: the upload goes out a few seconds before its wait would end if counted from when
  // it was queued, and its answer comes after that.
  double away;
};

class OneUploadPerChange : public EditorTwoDevices,
                           public ::testing::WithParamInterface<OneUploadCase> {};

TEST_P(OneUploadPerChange, AnEditQueuedInAnOutageReachesTheServerOnce) {
  const OneUploadCase& c = GetParam();
  if (c.server == Server::Late) LateServer(c.late);
  LaunchAsZhang3();
  const Keys before = Stored();
  GoAway();
  std::shared_ptr<Setting> editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  Move(*editor, 0, 4);
  editor->SetSelfStockDone();
  const Keys edited = Stored();
  ASSERT_NE(Text(edited), Text(before));
  // Away for most of an upload's wait, then back: the wait starts when the upload goes.
  Run(c.away);
  ComeBack();
  EXPECT_TRUE(BothHold(edited)) << server->watchListText("zhang3");
  Run(c.late + 5);
  EXPECT_EQ(UploadsOf(edited), 1);
  EXPECT_EQ(SelfStockUploadRetries(), 0);
}

TEST_P(OneUploadPerChange, DoneAfterTheSearchScreenAddedSendsNothingMore) {
  const OneUploadCase& c = GetParam();
  if (c.server == Server::Late) LateServer(c.late);
  LaunchAsZhang3();
  std::shared_ptr<Setting> editor = OpenEditor();
  ASSERT_NE(editor, nullptr);
  editor->SetSelfStockCancel();  // "添加"
  Run(0.5);
  std::shared_ptr<SearchStocks> search = editor->searchScreen();
  ASSERT_NE(search, nullptr);
  const tagCodeItem added = Unlisted();
  ASSERT_NE(added.market, 0);
  search->codeEdit()->setText(added.code);
  search->searchBarSearchButtonClicked();
  ASSERT_TRUE(RunUntil([&] { return !search->StockList().empty(); }));
  const int uploads = Uploads();
  search->AddButton(SearchStocks::kButtonTagBase);
  ASSERT_TRUE(SelfStock_Contains(added.market, added.code));
  const Keys withAdded = Stored();
  // The "+" sends the list after its quiet time; back in the editor, "完成" with no change
  // (before or after that upload's answer).
  Run(kUploadDelay + 0.5);
  ASSERT_EQ(Uploads(), uploads + 1);
  search->SettingCancel();
  Run(0.5);
  EXPECT_EQ(Text(Items(editor->workingCopy())), Text(withAdded));
  editor->SetSelfStockDone();
  EXPECT_TRUE(BothHold(withAdded)) << server->watchListText("zhang3");
  Run(c.late + 5);
  EXPECT_EQ(Uploads(), uploads + 1);
}

INSTANTIATE_TEST_SUITE_P(EditorTwoDevices, OneUploadPerChange,
                         ::testing::Values(OneUploadCase{"Sound", Server::Sound, 0, 25},
                                           OneUploadCase{"Late8To15", Server::Late, 11, 23},
                                           OneUploadCase{"Late20To25", Server::Late, 22, 12}),
                         [](const ::testing::TestParamInfo<OneUploadCase>& info) {
                           return info.param.name;
                         });

}  // namespace editortwodevices
