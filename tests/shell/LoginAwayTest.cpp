// The start-up login interrupted by the background, which closes every connection with the
// answers on their way: the overlay asks again on the return rather than waiting out its time-out
// for an answer that can no longer come.
#include <gtest/gtest.h>

#include "core/MessageTypes.h"
#include "core/NetworkThreads.h"
#include "core/SessionState.h"
#include "tests/shell/StartupTestSupport.h"

namespace loginaway {

using startuptest::StartupTest;
using testserver::Fault;
using testserver::Role;

struct Interrupted {
  const char* what;
  Role role;  // whose login answer the background loses
};

class LoginAwayTest : public StartupTest, public ::testing::WithParamInterface<Interrupted> {
 protected:
  int loginsTo(Role role) const {
    int n = 0;
    for (const auto& r : server->receivedRequests(role))
      n += r.header.MainType == kMainTypeLogin && LoginChild::IsLogin(r.header.ChildType);
    return n;
  }
};

TEST_P(LoginAwayTest, TheOverlaysLoginIsAskedAgainOnTheReturn) {
  const Interrupted& c = GetParam();
  Launch([&] {
    SetLoginInfo("zhang3", "123456");
    // The login's answer never comes on the connection the background closes.
    server->setFault(c.role, Fault::Stall, 1);
  });
  ASSERT_TRUE(WaitFor([&] { return loginsTo(c.role) == 1; }));
  ui::Application::shared().enterBackground();
  advance(2);
  pump([] { return false; }, 0.1);
  EXPECT_EQ(LoginOwner(), app->loginShowView()) << "the login is still under way";
  ui::Application::shared().enterForeground();
  // Well inside the overlay's time-out, and inside a quote login's patience: only a login asked
  // again at once is in by then.
  for (int i = 0; i < 6 && !(TabBarShown() && !OverlayShown()); ++i) {
    advance(0.5);
    pump([&] { return TabBarShown() && !OverlayShown(); }, 0.3);
  }
  ASSERT_TRUE(WaitFor([&] { return TabBarShown() && !OverlayShown(); }));
  EXPECT_EQ(AlertWithTag(kLoginFailAlertTag), nullptr) << "no time-out told";
  EXPECT_EQ(IsLoggedIn(), 1);
  EXPECT_EQ(GetLoginUserName(), "zhang3");
  EXPECT_EQ(LoginOwner(), nullptr);
  EXPECT_EQ(loginsTo(c.role), 2) << "asked once more, not once per wait";
  // Past the first attempt's time-out: it was ended with the attempt, no alert comes later.
  advance(kLoginTimeoutSeconds + 1);
  pump([] { return false; }, 0.2);
  EXPECT_EQ(AlertWithTag(kLoginFailAlertTag), nullptr);
  Settle();
}

INSTANTIATE_TEST_SUITE_P(Lost, LoginAwayTest,
                         ::testing::Values(Interrupted{"authentication", Role::Auth},
                                           Interrupted{"quote", Role::Quote}),
                         [](const auto& tested) { return std::string(tested.param.what); });

// A return with no login under way asks nothing again.
TEST_F(StartupTest, AReturnAfterTheLoginAsksNoLoginAgain) {
  Launch([&] { SetLoginInfo("zhang3", "123456"); });
  ASSERT_TRUE(LoggedInAndShown());
  Settle();
  const size_t auth = server->receivedRequests(Role::Auth).size();
  ui::Application::shared().enterBackground();
  advance(1);
  ui::Application::shared().enterForeground();
  advance(1);
  pump([] { return false; }, 0.3);
  EXPECT_EQ(server->receivedRequests(Role::Auth).size(), auth);
  EXPECT_EQ(IsLoggedIn(), 1);
  EXPECT_FALSE(OverlayShown());
  Settle();
}

}  // namespace loginaway
