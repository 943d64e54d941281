#include "shell/SelfStockUpload.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "core/AppHooks.h"
#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/ListBuffer.h"
#include "core/NetworkThreads.h"
#include "core/PacketHeader.h"
#include "core/QuoteRequests.h"
#include "core/ReceiveRecord.h"
#include "core/SelfStock.h"
#include "core/SendQueues.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "shell/ShellAlerts.h"

std::string MakeSelfStockUploadText(const tagCodeItem* items, int count) {
  std::string text;
  if (!items) return text;
  for (int i = 0; i < std::min(count, kSelfStockUploadMaxItems); ++i) {
    char market[8];
    std::snprintf(market, sizeof market, "%02d", static_cast<int8_t>(items[i].market));
    if (!text.empty()) text += ',';
    text.append(market, 2);
    text.append(items[i].code, strnlen(items[i].code, 6));
  }
  return text;
}

int ParseSelfStockListText(const std::string& text, tagCodeItem* out, int max) {
  if (!out || max <= 0) return 0;
  int written = 0;
  int parts = 0;
  size_t start = 0;
  while (start <= text.size() && parts < kSelfStockUploadMaxItems && written < max) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    std::string part = text.substr(start, comma - start);
    ++parts;
    if (part.size() >= 3) {
      tagCodeItem& item = out[written++];
      std::memset(&item, 0, sizeof item);
      item.market = static_cast<uint8_t>(std::atoi(part.substr(0, 2).c_str()));
      std::string code = part.substr(2, 7);
      std::memcpy(item.code, code.data(), code.size());
    }
    if (comma == text.size()) break;
    start = comma + 1;
  }
  return written;
}

namespace {

bool SameStock(const tagCodeItem& a, const tagCodeItem& b) {
  return a.market == b.market && std::strncmp(a.code, b.code, sizeof a.code) == 0;
}

bool Holds(const std::vector<tagCodeItem>& list, const tagCodeItem& item) {
  return std::any_of(list.begin(), list.end(),
                     [&](const tagCodeItem& x) { return SameStock(x, item); });
}

bool SameList(const std::vector<tagCodeItem>& a, const std::vector<tagCodeItem>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), SameStock);
}

std::vector<tagCodeItem> StoredKeys() {
  TListBuffer list;
  const int held = SelfStock_CopyList(list);
  std::vector<tagCodeItem> keys(static_cast<size_t>(std::max(held, 0)));
  if (held > 0) list.CopyOut(0, keys.data(), held);
  return keys;
}

}  // namespace

std::vector<tagCodeItem> MergeSelfStockEdits(const std::vector<tagCodeItem>& base,
                                             const std::vector<tagCodeItem>& mine,
                                             const std::vector<tagCodeItem>& server) {
  // The server holds the list this device edited: the edits stand as they are.
  if (SameList(base, server)) {
    std::vector<tagCodeItem> own;
    for (const tagCodeItem& item : mine) {
      if (own.size() >= static_cast<size_t>(kSelfStockUploadMaxItems)) break;
      if (!Holds(own, item)) own.push_back(item);
    }
    return own;
  }
  // The server's stocks that this device did not delete, and this device's additions (as many as
  // the list has room for).
  std::vector<tagCodeItem> kept;
  for (const tagCodeItem& item : server) {
    const bool deletedHere = Holds(base, item) && !Holds(mine, item);
    if (!deletedHere && !Holds(kept, item)) kept.push_back(item);
  }
  std::vector<tagCodeItem> added;
  for (const tagCodeItem& item : mine) {
    if (kept.size() + added.size() >= static_cast<size_t>(kSelfStockUploadMaxItems)) break;
    if (!Holds(base, item) && !Holds(kept, item) && !Holds(added, item)) added.push_back(item);
  }
  // This device did not move any stock it kept (the order of the stocks both its list and the
  // one it edited hold is the same in both): the server's order stands (the other device may
  // have moved rows), this device's additions after it.
  std::vector<tagCodeItem> keptInBaseOrder;
  std::vector<tagCodeItem> keptInMyOrder;
  std::vector<tagCodeItem> ownOrder;
  for (const tagCodeItem& item : base)
    if (Holds(mine, item) && !Holds(keptInBaseOrder, item)) keptInBaseOrder.push_back(item);
  for (const tagCodeItem& item : mine) {
    if (Holds(base, item) && !Holds(keptInMyOrder, item)) keptInMyOrder.push_back(item);
    if (!Holds(ownOrder, item)) ownOrder.push_back(item);
  }
  std::vector<tagCodeItem> merged;
  if (SameList(keptInBaseOrder, keptInMyOrder)) {
    merged = kept;
    merged.insert(merged.end(), added.begin(), added.end());
    return merged;
  }
  // This device moved rows: its order of the stocks it holds, and each stock only the server
  // holds (the other device's addition) after the stock it follows there.
  for (const tagCodeItem& item : ownOrder)
    if (Holds(kept, item) || Holds(added, item)) merged.push_back(item);
  for (size_t i = 0; i < kept.size(); ++i) {
    if (Holds(merged, kept[i])) continue;
    auto at = merged.begin();
    for (size_t j = i; j-- > 0;) {
      auto found = std::find_if(merged.begin(), merged.end(),
                                [&](const tagCodeItem& x) { return SameStock(x, kept[j]); });
      if (found != merged.end()) {
        at = found + 1;
        break;
      }
    }
    merged.insert(at, kept[i]);
  }
  return merged;
}

