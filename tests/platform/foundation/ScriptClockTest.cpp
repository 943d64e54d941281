// The clock a script shares with a late server: what one side writes the other reads at once,
// through the same file mapped twice; a file made by either side keeps what the other wrote.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "platform/foundation/ScriptClock.h"
#include "tests/platform/foundation/TestDir.h"

namespace {

TEST(ScriptClock, BothSidesSeeWhatTheOtherWrote) {
  testing_support::TempDir dir;
  foundation::ScriptClock script, server;
  EXPECT_EQ(script.now(), 0);  // not open: nothing
  ASSERT_TRUE(script.open(dir.file("clock")));
  EXPECT_EQ(script.now(), 0);
  EXPECT_EQ(script.due(), 0);  // no server keeps time by it yet
  script.setNow(1234.5);
  ASSERT_TRUE(server.open(dir.file("clock")));  // opened second: keeps the time written
  EXPECT_EQ(server.now(), 1234.5);
  server.setDue(foundation::ScriptClock::kNothingDue);
  EXPECT_EQ(script.due(), foundation::ScriptClock::kNothingDue);
  // Written on one thread as the other reads: every value read is one that was written whole.
  std::thread writer([&] {
    for (int i = 1; i <= 20000; ++i) script.setNow(1e9 + i * 0.25);
  });
  double last = 0;
  for (int i = 0; i < 20000; ++i) {
    const double now = server.now();
    ASSERT_TRUE(now == 1234.5 || (now > 1e9 && now >= last)) << now;
    if (now > 1e9) last = now;
  }
  writer.join();
  EXPECT_EQ(server.now(), 1e9 + 5000);
}

TEST(ScriptClock, AFileThatCannotBeMadeIsNoClock) {
  testing_support::TempDir dir;
  foundation::ScriptClock clock;
  EXPECT_FALSE(clock.open(dir.file("missing/folder/clock")));
  EXPECT_FALSE(clock.isOpen());
  clock.setNow(5);  // does nothing
  EXPECT_EQ(clock.now(), 0);
  // The environment names none: none opened.
  unsetenv(foundation::ScriptClock::kEnvironment);
  EXPECT_FALSE(clock.openFromEnvironment());
}

}  // namespace
