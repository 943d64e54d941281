// The global indices are indices, each on its own exchange's hours in that exchange's time of
// day: New York's play beside the US shares, London's, Frankfurt's and Tokyo's by their clocks;
// so do the foreign futures.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/QuoteCache.h"
#include "core/QuoteRequests.h"
#include "tests/testserver/TestClient.h"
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

TEST(GlobalIndices, TheGlobalListsRecordsAreIndices) {
  // 美股指数 and 全球指数 ask for market 10 with the index type; the client reads each record's
  // type from the reply, and the detail opens what it reads (an index: no book, no main force).
  auto o = testserver::ServerOptions::Ephemeral();
  o.date = 20261209;
  o.minute = 10 * 60 + 30;
  testserver::TestServer server(o);
  ASSERT_TRUE(server.start());
  TestClient c(server.port(testserver::Role::Quote));
  ASSERT_TRUE(c.connected());
  const uint8_t block[7] = {testserver::kMarketGlobalIndex, testserver::kTypeIndex, 0, 0, 0, 30, 0};
  const uint8_t none[] = {0};
  // The lists' own head fields: names, types, price decimals.
  const uint8_t fields[] = {8, 30, 10, 9, 11, 21, 19, 31, 8};
  uint8_t buf[1024];
  ASSERT_TRUE(c.send(buf, MakeRequest_Sort(0, 17, 17, block, none, fields, buf, sizeof buf)));
  const Reply r = c.receiveReply();
  ASSERT_TRUE(r.ok);
  CQuoteCache cache;
  cache.Init();
  tagCodeItem items[30];
  uint8_t head[9];
  const int n = cache.ParseListReply(r.body.data(), r.body.size(), items, 30, head);
  ASSERT_EQ(n, 6);
  std::vector<tagLocalStockData> rows(6);
  ASSERT_EQ(cache.GetQuotes(rows.data(), items, n), n);
  for (const tagLocalStockData& q : rows) {
    EXPECT_EQ(q.market, testserver::kMarketGlobalIndex) << q.code;
    EXPECT_EQ(q.zqlb, testserver::kTypeIndex) << q.code;
  }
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
  std::map<std::pair<int32_t, int>, std::unique_ptr<Market>> markets;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.code << " at " << c.date << " " << c.beijing);
    const bool weekend = testserver::WeekDay(c.date) == 0 || testserver::WeekDay(c.date) == 6;
    std::unique_ptr<Market>& at = markets[{c.date, c.beijing}];
    if (!at) at = std::make_unique<Market>(seed, c.date, c.beijing, weekend);
    const Market& m = *at;
    const Shown shown = ShownOf(m, c.market, c.code);
    EXPECT_EQ(shown.date, c.shown.date);
    EXPECT_EQ(shown.last, c.shown.last);
  }
}

}  // namespace
