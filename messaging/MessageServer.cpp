#include "messaging/MessageServer.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <utility>

#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/LineStep.h"
#include "core/MessageRequests.h"
#include "core/MessageTypes.h"
#include "core/ReceiveRecord.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MessageStore.h"
#include "messaging/MessagingSession.h"
#include "messaging/SentMailAnswers.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/WhileAlive.h"
#include "shell/SharedTool.h"

using foundation::Dictionary;
using foundation::Value;

namespace {

constexpr const char* kServerNotification = "MyMessage";
// A content may not gather more than its part count allows: 255 parts of one record each.
constexpr size_t kMaxContentBytes = 255u * kReceiveRecordBodyCapacity;

std::string Without(std::string text, const char* drop) {
  std::erase_if(text, [drop](char c) { return std::strchr(drop, c) != nullptr && c != '\0'; });
  return text;
}

void Activity(bool on) {
  ui::Application::shared().setNetworkActivityIndicatorVisible(on);
}

// The pending switches of the session's user, read from the defaults once per process and user.
std::map<std::string, PendingSwitch>& SessionPendingSwitches() {
  BrokerDirectoryState& dir = MessagingSession::shared().directory();
  const std::string user = GetSessionUserName();
  if (dir.pendingFor != user) {
    dir.pendingFor = user;
    dir.pendingSwitches.clear();
    if (!user.empty())
      dir.pendingSwitches =
          ReadPendingSwitches(foundation::UserDefaults::standard().object(PendingSwitchesKey(user)));
  }
  return dir.pendingSwitches;
}

void SaveSessionPendingSwitches() {
  const BrokerDirectoryState& dir = MessagingSession::shared().directory();
  if (!dir.pendingFor || dir.pendingFor->empty()) return;
  auto& defaults = foundation::UserDefaults::standard();
  if (dir.pendingSwitches.empty())
    defaults.remove(PendingSwitchesKey(*dir.pendingFor));
  else
    defaults.set(PendingSwitchesKey(*dir.pendingFor), PendingSwitchesValue(dir.pendingSwitches));
  defaults.synchronize();
}

}  // namespace

MessageServer::MessageServer(MyMessageStore& store, MessageServerListener& listener)
    : store_(store), listener_(listener) {}

MessageServer::~MessageServer() {
  if (clientsTimer_) clientsTimer_->invalidate();
  if (checkTimer_) checkTimer_->invalidate();
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
}

void MessageServer::observe() {
  MessagingSession::shared().attach(weak_from_this());
  // One registration however often the centre loads: a second one would append a middle content
  // part twice.
  if (observing_) return;
  observing_ = true;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, kServerNotification, ui::WhileAlive(weak_from_this(), &MessageServer::recvmsg));
}

void MessageServer::recvmsg(const foundation::Notification& notification) {
  const Value& data = notification.userInfo[kReceiveRecordKey];
  if (!data.isData()) return;
  takeRecord(data.asData().data(), static_cast<int>(data.asData().size()));
}

// --- polling ------------------------------------------------------------------------------------

void MessageServer::startPolling() {
  MessagingSession& session = MessagingSession::shared();
  session.attach(weak_from_this());
  session.startPolling();
}

void MessageServer::poll() {
  if (!IsUserSession()) return;
  setNeedsRequest();
  requestList();
}

std::optional<std::string> MessageServer::MailUserInForce(const MyMessageStore& store) {
  // The user of the login last accepted, while no other login is under way: the mail shown
  // stays that user's meanwhile, and nothing is asked or taken for it until the login ends.
  std::string user = GetSessionUserName();
  if (user.empty() || !IsSessionSettled() || store.savedName() != user) {
    return std::nullopt;
  }
  return user;
}

// --- requests -----------------------------------------------------------------------------------

int MessageServer::requestCode(Slot slot) const {
  // The list's latest asking (earlier ones of the same question are still taken).
  if (slot == kList) return awaited(kList, latestListCode_) ? latestListCode_ : -1;
  const uint16_t code = pending_.codeOf(slot);
  return code ? code : -1;
}

void MessageServer::expect(Slot slot, uint16_t code) {
  pending_.expect(code, slot);
  if (slot == kList || slot == kContent) askedFor_ = MailUserInForce(store_).value_or("");
}

