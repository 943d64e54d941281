// The message server's side of the message centre: the list of new messages asked for when the
// centre shows and every 60 seconds, the contents fetched one at a time (gathered over their
// parts), stored and deleted on the server, the adviser directory's lists and the switched-off
// advisers. It observes the "MyMessage" replies itself and tells its listener (the centre
// screen) what changed; it shows nothing and lays nothing out.
#pragma once

#include <array>
#include <map>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/MDBF.h"
#include "core/PacketHeader.h"
#include "core/PendingRequests.h"
#include "messaging/MessagingSession.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Value.h"

class MyMessageStore;

// What the centre screen hears from its server side. Main thread.
class MessageServerListener {
 public:
  virtual ~MessageServerListener() = default;
  // A message was stored: the shown list and the unread count changed.
  virtual void messageStored() {}
  // The adviser lists changed (staff, clients or client tags); `reloadTable`: the message table
  // shows them too.
  virtual void directoryChanged(bool reloadTable) { (void)reloadTable; }
  // The server refused a request with this text (shown while the centre is visible).
  virtual void serverRefused(const std::string& text) { (void)text; }
  // The server's switched-off list came (the card shows what it holds).
  virtual void offListChanged() {}
  // The user's switches, uploaded and laid again, were undone each time by another device's
  // upload: the server does not hold them.
  virtual void switchesNotKept() {}
};

class MessageServer : public std::enable_shared_from_this<MessageServer> {
 public:
  static constexpr uint8_t kPageId = 24;
  static constexpr int kListPageSize = 200;
  static constexpr double kPollSeconds = MessagingSession::kPollSeconds;
  // A directory list asked for and not answered in this long is asked again when the centre
  // shows.
  static constexpr double kDirectoryAnswerSeconds = 30;
  // A content asked for and not answered in this long is taken as lost: the next list answer
  // starts the fetching again from what is still not held. Until then a list answer only adds
  // to the fetching under way (a late server answers the poll's list while contents are on
  // their way).
  static constexpr double kContentPatience = 2 * kPollSeconds;
  // The switches go up as a whole list laid on the server's list of a moment before: another
  // device's upload made on an older list may land after this one and undo them. Such an upload
  // lands within kSwitchWindow of this one being taken: the other device's list may be answered
  // up to the longest wait for an answer after this upload was taken, and its upload take as
  // long again. So the device keeps its switches (over a close too) and asks the server's list
  // again at growing intervals across that window (the first twice the upload's round trip, at
  // least kLeastCheckWait s), the last past its end; the switches a list has lost within it are
  // laid on it and go up again, at most kSwitchUploads times in all, and then the user is told.
  // A switch seen kept past the window is settled: a later change by another device stands.
  static constexpr double kLongestAnswerWait = 60;
  static constexpr double kSwitchWindow = 2 * kLongestAnswerWait;
  static constexpr double kLeastCheckWait = 2;
  static constexpr int kSwitchUploads = 3;
  // List requests of one question waited for at most (a server later than the poll).
  static constexpr size_t kListAsksKept = 8;
  // Request slots.
  enum Slot { kList, kContent, kDelete, kStaff, kOnOffQuery, kOnOffUpload, kClients, kClientTags };

  // The store and listener outlive the server (the screen holds all three).
  MessageServer(MyMessageStore& store, MessageServerListener& listener);
  ~MessageServer();
  MessageServer(const MessageServer&) = delete;
  MessageServer& operator=(const MessageServer&) = delete;

  // Observes the "MyMessage" replies (once, however often it is called) and becomes the centre
  // the session's poll reaches.
  void observe();

  // --- polling ---
  // Starts the session's poll unless it runs; the poll reaches this server from now on.
  void startPolling();
  // One round of the poll: the list asked for again when a user is logged in and no login is
  // under way.
  void poll();
  // The next list request goes out (set when the centre is shown or polled).
  void setNeedsRequest() { needRequest_ = true; }

  // --- requests ---
  // The list and the contents are asked for only while the store holds the mail of the login in
  // force (see MailUserInForce); otherwise the request waits, the list for a later call. A list
  // asked again with the same question (the same user, session and start id) still takes the
  // answer of an earlier asking: the first answer to come is taken, so a server later than the
  // poll still fills the centre.
  void requestList();
  void requestNextContent();
  void requestContent(int64_t id, int64_t oid);
  void requestDelete(int64_t id);
  void requestBrokerList();
  void requestOnOff();
  // The user's switches go up laid on the server's list as it is now: the list is asked for
  // first, and the upload, when the switches change it, follows the answer.
  void requestUploadOnOff();
  // The card closed with nothing switched: the user's switches are settled unless an upload of
  // them is on its way.
  void settleSwitches();
  // Forgets the received adviser lists (a new login loads them again).
  void forgetDirectory();

  // One record as posted under "MyMessage".
  void takeRecord(const uint8_t* record, int size);