namespace {

std::atomic<uint16_t> gUploadAwaited{0};

// An upload whose answer is late on a connection still up is sent again under a code of its own,
// the same bytes: the codes it went with before the latest stay the upload's, and the first
// answer to any of them is taken (the others then are an earlier request's). The net thread
// joins answers, the main thread sends.
struct UploadCopies {
  std::mutex lock;
  std::vector<uint16_t> codes;  // earlier codes of the upload awaited
  std::vector<uint8_t> packet;  // the upload awaited as it went (none for a question)
};

UploadCopies& Copies() {
  static UploadCopies copies;
  return copies;
}

void ForgetCopies() {
  UploadCopies& c = Copies();
  std::lock_guard<std::mutex> guard(c.lock);
  c.codes.clear();
  c.packet.clear();
}

// Whether an answer with that code is the awaited request's (or, `anyWhenNone`, any request's
// when none is awaited).
bool AnswersTheUpload(uint16_t code, bool anyWhenNone = true) {
  code = RequestSerial(code);
  const uint16_t awaited = gUploadAwaited.load();
  if ((anyWhenNone && awaited == 0) || code == awaited) return true;
  UploadCopies& c = Copies();
  std::lock_guard<std::mutex> guard(c.lock);
  return std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end();
}

// The answer with that code is taken: the upload's other sends are earlier requests now.
void TakeUploadAnswer(uint16_t code) {
  code = RequestSerial(code);
  UploadCopies& c = Copies();
  std::lock_guard<std::mutex> guard(c.lock);
  if (code != 0 && std::find(c.codes.begin(), c.codes.end(), code) != c.codes.end())
    gUploadAwaited.store(code);
  c.codes.clear();
}

// Sets the request code of a built packet (bits 0-13 of bytes 14-15; the checksum is the body's).
void SetPacketCode(std::vector<uint8_t>& packet, uint16_t code) {
  if (packet.size() < static_cast<size_t>(kPacketHeaderSize)) return;
  packet[14] = static_cast<uint8_t>(code & 0xFF);
  packet[15] = static_cast<uint8_t>((packet[15] & 0xC0) | ((code >> 8) & 0x3F));
}

// The user whose list the awaited upload carried (none once answered), and the list (main
// thread).
std::optional<std::string>& UploadOwner() {
  static std::optional<std::string> owner;
  return owner;
}
std::vector<tagCodeItem>& UploadedKeys() {
  static std::vector<tagCodeItem> keys;
  return keys;
}
// The awaited upload only asked for the server's list (the device's list may not replace it).
bool& UploadAsked() {
  static bool asked = false;
  return asked;
}
// The list the awaited request's edits were made on (the server's as last known when it went),
// none when it carried no base.
std::optional<std::vector<tagCodeItem>>& UploadBase() {
  static std::optional<std::vector<tagCodeItem>> base;
  return base;
}
// An upload went out and its answer has not been taken (nor its failure told): the server may
// hold its list already, so the next upload waits for that answer (its base would be stale).
bool& UploadInFlight() {
  static bool inFlight = false;
  return inFlight;
}
// The awaited request only asked for the server's list to show it (AskSelfStockList).
bool& UploadRefresh() {
  static bool refresh = false;
  return refresh;
}
// Uploads of joined edits in a row that the server answered with yet another list: bounded, so
// that a server whose list never equals the one it sent cannot keep the client sending.
int& MergesInARow() {
  static int merges = 0;
  return merges;
}
constexpr int kMostMergesInARow = 3;

// The renewal of a failed upload (main thread).
struct UploadRenewal {
  SelfStockUploadTiming timing;
  std::shared_ptr<foundation::Timer> timer;  // the time-out, or the sending again
  double nextRetry = 0;                      // 0: no failure since the last answer
  int retries = 0;
  bool told = false;  // the server's text was shown in this run of failures
};

UploadRenewal& Renewal() {
  static UploadRenewal renewal;
  return renewal;
}

void CancelRenewalTimer() {
  UploadRenewal& r = Renewal();
  if (r.timer) r.timer->invalidate();
  r.timer.reset();
}

// The renewal belongs to the application that sent the upload: once it has ended (its hooks
// gone or replaced) a timer left behind does nothing.
bool SameApplication(const std::weak_ptr<AppHooks>& owner) {
  auto hooks = owner.lock();
  return hooks && hooks == GetAppHooks();
}

bool IsUploadQueued(uint16_t code) {
  const uint16_t serial = RequestSerial(code);
  return GetCoreSocket(CoreConnection::Quote).CountQueuedIf([serial](const uint8_t* header) {
    return RequestSerialOf(header, kPacketHeaderSize) == serial;
  }) > 0;
}

// How often a request waiting for its connection is looked at: its wait for an answer starts
// when it goes out, not when it was queued (a server back after an outage has all of it).
constexpr double kQueuedLook = 0.5;

// The time-out looks at the upload's request: while it waits for its connection, or went out on
// the connection still up, its answer may come yet, however late. A request still queued is left
// to go, and its wait starts when it has gone (`out` false: not seen gone yet); one sent long ago
// goes again beside it (the server may have lost it), the first answer to either taken, each
// time after twice the wait before, up to four times the first. Only a request its connection
// lost with it counts as failed and goes again as a new upload.
void ArmUploadTimeOut(uint16_t code, double wait = 0, bool out = false) {
  CancelRenewalTimer();
  UploadRenewal& r = Renewal();
  std::weak_ptr<AppHooks> owner = GetAppHooks();
  if (owner.expired()) return;
  if (wait <= 0) wait = r.timing.timeout;
  const double first = out ? wait : std::min(kQueuedLook, wait);
  r.timer = foundation::Timer::schedule(first, false, [code, owner, wait, out](foundation::Timer&) {
    Renewal().timer.reset();
    if (!SameApplication(owner) || RequestSerial(code) != SelfStockUploadAwaited()) return;
    if (!out && IsAnswerAwaited(code)) {
      // Still waiting for its connection, or gone since the last look: its wait starts now.
      ArmUploadTimeOut(code, wait, !IsUploadQueued(code));
      return;
    }
    if (IsAnswerAwaited(code)) {
      const double next = std::min(wait * 2, Renewal().timing.timeout * 4);
      const bool queued = IsUploadQueued(code);
      // The request names the session's user and QSID as they were: sent again only in that
      // session (no other login under way, none accepted since).
      const std::optional<std::string>& listOwner = UploadOwner();
      const bool sameSession = IsSessionSettled() && listOwner &&
                               GetSessionUserName().compare(0, kSelfStockNameSize, *listOwner) == 0;
      UploadCopies& c = Copies();
      std::unique_lock<std::mutex> guard(c.lock);
      // Back in the queue (its connection went and came back): its wait starts when it goes.
      if (queued) {
        guard.unlock();
        ArmUploadTimeOut(code, wait);
        return;
      }
      if (c.packet.empty() || !sameSession) {
        guard.unlock();
        ArmUploadTimeOut(code, next, true);
        return;
      }
      const uint16_t again = NextRequestCode(GlobalDataRequest());
      c.codes.push_back(RequestSerial(code));
      SetPacketCode(c.packet, again);
      gUploadAwaited.store(RequestSerial(again));
      std::vector<uint8_t> packet = c.packet;
      guard.unlock();
      foundation::logInfo(
          "uploadSelfStock: no answer to upload %u in %.0f s, sent again as %u (the first answer "
          "is taken)",
          RequestSerial(code), wait, RequestSerial(again));
      ArmUploadTimeOut(again, next);
      PushCenterSendQueue(packet.data(), static_cast<int>(packet.size()));
      return;
    }
    // An answer read just now is on its way to the main loop, ahead of this.
    foundation::RunLoop::main()->perform([code, owner] {
      if (SameApplication(owner)) SelfStockUploadFailed(code, std::u16string());
    });
  });
}

// The list goes again after the back-off's next step (doubling from the first to the longest).
void ScheduleUploadAgain() {
  UploadRenewal& r = Renewal();
  const double delay = r.nextRetry == 0 ? r.timing.firstRetry : r.nextRetry;
  r.nextRetry = std::min(delay * 2, r.timing.longestRetry);
  CancelRenewalTimer();
  std::weak_ptr<AppHooks> owner = GetAppHooks();
  if (owner.expired()) return;
  r.timer = foundation::Timer::schedule(delay, false, [owner](foundation::Timer&) {
    UploadRenewal& again = Renewal();
    again.timer.reset();
    auto hooks = owner.lock();
    if (!hooks || hooks != GetAppHooks()) return;
    ++again.retries;
    SelfStock_SetDirty(1);
    hooks->uploadSelfStock();
  });
}

int& UnchangedListDepth() {
  static int depth = 0;
  return depth;
}

int& UploadPacketSize() {
  static int bytes = kSelfStockUploadPacketSize;
  return bytes;
}

// The answer to the awaited upload was taken: the next failure starts the back-off anew.
void UploadAnswered() {
  CancelRenewalTimer();
  Renewal().nextRetry = 0;
  Renewal().retries = 0;
  Renewal().told = false;
}

}  // namespace

