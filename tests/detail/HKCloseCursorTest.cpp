// The trend cursor dragged past the chart's right end stands on the day's last minute and shows
// its close, in Hong Kong (its day ends at 16:00, the right edge itself) as in Shanghai.
#include <memory>
#include <string>

#include "core/QuoteFormat.h"
#include "detail/TimeLabel.h"
#include "panels/PriceDetailPanel.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "tests/detail/DetailClientSupport.h"

namespace {

struct ClosingDay {
  uint8_t market;
  const char* code;
  const char* close;  // the bubble's time at the day's last minute
};

class CloseCursor : public detailtest::DetailClientTest,
                    public ::testing::WithParamInterface<ClosingDay> {
 protected:
  void SetUp() override {
    DetailClientTest::SetUp();
    server->stop();
    auto o = testserver::ServerOptions::Ephemeral();
    o.date = 20261210;
    o.minute = 16 * 60 + 5;  // a standing market after Hong Kong's close
    server = std::make_unique<testserver::TestServer>(o);
    ASSERT_TRUE(server->start());
  }

  static void Drag(TrendlineView& chart, const std::vector<double>& xs, double y) {
    auto touch = std::make_shared<ui::Touch>(1, nullptr, gfx::Point(xs.front(), y), 0);
    chart.touchesBegan({touch}, ui::Event(0));
    for (double x : xs) {
      touch->update(ui::TouchPhase::Moved, gfx::Point(x, y), 0);
      chart.touchesMoved({touch}, ui::Event(0));
    }
    chart.touchesEnded({touch}, ui::Event(0));
  }
  static std::string PanelValue(const TrendlineView& chart, int row) {
    PriceDetailPanel* panel = chart.priceDetailPanel();
    return panel && panel->valueLabel(row) ? panel->valueLabel(row)->text() : "";
  }
};

TEST_P(CloseCursor, ADragPastTheRightEndShowsTheLastMinuteAndItsClose) {
  const ClosingDay& day = GetParam();
  LoggedIn("30,31,49");
  TrendlineController* pager = Open(day.code, day.market, 2);
  ASSERT_NE(pager, nullptr);
  auto* page = dynamic_cast<RecordingTrendPage*>(pager->pageView(kTagTrendPage));
  ASSERT_NE(page, nullptr);
  TrendlineView& chart = page->chart;
  ASSERT_TRUE(WaitFor([&] { return chart.m_trendnum > 0 && chart.IsDrawTrendLine; }));
  startuptest::WaitForQuietServer(*server);
  advance(0.2);
  const int last = chart.m_trendnum - 1;
  ASSERT_EQ(chart.m_trendnum, chart.m_TradeMinutes) << "a whole day";
  const tagLocalTrendData close = chart.trendData(0)[last];
  const int decimals =
      chart.m_stockdata.xswsdot != 0 ? chart.m_stockdata.xswsdot : chart.m_stockdata.pricedot;
  const std::string closeText = FormatPriceString(close.now, 8, decimals, close.now);
  const double right = chart.StartXCoor + chart.tViewWidth;
  const double y = chart.BaseYCoor - chart.tViewHeight / 2;
  // From the middle of the day out past the right end, in steps of a few points, and in steps
  // finer than a minute near the end: whichever move comes last inside, the cursor ends on the
  // last minute.
  for (double stride : {7.0, 3.0, 0.6}) {
    std::vector<double> xs;
    for (double x = chart.StartXCoor + chart.tViewWidth / 2; x < right + 30; x += stride)
      xs.push_back(x);
    Drag(chart, xs, y);
    EXPECT_EQ(chart._touchIndex, last) << "stride " << stride;
    EXPECT_EQ(PanelValue(chart, 0), closeText) << "stride " << stride;
    ASSERT_NE(chart.timeLabel(), nullptr);
    EXPECT_EQ(chart.timeLabel()->timelabel()->text(), day.close) << "stride " << stride;
    EXPECT_LE(chart.iRulerIndex, right);
  }
  // A tap near the right edge reaches the close too; one at the middle of the day leaves it.
  Drag(chart, {chart.StartXCoor + chart.tViewWidth / 2}, y);
  EXPECT_LT(chart._touchIndex, last);
  Drag(chart, {right - 0.2}, y);
  EXPECT_EQ(chart._touchIndex, last);
  EXPECT_EQ(PanelValue(chart, 0), closeText);
  // Dragged back past the left edge, the cursor stands on the first minute.
  std::vector<double> back;
  for (double x = right; x > chart.StartXCoor - 20; x -= 0.6) back.push_back(x);
  Drag(chart, back, y);
  EXPECT_EQ(chart._touchIndex, 0);
  // A tap on the scale beside the plot, however it wavers, hides the panel: no drag held there.
  ASSERT_TRUE(chart.IsShowPriceDetailPanel);
  Drag(chart, {chart.StartXCoor - 12, chart.StartXCoor - 10, chart.StartXCoor - 11}, y);
  EXPECT_FALSE(chart.IsShowPriceDetailPanel);
  EXPECT_EQ(chart.iRulerIndex, -1);
}

INSTANTIATE_TEST_SUITE_P(Markets, CloseCursor,
                         ::testing::Values(ClosingDay{3, "00700", "16:00"},
                                           ClosingDay{3, "00015", "16:00"},
                                           ClosingDay{1, "600000", "15:00"}));

}  // namespace
