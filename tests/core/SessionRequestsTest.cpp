// A request that waited for its connection while another user logged in never goes out under
// that user's login: it names the user (and the QSID) of the session that ended, and the server
// would answer it from that user's data on the new user's screens (or refuse the new user's
// connection its upload). Once that user's login is accepted, only their requests reach the test
// server; while it is under way the session in force is still the earlier user's, and every
// request, asked before the login or during it, is that user's.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/DataRequest.h"
#include "core/LineStep.h"
#include "core/MDBF.h"
#include "core/MessageRequests.h"
#include "core/MessageTypes.h"
#include "core/PriceAlertRequests.h"
#include "core/QuoteRequests.h"
#include "core/SendQueues.h"
#include "tests/core/ConnectionTestSupport.h"
#include "testserver/TestServer.h"

using namespace conntest;

namespace {

using testserver::ReceivedRequest;
using testserver::Role;

std::string TableText(const ReceivedRequest& r, int field) {
  MDBF table;
  if (table.Parse(r.body.data(), static_cast<int>(r.body.size())) < 0) return "?";
  table.Seek(0);
  return table.GetNSString(field);
}

std::string UploadUser(const ReceivedRequest& r) {
  CLineStep text;
  text.Append(r.body.data(), static_cast<uint32_t>(r.body.size()));
  char name[64] = {0};
  text.GetValue(2, name, sizeof name);
  return name;
}

void AskSettings() {
  MakeRequest_PriceNotificationSettingList(GlobalDataRequest(), 0,
                                           NextRequestCode(GlobalDataRequest()), 53);
}

void AskMessages() {
  MakeRequest_MessageList(GlobalDataRequest(), 0, NextRequestCode(GlobalDataRequest()), 0, 20, 1);
}

void UploadList() {
  // The client holds its upload back while a login is under way.
  if (GetLoginUserName() != GetSessionUserName()) return;
  uint8_t buffer[2048] = {0};
  const int n = MakeRequest_53(0, NextRequestCode(GlobalDataRequest()), 12,
                               GetSessionUserName().c_str(), 1, "01600000", 0, buffer, sizeof buffer);
  PushCenterSendQueue(buffer, n);
}

class SessionRequestsTest : public ConnectionFixture {
 protected:
  void SetUp() override {
    ConnectionFixture::SetUp();
    server = std::make_unique<testserver::TestServer>(testserver::ServerOptions::Ephemeral());
    ASSERT_TRUE(server->start());
  }
  void TearDown() override {
    ConnectionFixture::TearDown();
    server->stop();
    SetQSID("");
  }
  std::unique_ptr<testserver::TestServer> server;
};

TEST_F(SessionRequestsTest, ARequestOfAnEndedSessionNeverGoesOutUnderTheNextLogin) {
  struct Case {
    const char* what;
    int list;
    Role role;
    CoreConnection which;
    uint8_t main, child;
    void (*ask)();
    void (*turn)(const void*, int);
    std::string (*user)(const ReceivedRequest&);
  };
  const Case cases[] = {
      {"price-alert settings", kServerListPriceAlert, Role::PriceAlert, CoreConnection::PriceAlert,
       kMainTypePriceAlert, PriceAlertChild::kSettingList, AskSettings,
       PushPriceNotificationSendQueue, [](const ReceivedRequest& r) { return TableText(r, 1); }},
      {"message list", kServerListMessage, Role::Message, CoreConnection::Message, kMainTypeLogin,
       LoginChild::kMessageList, AskMessages, PushMessageSendQueue,
       [](const ReceivedRequest& r) { return TableText(r, 23); }},
      {"watch-list upload", kServerListQuote, Role::Quote, CoreConnection::Quote, kMainTypeQuote,
       QuoteChild::kSelfStockUpload, UploadList, PushCenterSendQueue, UploadUser},
  };
  for (const Case& c : cases)
    for (bool accepted : {true, false}) {
      SCOPED_TRACE(std::string(c.what) +
                   (accepted ? ", li4's login accepted" : ", li4's login under way"));
      server->clearReceivedRequests();
      GetServerList(c.list)->Clear();
      GetServerList(c.list)->AddIP(Address(server->port(c.role)).c_str());
      SetLoginInfo("zhang3", "123456");
      SetLoggedIn(1);
      // No network thread runs: the request waits in its queue, as for a connection that is down.
      c.ask();
      // Another user's login begins before the connection is back; the screens ask again.
      SetLoginInfo("li4", "654321");
      c.ask();
      if (accepted) {
        SetLoggedIn(1);
        c.ask();  // li4's own, once the login is accepted
      }
      ASSERT_TRUE(StartNetworkThreads());
      c.turn(nullptr, 0);
      ASSERT_TRUE(WaitUntil([&] { return GetCoreSocket(c.which).GetSendLen() == 0; }));
      // What was sent in the same turn has arrived with it (li4's request was queued last): only
      // li4's once li4's login was accepted; while it is under way zhang3's session is in force
      // and what is asked is his (the upload is held back meanwhile).
      std::vector<std::string> expected{"li4"};
      if (!accepted) expected.assign(c.role == Role::Quote ? 1 : 2, "zhang3");
      std::vector<std::string> users;
      ASSERT_TRUE(WaitUntil([&] {
        users.clear();
        for (const ReceivedRequest& r : server->receivedRequests(c.role))
          if (r.header.MainType == c.main && r.header.ChildType == c.child)
            users.push_back(c.user(r));
        return users.size() >= expected.size();
      }));
      EXPECT_EQ(users, expected);
      StopNetworkThreads();
      ClearAllConnections();
    }
}

}  // namespace