bool MessageServer::awaited(Slot slot, uint16_t code) const {
  const Slot* found = pending_.find(code);
  return found && *found == slot;
}

void MessageServer::requestList() {
  if (!needRequest_) return;
  // During a login under way the server would answer with the next user's mail, which this
  // store (still the session's user's) must not take: the list waits for a later poll.
  std::optional<std::string> inForce = MailUserInForce(store_);
  if (!inForce) return;
  messageList_.Clear();
  const std::string& user = *inForce;
  // Mails left on their way when the client last closed go again under their codes (once).
  LateMailSends::shared().resendUnsettled(store_.sentMessages(), kPageId);
  const int64_t start = store_.listStartId(user);
  // The round is named by its question: asked again the same (a poll while the answer to the
  // last is on its way), the earlier askings' answers are still taken, the first to come.
  const std::string question = user + '\n' + GetQSID() + '\n' + std::to_string(start);
  if (question != listQuestion_) pending_.forget(kList);
  std::vector<uint16_t> earlier;
  for (uint16_t oldest; (oldest = pending_.codeOf(kList)) != 0;) {
    earlier.push_back(oldest);
    pending_.take(oldest);
  }
  if (earlier.size() >= kListAsksKept)
    earlier.erase(earlier.begin(), earlier.end() - static_cast<std::ptrdiff_t>(kListAsksKept - 1));
  for (uint16_t code : earlier) pending_.expect(code, kList);
  const uint16_t code = pending_.add(GlobalDataRequest(), kList);
  latestListCode_ = code;
  listQuestion_ = question;
  noteSession(kList);
  askedFor_ = user;
  MakeRequest_MessageList(GlobalDataRequest(), 0, code, start, kListPageSize, kPageId);
  Activity(true);
  needRequest_ = false;
}

bool MessageServer::held(int64_t id) const {
  return store_.holdsMessage(id) &&
         std::find(notSaved_.begin(), notSaved_.end(), id) == notSaved_.end();
}

bool MessageServer::contentUnderWay() const {
  return pending_.codeOf(kContent) != 0 &&
         foundation::Clock::now() - contentAskedAt_ < kContentPatience;
}

bool MessageServer::fetching() const {
  if (contentUnderWay()) return true;
  for (size_t i = static_cast<size_t>(std::max(currentRequestIndex_, 0)); i < listIds_.size(); ++i)
    if (!held(listIds_[i].first)) return true;
  return false;
}

bool MessageServer::mailListed() const {
  const std::string& user = MessagingSession::shared().messages().listedFor;
  return !user.empty() && user == store_.savedName();
}

void MessageServer::noteFetching() {
  MessagingSession::shared().messages().fetching = fetching();
  listener_.messageStored();
}

void MessageServer::takeList(const std::vector<std::pair<int64_t, int64_t>>& listed) {
  const bool underWay = contentUnderWay();
  if (!underWay) {
    listIds_.clear();
    currentRequestIndex_ = 0;
  }
  size_t added = 0;
  for (const auto& entry : listed) {
    const bool listedAlready = std::any_of(listIds_.begin(), listIds_.end(),
                                           [&entry](const auto& e) { return e.first == entry.first; });
    if (listedAlready || held(entry.first)) continue;
    listIds_.push_back(entry);
    ++added;
  }
  if (underWay)
    foundation::logInfo("message list while fetching: %zu of %zu added", added, listed.size());
  MessagingSession::shared().messages().listedFor = askedFor_;
  if (!underWay) requestNextContent();
  noteFetching();
}

void MessageServer::requestNextContent() {
  // A message held (stored by an earlier fetching, or listed twice) is never asked again.
  while (currentRequestIndex_ >= 0 && currentRequestIndex_ < static_cast<int>(listIds_.size()) &&
         held(listIds_[static_cast<size_t>(currentRequestIndex_)].first))
    ++currentRequestIndex_;
  if (currentRequestIndex_ < 0 || currentRequestIndex_ >= static_cast<int>(listIds_.size())) {
    return;
  }
  if (MailUserInForce(store_) != askedFor_) {
    // The list was another login's: what is left of it is asked again under the login in force.
    listIds_.clear();
    currentRequestIndex_ = 0;
    setNeedsRequest();
    return;
  }
  auto [id, oid] = listIds_[static_cast<size_t>(currentRequestIndex_)];
  foundation::logInfo("request message id ==== %lld  %lld", static_cast<long long>(id),
                      static_cast<long long>(oid));
  requestContent(id, oid);
  ++currentRequestIndex_;
}

