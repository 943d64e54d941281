// A shot's JSON carries whatever text a screen drew: bytes that are no UTF-8 (a stored name) are
// replaced; they aborted the run that wrote it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/graphics/Context.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Screen.h"

TEST(ShotJson, TextThatIsNoUtf8IsReplacedAndTheRestKept) {
  ui::Screen::main().setHeight(480);
  gfx::DrawnTextCollector collector;
  const gfx::Rect ink(10, 10, 80, 20);
  gfx::DrawnTextCollector::note(
      {"\xff\xfe"
       "name \xe6\x88",
       ink,
       gfx::Rect(0, 0, 320, 480),
       false,
       {ink},
       gfx::Color(0, 0, 0, 1),
       {}});
  std::string json;
  ASSERT_NO_THROW(json = ui::shotJson(collector, 1.0));
  EXPECT_EQ(nlohmann::json::parse(json)["texts"][0]["text"],
            "\xef\xbf\xbd\xef\xbf\xbd"
            "name \xef\xbf\xbd");
}
