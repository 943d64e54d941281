// The global indices are indices, each on its own exchange's hours in that exchange's time of
// day: New York's play beside the US shares, London's, Frankfurt's and Tokyo's by their clocks;
// so do the foreign futures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testserver/Market.h"
#include "testserver/TestServer.h"

namespace {

using testserver::Market;
using testserver::Security;

struct Shown {
  int32_t date = 0;  // the session shown
  int last = -1;     // its last minute played, in the exchange's time of day
};

Shown ShownOf(const Market& m, uint8_t market, const char* code) {
  const Security* s = m.find(market, code);
  if (!s) return {};
  const std::vector<tagLocalTrendData> pts = m.trend(*s);
  return {m.sessionDate(*s), pts.empty() ? -1 : pts.back().time % 1440};
}

TEST(GlobalIndices, EveryIndexOfTheGlobalListIsAnIndex) {
  const Market m(testserver::ServerOptions::Ephemeral().seed, 20261209, 10 * 60 + 30);
  const std::vector<int> list = m.list(testserver::kMarketGlobalIndex, testserver::kTypeIndex);
  ASSERT_EQ(list.size(), 6u);
  for (int i : list) EXPECT_EQ(m.at(i).q.zqlb, testserver::kTypeIndex) << m.at(i).q.code;
}

TEST(GlobalIndices, EachPlaysOnItsOwnExchangesHours) {
  struct Case {
    int32_t date;
    int beijing;  // the market's minute
    const char* code;
    uint8_t market;
    Shown shown;
  };
  const uint8_t g = testserver::kMarketGlobalIndex, us = testserver::kMarketUs,
                f = testserver::kMarketCommodityFutures;
  const Case cases[] = {
      // Tuesday 23:00 in Beijing, New York 10:00 (winter time): the Dow beside the US shares.
      {20261208, 23 * 60, "DJI", g, {20261208, 10 * 60}},
      {20261208, 23 * 60, "BABA", us, {20261208, 10 * 60}},
      {20261208, 23 * 60, "SPX", g, {20261208, 10 * 60}},
      // London 15:00, Frankfurt 16:00, Tokyo past midnight: its day whole.
      {20261208, 23 * 60, "FTSE", g, {20261208, 15 * 60}},
      {20261208, 23 * 60, "GDAXI", g, {20261208, 16 * 60}},
      {20261208, 23 * 60, "N225", g, {20261208, 15 * 60}},
      // Wednesday 10:30 in Beijing: New York's Tuesday evening, London's night, Tokyo's noon.
      {20261209, 10 * 60 + 30, "DJI", g, {20261208, 16 * 60}},
      {20261209, 10 * 60 + 30, "AAPL", us, {20261208, 16 * 60}},
      {20261209, 10 * 60 + 30, "FTSE", g, {20261208, 16 * 60 + 30}},
      {20261209, 10 * 60 + 30, "N225", g, {20261209, 11 * 60 + 30}},
      // Summer: New York twelve hours behind, London seven.
      {20260708, 22 * 60, "DJI", g, {20260708, 10 * 60}},
      {20260708, 22 * 60, "FTSE", g, {20260708, 15 * 60}},
      // Monday morning in Beijing: Friday's sessions of New York and London, whole.
      {20261214, 9 * 60, "DJI", g, {20261211, 16 * 60}},
      {20261214, 9 * 60, "FTSE", g, {20261211, 16 * 60 + 30}},
      // Before Tokyo's open it shows its last session; a weekend shows Friday's.
      {20261209, 7 * 60, "N225", g, {20261208, 15 * 60}},
      {20261212, 10 * 60, "N225", g, {20261211, 15 * 60}},
      // The foreign futures: New York's gold 08:20-13:30, Chicago's corn 08:30-13:20, London's
      // copper 01:00-19:00 and gold 01:00-23:00, by their exchanges' clocks.
      {20261208, 23 * 60, "GC1602", f, {20261208, 10 * 60}},
      {20261209, 10 * 60 + 30, "GC1602", f, {20261208, 13 * 60 + 30}},
      {20261208, 23 * 60, "ZC1603", f, {20261208, 9 * 60}},
      {20261209, 10 * 60 + 30, "CAD03", f, {20261209, 2 * 60 + 30}},
      {20261209, 8 * 60, "XAU", f, {20261208, 23 * 60}},
      {20260708, 22 * 60, "CL1602", f, {20260708, 10 * 60}},
      // Shanghai's stay on Shanghai's hours.
      {20261209, 10 * 60 + 30, "CU1601", testserver::kMarketOtherFutures, {20261209, 10 * 60 + 30}},
  };
  const uint64_t seed = testserver::ServerOptions::Ephemeral().seed;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " at " << c.date << " " << c.beijing);
    const bool weekend = testserver::WeekDay(c.date) == 0 || testserver::WeekDay(c.date) == 6;
    const Market m(seed, c.date, c.beijing, weekend);
    const Shown shown = ShownOf(m, c.market, c.code);
    EXPECT_EQ(shown.date, c.shown.date);
    EXPECT_EQ(shown.last, c.shown.last);
  }
}

}  // namespace
