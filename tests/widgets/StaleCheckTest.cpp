// The judge of the screen invariant "stale": a screen without a current answer some seconds after
// the server answered again is stale; one that keeps asking again while its requests fail is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "core/SessionState.h"
#include "platform/foundation/Clock.h"
#include "platform/ui/Application.h"
#include "widgets/StaleCheck.h"

namespace {

Freshness Lacking(double since, int renewals = 0) {
  return Freshness{false, since, renewals};
}

TEST(StaleJudge, AScreenThatStoppedAskingIsStaleTenSecondsAfterTheServerAnswered) {
  StaleJudge judge;
  // Lost its answer at 100; the server away until it answers at 104.
  EXPECT_EQ(judge.judge(Lacking(100), 101, 50), "");
  EXPECT_EQ(judge.judge(Lacking(100), 103, 50), "");
  EXPECT_EQ(judge.judge(Lacking(100), 104.5, 104), "");
  EXPECT_EQ(judge.judge(Lacking(100), 113.9, 113), "");
  const std::string why = judge.judge(Lacking(100), 114.2, 114);
  EXPECT_NE(why.find("10 s after the server answered again"), std::string::npos) << why;
  EXPECT_NE(why.find("for 14 s"), std::string::npos) << why;
  // An answer taken ends it; the next loss starts the count anew.
  EXPECT_EQ(judge.judge(Freshness{true, 0, 0}, 115, 115), "");
  EXPECT_EQ(judge.judge(Lacking(116), 120, 117), "");
  EXPECT_EQ(judge.judge(Lacking(116), 126.9, 126), "");
  EXPECT_NE(judge.judge(Lacking(116), 127.1, 127), "");
}

TEST(StaleJudge, AScreenThatKeepsAskingAgainOrAServerThatStaysAwayIsNotStale) {
  StaleJudge judge;
  // Every request stalls: a time-out and a back-off apart, at most 9 s, it asks again, for a
  // minute, while the server answers other screens.
  int renewals = 0;
  for (double t = 200; t < 260; t += 0.5) {
    if (static_cast<int>(t - 200) % 9 == 0 && t - static_cast<int>(t) == 0) ++renewals;
    EXPECT_EQ(judge.judge(Lacking(200, renewals), t, t - 0.2), "") << t;
  }
  // The server answers nothing at all: whatever the screen does, it is not to blame.
  StaleJudge away;
  for (double t = 300; t < 400; t += 1) EXPECT_EQ(away.judge(Lacking(300), t, 250), "") << t;
  // A screen that never asked (nothing to show yet) is not judged.
  StaleJudge never;
  EXPECT_EQ(never.judge(Freshness{false, 0, 0}, 500, 499), "");
  EXPECT_EQ(never.judge(Freshness{false, 0, 0}, 600, 599), "");
}

// A screen whose time-out grew against a slow server asks again up to its patience apart: it is
// judged after that, not after the ten seconds, and still judged once it has stopped asking.
TEST(StaleJudge, AScreenThatWaitsLongerForASlowServerIsJudgedAfterItsPatience) {
  StaleJudge judge;
  const Freshness slow{false, 100, 3, 15};
  EXPECT_EQ(judge.judge(slow, 100.2, 99), "");      // asked again at 100.2
  EXPECT_EQ(judge.judge(slow, 101, 100.6), "");     // the server answered something at 100.6
  EXPECT_EQ(judge.judge(slow, 115.5, 115), "");     // 14.9 s after it
  EXPECT_NE(judge.judge(slow, 115.7, 115.5), "");
  StaleJudge quick;
  const Freshness first{false, 100, 0, 9};
  EXPECT_EQ(quick.judge(first, 100.2, 99), "");
  EXPECT_EQ(quick.judge(first, 110.5, 100.6), "");
  EXPECT_NE(quick.judge(first, 110.7, 100.6), "");  // the ten seconds, never less
}

// "fills": a page that asked a question the server answers within 15 s holds its answer 17 s
// later, or has had a part of it answered meanwhile; not judged while it holds one or stopped.
TEST(FillsJudge, APageWithoutItsAnswerPastTheServersLatenessFails) {
  auto asked = [](double since, double part = 0) {
    Freshness f;
    f.asking = true;
    f.askedSince = since;
    f.partAnsweredAt = part;
    return f;
  };
  struct Case {
    const char* name;
    Freshness f;
    double now;
    double notBefore;
    bool fails;
  };
  Freshness held = asked(100);
  held.current = true;
  Freshness stopped = asked(100);
  stopped.asking = false;
  const Case cases[] = {
      {"within the lateness", asked(100), 116.9, 0, false},
      {"past it", asked(100), 117.1, 0, true},
      {"holds its answer", held, 200, 0, false},
      {"stopped asking", stopped, 200, 0, false},
      {"never asked", asked(0), 200, 0, false},
      {"a part answered since", asked(100, 110), 126.9, 0, false},
      {"a part answered long ago", asked(100, 110), 127.1, 0, true},
      {"back from the background since", asked(100), 125, 110, false},
      {"back long ago", asked(100), 128, 110, true},
  };
  for (const Case& c : cases) {
    const std::string why = JudgeFills(c.f, c.now, 15, c.notBefore);
    EXPECT_EQ(!why.empty(), c.fails) << c.name << ": " << why;
  }
  EXPECT_EQ(JudgeFills(asked(100), 500, 0), "");  // not asked of this walk
}

// The invariant as a walk asks it: only now and then (a check looks at a screen at rest only).
// A stay in the background, or a login, that began and ended between two looks still starts the
// count again: the answers on their way were lost with the connections, or dropped.
class FillsInvariantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::Clock::setManual();
    // An earlier test's manual clock ran ahead of this one's start, and so did its returns.
    const double now = foundation::Clock::now();
    advance(std::max({0.0, ForegroundReturnAt() - now, LoginEndedAt() - now}) + 1);
    ASSERT_TRUE(ui::Application::shared().launch(std::make_shared<ui::ApplicationDelegate>()));
    fills_ = FillsInvariant("page", 15, [this] { return std::optional<Freshness>(f_); });
    f_.asking = true;
    f_.askedSince = foundation::Clock::now();
  }
  void TearDown() override {
    ui::Application::shared().terminate();
    foundation::Clock::setReal();
  }
  static void advance(double seconds) { foundation::Clock::advance(seconds); }

  Freshness f_;
  std::function<std::string()> fills_;
};

