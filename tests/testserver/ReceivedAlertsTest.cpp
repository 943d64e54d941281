// The received price alerts are events of the market's one history: a day's alerts are the
// same seen from its own minutes (those up to the clock) and from any later day, each at the
// minute its trades met the setting, once, and none where they never did.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/MDBF.h"
#include "core/PriceAlertRequests.h"
#include "tests/SessionSupport.h"
#include "tests/testserver/TestClient.h"
#include "testserver/Market.h"
#include "testserver/TestServer.h"

namespace {

using testserver::Role;

struct Alert {
  std::string when, text, code, id;
  int type = 0;
  bool operator==(const Alert&) const = default;
};

class ReceivedAlerts : public ::testing::Test {
 protected:
  void TearDown() override {
    server_.reset();
    sessiontest::NoLogin();
    SetQSID("");
  }

  void at(int32_t date, int minute) {
    server_.reset();
    auto o = testserver::ServerOptions::Ephemeral();
    o.date = date;
    o.minute = minute;
    server_ = std::make_unique<testserver::TestServer>(o);
    ASSERT_TRUE(server_->start());
  }

  // Sends what a builder queues for the price-alert server and reads its answer's rows into `t`.
  void ask(const std::string& user, const std::function<void()>& build, MDBF& t) {
    ActAsSessionOf(*server_, user);
    TestClient client(server_->port(Role::PriceAlert));
    QueueCapture capture;
    build();
    for (const auto& p : capture.take(SendQueueKind::PriceNotification))
      EXPECT_TRUE(client.send(p));
    const Reply r = client.receiveReply();
    EXPECT_TRUE(r.ok);
    t.Parse(r.body.data(), static_cast<int>(r.body.size()));
  }

  std::vector<Alert> alerts(const std::string& user) {
    MDBF t;
    ask(user, [] { MakeRequest_PriceNotificationList(GlobalDataRequest(), 0, 6, 0, 200, 51); }, t);
    std::vector<Alert> out;
    for (int i = 0; i < t.GetRecordNum(); ++i) {
      t.Seek(i);
      out.push_back({t.GetNSString(88), t.GetNSString(83), t.GetNSString(8), t.GetNSString(81),
                     t.GetInt(82)});
    }
    return out;
  }

  // A request whose answer tells nothing more than that it was taken.
  void tell(const std::string& user, const std::function<void()>& build) {
    MDBF t;
    ask(user, build, t);
  }

  void upload(const std::string& user, uint8_t market, const char* code, int32_t upper,
              int32_t lower, int32_t change) {
    tell(user, [&] {
      MakeRequest_PriceNotificationUploadSetting(GlobalDataRequest(), 0, 4, market, code, "", 1, 3,
                                                 upper, lower, change, 52);
    });
  }

  std::unique_ptr<testserver::TestServer> server_;
};

std::vector<Alert> OfDay(const std::vector<Alert>& all, const std::string& day) {
  std::vector<Alert> out;
  for (const Alert& a : all)
    if (a.when.rfind(day, 0) == 0) out.push_back(a);
  return out;
}

std::vector<Alert> OfCode(const std::vector<Alert>& all, const std::string& code) {
  std::vector<Alert> out;
  for (const Alert& a : all)
    if (a.code == code) out.push_back(a);
  return out;
}

std::string ClockText(int32_t date, int minute) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:00", date / 10000, date / 100 % 100,
                date % 100, minute / 60, minute % 60);
  return buf;
}