void MessageServer::requestContent(int64_t id, int64_t oid) {
  const uint16_t code = pending_.renew(GlobalDataRequest(), kContent);
  noteSession(kContent);
  contentAskedId_ = id;
  contentAskedAt_ = foundation::Clock::now();
  recMailData_.clear();
  nextMailPart_ = 0;
  MakeRequest_MessageGetContent(GlobalDataRequest(), 0, code, id, oid, 0, -1, kPageId);
  Activity(true);
}

void MessageServer::requestDelete(int64_t id) {
  const uint16_t code = pending_.renew(GlobalDataRequest(), kDelete);
  noteSession(kDelete);
  MakeRequest_MessageDelete(GlobalDataRequest(), 0, code, id, kPageId);
}

void MessageServer::requestDirectory(Slot slot, int32_t childType) {
  const uint16_t code = pending_.renew(GlobalDataRequest(), slot);
  askedAt_[slot] = foundation::Clock::now();
  askedAs_[slot] = childType;
  noteSession(slot);
  const std::string user = GetSessionUserName();
  const std::string qsid = GetQSID();
  MakeRequest_BrokerList(GlobalDataRequest(), 0, code, user.c_str(), qsid.c_str(), childType,
                         kPageId);
}

bool MessageServer::directoryWanted(Slot slot, int32_t childType, bool loaded) const {
  if (loaded) return false;
  if (slot == kClients && clientsTimer_ && clientsTimer_->isValid()) return false;
  // Asked a moment ago (as the same kind of user) and not answered yet: its answer is on its
  // way. One that failed (an error answer, a connection lost on its way, no answer in the
  // time-out) is asked again.
  if (pending_.codeOf(slot) != 0 && askedAs_[slot] == childType &&
      foundation::Clock::now() - askedAt_[slot] < kDirectoryAnswerSeconds)
    return false;
  return true;
}

void MessageServer::requestBrokerList() {
  // Each list that has not come is asked for, whichever of them failed: a directory without
  // its client list would offer groups of nobody.
  if (!IsAdviserLogin()) {
    if (directoryWanted(kStaff, LoginChild::kBrokerList, IsBrokerTableLoaded(0)))
      requestDirectory(kStaff, LoginChild::kBrokerList);
    return;
  }
  const bool staff = directoryWanted(kStaff, LoginChild::kAdviserStaff, IsBrokerTableLoaded(0));
  const bool clients = directoryWanted(kClients, LoginChild::kAdviserClients, IsBrokerTableLoaded(1));
  if (!clients) {
    if (staff) requestDirectory(kStaff, LoginChild::kAdviserStaff);
    // The client list came and its tags did not: they follow it, asked again alone.
    if (IsBrokerTableLoaded(1) && directoryWanted(kClientTags, LoginChild::kClientTags, tagsTaken_))
      requestDirectory(kClientTags, LoginChild::kClientTags);
    return;
  }
  if (!staff) {
    requestDirectory(kClients, LoginChild::kAdviserClients);
    return;
  }
  requestDirectory(kStaff, LoginChild::kAdviserStaff);
  // The client list follows a moment later, on a timer: the main thread never sleeps.
  if (clientsTimer_) clientsTimer_->invalidate();
  clientsTimer_ =
      foundation::Timer::schedule(MessagingSession::shared().listPauseSeconds(), false,
                                  ui::WhileAlive(weak_from_this(), [](MessageServer& me) {
                                    me.requestDirectory(kClients, LoginChild::kAdviserClients);
                                  }));
}

void MessageServer::requestOnOff() {
  if (IsAdviserLogin()) return;
  const uint16_t code = pending_.renew(GlobalDataRequest(), kOnOffQuery);
  queryAskedAt_ = foundation::Clock::wallNow();
  const std::string user = GetSessionUserName();
  const std::string password = GetSessionPassword();
  MakeRequest_OnOffMessage(GlobalDataRequest(), 0, code, user.c_str(), password.c_str(), "21");
}

void MessageServer::requestUploadOnOff() {
  if (IsAdviserLogin()) return;
  // The query of an upload is on its way: its answer takes the switches as they are then. Asked
  // again (the panes arranged at every mail stored), a late server's answer would never be taken.
  if (uploadAfterQuery_ && pending_.codeOf(kOnOffQuery) != 0) return;
  uploadAfterQuery_ = true;
  requestOnOff();
}