void SetSelfStockUploadTiming(const SelfStockUploadTiming& timing) {
  Renewal().timing = timing;
}

int SelfStockUploadRetries() {
  return Renewal().retries;
}

void SelfStockUploadFailed(uint16_t code, const std::u16string& text) {
  if (!AnswersTheUpload(code, false)) return;
  // (a time-out behind the answer that settled the upload: nothing failed)
  if (text.empty() && !UploadInFlight()) return;
  UploadInFlight() = false;
  UploadRenewal& r = Renewal();
  // The server's doing, told to the user and mended by sending again: no error of the client's.
  if (text.empty())
    foundation::logInfo("uploadSelfStock: no answer to upload %u, sent again", RequestSerial(code));
  else
    foundation::logInfo("uploadSelfStock: upload %u refused, sent again", RequestSerial(code));
  if (!r.told && !text.empty()) {
    r.told = true;
    ShowUnicharAlert(text.data(), static_cast<int>(text.size()));
  }
  // The list is not on the server: it goes again, as an edit would send it.
  SelfStock_SetDirty(1);
  ScheduleUploadAgain();
}

UnchangedListNotUploaded::UnchangedListNotUploaded() {
  ++UnchangedListDepth();
}
UnchangedListNotUploaded::~UnchangedListNotUploaded() {
  --UnchangedListDepth();
}
bool UnchangedListNotUploaded::active() {
  return UnchangedListDepth() > 0;
}

