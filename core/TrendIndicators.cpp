/*
 * Computes what the intraday indicator sub-chart shows, apart from drawing it. OfferedTechIndexes
 * picks the indicator list for a security. CalcZLDXLines turns one day's cumulative main-force
 * direction into two smoothed rows and a range that contains 0. TechIndexCursorPoint chooses the
 * point the cursor reads. MakeTechIndexTexts then formats the scale labels (each with shorter
 * fallback forms) and the cursor texts for one indicator from the bounds record, the raw point and
 * the ZLDX lines.
 */
#include "core/TrendIndicators.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/CoreText.h"
#include "core/ScaleText.h"
#include "core/ValueMath.h"

namespace {

// Half of a sum, truncated toward zero; taken in double so that two large bounds cannot
// overflow before the halving.
int64_t Half(int64_t a, int64_t b) {
  // Half(7, 0) is 3 and Half(-7, 0) is -3. The cut-offs at ±9.2e18 sit inside the int64 range, so
  // the final cast is always defined, and Half(INT64_MAX, INT64_MAX) gives INT64_MAX.
  const double v = (static_cast<double>(a) + static_cast<double>(b)) / 2;
  if (v >= 9.2e18) return std::numeric_limits<int64_t>::max();
  if (v <= -9.2e18) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

std::string Printf(const char* format, double value) {
  char buf[64];
  // Output longer than 63 characters is cut by snprintf.
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

constexpr QuoteColor kVolumeColor{238, 236, 129, 255};

}  // namespace

const char* TechIndexTitle(int type) {
  static const char* const kTitles[kTechIndexCount] = {"成交量",     "成交额",   "量比",
                                                       "分时主力",   "资金流速", "总买卖",
                                                       "主力资金流", "开平仓",   "持仓量"};
  // Any type outside 0..8 gets the empty string rather than an out-of-bounds read.
  return type >= 0 && type < kTechIndexCount ? kTitles[type] : "";
}

std::vector<int32_t> OfferedTechIndexes(int market, int stockType, bool lacksRight30) {
  // The tests run in this order and the first match wins, so a market of either special type
  // ignores the stock type and the right flag.
  if (IsMarketType5610(market)) return {kTechVolume};
  if (IsMarketType467(market)) return {kTechVolume, kTechAmount, kTechKPC, kTechCCL};
  if (lacksRight30) return {kTechVolume, kTechAmount, kTechLB};
  if (stockType == 1 || market == 9)
    return {kTechVolume, kTechAmount, kTechLB, kTechMMZL, kTechZLZJL};
  return {kTechVolume, kTechAmount, kTechLB, kTechZLDX, kTechZJLS, kTechMMZL};
}

void CalcZLDXLines(const tagLocalTrendData* day, int count, ZLDXLines* out) {
  if (!out) return;
  // The rows and range are zeroed first, so a null `day` yields all-zero lines and a 0..0 range.
  std::memset(out->rows, 0, sizeof out->rows);
  out->maxValue = out->minValue = 0;
  if (!day) return;
  // The count comes from the chart's values (and, for an earlier day, from the trading periods
  // on the wire): the rows hold one day block and no more.
  const int n = std::clamp(count, 0, kTrendCapacity);
  // Point 0 is read and written even when `count` is 0 or less; the range stays 0..0 in that case.
  const int32_t x0 = day[0].LJZLDX;
  out->rows[0][0] = out->rows[1][0] = x0;
  double a = x0, b = x0;
  for (int i = 1; i < n; ++i) {
    const double x = day[i].LJZLDX;
    // Each row blends the previous value with the new point, with weights that sum to 1. For
    // example, x0 = 100 and x1 = 400 give a = 66.67 + 133.33 = 200 and b = 81.82 + 72.73 = 154.55
    // before RoundScaled.
    a = a * 4 / 6 + 2 * x / 6;
    b = b * 9 / 11 + 2 * x / 11;
    out->rows[0][i] = RoundScaled(a, 1);
    out->rows[1][i] = RoundScaled(b, 1);
  }
  if (n > 0) {
    // The range starts at x0 and spans every stored value of both rows over the n points.
    int64_t hi = x0, lo = x0;
    for (int r = 0; r < 2; ++r)
      for (int i = 0; i < n; ++i) {
        hi = std::max<int64_t>(hi, out->rows[r][i]);
        lo = std::min<int64_t>(lo, out->rows[r][i]);
      }
    out->maxValue = hi;
    out->minValue = lo;
  }
  // The range is stretched to reach 0, so hi 500 and lo 200 become 500..0, and hi -50 with lo -300
  // becomes 0..-300.
  if (out->minValue > 0) {
    out->minValue = 0;
  } else if (out->maxValue < 0) {
    out->maxValue = 0;
  }
}

int TechIndexCursorPoint(const _TECHINDEX_CALC_VLAUE& v) {
  int k = v.nTouchIndex;
  // -1 means no cursor. The last point is then the last trading minute while nTouchPhase is
  // non-zero, otherwise the last trend point. With nTrendNum 0 this gives -1, which falls back to
  // 0.
  if (k == -1) k = v.nTouchPhase != 0 ? v.nTradeMinutes - 1 : v.nTrendNum - 1;
  return k < 0 || k >= kTrendCapacity ? 0 : k;
}

TechIndexTexts MakeTechIndexTexts(int type, const _TECHINDEX_CALC_VLAUE& v,
                                  const tagLocalStockData& stock, const tagLocalTrendData& point,
                                  const ZLDXLines& lines, int k) {
  const uint8_t market = stock.market;
  const auto volume = [&](int64_t value) {
    return FormatVolumeString(market, value, stock.unit, 6);
  };
  const auto amount = [&](int64_t value) { return FormatAmountString(market, value, 100, 6); };
  // The forms of a scale label, the text itself first: a box too narrow for it shows a shorter.
  const auto forms = [](const std::string& text, std::vector<std::string> shorter) {
    shorter.erase(std::remove(shorter.begin(), shorter.end(), text), shorter.end());
    shorter.insert(shorter.begin(), text);
    return shorter;
  };
  const auto volumeForms = [&](int64_t value) {
    return forms(volume(value), scaletext::VolumeTexts(market, value, stock.unit));
  };
  const auto amountForms = [&](int64_t value) {
    // Amounts count in hundreds; Hong Kong's volumes are not divided by the lot.
    const int64_t hundreds =
        vmath::IsMark(value) ? value
                             : static_cast<int64_t>(std::llround(static_cast<double>(value) / 100));
    return forms(amount(value), market == 3 ? scaletext::VolumeTexts(market, hundreds, 1)
                                            : scaletext::VolumeTexts(market, value, 100));
  };
  const auto numberForms = [&](const std::string& text, double value) {
    return forms(text, scaletext::NumberTexts(value, 2));
  };
  const auto ratio = [](int64_t value) {
    // A clamped 64-bit ratio prints at the int32 end, which is why ratioForms handles out-of-range
    // values separately.
    return FormatRateString(
        static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                 std::numeric_limits<int32_t>::max())),
        2);
  };
  // A ratio beyond the int32 range reads its own value, not the range's end.
  const auto ratioForms = [&](int64_t value) {
    const double x = static_cast<double>(value) / 10000;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return scaletext::NumberTexts(x, 2);
    return numberForms(ratio(value), x);
  };
  // Only the ZLDX rows are indexed by k, so a cursor point out of range reads point 0 or the last
  // stored point instead of overrunning.
  k = std::clamp(k, 0, kTrendCapacity - 1);
  TechIndexTexts t;
  switch (type) {
    case kTechVolume:
      t.top = volume(v.fMaxVolume);
      // The volume-type scales start at 0, so the middle label is half the maximum; for example,
      // fMaxVolume 1001 gives 500.
      t.middle = volume(Half(v.fMaxVolume, 0));
      t.topForms = volumeForms(v.fMaxVolume);
      t.middleForms = volumeForms(Half(v.fMaxVolume, 0));
      t.cursor = {{"VOL: " + volume(point.volume), 10, kVolumeColor}};
      break;
    case kTechAmount:
      t.top = amount(v.fMaxAmount);
      t.middle = amount(Half(v.fMaxAmount, 0));
      t.topForms = amountForms(v.fMaxAmount);
      t.middleForms = amountForms(Half(v.fMaxAmount, 0));
      t.cursor = {{"AMT: " + amount(point.amount), 10, kVolumeColor}};
      break;
    case kTechLB:
      t.topForms = ratioForms(v.fMaxLB);
      t.middleForms = ratioForms(Half(v.fMaxLB, 0));
      // The label shown is the first of its forms, which is the full text unless the value lies
      // beyond the int32 range.
      t.top = t.topForms.front();
      t.middle = t.middleForms.front();
      t.cursor = {{"量比: " + ratio(point.lb), 10, kVolumeColor}};
      break;
    case kTechZLDX:
      // The middle label is the midpoint of the range, shown divided by 100; a range of -300..500
      // prints "1.00".
      t.middle = Printf("%.2f", (static_cast<double>(lines.minValue) + lines.maxValue) / 2 / 100);
      t.middleForms =
          numberForms(t.middle, (static_cast<double>(lines.minValue) + lines.maxValue) / 2 / 100);
      t.title = "主力动向";
      t.cursor = {{Printf("x1: %.2f", lines.rows[0][k] / 100.0), 50, {255, 255, 0, 255}},
                  {Printf("x2: %.2f", lines.rows[1][k] / 100.0), 115, {255, 0, 255, 255}}};
      break;
    case kTechZJLS:
      // Summed wide: two speeds near the int32 limits must not wrap into a wrong middle label.
      t.middle = Printf("%.2f", (static_cast<double>(v.fMaxZJLS) + v.fMinZJLS) / 2 / 100);
      t.middleForms =
          numberForms(t.middle, (static_cast<double>(v.fMaxZJLS) + v.fMinZJLS) / 2 / 100);
      t.title = "资金流速";
      t.cursor = {{Printf("B: %.2f", point.BUY_CASH_SPEED / 100.0), 50, {255, 102, 0, 255}},
                  {Printf("S: %.2f", point.SELL_CASH_SPEED / 100.0), 115, {102, 204, 255, 255}}};
      break;
    case kTechMMZL:
      // These indicators can go negative, so the middle label is the midpoint of the maximum and
      // minimum, not half the maximum.
      t.middle = volume(Half(v.fMaxZL, v.fMinZL));
      t.middleForms = volumeForms(Half(v.fMaxZL, v.fMinZL));
      t.title = "总买卖";
      t.cursor = {{"B: " + volume(point.WBZL), 40, {255, 0, 0, 255}},
                  {"S: " + volume(point.WSZL), 110, {0, 255, 0, 255}}};
      break;
    case kTechZLZJL:
      t.middle = amount(Half(v.fMaxZLZJL, v.fMinZLZJL));
      t.middleForms = amountForms(Half(v.fMaxZLZJL, v.fMinZLZJL));
      t.title = "资金流";
      t.cursor = {{amount(point.ZLZJL), 40, kColorWhite}};
      break;
    case kTechKPC:
      t.top = volume(v.fMaxKPC);
      t.middle = volume(Half(v.fMaxKPC, v.fMinKPC));
      t.topForms = volumeForms(v.fMaxKPC);
      t.middleForms = volumeForms(Half(v.fMaxKPC, v.fMinKPC));
      t.cursor = {{"开仓: " + volume(point.kc) + " 平仓: " + volume(point.pc), 10, kVolumeColor}};
      break;
    case kTechCCL:
      t.top = volume(v.fMaxCCL);
      t.middle = volume(Half(v.fMaxCCL, v.fMinCCL));
      t.topForms = volumeForms(v.fMaxCCL);
      t.middleForms = volumeForms(Half(v.fMaxCCL, v.fMinCCL));
      t.cursor = {{"持仓量: " + volume(point.ccl), 10, kVolumeColor}};
      break;
    // An unknown type returns all texts empty, so nothing is drawn for it.
    default:
      break;
  }
  return t;
}
