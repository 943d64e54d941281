// A login on the account screen keeps the watch list's time: an edit not yet uploaded when the
// user logs in as the guest reaches the server when the user is back (it was stamped 0 at the
// login, and the server's older copy took its place).
#include <gtest/gtest.h>

#include "account/AccountManager.h"
#include "core/SelfStock.h"
#include "tests/account/AccountScreenSupport.h"

class AccountLoginListTimeTest : public accounttest::AccountScreenTest {
 protected:
  void Login(const std::string& user) {
    auto* screen = dynamic_cast<AccountManager*>(Navigation()->topViewController());
    ASSERT_NE(screen, nullptr);
    screen->setCloseAfterLogin(false);
    screen->m_user()->setText(user);
    screen->m_password()->setText("123456");
    user.empty() ? screen->GuestLogin() : screen->UserLogin();
    WaitForAlert([](ui::AlertView& a) { return a.tag() == kLoginDoneAlertTag; });
    ui::AlertView::dismissAll();
    pump([&] { return SelfStock_GetLoginUser() == user && SelfStock_GetUploadState() == 1; });
    Settle();
  }
};

TEST_F(AccountLoginListTimeTest, AnEditNotYetUploadedOutlivesALoginAsAnotherUser) {
  server->storeWatchList("zhang3", "01600036", 20261201, 93000);
  LaunchAndLogIn();
  app->showAccountManagerOnSelController();
  Login("zhang3");
  ASSERT_TRUE(SelfStock_Add(1, "600000", 1));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  Login("");
  Login("zhang3");
  EXPECT_EQ(server->watchListText("zhang3"), "01600036,01600000");
  SelfStock_ForgetKept();
}
