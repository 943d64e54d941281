// Prices read as the client shows them: every price a security reaches, on any day, reads back
// as itself with the decimals the client shows at its size, and those are the decimals of its
// change (the record's own), so the ten levels of a book never read one price twice.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/QuoteFormat.h"
#include "testserver/Market.h"
#include "testserver/TestServer.h"

namespace {

using testserver::Market;
using testserver::Security;

// The price as the client shows it, read back in 1/10000.
int32_t ReadBack(int32_t price, int decimals) {
  const std::string text = FormatPriceString(price, 8, decimals, price);
  return static_cast<int32_t>(std::llround(std::stod(text) * 10000));
}

std::string Name(const Security& s) {
  return std::string(s.q.code, strnlen(s.q.code, sizeof s.q.code)) + "/" +
         std::to_string(s.q.market);
}

// Every price of a security: its days' bars, the session shown minute by minute, its book.
std::vector<int32_t> PricesOf(const Market& m, const Security& s) {
  std::vector<int32_t> out;
  for (const testserver::DayBar& b : s.history)
    for (int32_t p : {b.open, b.high, b.low, b.close, b.ref}) out.push_back(p);
  for (const tagLocalTrendData& p : m.trend(s)) out.push_back(p.now);
  for (int i = 0; i < 10; ++i) {
    out.push_back(s.q.buysell10.buy[i].price);
    out.push_back(s.q.buysell10.sell[i].price);
  }
  out.push_back(s.q.now);
  out.push_back(s.q.yesterday);
  return out;
}

// The first price two levels of a record's book show alike (with its own decimals, capped by
// size as the client shows them); empty when every level reads apart.
std::string RepeatedLevel(const tagLocalStockData& q) {
  std::vector<std::string> levels;
  for (int i = 0; i < 10; ++i) {
    levels.push_back(FormatPriceString(q.buysell10.buy[i].price, 8, q.pricedot, 1));
    levels.push_back(FormatPriceString(q.buysell10.sell[i].price, 8, q.pricedot, 1));
  }
  std::sort(levels.begin(), levels.end());
  const auto at = std::adjacent_find(levels.begin(), levels.end());
  return at == levels.end() ? std::string() : *at;
}

TEST(ShownSteps, ABookOnStepsFinerThanShownRepeatsAPrice) {
  // The Dow's levels a hundredth apart read 19443.9 on several levels; a tenth apart they don't.
  struct Case {
    uint8_t pricedot;
    int32_t step;
    bool repeats;
  };
  for (const Case& c : {Case{2, 100, true}, Case{1, 1000, false}}) {
    tagLocalStockData q{};
    q.pricedot = c.pricedot;
    for (int i = 0; i < 10; ++i) {
      q.buysell10.buy[i].price = 194439000 - i * c.step;
      q.buysell10.sell[i].price = 194439000 + (i + 1) * c.step;
    }
    EXPECT_EQ(RepeatedLevel(q).empty(), !c.repeats) << +c.pricedot << " " << RepeatedLevel(q);
  }
}

TEST(ShownSteps, EveryPriceReadsBackWithTheDecimalsShownAndTheBookNeverRepeatsAPrice) {
  // Dates of other eras of the wander, and the market's own.
  const uint64_t seed = testserver::ServerOptions::Ephemeral().seed;
  for (const int32_t date : {20151217, 20261209, 20310310}) {
    SCOPED_TRACE(date);
    const Market m(seed, date, 14 * 60);
    int checked = 0;
    for (const Security& s : m.securities()) {
      const int dot = s.q.pricedot;
      bool fine = true;
      for (const int32_t p : PricesOf(m, s)) {
        if (p <= 0 || !fine) continue;
        ++checked;
        // Read back with the record's decimals, whatever the size caps: the change shows these.
        EXPECT_EQ(ReadBack(p, dot), p) << Name(s) << " price " << p << " decimals " << dot;
        const std::string shown = FormatPriceString(p, 8, dot, p);
        const size_t point = shown.find('.');
        const int decimals =
            point == std::string::npos ? 0 : static_cast<int>(shown.size() - point - 1);
        EXPECT_EQ(decimals, dot) << Name(s) << " shows " << shown << " beside a change of " << dot
                                 << " decimals";
        fine = ReadBack(p, dot) == p && decimals == dot;
      }
      EXPECT_EQ(RepeatedLevel(s.q), "") << Name(s) << " shows one price on two levels";
    }
    EXPECT_GT(checked, 100000);
  }
}

}  // namespace
