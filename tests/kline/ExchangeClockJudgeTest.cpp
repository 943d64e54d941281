// The check that no date and time shown is later than the clock judges a K-line's times by the
// clock of its security's exchange: Tokyo's runs an hour ahead of the market's.
#include <cstring>
#include <string>

#include "platform/graphics/Font.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Label.h"
#include "tests/kline/KLineTestSupport.h"

namespace {

using ExchangeClockJudge = klinetest::WindowedChartTest;

TEST_F(ExchangeClockJudge, ATimeIsLaterOnlyThanItsOwnExchangesClock) {
  struct Case {
    uint8_t market;
    const char* code;
    std::string shown;
    bool later;
  };
  OpenWindow(480);
  window->addSubview(chart);
  auto label = ui::Label::create({150, 120, 140, 20});
  label->setFont(gfx::Font::systemFont(14));
  label->setTextColor(gfx::Color::white());
  chart->addSubview(label);
  ui::InvariantOptions options;
  options.scale = 2;
  options.marketClock = 202612101045;  // 11:45 in Tokyo, where N225's morning ends at 11:30
  for (const Case& c :
       {Case{10, "N225", "12/10 11:30", false}, Case{10, "N225", "12/10 11:50", true},
        Case{1, "600000", "12/10 11:30", true}, Case{1, "600000", "12/10 10:45", false},
        Case{10, "DJI", "12/10 10:45", true}, Case{10, "DJI", "12/09 21:40", false}}) {
    chart->m_stockdata.market = c.market;
    std::memset(chart->m_stockdata.code, 0, sizeof chart->m_stockdata.code);
    std::strncpy(chart->m_stockdata.code, c.code, sizeof chart->m_stockdata.code - 1);
    label->setText(c.shown);
    bool later = false;
    for (const std::string& f : ui::screenInvariantFailures(options))
      later = later || f.find("' shows " + c.shown) != std::string::npos;
    EXPECT_EQ(later, c.later) << c.code << " " << c.shown;
  }
}

}  // namespace
