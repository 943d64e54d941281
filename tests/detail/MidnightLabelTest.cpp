// One label for one moment: the end of a night's last minute before midnight is the next
// calendar day's 00:00 on the trend chart's cursor and axis, in the tick lists and on the minute
// K-line's date, never "24:00" in one place and "00:00" in another.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "detail/TrendlineView.h"
#include "kline/KLineDraw.h"
#include "panels/DetailTable.h"
#include "panels/FenBiTable.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/RecordingContext.h"

namespace {

uint32_t Packed(int year, int month, int day, int hour, int minute) {
  tagDateMin d{};
  d.Year = static_cast<uint32_t>(year);
  d.Month = static_cast<uint32_t>(month);
  d.Day = static_cast<uint32_t>(day);
  d.Hour = static_cast<uint32_t>(hour);
  d.Minute = static_cast<uint32_t>(minute);
  uint32_t word = 0;
  std::memcpy(&word, &d, sizeof word);
  return word;
}

TEST(MidnightLabel, TheCursorTheAxisTheTicksAndTheKLineReadOneMoment) {
  foundation::setBundleDir(VERDAN_SOURCE_DIR "/resources");
  foundation::Clock::setManual();
  auto chart = TrendlineView::initWithFrame({0, 0, 320, 420});
  // Day sessions and a night from 21:00 to 02:30 (stored a day on: 1260..1590), and a night
  // that ends at midnight.
  struct Night {
    uint16_t times[6];
  };
  for (const Night& n : {Night{{540, 690, 810, 900, 1260, 1590}}, Night{{540, 690, 810, 900, 1260,
                                                                          1440}}}) {
    tagLocalStockData& q = chart->m_stockdata;
    q.market = 7;
    std::strcpy(q.code, "RB1605");
    q.tradetimenum = 3;
    std::memcpy(q.tradetime, n.times, sizeof n.times);
    chart->SetStockInfo(7, 0);
    int minutes = 0;
    for (int p = 0; p < 3; ++p) minutes += n.times[2 * p + 1] - n.times[2 * p];
    chart->m_TradeMinutes = minutes + 1;
    bool midnight = false;
    for (int i = 0; i < chart->m_TradeMinutes; ++i) {
      const std::string t = chart->TlineTimeCalc(i);
      ASSERT_EQ(t.size(), 5u) << i;
      EXPECT_LT(t.substr(0, 2), "24") << "index " << i << " reads " << t;
      if (IndexToTradeMinute(q, i) == 1440) {
        midnight = true;
        EXPECT_EQ(t, "00:00");
      }
    }
    EXPECT_TRUE(midnight);
    // The axis: no time label past the clock's day either.
    gfx::RecordingContext rec(chart->bounds().size);
    chart->drawRect(rec, chart->bounds());
    for (const auto& op : rec.ops("drawText")) {
      if (op.text.size() == 5 && op.text[2] == ':') {
        EXPECT_LT(op.text.substr(0, 2), "24") << op.text;
      }
    }
  }
  chart.reset();
  foundation::Clock::setReal();
  // The ticks' time of that moment and the 5-minute bar that ends on it (the night of 12/04).
  EXPECT_EQ(FenBiTable::CalcTime(0), "00:00");
  EXPECT_EQ(DetailTable::CalcTime(0), "00:00");
  EXPECT_EQ(kline::BarDateText(Packed(2026, 12, 5, 0, 0), true), "12/05 00:00");
}

}  // namespace
