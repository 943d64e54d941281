// Well-formed answers with hostile values, from the test server through the real pager: the
// "no value" mark where an average belongs, prices at the int32 ends, main-force flows and order
// totals at the int64 ends, a cumulative volume jumping between the int64 ends. The chart keeps
// finite, ordered scales, draws only finite coordinates and shows the empty text for the marks.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "detail/TrendTechIndexView.h"
#include "panels/MiniDetailView.h"
#include "panels/PriceDetailPanel.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/ui/Renderer.h"
#include "platform/ui/Touch.h"
#include "tests/detail/DetailClientSupport.h"

namespace {

constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kHostileMin64 = std::numeric_limits<int64_t>::min();
constexpr int64_t kHostileMax64 = std::numeric_limits<int64_t>::max();

bool Finite(double v) {
  return std::isfinite(v);
}

// Every number a drawing handed the context is finite.
::testing::AssertionResult DrewOnlyFinite(const gfx::RecordingContext& rec) {
  for (const gfx::DrawOp& op : rec.ops()) {
    bool ok = true;
    // A text drawn at a point has an unbounded box: only its origin is a coordinate.
    const size_t numbers = op.name == "drawText" ? std::min<size_t>(op.args.size(), 2) : op.args.size();
    for (size_t i = 0; i < numbers; ++i) ok = ok && Finite(op.args[i]);
    for (const gfx::Rect& r : op.rects)
      ok = ok && Finite(r.x()) && Finite(r.y()) && Finite(r.width()) && Finite(r.height());
    for (const gfx::Point& p : op.points) ok = ok && Finite(p.x) && Finite(p.y);
    for (const auto& e : op.path.elements())
      for (const gfx::Point& p : e.points) ok = ok && Finite(p.x) && Finite(p.y);
    if (!ok) return ::testing::AssertionFailure() << op.describe();
  }
  if (rec.ops().empty()) return ::testing::AssertionFailure() << "nothing drawn";
  return ::testing::AssertionSuccess();
}

class HostileValues : public detailtest::DetailClientTest {
 protected:
  // Opens a Shanghai share (600000 unless told) with the values the server was told to send
  // and waits for the chart.
  TrendlineView& OpenChart(const char* code = "600000") {
    code_ = code;
    LoggedIn("30,31,49");
    TrendlineController* pager = Open(code, 1, 2);
    EXPECT_NE(pager, nullptr);
    page_ = pager ? dynamic_cast<RecordingTrendPage*>(pager->pageView(kTagTrendPage)) : nullptr;
    EXPECT_NE(page_, nullptr);
    static TrendChartRecorder none({0, 0, 1, 1});
    if (!page_) return none;
    EXPECT_TRUE(WaitFor([&] { return page_->chart.m_trendnum > 0 && page_->chart.IsDrawTrendLine; }));
    return page_->chart;
  }

  // Has the server push the quote of the open share changed by `change` and waits for the chart
  // to get it.
  void Push(const std::function<void(tagLocalStockData&)>& change) {
    const size_t before = page_->log.quoteFlags.size();
    ASSERT_TRUE(server->setQuoteValues(1, code_, change, true));
    ASSERT_TRUE(WaitFor([&] {
      return page_->log.quoteFlags.size() > before && page_->log.quoteFlags.back() == 2;
    }));
  }

  // The chart's bounds are ordered and its price axis is centred on a finite half-range.
  static void ExpectOrderedScales(const TrendlineView& chart) {
    EXPECT_LE(chart.fMinValue, chart.Yesterday);
    EXPECT_GE(chart.fMaxValue, chart.Yesterday);
    EXPECT_LE(chart.fMinAverage, chart.fMaxAverage);
    EXPECT_LE(chart.fMinZLZJL, chart.fMaxZLZJL);
    EXPECT_LE(chart.fMinZL, 0);
    EXPECT_GE(chart.fMaxZL, 0);
    EXPECT_LE(chart.fMinZJLS, chart.fMaxZJLS);
    EXPECT_LE(chart.fMinKPC, chart.fMaxKPC);
  }

