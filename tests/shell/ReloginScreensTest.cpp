// What a re-login leaves of the screens: the tab bar comes back over the window, and nothing
// presented over the earlier session stays behind it (counted as presented, its field holding the
// keyboard over the next screen).
#include <mutex>
#include <string>

#include "platform/foundation/Log.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "shell/FunctionRights.h"
#include "tests/shell/StartupTestSupport.h"

namespace startuptest {
namespace {

class ReloginScreensTest : public StartupTest {
 protected:
  void TearDown() override {
    foundation::setLogSink({});
    StartupTest::TearDown();
  }
  // Error lines logged from now on (the network threads log too).
  void CaptureErrors() {
    foundation::setLogSink([this](foundation::LogLevel level, const std::string& line) {
      std::lock_guard<std::mutex> hold(errorsMutex);
      if (level == foundation::LogLevel::Error) errors += line + "\n";
    });
  }
  std::string Errors() {
    std::lock_guard<std::mutex> hold(errorsMutex);
    return errors;
  }
  // The top screen of the selected tab.
  ui::ViewController* Top() {
    auto* navigation = app->getTabBarNavigationController(SelectedTab());
    return navigation ? navigation->topViewController() : nullptr;
  }
  // A screen with a text field that holds the keyboard, presented over the top screen.
  std::shared_ptr<ui::ViewController> PresentFormWithKeyboard(ui::ViewController& over) {
    auto form = ui::ViewController::create();
    auto field = ui::TextField::create(gfx::Rect(10, 80, 300, 30));
    form->view()->addSubview(field);
    over.presentModalViewController(form, false);
    EXPECT_TRUE(field->becomeFirstResponder());
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    return form;
  }
  std::mutex errorsMutex;
  std::string errors;
};

TEST_F(ReloginScreensTest, AReloginOverAPresentedScreenTakesItAndItsKeyboardAway) {
  struct Case {
    const char* name;
    const char* user;
    const char* password;
    bool fromNavigation;  // presented by the tab's navigation controller, not its top screen
  };
  const Case cases[] = {
      {"a user over the top screen's form", "zhang3", "123456", false},
      {"the guest over the navigation's form", "", "", true},
  };
  Launch();
  ASSERT_TRUE(LoggedInAndShown());
  Settle();
  CaptureErrors();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ui::ViewController* top = Top();
    ASSERT_NE(top, nullptr);
    ui::ViewController* presenter = c.fromNavigation ? top->navigationController() : top;
    std::weak_ptr<ui::ViewController> form = PresentFormWithKeyboard(*presenter);

    SetLoginInfo(c.user, c.password);
    app->SwitchToLogin(true);
    advance(0.05);
    ASSERT_TRUE(pump([&] { return !OverlayShown(); }));
    ASSERT_TRUE(TabBarShown());
    Settle();

    EXPECT_EQ(presenter->presentedViewController(), nullptr);
    EXPECT_TRUE(form.expired() || !form.lock()->view()->window());
    EXPECT_FALSE(ui::Keyboard::shared().isVisible());
    EXPECT_EQ(app->window()->firstResponder(), nullptr);
    // The next screen presents as ever.
    ui::ViewController* now = Top();
    ASSERT_NE(now, nullptr);
    auto again = ui::ViewController::create();
    now->presentModalViewController(again, false);
    EXPECT_EQ(now->presentedViewController(), again.get());
    now->dismissModalViewControllerAnimated(false);
    EXPECT_EQ(Errors(), "");
  }
}

// A user on the message centre who switches to the guest: the guest is never shown the messages,
// not under the clear overlay while the guest's login runs, nor after it.
TEST_F(ReloginScreensTest, TheGuestIsNotLeftOnTheUsersMessages) {
  Launch([] { SetLoginInfo("zhang3", "123456"); });
  ASSERT_TRUE(LoggedInAndShown());
  Settle();
  const int messageTab = app->indexInTabBar(kSlotMessage);
  ASSERT_GE(messageTab, 0);
  app->changeTabBarSelController(messageTab);
  ASSERT_EQ(SelectedTab(), messageTab);

  SetLoginInfo("", "");
  app->SwitchToLogin(true);
  EXPECT_EQ(FunctionRights::refusedOnScreen(), "");
  EXPECT_NE(SelectedTab(), messageTab);
  advance(0.05);
  ASSERT_TRUE(pump([&] { return !OverlayShown(); }));
  Settle();
  EXPECT_EQ(FunctionRights::refusedOnScreen(), "");
  EXPECT_NE(SelectedTab(), messageTab);
}

// A login over a screen its rights guard (主力排名 needs right 30): the attempt resets the rights
// first, and the screen does not stay on show under the clear overlay while the login runs.
TEST_F(ReloginScreensTest, ALoginAttemptClosesWhatTheResetRightsGuard) {
  Launch([] { SetLoginInfo("zhang3", "123456"); });
  ASSERT_TRUE(LoggedInAndShown());
  Settle();
  ASSERT_EQ(LacksRight30(), 0);
  // The ranking pushed over the selected tab, as 更多 opens it.
  ui::NavigationController* navigation = app->getTabBarNavigationController(SelectedTab());
  ASSERT_NE(navigation, nullptr);
  auto ranking = ui::ViewController::create();
  FunctionRights::watch(ranking, "MainSortController");
  navigation->pushViewController(ranking, false);
  ASSERT_EQ(navigation->topViewController(), ranking.get());

  server->setFault(Role::Auth, Fault::Stall, 1);  // the attempt stays under way
  app->SwitchToLogin(true);                       // "重新登录", the same user
  advance(0.05);
  ASSERT_TRUE(OverlayShown());
  EXPECT_EQ(LacksRight30(), 1);
  EXPECT_EQ(FunctionRights::refusedOnScreen(), "");
  EXPECT_NE(navigation->topViewController(), ranking.get());
}

}  // namespace
}  // namespace startuptest
