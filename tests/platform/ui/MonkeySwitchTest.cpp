// The switch-users walk's steps: an open step naming the user (and the password after its
// colon) and a wait, in a seeded order where no user follows itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/ui/Monkey.h"

namespace {

TEST(MonkeySwitchTest, SeededOrderNeverRepeatsAUserAndReachesEveryOne) {
  for (uint64_t seed : {1ull, 2ull, 7ull, 123456789ull}) {
    ui::MonkeyOptions options;
    options.seed = seed;
    options.switchUsers = {"guest", "zhang3:123456", "li4:654321", "demo01:888888"};
    std::vector<std::string> order;
    for (int i = 0; i < 40; ++i) {
      const auto steps = ui::switchUserSteps(options, i);
      ASSERT_EQ(steps.size(), 2u);
      EXPECT_EQ(steps[0].kind, ui::ScriptStepKind::Open);
      EXPECT_EQ(steps[0].text, "SwitchUser");
      EXPECT_EQ(steps[1].kind, ui::ScriptStepKind::Wait);
      EXPECT_DOUBLE_EQ(steps[1].seconds, options.switchWait);
      const std::string user = steps[0].args.at(0);
      if (user == "guest") {
        EXPECT_EQ(steps[0].args.size(), 1u);
      } else {
        ASSERT_EQ(steps[0].args.size(), 2u);
        EXPECT_EQ(ui::scriptLine(steps[0]).substr(0, 16), "open SwitchUser ");
      }
      if (!order.empty()) {
        EXPECT_NE(user, order.back()) << "seed " << seed << " step " << i;
      }
      order.push_back(user);
    }
    for (const char* user : {"guest", "zhang3", "li4", "demo01"})
      EXPECT_NE(std::find(order.begin(), order.end(), user), order.end()) << seed << " " << user;
    // The same seed, the same order.
    EXPECT_EQ(ui::switchUserSteps(options, 5)[0].args, ui::switchUserSteps(options, 5)[0].args);
  }
  ui::MonkeyOptions none;
  EXPECT_TRUE(ui::switchUserSteps(none, 0).empty());
}

}  // namespace
