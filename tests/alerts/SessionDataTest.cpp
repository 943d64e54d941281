// What the screens show and change of a user is the data of the session in force, the login the
// server accepted: a login typed and sent (refused later, or never answered) shows and changes
// nothing of its user, and what is edited meanwhile is the session's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "account/AccountClasses.h"
#include "account/AccountManager.h"
#include "alerts/PriceNotification.h"
#include "alerts/PriceNotificationList.h"
#include "alerts/PriceNotificationModifySetting.h"
#include "core/CoreState.h"
#include "core/LineStep.h"
#include "core/MessageTypes.h"
#include "core/SelfStock.h"
#include "core/SessionState.h"
#include "tests/alerts/ClientTestSupport.h"
#include "testserver/Market.h"
#include "watchlist/SelfStockController.h"
#include "watchlist/Setting.h"

namespace alerttest {
namespace {

class SessionDataTest : public PriceAlertClientTest {
 protected:
  void SetUp() override {
    PriceAlertClientTest::SetUp();
    RegisterWidgetClasses();
    RegisterWatchlistClasses();
    RegisterAccountClasses();
  }
  AccountManager* OpenAccount() {
    app->showAccountManagerOnSelController();
    pump([] { return false; }, 0.05);
    auto* screen = dynamic_cast<AccountManager*>(Top());
    if (screen) screen->setCloseAfterLogin(false);
    return screen;
  }
  static void TypeLogin(AccountManager& screen, const char* user, const char* password) {
    screen.m_user()->setText(user);
    screen.m_password()->setText(password);
    screen.UserLogin();
  }
  // Runs the loop until `done`, moving the clock a step at a time.
  static bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
    for (double t = 0; t < seconds; t += 0.1) {
      if (pump(done, 0.02)) return true;
      advance(0.1);
    }
    return done();
  }
  // Runs the loop, moving the clock a step at a time (time-outs, back-off timers).
  static void RunFor(double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      advance(0.5);
      pump([] { return false; }, 0.02);
    }
  }
  // The users the price-alert requests the server received named (field 1).
  std::vector<std::string> NamedInPriceAlerts() const {
    std::vector<std::string> names;
    for (auto& r : server->receivedRequests(Role::PriceAlert)) {
      MDBF t;
      Body(r, t);
      names.push_back(t.GetNSString(1));
    }
    return names;
  }
  static std::vector<std::string> MenuRows(PriceNotification& menu) {
    std::vector<std::string> rows;
    ui::TableView& table = *menu.tableView();
    for (int s = 0; s < table.numberOfSections(); ++s)
      for (int r = 0; r < table.numberOfRowsInSection(s); ++r)
        rows.push_back(menu.tableViewCellForRowAtIndexPath(table, ui::IndexPath::forRow(r, s))
                           ->textLabel()
                           ->text());
    return rows;
  }
};

