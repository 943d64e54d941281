// A quote login whose answer is late is asked again on the connection still up, never on a new
// one: the answer to the login sent first, however late, is still read, and the one login is
// handled once whichever of its answers comes first.
#include <gtest/gtest.h>

#include <sys/socket.h>

#include "core/LoginRequests.h"
#include "core/SendQueues.h"
#include "core/SessionState.h"
#include "platform/foundation/Clock.h"
#include "tests/core/ConnectionTestSupport.h"

using namespace conntest;

namespace {

class LateLoginAnswerTest : public ConnectionFixture {
 protected:
  void SetUp() override {
    ConnectionFixture::SetUp();
    foundation::Clock::setManual();
  }
  void TearDown() override {
    SetQuoteLoginAsked(0);
    SetQSID("");
    ConnectionFixture::TearDown();
    foundation::Clock::setReal();
  }
  static void Answer(int peer, uint16_t code) {
    const std::string answer =
        MakePacket({144, 7, 1, code}, TableBody([](MDBF& t) { t.SetNSString(58, "QSID-1"); }));
    ASSERT_EQ(::send(peer, answer.data(), answer.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(answer.size()));
  }
};

struct Order {
  const char* name;
  bool firstAnsweredFirst;  // the login sent first is answered before the one asked again
};

class LateLoginAnswers : public LateLoginAnswerTest, public ::testing::WithParamInterface<Order> {};

TEST_P(LateLoginAnswers, AreReadOnTheOneConnectionAndTheLoginHandledOnce) {
  nettest::LoopbackListener listener;
  Serve(kServerListQuote, listener);
  SetLoginInfo("zhang3", "123456");
  SetQuoteLoginAsked(1);
  ASSERT_TRUE(StartNetworkThreads());
  PostLog posts({"login"});
  PushCenterSendQueue(nullptr, 0);
  const int peer = listener.accept();
  ASSERT_GE(peer, 0);
  Packet first;
  ASSERT_TRUE(ReadPacket(peer, first));
  ASSERT_EQ(first.header.ChildType, 7);
  EXPECT_EQ(first.header.RequestCode, 0);

  // Not late yet: nothing asked.
  foundation::Clock::advance(5.9);
  EXPECT_EQ(AskQuoteLoginAgainIfLate(6), QuoteLoginLate::kNo);
  // Late: asked again on the same connection, with a code of its own; no new connection.
  foundation::Clock::advance(0.2);
  EXPECT_EQ(AskQuoteLoginAgainIfLate(6), QuoteLoginLate::kAskedAgain);
  Packet again;
  ASSERT_TRUE(ReadPacket(peer, again));
  EXPECT_EQ(again.header.ChildType, 7);
  EXPECT_EQ(again.header.PageID, 1);
  EXPECT_NE(again.header.RequestCode, 0);
  EXPECT_LT(listener.accept(150), 0) << "a new connection was made under the login";
  // The next wait is longer: not asked again at the first wait's end.
  foundation::Clock::advance(6.1);
  EXPECT_EQ(AskQuoteLoginAgainIfLate(6), QuoteLoginLate::kNo);

  // Both answers come, long after: the first of them is the login's, the other passed over.
  const Order& o = GetParam();
  Answer(peer, o.firstAnsweredFirst ? 0 : again.header.RequestCode);
  Answer(peer, o.firstAnsweredFirst ? again.header.RequestCode : 0);
  ASSERT_TRUE(RunMainUntil([&] { return posts.Count("login") >= 1; }, 10));
  RunMainUntil([] { return false; }, 0.3);
  EXPECT_EQ(posts.Count("login"), 1u) << "the login was handled twice";
  EXPECT_EQ(IsQuoteLoginAsked(), 0);
  EXPECT_EQ(GetCoreSocket(CoreConnection::Quote).NeedsConnect(), 0) << "the connection holds";
  // Answered: nothing is late any more, and the wait is the first again.
  foundation::Clock::advance(30);
  EXPECT_EQ(AskQuoteLoginAgainIfLate(6), QuoteLoginLate::kNo);
  EXPECT_EQ(QuoteLoginPatience(6), 6);
  listener.close(peer);
}

INSTANTIATE_TEST_SUITE_P(Late, LateLoginAnswers,
                         ::testing::Values(Order{"FirstSentFirst", true},
                                           Order{"AskedAgainFirst", false}),
                         [](const auto& tested) { return std::string(tested.param.name); });

// A login of the chain sent after a login asked again (another login on the same connection):
// the answer to the one asked again is the earlier login's, never taken for the new one.
TEST_F(LateLoginAnswerTest, ALoginAskedAgainNeverAnswersALaterLogin) {
  nettest::LoopbackListener listener;
  Serve(kServerListQuote, listener);
  SetLoginInfo("zhang3", "123456");
  SetQuoteLoginAsked(1);
  ASSERT_TRUE(StartNetworkThreads());
  PostLog posts({"login"});
  PushCenterSendQueue(nullptr, 0);
  const int peer = listener.accept();
  ASSERT_GE(peer, 0);
  Packet p;
  ASSERT_TRUE(ReadPacket(peer, p));
  foundation::Clock::advance(6.5);
  ASSERT_EQ(AskQuoteLoginAgainIfLate(6), QuoteLoginLate::kAskedAgain);
  Packet again;
  ASSERT_TRUE(ReadPacket(peer, again));
  // The chain's next login goes out on the connection (queued, code 0).
  uint8_t buffer[2048] = {0};
  const int n = MakeRequest_HQLogin(0, 0, 1, "zhang3", "123456", buffer, sizeof buffer);
  PushCenterSendQueue(buffer, n);
  ASSERT_TRUE(ReadPacket(peer, p));
  // The answer to the login asked again comes first: passed over; the new login's is taken.
  Answer(peer, again.header.RequestCode);
  RunMainUntil([] { return false; }, 0.3);
  EXPECT_EQ(posts.Count("login"), 0u) << "an earlier login's answer taken for the new one";
  Answer(peer, 0);
  ASSERT_TRUE(RunMainUntil([&] { return posts.Count("login") >= 1; }, 10));
  listener.close(peer);
}

}  // namespace