void MessageServer::settleSwitches() {
  if (!uploadAfterQuery_ && !uploadSent_) ApplyOnOffUploadResult(0);
}

void MessageServer::sendUploadOnOff() {
  uploadSent_ = true;
  uploadedSwitches_ = MessagingSession::shared().directory().switchedHere;
  uploadSentAt_ = foundation::Clock::now();
  // On record before it goes: a close before its answer leaves it to be checked after the
  // restart. A switch made again here replaces the one of before.
  if (!uploadedSwitches_.empty()) {
    auto& pending = SessionPendingSwitches();
    const double latest = foundation::Clock::wallNow() + kLongestAnswerWait;
    for (const auto& [id, off] : uploadedSwitches_) pending[id] = PendingSwitch{off, latest};
    SaveSessionPendingSwitches();
  }
  const uint16_t code = pending_.renew(GlobalDataRequest(), kOnOffUpload);
  const std::string user = GetSessionUserName();
  const std::string password = GetSessionPassword();
  const std::string list = GetOffMessageBrokersUTF8().value_or("");
  MakeRequest_UploadOnOffMessage(GlobalDataRequest(), 0, code, user.c_str(), password.c_str(),
                                 list.c_str());
}

bool MessageServer::checkPendingSwitches(const std::string& list) {
  auto& pending = SessionPendingSwitches();
  // A list asked before the last upload was taken, or while one is on its way, says nothing of
  // it yet.
  if (pending.empty() || uploadSent_ || queryAskedAt_ < uploadTakenAt_) return false;
  const std::vector<std::string> held = SplitIds(list);
  std::map<std::string, bool>& here = MessagingSession::shared().directory().switchedHere;
  std::map<std::string, bool> lost;
  size_t notKept = 0;
  for (auto it = pending.begin(); it != pending.end();) {
    const auto& [id, entry] = *it;
    const bool kept = (std::find(held.begin(), held.end(), id) != held.end()) == entry.off;
    // The server answered after the query went: past the window, no older upload is to come.
    const bool windowOver = queryAskedAt_ >= entry.at + kSwitchWindow;
    const auto mine = here.find(id);
    if (mine != here.end() && mine->second != entry.off) {
      it = pending.erase(it);  // switched again here: that switch goes up instead
    } else if (kept && windowOver) {
      it = pending.erase(it);  // settled
    } else if (kept) {
      ++it;
    } else if (windowOver) {
      // First seen after the window (the device was closed through it): a later change by
      // another device cannot be told from an undoing upload; it stands, and the user is told.
      ++notKept;
      it = pending.erase(it);
    } else {
      lost.emplace(id, entry.off);
      ++it;
    }
  }
  bool layAgain = false;
  if (!lost.empty() && switchUploads_ < kSwitchUploads) {
    foundation::logInfo("switched-off advisers: %zu switches undone by another upload, laid again",
                        lost.size());
    // A switch the user made since is the one that goes up.
    for (const auto& [id, off] : lost) here.emplace(id, off);
    layAgain = true;
  } else if (!lost.empty()) {
    foundation::logError("!!!!!!! switched-off advisers: the server keeps undoing %zu switches",
                         lost.size());
    for (const auto& [id, off] : lost) pending.erase(id);
    notKept += lost.size();
  }
  if (notKept > 0) {
    foundation::logError("!!!!!!! switched-off advisers: %zu switches of this device not kept",
                         notKept);
    listener_.switchesNotKept();
  }
  if (pending.empty()) switchUploads_ = 0;
  SaveSessionPendingSwitches();
  if (!pending.empty() && !layAgain) {
    // Each check waits twice the one before, the first after an upload twice its round trip.
    checkWait_ = std::max(2 * checkWait_, kLeastCheckWait);
    scheduleSwitchCheck(checkWait_);
  }
  return layAgain;
}