TEST_F(ReceivedAlerts, ADaysAlertsAreTheSameSeenFromItsMinutesAndFromLaterDays) {
  // A new user's settings: the change threshold every minute meets, and a rise price far above
  // the usual one, which the trades never reach.
  const std::string user = "88hist";
  at(20261209, 22 * 60);
  const std::vector<Alert> evening = alerts(user);
  const std::vector<Alert> wednesday = OfDay(evening, "2026-12-09");
  ASSERT_FALSE(wednesday.empty());
  for (const Alert& a : evening) {
    EXPECT_EQ(a.code, "000001") << a.when << " " << a.text;  // the rise price is never met
    EXPECT_LE(a.when, ClockText(20261209, 22 * 60));
    EXPECT_EQ(a.text.rfind("涨跌幅已达", 0), 0u) << a.text;
  }
  // Once a day, at the minute its trades met it: the day's first.
  ASSERT_EQ(wednesday.size(), 1u);
  EXPECT_EQ(wednesday[0].when, "2026-12-09 09:30:00");

  // Seen at 10:30 the same day, the next morning and three trading days on: the same alert.
  struct Later {
    int32_t date;
    int minute;
  };
  for (const Later& l : {Later{20261209, 10 * 60 + 30}, Later{20261210, 9 * 60 + 45},
                         Later{20261214, 11 * 60}}) {
    SCOPED_TRACE(testing::Message() << l.date << " " << l.minute);
    at(l.date, l.minute);
    const std::vector<Alert> seen = alerts(user);
    EXPECT_EQ(OfDay(seen, "2026-12-09"), wednesday);
    for (const Alert& a : seen) EXPECT_LE(a.when, ClockText(l.date, l.minute));
    // Newest first.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end(),
                               [](const Alert& x, const Alert& y) { return x.when > y.when; }));
  }
  // Before the day's open its alerts have not happened.
  at(20261209, 9 * 60);
  EXPECT_TRUE(OfDay(alerts(user), "2026-12-09").empty());
}

TEST_F(ReceivedAlerts, ASettingRaisesAlertsFromItsMinuteWhereTheTradesMeetIt) {
  // 600000 on Wednesday: its prices from 10:30 on, as the market plays them.
  const testserver::Market market(20151217, 20261209, 15 * 60);
  const testserver::Security* s = market.find(1, "600000");
  ASSERT_NE(s, nullptr);
  testserver::DayBar bar;
  const std::vector<tagLocalTrendData> day = market.pointsOn(*s, 20261209, &bar);
  ASSERT_GT(day.size(), 200u);
  const int from = 61;  // 10:30
  const auto [low, high] = std::minmax_element(
      day.begin() + from, day.end(),
      [](const tagLocalTrendData& a, const tagLocalTrendData& b) { return a.now < b.now; });
  // A rise price the afternoon reaches, a fall price below the day's low.
  const int32_t rise = high->now, fall = low->now - 10000;
  const std::string user = "88set";
  at(20261209, 10 * 60 + 30);
  upload(user, 1, "600000", rise, fall, 10000);
  // The first minute at or above the rise price.
  size_t first = from;
  while (day[first].now < rise) ++first;
  char minute[40];
  std::snprintf(minute, sizeof minute, "%02d:%02d:00", day[first].time / 60, day[first].time % 60);
  char price[16];
  std::snprintf(price, sizeof price, "%.2f", rise / 10000.0);

  // Not before its minute, at it once, and the same when seen the next day.
  const std::vector<Alert> early = OfCode(alerts(user), "600000");
  EXPECT_TRUE(early.empty() || day[first].time <= 10 * 60 + 30);
  server_->setMinute(15 * 60);
  const std::vector<Alert> close = OfCode(alerts(user), "600000");
  ASSERT_EQ(close.size(), 1u);
  EXPECT_EQ(close[0].when, std::string("2026-12-09 ") + minute);
  EXPECT_EQ(close[0].text, std::string("股价已涨到") + price);
  EXPECT_EQ(close[0].type, 0);
  server_->setMinute(22 * 60);
  EXPECT_EQ(OfCode(alerts(user), "600000"), close);
}

bool OnWeekend(const Alert& a) {
  const int32_t date = std::stoi(a.when.substr(0, 4) + a.when.substr(5, 2) + a.when.substr(8, 2));
  const int day = testserver::WeekDay(date);
  return day == 0 || day == 6;
}

TEST_F(ReceivedAlerts, NoAlertIsDatedOnADayWithoutTrading) {
  // The new user's change threshold meets the first minute of every trading day. A weekend
  // shows Friday's session; the minutes its market date carries are Monday's, not yet traded.
  struct Seen {
    int32_t date;
    int minute;
    const char* newest;  // the day of the newest alert
  };
  const std::string user = "88weekend";
  for (const Seen& at_ :
       {Seen{20261212, 9 * 60 + 30, "2026-12-11"}, Seen{20261212, 15 * 60, "2026-12-11"},
        Seen{20261213, 10 * 60, "2026-12-11"}, Seen{20261214, 9 * 60 + 30, "2026-12-14"},
        Seen{20261214, 9 * 60, "2026-12-11"}}) {
    SCOPED_TRACE(testing::Message() << at_.date << " " << at_.minute);
    at(at_.date, at_.minute);
    const std::vector<Alert> seen = alerts(user);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].when.substr(0, 10), at_.newest);
    for (const Alert& a : seen) {
      EXPECT_FALSE(OnWeekend(a)) << a.when << " " << a.text;
      EXPECT_LE(a.when, ClockText(at_.date, at_.minute));
    }
  }
}

