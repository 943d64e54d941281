// The mail of the session in force stays on the 服务 tab while another user's login is under way:
// it is the session's until that login is accepted.
#include <gtest/gtest.h>

#include "account/AccountClasses.h"
#include "account/AccountManager.h"
#include "account/AccountUi.h"
#include "core/CoreState.h"
#include "core/MessageTypes.h"
#include "core/SessionState.h"
#include "messaging/MyMessage.h"
#include "shell/TabBar.h"
#include "shell/TabBarController.h"
#include "tests/messaging/MessagingTestSupport.h"

namespace {

using testserver::Fault;
using testserver::Role;

class MailDuringLoginTest : public messagingtest::MessageCentreTest {
 protected:
  // The count on the 服务 tab ("" when none shows).
  std::string Badge() const {
    auto* bar = dynamic_cast<::TabBarController*>(app->tabBarController());
    ui::Label* label = bar && bar->tabBarView() ? bar->tabBarView()->messageCountLabel() : nullptr;
    return label && !label->isHidden() ? label->text() : std::string();
  }
  void SetUp() override {
    MessageCentreTest::SetUp();
    if (IsSkipped()) return;
    RegisterAccountClasses();
  }
};

// The fault mended: a user in session with unread mail, zhang3's login tapped on 账号管理 with the
// login server late. At once the 服务 tab showed "共0条消息(0条未读)" and the badge went (the
// centre loaded the mail of the name typed), while the settings row and 账号管理 still said
// "wang5 在线".
TEST_F(MailDuringLoginTest, TheMailStaysTheSessionsUntilAnotherLoginIsAccepted) {
  server->startMailboxEmpty("wang5");
  testserver::Message mail;
  mail.from = "9001";
  mail.to = "wang5";
  for (const char* title : {"一", "二", "三"}) {
    mail.title = title;
    server->putMessage("wang5", mail);
  }
  MyMessage* centre = OpenCentreTab("wang5", 3, false);
  ASSERT_NE(centre, nullptr);
  ASSERT_TRUE(WaitFor([&] { return VerdanAppDelegate::unreadMessageCount() == 3; }));

  app->showAccountManagerOnSelController();
  pump([] { return false; }, 0.05);
  auto* account = dynamic_cast<AccountManager*>(centre->navigationController()->topViewController());
  ASSERT_NE(account, nullptr);
  account->setCloseAfterLogin(false);
  server->setFault(Role::Auth, Fault::Hold);
  account->m_user()->setText("zhang3");
  account->m_password()->setText("123456");
  account->UserLogin();
  for (int i = 0; i < 10; ++i) {
    advance(0.1);
    pump([] { return false; }, 0.02);
  }
  ASSERT_EQ(GetLoginUserName(), "zhang3") << "the login is under way";
  // Back on the centre, as a user who looks at the mail meanwhile.
  centre->navigationController()->popToRootViewControllerAnimated(false);
  app->changeTabBarSelController(app->indexInTabBar(kSlotMessage));
  pump([] { return false; }, 0.2);
  EXPECT_EQ(GetSessionUserName(), "wang5");
  EXPECT_EQ(centre->store().savedName(), "wang5");
  EXPECT_EQ(centre->store().allUnreadCount(), 3);
  EXPECT_EQ(Badge(), "3") << "the badge went";

  // The broker logout answered, the session ended on the wire ("未登录") and zhang3's login
  // sent: still wang5's mail, with its badge.
  server->releaseHeld(Role::Auth);
  ASSERT_TRUE(WaitFor([&] {
    advance(0.05);
    return IsLoggedIn() == 0;  // the flag the logout cleared; the session shown stays
  }));
  pump([] { return false; }, 0.2);
  EXPECT_EQ(centre->store().savedName(), "wang5");
  EXPECT_EQ(Badge(), "3") << "the badge went with the logout";

  // Accepted, the mail is zhang3's at once, its success alert still up.
  server->clearFaults();
  server->releaseHeld(Role::Auth);
  ASSERT_TRUE(WaitFor([&] { return AlertWithTag(kLoginDoneAlertTag) != nullptr; }));
  ASSERT_TRUE(WaitFor([&] { return centre->store().savedName() == "zhang3"; }));
  EXPECT_NE(Badge(), "3");
}

}  // namespace
