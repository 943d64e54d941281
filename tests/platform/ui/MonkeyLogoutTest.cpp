// The switch walk's "logout" word: the logout steps given take the switch's place; without them
// "logout" is a user's name like any other.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Monkey.h"

namespace {

TEST(MonkeyLogoutTest, TheLogoutWordPlaysTheLogoutStepsWhenGiven) {
  ui::MonkeyOptions options;
  options.seed = 3;
  options.switchUsers = {"zhang3:123456", "logout"};
  std::vector<ui::ScriptStep> logout;
  ASSERT_EQ(ui::parseScript("tap 293 455\nwait 0.6\ntap 288 408\n", logout), 0);
  for (bool given : {false, true}) {
    SCOPED_TRACE(given ? "logout steps given" : "no logout steps");
    options.logoutSteps = given ? logout : std::vector<ui::ScriptStep>{};
    int logouts = 0;
    for (int i = 0; i < 10; ++i) {
      const auto steps = ui::switchUserSteps(options, i);
      ASSERT_FALSE(steps.empty());
      const bool isLogout = steps[0].kind != ui::ScriptStepKind::Open ||
                            steps[0].args.at(0) == "logout";
      if (!isLogout) continue;
      ++logouts;
      if (given) {
        ASSERT_EQ(steps.size(), logout.size());
        for (size_t k = 0; k < steps.size(); ++k)
          EXPECT_EQ(ui::scriptLine(steps[k]), ui::scriptLine(logout[k]));
      } else {
        EXPECT_EQ(ui::scriptLine(steps[0]), "open SwitchUser logout");
      }
    }
    // Two users alternate: every other switch is the logout.
    EXPECT_EQ(logouts, 5);
  }
}

}  // namespace