void MessageServer::scheduleSwitchCheck(double wait) {
  auto& pending = SessionPendingSwitches();
  if (pending.empty()) return;
  // The last check goes once the earliest window still open has ended.
  double end = pending.begin()->second.at;
  for (const auto& [id, entry] : pending) end = std::min(end, entry.at);
  end += kSwitchWindow;
  const double untilEnd = end - foundation::Clock::wallNow();
  wait = std::min(wait, std::max(untilEnd, kLeastCheckWait));
  if (checkTimer_) checkTimer_->invalidate();
  checkTimer_ = foundation::Timer::schedule(
      wait, false, ui::WhileAlive(weak_from_this(), [](MessageServer& me) {
        // An upload on its way, or asked (its query checks too), brings its own check.
        if (me.uploadSent_ || me.uploadAfterQuery_) return;
        if (SessionPendingSwitches().empty() || !IsUserSession()) return;
        me.requestOnOff();
      }));
}

void MessageServer::forgetDirectory() {
  // Lists asked for the login before are not waited for: the new login asks its own.
  for (Slot slot : {kStaff, kClients, kClientTags}) pending_.forget(slot);
  if (clientsTimer_) clientsTimer_->invalidate();
  tagsTaken_ = false;
  receivedStaff_.Clear();
  receivedClients_.Clear();
  receivedTags_.Clear();
}

// --- replies ------------------------------------------------------------------------------------

void MessageServer::noteSession(Slot slot) {
  askedQsid_[slot] = GetQSID();
}

bool MessageServer::refusedForRenewedSession(Slot slot) {
  if (askedQsid_[slot].empty() || askedQsid_[slot] == GetQSID() || !IsUserSession()) return false;
  foundation::logInfo("message request %d refused for a session since renewed: asked again",
                      static_cast<int>(slot));
  Activity(false);
  pending_.forget(slot);
  if (slot == kList || slot == kContent) {
    recMailData_.clear();
    nextMailPart_ = 0;
    listIds_.clear();
    currentRequestIndex_ = 0;
    setNeedsRequest();
    requestList();
  }
  return true;
}

bool MessageServer::answerForAnotherUser(Slot slot) {
  if (MailUserInForce(store_) == askedFor_) return false;
  foundation::logInfo("message %s answer for another login dropped",
                      slot == kList ? "list" : "content");
  Activity(false);
  pending_.forget(slot);
  recMailData_.clear();
  nextMailPart_ = 0;
  listIds_.clear();
  currentRequestIndex_ = 0;
  setNeedsRequest();
  return true;
}

void MessageServer::fail(Slot slot, const std::string& text) {
  pending_.forget(slot);
  if (!text.empty()) listener_.serverRefused(text);
}