void SetSelfStockUploadPacketSize(int bytes) {
  UploadPacketSize() = bytes > 0 ? bytes : kSelfStockUploadPacketSize;
}

uint16_t SelfStockUploadAwaited() {
  return gUploadAwaited.load();
}

void SetSelfStockUploadAwaited(uint16_t code) {
  gUploadAwaited.store(RequestSerial(code));
  // A new request: what the one before went with is an earlier request's.
  ForgetCopies();
  // No upload awaited: no user's list is either.
  if (RequestSerial(code) == 0) {
    UploadOwner().reset();
    UploadInFlight() = false;
    UploadRefresh() = false;
    UploadAsked() = false;
    UploadBase().reset();
    // (nor the renewal of a failed one: a timer left from an application that ended)
    UploadAnswered();
  }
}

bool UploadSelfStock() {
  if (!SelfStock_IsDirty()) return false;
  // The list goes up as the session's: the user of the login the server accepted last, and only
  // while no other login is under way (the quote connection may be logging in as that user by
  // then, and the list would be stored as theirs). Held back, it stays changed: a login refused
  // or lost leaves the session's list to go up when its connection logs in again, an accepted
  // one hands the list over.
  const std::string user = GetSessionUserName();
  if (!IsSessionSettled()) {
    foundation::logInfo("uploadSelfStock: a login is under way (the session %s's): not uploaded",
                        user.empty() ? "the guest" : user.c_str());
    return false;
  }
  std::string owner = SelfStock_GetLoginUser();
  if (user.compare(0, kSelfStockNameSize, owner) != 0) {
    // The user's login was accepted, but by an answer that did not hand the list over (a relogin
    // on a new connection that took the place of the chain's lost login): handed over now.
    foundation::logInfo("uploadSelfStock: the session is %s's, the list handed over",
                        user.empty() ? "the guest" : user.c_str());
    SelfStock_SetLoginUser(user.c_str());
    SelfStock_SetDirty(1);
    owner = SelfStock_GetLoginUser();
  }
  // A hand-over that changes nothing (an editor's "完成" after the same list went up from the
  // search screen): the list the server holds, or the one on its way to it, is not sent again.
  if (UnchangedListNotUploaded::active() && SelfStock_MayReplaceServerList() &&
      !SelfStock_IsOffered()) {
    const std::vector<tagCodeItem> held = StoredKeys();
    std::vector<tagCodeItem> confirmed;
    const bool onItsWay = UploadInFlight() && SameList(UploadedKeys(), held);
    if (onItsWay ||
        (!UploadInFlight() && SelfStock_GetConfirmed(confirmed) && SameList(confirmed, held))) {
      foundation::logInfo("uploadSelfStock: the list is the server's already: not sent again");
      SelfStock_SetDirty(0);
      if (!onItsWay) SelfStock_SetUploadState(1);
      return false;
    }
  }
  // A list read in part from a damaged file, not edited since: it never replaces the user's list
  // on the server. The request offers nothing, so the server answers with its own list (which
  // then replaces the damaged one) and takes nothing from this device.
  // An upload sent and not yet answered: this one goes once its answer is taken (the list the
  // edits are joined to must be the one the server holds after it). One still waiting for its
  // connection never reached the server: this one takes its place.
  if (UploadInFlight()) {
    const uint16_t earlier = SelfStockUploadAwaited();
    if (earlier == 0 || WithdrawQueuedRequest(earlier) == 0) {
      foundation::logInfo("uploadSelfStock: upload %u not answered yet: this one follows it",
                          earlier);
      return false;
    }
    UploadInFlight() = false;
  }
  const bool mayReplace = SelfStock_MayReplaceServerList();
  if (!mayReplace)
    foundation::logInfo(
        "uploadSelfStock: the stored list did not read whole: the server's asked for");
  SelfStock_SetDirty(0);
  SelfStock_SetUploadState(0);
  TListBuffer list;
  int count = mayReplace ? std::min(SelfStock_CopyList(list), kSelfStockUploadMaxItems) : 0;
  std::vector<tagCodeItem> keys(static_cast<size_t>(std::max(count, 0)));
  if (count > 0) list.CopyOut(0, keys.data(), count);
  std::string text = MakeSelfStockUploadText(keys.data(), count);
  int64_t listTime = mayReplace ? SelfStock_GetListTime() : 0;
  uint16_t code = NextRequestCode(GlobalDataRequest());
  // Room for the whole list and the one its edits were made on (see kSelfStockUploadPacketSize).
  std::vector<uint8_t> buffer(static_cast<size_t>(UploadPacketSize()), 0);
  const uint8_t kind =
      !mayReplace || SelfStock_IsOffered() ? kSelfStockUploadOffer : kSelfStockUploadOwn;
  // The user's own list goes with the list its edits were made on: a server holding another one
  // by then (another device's edit) keeps it and sends it back, and the edits are joined to it.
  std::vector<tagCodeItem> base;
  const bool based = kind == kSelfStockUploadOwn && SelfStock_GetConfirmed(base);
  const std::string baseText =
      based ? MakeSelfStockUploadText(base.data(), static_cast<int>(base.size())) : std::string();
  int n = MakeRequest_53(0, code, 12, user.c_str(), kind, text.c_str(), listTime, buffer.data(),
                         static_cast<int>(buffer.size()), based ? baseText.c_str() : nullptr);
  if (n <= 0) {
    // The edit is not on the server: it stays changed, the user hears of it once, and it is
    // tried again (an earlier upload still awaited keeps its place).
    foundation::logError("uploadSelfStock: request not built (%d), tried again", n);
    SelfStock_SetDirty(1);
    if (!Renewal().told) {
      Renewal().told = true;
      ShowMessageAlert("自选股未能上传，稍后将重试");
    }
    ScheduleUploadAgain();
    return false;
  }
  // An earlier upload still waiting for its connection would go out beside this one (its answer
  // is not taken): the newer list replaces it in the queue.
  if (const uint16_t earlier = SelfStockUploadAwaited()) WithdrawQueuedRequest(earlier);
  SetSelfStockUploadAwaited(code);
  UploadOwner() = owner;
  UploadedKeys() = keys;
  UploadAsked() = !mayReplace;
  UploadRefresh() = false;
  UploadInFlight() = true;
  UploadBase() = based ? std::optional(base) : std::nullopt;
  {
    UploadCopies& c = Copies();
    std::lock_guard<std::mutex> guard(c.lock);
    c.packet.assign(buffer.begin(), buffer.begin() + n);
  }
  ArmUploadTimeOut(code);
  PushCenterSendQueue(buffer.data(), n);
  return true;
}

