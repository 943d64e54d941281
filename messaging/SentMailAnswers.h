// What the message server's answer to a sent mail says, and the mails whose answer came after
// their time-out was shown.
//
// A mail is one mail on both sides: its answer carries the stamp the server gave it (the date of
// the mail list, field 24), and the sender's own copy takes that stamp instead of the device's
// clock, so that it reads the same on the adviser's screen and mails keep the order they were
// written in.
//
// A mail whose time-out was shown may still have reached the server (it stalled, then went on):
// its answer, when it comes, is still taken. The mail is stored then, whether or not the screen
// that sent it is still there, and that screen, when it is, tells the user. Sending the same mail
// again after its time-out never makes a second copy: a mail the server took late is told sent
// and not sent again; one still unanswered goes again under its first request code, so that
// whichever answer comes is taken once and the server can tell the repeat from a new mail.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/ReceiveRecord.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Value.h"

// The server's stamp of a sent mail ("yyyy-MM-dd HH:mm:ss"), when its answer carries a valid one.
std::optional<std::string> SendAnswerStamp(const void* body, int length);
// The sent-message record as the store keeps it: dated by the answer's stamp when it has one.
foundation::Value StampedBySendAnswer(foundation::Value record, const ReceiveRecordView& answer);
// True for a success answer to a mail (144/103, 106 or 121).
bool IsSendAnswer(const ReceiveRecordView& answer);

// A mail is on the device's record from the moment it goes out, not from its answer: closed
// before the answer came, the client still has it. Its record in the sent list carries, until the
// answer settles it, the request code it went under, its state ("sending", or "failed" once the
// server refused it) and what sending it again takes. A record the server took carries none of
// them, as every record written before did; a record without them is a mail sent.
namespace sentmail {
constexpr const char* kCode = "sendMessageKey_code";
constexpr const char* kState = "sendMessageKey_state";
constexpr const char* kResend = "sendMessageKey_resend";
constexpr const char* kSending = "sending";
constexpr const char* kFailed = "failed";
}  // namespace sentmail

// What a mail's request takes beside its receivers, subject and text.
struct MailResend {
  int type = 0;  // the compose type (7: a refused grant, sent as a table)
  std::string source, gold, product, ext1, task;
};
// The mail as sent under `code`, marked as on its way.
foundation::Value SendingRecord(foundation::Value mail, uint16_t code, const MailResend& how);
// The state of a sent-list record: "" sent, else kSending or kFailed.
std::string SentRecordState(const foundation::Value& record);
// The record as kept once the server took it: no code, state or resend part.
foundation::Value SettledSentRecord(foundation::Value record);
// The position in `sent` of the unsettled record of the same mail under the same code; -1.
int UnsettledSentIndex(const foundation::Array& sent, const foundation::Value& record);
// Keeps the mail on its way in the current user's sent list (replacing its record sent before
// under the same code), or marks it refused.
void KeepMailSending(const foundation::Value& record);
void MarkMailFailed(const foundation::Value& record);
// Refused while its screen is there: the screen gives the mail back to be sent again, so its
// record goes (as if never sent).
void ForgetMailSending(const foundation::Value& record);
// Mails of a sent list still on their way (a client closed before their answer): the code, the
// record and how to send it again; records whose parts do not read are left out.
struct UnsettledMail {
  uint16_t code = 0;
  foundation::Value record;
  MailResend how;
};
std::vector<UnsettledMail> UnsettledMails(const foundation::Array& sent);
// Builds and sends the mail under `code` (the core's builders): false when the builder refused.
bool SendMailRequest(uint16_t code, const foundation::Value& record, const MailResend& how,
                     uint8_t pageId);

class LateMailSends {
 public:
  // Told, on the screen that sent it, that a mail whose time-out it showed was taken after all:
  // the stored record (with the server's stamp), the server's text and the answer's child type.
  using Told = std::function<void(const foundation::Value& record, const std::string& text,
                                  uint8_t childType)>;
  // The most mails kept waiting for a late answer, and taken late for a repeat; the oldest go.
  static constexpr size_t kMaxKept = 16;

  static LateMailSends& shared();

  // The mail sent under `code` timed out: its answer is still taken, until the user changes.
  void timedOut(uint16_t code, foundation::Value record, Told told);

  // An earlier send of the same mail (receivers, subject and text), taken out of this keeper.
  struct Earlier {
    enum class State { None, Unanswered, TakenLate };
    State state = State::None;
    uint16_t code = 0;  // Unanswered: its request code, to send the mail again under
  };
  Earlier takeEarlier(const foundation::Value& record);

  size_t unansweredCount() const { return unanswered_.size(); }
  // Sends again, once per user in this process, the mails of the user's sent list still on
  // their way (the client closed before their answer), each under its first code: the server
  // answers a repeat of a mail it took without a second copy, and the answer marks the mail
  // sent, or failed when it is refused. Answers the number sent.
  int resendUnsettled(const foundation::Array& sent, uint8_t pageId);
  // Forgets everything (a logout, a new user).
  void reset();

 private:
  struct Kept {
    uint16_t code = 0;
    std::string user;
    foundation::Value record;
    Told told;
  };
  LateMailSends() = default;
  void recvmsg(const foundation::Notification& notification);
  void observe();

  std::vector<Kept> unanswered_;
  std::vector<Kept> takenLate_;
  std::string resentFor_;
  bool observing_ = false;
};
