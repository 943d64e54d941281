#include "core/ScaleText.h"

#include <algorithm>
#include <cctype>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/QuoteFormat.h"
#include "core/ValueMath.h"

namespace scaletext {

namespace {

// "%.*f" of `value` with `unit` after it; "-0" and "-0.00" lose their sign, as every figure does.
std::string Fixed(double value, int places, const char* unit) {
  char buf[64];
  int n = std::snprintf(buf, sizeof buf, "%.*f%s", places, value, unit);
  if (n < 0 || n >= static_cast<int>(sizeof buf)) return {};
  if (buf[0] == '-') {
    bool zero = true;
    for (const char* p = buf + 1; *p && (std::isdigit(static_cast<unsigned char>(*p)) || *p == '.');
         ++p)
      if (*p >= '1' && *p <= '9') zero = false;
    if (zero) std::memmove(buf, buf + 1, std::strlen(buf));
  }
  return buf;
}

// Drops trailing zeros after a decimal point before the unit, and the point when nothing follows.
std::string Stripped(double value, int places, const char* unit) {
  std::string text = Fixed(value, places, "");
  if (text.find('.') != std::string::npos) {
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
  }
  return text + unit;
}

void Add(std::vector<std::string>& texts, std::string text) {
  if (text.empty() || std::find(texts.begin(), texts.end(), text) != texts.end()) return;
  texts.push_back(std::move(text));
}

// The forms in each larger unit the value reaches: 2, 1 and no places.
template <size_t N>
void AddUnits(std::vector<std::string>& texts, double value, const double (&sizes)[N],
              const char* const (&names)[N], bool strip) {
  for (size_t u = 0; u < N; ++u) {
    if (std::fabs(value) < sizes[u]) break;
    for (int places = 2; places >= 0; --places)
      Add(texts, strip ? Stripped(value / sizes[u], places, names[u])
                       : Fixed(value / sizes[u], places, names[u]));
  }
}

}  // namespace

std::vector<std::string> PriceTexts(int64_t price, int decimals) {
  const int64_t size = vmath::SatAbs(price);
  int cap = 4;
  if (size >= 100000000)
    cap = 1;
  else if (size >= 10000000)
    cap = 2;
  else if (size >= 1000000)
    cap = 3;
  return NumberTexts(static_cast<double>(price) / 10000.0,
                     std::min(std::clamp(decimals, 0, 10), cap));
}

std::vector<std::string> NumberTexts(double value, int places) {
  std::vector<std::string> texts;
  if (!std::isfinite(value)) return texts;
  for (int p = std::clamp(places, 0, 10); p >= 0; --p) Add(texts, Fixed(value, p, ""));
  static constexpr double kSizes[3] = {1e4, 1e8, 1e12};
  static constexpr const char* kNames[3] = {"万", "亿", "万亿"};
  AddUnits(texts, value, kSizes, kNames, false);
  return texts;
}

std::vector<std::string> VolumeTexts(uint8_t market, int64_t value, int unit) {
  std::vector<std::string> texts;
  Add(texts, FormatVolumeString(market, value, unit, 6));
  if (value == 0 || vmath::IsMark(value)) return texts;
  if (unit < 1) unit = 100;
  // As the quote formatter counts it: Hong Kong's shares as they are, the others' in lots.
  const double v =
      market == 3 ? static_cast<double>(value) : std::round(static_cast<double>(value) / unit);
  if (market == 3) {
    static constexpr double kSizes[4] = {1e3, 1e6, 1e9, 1e12};
    static constexpr const char* kNames[4] = {"K", "M", "B", "T"};
    AddUnits(texts, v, kSizes, kNames, true);
  } else {
    static constexpr double kSizes[4] = {1e4, 1e8, 1e12, 1e16};
    static constexpr const char* kNames[4] = {"万", "亿", "万亿", "亿亿"};
    AddUnits(texts, v, kSizes, kNames, true);
  }
  return texts;
}

std::vector<std::string> PercentTexts(int64_t change, int64_t reference) {
  if (reference == 0) return {"0.00%"};
  // In hundredths of a percent, rounded as a quote's change rate is.
  const double ratio = static_cast<double>(change) * 10000.0 / static_cast<double>(reference);
  const double rounded = ratio < 0 ? std::ceil(ratio - 0.5) : std::floor(ratio + 0.5);
  if (!std::isfinite(rounded) || std::fabs(rounded) >= 1e15) return {};
  std::vector<std::string> texts;
  for (int places = 2; places >= 0; --places) Add(texts, Fixed(rounded / 100.0, places, "%"));
  return texts;
}

int EvenDecimals(double step, int decimals) {
  int places = std::clamp(decimals, 0, 4);
  // A quote in whole units (a contract without decimals) has no fractions to show.
  if (places == 0 || !std::isfinite(step) || step <= 0) return places;
  for (; places < 4; ++places) {
    const double units = step / std::pow(10.0, 4 - places);
    if (units >= 5 || (units >= 1 && std::fabs(units - std::round(units)) < 1e-9)) break;
  }
  return places;
}

}  // namespace scaletext