bool AskSelfStockList() {
  // An edit waiting to go up, or an upload not yet settled, brings the server's list with its
  // answer (joined to the edits): asking beside it would race it.
  // (A question left unanswered is asked again.)
  if (SelfStock_IsDirty() || (UploadOwner() && !UploadRefresh()) || Renewal().timer) return false;
  if (!IsSessionSettled() || !SelfStock_MayReplaceServerList()) return false;
  const std::string user = GetSessionUserName();
  const std::string owner = SelfStock_GetLoginUser();
  if (user.compare(0, kSelfStockNameSize, owner) != 0) return false;
  const uint16_t code = NextRequestCode(GlobalDataRequest());
  std::vector<uint8_t> buffer(kSelfStockUploadPacketSize, 0);
  // An offer of nothing: the server answers with the list it holds and stores nothing.
  const int n = MakeRequest_53(0, code, 12, user.c_str(), kSelfStockUploadOffer, "", 0,
                               buffer.data(), static_cast<int>(buffer.size()));
  if (n <= 0) {
    foundation::logError("AskSelfStockList: request not built (%d)", n);
    return false;
  }
  if (const uint16_t earlier = SelfStockUploadAwaited()) WithdrawQueuedRequest(earlier);
  SetSelfStockUploadAwaited(code);
  UploadOwner() = owner;
  UploadedKeys().clear();
  UploadAsked() = false;
  UploadRefresh() = true;
  std::vector<tagCodeItem> base;
  UploadBase() = SelfStock_GetConfirmed(base) ? std::optional(base) : std::nullopt;
  // No answer is no failure of the user's: nothing to send again (the next showing asks anew).
  CancelRenewalTimer();
  PushCenterSendQueue(buffer.data(), n);
  return true;
}

