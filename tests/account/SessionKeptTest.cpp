// The session through a server that goes away: it is kept and comes back as the same user, every
// display tells one state, and a login the user makes while the server is away is told once.
#include <gtest/gtest.h>

#include "account/AccountManager.h"
#include "account/AccountUi.h"
#include "account/SystemSetting.h"
#include "core/CSocket.h"
#include "core/MessageTypes.h"
#include "core/NetworkThreads.h"
#include "core/SessionState.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/TableViewCell.h"
#include "shell/Extend.h"
#include "shell/LoginShowView.h"
#include "shell/TabBar.h"
#include "shell/TabBarController.h"
#include "tests/account/AccountScreenSupport.h"

namespace sessionkept {

using testserver::Fault;
using testserver::Role;

class SessionKeptTest : public accounttest::AccountScreenTest {
 protected:
  // The answers still coming are in before the client ends: none is left for the next test.
  void TearDown() override {
    if (app && server) Settle();
    AccountScreenTest::TearDown();
  }
  // The More grid's "账户管理".
  AccountManager* OpenAccount() {
    app->showAccountManagerOnSelController();
    pump([] { return false; }, 0.05);
    return dynamic_cast<AccountManager*>(Navigation()->topViewController());
  }
  // Every server refuses connects and drops the connections it holds.
  void ServerAway() {
    for (Role role : {Role::Auth, Role::Quote, Role::Message, Role::PriceAlert}) {
      server->setFault(role, Fault::Refuse);
      server->dropConnections(role);
    }
  }
  static std::string Alerts() {
    std::string all;
    for (auto& alert : ui::AlertView::visibleAlerts())
      all += std::to_string(alert->tag()) + " " + alert->title() + ": " + alert->message() + "\n";
    return all;
  }
  static int AlertsTitled(const std::string& title) {
    int n = 0;
    for (auto& alert : ui::AlertView::visibleAlerts())
      if (alert->title() == title) ++n;
    return n;
  }
  std::string Badge() const {
    auto* bar = dynamic_cast<::TabBarController*>(app->tabBarController());
    ui::Label* label = bar && bar->tabBarView() ? bar->tabBarView()->messageCountLabel() : nullptr;
    return label && !label->isHidden() ? label->text() : std::string();
  }
  // Runs the loop, moving the clock a step at a time (the back-off's timers).
  static void RunFor(double seconds) {
    for (double t = 0; t < seconds; t += 0.5) {
      advance(0.5);
      pump([] { return false; }, 0.02);
    }
  }
};

// The badge counts the mail of the session's user only: from the moment li4's login is accepted
// (its success alert still up, his mail not loaded yet) zhang3's count is no longer shown as his.
TEST_F(SessionKeptTest, TheBadgeNeverShowsTheEarlierUsersCountUnderTheNextLogin) {
  LaunchAs("zhang3", "123456");
  app->updateUnreadMessageCountOnTabBar(4, "zhang3");
  ASSERT_EQ(Badge(), "4");
  app->updateUnreadMessageCountOnTabBar(3, "li4");
  EXPECT_EQ(Badge(), "") << "another user's count";
  app->updateUnreadMessageCountOnTabBar(4, "zhang3");
  AccountManager* screen = OpenAccountScreen();
  ASSERT_NE(screen, nullptr);
  BeginLogin(*screen, "li4", "654321");
  ASSERT_TRUE(WaitForAlert([](ui::AlertView& a) { return a.tag() == kLoginDoneAlertTag; }));
  EXPECT_EQ(Session().user, "li4");
  EXPECT_EQ(Badge(), "") << "zhang3's count under li4's session";
}

// The fault mended: with the account screen open and the server away, the quote connection's own
// background reconnect failing came up as "连接服务器失败！", ended zhang3's session and the
// server's return logged in a guest (the badge gone, save.cfg still naming zhang3).
TEST_F(SessionKeptTest, AServerAwayKeepsTheSessionAndItComesBackAsTheSameUser) {
  LaunchAs("zhang3", "123456");
  app->updateUnreadMessageCountOnTabBar(4);
  AccountManager* screen = OpenAccount();
  ASSERT_NE(screen, nullptr);
  ASSERT_EQ(screen->statusLabel()->text(), "登录状态: zhang3 在线");

  ServerAway();
  ASSERT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 离线"; }));
  RunFor(8);  // several reconnects fail meanwhile
  EXPECT_EQ(AlertsTitled(kConnectFailText), 0) << "a reconnect nobody asked for is no logout";
  EXPECT_EQ(screen->statusLabel()->text(), "登录状态: zhang3 离线");
  EXPECT_EQ(GetLoginUserName(), "zhang3");
  EXPECT_EQ(IsLoggedIn(), 1);
  EXPECT_EQ(Badge(), "4");

  server->clearFaults();
  RunFor(4);
  ASSERT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 在线"; }));
  // Back as zhang3: the quote server's relogin named him, and no guest login was made.
  bool asGuest = false, asUser = false;
  for (const auto& r : Requests(Role::Quote, kMainTypeLogin, LoginChild::kLoginHQ)) {
    const std::string name = accounttest::RequestField(r, 33);
    asGuest = asGuest || name.empty();
    asUser = asUser || name == "zhang3";
  }
  EXPECT_TRUE(asUser);
  EXPECT_FALSE(asGuest);
  EXPECT_EQ(Badge(), "4");
  EXPECT_EQ(AlertsTitled(kConnectFailText), 0);
}

// The fault mended: about ten seconds after the server stopped, 系统设置's account row read
// "zhang3" while the account screen opened from it said "登录状态: 未登录". Every display reads
// the one source, at every step; the screens' invariant holds throughout.
TEST_F(SessionKeptTest, TheSettingsRowAndTheAccountScreenTellOneState) {
  LaunchAs("zhang3", "123456");
  auto settings = Extend::produceObject<SystemSetting>("SystemSetting");
  ASSERT_NE(settings, nullptr);
  Navigation()->pushViewController(settings, false);
  pump([] { return false; }, 0.05);
  auto row = [&] {
    ui::TableViewCell* cell =
        settings->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
    return cell ? cell->detailTextLabel()->text() : std::string("(no row)");
  };
  ASSERT_EQ(row(), "zhang3");
  AccountManager* screen = OpenAccount();
  ASSERT_NE(screen, nullptr);
  const auto agree = [&](const std::string& rowText, const std::string& status) {
    EXPECT_EQ(row(), rowText);
    EXPECT_EQ(screen->statusLabel()->text(), status);
    EXPECT_EQ(ui::declaredInvariantFailures(), std::vector<std::string>{});
  };
  agree("zhang3", "登录状态: zhang3 在线");
  ServerAway();
  ASSERT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 离线"; }));
  agree("zhang3", "登录状态: zhang3 离线");
  RunFor(10);
  agree("zhang3", "登录状态: zhang3 离线");
  server->clearFaults();
  RunFor(4);
  ASSERT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 在线"; }));
  agree("zhang3", "登录状态: zhang3 在线");
}

// The failing twin of the screens' "session" invariant: a display left behind by a change of
// the session (it did not follow the notification) is named, the account screen's status line
// and the settings' account row alike.
TEST_F(SessionKeptTest, TheSessionInvariantNamesADisplayThatDidNotFollow) {
  LaunchAs("zhang3", "123456");
  AccountManager* screen = OpenAccount();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(ui::declaredInvariantFailures().empty());
  screen->statusLabel()->setText("登录状态: 未登录");
  std::vector<std::string> failures = ui::declaredInvariantFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("session"), std::string::npos) << failures[0];
  EXPECT_NE(failures[0].find("zhang3"), std::string::npos) << failures[0];
  screen->updateAccountStatus();
  EXPECT_TRUE(ui::declaredInvariantFailures().empty());

