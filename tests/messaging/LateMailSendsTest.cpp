// The keeper of mails whose time-out was shown: a late success stores the mail once, with the
// server's stamp when the answer carries a valid one, and tells the screen that sent it while it
// lives; a late error, another user's answer or an answer of another code stores nothing; a mail
// sent again is matched with its earlier send.
#include "messaging/MessageDateFormatter.h"
#include "messaging/SentMailAnswers.h"
#include "tests/messaging/MessagingTestSupport.h"

namespace {

using foundation::Dictionary;
using foundation::Value;
using State = LateMailSends::Earlier::State;

class LateMailSendsTest : public messagingtest::MessagingTest {
 protected:
  void SetUp() override {
    MessagingTest::SetUp();
    SetLoginInfo("zhang", "secret");
    foundation::NotificationCenter::defaultCenter().addObserver(
        this, "notification_saveSendMessage",
        [this](const foundation::Notification& n) { stored_.push_back(n.userInfo); });
  }
  void TearDown() override {
    foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    MessagingTest::TearDown();
  }
  static Value Mail(const std::string& content) {
    return Value(Dictionary{{"sendMessageKey_recivers", Value("9001")},
                            {"sendMessageKey_title", Value("题")},
                            {"sendMessageKey_content", Value(content)},
                            {"sendMessageKey_date", Value("2026-12-10 10:33:20")}});
  }
  // The message server's answer to the mail sent under `code`: field 19 its text, field 24 the
  // stamp (none when empty); an error answer carries a UTF-16 text.
  static void Answer(uint16_t code, const std::string& stamp, bool error = false,
                     uint8_t child = LoginChild::kMessageSendXml) {
    std::vector<uint8_t> body;
    if (error) {
      body = {0x11, 0x62, 0x25, 0x8D};  // "失败" as UTF-16
    } else {
      testserver::TableWriter w;
      w.utf16(19, "");
      if (!stamp.empty()) w.text(24, stamp);
      body = w.build();
    }
    const std::vector<uint8_t> record =
        messagingtest::MessageAnswerRecord(child, code, body, error);
    Value info(Dictionary{});
    info.mutableDictionary().set(kReceiveRecordKey, Value::data(record.data(), record.size()));
    foundation::NotificationCenter::defaultCenter().post("MyMessage", nullptr, info);
  }
  LateMailSends& keeper() { return LateMailSends::shared(); }
  std::vector<Value> stored_;
};

TEST_F(LateMailSendsTest, OnlyALateSuccessOfThisUsersMailIsStoredOnceAndToldWhileItsScreenLives) {
  std::vector<std::string> told;
  auto tell = [&](const Value& record, const std::string& text, uint8_t) {
    told.push_back(record["sendMessageKey_date"].toString() + " " + text);
  };
  keeper().timedOut(41, Mail("一"), tell);
  Answer(42, "2026-12-10 10:30:59");  // another mail's answer
  Answer(41, "2026-12-10 10:30:59");
  Answer(41, "2026-12-10 10:30:59");  // the answer to its repeat
  ASSERT_EQ(stored_.size(), 1u);
  EXPECT_EQ(stored_[0]["sendMessageKey_date"].toString(), "2026-12-10 10:30:59");
  EXPECT_EQ(told, std::vector<std::string>{"2026-12-10 10:30:59 消息已发送"});

  // An error says it was not sent: nothing stored, and the same mail is sent anew.
  keeper().timedOut(51, Mail("错"), tell);
  Answer(51, "", true);
  EXPECT_EQ(keeper().takeEarlier(Mail("错")).state, State::None);
  // Timed out for zhang, answered once li logged in: not stored in li's list.
  keeper().timedOut(52, Mail("别人的"), tell);
  SetLoginInfo("li", "secret");
  Answer(52, "2026-12-10 10:31:00");
  SetLoginInfo("zhang", "secret");
  EXPECT_EQ(stored_.size(), 1u);
  EXPECT_EQ(told.size(), 1u);

  // A stamp that is no date leaves the mail its own; one in another form is written in the one
  // form of every message date.
  keeper().timedOut(43, Mail("二"), {});
  Answer(43, "2026-13-45 99:99:99");
  keeper().timedOut(44, Mail("三"), {});
  Answer(44, "2026-12-10 9:05:07");
  ASSERT_EQ(stored_.size(), 3u);
  EXPECT_EQ(stored_[1]["sendMessageKey_date"].toString(), "2026-12-10 10:33:20");
  const std::string third = stored_[2]["sendMessageKey_date"].toString();
  const auto parsed = MessageDateFormatter::parse(third);
  ASSERT_TRUE(parsed.has_value()) << third;
  EXPECT_EQ(MessageDateFormatter::format(*parsed), third);

  // Only the newest are kept; a reset forgets them all.
  for (uint16_t code = 1; code <= LateMailSends::kMaxKept + 1; ++code)
    keeper().timedOut(code, Mail("第" + std::to_string(code)), {});
  EXPECT_EQ(keeper().unansweredCount(), LateMailSends::kMaxKept);
  Answer(1, "2026-12-10 10:31:00");
  EXPECT_EQ(stored_.size(), 3u) << "the oldest is forgotten";
  MessagingSession::shared().reset();
  Answer(2, "2026-12-10 10:31:00");
  EXPECT_EQ(stored_.size(), 3u);
}

// A server whose answer gives no stamp: the mail keeps its own time, but is never dated before
// the mail stored last (the market's clock on the device went back at a new login).
TEST_F(LateMailSendsTest, WithoutTheServersStampAMailIsNeverDatedBeforeTheLastStored) {
  foundation::Array& sent = MessagingSession::shared().messages().sent;
  struct Case {
    const char* storedLast;  // the date of the mail stored last ("" nothing stored yet)
    const char* dated;       // the date the unstamped mail gets
  };
  // Its own time when nothing is stored, or the stored one is earlier or no date at all.
  const Case cases[] = {{"", "2026-12-10 10:33:20"},
                        {"2026-12-10 10:35:00", "2026-12-10 10:35:00"},
                        {"2026-12-10 09:00:00", "2026-12-10 10:33:20"},
                        {"坏日期", "2026-12-10 10:33:20"}};
  uint16_t code = 61;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storedLast);
    if (*c.storedLast)
      sent.insert(sent.begin(), Value(Dictionary{{"sendMessageKey_date", Value(c.storedLast)}}));
    keeper().timedOut(code, Mail(c.storedLast), {});
    Answer(code, "");
    ASSERT_EQ(stored_.size(), static_cast<size_t>(code - 60));
    EXPECT_EQ(stored_.back()["sendMessageKey_date"].toString(), c.dated);
    ++code;
  }
}

}  // namespace
