// The watch list against a server whose every answer comes 20 s late (on the manual clock): the
// rows fill with the late answer to the page asked at the login, one lateness after it, and the
// list goes up once.
#include <gtest/gtest.h>

#include "core/MessageTypes.h"
#include "core/NetworkThreads.h"
#include "core/SelfStock.h"
#include "shell/SelfStockUpload.h"
#include "tests/shell/StartupTestSupport.h"
#include "watchlist/SelfStockController.h"

namespace latelist {

using testserver::Role;

class LateListTest : public startuptest::StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    if (HasFatalFailure()) return;
    server->stop();
    server = startuptest::StartLateServer(kLate);
    ASSERT_NE(server, nullptr);
  }

  SelfStockController* Screen() {
    return dynamic_cast<SelfStockController*>(app->viewControllerInTabBar(kSlotSelfStock));
  }

  static double RunUntil(const std::function<bool()>& done, double seconds) {
    return startuptest::RunOnLateServerUntil(done, seconds);
  }

  int Uploads() const { return startuptest::WatchListUploads(*server); }

  static constexpr double kLate = 20;
};

// The fault mended: the upload's answer came first (both asked at the login, the upload first)
// and its list, the one already shown, asked for the page again as a new question: the late
// answer to the page asked at the login, which came right after, was dropped, and the rows
// waited a second lateness for the page asked again.
TEST_F(LateListTest, TheRowsFillWithTheAnswerToThePageAskedAtTheLogin) {
  Launch([&] { SetLoginInfo("zhang3", "123456"); });
  RunUntil([&] { return TabBarShown() && !OverlayShown(); }, 4 * kLate);
  ASSERT_TRUE(TabBarShown() && !OverlayShown());
  SelfStockController* screen = Screen();
  ASSERT_NE(screen, nullptr);
  const double took =
      RunUntil([&] { return screen->holdsCurrentAnswer() && screen->stockNum() > 0; }, 3 * kLate);
  ASSERT_TRUE(screen->holdsCurrentAnswer() && screen->stockNum() > 0) << "empty after " << took;
  EXPECT_LE(took, kLate + 3) << "the rows waited for a second lateness";
  EXPECT_EQ(SelfStock_GetUploadState(), 1);
  RunUntil([] { return false; }, 2 * kLate);
  EXPECT_EQ(Uploads(), 1);
}

}  // namespace latelist