  // Draws the chart with the cursor stepped over every minute, then each indicator of the pane.
  static void ExpectFiniteDrawing(TrendlineView& chart) {
    const double y = chart.BaseYCoor - chart.tViewHeight / 2;
    for (int n = 0; n < chart.m_trendnum; n += 7) Tap(chart, MinuteX(chart, n), y);
    gfx::RecordingContext rec(gfx::Size(320, 480));
    ui::Renderer::drawTree(chart, rec);
    EXPECT_TRUE(DrewOnlyFinite(rec));
    auto pane = TrendTechIndexView::initWithFrame({0, 0, 220, 100});
    pane->setDelegate(std::static_pointer_cast<TrendTechIndexViewDelegate>(chart.sharedAs<TrendlineView>()));
    for (int type = 0; type < kTechIndexCount; ++type) {
      pane->updateDrawIndexType(type);
      pane->reDrawView();
      gfx::RecordingContext paneRec(gfx::Size(220, 100));
      ui::Renderer::drawTree(*pane, paneRec);
      EXPECT_TRUE(DrewOnlyFinite(paneRec)) << "indicator " << type;
    }
  }

  // Each indicator's scale labels (left of its plot) drawn whole at every scale.
  static void ExpectPaneScaleLabelsWhole(TrendlineView& chart) {
    auto pane = TrendTechIndexView::initWithFrame({0, 0, 220, 100});
    pane->setDelegate(
        std::static_pointer_cast<TrendTechIndexViewDelegate>(chart.sharedAs<TrendlineView>()));
    for (int type = 0; type < kTechIndexCount; ++type) {
      pane->updateDrawIndexType(type);
      pane->reDrawView();
      for (double scale : {1.0, 2.0, 3.0}) {
        gfx::ImageContext ic(gfx::Size(220, 100), scale);
        gfx::DrawnTextCollector collector;
        pane->drawRect(ic.context(), pane->bounds());
        for (const gfx::DrawnText& t : collector.drawn()) {
          if (t.image || t.ink.minX() >= pane->_drawStartXCoor * scale) continue;
          EXPECT_TRUE(t.whole.empty()) << "indicator " << type << ": '" << t.whole << "' drawn as '"
                                       << t.text << "' at " << scale;
          for (const gfx::Rect& line : t.lines)
            EXPECT_LE(line.maxX(), t.clip.maxX() + 1) << t.text << " cut at " << scale;
        }
      }
    }
  }

  static double MinuteX(const TrendlineView& chart, int n) {
    return chart.StartXCoor + (n + 0.5) * chart.tViewWidth / (chart.m_TradeMinutes - 1);
  }
  static void Tap(TrendlineView& chart, double x, double y) {
    auto touch = std::make_shared<ui::Touch>(1, nullptr, gfx::Point(x, y), 0);
    chart.touchesBegan({touch}, ui::Event(0));
    chart.touchesEnded({touch}, ui::Event(0));
  }
  static std::string PanelValue(const TrendlineView& chart, int row) {
    PriceDetailPanel* panel = chart.priceDetailPanel();
    return panel && panel->valueLabel(row) ? panel->valueLabel(row)->text() : "";
  }

