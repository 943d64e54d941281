#include "watchlist/RowFigures.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/QuoteFormat.h"
#include "core/ValueMath.h"

namespace figures {

namespace {

int32_t DayOf(const tagLocalStockData& q) {
  return static_cast<int32_t>(q.datetime.Year) * 10000 +
         static_cast<int32_t>(q.datetime.Month) * 100 + static_cast<int32_t>(q.datetime.Day);
}

int MinuteOf(const tagLocalStockData& q) {
  return static_cast<int>(q.datetime.Hour) * 60 + static_cast<int>(q.datetime.Minute);
}

// 最新, 涨跌 and 涨幅 as the detail screen's price panel writes them.
std::string Figures(int32_t now, int32_t zd, int32_t yesterday, int decimals) {
  return FormatPriceString(now, 8, decimals, now) + " " + FormatPriceString(zd, 8, decimals, zd) +
         " " + FormatValueString(zd, yesterday, now);
}

}  // namespace

void AddRowFigures(foundation::Value& record, const tagLocalStockData& row) {
  record["now"] = static_cast<int64_t>(row.now);
  record["zd"] = static_cast<int64_t>(row.zd);
  record["yesterday"] = static_cast<int64_t>(row.yesterday);
  record["pricedot"] = static_cast<int64_t>(row.pricedot);
  record["date"] = static_cast<int64_t>(DayOf(row));
  record["minute"] = static_cast<int64_t>(MinuteOf(row));
}

std::string RowAgreesWithDetail(const foundation::Value& record, const tagLocalStockData& shown) {
  if (record.isNull() || record["now"].isNull() || record["date"].isNull()) return {};
  const std::string code(shown.code, strnlen(shown.code, sizeof shown.code));
  if (code.empty() || record["code"].asString() != code ||
      record["market"].toInt() != static_cast<int64_t>(shown.market))
    return {};
  const int32_t day = static_cast<int32_t>(record["date"].toInt());
  const int minute = static_cast<int>(record["minute"].toInt());
  // Figures of another minute may differ; a row without a time is not judged.
  if (day == 0 || day != DayOf(shown) || minute != MinuteOf(shown)) return {};
  const int32_t now = static_cast<int32_t>(record["now"].toInt());
  if (now == 0 || vmath::IsMark(now) || shown.now == 0 || vmath::IsMark(shown.now)) return {};
  const std::string row =
      Figures(now, static_cast<int32_t>(record["zd"].toInt()),
              static_cast<int32_t>(record["yesterday"].toInt()), shown.pricedot);
  const std::string detail = Figures(shown.now, shown.zd, shown.yesterday, shown.pricedot);
  if (row == detail) return {};
  char at[16];
  std::snprintf(at, sizeof at, "%02d:%02d", minute / 60 % 24, minute % 60);
  return "the list row showed 最新 涨跌 涨幅 " + row + " at " + at + ", the detail screen shows " +
         detail;
}

namespace {

bool KnownFigure(int32_t v) {
  return v != 0 && !vmath::IsMark(v);
}

// A figure as shown: its value and its decimals; false for a text that holds none.
bool ParseShown(const std::string& text, double& value, int& decimals) {
  std::string digits;
  for (char c : text)
    if (c != '+' && c != '%' && c != ' ') digits += c;
  if (digits.empty()) return false;
  char* end = nullptr;
  value = std::strtod(digits.c_str(), &end);
  if (!end || *end != '\0' || !std::isfinite(value)) return false;
  const size_t dot = digits.find('.');
  decimals = dot == std::string::npos ? 0 : static_cast<int>(digits.size() - dot - 1);
  return true;
}

}  // namespace

tagLocalStockData CoherentRow(const tagLocalStockData& rec) {
  tagLocalStockData row = rec;
  if (vmath::IsMark(rec.zd)) return row;
  // The close, or where the record holds none the close its price and change give.
  int64_t close = rec.yesterday;
  if (!KnownFigure(rec.yesterday) && KnownFigure(rec.now)) close = vmath::Diff(rec.now, rec.zd);
  if (close <= 0 || vmath::IsMark(close)) return row;
  const double exact =
      vmath::Ratio(static_cast<double>(rec.zd) * 10000.0, static_cast<double>(close));
  // The server's own stands where it is the rounding of the row's change over its close, either
  // way at a half; a hundredth of a percent more reads as another change beside a large price
  // (涨跌 52.2 of 最新 29515.4 is 0.18%, never 0.17%).
  if (vmath::IsMark(rec.zf) || std::fabs(static_cast<double>(rec.zf) - exact) > 0.5 + 1e-9)
    row.zf = vmath::ClampToInt32(std::round(exact));
  return row;
}

std::string RowTextsDisagree(const std::string& now, const std::string& change,
                             const std::string& percent) {
  double n = 0, c = 0, p = 0;
  int dn = 0, dc = 0, dp = 0;
  if (!ParseShown(now, n, dn) || !ParseShown(change, c, dc) || !ParseShown(percent, p, dp))
    return {};
  const double close = n - c;
  // Half a unit of the last decimal shown, for each text.
  const double hn = 0.5 * std::pow(10.0, -dn);
  const double hc = 0.5 * std::pow(10.0, -dc);
  const double hp = 0.5 * std::pow(10.0, -dp);
  const double low = close - hn - hc;
  if (n <= 0 || low <= 0) return {};
  const double expected = 100.0 * c / close;
  // How far the rounding of 最新 and 涨跌 can move the percentage, and that of 涨幅 itself.
  const double slack = 100.0 * (std::fabs(n) * hc + std::fabs(c) * hn) / (low * low) + hp + 1e-6;
  if (std::fabs(p - expected) <= slack) return {};
  char line[160];
  std::snprintf(line, sizeof line, "涨跌 %s of 最新 %s is %.2f%%, the row shows 涨幅 %s",
                change.c_str(), now.c_str(), expected, percent.c_str());
  return line;
}

bool IsMainForceRankField(uint32_t fieldNo) {
  return fieldNo >= 101 && fieldNo <= 107;
}

}  // namespace figures
