// The radar as the lists show it: a stock's quote carries the radar mark (bit 0 of ldflag)
// exactly when its own radar list holds an alert of the newest trading day that has come, at
// every minute; and the radar lists run newest first, so that the detail page steps from the
// first row back through time.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/DataRequest.h"
#include "core/MDBF.h"
#include "core/PacketHeader.h"
#include "tests/testserver/ChartClientSupport.h"
#include "testserver/Market.h"

namespace {

using namespace chartclient;

struct Row {
  int32_t date = 0, time = 0;
  int64_t id = 0;
  std::string title;
};

class RadarMark : public ChartClientTest {
 protected:
  static void SetUpTestSuite() {}
  void SetUp() override {}

  void Open(int32_t date, int minute) {
    client_.reset();
    delete server_;
    auto o = testserver::ServerOptions::Ephemeral();
    o.date = date;
    o.minute = minute;
    server_ = new testserver::TestServer(o);
    ASSERT_TRUE(server_->start());
    client_ = std::make_unique<TestClient>(server_->port(Role::Quote));
    ASSERT_TRUE(client_->connected());
  }

  std::vector<Row> Ask(uint8_t child, MDBF& t) {
    t.AddIntField(29, 500);
    std::vector<uint8_t> packet(kPacketHeaderSize + 8000, 0);
    int records = 0;
    const int len = t.SerializeAll(packet.data() + kPacketHeaderSize, 8000, &records);
    const int n = BuildPacket(kMainTypeQuote, child, child == 96 ? 12 : 13, 0, NextCode(),
                              packet.data(), len, kCipherNone);
    const Reply r = ChartClientTest::Ask(packet.data(), n);
    std::vector<Row> out;
    MDBF rows;
    if (rows.Parse(r.body.data(), static_cast<int>(r.body.size())) <= 0) return out;
    for (int i = 0; i < rows.GetRecordNum(); ++i) {
      rows.Seek(i);
      out.push_back({rows.GetInt(21), rows.GetInt(20), rows.GetInt64(22), rows.GetNSString(23)});
    }
    return out;
  }

  // A stock's radar list (145/81), as the detail pager's 信息 page asks for it.
  std::vector<Row> OfStock(uint8_t market, const std::string& code) {
    MDBF t;
    t.AddStringField(0, "\x14\x15\x16\x17");
    t.AddIntField(26, market);
    t.AddStringField(27, code.c_str());
    return Ask(81, t);
  }

  // A watch list's radar (145/96), as its 资讯 item asks for it.
  std::vector<Row> OfList(const std::vector<std::pair<uint8_t, std::string>>& stocks) {
    std::string keys;
    for (const auto& [market, code] : stocks)
      keys += (keys.empty() ? "" : ",") + std::string(market < 10 ? "0" : "") +
              std::to_string(market) + code;
    MDBF t;
    t.AddStringField(0, "\x14\x15\x16\x17");
    t.AddStringField(71, keys.c_str());
    return Ask(96, t);
  }

  bool Marked(uint8_t market, const std::string& code) {
    return (Quote(market, code.c_str(), List({10, 9, 13})).ldflag & 1) != 0;
  }
};

const std::vector<std::pair<uint8_t, std::string>> kWatched = {
    {1, "600000"}, {1, "600036"}, {2, "000001"}, {2, "000002"}};

TEST_F(RadarMark, AQuoteIsMarkedExactlyWhenItsRadarHoldsNewsOfTheDay) {
  struct Clock {
    int32_t date;
    int minute;
  };
  // Before the open (the day before is the newest), the morning's first minutes, mid-morning,
  // and a Saturday.
  int marked = 0, unmarked = 0;
  for (const Clock& c :
       {Clock{20261209, 8 * 60}, Clock{20261209, 9 * 60 + 40}, Clock{20261209, 11 * 60 + 10},
        Clock{20261209, 15 * 60 + 30}, Clock{20261212, 11 * 60}}) {
    SCOPED_TRACE(testing::Message() << c.date << " " << c.minute);
    Open(c.date, c.minute);
    // The server's market (a weekend's date is a closed day).
    const int day = testserver::WeekDay(c.date);
    const testserver::Market m(testserver::ServerOptions{}.seed, c.date, c.minute,
                               day == 0 || day == 6);
    const int32_t today = m.stampSeed(0, 0).date;
    // The first-start watch list, every stock the day's radar names, and some it does not.
    std::set<std::pair<uint8_t, std::string>> stocks(kWatched.begin(), kWatched.end());
    for (const testserver::RadarItem& r : m.radar()) stocks.insert({r.market, r.code});
    for (const auto& more : std::vector<std::pair<uint8_t, std::string>>{
             {1, "600004"}, {1, "600016"}, {2, "000004"}, {2, "000858"}, {1, "000001"}})
      stocks.insert(more);
    for (const auto& [market, code] : stocks) {
      if (!m.find(market, code)) continue;
      bool news = false;
      for (const Row& r : OfStock(market, code)) news = news || r.date == today;
      EXPECT_EQ(Marked(market, code), news) << int{market} << code << " " << today;
      ++(news ? marked : unmarked);
    }
    // On 2026-12-09 at 11:10 all four of the first-start watch list have news of the day.
    if (c.minute == 11 * 60 + 10) {
      for (const auto& [market, code] : kWatched) EXPECT_TRUE(Marked(market, code)) << code;
    }
  }
  // Both kinds were met.
  EXPECT_GT(marked, 10);
  EXPECT_GT(unmarked, 10);
}

bool NewestFirst(const std::vector<Row>& rows) {
  for (size_t i = 1; i < rows.size(); ++i) {
    const Row &a = rows[i - 1], &b = rows[i];
    if (a.date < b.date || (a.date == b.date && a.time < b.time)) return false;
  }
  return true;
}

TEST_F(RadarMark, RadarListsRunNewestFirst) {
  for (const int minute : {11 * 60 + 10, 22 * 60}) {
    SCOPED_TRACE(minute);
    Open(20261209, minute);
    const testserver::Market m(testserver::ServerOptions{}.seed, 20261209, minute);
    // The watch list's, with the stocks of the day's signals besides the first-start four.
    std::vector<std::pair<uint8_t, std::string>> list = kWatched;
    for (const testserver::RadarItem& r : m.radar()) list.push_back({r.market, r.code});
    const std::vector<Row> rows = OfList(list);
    ASSERT_GT(rows.size(), 5u);
    EXPECT_TRUE(NewestFirst(rows));
    // Every day it holds, the newest at the top.
    std::set<int32_t> days;
    for (const Row& r : rows) days.insert(r.date);
    EXPECT_GE(days.size(), 3u);
    EXPECT_EQ(rows.front().date, *days.rbegin());
    for (const auto& [market, code] : list) EXPECT_TRUE(NewestFirst(OfStock(market, code))) << code;
  }
}

}  // namespace