  RecordingTrendPage* page_ = nullptr;
  std::string code_ = "600000";
};

TEST_F(HostileValues, AverageAndRatioAtTheMarkStayOutOfTheScaleAndShowEmpty) {
  // Every third minute's average (trend id 7) and volume ratio carry the mark.
  server->setTrendValues([](const tagLocalStockData& q, std::vector<tagLocalTrendData>& pts) {
    if (std::strcmp(q.code, "600000") != 0) return;
    for (size_t i = 0; i < pts.size(); i += 3) {
      pts[i].average = kMin32;
      pts[i].lb = kMin32;
    }
  });
  TrendlineView& chart = OpenChart();
  ASSERT_GT(chart.m_trendnum, 3);
  EXPECT_EQ(chart.trendData(0)[0].average, kMin32);  // the mark arrived as it was sent
  ExpectOrderedScales(chart);
  // The scale spans the prices, not the mark: well within the previous close either way.
  EXPECT_GT(chart.fMinAverage, chart.Yesterday / 2);
  EXPECT_GT(chart.fMinValue, chart.Yesterday / 2);
  EXPECT_LT(chart.fMaxValue, chart.Yesterday * 2);
  for (int i = 0; i < chart.m_trendnum; ++i) {
    const int32_t y = chart.trendColorData(0)[i].average;
    ASSERT_LE(y, 0) << i;
    ASSERT_GE(y, -chart.tViewHeight - 1) << i;
  }
  // A marked minute continues the average line of the minute before it.
  EXPECT_EQ(chart.trendColorData(0)[3].average, chart.trendColorData(0)[2].average);

  Tap(chart, MinuteX(chart, 3), chart.BaseYCoor - chart.tViewHeight / 2);
  EXPECT_EQ(PanelValue(chart, 1), "----");  // 均价
  EXPECT_EQ(PanelValue(chart, 3), "----");  // 量比
  Tap(chart, MinuteX(chart, 4), chart.BaseYCoor - chart.tViewHeight / 2);
  EXPECT_NE(PanelValue(chart, 1), "----");

  // The same mark pushed in the quote's average (field 18) joins the last minute.
  Push([](tagLocalStockData& q) { q.average = kMin32; });
  EXPECT_EQ(chart.trendData(0)[chart.m_trendnum - 1].average, kMin32);
  ExpectOrderedScales(chart);
  EXPECT_GT(chart.fMinAverage, chart.Yesterday / 2);
  ExpectFiniteDrawing(chart);
}

TEST_F(HostileValues, PricesAtTheInt32EndsKeepAFiniteAxisCentredOnTheClose) {
  // 600036: the server makes its price alerts from 600000's close.
  ASSERT_TRUE(server->setQuoteValues(
      1, "600036",
      [](tagLocalStockData& q) {
        q.pricedot = 4;  // prices travel unscaled
        q.yesterday = kMax32 - 5;
        q.high = kMax32;
        q.low = kMin32 + 1;
        q.now = kMax32;
      },
      false));
  server->setTrendValues([](const tagLocalStockData& q, std::vector<tagLocalTrendData>& pts) {
    if (std::strcmp(q.code, "600036") != 0) return;
    for (size_t i = 0; i < pts.size(); ++i) {
      pts[i].now = i % 2 ? kMin32 + 1 : kMax32;
      pts[i].average = i % 2 ? kMax32 : kMin32 + 1;
    }
  });
  TrendlineView& chart = OpenChart("600036");
  ASSERT_GT(chart.m_trendnum, 2);
  EXPECT_EQ(chart.Yesterday, kMax32 - 5);
  EXPECT_EQ(chart.trendData(0)[1].now, kMin32 + 1);
  ExpectOrderedScales(chart);
  EXPECT_EQ(chart.fMaxValue, kMax32);
  EXPECT_EQ(chart.fMinValue, kMin32 + 1);
  // Both ends sit inside the price area.
  for (int i = 0; i < 2; ++i) {
    const tagLocalTrendData& c = chart.trendColorData(0)[i];
    EXPECT_LE(c.now, 0);
    EXPECT_GE(c.now, -chart.tViewHeight - 1);
    EXPECT_LE(c.average, 0);
    EXPECT_GE(c.average, -chart.tViewHeight - 1);
  }
  // The price moved to the other end by a push.
  Push([](tagLocalStockData& q) {
    q.now = kMin32 + 1;
    q.average = kMin32 + 1;
  });
  ExpectOrderedScales(chart);
  ExpectFiniteDrawing(chart);
}

TEST_F(HostileValues, MainForceFlowsAndOrderTotalsAtTheInt64EndsKeepOrderedScales) {
  // The flow (trend id 19, sent in 1/10000) at the int32 end, so the chart holds it near
  // -2^31 x 10^4; then the pushed main amounts (field 108) and order totals (field 77) at the
  // int64 ends.
  server->setTrendValues([](const tagLocalStockData& q, std::vector<tagLocalTrendData>& pts) {
    if (std::strcmp(q.code, "600000") != 0) return;
    for (size_t i = 0; i < pts.size(); ++i)
      pts[i].ZLZJL = int64_t{i % 2 ? kMax32 : kMin32 + 1} * 10000;
  });
  TrendlineView& chart = OpenChart();
  ASSERT_GT(chart.m_trendnum, 2);
  EXPECT_LT(chart.fMinZLZJL, -int64_t{kMax32} * 1000);
  ExpectOrderedScales(chart);

  Push([](tagLocalStockData& q) {
    q.MainAmount[0] = kHostileMax64;
    q.MainAmount[1] = kHostileMin64 + 1;
    q.DelegateBuySellInfo[0].volume = kHostileMin64;
    q.DelegateBuySellInfo[1].volume = -1;
  });
  const tagLocalTrendData& last = chart.trendData(0)[chart.m_trendnum - 1];
  EXPECT_EQ(last.ZLZJL, kHostileMax64);  // saturated, not wrapped
  EXPECT_EQ(chart.fMaxZLZJL, kHostileMax64);
  ExpectOrderedScales(chart);

  Push([](tagLocalStockData& q) {
    q.MainAmount[0] = kHostileMin64;  // the mark: no main buying known
    q.MainAmount[1] = kHostileMax64;
    q.DelegateBuySellInfo[0].volume = kHostileMax64;
    q.DelegateBuySellInfo[1].volume = kHostileMin64 + 1;
  });
  EXPECT_EQ(chart.trendData(0)[chart.m_trendnum - 1].ZLZJL, -kHostileMax64);
  EXPECT_EQ(chart.fMaxZL, kHostileMax64);
  ExpectOrderedScales(chart);
  ExpectFiniteDrawing(chart);
}

TEST_F(HostileValues, VolumeJumpingBetweenTheInt64EndsSaturatesTheMinute) {
  TrendlineView& chart = OpenChart();
  ASSERT_GT(chart.m_trendnum, 0);
  // Whatever the opening still has on its way (the quote's own answer) comes first: the client
  // has asked all it asks, and an unchanged push behind those answers has been taken.
  startuptest::WaitForQuietServer(*server);
  Push([](tagLocalStockData&) {});
  const int64_t minuteBefore = chart.trendData(0)[chart.m_trendnum - 1].volume;
  const int64_t cumulativeBefore = chart.oldVolume;
  Push([](tagLocalStockData& q) { q.volume = kHostileMax64; });
  EXPECT_EQ(chart.oldVolume, kHostileMax64);
  // The minute took the whole jump, exactly: it lies within the int64 range.
  EXPECT_EQ(chart.trendData(0)[chart.m_trendnum - 1].volume,
            minuteBefore + (kHostileMax64 - cumulativeBefore));
  // Back down by more than the int64 range: no minute's change (the minute would trade less than
  // nothing), so the day is asked again, and its answer's quote is the base from then on.
  ASSERT_TRUE(server->setQuoteValues(
      1, code_, [](tagLocalStockData& q) { q.volume = kHostileMin64 + 1; }, true));
  ASSERT_TRUE(WaitFor([&] { return chart.oldVolume == kHostileMin64 + 1 && !chart.awaitingPoints(); }));
  startuptest::WaitForQuietServer(*server);
  EXPECT_GE(chart.trendData(0)[chart.m_trendnum - 1].volume, 0);
  ExpectOrderedScales(chart);
  EXPECT_LE(chart.fMinVolume, chart.fMaxVolume);
  Push([](tagLocalStockData& q) { q.volume = kHostileMax64; });
  // The mark says nothing about the volume: the next change counts from the last reading.
  Push([](tagLocalStockData& q) { q.volume = kHostileMin64; });
  EXPECT_EQ(chart.oldVolume, kHostileMax64);

  ExpectPaneScaleLabelsWhole(chart);

  // The rows carousel took each jump as one trade, its lots kept inside their field.
  MiniDetailView* rows = page_->miniDetailView();
  ASSERT_NE(rows, nullptr);
  ASSERT_GE(rows->tickCount(), 1);
  ExpectFiniteDrawing(chart);
  gfx::RecordingContext rec(gfx::Size(320, 480));
  ui::Renderer::drawTree(*page_, rec);
  EXPECT_TRUE(DrewOnlyFinite(rec));
}

// A scale label's text as a number ("-71582.7883", "35.79万", "133.33%").
double ScaleNumber(const std::string& text) {
  char* end = nullptr;
  const double v = std::strtod(text.c_str(), &end);
  const std::string unit = end ? std::string(end) : std::string();
  if (unit.empty() || unit == "%") return v;
  if (unit == "万") return v * 1e4;
  if (unit == "亿") return v * 1e8;
  return std::nan("");
}

// Half the unit of the last place a label shows.
double HalfUnitOf(const std::string& text) {
  const size_t suffix = text.find_first_not_of("-0123456789.");
  const std::string number = text.substr(0, suffix);
  const size_t dot = number.find('.');
  const double places =
      dot == std::string::npos ? 0.0 : static_cast<double>(number.size() - dot - 1);
  return 0.5 * std::pow(10.0, -places) *
         ScaleNumber("1" + (suffix == std::string::npos ? std::string() : text.substr(suffix)));
}

struct ScaleLabels {
  std::vector<std::string> left, right;  // top to bottom
};

// The labels of the chart's two scales as drawn at `scale`, each checked drawn whole: the
// record, which every check of a shot reads, holds no text cut by its box or its clip.
ScaleLabels DrawnScaleLabels(TrendlineView& chart, double scale) {
  gfx::ImageContext ic(chart.bounds().size, scale);
  gfx::DrawnTextCollector collector;
  chart.drawRect(ic.context(), chart.bounds());
  std::vector<std::pair<double, std::string>> left, right;
  const double top = (chart.BaseYCoor - chart.tViewHeight - 10) * scale;
  const double bottom = (chart.BaseYCoor + 4) * scale;
  for (const gfx::DrawnText& t : collector.drawn()) {
    if (t.image || t.ink.minY() < top || t.ink.maxY() > bottom) continue;
    const bool isLeft = t.ink.maxX() <= chart.StartXCoor * scale;
    const bool isRight = t.ink.minX() >= (chart.StartXCoor + chart.tViewWidth) * scale;
    if (!isLeft && !isRight) continue;
    EXPECT_TRUE(t.whole.empty()) << "'" << t.whole << "' drawn as '" << t.text << "' at " << scale;
    for (const gfx::Rect& line : t.lines) {
      EXPECT_GE(line.minX(), t.clip.minX() - 1) << t.text << " cut at " << scale;
      EXPECT_LE(line.maxX(), t.clip.maxX() + 1) << t.text << " cut at " << scale;
    }
    (isLeft ? left : right).emplace_back(t.ink.minY(), t.text);
  }
  std::sort(left.begin(), left.end());
  std::sort(right.begin(), right.end());
  ScaleLabels out;
  for (const auto& [y, text] : left) out.left.push_back(text);
  for (const auto& [y, text] : right) out.right.push_back(text);
  return out;
}

// The six labelled lines from the top: the previous close + t x (3, 2, 1, 0, -1, -2).
std::vector<double> LineValues(const TrendlineView& chart) {
  double h = std::max(std::fabs(static_cast<double>(chart.fMaxValue) - chart.Yesterday),
                      std::fabs(static_cast<double>(chart.fMinValue) - chart.Yesterday));
  if (h <= 0) h = 100;
  std::vector<double> out;
  for (int i = 3; i >= -2; --i) out.push_back(std::trunc(chart.Yesterday + h / 3 * i + 0.5));
  return out;
}

TEST_F(HostileValues, ScaleLabelsAtTheInt32EndsReadTheirOwnLinesWhole) {
  ASSERT_TRUE(server->setQuoteValues(
      1, "600036",
      [](tagLocalStockData& q) {
        q.pricedot = 4;
        q.yesterday = kMax32 - 5;
        q.high = kMax32;
        q.low = kMin32 + 1;
        q.now = kMax32;
      },
      false));
  server->setTrendValues([](const tagLocalStockData& q, std::vector<tagLocalTrendData>& pts) {
    if (std::strcmp(q.code, "600036") != 0) return;
    for (size_t i = 0; i < pts.size(); ++i) pts[i].now = i % 2 ? kMin32 + 1 : kMax32;
  });
  TrendlineView& chart = OpenChart("600036");
  ASSERT_EQ(chart.Yesterday, kMax32 - 5);
  // Portrait (no percentages), then with the percentage scale beside the plot.
  for (int width : {0, 320}) {
    if (width > 0) chart.updateViewWidth(width);
    const std::vector<double> lines = LineValues(chart);
    ScaleLabels first;
    for (double scale : {1.0, 2.0, 3.0}) {
      const ScaleLabels labels = DrawnScaleLabels(chart, scale);
      if (scale > 1) {
        EXPECT_EQ(labels.left, first.left) << "the same labels at every scale";
      }
      first = labels;
    }
    ASSERT_EQ(first.left.size(), lines.size()) << ::testing::PrintToString(first.left);
    for (size_t i = 0; i < lines.size(); ++i) {
      const double shown = ScaleNumber(first.left[i]) * 10000;
      EXPECT_LE(std::fabs(shown - lines[i]), HalfUnitOf(first.left[i]) * 10000 * 1.0001)
          << first.left[i] << " on the line of " << lines[i];
    }
    if (width == 0) {
      EXPECT_TRUE(first.right.empty());
      continue;
    }
    // Each line's percentage over the close: +200%, +133.33%, +66.67%, 0, -66.67%, -133.33%.
    ASSERT_EQ(first.right.size(), 6u) << ::testing::PrintToString(first.right);
    const double t = (lines[0] - lines[3]) / 3;
    for (size_t i = 0; i < 6; ++i) {
      const double expected = (3 - static_cast<double>(i)) * t * 100 / chart.Yesterday;
      EXPECT_LE(std::fabs(ScaleNumber(first.right[i]) - expected),
                HalfUnitOf(first.right[i]) + 0.01)
          << first.right[i] << " for " << expected;
    }
  }
}

TEST_F(HostileValues, AWarrantsEvenlySpacedLinesReadEvenlySpaced) {
  // The warrant 10001 about 0.085, quoted with three places: lines 0.00133 apart read 0.089,
  // 0.088, 0.086, 0.085, 0.084, 0.082 at three.
  ASSERT_TRUE(server->setQuoteValues(
      3, "10001",
      [](tagLocalStockData& q) {
        q.pricedot = 3;
        q.xswsdot = 3;
        q.yesterday = 850;
        q.high = 890;
        q.low = 830;
        q.now = 870;
      },
      false));
  server->setTrendValues([](const tagLocalStockData& q, std::vector<tagLocalTrendData>& pts) {
    if (std::strcmp(q.code, "10001") != 0) return;
    for (size_t i = 0; i < pts.size(); ++i) {
      pts[i].now = i % 3 == 0 ? 890 : i % 3 == 1 ? 830 : 870;
      pts[i].average = 860;
    }
  });
  LoggedIn("30,31,49");
  TrendlineController* pager = Open("10001", 3, 2);
  ASSERT_NE(pager, nullptr);
  auto* page = dynamic_cast<RecordingTrendPage*>(pager->pageView(kTagTrendPage));
  ASSERT_NE(page, nullptr);
  TrendlineView& chart = page->chart;
  ASSERT_TRUE(WaitFor([&] { return chart.m_trendnum > 2 && chart.IsDrawTrendLine; }));
  startuptest::WaitForQuietServer(*server);
  ASSERT_EQ(chart.Yesterday, 850);
  ASSERT_EQ(chart.fMaxValue, 890);
  const ScaleLabels labels = DrawnScaleLabels(chart, 2);
  ASSERT_EQ(labels.left.size(), 6u) << ::testing::PrintToString(labels.left);
  std::vector<double> steps;
  for (size_t i = 1; i < labels.left.size(); ++i)
    steps.push_back(ScaleNumber(labels.left[i - 1]) - ScaleNumber(labels.left[i]));
  const auto [lo, hi] = std::minmax_element(steps.begin(), steps.end());
  EXPECT_GT(*lo, 0) << ::testing::PrintToString(labels.left);
  // One unit of the last place at most between the steps, a fifth of a step.
  EXPECT_LE(*hi - *lo, 0.2 * *lo + 1e-9) << ::testing::PrintToString(labels.left);
  const std::vector<double> lines = LineValues(chart);
  for (size_t i = 0; i < lines.size(); ++i)
    EXPECT_LE(std::fabs(ScaleNumber(labels.left[i]) * 10000 - lines[i]),
              HalfUnitOf(labels.left[i]) * 10000 * 1.0001)
        << labels.left[i];
}

}  // namespace