  // The code the slot waits for, or -1.
  int requestCode(Slot slot) const;
  // Waits for a code drawn elsewhere (tests and the fuzz target), asked for the mail user in
  // force.
  void expect(Slot slot, uint16_t code);
  const std::vector<std::pair<int64_t, int64_t>>& pendingIds() const { return listIds_; }
  // Contents named by a list answer are still to come.
  bool fetching() const;
  // The server has answered the mail list of the user whose mail the store holds (in this
  // session): until then the number of mails is not known.
  bool mailListed() const;
  bool hasDirectory() const { return receivedStaff_.GetRecordNum() > 0; }

  // The user whose mail may be asked for now: the login accepted last, when no other login is
  // under way and the store holds that user's mail; none otherwise (nor for a guest).
  // The message server answers for the login its connection holds, which a login under way
  // changes before the client takes it on.
  static std::optional<std::string> MailUserInForce(const MyMessageStore& store);

  // A content reply as a message dictionary; null when the text is no XML with a "data"
  // element or has no usable "id".
  static foundation::Value MessageFromContent(const std::string& text);

 private:
  void recvmsg(const foundation::Notification& notification);
  bool awaited(Slot slot, uint16_t code) const;
  void fail(Slot slot, const std::string& text);
  void takeContentPart(const PacketHeader& header, const uint8_t* body, int length);
  // A list answer: starts the fetching, or, while one is under way, adds to it what it names
  // that is neither held nor listed already. A message held is never asked for again.
  void takeList(const std::vector<std::pair<int64_t, int64_t>>& listed);
  bool contentUnderWay() const;
  // Held by the store and saved: never asked for again.
  bool held(int64_t id) const;
  // Tells the shared state and the listener whether contents are still to come.
  void noteFetching();
  void takeDirectoryPart(Slot slot, MDBF& table, const PacketHeader& header, const uint8_t* body,
                         int length);
  void requestDirectory(Slot slot, int32_t childType);
  // The list of the slot is to be asked for: not loaded, and not asked for a moment ago.
  bool directoryWanted(Slot slot, int32_t childType, bool loaded) const;
  // A list or content answer arrived for `askedFor_` while that user's login is no longer the
  // one in force: it is dropped (left on the server) and the list asked again later.
  bool answerForAnotherUser(Slot slot);
  // Notes the session the slot's request is built for.
  void noteSession(Slot slot);
  // An error answer to a request built for a session that an automatic login has since renewed
  // (it waited for the connection while the server restarted): the session in force is alive,
  // so nothing is told; the request is asked again under it (the mail) or when next wanted.
  bool refusedForRenewedSession(Slot slot);

  MyMessageStore& store_;
  MessageServerListener& listener_;
  PendingRequests<Slot> pending_;
  bool needRequest_ = false;
  bool uploadAfterQuery_ = false;  // the awaited switched-off query precedes an upload
  bool uploadSent_ = false;        // a switched-off upload waits for its answer
  void sendUploadOnOff();
  // Compares this device's pending switches with the server's list a query answered: settles
  // those kept past the window, lays those lost within it on the working list (true: an upload
  // is to follow) and tells the user of those lost for good.
  bool checkPendingSwitches(const std::string& list);
  // The server's list asked again for the pending switches after `wait` s, or sooner when the
  // window of one of them ends before.
  void scheduleSwitchCheck(double wait);
  // This device's switches in the upload on its way (by id, true: switched off).
  std::map<std::string, bool> uploadedSwitches_;
  bool relaying_ = false;  // the upload on its way lays again switches another upload undid
  int switchUploads_ = 0;
  double uploadSentAt_ = 0;
  // Wall clock: when the awaited switched-off query went, and when an upload was last taken (a
  // list asked before that does not hold it yet).
  double queryAskedAt_ = 0;
  double uploadTakenAt_ = 0;
  double checkWait_ = 0;
  std::shared_ptr<foundation::Timer> checkTimer_;
  bool observing_ = false;
  MDBF messageList_;
  // What the awaited list requests ask: user, session and start id.
  std::string listQuestion_;
  uint16_t latestListCode_ = 0;
  // Messages fetched and held whose save failed: fetched again, so that the save is tried again.
  std::vector<int64_t> notSaved_;
  std::vector<std::pair<int64_t, int64_t>> listIds_;
  // The content awaited: its id and when it was asked for.
  int64_t contentAskedId_ = 0;
  double contentAskedAt_ = 0;
  int currentRequestIndex_ = 0;
  // The user whose mail the outstanding list and content requests asked for.
  std::string askedFor_;
  std::string recMailData_;
  int nextMailPart_ = 0;
  MDBF receivedStaff_;
  MDBF receivedClients_;
  MDBF receivedTags_;
  std::shared_ptr<foundation::Timer> clientsTimer_;
  // When each slot's request went out (the clock of the run loops).
  std::array<double, kClientTags + 1> askedAt_{};
  // The child type each slot's request went out as (the kind of user it asked as).
  std::array<int32_t, kClientTags + 1> askedAs_{};
  // The session (its QSID) each slot's request was built for.
  std::array<std::string, kClientTags + 1> askedQsid_{};
  // The client-tag list came for this login.
  bool tagsTaken_ = false;
};
