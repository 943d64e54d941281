// The indicator period file as the landscape screen loads and rewrites it, faulty files among
// them, and the period tool bar with the screen as its delegate.
#include <filesystem>
#include <fstream>

#include "kline/KlineToolBar.h"
#include "kline/LandscapeKline.h"
#include "kline/TechIndexParams.h"
#include "platform/foundation/PropertyList.h"
#include "tests/kline/KLineTestSupport.h"

namespace {

using kline::ParamStore;

// Fixture that writes hand-built XML property list text straight over the store's saved file, so
// each test can shape the faulty files it loads.
class ParamFile : public klinetest::ChartTest {
 protected:
  void Write(const std::string& text) { std::ofstream(ParamStore::savedPath()) << text; }
  static std::string Plist(const std::string& root) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + root +
           "</plist>\n";
  }
  static std::string Dict(const std::string& entries) { return "<dict>" + entries + "</dict>"; }
  // One dictionary entry whose key is the integer's index as text ("0", "1", ...); the value is
  // passed as text so a test can write values out of range.
  static std::string Int(int key, const std::string& value) {
    return "<key>" + std::to_string(key) + "</key><integer>" + value + "</integer>";
  }
};

// With no saved file, load gives the bundle's table and creates nothing; the first apply writes
// every row, the untouched ones included (row 4's "0" reads the bundle's 14).
TEST_F(ParamFile, TheBundleGivesTheDefaultsAndAnApplyWritesAllFiveRows) {
  ParamStore store;
  store.load();
  EXPECT_EQ(store.defaults, kline::BuiltInParams());
  EXPECT_EQ(store.table, kline::BuiltInParams());
  EXPECT_FALSE(std::filesystem::exists(ParamStore::savedPath()));
  const int32_t rsi[3] = {5, 10, 20};
  ASSERT_TRUE(store.apply(2, rsi, 3));
  const auto file = foundation::PropertyList::readFile(ParamStore::savedPath());
  ASSERT_TRUE(file.ok());
  ASSERT_EQ(file.value.size(), 5u);
  EXPECT_EQ(file.value.at(2)["1"].toInt(), 10);
  EXPECT_EQ(file.value.at(4)["0"].toInt(), 14);
  ParamStore later;
  later.load();
  EXPECT_EQ(later.table[2][2], 20);
  // Defaults always stay the bundle's: row 2 reads 20 from the file, but its default is still 24.
  EXPECT_EQ(later.defaults[2][2], 24);
}

// Row 0 reads 0, 500, 7: the first two fall back to the bundle's 12 and 26, and 7 is kept. Row 2
// has no key "1", so it takes the bundle's 12 and keeps its 20.
TEST_F(ParamFile, FaultyFilesLoadAsDecided) {
  const std::string good4 = Dict(Int(0, "9") + Int(1, "3") + Int(2, "3"));
  // Values 0 and 500 and a missing key: the bundle's values there, the others taken.
  Write(Plist("<array>" + Dict(Int(0, "0") + Int(1, "500") + Int(2, "7")) + good4 +
              Dict(Int(0, "5") + Int(2, "20") + "<key>extra</key><string>kept</string>") + good4 +
              Dict(Int(0, "30")) + "</array>"));
  ParamStore store;
  store.load();
  EXPECT_EQ(store.table[0][0], 12);
  EXPECT_EQ(store.table[0][1], 26);
  EXPECT_EQ(store.table[0][2], 7);
  EXPECT_EQ(store.table[2][1], 12);
  EXPECT_EQ(store.table[2][2], 20);
  EXPECT_EQ(store.table[4][0], 30);
  // A rewrite keeps the keys it does not edit.
  const int32_t cci[1] = {40};
  // The rewrite starts from the dictionaries it read, so row 2's unknown "extra" key survives
  // beside the edited row 4.
  ASSERT_TRUE(store.apply(4, cci, 1));
  const auto file = foundation::PropertyList::readFile(ParamStore::savedPath());
  EXPECT_EQ(file.value.at(2)["extra"].toString(), "kept");
  EXPECT_EQ(file.value.at(4)["0"].toInt(), 40);

  // Four dictionaries keep their rows (they were all dropped for the bundle list), the fifth row
  // the bundle's; a text as root or bytes that are no list: the bundle list.
  kline::ParamTable fourRows = kline::BuiltInParams();
  // The fourth column of every row is 0 in both the file and the bundle, so it is written out here
  // too.
  for (int i = 0; i < 4; ++i) fourRows[static_cast<size_t>(i)] = {9, 3, 3, 0};
  const std::pair<std::string, kline::ParamTable> cases[] = {
      {Plist("<array>" + good4 + good4 + good4 + good4 + "</array>"), fourRows},
      {Plist("<array>" + good4 + "<string>x</string>" + good4 + "</array>"),
       {{{9, 3, 3, 0}, {9, 3, 3, 0}, {9, 3, 3, 0}, {6, 12, 24, 0}, {14, 0, 0, 0}}}},
      {Plist("<string>MACD</string>"), kline::BuiltInParams()},
      {std::string("\x00\x01garbage", 9), kline::BuiltInParams()}};
  // After any of these loads, an apply followed by a fresh load reads the new MACD value, and row
  // 1 still gives 9.
  for (const auto& [bad, expected] : cases) {
    Write(bad);
    ParamStore again;
    again.load();
    EXPECT_EQ(again.table, expected);
    // The next apply writes a well-formed file.
    const int32_t macd[3] = {10, 20, 5};
    ASSERT_TRUE(again.apply(0, macd, 3));
    ParamStore reread;
    reread.load();
    EXPECT_EQ(reread.table[0][1], 20);
    EXPECT_EQ(reread.table[1][0], 9);
  }
}

