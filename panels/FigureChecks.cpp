#include "panels/FigureChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/QuoteFormat.h"
#include "core/QuoteMoment.h"
#include "core/ValueMath.h"
#include "detail/TrendlineView.h"
#include "panels/DetailTable.h"

namespace figures {

namespace {

bool SameSecurity(const tagLocalStockData& a, const tagLocalStockData& b) {
  return a.code[0] != '\0' && a.market == b.market &&
         std::strncmp(a.code, b.code, sizeof a.code) == 0;
}

std::string PriceText(const tagLocalStockData& q, int32_t price) {
  return FormatPriceString(price, 8, q.pricedot, price);
}

std::string VolumeText(const tagLocalStockData& q, int64_t volume) {
  return FormatVolumeString(q.market, volume, q.unit, 6);
}

std::string Clock(int minute) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d", minute / 60 % 24, minute % 60);
  return text;
}

// An index's minute volumes come in another scale, and a board's are its members' sums.
bool VolumesAreTrades(const tagLocalStockData& q) {
  return q.zqlb != 1 && q.market != 9;
}

bool HasTraded(const tagLocalStockData& q) {
  return q.now != 0 && !vmath::IsMark(q.now);
}

// A shown number ("286.200", "-2.400", "+0.83%") and half a unit of its last decimal; false
// for a text that is no number.
bool ShownNumber(const std::string& text, double* value, double* half) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  if (end == begin || !std::isfinite(v)) return false;
  const char* rest = end;
  if (*rest == '%') ++rest;
  while (*rest == ' ') ++rest;
  if (*rest != '\0') return false;
  const char* dot = std::strchr(begin, '.');
  const long decimals = dot && dot < end ? static_cast<long>(end - dot - 1) : 0;
  *value = v;
  *half = 0.5 * std::pow(10.0, -static_cast<double>(decimals));
  return true;
}

}  // namespace

std::string ChangeRateOverItsReference(const std::string& now, const std::string& change,
                                       const std::string& rate) {
  double n = 0, hn = 0, c = 0, hc = 0, r = 0, hr = 0;
  if (!ShownNumber(now, &n, &hn) || !ShownNumber(change, &c, &hc) || !ShownNumber(rate, &r, &hr))
    return {};
  // The reference must lie clear of zero whatever the rounding, or no rate can be told.
  if (n - c - hn - hc <= 0) return {};
  double low = INFINITY, high = -INFINITY;
  for (double dn : {-hn, hn}) {
    for (double dc : {-hc, hc}) {
      const double over = (c + dc) / (n + dn - (c + dc)) * 100.0;
      low = std::min(low, over);
      high = std::max(high, over);
    }
  }
  const double slack = hr + 1e-9;
  if (r >= low - slack && r <= high + slack) return {};
  char text[160];
  std::snprintf(text, sizeof text, "涨幅 %s is not 涨跌 %s over %.4f (最新 %s less 涨跌): %.2f%%",
                rate.c_str(), change.c_str(), n - c, now.c_str(), c / (n - c) * 100.0);
  return text;
}

std::string TrendEndsAtThePanel(const TrendlineView& chart, const tagLocalStockData& panel) {
  const int n = chart.m_trendnum;
  const tagLocalStockData held = chart.GetStockData();
  if (n <= 0 || n > kTrendCapacity || !SameSecurity(held, panel) || !HasTraded(panel)) return {};
  // A list row's quote (no trading periods, no last volume) stands in until the security's own
  // quote comes: the page is still waiting for its figures.
  if (held.tradetimenum == 0 || panel.tradetimenum == 0) return {};
  const tagLocalTrendData& last = chart.trendData(0)[n - 1];
  const std::string at = Clock(IndexToTradeMinute(held, n - 1));
  const std::string price = PriceText(panel, last.now), shown = PriceText(panel, panel.now);
  if (price != shown)
    return "the trend ends at " + at + " with " + price + " but the price panel's 最新 is " + shown;
  // 现量 is the newest trade's volume: of a quote of the trend's last minute, one of that
  // minute's trades, never more than the minute traded. (A quote asked without its last volume,
  // the landscape chart's, shows none to compare.)
  const int quoteMinute = static_cast<int>(panel.datetime.Hour * 60 + panel.datetime.Minute);
  if (VolumesAreTrades(panel) && !vmath::IsMark(panel.realvol) && panel.realvol != 0 &&
      last.volume > 0 && IndexToTradeMinute(held, n - 1) % 1440 == quoteMinute &&
      panel.realvol > last.volume)
    return "the trend ends at " + at + " with a volume of " + VolumeText(panel, last.volume) +
           " but the price panel's 现量 (one trade of it) is " + VolumeText(panel, panel.realvol) +
           " (its quote of " + Clock(quoteMinute) + ")";
  return {};
}

