// A login on the account screen against a server whose every answer comes 20 s late (on the
// manual clock): the login server's answer gives the waiting box its whole wait again, so the
// chain (40 s in all) ends in 登录成功, never in the 30-s time-out.
#include <gtest/gtest.h>

#include "account/AccountManager.h"
#include "account/AccountUi.h"
#include "core/NetworkThreads.h"
#include "tests/account/AccountScreenSupport.h"

namespace latelogin {

class LateLoginTest : public accounttest::AccountScreenTest {
 protected:
  void SetUp() override {
    AccountScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseLateServer(kLate, kLate);
  }

  static std::shared_ptr<ui::AlertView> Shown(const std::function<bool(ui::AlertView&)>& match) {
    for (auto& alert : ui::AlertView::visibleAlerts())
      if (match(*alert)) return alert;
    return nullptr;
  }

  static constexpr double kLate = 20;
};

TEST_F(LateLoginTest, EachAnswerOfTheChainGivesTheLoginItsWholeWaitAgain) {
  LaunchOnLateServer(4 * kLate);
  ASSERT_TRUE(TabBarShown()) << "the start-up login did not get in";
  RunUntil([] { return false; }, kLate + 1);
  ui::AlertView::dismissAll();

  auto* screen = OpenAccountScreen();
  ASSERT_NE(screen, nullptr);
  BeginLogin(*screen, "demo44", "888888");
  std::shared_ptr<ui::AlertView> timedOut, done;
  const double took = RunUntil(
      [&] {
        timedOut = Shown([](ui::AlertView& a) { return a.message() == kTimeoutText; });
        done = Shown([](ui::AlertView& a) { return a.tag() == kLoginDoneAlertTag; });
        return timedOut || done;
      },
      4 * kLate);
  EXPECT_FALSE(timedOut) << "timed out after " << took << " s, the server answering";
  ASSERT_TRUE(done) << "no outcome after " << took << " s";
  EXPECT_EQ(done->message(), kLoginSuccessText);
  // Two answers 20 s late each: past the box's 30 s, within the wait each answer gave again.
  EXPECT_GT(took, 30);
  EXPECT_LE(took, 2 * kLate + 5);
  EXPECT_EQ(GetLoginUserName(), "demo44");
  ui::AlertView::dismissAll();
}

}  // namespace latelogin
