/*
 * Helpers for a sent mail's life in the sent list, plus the keeper of sends whose time-out was
 * shown. SendingRecord tags a mail with its request code, a sending state and the parts needed to
 * send it again. KeepMailSending, MarkMailFailed and ForgetMailSending hand that record to the
 * session's message store, and UnsettledMails and SendMailRequest read the tags back to rebuild
 * the request. LateMailSends keeps two lists capped at kMaxKept: timed-out sends by code and user,
 * and mails taken late. It observes "MyMessage" from the first timedOut until reset. recvmsg moves
 * an answered send from the first list to the second after storing its stamped record, and
 * takeEarlier lets a repeated mail reuse or skip an earlier send.
 */
#include "messaging/SentMailAnswers.h"

#include <algorithm>

#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/MDBF.h"
#include "core/MessageRequests.h"
#include "core/MessageTypes.h"
#include "core/PacketHeader.h"
#include "messaging/MessageDateFormatter.h"
#include "messaging/MessagingSession.h"
#include "messaging/MySendMessageView.h"
#include "platform/foundation/Log.h"

using foundation::Value;

namespace {

// The field of the send answer that carries the server's stamp (as in the mail list).
constexpr int kSendAnswerStampField = 24;

// Records are the same mail when their receivers, subject and content strings are all equal; the
// date and the sent-list tags are ignored.
bool SameMail(const Value& a, const Value& b) {
  for (const char* key :
       {"sendMessageKey_recivers", "sendMessageKey_title", "sendMessageKey_content"})
    if (a[key].toString() != b[key].toString()) return false;
  return true;
}

}  // namespace

std::optional<std::string> SendAnswerStamp(const void* body, int length) {
  MDBF table;
  // A body that does not parse, a first record that cannot be sought, or a missing field 24 gives
  // no stamp.
  if (table.Parse(body, length) < 0 || table.Seek(0) != 0 ||
      !table.FindField(kSendAnswerStampField))
    return std::nullopt;
  // The stamp is parsed and then re-formatted, so only a readable date is used and it is written
  // in the formatter's form.
  const auto date = MessageDateFormatter::parse(table.GetNSString(kSendAnswerStampField));
  if (!date) return std::nullopt;
  return MessageDateFormatter::format(*date);
}

Value StampedBySendAnswer(Value record, const ReceiveRecordView& answer) {
  if (!record.isDictionary()) return record;
  if (auto stamp = SendAnswerStamp(answer.body, answer.bodyLen)) {
    record.mutableDictionary().set("sendMessageKey_date", Value(*stamp));
    return record;
  }
  // An answer without a stamp: the mail keeps the time it was sent by the market's clock as the
  // device runs it on, which a new login may set back; it is never dated before the mail stored
  // last, so that a mail written later never sorts before an earlier one.
  const foundation::Array& sent = MessagingSession::shared().messages().sent;
  // With an empty sent list the mail keeps its own date.
  if (sent.empty()) return record;
  const Value& newest = sent.front()["sendMessageKey_date"];
  const auto last = MessageDateFormatter::parse(newest.toString());
  const auto own = MessageDateFormatter::parse(record["sendMessageKey_date"].toString());
  // The front of the sent list is taken as the newest stored mail. If it reads 1000 seconds and
  // this mail reads 900 seconds, or this mail's date does not parse, the mail takes the front's
  // date.
  if (last && (!own || own->secondsSince1970 < last->secondsSince1970))
    record.mutableDictionary().set("sendMessageKey_date",
                                   Value(MessageDateFormatter::format(*last)));
  return record;
}

bool IsSendAnswer(const ReceiveRecordView& answer) {
  const uint8_t child = answer.header.ChildType;
  // Only the status, the main type and the three child types are checked; recvmsg tests the
  // header's error flag separately.
  return answer.status == kReceiveStatusPacket && answer.header.MainType == kMainTypeLogin &&
         (child == LoginChild::kMessageSend || child == LoginChild::kMessageSendXml ||
          child == LoginChild::kGrantTask);
}

Value SendingRecord(Value mail, uint16_t code, const MailResend& how) {
  if (!mail.isDictionary()) return mail;
  foundation::Dictionary& d = mail.mutableDictionary();
  // The code is stored as RequestSerial of itself, and UnsettledMails later requires the stored
  // value to be unchanged by that mapping.
  d.set(sentmail::kCode, Value(static_cast<int64_t>(RequestSerial(code))));
  d.set(sentmail::kState, Value(sentmail::kSending));
  d.set(sentmail::kResend, Value(foundation::Dictionary{{"type", Value(how.type)},
                                                        {"source", Value(how.source)},
                                                        {"gold", Value(how.gold)},
                                                        {"product", Value(how.product)},
                                                        {"ext1", Value(how.ext1)},
                                                        {"task", Value(how.task)}}));
  return mail;
}