std::string QuoteRowsAddUp(const tagLocalStockData& q) {
  // Shares of Shanghai and Shenzhen: an index's and a board's figures are the market's, and a
  // Hong Kong book has ten levels.
  if ((q.market != 1 && q.market != 2) || q.zqlb == 1 || !HasTraded(q)) return {};
  if (vmath::IsMark(q.out) || vmath::IsMark(q.in) || vmath::IsMark(q.volume)) return {};
  // Neither side given (the rows show them empty): a quote asked without them.
  if (q.out == 0 && q.in == 0) return {};
  if (vmath::SatAdd(q.out, q.in) != q.volume)
    return "外盘 " + VolumeText(q, q.out) + " + 内盘 " + VolumeText(q, q.in) + " is not 总量 " +
           VolumeText(q, q.volume) + " (" + std::to_string(q.out) + " + " + std::to_string(q.in) +
           " != " + std::to_string(q.volume) + ")";
  int64_t bid = 0, ask = 0;
  // Levels not known (of an older answer than the rest) show no 委比 to make.
  for (int i = 0; i < 5; ++i) {
    if (vmath::IsMark(q.buysell10.buy[i].volume) || vmath::IsMark(q.buysell10.sell[i].volume))
      return {};
  }
  for (int i = 0; i < 5; ++i) {
    bid = vmath::SatAdd(bid, vmath::MarkToZero(q.buysell10.buy[i].volume));
    ask = vmath::SatAdd(ask, vmath::MarkToZero(q.buysell10.sell[i].volume));
  }
  if (bid + ask <= 0 || vmath::IsMark(q.index_wb)) return {};
  // In hundredths of a percent, as the quote carries it; a rounding apart is the same figure.
  const int64_t made =
      std::llround(static_cast<double>(bid - ask) * 10000.0 / static_cast<double>(bid + ask));
  if (std::llabs(made - int64_t{q.index_wb}) > 1)
    return "委比 " + FormatChangePercent(q.index_wb, q.now, true, false) +
           " but the five levels make " +
           FormatChangePercent(static_cast<int32_t>(made), q.now, true, false) + " (bid " +
           std::to_string(bid) + ", ask " + std::to_string(ask) + ")";
  return {};
}

std::string TicksShowTheNewest(const DetailTable& table) {
  if (table.rowCount() <= 0 || table.userScrolled() || table.showsLastRow()) return {};
  return "the ticks list does not show its newest trade (row " + std::to_string(table.rowCount()) +
         ") and the user did not scroll it";
}

namespace {

bool KnownPrice(int32_t price) {
  return price > 0 && !vmath::IsMark(price);
}

}  // namespace

std::string TenLevelsWhole(const tagLocalStockData& q, const std::string (&shown)[20]) {
  static const char* const kSide[2] = {"卖", "买"};
  static const char* const kNth[10] = {"一", "二", "三", "四", "五", "六", "七", "八", "九", "十"};
  if (BookCutToBest(q))
    return "the best prices stand without the nine levels beyond them (a book of two answers)";
  for (int side = 0; side < 2; ++side) {
    const tagPriceVol* levels = side == 0 ? q.buysell10.sell : q.buysell10.buy;
    int blankAt = -1;  // the first level shown "----", from the best outward
    for (int l = 0; l < 10; ++l) {
      const std::string& text = shown[side == 0 ? 9 - l : 10 + l];
      if (text.empty()) continue;  // not laid out
      const bool blank = text == "----";
      const std::string name = std::string(kSide[side]) + kNth[l];
      if (blank && KnownPrice(levels[l].price))
        return name + " shows \"----\" while the quote holds " + PriceText(q, levels[l].price);
      if (blank && blankAt < 0) blankAt = l;
      if (!blank && blankAt >= 0)
        return name + " " + text + " shows beyond " + kSide[side] + kNth[blankAt] + " \"----\"";
    }
  }
  return {};
}