TEST_F(FillsInvariantTest, AStayInTheBackgroundNoLookSawStartsTheCountAgain) {
  advance(5);
  EXPECT_EQ(fills_(), "");
  ui::Application::shared().enterBackground();
  advance(30);
  ui::Application::shared().enterForeground();
  // The question still the one asked before (the same round asks on); the first look since.
  advance(16);
  EXPECT_EQ(fills_(), "") << "counted from the return";
  advance(2);
  EXPECT_NE(fills_(), "") << "17 s after the return with no answer";
  // While away it judges nothing, however long ago the question was asked.
  ui::Application::shared().enterBackground();
  advance(60);
  EXPECT_EQ(fills_(), "");
  ui::Application::shared().enterForeground();
}

TEST_F(FillsInvariantTest, ALoginNoLookSawStartsTheCountAgain) {
  int owner = 0;
  advance(5);
  ASSERT_TRUE(BeginLogin(&owner, "zhang3"));
  EXPECT_EQ(fills_(), "");
  advance(20);
  EXPECT_EQ(fills_(), "") << "not judged while the login runs";
  EndLogin(&owner);
  advance(16);
  EXPECT_EQ(fills_(), "");
  advance(2);
  EXPECT_NE(fills_(), "");
  // A login begun and ended between two looks.
  f_.askedSince = foundation::Clock::now();
  advance(10);
  ASSERT_TRUE(BeginLogin(&owner, "li4"));
  advance(10);
  EndLogin(&owner);
  advance(16);
  EXPECT_EQ(fills_(), "") << "36 s after it asked, 16 s after the login";
  advance(2);
  EXPECT_NE(fills_(), "");
}

}  // namespace