TEST_F(ReceivedAlerts, ChangingOrDeletingASettingKeepsTheAlertsReceived) {
  // Each way a setting changes, and then the list emptied: only emptying it drops what came.
  struct Step {
    const char* what;
    std::function<void(const std::string&)> act;
  };
  const std::vector<Step> steps = {
      {"changed", [this](const std::string& u) { upload(u, 2, "000001", 0, 0, 50); }},
      {"added", [this](const std::string& u) { upload(u, 1, "600004", 0, 0, 0); }},
      {"deleted",
       [this](const std::string& u) {
         tell(u, [] {
           MakeRequest_PriceNotificationDeleteSetting(GlobalDataRequest(), 0, 3, "000001", 52);
         });
       }},
      {"all cleared",
       [this](const std::string& u) {
         tell(u, [] { MakeRequest_PriceNotificationClearSetting(GlobalDataRequest(), 0, 5, 52); });
       }},
  };
  const std::string user = "88kept";
  at(20261208, 10 * 60 + 30);
  const std::vector<Alert> before = alerts(user);
  ASSERT_GE(OfDay(before, "2026-12-04").size(), 1u);
  ASSERT_GE(OfDay(before, "2026-12-08").size(), 1u);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(user);
    const std::vector<Alert> after = alerts(user);
    for (const Alert& a : before)
      EXPECT_NE(std::find(after.begin(), after.end(), a), after.end()) << a.when << " " << a.text;
    // The minutes go on: nothing received goes, nothing is listed twice.
    server_->setMinute(server_->minute() + 7);
    const std::vector<Alert> later = alerts(user);
    for (const Alert& a : after)
      EXPECT_NE(std::find(later.begin(), later.end(), a), later.end()) << a.when << " " << a.text;
    for (size_t i = 0; i < later.size(); ++i)
      for (size_t j = i + 1; j < later.size(); ++j) EXPECT_NE(later[i].id, later[j].id);
  }
  // The settings are gone, the alerts stay until the list is emptied.
  tell(user, [] { MakeRequest_PriceNotificationDeleteList(GlobalDataRequest(), 0, 7, 51); });
  EXPECT_TRUE(alerts(user).empty());
}

TEST_F(ReceivedAlerts, AChangedSettingWatchesFromItsUpload) {
  // 000001 at 0.5 % from 10:30: its alerts of the day before the change are the old setting's
  // (every first minute), the new one raises none before 10:30.
  const std::string user = "88since";
  at(20261208, 10 * 60 + 30);
  const std::vector<Alert> before = alerts(user);
  upload(user, 2, "000001", 0, 0, 50);
  server_->setMinute(15 * 60);
  for (const Alert& a : alerts(user)) {
    const bool old = std::find(before.begin(), before.end(), a) != before.end();
    if (!old) {
      EXPECT_GE(a.when, ClockText(20261208, 10 * 60 + 30)) << a.when << " " << a.text;
    }
  }
}

TEST_F(ReceivedAlerts, AForeignSecuritysAlertComesWhenItTradedByBeijingsClock) {
  // The Dow opens at New York's 09:30, 22:30 in Beijing in December: a change threshold set at
  // 22:00 is met at that minute, not before it.
  const std::string user = "88dow";
  at(20261208, 22 * 60);
  upload(user, 10, "DJI", 0, 0, 0);
  auto dow = [&] { return OfCode(alerts(user), "DJI"); };
  EXPECT_TRUE(dow().empty());
  server_->setMinute(22 * 60 + 29);
  EXPECT_TRUE(dow().empty());
  server_->setMinute(23 * 60);
  const std::vector<Alert> open = dow();
  ASSERT_EQ(open.size(), 1u);
  EXPECT_EQ(open[0].when, "2026-12-08 22:30:00");
}

}  // namespace
