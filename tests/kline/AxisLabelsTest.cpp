// The K-line's axes at the value ends: every label is drawn whole (the record of the drawing,
// which the screen checks read, holds no text cut by its box or clip) and reads its line's own
// value; an axis across zero reads 0 there, not the empty mark.
#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "tests/kline/KLineTestSupport.h"

namespace {

using klinetest::Bar;
using klinetest::Day;
using klinetest::Feed;

constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();

// A label's text as a number: "-71582.8", "92.23万亿", "46K".
double Parse(const std::string& text) {
  char* end = nullptr;
  double v = std::strtod(text.c_str(), &end);
  const std::string unit = end ? std::string(end) : std::string();
  static const std::pair<const char*, double> kUnits[] = {
      {"亿亿", 1e16}, {"万亿", 1e12}, {"亿", 1e8}, {"万", 1e4}, {"K", 1e3},
      {"M", 1e6},     {"B", 1e9},     {"T", 1e12}, {"", 1}};
  for (const auto& [name, size] : kUnits)
    if (unit == name) return v * size;
  return std::nan("");
}

// Half the unit of the last place a text shows ("214748" 0.5, "92.2万亿" 0.05e12).
double HalfUnit(const std::string& text) {
  const size_t suffix = text.find_first_not_of("-0123456789.");
  const std::string number = text.substr(0, suffix);
  const size_t dot = number.find('.');
  const size_t places = dot == std::string::npos ? 0 : number.size() - dot - 1;
  const double unit =
      Parse("1" + (suffix == std::string::npos ? std::string() : text.substr(suffix)));
  return 0.5 * std::pow(10.0, -static_cast<double>(places)) * unit;
}

class AxisLabels : public klinetest::ChartTest {
 protected:
  // The texts drawn left of the chart, top to bottom, checked whole in the record at every scale.
  std::vector<std::string> AxisTexts(KLineModuleView& view) {
    std::vector<std::string> texts;
    for (double scale : {1.0, 2.0, 3.0}) {
      const gfx::Size size = view.bounds().size;
      gfx::ImageContext ic(size, scale);
      gfx::DrawnTextCollector collector;
      view.drawRect(ic.context(), view.bounds());
      std::vector<std::pair<double, std::string>> left;
      for (const gfx::DrawnText& t : collector.drawn()) {
        if (t.image || t.ink.minX() >= view.kStartXCoor * scale) continue;
        EXPECT_TRUE(t.whole.empty())
            << "'" << t.whole << "' drawn as '" << t.text << "' at " << scale;
        for (const gfx::Rect& line : t.lines) {
          EXPECT_GE(line.minX(), t.clip.minX() - 1) << t.text << " at " << scale;
          EXPECT_LE(line.maxX(), t.clip.maxX() + 1) << t.text << " at " << scale;
        }
        left.emplace_back(t.ink.minY(), t.text);
      }
      std::sort(left.begin(), left.end());
      std::vector<std::string> now;
      for (const auto& [y, text] : left) now.push_back(text);
      if (scale > 1) {
        EXPECT_EQ(now, texts) << "the same labels at every scale";
      }
      texts = now;
    }
    return texts;
  }
  // The price axis' lines, bottom up, in 1/10000.
  static std::vector<double> Lines(const KLineModuleView& view) {
    std::vector<double> lines;
    const double step = (static_cast<double>(view.fMaxValue) - view.fMinValue) / 6;
    for (int i = 0; i <= 6; ++i) lines.push_back(std::trunc(view.fMinValue + step * i + 0.5));
    return lines;
  }
  static void ExpectLabelsAreTheirLines(const KLineModuleView& view) {
    const std::vector<std::string> texts = view.axisPriceTexts();
    const std::vector<double> lines = Lines(view);
    ASSERT_EQ(texts.size(), lines.size());
    for (size_t i = 0; i < texts.size(); ++i) {
      ASSERT_FALSE(texts[i].empty()) << "line " << i;
      EXPECT_NE(texts[i], "----") << "line " << i;
      const double shown = Parse(texts[i]);
      ASSERT_FALSE(std::isnan(shown)) << texts[i];
      EXPECT_LE(std::fabs(shown - lines[i] / 10000), HalfUnit(texts[i]) * 1.0001)
          << texts[i] << " for " << lines[i];
    }
  }
};

TEST_F(AxisLabels, VolumesAtTheInt64EndReadWholeInALargerUnit) {
  // 万科A's volume at the int64 end (lots of 100), portrait and landscape.
  auto portrait = KLineModuleView::initPortrait({0, 0, 320, 380});
  portrait->m_stockdata = chart->m_stockdata;
  for (KLineModuleView* view : {chart.get(), portrait.get()}) {
    std::vector<tagLocalKData> bars = klinetest::Series(30);
    bars.back().volume = kMax64;
    Feed(*view, bars, 1);
    const std::vector<std::string> texts = AxisTexts(*view);
    // The volume axis' top and middle, below the seven prices.
    ASSERT_GE(texts.size(), 9u) << ::testing::PrintToString(texts);
    const double top = Parse(texts[texts.size() - 2]), middle = Parse(texts.back());
    EXPECT_NEAR(top, 92233720368547758.0, HalfUnit(texts[texts.size() - 2]) * 1.0001)
        << texts[texts.size() - 2];
    EXPECT_NEAR(middle, 46116860184273879.0, HalfUnit(texts.back()) * 1.0001) << texts.back();
    ExpectLabelsAreTheirLines(*view);
  }
}

TEST_F(AxisLabels, PricesAtTheInt32EndsReadWholeAndTheirOwnValue) {
  // 招商银行 with prices at the int32 ends, four places.
  chart->m_stockdata.pricedot = 4;
  std::vector<tagLocalKData> bars = klinetest::Series(30);
  bars[10].high = kMax32;
  bars[20].low = -kMax32;
  Feed(*chart, bars, 1);
  const std::vector<std::string> texts = AxisTexts(*chart);
  ASSERT_GE(texts.size(), 7u);
  ExpectLabelsAreTheirLines(*chart);
  EXPECT_EQ(chart->pricesNotShown(), "");
}

TEST_F(AxisLabels, AnAxisAcrossZeroReadsZeroThere) {
  // Lows below zero (a spread, a hostile bar): the middle line is 0, a value like any other.
  std::vector<tagLocalKData> bars = klinetest::Series(30);
  bars[5].low = -120000;  // -12.00
  bars[6].high = 120000;  // the lines at -12, -8, ..., 12
  for (auto& b : bars) b.high = std::min(b.high, 120000), b.low = std::max(b.low, -120000);
  Feed(*chart, bars, 1);
  ASSERT_EQ(chart->fMinValue, -120000);
  ASSERT_EQ(chart->fMaxValue, 120000);
  const std::vector<std::string> texts = chart->axisPriceTexts();
  ASSERT_EQ(texts.size(), 7u);
  EXPECT_EQ(texts[3], "0.00");
  EXPECT_EQ(texts[0], "-12.00");
  EXPECT_EQ(texts[6], "12.00");
  EXPECT_EQ(chart->pricesNotShown(), "");
  ExpectLabelsAreTheirLines(*chart);
}

TEST_F(AxisLabels, EvenlySpacedLinesReadEvenlySpaced) {
  // A Hong Kong warrant about 0.085 quoted with three places: lines 0.00133 apart read 0.085,
  // 0.086, 0.088, 0.089 at three (steps of 1 and 2); at four they step evenly.
  chart->m_stockdata.pricedot = 3;
  chart->m_stockdata.market = 3;
  std::vector<tagLocalKData> bars;
  for (int i = 0; i < 30; ++i) bars.push_back(Bar(Day(i), 850, 930, 850, 890));
  Feed(*chart, bars, 1);
  const std::vector<std::string> texts = chart->axisPriceTexts();
  ASSERT_EQ(texts.size(), 7u);
  std::vector<double> steps;
  for (size_t i = 1; i < texts.size(); ++i) steps.push_back(Parse(texts[i]) - Parse(texts[i - 1]));
  const auto [lo, hi] = std::minmax_element(steps.begin(), steps.end());
  EXPECT_GT(*lo, 0) << ::testing::PrintToString(texts);
  EXPECT_LE(*hi - *lo, 0.2 * *lo + 1e-9) << ::testing::PrintToString(texts);
  ExpectLabelsAreTheirLines(*chart);
}

}  // namespace