// Records what the tool bar sends and runs the screen's handling of it.
class ToolBarHost : public KlineToolBarDelegate {
 public:
  void TimeframeCircle(uint16_t command) override { commands.push_back(command); }
  // Codes in the order the tool bar sent them.
  std::vector<uint16_t> commands;
};

// Eight buttons 40 wide, so button 7 starts at 7 × 40 = 280. Buttons 0–6 stay disabled until
// SetButtonStatus runs.
TEST_F(ParamFile, TheToolBarSendsPeriodCodesAndSettings) {
  auto bar = KlineToolBar::initWithFrame({0, 0, 320, 40});
  ToolBarHost host;
  bar->setDelegate(&host);
  EXPECT_DOUBLE_EQ(bar->m_button[3]->frame().width(), 40);
  EXPECT_DOUBLE_EQ(bar->m_button[7]->frame().x(), 280);
  for (int i = 0; i < 7; ++i) EXPECT_FALSE(bar->m_button[static_cast<size_t>(i)]->isEnabled());
  bar->SetButtonStatus();
  EXPECT_FALSE(bar->m_button[0]->isEnabled());
  EXPECT_TRUE(bar->m_button[6]->isEnabled());
  // Buttons 6, 4 and 5 send codes 5, 6 and 7: the button index and the code differ.
  bar->m_button[6]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);  // 60分钟
  bar->m_button[4]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);  // 15分钟
  bar->m_button[5]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);  // 30分钟
  const gfx::Point slider = bar->_menuBarSlideBg->center();
  // The settings button sends 10001 on each press and leaves the slider where it was.
  bar->m_button[7]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  bar->m_button[7]->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_EQ(host.commands, (std::vector<uint16_t>{5, 6, 7, 10001, 10001}));
  EXPECT_EQ(bar->_menuBarSlideBg->center(), slider);
  // The button pressed last, for code 7, is the one left disabled.
  EXPECT_FALSE(bar->m_button[5]->isEnabled());
  EXPECT_EQ(bar->m_button[6]->currentTitle(), "60分钟");
}

// Codes 1–7 set the period and post their names; the ex-rights group keeps its selection
// throughout. 10001 toggles the settings menu, and code 8 posts nothing, so the count stays at 7.
TEST_F(ParamFile, TheScreenRunsToolBarCodesWithoutTouchingTheExRightsGroup) {
  auto screen = std::make_shared<LandscapeKline>();
  screen->view();
  std::vector<std::string> posted;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, "TrendCommand", [&](const foundation::Notification& n) {
        posted.push_back(n.userInfo["Command_ID"].toString());
      });
  const char* names[8] = {"", "Day", "Week", "Month", "5Min", "60Min", "15Min", "30Min"};
  for (uint16_t code = 1; code <= 7; ++code) {
    screen->TimeframeCircle(code);
    EXPECT_EQ(screen->getTimeCircle(), code);
    EXPECT_EQ(posted.back(), names[code]);
  }
  EXPECT_EQ(screen->_groupBarCircle->selSubItemIndex(1), 1);
  EXPECT_EQ(screen->_groupBarCircle->selSubItemIndex(0), 0);
  screen->TimeframeCircle(10001);
  EXPECT_FALSE(screen->settingsMenu->isHidden());
  screen->TimeframeCircle(10001);
  EXPECT_TRUE(screen->settingsMenu->isHidden());
  screen->TimeframeCircle(8);
  EXPECT_EQ(posted.size(), 7u);
  // A stored pane 9 selects no item and stays stored.
  SetKLineIndexType(9);
  auto other = std::make_shared<LandscapeKline>();
  other->view();
  EXPECT_EQ(other->klineView->iIndexType, 0);
  EXPECT_EQ(GetKLineIndexType(), 9);
  EXPECT_FALSE(other->settingsMenu->_noParamLabel->isHidden());
  // The observer's closure holds `posted` by reference, so it must be removed before this test's
  // locals go away.
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
}

}  // namespace