  Navigation()->popViewControllerAnimated(false);
  auto settings = Extend::produceObject<SystemSetting>("SystemSetting");
  ASSERT_NE(settings, nullptr);
  Navigation()->pushViewController(settings, false);
  pump([] { return false; }, 0.05);
  settings->tableView()->layoutIfNeeded();
  ASSERT_TRUE(ui::declaredInvariantFailures().empty());
  ui::TableViewCell* row =
      settings->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
  ASSERT_NE(row, nullptr);
  row->detailTextLabel()->setText("未登录");
  failures = ui::declaredInvariantFailures();
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_NE(failures[0].find("account row"), std::string::npos) << failures[0];
}

// The fault mended: zhang3 in session, the server away, li4 typed and 登录 tapped gave two
// "连接服务器失败！": the second from a login as zhang3 the client sent by itself. One tap, one
// outcome told; zhang3's session stays and comes back with the server.
TEST_F(SessionKeptTest, ALoginWhileTheServerIsAwayIsToldOnceAndTheSessionStays) {
  LaunchAs("zhang3", "123456");
  AccountManager* screen = OpenAccountScreen();
  ASSERT_NE(screen, nullptr);
  ServerAway();
  ASSERT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 离线"; }));

  BeginLogin(*screen, "li4", "123456");
  ASSERT_TRUE(pump([&] { return AlertsTitled(kConnectFailText) >= 1; }));
  RunFor(6);
  EXPECT_EQ(AlertsTitled(kConnectFailText), 1);
  EXPECT_TRUE(screen->waitingBox()->isHidden());
  EXPECT_EQ(GetLoginUserName(), "zhang3");
  EXPECT_EQ(screen->statusLabel()->text(), "登录状态: zhang3 离线");
  ui::AlertView::dismissAll();

  server->clearFaults();
  RunFor(4);
  ASSERT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 在线"; }));
  EXPECT_EQ(GetLoginUserName(), "zhang3");
  EXPECT_TRUE(Requests(Role::Auth, kMainTypeLogin, LoginChild::kLogoutYYB).empty())
      << "the broker logout of the failed login went out later";
  EXPECT_EQ(AlertsTitled(kConnectFailText), 0);
}

