// The start-up login whose answer the quote connection lost: asked again first, at once on the
// new connection for a cut answer (the server closed the connection), after the login's patience
// on the same connection for one never sent, and the overlay hands over to the tab bar without
// its 30-second time-out.
#include <gtest/gtest.h>

#include "core/MessageTypes.h"
#include "core/NetworkThreads.h"
#include "tests/shell/StartupTestSupport.h"

namespace loginaskedagain {

using startuptest::StartupTest;
using testserver::Fault;
using testserver::Role;

struct LostAnswer {
  const char* what;
  Fault fault;
  double wait;  // the clock moved before the answer may come
};

class LoginAskedAgainTest : public StartupTest, public ::testing::WithParamInterface<LostAnswer> {};

// The fault mended (seen with the chaos server's seed 27): the login's answer cut in half, the
// client opened a new quote connection at once and sent nothing on it; "正在登录，请等待..."
// stayed 30 s, then the time-out alert.
TEST_P(LoginAskedAgainTest, ALostLoginAnswerIsAskedAgainOnTheNextConnection) {
  const LostAnswer& c = GetParam();
  Launch([&] {
    SetLoginInfo("zhang3", "123456");
    server->setFault(Role::Quote, c.fault, 1);
  });
  ASSERT_TRUE(WaitFor([&] { return !server->receivedRequests(Role::Quote).empty(); }));
  if (c.wait > 0) advance(c.wait);
  ASSERT_TRUE(WaitFor([&] { return TabBarShown() && !OverlayShown(); }));
  EXPECT_EQ(AlertWithTag(kLoginFailAlertTag), nullptr);
  EXPECT_EQ(IsLoggedIn(), 1);
  EXPECT_EQ(GetLoginUserName(), "zhang3");
  // The lost login, then the same login first on the new connection (the overlay's page).
  const auto requests = server->receivedRequests(Role::Quote);
  ASSERT_GE(requests.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(requests[i].header.MainType, kMainTypeLogin) << i;
    EXPECT_EQ(requests[i].header.ChildType, LoginChild::kLoginHQ) << i;
    EXPECT_EQ(requests[i].header.PageID, 1) << i;
  }
  // The answers the new session's screens asked for are all in before the client ends: none is
  // left on the main loop for the next test.
  Settle();
}

INSTANTIATE_TEST_SUITE_P(Lost, LoginAskedAgainTest,
                         ::testing::Values(LostAnswer{"cut", Fault::CloseMidFrame, 0},
                                           LostAnswer{"stalled", Fault::Stall,
                                                      kQuoteLoginPatience + 0.5}),
                         [](const auto& tested) { return std::string(tested.param.what); });

// A quote server that answers its logins, only slowly: each login asked again in a row waits
// longer than the one before (6 s, then 9 s), so that a late answer can come in time; once one is
// answered the wait is the first again.
TEST_F(StartupTest, EachQuoteLoginGivenUpInARowWaitsLonger) {
  Launch([&] {
    SetLoginInfo("zhang3", "123456");
    server->setFault(Role::Quote, Fault::Stall, 2);
  });
  auto logins = [&] {
    int n = 0;
    for (const auto& r : server->receivedRequests(Role::Quote))
      n += r.header.MainType == kMainTypeLogin && r.header.ChildType == LoginChild::kLoginHQ;
    return n;
  };
  ASSERT_TRUE(WaitFor([&] { return logins() == 1; }));
  advance(kQuoteLoginPatience + 0.5);
  ASSERT_TRUE(WaitFor([&] { return logins() == 2; }));
  EXPECT_NEAR(QuoteLoginPatience(kQuoteLoginPatience), kQuoteLoginPatience * 1.5, 1e-9);
  advance(kQuoteLoginPatience + 0.5);
  Settle();
  EXPECT_EQ(logins(), 2) << "asked again at the first wait again";
  advance(kQuoteLoginPatience * 0.5);
  ASSERT_TRUE(WaitFor([&] { return logins() == 3; }));
  ASSERT_TRUE(WaitFor([&] { return TabBarShown() && !OverlayShown(); }));
  EXPECT_EQ(QuoteLoginPatience(kQuoteLoginPatience), kQuoteLoginPatience);
  Settle();
}

}  // namespace loginaskedagain