std::string SentRecordState(const Value& record) {
  const Value& state = record[sentmail::kState];
  if (!state.isString()) return {};
  const std::string text = state.toString();
  // Any other state string, or a state that is not a string, reads as sent ("").
  return text == sentmail::kSending || text == sentmail::kFailed ? text : std::string();
}

Value SettledSentRecord(Value record) {
  if (!record.isDictionary()) return record;
  foundation::Dictionary& d = record.mutableDictionary();
  // With all three tags gone, the record looks like one written without them.
  for (const char* key : {sentmail::kCode, sentmail::kState, sentmail::kResend}) d.remove(key);
  return record;
}

int UnsettledSentIndex(const foundation::Array& sent, const Value& record) {
  const Value& code = record[sentmail::kCode];
  if (!code.isInteger()) return -1;
  for (size_t i = 0; i < sent.size(); ++i) {
    const Value& kept = sent[i];
    // The two toInt defaults differ, so codes that fail to convert never match each other. The
    // kept record must also still be sending or failed and be the same mail.
    if (kept[sentmail::kCode].isInteger() && kept[sentmail::kCode].toInt(-1) == code.toInt(-2) &&
        !SentRecordState(kept).empty() && SameMail(kept, record))
      return static_cast<int>(i);
  }
  return -1;
}

void KeepMailSending(const Value& record) {
  MessagingSession::shared().messages().keepSent(record, sentmail::kSending);
}

void MarkMailFailed(const Value& record) {
  MessagingSession::shared().messages().keepSent(record, sentmail::kFailed);
}

void ForgetMailSending(const Value& record) {
  MessagingSession::shared().messages().keepSent(record, nullptr);
}

std::vector<UnsettledMail> UnsettledMails(const foundation::Array& sent) {
  std::vector<UnsettledMail> out;
  for (const Value& record : sent) {
    if (SentRecordState(record) != sentmail::kSending) continue;
    const Value& code = record[sentmail::kCode];
    const Value& how = record[sentmail::kResend];
    const int64_t serial = code.isInteger() ? code.toInt(0) : 0;
    // A record is skipped if its code is not positive, changes under the 16-bit cast and
    // RequestSerial, or its resend part lacks an integer type.
    if (serial <= 0 || serial != RequestSerial(static_cast<uint16_t>(serial)) ||
        !how.isDictionary() || !how["type"].isInteger())
      continue;
    UnsettledMail mail;
    mail.code = static_cast<uint16_t>(serial);
    mail.record = record;
    const int64_t type = how["type"].toInt(0);
    // A type outside 0–255 becomes 0.
    mail.how.type = type >= 0 && type <= 255 ? static_cast<int>(type) : 0;
    mail.how.source = how["source"].toString();
    mail.how.gold = how["gold"].toString();
    mail.how.product = how["product"].toString();
    mail.how.ext1 = how["ext1"].toString();
    mail.how.task = how["task"].toString();
    out.push_back(std::move(mail));
  }
  return out;
}

bool SendMailRequest(uint16_t code, const Value& record, const MailResend& how, uint8_t pageId) {
  const std::string to = record["sendMessageKey_recivers"].toString();
  const std::string subject = record["sendMessageKey_title"].toString();
  const std::string content = record["sendMessageKey_content"].toString();
  // Empty optional parts are passed as null pointers instead of empty strings.
  auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  int result;
  // Type 7 goes through Request_MessageFuQuan, the only builder given the task; every other type
  // goes through MakeRequest_MessageSendXml with the type.
  if (how.type == 7) {
    result = Request_MessageFuQuan(GlobalDataRequest(), 0, code, nullptr, to.c_str(),
                                   subject.c_str(), content.c_str(), 0, orNull(how.source),
                                   orNull(how.gold), orNull(how.product), orNull(how.ext1),
                                   orNull(how.task), pageId);
  } else {
    result = MakeRequest_MessageSendXml(GlobalDataRequest(), 0, code, nullptr, to.c_str(),
                                        subject.c_str(), content.c_str(), how.type,
                                        orNull(how.source), orNull(how.gold), orNull(how.product),
                                        orNull(how.ext1), pageId);
  }
  return result >= 0;
}

