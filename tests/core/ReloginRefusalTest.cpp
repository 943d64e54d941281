// A refused relogin is told once per run of refusals: the quote connection asks again after each,
// and only a login taken (a relogin or the chain's quote login) lets the next refusal be told.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/LoginAnswers.h"
#include "core/SendQueues.h"
#include "tests/core/ConnectionTestSupport.h"

using namespace conntest;

namespace {

class ReloginRefusalTest : public ConnectionFixture {
 protected:
  void SetUp() override {
    ConnectionFixture::SetUp();
    // The logins' follow-up requests go nowhere: no connection is opened.
    SetSendQueueSink([](SendQueueKind, const uint8_t*, int) {});
  }
  void TearDown() override {
    SetSendQueueSink({});
    ConnectionFixture::TearDown();
  }
  // The receive record of one framed packet, as the network thread hands it on.
  static std::vector<uint8_t> Record(const std::string& packet) {
    std::vector<uint8_t> record(kReceiveRecordSize, 0);
    const int32_t status = kReceiveStatusPacket;
    std::memcpy(record.data(), &status, 4);
    std::memcpy(record.data() + kReceiveRecordHeaderOffset, packet.data(), kPacketHeaderSize);
    std::memcpy(record.data() + kReceiveRecordBodyOffset, packet.data() + kPacketHeaderSize,
                packet.size() - kPacketHeaderSize);
    return record;
  }
  static std::string Taken(uint8_t page) {
    return MakePacket({144, 7, page, 0}, TableBody([](MDBF& t) {
                        t.AddStringField(35, "30,31,49");
                        t.AddStringField(58, "QS1234567");
                      }));
  }
  static std::string Refused(const std::u16string& text, bool serverText) {
    PacketSpec shape{144, 7, 0, 0};
    shape.error = true;
    shape.serverText = serverText;
    return MakePacket(shape, Utf16Body(text));
  }
};

TEST_F(ReloginRefusalTest, ARunOfRefusalsIsToldOnceUntilALoginIsTaken) {
  enum class Answer { Relogin, ChainLogin };
  struct Step {
    const char* name;
    Answer kind;
    std::string packet;
    size_t alertsAfter;  // alerts shown so far
  };
  const Step steps[] = {
      {"a relogin taken starts clean", Answer::Relogin, Taken(0), 0},
      {"the first refusal is told", Answer::Relogin, Refused(u"登录已失效", true), 1},
      {"the same again is not", Answer::Relogin, Refused(u"登录已失效", true), 1},
      {"nor a plain refusal in the same run", Answer::Relogin, Refused(u"拒绝", false), 1},
      {"a relogin taken ends the run", Answer::Relogin, Taken(0), 1},
      {"the next refusal is told", Answer::Relogin, Refused(u"登录已失效", true), 2},
      {"and kept quiet after", Answer::Relogin, Refused(u"登录已失效", true), 2},
      {"the chain's quote login taken ends the run", Answer::ChainLogin, Taken(1), 2},
      {"a refusal after it is told", Answer::Relogin, Refused(u"拒绝", false), 3},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<uint8_t> record = Record(step.packet);
    if (step.kind == Answer::Relogin)
      HandleReloginAnswer(record.data());
    else
      HandleHQLoginAnswer(record.data());
    RunMainUntil([] { return false; }, 0.02);
    EXPECT_EQ(hooks->Alerts().size(), step.alertsAfter);
  }
}

}  // namespace
