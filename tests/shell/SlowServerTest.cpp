// A slow server is not a dead one: against a server whose every answer comes late (on the
// manual clock), the start-up login gets in without its time-out, on the one quote connection it
// opened, and the watch list goes up once per edit with its late answer taken.
#include <gtest/gtest.h>

#include <cstring>

#include "core/MessageTypes.h"
#include "core/NetworkThreads.h"
#include "core/SelfStock.h"
#include "shell/SelfStockUpload.h"
#include "tests/shell/StartupTestSupport.h"
#include "testserver/Market.h"

namespace slowserver {

using startuptest::StartupTest;
using testserver::Role;

class SlowServerTest : public StartupTest {
 protected:
  // The server of the case: every answer `late` seconds late (login server's too).
  void LateServer(double late) {
    server->stop();
    server = startuptest::StartLateServer(late);
    ASSERT_NE(server, nullptr);
  }

  double RunUntil(const std::function<bool()>& done, double seconds) {
    return startuptest::RunOnLateServerUntil(done, seconds, [this] { NoteQuoteConnection(); });
  }

  int Received(uint8_t main, uint8_t child) const {
    int n = 0;
    for (const auto& r : server->receivedRequests(Role::Quote))
      n += r.header.MainType == main && r.header.ChildType == child;
    return n;
  }
  int QuoteLogins() const { return Received(kMainTypeLogin, LoginChild::kLoginHQ); }
  int Uploads() const { return Received(kMainTypeQuote, QuoteChild::kSelfStockUpload); }

  // Counts each new quote connection the client makes.
  void NoteQuoteConnection() {
    net::SocketPtr now = GetCoreSocket(CoreConnection::Quote).GetCFSocket();
    if (now && now != quoteSocket_) ++quoteConnections_;
    if (now) quoteSocket_ = now;
  }

  bool TimeOutShown() const {
    for (auto& alert : ui::AlertView::visibleAlerts())
      if (alert->message() == kRequestTimeoutText || alert->title() == kRequestTimeoutText)
        return true;
    return false;
  }

  // Adds an A share of the server's market the list does not hold, as an edit does.
  static void AddAStock() {
    const auto options = testserver::ServerOptions::Ephemeral();
    testserver::Market market(options.seed, 20240105, 600);
    for (int i : market.list(1, 2)) {
      char code[8] = {0};
      std::memcpy(code, market.at(i).q.code, 7);
      if (SelfStock_Contains(1, code)) continue;
      ASSERT_TRUE(SelfStock_Add(1, code, 2));
      SelfStock_StampNow();
      SelfStock_SetDirty(1);
      return;
    }
    FAIL() << "no stock left to add";
  }

