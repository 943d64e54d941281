// The index ticker's snapshot, asked at the login, is asked again after an error answer or a
// stall until it is answered: one failed answer must not leave the ticker at "----" for good.
#include <gtest/gtest.h>

#include "core/IndexSnapshot.h"
#include "core/MessageTypes.h"
#include "core/NetworkThreads.h"
#include "core/QuoteCache.h"
#include "tests/shell/StartupTestSupport.h"

namespace {

using startuptest::StartupTest;

class IndexSnapshotTest : public StartupTest {
 protected:
  int SnapshotsAsked() const {
    int n = 0;
    for (const auto& r : server->receivedRequests(testserver::Role::Quote))
      if (r.header.MainType == kMainTypeQuote && r.header.ChildType == QuoteChild::kStockItems) ++n;
    return n;
  }
  bool TickerHasFigures() const {
    tagLocalStockData shanghai{};
    return QuoteCache_GetQuote(shanghai, 1, "000001") > 0 && shanghai.now != 0;
  }
};

TEST_F(IndexSnapshotTest, AFailedOrLostSnapshotIsAskedAgainUntilAnswered) {
  struct Case {
    const char* name;
    testserver::Fault fault;
    int count;
    double wait;  // screen seconds until the next asking is due
  };
  const Case cases[] = {
      {"one error answer", testserver::Fault::ErrorReply, 1, 1.1},
      {"two error answers", testserver::Fault::ErrorReply, 2, 2.1},
      {"a held answer", testserver::Fault::Hold, 1, 6.1},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (!first) {
      TearDown();
      SetUp();
    }
    first = false;
    const int renewals = IndexSnapshot_Renewals();
    Launch([&] {
      server->setFault(testserver::Role::Quote,
                       testserver::RequestKind{kMainTypeQuote, QuoteChild::kStockItems}, c.fault,
                       c.count);
    });
    ASSERT_TRUE(LoggedInAndShown());
    ASSERT_TRUE(WaitFor([&] { return SnapshotsAsked() >= 1; }));
    for (int i = 0; i < 3 * c.count && !IndexSnapshot_Answered(); ++i) {
      pump([] { return false; }, 0.2);
      advance(c.wait);
    }
    EXPECT_TRUE(WaitFor([] { return IndexSnapshot_Answered(); }));
    EXPECT_TRUE(WaitFor([&] { return TickerHasFigures(); }));
    EXPECT_GE(SnapshotsAsked(), 2);
    EXPECT_GE(IndexSnapshot_Renewals() - renewals, 1);
  }
}

// A snapshot still awaited when the session ends is the ended session's: its retry must not
// fire into the next run, whose servers may be others (a stale connect failure reads as a failed
// login there).
TEST_F(IndexSnapshotTest, ASnapshotAwaitedWhenTheSessionEndsIsNotAskedAgain) {
  Launch([&] {
    server->setFault(testserver::Role::Quote,
                     testserver::RequestKind{kMainTypeQuote, QuoteChild::kStockItems},
                     testserver::Fault::Hold, 1);
  });
  ASSERT_TRUE(LoggedInAndShown());
  ASSERT_TRUE(WaitFor([&] { return SnapshotsAsked() >= 1; }));
  ASSERT_FALSE(IndexSnapshot_Answered());
  StopNetworkThreads();
  EXPECT_TRUE(IndexSnapshot_Answered());
  const int renewals = IndexSnapshot_Renewals();
  advance(30);
  pump([] { return false; }, 0.2);
  EXPECT_EQ(IndexSnapshot_Renewals(), renewals);
}

}  // namespace