void MessageServer::takeRecord(const uint8_t* record, int size) {
  ReceiveRecordView view;
  if (!ReceiveRecordView::From(record, size, view)) return;
  if (view.status != kReceiveStatusPacket || view.header.MainType != kMainTypeLogin) return;
  const uint16_t code = view.requestCode();
  const bool error = view.header.isError();
  auto matches = [this, code](Slot slot) { return awaited(slot, code); };
  if (error) {
    if (const Slot* slot = pending_.find(code); slot && refusedForRenewedSession(*slot)) return;
  }
  switch (view.header.ChildType) {
    case LoginChild::kMessageList: {
      if (!matches(kList) || answerForAnotherUser(kList)) return;
      Activity(false);
      pending_.forget(kList);
      if (error) {
        listener_.serverRefused(view.errorText());
        return;
      }
      messageList_.Clear();
      if (messageList_.Parse(view.body, view.bodyLen) < 0) messageList_.Clear();
      foundation::logInfo("Receive message list:%d", messageList_.GetRecordNum());
      std::vector<std::pair<int64_t, int64_t>> listed;
      for (int i = 0; i < messageList_.GetRecordNum(); ++i) {
        messageList_.Seek(i);
        listed.emplace_back(messageList_.GetInt64(20), messageList_.GetInt64(42));
      }
      takeList(listed);
      return;
    }
    case LoginChild::kMessageContent:
      if (!matches(kContent) || answerForAnotherUser(kContent)) return;
      Activity(false);
      if (error) {
        // Asked for a message held meanwhile (a repeat nobody asked for): nothing to tell.
        const bool repeat = held(contentAskedId_);
        fail(kContent, repeat ? std::string() : view.errorText());
        // The one refused is left; the others named by the list are still fetched.
        requestNextContent();
        noteFetching();
        return;
      }
      takeContentPart(view.header, view.body, view.bodyLen);
      return;
    case LoginChild::kMessageDelete:
      Activity(false);
      pending_.forget(kDelete);
      return;
    case LoginChild::kBrokerList:
    case LoginChild::kAdviserStaff:
      if (!matches(kStaff)) return;
      if (error) return fail(kStaff, view.errorText());
      takeDirectoryPart(kStaff, receivedStaff_, view.header, view.body, view.bodyLen);
      return;
    case LoginChild::kAdviserClients:
      if (!matches(kClients)) return;
      if (error) return fail(kClients, view.errorText());
      takeDirectoryPart(kClients, receivedClients_, view.header, view.body, view.bodyLen);
      return;
    case LoginChild::kClientTags:
      if (!matches(kClientTags)) return;
      if (error) return fail(kClientTags, view.errorText());
      takeDirectoryPart(kClientTags, receivedTags_, view.header, view.body, view.bodyLen);
      return;
    case LoginChild::kOnOffQuery: {
      if (!matches(kOnOffQuery)) return;
      const bool upload = std::exchange(uploadAfterQuery_, false);
      if (error) {
        // The switches were not sent: the card shows the list the server was last known to hold.
        if (upload) ApplyOnOffUploadResult(1);
        // The pending switches are checked by a later answer.
        if (!SessionPendingSwitches().empty()) scheduleSwitchCheck(std::max(checkWait_, kLeastCheckWait));
        return fail(kOnOffQuery, view.errorText());
      }
      CLineStep kv;
      kv.Append(view.body, static_cast<uint32_t>(std::max(view.bodyLen, 0)));
      char list[1024] = {};
      kv.GetValue(21, list, sizeof list);
      const bool layAgain = checkPendingSwitches(list);
      RebaseOffMessageBrokers(list);
      if (upload || layAgain) {
        relaying_ = layAgain;
        if (IsOffMessageBrokersChanged())
          sendUploadOnOff();
        else
          ApplyOnOffUploadResult(0);  // the server holds what the user switched already
      }
      listener_.offListChanged();
      return;
    }
    case LoginChild::kOnOffUpload:
      if (!matches(kOnOffUpload)) return;
      uploadSent_ = false;
      ApplyOnOffUploadResult(error ? 1 : 0);
      if (!uploadedSwitches_.empty()) {
        auto& pending = SessionPendingSwitches();
        if (error) {
          // Refused: the card shows the server's list again. Switches laid again were the
          // user's, made before: they are lost, and the user is told.
          for (const auto& [id, off] : uploadedSwitches_) pending.erase(id);
          switchUploads_ = 0;
          if (relaying_) listener_.switchesNotKept();
        } else {
          ++switchUploads_;
          uploadTakenAt_ = foundation::Clock::wallNow();
          for (const auto& [id, off] : uploadedSwitches_) pending[id] = PendingSwitch{off, uploadTakenAt_};
          checkWait_ = std::max(kLeastCheckWait, 2 * (foundation::Clock::now() - uploadSentAt_));
          scheduleSwitchCheck(checkWait_);
        }
        SaveSessionPendingSwitches();
      }
      relaying_ = false;
      uploadedSwitches_.clear();
      listener_.offListChanged();
      return;
    default:
      return;
  }
}