  net::SocketPtr quoteSocket_;
  int quoteConnections_ = 0;
};

// The fault mended: against a server 10 s late the quote connection was closed 6 s after its
// login went out and made again, then again after 9 s, and no answer was ever read: 30 s of
// "正在登录，请等待..." and the time-out, every time. Now the login is asked again on the one
// connection, and the answer to the first is taken; each answer of the chain (the login server's
// at 25 s) gives the overlay its whole wait again.
struct Lateness {
  const char* name;
  double late;
  const char* user;  // the stored account ("" a guest)
};

class LateLogin : public SlowServerTest, public ::testing::WithParamInterface<Lateness> {};

TEST_P(LateLogin, GetsInOnTheOneConnectionWithoutItsTimeOut) {
  const Lateness& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(LateServer(c.late));
  Launch([&] { SetLoginInfo(c.user, *c.user ? "123456" : ""); });
  bool timedOut = false;
  const double took = RunUntil(
      [&] {
        timedOut = timedOut || TimeOutShown() || AlertWithTag(kLoginFailAlertTag);
        return timedOut || (TabBarShown() && !OverlayShown());
      },
      3 * c.late + 10);
  EXPECT_FALSE(timedOut) << "the login timed out against a server answering it";
  ASSERT_TRUE(TabBarShown() && !OverlayShown()) << "not in after " << took << " s";
  // Two answers, each `late`: in, at the latest, once the second has come.
  EXPECT_LE(took, 2 * c.late + 3);
  EXPECT_EQ(GetLoginUserName(), c.user);
  EXPECT_EQ(quoteConnections_, 1) << "the quote connection was made again under its login";
  // Asked again while it waited (6 s, then 9 s more...), never more than its waits allow.
  EXPECT_GE(QuoteLogins(), 1);
  EXPECT_LE(QuoteLogins(), 4);
  // The answers to the logins asked again come after: passed over, no second login handled
  // (which would send the watch list up once more).
  RunUntil([] { return false; }, 1);
  const int uploads = Uploads();
  RunUntil([] { return false; }, 2 * c.late + 5);
  EXPECT_EQ(Uploads(), uploads) << "a login asked again was handled as a second login";
  EXPECT_EQ(quoteConnections_, 1);
}

INSTANTIATE_TEST_SUITE_P(SlowServer, LateLogin,
                         ::testing::Values(Lateness{"Guest10", 10, ""},
                                           Lateness{"User10", 10, "zhang3"},
                                           Lateness{"User25", 25, "zhang3"}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// The fault mended: the upload's answer, 10 s late, met its 10-s time-out: the list went again
// under a new code, whose answer was then dropped as the earlier upload's, and so every 10 s
// for minutes (31 uploads in 5 minutes), the list never confirmed. Now an edit goes up once and
// its late answer is taken; the same request goes again beside it only after the time-out (and
// then its first answer is taken).
TEST_F(SlowServerTest, AnEditGoesUpOnceAndItsLateAnswerIsTaken) {
  ASSERT_NO_FATAL_FAILURE(LateServer(25));
  Launch([&] { SetLoginInfo("zhang3", "123456"); });
  RunUntil([&] { return TabBarShown() && !OverlayShown(); }, 80);
  ASSERT_TRUE(TabBarShown() && !OverlayShown());
  RunUntil([] { return SelfStock_GetUploadState() == 1; }, 60);
  ASSERT_EQ(SelfStock_GetUploadState(), 1) << "the login's upload was never answered";
  const int before = Uploads();
  const std::string serverBefore = server->watchListText("zhang3");

  ASSERT_NO_FATAL_FAILURE(AddAStock());
  app->uploadSelfStock();
  RunUntil([] { return SelfStock_GetUploadState() == 1; }, 60);
  EXPECT_EQ(SelfStock_GetUploadState(), 1) << "the late answer was not taken";
  EXPECT_EQ(SelfStockUploadRetries(), 0);
  // Long after (past the time-out): still the one upload.
  RunUntil([] { return false; }, 40);
  EXPECT_EQ(Uploads(), before + 1);
  EXPECT_NE(server->watchListText("zhang3"), serverBefore);
  EXPECT_EQ(quoteConnections_, 1);
}

// An upload whose answer does not come on a connection still up goes again beside it after the
// time-out, and the first answer of the two is taken: here both answers, held back past the
// time-out, come in their order; the second is then an earlier request's, dropped.
TEST_F(SlowServerTest, AnUploadSentAgainTakesTheFirstAnswerOfTheTwo) {
  SetSelfStockUploadTiming({4, 1, 8});
  Launch([&] { SetLoginInfo("zhang3", "123456"); });
  ASSERT_TRUE(LoggedInAndShown());
  RunUntil([] { return SelfStock_GetUploadState() == 1; }, 20);
  ASSERT_EQ(SelfStock_GetUploadState(), 1);
  const int before = Uploads();
  server->setFault(Role::Quote,
                   testserver::RequestKind{kMainTypeQuote, QuoteChild::kSelfStockUpload},
                   testserver::Fault::Hold, 2);
  ASSERT_NO_FATAL_FAILURE(AddAStock());
  app->uploadSelfStock();
  const uint16_t first = SelfStockUploadAwaited();
  RunUntil([&] { return Uploads() == before + 2; }, 6);
  ASSERT_EQ(Uploads(), before + 2) << "not sent again after the time-out";
  EXPECT_NE(SelfStockUploadAwaited(), first);
  // Both answers come now, the first first.
  server->releaseHeld(Role::Quote);
  RunUntil([] { return SelfStock_GetUploadState() == 1; }, 4);
  EXPECT_EQ(SelfStock_GetUploadState(), 1);
  EXPECT_EQ(SelfStockUploadAwaited(), first) << "the answer taken was the first upload's";
  EXPECT_EQ(SelfStockUploadRetries(), 0);
  RunUntil([] { return false; }, 20);
  EXPECT_EQ(Uploads(), before + 2);
  EXPECT_EQ(SelfStock_IsDirty(), 0);
  SetSelfStockUploadTiming({});
}

}  // namespace slowserver
