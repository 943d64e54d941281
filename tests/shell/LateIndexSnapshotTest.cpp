// The index ticker's snapshot against a server whose answers all come 20-25 s late (on the manual
// clock): the answer to an earlier ask fills the ticker, each ask that lapsed waits longer, and
// an answer puts the time-out back to the first.
#include <gtest/gtest.h>

#include "core/DataRequest.h"
#include "core/IndexSnapshot.h"
#include "core/InfoRequests.h"
#include "core/MessageTypes.h"
#include "core/QuoteCache.h"
#include "tests/shell/StartupTestSupport.h"

namespace latesnapshot {

class LateIndexSnapshotTest : public startuptest::StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    if (HasFatalFailure()) return;
    server->stop();
    server = startuptest::StartLateServer(kLateLeast, kLateMost);
    ASSERT_NE(server, nullptr);
  }
  int SnapshotsAsked() const {
    int n = 0;
    for (const auto& r : server->receivedRequests(testserver::Role::Quote))
      n += r.header.MainType == kMainTypeQuote && r.header.ChildType == QuoteChild::kStockItems;
    return n;
  }
  static bool TickerHasFigures() {
    tagLocalStockData shanghai{};
    return QuoteCache_GetQuote(shanghai, 1, "000001") > 0 && shanghai.now != 0;
  }
  static double RunUntil(const std::function<bool()>& done, double seconds) {
    return startuptest::RunOnLateServerUntil(done, seconds);
  }

  static constexpr double kLateLeast = 20;
  static constexpr double kLateMost = 25;
};

// The fault mended: asked again every 6 s, each ask replaced the one before, whose answer (the
// only kind this server gives, 20 s on) was then dropped: the ticker never filled from it, and the
// server was asked without end.
TEST_F(LateIndexSnapshotTest, TheFirstAnswerToComeFillsAndTheTimeOutGrowsAndComesBack) {
  Launch([&] { SetLoginInfo("zhang3", "123456"); });
  ASSERT_LT(RunUntil([&] { return SnapshotsAsked() >= 1; }, 6 * kLateMost), 6 * kLateMost);
  const int firstAsk = SnapshotsAsked();
  // Asks at 0, 6, 15 and 28.5 s: the first answer comes before the fourth.
  const double filled = RunUntil([] { return IndexSnapshot_Answered(); }, 3 * kLateMost);
  ASSERT_TRUE(IndexSnapshot_Answered()) << "not answered after " << filled << " s";
  EXPECT_LE(filled, kLateMost + 1) << "an earlier ask's answer was dropped";
  EXPECT_TRUE(TickerHasFigures());
  EXPECT_LE(SnapshotsAsked() - firstAsk, 2);
  EXPECT_EQ(IndexSnapshot_EarlierCodes(), 0);
  EXPECT_DOUBLE_EQ(IndexSnapshot_Timeout(), IndexSnapshotTiming{}.timeout);
  RunUntil([] { return false; }, 120 - filled);
  EXPECT_LE(SnapshotsAsked(), 6) << "asked again after its answer";

  // Asked once more (a later login's): its time-outs grow 6, 9, 13.5 ..., and its first lapse
  // waits the first time-out again though the last ask before its answer waited longer.
  ASSERT_EQ(Request_DP(GlobalDataRequest()), 0);
  const struct {
    double timeout;  // of the ask under way
  } steps[] = {{6}, {9}, {13.5}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.timeout);
    if (IndexSnapshot_Answered()) break;  // the first answer (20 s on) may end the table
    EXPECT_DOUBLE_EQ(IndexSnapshot_Timeout(), step.timeout);
    const int renewals = IndexSnapshot_Renewals();
    const double lapsed = RunUntil(
        [&] { return IndexSnapshot_Renewals() > renewals || IndexSnapshot_Answered(); }, 30);
    if (IndexSnapshot_Answered()) break;
    EXPECT_NEAR(lapsed, step.timeout, 0.6);
  }
  RunUntil([] { return IndexSnapshot_Answered(); }, 2 * kLateMost);
  EXPECT_TRUE(IndexSnapshot_Answered());
  EXPECT_DOUBLE_EQ(IndexSnapshot_Timeout(), IndexSnapshotTiming{}.timeout);
}

}  // namespace latesnapshot