// The fault mended: the guest typed li4 with a WRONG password, the login server answering late.
// While the login waited, the price-alert menu granted 提醒消息 and 设置更改, the settings list
// showed li4's settings and a deletion reached li4's on the server: the requests named the user
// typed. They name the session's user (the guest's here) until a login is accepted, and a
// refusal changes nothing of what is shown.
TEST_F(SessionDataTest, AWrongPasswordShowsAndChangesNothingOfItsUser) {
  LoggedIn();
  const std::vector<std::string> guestMenu{"权限申请"};
  {
    auto menu = Push(std::make_shared<PriceNotification>());
    ASSERT_TRUE(WaitFor([&] { return menu->waitingBox()->isHidden(); }));
    ASSERT_EQ(MenuRows(*menu), guestMenu);
    Navigation()->popToRootViewControllerAnimated(false);
  }
  AccountManager* account = OpenAccount();
  ASSERT_NE(account, nullptr);
  server->setFault(Role::Auth, testserver::RequestKind{kMainTypeLogin, LoginChild::kLoginRZ},
                   Fault::Hold, 1);
  TypeLogin(*account, "li4", "000000");
  RunFor(1);
  ASSERT_EQ(GetLoginUserName(), "li4") << "the login is under way";
  ASSERT_NE(Session().user, "li4");
  server->clearReceivedRequests();

  // Every price-alert screen while the login waits: the guest's.
  auto menu = Push(std::make_shared<PriceNotification>());
  ASSERT_TRUE(WaitFor([&] { return menu->waitingBox()->isHidden(); }));
  EXPECT_EQ(MenuRows(*menu), guestMenu);
  auto settings = OpenPage<PriceNotificationModifySetting>();
  EXPECT_EQ(settings->listUser(), "");
  EXPECT_EQ(PriceAlertSettingsOfAnotherUser(GetSessionUserName()), "");
  if (settings->settings().GetRecordNum() > 0) {
    settings->deleteListItem(0);
    RunFor(1);
  }
  OpenPage<PriceNotificationList>();
  for (const std::string& name : NamedInPriceAlerts()) {
    EXPECT_EQ(name, "") << "li4 named";
  }

  // The refusal comes: the menu stays the guest's.
  server->clearFaults();
  server->releaseHeld(Role::Auth);
  ASSERT_TRUE(WaitFor([&] { return AlertText().find("用户名或密码错误") != std::string::npos; }))
      << AlertText();
  ui::AlertView::dismissAll();
  Navigation()->popToRootViewControllerAnimated(false);
  menu = Push(std::make_shared<PriceNotification>());
  ASSERT_TRUE(WaitFor([&] { return menu->waitingBox()->isHidden(); }));
  EXPECT_EQ(MenuRows(*menu), guestMenu);
  EXPECT_NE(GetSessionUserName(), "li4");
  for (const std::string& name : NamedInPriceAlerts()) {
    EXPECT_EQ(name, "") << "li4 named";
  }
}

// The fault mended: the guest tapped 登录 for li4 while the server did not answer, and deleted a
// stock in 管理 meanwhile. After the time-out the session was the guest's, 管理 listed the
// list without it and the list screen with it, and the upload was held back for good ("the
// login li4's"). The edit is the guest's: the list screen and the editor both show it, and it
// goes up as the guest's list once the guest's connection logs in again.
TEST_F(SessionDataTest, AnEditDuringALoginThatNeverEndsIsTheSessionsEverywhere) {
  LoggedIn();
  // Five A shares of the server's market.
  std::vector<tagCodeItem> items;
  const testserver::Market market(testserver::ServerOptions::Ephemeral().seed, 20240105, 600);
  for (int i : market.list(1, 2)) {
    if (items.size() == 5) break;
    tagCodeItem item{};
    std::memcpy(item.code, market.at(i).q.code, 8);
    item.market = 1;
    item.zqlb = 2;
    items.push_back(item);
  }
  ASSERT_TRUE(SelfStock_ReplaceAll(items.data(), static_cast<int>(items.size())));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->uploadSelfStock();
  auto* list = dynamic_cast<SelfStockController*>(app->viewControllerInTabBar(kSlotSelfStock));
  ASSERT_NE(list, nullptr);
  // The list as the server's answer settles it.
  ASSERT_TRUE(RunUntil([&] {
    return list->holdsCurrentAnswer() && SelfStock_GetCount() > 1 &&
           list->totalNum() == SelfStock_GetCount();
  }));
  const int count = SelfStock_GetCount();
  const std::string deleted(SelfStock_GetItem(0)->code, strnlen(SelfStock_GetItem(0)->code, 8));

  AccountManager* account = OpenAccount();
  ASSERT_NE(account, nullptr);
  server->setFault(Role::Auth, Fault::Stall);
  server->setFault(Role::Quote, Fault::Stall);
  TypeLogin(*account, "li4", "654321");
  RunFor(1);
  Navigation()->popToRootViewControllerAnimated(false);
  app->changeTabBarSelController(0);
  RunFor(0.5);
  auto editor = std::dynamic_pointer_cast<Setting>(list->SetSelfStockAction());
  ASSERT_NE(editor, nullptr);
  RunFor(0.5);
  ASSERT_NE(editor->selfstocklist(), nullptr);
  editor->tableViewCommitEditingStyle(*editor->selfstocklist(),
                                      ui::TableViewCellEditingStyle::Delete,
                                      ui::IndexPath::forRow(0, 0));
  editor->SetSelfStockDone();
  RunFor(kRequestTimeoutSeconds + 4);
  ui::AlertView::dismissAll();

  // The login ended without an answer: the session and the list are the guest's, one list.
  EXPECT_EQ(GetSessionUserName(), "");
  EXPECT_EQ(GetLoginUserName(), "");
  EXPECT_EQ(SelfStock_GetCount(), count - 1);
  EXPECT_EQ(list->listCount(), count - 1);
  EXPECT_EQ(list->totalNum(), count - 1);
  auto again = std::dynamic_pointer_cast<Setting>(list->SetSelfStockAction());
  ASSERT_NE(again, nullptr);
  RunFor(0.5);
  EXPECT_EQ(again->selfstocklist()->numberOfRowsInSection(0), count - 1);
  again->SetSelfStockDone();

  // The server answers again: the guest's list goes up with the deletion, under the guest's name.
  server->clearReceivedRequests();
  server->clearFaults();
  RunFor(12);
  std::string uploaded;
  ASSERT_TRUE(RunUntil([&] {
    for (auto& r : server->receivedRequests(Role::Quote)) {
      if (r.header.MainType != kMainTypeQuote || r.header.ChildType != QuoteChild::kSelfStockUpload)
        continue;
      CLineStep text;
      text.Append(r.body.data(), static_cast<uint32_t>(r.body.size()));
      char name[64] = {0}, stocks[512] = {0};
      text.GetValue(2, name, sizeof name);
      text.GetValue(4, stocks, sizeof stocks);
      if (name[0] == 0) uploaded = stocks;
    }
    return !uploaded.empty();
  }));
  EXPECT_EQ(std::count(uploaded.begin(), uploaded.end(), ',') + 1, count - 1) << uploaded;
  EXPECT_EQ(uploaded.find(deleted), std::string::npos) << uploaded;
}