int LateMailSends::resendUnsettled(const foundation::Array& sent, uint8_t pageId) {
  const std::string user = GetLoginUserName();
  // This runs once per login user per process: a second call for the same user, or a call with no
  // user, sends nothing and returns 0.
  if (user.empty() || resentFor_ == user) return 0;
  resentFor_ = user;
  int count = 0;
  for (UnsettledMail& mail : UnsettledMails(sent)) {
    const uint16_t code = mail.code;
    // Still waited for in this process (its time-out shown): its answer is on its way.
    if (std::any_of(unanswered_.begin(), unanswered_.end(),
                    [&](const Kept& kept) { return kept.code == code && kept.user == user; }))
      continue;
    if (!SendMailRequest(code, mail.record, mail.how, pageId)) {
      // A refused builder marks the mail failed and it is not counted.
      MarkMailFailed(mail.record);
      continue;
    }
    foundation::logInfo("request %u: a mail left on its way sent again under its code", code);
    // The resent mail waits with no told callback, so recvmsg stores its answer without telling
    // any screen.
    timedOut(code, std::move(mail.record), {});
    ++count;
  }
  return count;
}

LateMailSends& LateMailSends::shared() {
  static LateMailSends keeper;
  return keeper;
}

void LateMailSends::timedOut(uint16_t code, Value record, Told told) {
  // A code is a serial as drawn (none drawn: no answer to wait for).
  if (code == 0 || code != RequestSerial(code) || !record.isDictionary() ||
      record.asDictionary().empty())
    return;
  // A second time-out under the same code replaces the first. At kMaxKept (16) the oldest entry is
  // dropped before adding, so the list never exceeds 16.
  std::erase_if(unanswered_, [code](const Kept& kept) { return kept.code == code; });
  if (unanswered_.size() >= kMaxKept) unanswered_.erase(unanswered_.begin());
  unanswered_.push_back({code, GetLoginUserName(), std::move(record), std::move(told)});
  observe();
}

LateMailSends::Earlier LateMailSends::takeEarlier(const Value& record) {
  const std::string user = GetLoginUserName();
  auto match = [&](const Kept& kept) { return kept.user == user && SameMail(kept.record, record); };
  Earlier earlier;
  // A mail already taken late is reported TakenLate with no code and is removed, so a later send
  // of it counts as new.
  if (auto it = std::find_if(takenLate_.begin(), takenLate_.end(), match); it != takenLate_.end()) {
    takenLate_.erase(it);
    earlier.state = Earlier::State::TakenLate;
    return earlier;
  }
  // The newest unanswered send of it: an older one's code is no longer sent again.
  auto it = std::find_if(unanswered_.rbegin(), unanswered_.rend(), match);
  if (it == unanswered_.rend()) return earlier;
  earlier.state = Earlier::State::Unanswered;
  earlier.code = it->code;
  // std::next(it).base() is the forward iterator to the same element that the reverse iterator it
  // points at.
  unanswered_.erase(std::next(it).base());
  return earlier;
}

void LateMailSends::reset() {
  unanswered_.clear();
  resentFor_.clear();
  takenLate_.clear();
  // Only observations owned by the keeper are removed.
  if (observing_) foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  observing_ = false;
}

void LateMailSends::observe() {
  if (observing_) return;
  observing_ = true;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, "MyMessage", [this](const foundation::Notification& n) { recvmsg(n); });
}

void LateMailSends::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView answer;
  if (!ReceiveRecordView::From(notification, answer) || !IsSendAnswer(answer)) return;
  const uint16_t code = answer.requestCode();
  // The match is by code alone. The entry is removed before the user check, so an answer to
  // another user's mail still ends the wait.
  auto it = std::find_if(unanswered_.begin(), unanswered_.end(),
                         [code](const Kept& kept) { return kept.code == code; });
  if (it == unanswered_.end()) return;
  Kept kept = std::move(*it);
  unanswered_.erase(it);
  // Another user's mail is not stored in this user's list; an error says it was not sent.
  if (kept.user != GetLoginUserName()) return;
  // An error answer marks the mail failed and does not put it in takenLate_.
  if (answer.header.isError()) {
    MarkMailFailed(kept.record);
    return;
  }
  foundation::logInfo("request %u: a mail taken by the server after its time-out was shown", code);
  kept.record = StampedBySendAnswer(std::move(kept.record), answer);
  // The screen is told before the save notification is posted with the stamped record.
  if (kept.told)
    kept.told(kept.record, SendAnswerText(answer.body, answer.bodyLen), answer.header.ChildType);
  foundation::NotificationCenter::defaultCenter().post("notification_saveSendMessage", nullptr,
                                                       kept.record);
  // The callback is dropped before the entry moves to takenLate_, so the kept entry no longer
  // holds the screen's function.
  kept.told = nullptr;
  // Like unanswered_, the taken-late list stays capped at 16 by dropping its oldest entry.
  if (takenLate_.size() >= kMaxKept) takenLate_.erase(takenLate_.begin());
  takenLate_.push_back(std::move(kept));
}