int SelfStockUploadAnswer::join(const uint8_t* record, int size, std::string& joined,
                                uint16_t* code) {
  ReceiveRecordView view;
  if (!ReceiveRecordView::From(record, size, view)) return -1;
  if (view.header.ChildType != QuoteChild::kSelfStockUpload) return -1;
  if (!AnswersTheUpload(view.requestCode())) {
    foundation::logInfo("uploadSelfStock: the answer to an earlier upload (%u) dropped",
                        view.requestCode());
    return -1;
  }
  if (view.header.isError()) {
    std::u16string text(static_cast<size_t>(view.bodyLen / 2), u'\0');
    std::memcpy(text.data(), view.body, text.size() * 2);
    // An answer without a text still names a failure.
    if (text.empty() || text[0] == 0) text = u"请求失败";
    const uint16_t failed = view.requestCode();
    foundation::performOnMain([failed, text] { SelfStockUploadFailed(failed, text); });
    return -1;
  }
  std::lock_guard<std::mutex> guard(mutex_);
  const int partNo = view.header.PackageNo;
  const int partCount = view.header.PackageNum;
  // A first part always starts a new answer, whatever came before.
  if (partNo == 0) {
    data_.Clear();
    partCount_ = partCount;
    nextPart_ = 0;
  }
  if (partCount == 0 || partNo >= partCount) {
    dropLocked("part number outside the count", partNo, partCount);
    return -1;
  }
  if (partCount_ == 0 || partNo != nextPart_ || partCount != partCount_) {
    dropLocked("part out of sequence", partNo, partCount);
    return -1;
  }
  if (data_.GetSize() + static_cast<size_t>(view.bodyLen) > kSelfStockUploadAnswerLimit) {
    dropLocked("answer too long", partNo, partCount);
    return -1;
  }
  data_.Append(view.body, static_cast<uint32_t>(view.bodyLen));
  ++nextPart_;
  if (nextPart_ != partCount_) return 0;
  joined.assign(data_.GetData(), data_.GetSize());
  if (code) *code = view.requestCode();
  data_.Clear();
  partCount_ = 0;
  nextPart_ = 0;
  return 1;
}

