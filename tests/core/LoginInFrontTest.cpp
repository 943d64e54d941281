// A new quote connection asks the login in force first, whatever was queued; a failed connect
// tells whether it answered a login; the session's one source and its notification; the QSID
// of an ended login is not kept.
#include <gtest/gtest.h>

#include "core/LoginRequests.h"
#include "core/SendQueues.h"
#include "core/SessionState.h"
#include "tests/core/ConnectionTestSupport.h"

using namespace conntest;

namespace {

class LoginInFrontTest : public ConnectionFixture {
 protected:
  void TearDown() override {
    SetQuoteLoginAsked(0);
    SetQSID("");
    ConnectionFixture::TearDown();
  }
};

std::string QuoteLogin(uint8_t page) {
  uint8_t buffer[2048] = {0};
  int n = MakeRequest_HQLogin(0, 0, page, "zhang3", "123456", buffer, sizeof buffer);
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<size_t>(n > 0 ? n : 0));
}

// What the server reads first on each new connection, for each state of the session and of the
// queue. The login chain's login awaited is asked again on its own page (1), so the start-up
// overlay takes its answer; a session in force gets the relogin (page 0); a queued quote login
// is never doubled; nothing is put in front of a connection nobody logged in on.
TEST_F(LoginInFrontTest, TheLoginInForceGoesFirstOnEveryNewQuoteConnection) {
  nettest::LoopbackListener listener;
  Serve(kServerListQuote, listener);
  SetLoginInfo("zhang3", "123456");
  ASSERT_TRUE(StartNetworkThreads());
  struct Case {
    const char* what;
    int asked, loggedIn;
    bool queueLogin;  // the queue holds the chain's login itself
    bool queueOther;  // a quote request waits too
    int frontPage;    // page of the login read first; -1: none put in front
  };
  const Case cases[] = {
      {"chain's login awaited, nothing queued", 1, 0, false, false, 1},
      {"chain's login awaited, a request queued", 1, 0, false, true, 1},
      {"chain's login awaited over a session", 1, 1, false, true, 1},
      {"chain's login queued itself", 1, 0, true, true, -1},
      {"session in force, nothing queued", 0, 1, false, false, 0},
      {"nobody logged in", 0, 0, false, true, -1},
  };
  const std::string other = MakePacket({145, 12, 12, 77}, std::string(40, 'q'));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetQuoteLoginAsked(c.asked);
    SetLoggedIn(c.loggedIn);
    if (c.queueLogin) {
      const std::string login = QuoteLogin(1);
      PushCenterSendQueue(login.data(), static_cast<int>(login.size()));
    }
    if (c.queueOther) PushCenterSendQueue(other.data(), static_cast<int>(other.size()));
    if (!c.queueLogin && !c.queueOther) PushCenterSendQueue(nullptr, 0);
    int peer = listener.accept();
    ASSERT_GE(peer, 0);
    Packet p;
    if (c.frontPage >= 0 || c.queueLogin) {
      ASSERT_TRUE(ReadPacket(peer, p));
      EXPECT_EQ(p.header.MainType, 144);
      EXPECT_EQ(p.header.ChildType, 7);
      if (c.frontPage >= 0) {
        EXPECT_EQ(p.header.PageID, c.frontPage);
      }
    }
    if (c.queueOther) {
      ASSERT_TRUE(ReadPacket(peer, p));
      EXPECT_EQ(p.wire, other) << "the queued request follows the one login";
    }
    EXPECT_FALSE(ReadPacket(peer, p, 150)) << "nothing more: no second login";
    GetCoreSocket(CoreConnection::Quote).Close();
    Serve(kServerListQuote, listener);
  }
}

// A connection reopened while another user's login waits for its authentication logs the
// session in force back in, as its user: the login under way reaches the quote server only
// through its chain.
TEST_F(LoginInFrontTest, AReopenedConnectionLogsTheSessionBackInNotTheLoginUnderWay) {
  nettest::LoopbackListener listener;
  Serve(kServerListQuote, listener);
  SetLoginInfo("zhang3", "123456");
  SetLoggedIn(1);  // zhang3's session
  SetLoginInfo("li4", "654321");  // li4's login begun, not yet answered
  SetQuoteLoginAsked(0);
  const std::string relogin = QuoteLogin(0);
  ASSERT_TRUE(StartNetworkThreads());
  PushCenterSendQueue(nullptr, 0);
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  Packet p;
  ASSERT_TRUE(ReadPacket(peer, p));
  EXPECT_EQ(p.wire, relogin) << "zhang3's relogin";
  // Its answer renews the session's rights and leaves the session zhang3's; li4's own chain
  // makes it li4's.
  ParseRightsList("30,31", /*relogin=*/true);
  EXPECT_EQ(GetSessionUserName(), "zhang3");
  ParseRightsList("30,31");
  EXPECT_EQ(GetSessionUserName(), "li4");
}

