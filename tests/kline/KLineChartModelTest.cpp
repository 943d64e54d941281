// The chart's series, window and scale as data arrives: loads, pushes, gestures, periods, the
// indicator choice and the limits a server's counts and prices must not break.
#include <fstream>
#include <sstream>

#include "tests/kline/KLineTestSupport.h"

namespace {

using klinetest::Bar;
using klinetest::Day;
using klinetest::Feed;
using klinetest::Head;
using klinetest::Series;

using KLineChartModel = klinetest::ChartTest;

// Checks the chart's model through the shared fixture, which gives each test a fresh landscape
// chart with its own documents folder and a new save.cfg. Feed writes a head counting the given
// bars and passes it to SetKlineArray: flag 1 loads a whole series, flag 2 pushes bars into it,
// and any other flag is ignored. The tests then read the chart's public window, scale and label
// fields. The redraw counter shows whether a call asked for drawing at all.
TEST_F(KLineChartModel, CreationLaysOutTheLandscapeFrame) {
  EXPECT_EQ(chart->kNumOfView, 42);
  EXPECT_FLOAT_EQ(chart->kViewWidth, 426);
  // The price area's base line sits at two thirds of the 254-point height, less 14 points.
  EXPECT_FLOAT_EQ(chart->BaseYCoor, 254 * 2 / 3.f - 14);
  EXPECT_FLOAT_EQ(chart->fIndexYScale, chart->BaseYCoor + 29);
  EXPECT_EQ(chart->StartIndex, -1);
  EXPECT_EQ(chart->KCircleType, 1);
  EXPECT_EQ(chart->_weightType, 1);
  EXPECT_EQ(chart->MAArgument2->text(), "MA10");
  EXPECT_TRUE(chart->timeLandscapeLabel->isHidden());
}

TEST_F(KLineChartModel, ALoadSnapsTheWindowToTheNewestBars) {
  Feed(*chart, Series(30), 1);
  // With 30 bars, fewer than the 42 a window holds, the window runs from the newest bar (index 29)
  // to the oldest (index 0).
  EXPECT_EQ(chart->StartIndex, 29);
  EXPECT_EQ(chart->EndIndex, 0);
  EXPECT_EQ(chart->IsDrawKLine, 1);
  Feed(*chart, Series(196), 1);
  EXPECT_EQ(chart->StartIndex, 195);
  // 196 bars: the window ends at the newest bar, index 195, and begins 42 bars back at 195 − 41 =
  // 154.
  EXPECT_EQ(chart->EndIndex, 154);
  EXPECT_EQ(chart->KDataArray.size(), 196u);
  EXPECT_EQ(chart->endDateTime->text(), kline::BarDateText(Day(154), false));

  // A load of no bars keeps the drawn series.
  const int before = chart->redrawRequests;
  Feed(*chart, {}, 1);
  EXPECT_EQ(chart->KDataArray.size(), 196u);
  EXPECT_EQ(chart->StartIndex, 195);
  EXPECT_EQ(chart->redrawRequests, before);
}

TEST_F(KLineChartModel, PushesReplaceTheNewestBarOrAppendAndShiftTheWindow) {
  std::vector<tagLocalKData> bars = Series(50);
  Feed(*chart, bars, 1);
  // 50 bars: 49 − 41 = 8.
  ASSERT_EQ(chart->EndIndex, 8);

  tagLocalKData same = bars.back();
  same.close = 123400;
  same.high = 130000;
  // A push with the newest bar's date replaces that bar in place. The maximum is taken again from
  // the new high.
  Feed(*chart, {same}, 2);
  ASSERT_EQ(chart->KDataArray.size(), 50u);
  EXPECT_EQ(chart->KDataArray.back().close, 123400);
  EXPECT_EQ(chart->EndIndex, 8);
  EXPECT_FLOAT_EQ(chart->fMaxValue, 130000);

  const tagLocalKData next = Bar(Day(50), 100000, 101000, 99000, 100500);
  Feed(*chart, {next}, 2);
  ASSERT_EQ(chart->KDataArray.size(), 51u);
  EXPECT_EQ(chart->KDataArray.back().Date, Day(50));
  EXPECT_EQ(chart->StartIndex, 50);
  // An appended bar moves both ends by one: newest index 50, oldest shown 50 − 41 = 9.
  EXPECT_EQ(chart->EndIndex, 9);

  // [same date, next date]: the newest bar is replaced and one appended.
  tagLocalKData again = next;
  again.close = 99500;
  Feed(*chart, {again, Bar(Day(51), 99500, 99600, 99000, 99100)}, 2);
  ASSERT_EQ(chart->KDataArray.size(), 52u);
  EXPECT_EQ(chart->KDataArray[50].close, 99500);
  EXPECT_EQ(chart->KDataArray[51].Date, Day(51));
  // 52 bars: 51 − 41 = 10.
  EXPECT_EQ(chart->EndIndex, 10);

  // Other data flags do nothing.
  Feed(*chart, Series(3), 0);
  Feed(*chart, Series(3), 3);
  EXPECT_EQ(chart->KDataArray.size(), 52u);
}

TEST_F(KLineChartModel, APushOfTheBarsAsTheyAreHeldRedrawsNothingAndMovesNoWindow) {
  // A market at rest (a night, a close) pushes its newest bar again and again.
  std::vector<tagLocalKData> bars = Series(80);
  Feed(*chart, bars, 1);
  // A hand-set window of 61 − 20 + 1 = 42 bars away from the newest. CalcArguments rescales it so
  // the check below starts from a settled state.
  chart->EndIndex = 20;
  chart->StartIndex = 61;
  chart->CalcArguments();
  const int redraws = chart->redrawRequests;
  // Five pushes identical to the held bar must neither draw nor snap the window to the newest bar.
  for (int i = 0; i < 5; ++i) Feed(*chart, {bars.back()}, 2);
  EXPECT_EQ(chart->redrawRequests, redraws);
  EXPECT_EQ(chart->KDataArray.size(), 80u);
  EXPECT_EQ(chart->EndIndex, 20);
  EXPECT_EQ(chart->StartIndex, 61);
  // A bar older than the newest, and the newest again beside it: nothing either.
  Feed(*chart, {bars[70], bars.back()}, 2);
  EXPECT_EQ(chart->redrawRequests, redraws);
  EXPECT_EQ(chart->KDataArray.size(), 80u);

  // One figure of it changed: drawn, and the window follows the newest bar as before.
  tagLocalKData moved = bars.back();
  moved.close += 100;
  Feed(*chart, {moved}, 2);
  EXPECT_GT(chart->redrawRequests, redraws);
  EXPECT_EQ(chart->KDataArray.back().close, moved.close);
  // The same bar with a next one: the next is appended.
  const int before = chart->redrawRequests;
  Feed(*chart, {moved, Bar(Day(80), 100000, 101000, 99000, 100500)}, 2);
  EXPECT_GT(chart->redrawRequests, before);
  ASSERT_EQ(chart->KDataArray.size(), 81u);
  EXPECT_EQ(chart->KDataArray.back().Date, Day(80));
}

TEST_F(KLineChartModel, APushDuringAGestureChangesTheBarsButNotTheWindow) {
  Feed(*chart, Series(100), 1);
  chart->EndIndex = 20;
  chart->StartIndex = 61;
  chart->CalcArguments();
  const float max = chart->fMaxValue;
  const float scale = chart->YValueScale;
  // bIsOperation marks a gesture in progress.
  chart->bIsOperation = 1;
  const int redraws = chart->redrawRequests;
  Feed(*chart, {Bar(Day(100), 500000, 600000, 400000, 550000)}, 2);
  EXPECT_EQ(chart->KDataArray.size(), 101u);
  EXPECT_EQ(chart->KDataArray.back().high, 600000);
  EXPECT_EQ(chart->EndIndex, 20);
  EXPECT_EQ(chart->StartIndex, 61);
  EXPECT_EQ(chart->fMaxValue, max);
  EXPECT_EQ(chart->YValueScale, scale);
  // No redraw is asked for while the finger is down, even though a bar was appended.
  EXPECT_EQ(chart->redrawRequests, redraws);
  chart->bIsOperation = 0;
  Feed(*chart, {Bar(Day(101), 100000, 100000, 100000, 100000)}, 2);
  // Once the gesture ends, the next push snaps the window back: 102 bars, newest index 101.
  EXPECT_EQ(chart->StartIndex, 101);
}

TEST_F(KLineChartModel, AQuoteWithFlagZeroEmptiesTheSeriesAndPeriodsClearOnlyOnChange) {
  Feed(*chart, Series(60), 1);
  tagLocalStockData q{};
  q.pricedot = 3;
  // Flag 1 only stores the quote; the bars stay.
  chart->SetDataInfo(q, 1);
  EXPECT_EQ(chart->KDataArray.size(), 60u);
  EXPECT_EQ(chart->m_stockdata.pricedot, 3);
  chart->SetDataInfo(q, 0);
  EXPECT_TRUE(chart->KDataArray.empty());
  EXPECT_TRUE(chart->KSourceDataArray.empty());
  EXPECT_EQ(chart->StartIndex, -1);
  // Flag 0 clears both arrays and resets the window to its starting state.
  EXPECT_EQ(chart->EndIndex, 0);

  Feed(*chart, Series(60), 1);
  chart->iRulerIndex = 40;
  // Setting the period already in use (1 by default) keeps the bars but drops the ruler.
  chart->SetTimeCircle(1);
  EXPECT_EQ(chart->KDataArray.size(), 60u);
  EXPECT_EQ(chart->iRulerIndex, -1);
  chart->SetTimeCircle(5);
  EXPECT_TRUE(chart->KDataArray.empty());
  EXPECT_TRUE(chart->KSourceDataArray.empty());
  EXPECT_EQ(chart->IsDrawKLine, 0);
  EXPECT_EQ(chart->getTimeCircle(), 5);
  // A new period clears the data and leaves StartIndex at 0, not −1 as on creation or on a flag-0
  // quote.
  EXPECT_EQ(chart->StartIndex, 0);
}

TEST_F(KLineChartModel, TheIndicatorChoiceIsStoredAndRedrawsOnlyThePane) {
  const int32_t macd[3] = {12, 26, 9};
  // The three MACD parameters land in IndexArray. The type is also stored globally and written to
  // save.cfg.
  chart->SetStockTechTypeDraw(1, macd, 3);
  EXPECT_EQ(chart->iIndexType, 1);
  EXPECT_EQ(chart->IndexArray[1], 26);
  EXPECT_EQ(GetKLineIndexType(), 1);
  // Only the indicator pane is asked to redraw: the full 480-point width, from 10 points above
  // fIndexYScale.
  EXPECT_EQ(chart->lastRedrawRect, chart->paneRect());
  EXPECT_EQ(chart->paneRect(),
            gfx::Rect(0, chart->fIndexYScale - 10, 480, chart->fIndexHeight + 10));
  std::ifstream file(std::filesystem::path(documents_) / "save.cfg");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_NE(text.str().find("KLineIndexType=1"), std::string::npos) << text.str();

  // A null list with count 0 changes only the type and leaves the stored parameters as they were.
  chart->SetStockTechTypeDraw(0, nullptr, 0);
  EXPECT_EQ(chart->IndexArray[0], 12);
  EXPECT_EQ(chart->IndexArray[2], 9);
  EXPECT_EQ(GetKLineIndexType(), 0);
  // Never more than the four parameters.
  const int32_t many[6] = {1, 2, 3, 4, 5, 6};
  // Six values given, but only the first four are copied.
  chart->SetStockTechTypeDraw(3, many, 6);
  EXPECT_EQ(chart->IndexArray[3], 4);
}

TEST_F(KLineChartModel, AHeadCountingMoreThan400BarsTakesOnly400) {
  std::vector<tagLocalKData> area = Series(kKLineCapacity);
  const std::vector<uint8_t> head = Head(500);
  // The head claims 500 bars but the area holds kKLineCapacity. The count is clamped to 400, so
  // the newest index is 399.
  chart->SetKlineArray(area.data(), head.data(), 1);
  EXPECT_EQ(chart->KDataArray.size(), 400u);
  EXPECT_EQ(chart->StartIndex, 399);
  chart->SetKlineArray(area.data(), head.data(), 2);
  EXPECT_LE(chart->KDataArray.size(), 400u);
  // A short head is no count at all.
  chart->SetKlineArray(area.data(), nullptr, 1);
  EXPECT_EQ(chart->KDataArray.size(), 400u);
}

TEST_F(KLineChartModel, FiveHundredNewDatesKeep400BarsAndAScrolledWindowOnItsBars) {
  Feed(*chart, Series(300), 1);
  // 300 loaded plus 500 new dates makes 800. The 400 cap keeps only the newest, Day(400) to
  // Day(799).
  for (int i = 0; i < 500; ++i) Feed(*chart, {Bar(Day(300 + i), 100000, 100100, 99900, 100050)}, 2);
  ASSERT_EQ(chart->KDataArray.size(), 400u);
  EXPECT_EQ(chart->KDataArray.front().Date, Day(400));
  EXPECT_EQ(chart->KDataArray.back().Date, Day(799));
  EXPECT_EQ(chart->StartIndex, 399);
  // 399 − 41 = 358.
  EXPECT_EQ(chart->EndIndex, 358);

  // Scrolled back during a gesture: the same bars stay in the window as the oldest drop out.
  chart->bIsOperation = 1;
  chart->EndIndex = 100;
  chart->StartIndex = 141;
  chart->iRulerIndex = 1;
  const uint32_t oldest = chart->KDataArray[100].Date;
  // Two new dates push out the two oldest bars. A scrolled window during a gesture therefore moves
  // down by two (100→98, 141→139), so it still shows the same dates. The ruler is reset to −1.
  Feed(*chart,
       {Bar(Day(800), 100000, 100100, 99900, 100050), Bar(Day(801), 100000, 100100, 99900, 100050)},
       2);
  ASSERT_EQ(chart->KDataArray.size(), 400u);
  EXPECT_EQ(chart->EndIndex, 98);
  EXPECT_EQ(chart->StartIndex, 139);
  EXPECT_EQ(chart->KDataArray[chart->EndIndex].Date, oldest);
  EXPECT_EQ(chart->iRulerIndex, -1);
  EXPECT_NO_FATAL_FAILURE(Draw());
}

TEST_F(KLineChartModel, AFlatWindowHasScaleZeroAndWildValuesStayFinite) {
  std::vector<tagLocalKData> flat(10, Bar(0, 100000, 100000, 100000, 100000));
  for (int i = 0; i < 10; ++i) flat[i].Date = Day(i);
  Feed(*chart, flat, 1);
  // High equals low across the window, so the price range is zero and so is the scale.
  EXPECT_EQ(chart->YValueScale, 0.f);
  const auto recp = Draw();
  const gfx::RecordingContext& rec = *recp;
  // Every candle body sits on the bottom line.
  const auto paths = rec.ops("strokePath");
  bool sawBody = false;
  for (const auto& op : paths) {
    if (op.color != chart->candleColors().red) continue;
    // The first red stroke holds the candles (the volume bars come later).
    if (sawBody) break;
    for (const auto& e : op.path.elements()) {
      // The body found at this x must start on the base line, truncated to an int.
      if (e.type == gfx::PathElementType::MoveTo && e.points[0].x == 50) {
        EXPECT_EQ(e.points[0].y, static_cast<int>(chart->BaseYCoor));
        sawBody = true;
      }
    }
  }
  EXPECT_TRUE(sawBody);

  // Extreme prices and volumes from a server: drawing stays defined.
  std::vector<tagLocalKData> wild = {
      Bar(Day(0), INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX, INT64_MAX),
      Bar(Day(1), INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT64_MIN),
      Bar(Day(2), 0, 0, 0, 0, -5)};
  // Extreme prices and volumes with opposite signs, loaded as one series.
  Feed(*chart, wild, 1);
  tagLocalWeightData w{};
  w.date = static_cast<int32_t>(Day(1));
  w.sgs = INT32_MAX;
  w.pgs = INT32_MAX;
  w.pgj = INT32_MIN;
  // One event whose share figures are at the int32 limits, so every weighting type below meets
  // overflowing arithmetic.
  chart->setTagLocalWeightData(&w, 1);
  for (int type = 0; type <= 3; ++type) {
    chart->updateWeightType(type);
    EXPECT_NO_FATAL_FAILURE(Draw());
  }
}

TEST_F(KLineChartModel, EventsAreCappedAndFloatSharesFollowTheBarDate) {
  std::vector<tagLocalWeightData> events(250);
  chart->setTagLocalWeightData(events.data(), 250);
  // 250 events are cut to 200.
  EXPECT_EQ(chart->_weightDays, 200);
  chart->setTagLocalWeightData(events.data(), -3);
  // A negative count stores none.
  EXPECT_EQ(chart->_weightDays, 0);

  chart->m_stockdata.ltgb = 9000;
  const tagLocalKData early = Bar(20150105, 1, 1, 1, 1);
  // With no events, the float shares come from the quote's ltgb.
  EXPECT_EQ(chart->getCurrentLTGB(early), 9000);  // no events
  tagLocalWeightData e[3] = {};
  e[0].date = 20150301;
  e[0].sgs = 10000;
  e[0].ltgb = 5000;
  e[1].date = 20150401;  // no share change: never counts
  e[1].ltgb = 1;
  e[2].date = 20150601;
  e[2].hl = 300;
  e[2].ltgb = 7000;
  // Only an event that changes shares (sgs or hl non-zero) counts. e[0] and e[2] count.
  chart->setTagLocalWeightData(e, 3);
  // A bar before every counting event takes the earliest one's figure. Otherwise the bar takes the
  // latest counting event on or before its date.
  EXPECT_EQ(chart->getCurrentLTGB(early), 5000);                      // before all: the earliest
  EXPECT_EQ(chart->getCurrentLTGB(Bar(20150301, 1, 1, 1, 1)), 5000);  // on the event day
  EXPECT_EQ(chart->getCurrentLTGB(Bar(20150501, 1, 1, 1, 1)), 5000);  // between
  EXPECT_EQ(chart->getCurrentLTGB(Bar(20151201, 1, 1, 1, 1)), 7000);  // after the last
  e[0].sgs = 0;
  e[2].hl = 0;
  // Clearing sgs and hl leaves no event that counts.
  chart->setTagLocalWeightData(e, 3);
  EXPECT_EQ(chart->getCurrentLTGB(early), 9000);  // none counts: the quote's
}

}  // namespace
