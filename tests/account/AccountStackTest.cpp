// The account screen opened again while it is open (the More bar's 登录, the settings menu's
// 账号管理, a guest's notice): the one on the stack shows, and no second copy leads back to it.
#include <gtest/gtest.h>

#include <string>

#include "account/AccountManager.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/NavigationController.h"
#include "shell/Extend.h"
#include "tests/account/AccountScreenSupport.h"

namespace {

class AccountStackTest : public accounttest::AccountScreenTest {
 protected:
  int AccountScreens() const {
    int n = 0;
    for (const auto& c : Navigation()->viewControllers())
      if (dynamic_cast<AccountManager*>(c.get())) ++n;
    return n;
  }
  std::string StackFailure() const {
    for (const std::string& f : ui::declaredInvariantFailures())
      if (f.rfind("navigation stack", 0) == 0) return f;
    return {};
  }
};

TEST_F(AccountStackTest, OpeningTheAccountScreenAgainShowsTheOneOpen) {
  LaunchAndLogIn();
  app->showAccountManagerOnSelController();
  pump([] { return false; }, 0.5);
  ASSERT_EQ(AccountScreens(), 1);
  ui::ViewController* first = Navigation()->topViewController();
  const size_t depth = Navigation()->viewControllers().size();

  // 更多 → 登录 over the account screen itself, then over a screen opened from it: that screen
  // goes, the account screen shows again.
  auto settings = Extend::produceObject<ui::ViewController>("SystemSetting");
  ASSERT_TRUE(settings);
  for (const bool over : {false, true}) {
    SCOPED_TRACE(over ? "over the settings screen" : "over itself");
    if (over) {
      Navigation()->pushViewController(settings, false);
      ASSERT_EQ(Navigation()->viewControllers().size(), depth + 1);
    }
    app->showAccountManagerOnSelController();
    pump([] { return false; }, 0.5);
    EXPECT_EQ(AccountScreens(), 1);
    EXPECT_EQ(Navigation()->viewControllers().size(), depth);
    EXPECT_EQ(Navigation()->topViewController(), first);
    EXPECT_EQ(StackFailure(), "");
  }
  // Its back button leads to the tab's own screen, not to a copy of itself.
  ASSERT_GE(depth, 2u);
  EXPECT_FALSE(dynamic_cast<AccountManager*>(Navigation()->viewControllers()[depth - 2].get()));
}

}  // namespace
