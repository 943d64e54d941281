// One login at a time, against the test server with the login server's answers held back: a
// login begun on one account screen goes on after the screen is left; an account screen opened
// meanwhile shows it beside the session still in force and offers no second one. The login
// goes out once and is told once.
#include <gtest/gtest.h>

#include "account/AccountManager.h"
#include "core/MessageTypes.h"
#include "core/SessionState.h"
#include "platform/ui/BarButtonItem.h"
#include "tests/account/AccountScreenSupport.h"

namespace onelogin {

using testserver::Fault;
using testserver::RequestKind;
using testserver::Role;

constexpr RequestKind kLogout{kMainTypeLogin, LoginChild::kLogoutYYB};
constexpr RequestKind kAuthLogin{kMainTypeLogin, LoginChild::kLoginRZ};

class OneLoginTest : public accounttest::AccountScreenTest {
 protected:
  void TearDown() override {
    if (app && server) {
      server->clearFaults();
      server->releaseHeld(Role::Auth);
      Settle();
    }
    AccountScreenTest::TearDown();
  }
  AccountManager* OpenAccount() { return OpenAccountScreen(); }
  void Leave() {
    Navigation()->popViewControllerAnimated(false);
    pump([] { return false; }, 0.05);
  }
  // zhang3's session, and li4's login with a wrong password begun on the account screen, the
  // authentication server holding its answer: the screen once the login's request went.
  AccountManager* WrongLoginHeld() {
    LaunchAs("zhang3", "123456");
    server->setFault(Role::Auth, kAuthLogin, Fault::Hold, 1);
    AccountManager* screen = OpenAccount();
    EXPECT_NE(screen, nullptr);
    if (!screen) return nullptr;
    BeginLogin(*screen, "li4", "000000");
    const bool sent = WaitForRequests(Role::Auth, kMainTypeLogin, LoginChild::kLoginRZ, 1);
    EXPECT_TRUE(sent);
    return sent ? screen : nullptr;
  }
  // The held answer let go: the login refused, zhang3's session is back.
  bool RefusedAndBack() {
    server->releaseHeld(Role::Auth);
    if (!pump([&] { return LoginOwner() == nullptr; }, 15)) return false;
    Settle();
    return true;
  }
  // The user names of the authentication logins received.
  std::vector<std::string> LoginsSent() const {
    std::vector<std::string> users;
    for (const auto& r : Requests(Role::Auth, kMainTypeLogin, LoginChild::kLoginRZ))
      users.push_back(accounttest::RequestField(r, 33));
    return users;
  }
  static int SuccessAlerts() {
    int n = 0;
    for (auto& alert : ui::AlertView::visibleAlerts()) n += alert->tag() == kLoginDoneAlertTag;
    return n;
  }
  static void RunFor(double seconds) {
    for (double t = 0; t < seconds; t += 0.25) {
      advance(0.25);
      pump([] { return false; }, 0.02);
    }
  }
};

// The fault mended: zhang3 began li4's login, left the account screen and opened it again. It
// said "未登录" with 登录 enabled; demo01's login begun there was sent twice when the logout's
// answer came (each screen answered it), li4's never, and 登录成功 showed twice. Now the second
// screen shows li4's login under way beside zhang3's session and begins none of its own: li4's
// login goes out once and is told once.
TEST_F(OneLoginTest, ALoginBegunWhileAnotherRunsIsNotSentBesideIt) {
  LaunchAs("zhang3", "123456");
  server->setFault(Role::Auth, kLogout, Fault::Hold, 1);
  AccountManager* first = OpenAccount();
  ASSERT_NE(first, nullptr);
  BeginLogin(*first, "li4", "654321");
  ASSERT_TRUE(WaitForRequests(Role::Auth, kMainTypeLogin, LoginChild::kLogoutYYB, 1));
  Leave();

  AccountManager* second = OpenAccount();
  ASSERT_NE(second, nullptr);
  ASSERT_NE(second, first);
  EXPECT_EQ(second->statusLabel()->text(), "登录状态: zhang3，正在登录 li4");
  EXPECT_FALSE(second->m_btnUserLogin()->isEnabled());
  EXPECT_FALSE(second->m_btnGuestLogin()->isEnabled());
  EXPECT_EQ(second->navigationItem().rightBarButtonItem(), nullptr) << "注销 during a login";
  BeginLogin(*second, "demo01", "888888");
  second->GuestLogin();

  server->releaseHeld(Role::Auth);
  ASSERT_TRUE(WaitForAlert([](ui::AlertView& a) { return a.tag() == kLoginDoneAlertTag; }));
  RunFor(2);
  Settle();
  EXPECT_EQ(LoginsSent(), std::vector<std::string>{"li4"});
  EXPECT_EQ(SuccessAlerts(), 1);
  EXPECT_EQ(GetSessionUserName(), "li4");
  // The login over, the screen offers the next.
  EXPECT_EQ(second->statusLabel()->text(), "登录状态: li4 在线");
  EXPECT_TRUE(second->m_btnUserLogin()->isEnabled());
  EXPECT_TRUE(second->m_btnGuestLogin()->isEnabled());
}

// Between the logout's answer and the login's, every display tells one session: zhang3's, with
// li4's login under way (the status line, the settings' account row through the same snapshot),
// never "未登录". The login refused (a wrong password), zhang3's session is back as it was.
TEST_F(OneLoginTest, WhileALoginRunsTheSessionInForceIsShown) {
  AccountManager* screen = WrongLoginHeld();
  ASSERT_NE(screen, nullptr);
  RunFor(1);
  EXPECT_EQ(IsLoggedIn(), 0) << "the chain is between the logout's answer and the login's";
  const SessionSnapshot told = Session();
  EXPECT_EQ(told, (SessionSnapshot{true, "zhang3", false, true, "li4"}));
  EXPECT_EQ(screen->statusLabel()->text(), "登录状态: zhang3，正在登录 li4");
  EXPECT_EQ(SessionAccountRowText(told), "zhang3");
  EXPECT_EQ(LoginOwner(), screen);

  ASSERT_TRUE(RefusedAndBack());
  EXPECT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 在线"; }));
  EXPECT_EQ(GetSessionUserName(), "zhang3");
}

}  // namespace onelogin

namespace onelogin {

// Found in a window: the account screen opened again while zhang3's login ran held the account
// of the user who was leaving (8001, its password dots) in its form, and kept it after the
// login was accepted. The form follows the account the login, then the session, is of.
TEST_F(OneLoginTest, TheFormShowsTheAccountOfTheLoginUnderWay) {
  AccountManager* screen = WrongLoginHeld();
  ASSERT_NE(screen, nullptr);
  Leave();
  AccountManager* again = OpenAccount();
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->m_user()->text(), "li4");
  // Refused (a wrong password): zhang3's session is back, and so is its account in the form.
  ASSERT_TRUE(RefusedAndBack());
  EXPECT_TRUE(pump([&] { return again->m_user()->text() == "zhang3"; }));
  EXPECT_EQ(GetSessionUserName(), "zhang3");
}

}  // namespace onelogin
