// The received price alerts are what the server delivered: an alert once raised stays the
// user's however many trading days go by, across servers started again on the same data folder,
// whether or not the list was asked for in between, whatever becomes of its setting; only
// emptying the list (150/7) takes it away, and it does not come back.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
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
namespace fs = std::filesystem;

struct KeptAlert {
  std::string when, text, code, id;
  bool operator==(const KeptAlert&) const = default;
};

class KeptAlerts : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process's own folder: another run of the same program (a sanitizer's, a shard) may
    // play the same case at the same time.
    dir_ = ::testing::TempDir() + "kept-alerts-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
  }
  void TearDown() override {
    server_.reset();
    sessiontest::NoLogin();
    SetQSID("");
    fs::remove_all(dir_);
  }

  // A server at this day and minute over the test's data folder (the one before stopped).
  void at(int32_t date, int minute, std::map<std::string, std::string> sessions = {}) {
    server_.reset();
    auto o = testserver::ServerOptions::Ephemeral();
    o.date = date;
    o.minute = minute;
    o.dataDir = dir_;
    o.sessions = std::move(sessions);
    server_ = std::make_unique<testserver::TestServer>(o);
    ASSERT_TRUE(server_->start());
  }

  void ask(const std::string& user, const std::function<void()>& build, MDBF& t) {
    ActAsSessionOf(*server_, user);
    const Reply r = send(build, t);
    EXPECT_FALSE(r.error()) << r.errorText();
  }
  // As the session the core holds now (its user and QSID), whatever the server gives.
  Reply send(const std::function<void()>& build, MDBF& t) {
    TestClient client(server_->port(Role::PriceAlert));
    QueueCapture capture;
    build();
    for (const auto& p : capture.take(SendQueueKind::PriceNotification))
      EXPECT_TRUE(client.send(p));
    const Reply r = client.receiveReply();
    EXPECT_TRUE(r.ok);
    if (!r.error()) t.Parse(r.body.data(), static_cast<int>(r.body.size()));
    return r;
  }
  void tell(const std::string& user, const std::function<void()>& build) {
    MDBF t;
    ask(user, build, t);
  }

  // The user's received alerts of one stock, as the list answers them.
  std::vector<KeptAlert> alerts(const std::string& user, const std::string& code,
                                const std::string& day = "") {
    MDBF t;
    ask(
        user, [] { MakeRequest_PriceNotificationList(GlobalDataRequest(), 0, 6, 0, 200, 51); }, t);
    std::vector<KeptAlert> out;
    for (int i = 0; i < t.GetRecordNum(); ++i) {
      t.Seek(i);
      if (t.GetNSString(8) == code && t.GetNSString(88).rfind(day, 0) == 0)
        out.push_back({t.GetNSString(88), t.GetNSString(83), t.GetNSString(8), t.GetNSString(81)});
    }
    return out;
  }

  std::vector<std::string> settings(const std::string& user) {
    MDBF t;
    ask(
        user, [] { MakeRequest_PriceNotificationSettingList(GlobalDataRequest(), 0, 7, 53); }, t);
    std::vector<std::string> codes;
    for (int i = 0; i < t.GetRecordNum(); ++i) {
      t.Seek(i);
      codes.push_back(t.GetNSString(8));
    }
    return codes;
  }

  void riseAlert(const std::string& user, const char* code, int32_t price) {
    tell(user, [&] {
      MakeRequest_PriceNotificationUploadSetting(GlobalDataRequest(), 0, 4, 1, code, "", 1, 3,
                                                 price, 0, 10000, 52);
    });
  }

  void emptyList(const std::string& user) {
    tell(user, [] { MakeRequest_PriceNotificationDeleteList(GlobalDataRequest(), 0, 8, 51); });
  }

  std::string dir_;
  std::unique_ptr<testserver::TestServer> server_;
};

// A rise price 600000's trades of 2026-12-08 reach after 09:35 (its high from then on).
int32_t RiseReachedOn8th() {
  const testserver::Market market(20151217, 20261208, 15 * 60);
  const testserver::Security* s = market.find(1, "600000");
  EXPECT_NE(s, nullptr);
  if (!s) return 0;
  testserver::DayBar bar;
  const std::vector<tagLocalTrendData> day = market.pointsOn(*s, 20261208, &bar);
  int32_t high = 0;
  for (const tagLocalTrendData& p : day)
    if (p.time > 9 * 60 + 35) high = std::max(high, p.now);
  return high;
}

// The day of the alerts looked for (the trades of later days may raise the setting again).
const char k8th[] = "2026-12-08";

// The trading days after 2026-12-08 a server is started again on: the tenth (the last on which
// a list of the last ten trading days still held the 8th), the eleventh, a weekend, weeks on.
const int32_t kLaterDays[] = {20261221, 20261222, 20261226, 20270118};