void MessageServer::takeContentPart(const PacketHeader& header, const uint8_t* body, int length) {
  const int parts = std::max<int>(1, header.PackageNum);
  if (header.PackageNo == 0) {
    recMailData_.clear();
    nextMailPart_ = 0;
  }
  if (header.PackageNo != nextMailPart_ ||
      recMailData_.size() + static_cast<size_t>(std::max(length, 0)) > kMaxContentBytes) {
    // A part out of order (or a content past its bound): what was gathered cannot be trusted.
    foundation::logError("!!!!!!! message content part %d of %d out of order, dropped",
                         header.PackageNo, parts);
    recMailData_.clear();
    nextMailPart_ = -1;
    return;
  }
  recMailData_.append(reinterpret_cast<const char*>(body),
                      static_cast<size_t>(std::max(length, 0)));
  ++nextMailPart_;
  foundation::logInfo("receive mail(%d-%d) current page size = %d", header.PackageNo, parts,
                      length);
  if (header.PackageNo + 1 < parts) return;

  pending_.forget(kContent);
  std::string text(recMailData_.c_str());  // up to the first NUL, as the server's string
  recMailData_.clear();
  nextMailPart_ = 0;
  Value message = MessageFromContent(text);
  if (message.isNull()) {
    // Left on the server with the start id unchanged; the next entry is fetched so that one
    // broken message does not stop every later one.
    foundation::logError("!!!!!!! Error:XML parse failed! (%zu bytes)", text.size());
    requestNextContent();
    noteFetching();
    return;
  }
  int64_t id = message["id"].toInt(0);
  // Named by id, sender and size: a message's title and text stay out of the log.
  foundation::logInfo("received message %lld from %s: %zu bytes", static_cast<long long>(id),
                      message["brokerID"].toString().c_str(), text.size());
  if (!store_.addNewMessage(message)) {
    // Not saved (a full disk): keep it on the server and the start id where it was; the next
    // cycle fetches it again and the store keeps it once.
    foundation::logError("!!!!!!! message %lld not saved, left on the server",
                         static_cast<long long>(id));
    if (std::find(notSaved_.begin(), notSaved_.end(), id) == notSaved_.end()) notSaved_.push_back(id);
    return;
  }
  std::erase(notSaved_, id);
  // The start id of the user the message was asked for (and stored for), never of a later login.
  auto& defaults = foundation::UserDefaults::standard();
  defaults.set(StartIdKey(askedFor_), Value(std::to_string(id)));
  defaults.synchronize();
  requestDelete(id);
  requestNextContent();
  noteFetching();
}

Value MessageServer::MessageFromContent(const std::string& text) {
  Value parsed = XMLReader::dictionaryForXMLString(text);
  const Value& data = parsed["data"];
  if (!data.isDictionary()) return Value();
  auto element = [&data](const char* name) -> std::optional<std::string> {
    const Value& e = data[name];
    if (e.isNull()) return std::nullopt;
    return e["Content"].toString();
  };
  std::string idText = Without(element("id").value_or(""), " \n\r");
  if (idText.empty()) return Value();
  char* end = nullptr;
  errno = 0;
  long long id = std::strtoll(idText.c_str(), &end, 10);
  if (end == idText.c_str() || errno == ERANGE) return Value();
  auto orBlank = [](const std::optional<std::string>& v) {
    return v && !v->empty() ? *v : std::string(" ");
  };
  Dictionary m;
  m.set("id", Value(static_cast<int64_t>(id)));
  m.set("unread", Value(1));
  m.set("title", Value(orBlank(element("title"))));
  m.set("date", Value(orBlank(element("msgtime"))));
  auto from = element("from");
  std::string brokerId = from ? Without(*from, "\n") : std::string();
  if (brokerId.empty()) brokerId = " ";
  m.set("brokerID", Value(brokerId));
  std::string sender = element("fromname").value_or("");
  m.set("sender", Value(sender.empty() ? brokerId : sender));
  m.set("content", Value(orBlank(element("content"))));
  std::string typeId = orBlank(element("typeid"));
  m.set("typeid", Value(typeId));
  auto optional = [&m, &element](const char* key, const char* name) {
    auto v = element(name);
    if (v && !v->empty()) m.set(key, Value(*v));
  };
  optional("goldcode", "goldcode");
  m.set("messagesource", Value(idText + "," + typeId));
  optional("messageProductType", "producttype");
  optional("messageExt1", "Ext1");
  optional("taskid", "taskid");
  optional("taskstatus", "taskstatus");
  return Value(std::move(m));
}

void MessageServer::takeDirectoryPart(Slot slot, MDBF& table, const PacketHeader& header,
                                      const uint8_t* body, int length) {
  if (header.PackageNo == 0) {
    table.Clear();
    if (table.Parse(body, length) < 0) table.Clear();
  } else {
    table.AppendPacket(body, length);
  }
  if (header.PackageNo + 1 < header.PackageNum) return;
  pending_.forget(slot);
  if (slot == kStaff) {
    LoadStaffTable(table);
    const bool adviser = IsAdviserLogin();
    listener_.directoryChanged(!adviser);
    if (!adviser) requestList();
  } else if (slot == kClients) {
    requestDirectory(kClientTags, LoginChild::kClientTags);
    LoadClientTable(table);
    listener_.directoryChanged(true);
    requestList();
  } else if (slot == kClientTags) {
    LoadClientTagTable(table);
    tagsTaken_ = true;
    listener_.directoryChanged(false);
  }
}