// A failed connect that carried a login (queued, or the chain's login it would have put in
// front) answers that login: a plain status-11 record, and the chain's login is no longer
// awaited. One that carried none (the connection reopened for a session in force) is marked
// as the network's: the login screens leave the session as it is.
TEST_F(LoginInFrontTest, AFailedConnectTellsWhetherItAnsweredALogin) {
  CSocket::SetConnectTimeouts(0.3, 1.0);
  nettest::LoopbackListener refusing(false);
  Serve(kServerListQuote, refusing);
  Serve(kServerListAuth, refusing);
  ASSERT_TRUE(StartNetworkThreads());
  struct Case {
    const char* what;
    void (*push)(const void*, int);
    int asked, loggedIn;
    std::string queued;  // empty: a bare turn
    bool answersLogin;
  };
  const Case cases[] = {
      {"session's background reopen", PushCenterSendQueue, 0, 1, "", false},
      {"a quote request of the session", PushCenterSendQueue, 0, 1,
       MakePacket({145, 12, 12, 5}, "x"), false},
      {"chain's login awaited", PushCenterSendQueue, 1, 0, "", true},
      {"chain's login queued", PushCenterSendQueue, 1, 0, QuoteLogin(1), true},
      {"authentication login", PushRenZhengQueue, 0, 1, MakePacket({144, 5, 1, 3}, "a"), true},
      {"broker logout starting a login", PushRenZhengQueue, 0, 1, MakePacket({144, 13, 1, 0}, "b"),
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PostLog posts({"login"});
    SetQuoteLoginAsked(c.asked);
    SetLoggedIn(c.loggedIn);
    c.push(c.queued.empty() ? nullptr : c.queued.data(), static_cast<int>(c.queued.size()));
    ASSERT_TRUE(RunMainUntil([&] { return posts.Count("login") >= 1; }));
    const ReceiveRecordView view = posts.First("login")->view();
    EXPECT_EQ(view.status, kReceiveStatusConnectFailed);
    EXPECT_EQ(view.isLoginConnectFailure(), c.answersLogin);
    EXPECT_EQ(view.isBackgroundConnectFailure(), !c.answersLogin);
    EXPECT_EQ(IsQuoteLoginAsked(), 0) << "a failure of the chain's connect ends its wait";
    // The login the failure answered never goes out later; other requests wait for the server.
    if (c.answersLogin) {
      EXPECT_EQ(GetCoreSocket(CoreConnection::Quote).GetSendLen(), 0);
      EXPECT_EQ(GetCoreSocket(CoreConnection::Authentication).GetSendLen(), 0);
    }
    ClearAllConnections();
  }
}

// One source for every display: the snapshot follows the login state and the quote connection,
// each change is told once on the main thread, and the texts of the displays come from it.
TEST_F(LoginInFrontTest, TheSessionIsToldOnceForEachChangeAndReadTheSameEverywhere) {
  nettest::LoopbackListener listener;
  Serve(kServerListQuote, listener);
  int told = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, kSessionChangedNotification, [&](const foundation::Notification&) { ++told; });
  RunMainUntil([] { return false; }, 0.02);
  Session();
  told = 0;

  SetLoginInfo("zhang3", "123456");
  SetLoggedIn(1);
  SetLoginInfo("zhang3", "123456");  // a burst is told once
  RunMainUntil([&] { return told > 0; }, 2);
  RunMainUntil([] { return false; }, 0.05);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(ToldSession(), (SessionSnapshot{true, "zhang3", false, false, ""}));
  EXPECT_EQ(SessionStatusLine(ToldSession()), "登录状态: zhang3 离线");
  EXPECT_EQ(SessionAccountRowText(ToldSession()), "zhang3");

  // The connection comes up on a network thread: while its server has answered nothing on it
  // (one that takes connections and answers nothing, stopped), the session is not online.
  ASSERT_TRUE(StartNetworkThreads());
  PushCenterSendQueue(nullptr, 0);
  int peer = listener.accept();
  ASSERT_GE(peer, 0);
  ASSERT_TRUE(
      RunMainUntil([] { return GetCoreSocket(CoreConnection::Quote).NeedsConnect() == 0; }, 5));
  RunMainUntil([] { return false; }, 0.1);
  EXPECT_EQ(told, 1);
  EXPECT_EQ(SessionStatusLine(ToldSession()), "登录状态: zhang3 离线");
  // Its login answered: told as the network's state, same user.
  NoteQuoteLoginAnswered();
  ASSERT_TRUE(RunMainUntil([&] { return told == 2; }, 5));
  EXPECT_EQ(SessionStatusLine(ToldSession()), "登录状态: zhang3 在线");
  // And goes.
  GetCoreSocket(CoreConnection::Quote).Close();
  ASSERT_TRUE(RunMainUntil([&] { return told == 3; }, 5));
  EXPECT_EQ(SessionStatusLine(ToldSession()), "登录状态: zhang3 离线");
  EXPECT_EQ(SessionAccountRowText(ToldSession()), "zhang3");

  const SessionSnapshot guest{true, "", true, false, ""};
  EXPECT_EQ(SessionStatusLine(guest), "登录状态: 游客 在线");
  EXPECT_EQ(SessionAccountRowText(guest), "游客");
  const SessionSnapshot none{};
  EXPECT_EQ(SessionStatusLine(none), "登录状态: 未登录");
  EXPECT_EQ(SessionAccountRowText(none), "未登录");
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
}

// Every request carries the QSID of the login in force: the reset that ends a login (logout,
// a new login's start, a refusal) takes its QSID with it, so that no request sent before the
// next login's answer carries the ended one's.
TEST_F(LoginInFrontTest, AnEndedLoginLeavesNoQsidBehind) {
  SetQSID("656268268");
  SetQuoteLoginAsked(1);
  ResetAllCoreState();
  EXPECT_EQ(GetQSID(), "");
  EXPECT_EQ(IsQuoteLoginAsked(), 0);
}

}  // namespace
