// A futures day's settlement through the wire: the 结算 the quote answers once the day is over is
// the next trading day's 昨结 and the 结算价 of that day's bar in every K-line answer after it, on
// whatever later day the server is started (a night session's start and a Monday's included).
#include <gtest/gtest.h>

#include <map>

#include "tests/testserver/ChartClientSupport.h"

namespace {

using namespace chartclient;

const std::vector<uint8_t> kFuturesList2 = List({10, 9, 21, 2, 3, 4, 5, 17, 6, 7, 160, 161, 162, 163});
const std::vector<uint8_t> kFuturesBars = List({11, 12, 13, 14, 15, 16, 17, 28, 29});

struct Contract {
  uint8_t market;
  const char* code;
};

struct Day {
  int32_t date;      // the trading day whose settlement is followed
  int after;         // a minute of that date after its close
  int32_t nextDate;  // the next trading day's session is shown at nextDate, nextMinute
  int nextMinute;
};

class Settlement : public ChartClientTest {
 protected:
  // Each case starts servers of its own dates.
  static void SetUpTestSuite() {}
  static void TearDownTestSuite() {}
  void SetUp() override {}
  void TearDown() override {
    client_.reset();
    delete server_;
    server_ = nullptr;
  }
  void At(int32_t date, int minute) {
    client_.reset();
    delete server_;
    auto o = testserver::ServerOptions::Ephemeral();
    o.date = date;
    o.minute = minute;
    server_ = new testserver::TestServer(o);
    ASSERT_TRUE(server_->start());
    ChartClientTest::SetUp();
  }
  // The settlement prices of the day bars, by date.
  std::map<uint32_t, int32_t> BarSettlements(const tagLocalStockData& q) {
    std::map<uint32_t, int32_t> out;
    for (const tagLocalKData& bar : KLineOf(q, 1, 30, kFuturesBars).bars) out[bar.Date] = bar.jsj;
    return out;
  }
};

TEST_F(Settlement, ADaysSettlementIsTheNextDaysPreviousSettlementAndItsBarsOnEveryLaterDay) {
  // 2026-12-11 is a Friday: its night-session contracts trade Monday's day from 21:00.
  const Day kDays[] = {{20261209, 20 * 60 + 57, 20261209, 21 * 60 + 1},
                       {20261211, 20 * 60 + 57, 20261211, 21 * 60 + 1},
                       {20261211, 15 * 60 + 30, 20261214, 9 * 60 + 31}};
  const Contract kContracts[] = {{7, "RB1605"}, {7, "AU1606"}, {4, "IF1512"}};
  for (const Day& day : kDays) {
    for (const Contract& c : kContracts) {
      SCOPED_TRACE(std::string(c.code) + " " + std::to_string(day.date));
      At(day.date, day.after);
      const tagLocalStockData closed = Quote(c.market, c.code, kFuturesList2);
      const int32_t settled = closed.JRCCS.jrjsj;
      ASSERT_GT(settled, 0);
      EXPECT_GE(settled, closed.low);
      EXPECT_LE(settled, closed.high);
      EXPECT_EQ(BarSettlements(closed)[static_cast<uint32_t>(day.date)], settled);

      At(day.nextDate, day.nextMinute);
      const tagLocalStockData next = Quote(c.market, c.code, kFuturesList2);
      // A contract without a night session shows the same day until the next morning.
      if (c.market == 4 && day.nextDate == day.date) continue;
      EXPECT_EQ(next.ZRJSJ, settled) << "昨结 is not the day's 结算";
      EXPECT_EQ(BarSettlements(next)[static_cast<uint32_t>(day.date)], settled);

      At(day.nextDate + 7, 10 * 60);  // a week on
      const tagLocalStockData later = Quote(c.market, c.code, kFuturesList2);
      EXPECT_EQ(BarSettlements(later)[static_cast<uint32_t>(day.date)], settled);
    }
  }
}

}  // namespace