// The fault mended: zhang3 in session, a server that takes li4's login and never answers. The
// status line and the settings row said "li4 在线" at once (the name typed, not the session);
// the time-out ended zhang3's session ("未登录", a login of his own spinning until the server
// came back); and leaving the screen (back) left the login half way for good: the broker
// logout answered later, no login sent after it, "li4 在线" over zhang3's data. Now the session
// is zhang3's throughout, the failure is told once (on view or not), and zhang3 is back online
// with the server.
class StalledLoginTest : public SessionKeptTest {
 protected:
  void LogInUnanswered(bool leave) {
    LaunchAs("zhang3", "123456");
    AccountManager* screen = OpenAccountScreen();
    ASSERT_NE(screen, nullptr);
    std::weak_ptr<ui::ViewController> held = Navigation()->viewControllers().back();
    server->setFault(Role::Auth, Fault::Stall);
    BeginLogin(*screen, "li4", "654321");
    pump([] { return false; }, 0.3);
    EXPECT_EQ(SessionStatusLine(Session()), "登录状态: zhang3，正在登录 li4");
    EXPECT_EQ(SessionAccountRowText(Session()), "zhang3");
    if (leave) {
      Navigation()->popViewControllerAnimated(false);
      pump([] { return false; }, 0.1);
      screen = nullptr;
    }
    RunFor(kRequestTimeoutSeconds + 2);
    EXPECT_EQ(AlertsTitled(kTimeoutText) + (AlertWithMessage(kTimeoutText) ? 1 : 0), 1) << Alerts();
    EXPECT_EQ(GetLoginUserName(), "zhang3");
    EXPECT_TRUE(Session().loggedIn);
    EXPECT_EQ(Session().user, "zhang3");
    if (screen) EXPECT_TRUE(screen->waitingBox()->isHidden());
    ui::AlertView::dismissAll();

    server->clearFaults();
    RunFor(8);
    ASSERT_TRUE(pump([&] { return Session().online; })) << SessionStatusLine(Session());
    EXPECT_EQ(Session().user, "zhang3");
    EXPECT_EQ(GetLoginUserName(), "zhang3");
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 0u) << Alerts();
    if (leave) EXPECT_TRUE(held.expired()) << "the screen that left is kept for good";
  }
};

// The fault mended: with the whole server stopped (it takes connections and answers nothing),
// the login's time-out came and behind it the status read "zhang3 在线" for as long as the
// server stayed stopped: the quote connection reopened for the session was up, though its login
// never had an answer (a server away said "离线"). A session the server has not answered on its
// connection is not online, on any display; once the server answers it is again.
TEST_F(StalledLoginTest, AStoppedServerLeavesTheSessionOffline) {
  LaunchAs("zhang3", "123456");
  AccountManager* screen = OpenAccountScreen();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 在线"; }));
  for (Role role : {Role::Auth, Role::Quote, Role::Message, Role::PriceAlert})
    server->setFault(role, Fault::Stall);
  BeginLogin(*screen, "li4", "654321");
  RunFor(kRequestTimeoutSeconds + 1);
  ASSERT_TRUE(AlertWithMessage(kTimeoutText)) << Alerts();
  // The quote connection opens again and its login goes unanswered, asked again and again:
  // never online.
  int reconnects = 0;
  bool wasUp = false;
  for (double t = 0; t < 40; t += 0.5) {
    RunFor(0.5);
    const bool up = GetCoreSocket(CoreConnection::Quote).NeedsConnect() == 0;
    reconnects += up && !wasUp;
    wasUp = up;
    ASSERT_EQ(screen->statusLabel()->text(), "登录状态: zhang3 离线") << "after " << t << " s";
    ASSERT_FALSE(Session().online);
    ASSERT_EQ(SessionStatusLine(ToldSession()), "登录状态: zhang3 离线");
  }
  EXPECT_GE(reconnects, 1) << "the case needs a connection the server took";
  ui::AlertView::dismissAll();
  server->clearFaults();
  // The login last sent into the stall is asked again only after the patience the lapses grew to.
  RunFor(QuoteLoginPatience(6) + 8);
  ASSERT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 在线"; }))
      << screen->statusLabel()->text();
  EXPECT_TRUE(Session().online);
}

