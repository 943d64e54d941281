// A shot's JSON carries whatever text a screen drew: bytes that are no UTF-8 (a stored name, a
// server's text) are replaced, never an abort of the run that writes it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/graphics/Context.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Screen.h"

namespace {

TEST(ShotJson, TextThatIsNoUtf8IsReplacedAndTheRestKept) {
  ui::Screen::main().setHeight(480);
  gfx::DrawnTextCollector collector;
  const std::string texts[] = {"\xff\xfe" "name", "cut \xe6\x88", "\xc0\xaf", "平安银行"};
  double y = 10;
  for (const std::string& text : texts) {
    gfx::DrawnText drawn;
    drawn.text = text;
    drawn.ink = gfx::Rect(10, y, 80, 20);
    drawn.clip = gfx::Rect(0, 0, 320, 480);
    drawn.lines = {drawn.ink};
    drawn.color = gfx::Color(0, 0, 0, 1);
    gfx::DrawnTextCollector::note(drawn);
    y += 30;
  }
  std::string json;
  ASSERT_NO_THROW(json = ui::shotJson(collector, 1.0));
  const auto shot = nlohmann::json::parse(json);
  ASSERT_EQ(shot["texts"].size(), 4u);
  EXPECT_EQ(shot["texts"][0]["text"], "\xef\xbf\xbd\xef\xbf\xbd" "name");
  EXPECT_EQ(shot["texts"][1]["text"].get<std::string>().substr(0, 4), "cut ");
  EXPECT_EQ(shot["texts"][3]["text"], "平安银行");
}

}  // namespace