void SelfStockUploadAnswer::dropLocked(const char* why, int partNo, int partCount) {
  foundation::logError("uploadSelfStock answer dropped: %s (part %d of %d, expected %d of %d)", why,
                       partNo, partCount, nextPart_, partCount_);
  data_.Clear();
  partCount_ = 0;
  nextPart_ = 0;
}

void ApplySelfStockUploadAnswer(const std::string& joined, uint16_t code) {
  if (code != 0 && !AnswersTheUpload(code)) {
    foundation::logInfo("uploadSelfStock: the answer to an earlier request (%u) dropped",
                        RequestSerial(code));
    return;
  }
  TakeUploadAnswer(code);
  UploadInFlight() = false;
  // A list the server's answer put in place of the stored one is told (an editor open on the
  // list it replaced joins its edits to it).
  struct TellTaken {
    std::vector<tagCodeItem> before = StoredKeys();
    ~TellTaken() {
      if (!SameList(before, StoredKeys()))
        foundation::NotificationCenter::defaultCenter().post(kSelfStockListTakenNotification);
    }
  } tell;
  // An edit made while the answer was awaited goes up now, on the list the answer leaves.
  struct FollowingUpload {
    ~FollowingUpload() {
      if (!SelfStock_IsDirty() || UploadInFlight() || Renewal().timer) return;
      // The answer says the server holds the list held here (the same list asked to go again
      // meanwhile, as a quote login after an outage does): it is not sent twice.
      std::vector<tagCodeItem> confirmed;
      if (settled && SelfStock_MayReplaceServerList() && !SelfStock_IsOffered() &&
          SelfStock_GetConfirmed(confirmed) && SameList(confirmed, StoredKeys())) {
        SelfStock_SetDirty(0);
        return;
      }
      // (an edit still in its quiet time goes up at its end)
      if (auto hooks = GetAppHooks(); hooks && !hooks->selfStockUploadScheduled())
        hooks->uploadSelfStock();
    }
    bool settled = false;  // the answer was taken: what the server holds is known now
  } following;
  // The answer belongs to the list of the user who uploaded it: once another user's login has
  // taken the list over, it would put that user's server list in the new user's place.
  const std::optional<std::string> owner = std::exchange(UploadOwner(), std::nullopt);
  if (owner && *owner != SelfStock_GetLoginUser()) {
    foundation::logInfo(
        "uploadSelfStock: the answer for %s's list dropped, the list is %s's now",
        owner->empty() ? "the guest" : owner->c_str(),
        SelfStock_GetLoginUser().empty() ? "the guest" : SelfStock_GetLoginUser().c_str());
    return;
  }
  const bool asked = std::exchange(UploadAsked(), false);
  const bool refresh = std::exchange(UploadRefresh(), false);
  const std::optional<std::vector<tagCodeItem>> sentBase =
      std::exchange(UploadBase(), std::nullopt);
  CLineStep data;
  data.Append(joined.data(), static_cast<uint32_t>(joined.size()));
  int updateFlag = data.GetIntValue(5);
  // Only 1 (the list taken) and 2 (the server's in its place) say what became of the list: an
  // answer cut short or of another kind is a failure, and the list goes again.
  if (updateFlag != 1 && updateFlag != 2) {
    foundation::logInfo("uploadSelfStock: an answer without a known result (%d, %d bytes)",
                        updateFlag, static_cast<int>(joined.size()));
    if (refresh) return;  // only a question: asked again at the next showing
    UploadOwner() = owner;
    UploadBase() = sentBase;
    SelfStockUploadFailed(SelfStockUploadAwaited(), u"自选股上传失败");
    return;
  }
  if (refresh && SelfStock_IsDirty() && !sentBase) {
    // An edit made while the question was under way, with no list known to join it to: it goes
    // up as it is (its own upload brings the server's list back).
    return;
  }
  if (refresh && updateFlag == 1) {
    // The server holds no list of the user's: the device's, unless it is empty, goes up.
    UploadAnswered();
    following.settled = true;
    SelfStock_SetOffered(0);
    SelfStock_SetUploadState(1);
    SelfStock_NoteConfirmed(nullptr, 0);
    if (SelfStock_GetCount() > 0) {
      SelfStock_SetDirty(1);
      if (auto hooks = GetAppHooks()) hooks->uploadSelfStock();
    }
    return;
  }
  UploadAnswered();
  following.settled = true;
  // The server has settled whose list this is: its own list came back, or it took this one.
  SelfStock_SetOffered(0);
  SelfStock_SetUploadState(1);
  SelfStock_SetUpdateFlag(updateFlag);
  if (asked && updateFlag == 1) {
    // The server holds no list of the user's: what could be read of the damaged file is all
    // there is, and stays on this device (never uploaded until the user edits it).
    foundation::logInfo("uploadSelfStock: no list on the server; the list read in part stays here");
    SelfStock_Save();
    return;
  }
  if (updateFlag == 2) {
    int date = 0;
    int time = 0;
    data.GetDateTimeValue(3, &date, &time);
    std::vector<char> listText(kSelfStockUploadPacketSize, 0);
    data.GetValue(4, listText.data(), static_cast<int>(listText.size()));
    std::vector<tagCodeItem> keys(kSelfStockUploadMaxItems);
    int count = ParseSelfStockListText(listText.data(), keys.data(), kSelfStockUploadMaxItems);
    if (asked && count == 0 && date == 0 && time == 0) {
      // An empty list never stamped is a server that kept the question as a list: nothing
      // better than what the device could read.
      foundation::logInfo(
          "uploadSelfStock: no list on the server; the list read in part stays here");
      SelfStock_Save();
      return;
    }
    keys.resize(static_cast<size_t>(std::max(count, 0)));
    // The edits of this device since the list it last knew to be the server's (those made after
    // this upload went too): joined to the server's list, which another device changed.
    const bool based = !asked && sentBase.has_value();
    const std::vector<tagCodeItem> mine = StoredKeys();
    std::vector<tagCodeItem> merged = based ? MergeSelfStockEdits(*sentBase, mine, keys) : keys;
    if (asked)
      foundation::logInfo("uploadSelfStock: the server's list (%d stocks) replaces the damaged one",
                          count);
    else if (!based && !refresh)  // no list known the edits were made on: the server's stands
      foundation::logInfo("自选股上传未被采用：服务器的自选股较新，已改用服务器的列表");
    SelfStock_SetListTime(time, date);
    SelfStock_TookServerList();
    SelfStock_ReplaceAll(keys.data(), count);
    SelfStock_NoteConfirmed(keys.data(), count);
    const std::vector<tagCodeItem> held = StoredKeys();
    if (based && !SameList(merged, held)) {
      if (++MergesInARow() > kMostMergesInARow) {
        // The server keeps answering with another list: what it holds stands, the user is told.
        foundation::logInfo("uploadSelfStock: edits not joined after %d tries", kMostMergesInARow);
        MergesInARow() = 0;
        ShowMessageAlert("自选股已按服务器的列表更新，请重新编辑");
      } else {
        foundation::logInfo(
            "uploadSelfStock: the server's list changed meanwhile (%d stocks): "
            "this device's edits joined to it (%d stocks), sent again",
            count, static_cast<int>(merged.size()));
        SelfStock_ReplaceAll(merged.data(), static_cast<int>(merged.size()));
        SelfStock_StampNow();
        SelfStock_SetDirty(1);
        SelfStock_Save();
        if (auto hooks = GetAppHooks()) hooks->uploadSelfStock();
        return;
      }
    } else {
      MergesInARow() = 0;
    }
  } else {
    MergesInARow() = 0;
    foundation::logInfo("自选股上传成功，updateflag = %d", updateFlag);
    SelfStock_NoteConfirmed(UploadedKeys().data(), static_cast<int>(UploadedKeys().size()));
  }
  SelfStock_Save();
}
