/*
 * A thin front for ServerCore, which it owns and which does all the serving. Calls that read or
 * change per-user state, the market, the mailboxes or the split replies go through runOnServer.
 * That runs the lambda on the server thread and waits for it, so lambdas may capture locals by
 * reference and hand results back through them. Account answers change through
 * changeAccountSettings, and everything else is forwarded as it is.
 */
#include "testserver/TestServer.h"

#include <algorithm>

#include "testserver/ServerCore.h"

namespace testserver {

ServerOptions ServerOptions::Ephemeral() {
  ServerOptions o;
  // A port of 0 lets the system pick, so no role binds a fixed port.
  o.ports.fill(0);
  // A whole trading day of every market (Hong Kong closes last), whatever the hour the tests run
  // at: before the open the market plays the last session, and the charts' tests need today's.
  o.minute = 17 * 60;
  return o;
}

// The core is built here with the options moved in; nothing serves until start.
TestServer::TestServer(ServerOptions options)
    : core_(std::make_unique<ServerCore>(std::move(options))) {}

TestServer::~TestServer() {
  // Stopping is idempotent, so a server already stopped by hand is destroyed without harm.
  stop();
}

bool TestServer::start() {
  return core_->start();
}

void TestServer::stop() {
  core_->stop();
}

bool TestServer::isRunning() const {
  return core_->running();
}

uint16_t TestServer::port(Role role) const {
  return core_->port(role);
}

std::string TestServer::addressString() const {
  return core_->addressString();
}

namespace {

// A None fault gets count 0 whatever count was passed (setFault(role, Fault::None, -1) stores 0,
// not "until cleared"); only and spared keep the values FaultState gives them.
FaultState MakeFault(Fault fault, int count, const std::string& text, bool userText) {
  FaultState f;
  f.fault = fault;
  f.count = fault == Fault::None ? 0 : count;
  f.text = text;
  f.userText = userText;
  return f;
}

}  // namespace

void TestServer::setFault(Role role, Fault fault, int count, const std::string& text,
                          bool userText) {
  core_->setFault(role, MakeFault(fault, count, text, userText));
}

void TestServer::setFault(Role role, RequestKind only, Fault fault, int count,
                          const std::string& text, bool userText) {
  FaultState f = MakeFault(fault, count, text, userText);
  // The request filter is set after MakeFault, which leaves it as FaultState sets it.
  f.only = only;
  core_->setFault(role, f);
}

void TestServer::setFaultAfter(Role role, RequestKind only, int spared, Fault fault, int count) {
  // A spared fault carries no text, with the user-text marker flag on.
  FaultState f = MakeFault(fault, count, "", true);
  f.only = only;
  f.spared = spared;
  core_->setFault(role, f);
}

void TestServer::clearFaults() {
  core_->clearFaults();
}

void TestServer::releaseHeld(Role role) {
  // The Hold queue is released on the server thread, with role captured by value.
  core_->runOnServer([this, role] { core_->releaseHeld(role); });
}

void TestServer::pushForcedLogout(const std::string& text) {
  core_->pushForcedLogout(text);
}

void TestServer::dropConnections(Role role) {
  core_->dropConnections(role);
}

void TestServer::startFlood(const FloodOptions& options) {
  core_->startFlood(options);
}

void TestServer::setAway(bool away) {
  core_->setAway(away);
}

void TestServer::stopFlood() {
  core_->stopFlood();
}

bool TestServer::isFlooding() const {
  return core_->isFlooding();
}

uint64_t TestServer::floodPackets() const {
  return core_->floodPackets();
}

uint64_t TestServer::floodRounds() const {
  return core_->floodRounds();
}

void TestServer::advanceMinute() {
  core_->advanceMinute();
}

void TestServer::setMinute(int minuteOfDay) {
  core_->setMinute(minuteOfDay);
}

int TestServer::minute() const {
  return core_->minute();
}

int32_t TestServer::date() const {
  return core_->date();
}

std::vector<ReceivedRequest> TestServer::receivedRequests(Role role) const {
  return core_->receivedRequests(role);
}

// Counts matches by adding each comparison's bool to n: of three requests of which two have the
// kind's main and child type, n ends at 2.
int TestServer::receivedCount(Role role, RequestKind kind) const {
  int n = 0;
  for (const ReceivedRequest& r : core_->receivedRequests(role))
    n += r.header.MainType == kind.main && r.header.ChildType == kind.child;
  return n;
}

void TestServer::clearReceivedRequests() {
  core_->clearReceivedRequests();
}

void TestServer::setKLineInParts(bool inParts) {
  core_->setKLineInParts(inParts);
}

void TestServer::setRights(const std::string& user, const std::string& rights) {
  // Capturing by reference is sound here because runOnServer waits for the lambda to finish.
  core_->runOnServer([&] { core_->forEachState(user, [&](UserState& u) { u.rights = rights; }); });
}

void TestServer::setPriceAlertPermission(const std::string& user, int value,
                                         const std::string& text) {
  core_->runOnServer([&] {
    core_->forEachState(user, [&](UserState& u) {
      // The scripted flag is what makes the stored value and text stand in for the default answer.
      u.permissionScripted = true;
      u.permissionValue = value;
      u.permissionText = text;
    });
  });
}

void TestServer::setPriceAlertApplication(const std::string& user, PriceAlertApplication answer,
                                          const std::string& text) {
  core_->runOnServer([&] {
    core_->forEachState(user, [&](UserState& u) {
      u.application = answer;
      u.applicationScripted = true;
      u.applicationText = text;
    });
  });
}

void TestServer::setReceivedAlerts(const std::string& user, std::vector<ReceivedAlert> alerts) {
  core_->runOnServer([&] {
    core_->forEachState(user, [&](UserState& u) {
      // With the flag set, the given alerts are answered instead of those made from the market.
      u.receivedScripted = true;
      u.received = alerts;
    });
  });
}

std::string TestServer::qsidOf(const std::string& user) {
  std::string qsid;
  // Looking up the user on the server thread makes its state when there is none yet.
  core_->runOnServer([&] { qsid = core_->user(user).qsid; });
  return qsid;
}

std::map<std::string, std::string> TestServer::sessions() {
  std::map<std::string, std::string> out;
  core_->runOnServer([&] { out = core_->sessions(); });
  return out;
}

std::string TestServer::watchListText(const std::string& user) const {
  return core_->watchListText(user);
}

void TestServer::storeWatchList(const std::string& user, const std::string& text, int date,
                                int time) {
  core_->runOnServer([this, user, text, date, time] {
    core_->forEachState(user, [&](UserState& u) {
      u.watchList = text;
      // Packs the date into the high 32 bits and the time into the low 32, so any later date
      // orders after every time of an earlier one. Casting the time to uint32_t keeps a negative
      // time from sign-extending over the date bits.
      u.watchListTime = (static_cast<int64_t>(date) << 32) | static_cast<uint32_t>(time);
      u.hasWatchList = true;
    });
    // Published only after the state holds the new list, with the same text.
    core_->publishWatchList(user, text);
  });
}

void TestServer::editAsOtherDevice(const std::string& user, const std::string& drop,
                                   const std::string& add) {
  // Rebuilds the list in order, skipping empty items and every item equal to drop, and appends add
  // at the end only when it is not already there. For "A,,B,C" with drop "B" and add "C" it gives
  // "A,C"; with add "D" it gives "A,C,D".
  core_->runOnServer([this, user, drop, add] {
    std::string text;
    core_->forEachState(user, [&](UserState& u) {
      std::string list;
      bool added = false;
      for (size_t start = 0; start < u.watchList.size();) {
        size_t comma = u.watchList.find(',', start);
        // The last item has no comma after it, so it ends at the string's end; start then passes
        // the size and the loop stops.
        if (comma == std::string::npos) comma = u.watchList.size();
        const std::string item = u.watchList.substr(start, comma - start);
        start = comma + 1;
        if (item.empty() || item == drop) continue;
        added = added || item == add;
        list += (list.empty() ? "" : ",") + item;
      }
      if (!added && !add.empty()) list += (list.empty() ? "" : ",") + add;
      u.watchList = list;
      // A second later than the list it replaces (the time's seconds may pass 59: the stamp
      // only has to order).
      u.watchListTime += 1;
      u.hasWatchList = true;
      // Kept outside the state lambda so the publish below sends the list just stored.
      text = list;
    });
    core_->publishWatchList(user, text);
  });
}

std::string TestServer::switchedOffText(const std::string& user) {
  std::string text;
  core_->runOnServer([&] { text = core_->user(user).onOff; });
  return text;
}

void TestServer::storeSwitchedOff(const std::string& user, const std::string& text) {
  core_->runOnServer([this, user, text] { core_->user(user).onOff = text; });
}

int TestServer::connectionCount(Role role) const {
  return core_->connectionCount(role);
}

size_t TestServer::queuedOutput(Role role) const {
  return core_->queuedOutput(role);
}

size_t TestServer::userCount() const {
  return core_->userCount();
}

uint64_t TestServer::requestCount() const {
  return core_->requestCount();
}

void TestServer::splitReplies(uint8_t main, uint8_t child, int parts) {
  // The arguments are copied into the lambda that runs on the server thread.
  core_->runOnServer([this, main, child, parts] { core_->splitReplies(main, child, parts); });
}

void TestServer::addBoard(const std::string& code, int memberCount) {
  core_->runOnServer([this, code, memberCount] { core_->market().addBoard(code, memberCount); });
}

void TestServer::runOnServer(const std::function<void()>& fn) const {
  core_->runOnServer(fn);
}

bool TestServer::setQuoteValues(uint8_t market, const std::string& code,
                                const std::function<void(tagLocalStockData&)>& change, bool push) {
  bool found = false;
  // The security is looked up on the server thread; a negative index leaves found false and
  // changes nothing.
  core_->runOnServer([&] {
    const int i = core_->market().indexOf(market, code);
    if (i < 0) return;
    found = true;
    change(core_->market().mutableAt(i).q);
    // The quote is pushed only after change has rewritten it, so subscribers get the new values.
    if (push) core_->pushQuotes();
  });
  return found;
}

void TestServer::setTrendValues(
    std::function<void(const tagLocalStockData&, std::vector<tagLocalTrendData>&)> change) {
  // The function is moved into the market's override while this call still owns it, since
  // runOnServer returns only after the move.
  core_->runOnServer([&] { core_->market().trendOverride = std::move(change); });
}

void TestServer::setLoginNotice(const std::string& text) {
  // Account answers change through a callback on the core's settings rather than through
  // runOnServer.
  core_->changeAccountSettings([&](ServerCore::AccountSettings& a) { a.loginNotice = text; });
}

void TestServer::setUpgradeOffer(const std::string& notes, const std::string& url) {
  core_->changeAccountSettings([&](ServerCore::AccountSettings& a) {
    a.upgradeNotes = notes;
    a.upgradeURL = url;
  });
}

void TestServer::setQuoteLoginNotAccepted(int count) {
  core_->changeAccountSettings([&](ServerCore::AccountSettings& a) { a.notAccepted = count; });
}

void TestServer::setBrokerInfoWithoutPhone(bool without) {
  core_->changeAccountSettings(
      [&](ServerCore::AccountSettings& a) { a.brokerInfoWithoutPhone = without; });
}

void TestServer::startMailboxEmpty(const std::string& user) {
  core_->runOnServer([this, user] {
    // With messagesSeeded set the seeded mails are never added, and what the mailbox held is
    // cleared.
    UserState& u = core_->user(user);
    u.messagesSeeded = true;
    u.messages.clear();
  });
}

int64_t TestServer::putMessage(const std::string& user, Message message) {
  int64_t id = 0;
  core_->runOnServer([this, &user, &message, &id] {
    UserState& u = core_->user(user);
    // Seeding comes first, so a new user's seeded mails come before the one put here.
    SeedMailbox(*core_, u, user);
    if (message.id == 0) {
      message.id = NextMessageId(u);
    } else {
      // A caller's own id raises lastMessageId to at least that id.
      u.lastMessageId = std::max(u.lastMessageId, message.id);
    }
    // An unset oid derives from the id: id 5 gets oid 4005. An empty recipient becomes the user,
    // and a zero date becomes the server's trading day.
    if (message.oid == 0) message.oid = message.id + 4000;
    if (message.to.empty()) message.to = user;
    if (message.date == 0) message.date = core_->date();
    id = message.id;
    u.messages.push_back(message);
  });
  return id;
}

std::vector<Message> TestServer::mailbox(const std::string& user) const {
  std::vector<Message> out;
  // The mailbox is copied out on the server thread, so the caller gets a snapshot.
  core_->runOnServer([this, &user, &out] { out = core_->user(user).messages; });
  return out;
}

void TestServer::setSendAnswerText(const std::string& text) {
  // The answer text lives in the core's message state, changed on the server thread.
  core_->runOnServer([this, text] { MessageState(*core_).answerText = text; });
}

std::vector<SentMail> TestServer::sentMails() const {
  std::vector<SentMail> out;
  core_->runOnServer([this, &out] { out = MessageState(*core_).sent; });
  return out;
}

std::string TestServer::lastSmsCode(const std::string& phone) const {
  // Works on a copy of the account settings; a phone with no code gives an empty string.
  const auto settings = core_->accountSettings();
  auto it = settings.smsCodes.find(phone);
  return it == settings.smsCodes.end() ? std::string() : it->second;
}

void TestServer::setTradeCodeWithoutField21(bool without) {
  core_->changeAccountSettings(
      [&](ServerCore::AccountSettings& a) { a.tradeCodeWithoutField21 = without; });
}

}  // namespace testserver
