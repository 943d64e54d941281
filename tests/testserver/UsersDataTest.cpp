// A user's data is answered only to a session of that user: the price-alert and message servers
// take a request naming a user only with the QSID that user's login was given, the quote
// server stores a watch list only as the list of the user logged in on its connection, and the
// quote and message logins check the password as the authentication server does.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/LineStep.h"
#include "core/LoginRequests.h"
#include "core/MDBF.h"
#include "core/MessageRequests.h"
#include "core/PriceAlertRequests.h"
#include "core/QuoteRequests.h"
#include "tests/SessionSupport.h"
#include "tests/testserver/TestClient.h"
#include "testserver/ServerCore.h"
#include "testserver/TestServer.h"

namespace {

using testserver::Role;

class UsersData : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<testserver::TestServer>(testserver::ServerOptions::Ephemeral());
    ASSERT_TRUE(server_->start());
  }
  void TearDown() override {
    sessiontest::NoLogin();
    SetQSID("");
  }
  // The QSID of a quote login of `user` (empty when refused).
  std::string LogIn(TestClient& quote, const char* user, const char* password) {
    uint8_t buf[2048];
    const int len = MakeRequest_HQLogin(0, 1, 1, user, password, buf, sizeof buf);
    const Reply r = quote.ask(buf, len);
    if (!r.ok || r.error()) return {};
    MDBF t;
    if (t.Parse(r.body.data(), static_cast<int>(r.body.size())) <= 0) return {};
    t.Seek(0);
    return t.GetNSString(58);
  }
  // The answer to what `build` queues on `kind`, sent as `user` with `qsid`.
  Reply AskAs(Role role, SendQueueKind kind, const std::string& user, const std::string& qsid,
              const std::function<void()>& build) {
    sessiontest::AcceptedLogin(user.c_str(), "");
    SetQSID(qsid.c_str());
    QueueCapture capture;
    build();
    TestClient client(server_->port(role));
    Reply answer;
    for (const auto& p : capture.take(kind)) answer = client.ask(p.data(), static_cast<int>(p.size()));
    return answer;
  }
  std::unique_ptr<testserver::TestServer> server_;
};

TEST_F(UsersData, AUsersDataIsAnsweredOnlyWithThatUsersQsid) {
  TestClient li4Quote(server_->port(Role::Quote)), zhang3Quote(server_->port(Role::Quote));
  const std::string li4 = LogIn(li4Quote, "li4", "654321");
  const std::string zhang3 = LogIn(zhang3Quote, "zhang3", "123456");
  ASSERT_FALSE(li4.empty());
  ASSERT_FALSE(zhang3.empty());
  ASSERT_NE(li4, zhang3);
  struct Case {
    const char* name;
    std::string user, qsid;
    bool answered;
  };
  const Case cases[] = {
      {"li4 with li4's QSID", "li4", li4, true},
      {"li4 with zhang3's", "li4", zhang3, false},
      {"li4 with none", "li4", "", false},
      {"li4 with one never given", "li4", "000000001", false},
      {"a name no login was accepted for", "nobody", zhang3, false},
  };
  const struct Asked {
    const char* name;
    Role role;
    SendQueueKind kind;
    std::function<void()> build;
  } exchanges[] = {
      {"price-alert settings", Role::PriceAlert, SendQueueKind::PriceNotification,
       [] { MakeRequest_PriceNotificationSettingList(GlobalDataRequest(), 0, 5, 53); }},
      {"deleting a price-alert setting", Role::PriceAlert, SendQueueKind::PriceNotification,
       [] { MakeRequest_PriceNotificationDeleteSetting(GlobalDataRequest(), 0, 6, "600000", 53); }},
      {"price-alert permission", Role::PriceAlert, SendQueueKind::PriceNotification,
       [] { MakeRequest_PriceNotificationAuthority(GlobalDataRequest(), 0, 7, 50); }},
      {"mail list", Role::Message, SendQueueKind::Message,
       [] { MakeRequest_MessageList(GlobalDataRequest(), 0, 8, 0, 20, 1); }},
  };
  for (const Asked& e : exchanges)
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(e.name) + ": " + c.name);
      const Reply r = AskAs(e.role, e.kind, c.user, c.qsid, e.build);
      ASSERT_TRUE(r.ok);
      EXPECT_EQ(r.error(), !c.answered);
      if (!c.answered) {
        EXPECT_EQ(r.errorText(), testserver::kNoSessionText);
      }
    }
}

// A watch list goes up only as the list of the user logged in on the connection; the quote and
// message logins refuse a known user's wrong password, and give no QSID.
TEST_F(UsersData, AListIsStoredOnlyForTheConnectionsUserAndAWrongPasswordLogsNobodyIn) {
  TestClient guest(server_->port(Role::Quote)), zhang3(server_->port(Role::Quote));
  ASSERT_TRUE(AskGuestQuoteLogin(guest).ok);
  ASSERT_FALSE(LogIn(zhang3, "zhang3", "123456").empty());
  struct Case {
    const char* name;
    TestClient* connection;
    const char* user;
    bool stored;
  } cases[] = {
      {"li4's list from the guest's connection", &guest, "li4", false},
      {"li4's list from zhang3's", &zhang3, "li4", false},
      {"a guest's list from zhang3's", &zhang3, "", false},
      {"zhang3's own", &zhang3, "zhang3", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    uint8_t buf[2048];
    const int64_t stamp = (int64_t{20261207} << 32) | 103000;
    const int len = MakeRequest_53(0, 9, 12, c.user, 1, "01600000", stamp, buf, sizeof buf);
    const Reply r = c.connection->ask(buf, len);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.error(), !c.stored) << r.errorText();
  }
  EXPECT_EQ(server_->watchListText("li4"), "");
  EXPECT_EQ(server_->watchListText("zhang3"), "01600000");

  TestClient wrong(server_->port(Role::Quote));
  EXPECT_EQ(LogIn(wrong, "li4", "000000"), "");
  TestClient message(server_->port(Role::Message));
  uint8_t buf[2048];
  const int len = MakeRequest_MsgLogin(0, 2, 0, "li4", "000000", buf, sizeof buf);
  const Reply r = message.ask(buf, len);
  ASSERT_TRUE(r.ok);
  EXPECT_TRUE(r.error());
}

}  // namespace
