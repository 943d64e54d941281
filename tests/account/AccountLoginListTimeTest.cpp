// A login on the account screen keeps the watch list's time: an edit not yet uploaded when the
// user logs in as another user (the guest) reaches the server when the user logs in again, newer
// than the server's copy; it was stamped 0 at the login and the server's copy took its place.
#include <gtest/gtest.h>

#include <cstring>

#include "account/AccountManager.h"
#include "core/SelfStock.h"
#include "tests/account/AccountScreenSupport.h"

namespace {

class AccountLoginListTimeTest : public accounttest::AccountScreenTest {
 protected:
  AccountManager* Login(const std::string& user, const std::string& password) {
    auto* screen = dynamic_cast<AccountManager*>(Navigation()->topViewController());
    if (!screen) {
      app->showAccountManagerOnSelController();
      pump([] { return false; }, 0.05);
      screen = dynamic_cast<AccountManager*>(Navigation()->topViewController());
    }
    if (!screen) return nullptr;
    screen->setCloseAfterLogin(false);
    if (user.empty()) {
      screen->GuestLogin();
    } else {
      screen->m_user()->setText(user);
      screen->m_password()->setText(password);
      screen->UserLogin();
    }
    WaitForAlert([](ui::AlertView& a) { return a.tag() == kLoginDoneAlertTag; });
    ui::AlertView::dismissAll();
    pump([&] { return SelfStock_GetLoginUser() == user && SelfStock_GetUploadState() == 1; });
    Settle();
    return screen;
  }
};

TEST_F(AccountLoginListTimeTest, AnEditNotYetUploadedOutlivesALoginAsAnotherUser) {
  server->storeWatchList("zhang3", "01600036", 20261201, 93000);
  LaunchAndLogIn();
  ASSERT_NE(Login("zhang3", "123456"), nullptr);
  ASSERT_EQ(server->watchListText("zhang3"), "01600036");
  // An edit whose upload (3 s later) has not gone yet.
  ASSERT_TRUE(SelfStock_Add(1, "600000", 1));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  ASSERT_NE(Login("", ""), nullptr);
  ASSERT_NE(Login("zhang3", "123456"), nullptr);
  EXPECT_EQ(server->watchListText("zhang3"), "01600036,01600000");
  ASSERT_EQ(SelfStock_GetCount(), 2);
  EXPECT_STREQ(SelfStock_GetItem(1)->code, "600000");
  SelfStock_ForgetKept();
}

}  // namespace