// Found by a walk in a window: zhang3 in session, li4's login tapped with the login server late.
// Once the broker logout was answered ("未登录", the session's QSID gone) the menu opened asked
// for zhang3 without it and showed "登录已失效，请重新登录"; once li4's login was accepted the
// menu on view kept the guest's single row. Nothing is asked while the login is under way, and
// the menu on view asks again when it ends.
TEST_F(SessionDataTest, TheMenuAsksNothingDuringALoginAndAgainWhenItEnds) {
  Launch([] { SetLoginInfo("zhang3", "123456"); });
  ASSERT_TRUE(LoggedInAndShown());
  Settle();
  ui::AlertView::dismissAll();
  AccountManager* account = OpenAccount();
  ASSERT_NE(account, nullptr);
  server->setFault(Role::Auth, Fault::Hold);
  TypeLogin(*account, "li4", "654321");
  RunFor(1);
  server->releaseHeld(Role::Auth);  // the broker logout's answer; li4's login is held
  ASSERT_TRUE(RunUntil([] { return IsLoggedIn() == 0; }));  // the logout answered
  server->clearReceivedRequests();
  auto menu = Push(std::make_shared<PriceNotification>());
  RunFor(1);
  EXPECT_TRUE(server->receivedRequests(Role::PriceAlert).empty()) << "asked during the login";
  EXPECT_EQ(AlertText(), "");

  server->clearFaults();
  server->releaseHeld(Role::Auth);
  ASSERT_TRUE(RunUntil([] { return AlertWithTag(kLoginDoneAlertTag) != nullptr; }));
  AlertWithTag(kLoginDoneAlertTag)->pressButtonAtIndex(0);
  ASSERT_TRUE(RunUntil([&] {
    return menu->waitingBox()->isHidden() && MenuRows(*menu).size() == 2;
  }));
  EXPECT_EQ(MenuRows(*menu), (std::vector<std::string>{"提醒消息", "设置更改"}));
}

}  // namespace
}  // namespace alerttest