TEST_F(StalledLoginTest, OnView) { LogInUnanswered(false); }
TEST_F(StalledLoginTest, TheScreenLeftDuringIt) { LogInUnanswered(true); }

}  // namespace sessionkept

namespace sessionkept {

// The fault mended: the QSID outlived its login. A login begun over a session reset it but kept
// its QSID, so a price-alert request sent before the new login's answer carried the new user's
// name with the earlier login's QSID (and a queued one went out so after the answer). Every
// request carries the name and the QSID of the login now in force (the guest's while zhang3's
// login is under way, its QSID gone with the session the login reset), never the name of a
// login not yet accepted.
TEST_F(SessionKeptTest, PriceAlertRequestsCarryTheQsidOfTheLoginInForce) {
  LaunchAs("", "");
  const std::string guestQsid = GetQSID();
  ASSERT_FALSE(guestQsid.empty());
  AccountManager* screen = OpenAccountScreen();
  ASSERT_NE(screen, nullptr);
  app->QueryPriceNotificationList();
  ASSERT_TRUE(WaitForRequests(Role::PriceAlert, 150, 6, 1));  // the guest's went out
  BeginLogin(*screen, "zhang3", "123456");
  app->QueryPriceNotificationList();  // while the login is under way
  ASSERT_TRUE(WaitForAlert([](ui::AlertView& a) { return a.tag() == kLoginDoneAlertTag; }));
  app->QueryPriceNotificationList();
  const std::string userQsid = GetQSID();
  ASSERT_FALSE(userQsid.empty());
  ASSERT_NE(userQsid, guestQsid);
  // The one asked during the login went out under it, or, still queued when the login was
  // accepted, was dropped with the guest's session (a loaded machine): the last is zhang3's.
  ASSERT_TRUE(pump([&] {
    const auto sent = Requests(Role::PriceAlert, 150, 6);
    return sent.size() >= 2 && accounttest::RequestField(sent.back(), 1) == "zhang3";
  }));
  for (const auto& r : Requests(Role::PriceAlert, 150, 6)) {
    const std::string name = accounttest::RequestField(r, 1);
    const std::string qsid = accounttest::RequestField(r, 6);
    SCOPED_TRACE(name + " / " + qsid);
    if (name.empty())
      EXPECT_TRUE(qsid.empty() || qsid == guestQsid) << "another login's QSID";
    else
      EXPECT_EQ(qsid, userQsid) << "a name without the QSID of its login";
  }
}

}  // namespace sessionkept

namespace sessionkept {

// The fault mended: the account screen on show while the application's own login ran (a switch
// of user, a forced logout's "重新登录") took that login's refusal for its own: it told it a
// second time and brought back a session of its own, over the login the overlay was making.
// The overlay's login is the overlay's: the screen only shows how it ends.
TEST_F(SessionKeptTest, TheApplicationsOwnLoginIsNotTheAccountScreens) {
  struct Case {
    const char* name;
    Role refusing;  // the server whose login answer is refused
    uint8_t login;
  };
  const Case cases[] = {
      {"the quote login refused", Role::Quote, LoginChild::kLoginHQ},
      {"the authentication login refused", Role::Auth, LoginChild::kLoginRZFlagged},
  };
  LaunchAs("zhang3", "123456");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AccountManager* screen = OpenAccount();
    ASSERT_NE(screen, nullptr);
    server->clearReceivedRequests();
    server->setFault(c.refusing, testserver::RequestKind{kMainTypeLogin, c.login},
                     Fault::ErrorReply, 1, "拒绝登录", false);
    SetLoginInfo("li4", "654321");
    app->SwitchToLogin(true);
    advance(0.05);
    ASSERT_TRUE(pump([] {
      for (auto& alert : ui::AlertView::visibleAlerts())
        if (alert->tag() == kLoginFailAlertTag) return true;
      return false;
    })) << Alerts();
    RunFor(2);
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u) << "the refusal told twice";
    EXPECT_EQ(GetLoginUserName(), "li4") << "the account the overlay logs in with was replaced";
    // No login but the overlay's went out (the screen's own logins are of the other kind).
    EXPECT_TRUE(Requests(Role::Auth, kMainTypeLogin, LoginChild::kLoginRZ).empty());
    server->clearFaults();
    ui::AlertView::dismissAll();
    // "重新登录": the overlay's next attempt is taken, and not told as the screen's.
    app->SwitchToLogin(true);
    advance(0.05);
    ASSERT_TRUE(pump([&] { return TabBarShown() && !app->loginShowView()->window(); }));
    Settle();
    EXPECT_EQ(GetLoginUserName(), "li4");
    EXPECT_FALSE(AlertWithTag(kLoginDoneAlertTag)) << "the overlay's login told as the screen's";
    ui::AlertView::dismissAll();
  }
}

}  // namespace sessionkept
