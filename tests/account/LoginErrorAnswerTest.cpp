// An error answer to a step of the account screen's login (the broker logout, the
// authentication login, the quote login), with or without the server-text marker: it ends the
// wait at once and the failure is told once, never followed by the time-out; the session is the
// one before the login, and the screen works again.
#include <gtest/gtest.h>

#include "account/AccountManager.h"
#include "core/MessageTypes.h"
#include "core/SessionState.h"
#include "tests/account/AccountScreenSupport.h"

namespace loginerror {

using testserver::Fault;
using testserver::RequestKind;
using testserver::Role;

constexpr char kBusy[] = "服务器繁忙，请稍后再试";

class LoginErrorAnswerTest : public accounttest::AccountScreenTest {
 protected:
  // The answers still coming are in before the client ends.
  void TearDown() override {
    if (app && server) Settle();
    AccountScreenTest::TearDown();
  }
  static void RunFor(double seconds) {
    for (double t = 0; t < seconds; t += 2.5) {
      advance(2.5);
      pump([] { return false; }, 0.02);
    }
  }
  // The failure messages on screen: the server's text and the time-out's.
  static int FailuresShown() {
    int n = 0;
    for (auto& alert : ui::AlertView::visibleAlerts())
      n += alert->message() == kBusy || alert->message() == kTimeoutText;
    return n;
  }
  int AccountScreens() const {
    int n = 0;
    for (auto& screen : Navigation()->viewControllers())
      n += dynamic_cast<AccountManager*>(screen.get()) != nullptr;
    return n;
  }
};

// The fault mended: the quote login or the authentication login refused with the server-text
// marker showed "服务器繁忙，请稍后再试" from the core, but the screen never heard of it: its box
// ("zhang3，正在登录 li4") stayed, and 30 s later "请求超时…" came on top (two failures for
// one login), and the server text's 确定 pushed a second account screen over the first.
TEST_F(LoginErrorAnswerTest, AnErrorAnswerToAnyStepEndsTheWaitAndIsToldOnce) {
  struct Case {
    const char* name;
    Role role;
    uint8_t child;
  };
  const Case cases[] = {
      {"the broker logout", Role::Auth, LoginChild::kLogoutYYB},
      {"the authentication login", Role::Auth, LoginChild::kLoginRZ},
      {"the quote login", Role::Quote, LoginChild::kLoginHQ},
  };
  LaunchAs("zhang3", "123456");
  for (const Case& c : cases) {
    for (const bool userText : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (userText ? ", a server text" : ", a plain error"));
      AccountManager* screen = OpenAccountScreen();
      ASSERT_NE(screen, nullptr);
      ASSERT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 在线"; }))
          << screen->statusLabel()->text();
      server->setFault(c.role, RequestKind{kMainTypeLogin, c.child}, Fault::ErrorReply, 1, kBusy,
                       userText);
      BeginLogin(*screen, "li4", "654321");
      ASSERT_FALSE(screen->waitingBox()->isHidden());
      ASSERT_TRUE(WaitForAlert([](ui::AlertView& a) { return a.message() == kBusy; }));
      ASSERT_TRUE(pump([&] { return screen->waitingBox()->isHidden(); }, 2))
          << "the wait goes on after the error answer";
      EXPECT_TRUE(screen->m_btnUserLogin()->isEnabled());
      // Never a second failure for the same login: no time-out after it (an alert stays until
      // closed: counted at the end).
      RunFor(kRequestTimeoutSeconds + 5);
      EXPECT_EQ(FailuresShown(), 1);
      EXPECT_EQ(LoginOwner(), nullptr) << "a login left under way";
      // The session before the login, back online; the name typed is no one's.
      ASSERT_TRUE(pump([&] { return screen->statusLabel()->text() == "登录状态: zhang3 在线"; }))
          << screen->statusLabel()->text();
      EXPECT_EQ(GetLoginUserName(), "zhang3");
      EXPECT_EQ(Session().user, "zhang3");
      // The alert's button leaves the account screen shown: no second one over it.
      std::shared_ptr<ui::AlertView> told;
      for (auto& alert : ui::AlertView::visibleAlerts())
        if (alert->message() == kBusy) told = alert;
      ASSERT_TRUE(told);
      told->pressButtonAtIndex(0);
      pump([] { return false; }, 0.3);
      EXPECT_EQ(AccountScreens(), 1);
      EXPECT_EQ(Navigation()->topViewController(), screen);
      ui::AlertView::dismissAll();
      server->clearFaults();
      Navigation()->popToRootViewControllerAnimated(false);
      Settle();
    }
  }
}

// The server refuses the broker logout that a guest login (游客登录) over zhang3's session
// begins with: zhang3 is still logged in there. The session stays his (the stored pair and the
// guest flag as before; it had been left emptied, a guest's name beside his session), and no
// login follows the refusal.
TEST_F(LoginErrorAnswerTest, ARefusedLogoutLeavesTheUserInSession) {
  LaunchAs("zhang3", "123456");
  AccountManager* screen = OpenAccountScreen();
  ASSERT_NE(screen, nullptr);
  server->setFault(Role::Auth, RequestKind{kMainTypeLogin, LoginChild::kLogoutYYB},
                   Fault::ErrorReply, 1, kBusy, false);
  screen->GuestLogin();
  ASSERT_TRUE(WaitForAlert([](ui::AlertView& a) { return a.message() == kBusy; }));
  ASSERT_TRUE(pump([&] { return screen->waitingBox()->isHidden(); }, 2));
  RunFor(kRequestTimeoutSeconds + 5);
  EXPECT_EQ(FailuresShown(), 1);
  EXPECT_EQ(GetLoginUserName(), "zhang3");
  EXPECT_EQ(GetLoginPassword(), "123456");
  EXPECT_EQ(IsGuestLogin(), 0);
  EXPECT_EQ(screen->statusLabel()->text(), "登录状态: zhang3 在线");
  EXPECT_TRUE(Requests(Role::Auth, kMainTypeLogin, LoginChild::kLoginRZ).empty())
      << "a login sent after the refused logout";
}

}  // namespace loginerror
