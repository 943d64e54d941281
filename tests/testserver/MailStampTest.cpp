// The stamps of delivered mails: on a market whose clock stands still, mails written one after
// another get distinct, increasing stamps, the answer to the sender carries the stamp the
// receivers read, and a mail sent again under the code of one delivered is not delivered twice.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/MDBF.h"
#include "core/MessageRequests.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Text.h"
#include "tests/SessionSupport.h"
#include "tests/testserver/TestClient.h"
#include "testserver/TestServer.h"

namespace {

using testserver::Role;

class MailStamps : public ::testing::Test {
 protected:
  void SetUp() override { foundation::Clock::setManual(); }
  void TearDown() override {
    if (server_) server_->stop();
    foundation::Clock::setReal();
  }
  // A server whose market stands at `minute` of `date` (no play).
  void Start(int32_t date, int minute) {
    testserver::ServerOptions options = testserver::ServerOptions::Ephemeral();
    options.date = date;
    options.minute = minute;
    server_ = std::make_unique<testserver::TestServer>(options);
    ASSERT_TRUE(server_->start());
    for (const char* who : {"9001", "8002", "8003"}) server_->startMailboxEmpty(who);
    client_ = std::make_unique<TestClient>(server_->port(Role::Message));
    ASSERT_TRUE(client_->connected());
  }
  // Sends a mail as 9001 under `code`; the stamp its answer carries ("" for none, "!" for no
  // answer or an error).
  std::string Send(uint16_t code, const char* to, const std::string& content) {
    ActAsSessionOf(*server_, "9001");
    QueueCapture capture;
    MakeRequest_MessageSendXml(GlobalDataRequest(), 0, code, nullptr, to, "题", content.c_str(), 0,
                               nullptr, nullptr, nullptr, nullptr, 24);
    const auto packets = capture.take(SendQueueKind::Message);
    sessiontest::NoLogin();
    SetQSID("");
    if (packets.size() != 1 || !client_->send(packets[0])) return "!";
    const Reply answer = client_->receiveReply();
    if (!answer.ok || answer.error() || answer.code() != code) return "!";
    MDBF table;
    if (table.Parse(answer.body.data(), static_cast<int>(answer.body.size())) < 0 ||
        table.Seek(0) != 0)
      return "!";
    return table.FindField(24) ? table.GetNSString(24) : "";
  }
  std::vector<std::string> Stamps(const std::string& user) const {
    std::vector<std::string> out;
    for (const testserver::Message& m : server_->mailbox(user))
      out.push_back(foundation::format("%08d %06d", m.date, m.time));
    return out;
  }
  std::unique_ptr<testserver::TestServer> server_;
  std::unique_ptr<TestClient> client_;
};

TEST_F(MailStamps, AStandingClockStillGivesEachMailALaterStampThanTheLast) {
  Start(20261210, 10 * 60 + 30);
  // Long past the minute's last second: the clock reads 10:30:59 from now on.
  foundation::Clock::advance(75);
  EXPECT_EQ(Send(81, "8002", "一"), "2026-12-10 10:30:59");
  EXPECT_EQ(Send(82, "8002", "二"), "2026-12-10 10:31:00");
  // Another receiver, and two at once: one stamp for both, still after the last.
  EXPECT_EQ(Send(83, "8003", "三"), "2026-12-10 10:31:01");
  EXPECT_EQ(Send(84, "8002;8003", "四"), "2026-12-10 10:31:02");
  EXPECT_EQ(Stamps("8002"),
            (std::vector<std::string>{"20261210 103059", "20261210 103100", "20261210 103102"}));
  EXPECT_EQ(Stamps("8003"), (std::vector<std::string>{"20261210 103101", "20261210 103102"}));

  // A receiver holding a mail dated after the clock (kept from an earlier server at the same
  // minute): the next mail comes after it, not before.
  testserver::Message kept;
  kept.from = "9002";
  kept.title = "早先";
  kept.date = 20261210;
  kept.time = 104500;
  server_->putMessage("8003", kept);
  EXPECT_EQ(Send(85, "8003", "五"), "2026-12-10 10:45:01");
}

TEST_F(MailStamps, TheLastSecondOfADayIsFollowedByTheNextDaysFirst) {
  Start(20261231, 23 * 60 + 59);
  foundation::Clock::advance(90);
  EXPECT_EQ(Send(91, "8002", "年末"), "2026-12-31 23:59:59");
  EXPECT_EQ(Send(92, "8002", "新年"), "2027-01-01 00:00:00");
}

TEST_F(MailStamps, AMailSentAgainUnderItsCodeIsAnsweredAgainNotDeliveredTwice) {
  Start(20261210, 10 * 60 + 30);
  foundation::Clock::advance(10);
  const std::string first = Send(101, "8002", "请问仓位");
  ASSERT_EQ(first, "2026-12-10 10:30:10");
  foundation::Clock::advance(5);
  // The same mail under the same code (its answer was missed): the first's answer, no copy.
  EXPECT_EQ(Send(101, "8002", "请问仓位"), first);
  EXPECT_EQ(server_->mailbox("8002").size(), 1u);
  // Another mail under that code, and the same words under another code, are mails of their own.
  EXPECT_EQ(Send(101, "8002", "另一封"), "2026-12-10 10:30:15");
  EXPECT_EQ(Send(102, "8002", "请问仓位"), "2026-12-10 10:30:16");
  EXPECT_EQ(server_->mailbox("8002").size(), 3u);
  // Every request is still recorded as taken.
  EXPECT_EQ(server_->sentMails().size(), 4u);
}

}  // namespace