std::string TodaysBarIsTheQuote(const tagLocalKData& bar, int period, const tagLocalStockData& q) {
  if (!HasTraded(q) || bar.close == 0) return {};
  const std::string close = PriceText(q, bar.close), now = PriceText(q, q.now);
  if (close != now)
    return "the last bar (period " + std::to_string(period) + ", " + std::to_string(bar.Date) +
           ") closes at " + close + " but 最新 is " + now + " (at " +
           Clock(q.datetime.Hour * 60 + q.datetime.Minute) + ")";
  if (period != 1) return {};
  const struct {
    const char* name;
    int32_t bar, quote;
  } prices[] = {{"开盘", bar.open, q.open}, {"最高", bar.high, q.high}, {"最低", bar.low, q.low}};
  for (const auto& p : prices) {
    // A quote made of a list's row may not carry the day's range yet: not known is no disagreement.
    if (!KnownPrice(p.quote)) continue;
    if (PriceText(q, p.bar) != PriceText(q, p.quote))
      return std::string("today's bar's ") + p.name + " is " + PriceText(q, p.bar) +
             " but the quote's is " + PriceText(q, p.quote);
  }
  if (VolumesAreTrades(q) && !vmath::IsMark(q.volume) &&
      VolumeText(q, bar.volume) != VolumeText(q, q.volume))
    return "today's bar's volume is " + VolumeText(q, bar.volume) + " but 总量 is " +
           VolumeText(q, q.volume);
  return {};
}

namespace {

// The minutes of continuous trading (the auctions before the open and at the close may cross).
bool InContinuousTrading(const tagLocalStockData& q) {
  const int minute = static_cast<int>(q.datetime.Hour) * 60 + static_cast<int>(q.datetime.Minute);
  if (q.market == 1 || q.market == 2)
    return (minute >= 9 * 60 + 30 && minute < 11 * 60 + 30) ||
           (minute >= 13 * 60 && minute < 14 * 60 + 57);
  if (q.market == 3)
    return (minute >= 9 * 60 + 30 && minute < 12 * 60) || (minute >= 13 * 60 && minute < 16 * 60);
  return false;
}

}  // namespace

std::string BookNotCrossed(const tagLocalStockData& q) {
  if (q.zqlb == 1 || !HasTraded(q) || !InContinuousTrading(q)) return {};
  const auto& book = q.buysell10;
  for (int l = 0; l + 1 < 5; ++l) {
    const int32_t bid = book.buy[l].price, nextBid = book.buy[l + 1].price;
    if (KnownPrice(bid) && KnownPrice(nextBid) && nextBid >= bid)
      return "bid " + std::to_string(l + 2) + " " + PriceText(q, nextBid) + " is not below bid " +
             std::to_string(l + 1) + " " + PriceText(q, bid);
    const int32_t ask = book.sell[l].price, nextAsk = book.sell[l + 1].price;
    if (KnownPrice(ask) && KnownPrice(nextAsk) && nextAsk <= ask)
      return "ask " + std::to_string(l + 2) + " " + PriceText(q, nextAsk) + " is not above ask " +
             std::to_string(l + 1) + " " + PriceText(q, ask);
  }
  const int32_t bid = book.buy[0].price, ask = book.sell[0].price;
  if (KnownPrice(bid) && KnownPrice(ask) && ask <= bid)
    return "the best ask " + PriceText(q, ask) + " is not above the best bid " + PriceText(q, bid);
  return {};
}

std::string MainForceAddsUp(const tagLocalStockData& q) {
  // Shares of Shanghai and Shenzhen, whose main-force table splits the day's trades.
  if ((q.market != 1 && q.market != 2) || q.zqlb == 1 || !MainForceKnown(q)) return {};
  if (vmath::IsMark(q.volume) || q.volume <= 0) return {};
  int64_t buy = 0, sell = 0;
  for (int k = 0; k < 4; ++k) {
    buy = vmath::SatAdd(buy, q.VolumeGold[k]);
    sell = vmath::SatAdd(sell, q.VolumeGold[4 + k]);
  }
  // A record asked without the table holds none.
  if (buy == 0 && sell == 0) return {};
  if (vmath::SatAdd(buy, sell) != q.volume)
    return "the main-force table's buy " + VolumeText(q, buy) + " + sell " + VolumeText(q, sell) +
           " is not 总量 " + VolumeText(q, q.volume) + " (" + std::to_string(buy) + " + " +
           std::to_string(sell) + " != " + std::to_string(q.volume) + ")";
  return {};
}

}  // namespace figures