TEST_F(KeptAlerts, AnAlertDeliveredStaysAcrossRestartsAndTradingDaysUntilTheListIsEmptied) {
  const int32_t rise = RiseReachedOn8th();
  ASSERT_GT(rise, 0);
  // One user looks at the list that day, the other first weeks later: delivered is delivered.
  const std::string seen = "kept-seen", unseen = "kept-unseen";
  at(20261208, 9 * 60 + 35);
  riseAlert(seen, "600000", rise);
  riseAlert(unseen, "600000", rise);
  EXPECT_TRUE(alerts(seen, "600000", k8th).empty());
  at(20261208, 15 * 60);
  const std::vector<KeptAlert> received = alerts(seen, "600000", k8th);
  ASSERT_EQ(received.size(), 1u);
  for (const int32_t date : kLaterDays) {
    SCOPED_TRACE(date);
    at(date, 15 * 60);
    EXPECT_EQ(alerts(seen, "600000", k8th), received);
    if (date >= 20261222) {
      EXPECT_EQ(alerts(unseen, "600000", k8th), received);
    }
    // The setting is as it was: nothing was emptied or deleted.
    const std::vector<std::string> codes = settings(seen);
    EXPECT_NE(std::find(codes.begin(), codes.end(), "600000"), codes.end());
  }

  // Emptied: gone, and not delivered again by a later look over the same days, nor after a
  // restart; the other user's stay.
  emptyList(seen);
  EXPECT_TRUE(alerts(seen, "600000", k8th).empty());
  at(20270119, 10 * 60);
  EXPECT_TRUE(alerts(seen, "600000", k8th).empty());
  EXPECT_EQ(alerts(unseen, "600000", k8th), received);
}

TEST_F(KeptAlerts, ADeletedSettingsAlertsStayAsTheSettingsOwnDo) {
  const int32_t rise = RiseReachedOn8th();
  ASSERT_GT(rise, 0);
  const std::string user = "kept-deleted";
  at(20261208, 9 * 60 + 35);
  riseAlert(user, "600000", rise);
  at(20261208, 15 * 60);
  const std::vector<KeptAlert> received = alerts(user, "600000", k8th);
  ASSERT_EQ(received.size(), 1u);
  tell(user,
       [] { MakeRequest_PriceNotificationDeleteSetting(GlobalDataRequest(), 0, 9, "600000", 52); });
  for (const int32_t date : {20261222, 20270118}) {
    SCOPED_TRACE(date);
    at(date, 15 * 60);
    EXPECT_EQ(alerts(user, "600000", k8th), received);
  }
}

TEST_F(KeptAlerts, ADailyAlertIsKeptOncePerDayOverManyDays) {
  // A change threshold every first minute meets: one alert a trading day, each kept once, the
  // list asked for now and then, over a month of restarts.
  const std::string user = "kept-daily";
  at(20261201, 9 * 60 + 29);
  tell(user, [] {
    MakeRequest_PriceNotificationUploadSetting(GlobalDataRequest(), 0, 4, 1, "600036", "", 1, 3, 0,
                                               0, 0, 52);
  });
  std::vector<KeptAlert> before;
  for (const int32_t date : {20261203, 20261204, 20261215, 20261231}) {
    SCOPED_TRACE(date);
    at(date, 15 * 60);
    const std::vector<KeptAlert> now = alerts(user, "600036");
    for (const KeptAlert& a : before)
      EXPECT_NE(std::find(now.begin(), now.end(), a), now.end()) << a.when;
    for (size_t i = 0; i + 1 < now.size(); ++i)
      EXPECT_GT(now[i].when.substr(0, 10), now[i + 1].when.substr(0, 10))
          << "one a day, newest first";
    before = now;
  }
  // 2026-12-01 .. 12-31: 23 trading days.
  EXPECT_EQ(before.size(), 23u);
}

TEST_F(KeptAlerts, AServerStartedAgainWithTheSessionsBeforeItAnswersTheirClients) {
  // Sessions of the first server (several users, so that a server that gave its own in the
  // order it read their files would give some of them others); the second, days on, takes
  // them over.
  at(20261208, 10 * 60);
  for (const char* user : {"kept-s1", "kept-s2", "kept-s3"}) {
    ActAsSessionOf(*server_, user);
    MDBF t;
    EXPECT_FALSE(
        send([] { MakeRequest_PriceNotificationList(GlobalDataRequest(), 0, 6, 0, 200, 51); }, t)
            .error());
  }
  const std::map<std::string, std::string> sessions = server_->sessions();
  ActAsSessionOf(*server_, "kept-s2");  // the client's session stays this one
  at(20261222, 15 * 60, sessions);
  for (const char* user : {"kept-s1", "kept-s2", "kept-s3"})
    EXPECT_EQ(server_->sessions().at(user), sessions.at(user)) << user;
  MDBF t;
  const Reply r =
      send([] { MakeRequest_PriceNotificationList(GlobalDataRequest(), 0, 6, 0, 200, 51); }, t);
  EXPECT_FALSE(r.error()) << r.errorText();
}

}  // namespace
