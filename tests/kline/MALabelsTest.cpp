// The MA labels against the lines drawn, on the test server's share with every kind of ex-rights
// event: in every weight type, for windows all along the series and the ruler on every bar or
// none, each label reads the value of its line where the line is drawn at that bar; and the
// portrait page draws the landscape chart's default averages, so both give a day one figure.
#include <cmath>
#include <string>
#include <vector>

#include "tests/kline/KLineTestSupport.h"

namespace {

using MALabels = klinetest::ServerTest;

struct Shown {
  int checked = 0;
  int wrong = 0;
  std::string first;
};

// The y of the line in `colour` at x (an end of one of its segments) between `top` and `bottom`
// (the price area: a pane's lines may share the colour), or NaN when none is there.
double LineYAt(const gfx::RecordingContext& rec, const gfx::Color& colour, double x, double top,
               double bottom) {
  auto in = [&](gfx::Point p) { return p.y >= top && p.y <= bottom; };
  for (const auto& op : rec.ops()) {  // (read in place: ops("strokePath") copies each path)
    if (op.name != "strokePath" || op.color != colour) continue;
    const auto& e = op.path.elements();
    for (size_t i = 0; i + 1 < e.size(); ++i) {
      if (e[i].type != gfx::PathElementType::MoveTo ||
          e[i + 1].type != gfx::PathElementType::LineTo)
        continue;
      if (!in(e[i].points[0]) || !in(e[i + 1].points[0])) continue;
      if (std::fabs(e[i].points[0].x - x) < 0.01) return e[i].points[0].y;
      if (std::fabs(e[i + 1].points[0].x - x) < 0.01) return e[i + 1].points[0].y;
    }
  }
  return NAN;
}

// Draws the chart and compares each label with its line at the bar the labels read.
void Compare(KLineModuleView& chart, Shown& out, const std::string& where) {
  gfx::RecordingContext rec(chart.bounds().size);
  chart.drawRect(rec, chart.bounds());
  const int bar = chart.iRulerIndex >= 0 ? chart.iRulerIndex : chart.StartIndex;
  const double x = chart.kStartXCoor + chart.kWidth / 2 +
                   (bar - chart.EndIndex) * (chart.kWidth + chart.kLineSpace);
  const gfx::Color colours[3] = {KLineModuleView::MA5Color(), KLineModuleView::MA10Color(),
                                 KLineModuleView::MA20Color()};
  const ui::Label* labels[3] = {chart.MAArgument1.get(), chart.MAArgument2.get(),
                                chart.MAArgument3.get()};
  for (int k = 0; k < 3; ++k) {
    const double y =
        LineYAt(rec, colours[k], x, chart.BaseYCoor - chart.kViewHeight, chart.BaseYCoor);
    if (std::isnan(y)) continue;  // no line drawn at that bar
    const double drawn = chart.fMinValue + (chart.BaseYCoor - y) / chart.YValueScale;
    const std::string text = labels[k]->text();
    const size_t colon = text.find(": ");
    ++out.checked;
    // The label shows the price to its decimals: within half a step of the last digit shown.
    const double shown = colon == std::string::npos ? NAN : std::stod(text.substr(colon + 2));
    const size_t dot = text.find('.', colon);
    const int decimals = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
    const double tolerance = 0.5 * std::pow(10.0, -decimals) * 10000 + 1;
    if (std::isnan(shown) || std::fabs(shown * 10000 - drawn) > tolerance) {
      if (++out.wrong == 1)
        out.first = where + " bar " + std::to_string(bar) + ": \"" + text + "\" beside a line at " +
                    std::to_string(drawn / 10000);
    }
  }
}

TEST_F(MALabels, EveryLabelReadsItsLineInEveryWeightTypeAndWindow) {
  const tagLocalStockData q = Quote(1, "600000");
  const klinetest::KLineAnswer answer = KLines(q, 1);
  ASSERT_FALSE(answer.events.empty());
  FeedAnswer(*chart, q, answer);
  const int n = static_cast<int>(chart->KDataArray.size());
  ASSERT_GT(n, 100);
  const int view = chart->StartIndex - chart->EndIndex + 1;
  const int32_t params[3] = {9, 3, 3};
  for (int type : {kWeightNone, kWeightMarkOnly, kWeightForward, kWeightBackward}) {
    chart->updateWeightType(type);
    // The volume pane, and KDJ, whose lines share the averages' colours.
    chart->SetStockTechTypeDraw(type % 2 == 0 ? 0 : 2, params, 3);
    Shown shown;
    // Windows as drags leave them, from the oldest bars to the newest.
    for (int end = 0; end + view <= n; end += 7) {
      chart->EndIndex = end;
      chart->StartIndex = end + view - 1;
      for (int ruler = -1; ruler < view; ruler += ruler < 0 ? 1 : 3) {
        chart->iRulerIndex = ruler < 0 ? -1 : end + ruler;
        Compare(*chart, shown, "type " + std::to_string(type) + " window " + std::to_string(end));
      }
    }
    EXPECT_GT(shown.checked, 500) << "type " << type;
    EXPECT_EQ(shown.wrong, 0) << "of " << shown.checked << ", first: " << shown.first;
  }
}

// The price the line in `colour` stands at over `bar`, or NaN where no segment ends there.
double LinePriceAt(KLineModuleView& chart, const gfx::RecordingContext& rec,
                   const gfx::Color& colour, int bar) {
  const double x = chart.kStartXCoor + chart.kWidth / 2 +
                   (bar - chart.EndIndex) * (chart.kWidth + chart.kLineSpace);
  const double y = LineYAt(rec, colour, x, chart.BaseYCoor - chart.kViewHeight, chart.BaseYCoor);
  return chart.fMinValue + (chart.BaseYCoor - y) / chart.YValueScale;
}

// The portrait page and the landscape chart (in its default, "除权") given the same day bars and
// events: at the days around the bonus they read the same labels, their lines stand at the same
// prices and both break at the event bar; on the newest day the labels give the mean of the
// closes restated on today's basis, summed here on their own.
TEST_F(MALabels, PortraitAndLandscapeGiveADayTheSameAveragesAcrossAnExRightsGap) {
  const tagLocalStockData q = Quote(1, "600000");
  const klinetest::KLineAnswer answer = KLines(q, 1);
  ASSERT_FALSE(answer.events.empty());
  FeedAnswer(*chart, q, answer);
  auto portrait = KLineModuleView::initPortrait({0, 0, 320, 314});
  FeedAnswer(*portrait, q, answer);
  ASSERT_EQ(chart->_weightType, kWeightMarkOnly);
  const int n = static_cast<int>(chart->KDataArray.size());
  ASSERT_EQ(static_cast<int>(portrait->KDataArray.size()), n);
  // An event that changes prices, on the day of bar j.
  auto marks = [&](const tagLocalWeightData& e, int j) {
    return HasWeightChange(e) &&
           static_cast<uint32_t>(e.date) == chart->KDataArray[static_cast<size_t>(j)].Date;
  };
  // The newest bar that carries one.
  int eventBar = -1;
  for (int j = n - 1; j >= 0 && eventBar < 0; --j)
    for (const auto& e : answer.events)
      if (marks(e, j)) eventBar = j;
  ASSERT_GE(eventBar, 25) << "the share's bars hold no event with 25 days before it";
  ASSERT_LT(eventBar, n - 1);

  const struct {
    const char* day;
    int bar;
  } cases[] = {
      {"20 days before the event", eventBar - 20},
      {"the day before the event", eventBar - 1},
      {"the event day", eventBar},
      {"the day after the event", eventBar + 1},
      {"the newest day", n - 1},
  };
  const gfx::Color colours[3] = {KLineModuleView::MA5Color(), KLineModuleView::MA10Color(),
                                 KLineModuleView::MA20Color()};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.day);
    gfx::RecordingContext land(chart->bounds().size), port(portrait->bounds().size);
    for (auto* v : {chart.get(), portrait.get()}) {
      v->StartIndex = std::min(n - 1, std::max(c.bar, eventBar) + 2);
      v->EndIndex = std::max(0, v->StartIndex - 30);
      v->iRulerIndex = c.bar;
      v->drawRect(v == chart.get() ? land : port, v->bounds());
    }
    Shown lines;
    Compare(*portrait, lines, "portrait");
    EXPECT_EQ(lines.wrong, 0) << lines.first;
    const ui::Label* a[3] = {chart->MAArgument1.get(), chart->MAArgument2.get(),
                             chart->MAArgument3.get()};
    const ui::Label* b[3] = {portrait->MAArgument1.get(), portrait->MAArgument2.get(),
                             portrait->MAArgument3.get()};
    for (int k = 0; k < 3; ++k) {
      EXPECT_EQ(a[k]->text(), b[k]->text());
      const double l = LinePriceAt(*chart, land, colours[k], c.bar);
      const double p = LinePriceAt(*portrait, port, colours[k], c.bar);
      // Both break at the event bar: no segment reaches it; elsewhere the same price (to the
      // pixel rounding of the two scales).
      if (c.bar == eventBar) {
        EXPECT_TRUE(std::isnan(l) && std::isnan(p)) << "MA line " << k << " across the event";
      } else {
        ASSERT_FALSE(std::isnan(l) || std::isnan(p)) << "MA line " << k << " missing";
        EXPECT_NEAR(l, p, 0.02 * std::max(l, p)) << "MA line " << k;
      }
    }
  }
  // The newest MA20: closes before the event restated on today's basis (every later event too).
  int64_t sum = 0;
  for (int j = n - 20; j < n; ++j) {
    int32_t close = chart->KDataArray[static_cast<size_t>(j)].close;
    for (int i = n - 1; i > j; --i)
      for (const auto& e : answer.events)
        if (marks(e, i)) close = WeightPriceForward(close, e, q);
    sum += close;
  }
  EXPECT_EQ(portrait->MAArgument3->text(),
            "MA20: " + portrait->priceText(static_cast<int32_t>((sum + 10) / 20)));
}

}  // namespace
