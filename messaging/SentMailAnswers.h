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
  bool observing_ = false;
};
