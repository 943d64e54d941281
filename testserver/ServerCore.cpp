/*
 * A test back end that plays each role of a client's servers on its own port, all on one server
 * thread. start builds the market, restores users and opens one listener per role, then attaches
 * the listeners and timers to the server thread's run loop. Bytes read are cut into packets (or
 * one HTTP request), recorded, passed through chaos and the error-reply fault, and dispatched to
 * the handler registered for role, main and child type. Replies pass through replyAs, where chaos,
 * lateness and one-shot faults may keep, cut or replace a packet before sendRaw queues it and
 * flush writes it. Calls from test threads hop over with runOnServer, while counters, received
 * requests and faults sit under mutex_.
 */
#include "testserver/ServerCore.h"

#include <algorithm>
#include <ctime>
#include <future>
#include <thread>

#include "core/ByteOrder.h"
#include "core/DataEncrypt.h"
#include "core/MDBF.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "testserver/QuoteEncoder.h"
#include "testserver/Table.h"

namespace testserver {

namespace {

// The largest packet the cutter accepts: a header plus the largest body.
constexpr int kMaxPacket = kPacketHeaderSize + kMaxBodyLen;
// How long each single-byte write may block in the SingleByteWrites fault, for packets and for
// HTTP answers alike.
constexpr double kSendTimeout = 5.0;
// Housekeeping runs every 50 ms normally, or every 3 ms when a script clock is open, so that timed
// late answers leave close to their moment.
constexpr double kHousekeepingInterval = 0.05;
constexpr double kScriptClockInterval = 0.003;

// The local date and minute of the wall clock (the manual clock's in tests).
void LocalNow(int32_t* date, int* minute) {
  // Whole seconds of the wall clock, turned into local calendar fields below: the date as
  // year*10000 + month*100 + day, and the minute of the day, so 14:35 gives 875.
  std::time_t t = static_cast<std::time_t>(foundation::Clock::wallNow());
  std::tm tm{};
  localtime_r(&t, &tm);
  *date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  *minute = tm.tm_hour * 60 + tm.tm_min;
}

}  // namespace

// The names follow the roles' numeric order; a value outside 0..kRoleCount-1 gives "?" instead of
// reading past the array.
const char* RoleName(Role role) {
  static const char* kNames[kRoleCount] = {"auth",    "quote",      "verify", "trade",
                                           "message", "pricealert", "http"};
  int i = static_cast<int>(role);
  return i >= 0 && i < kRoleCount ? kNames[i] : "?";
}

// False on an empty body or a negative result from Parse. Seek(0) rewinds to the first record, so
// the caller reads from the start.
bool ParseTable(const Request& req, MDBF& table) {
  if (req.body.empty() || table.Parse(req.body.data(), static_cast<int>(req.body.size())) < 0)
    return false;
  table.Seek(0);
  return true;
}

// The LZW work area is made once and reused by every cut on the server thread. Handlers are
// registered here, so a later on() for the same key replaces a default handler.
ServerCore::ServerCore(ServerOptions options)
    : options_(std::move(options)), lzw_(std::make_unique<LzwWorkArea>()) {
  registerHandlers();
}

// Stopping here joins the server thread before any member it uses is destroyed.
ServerCore::~ServerCore() {
  stop();
}

void ServerCore::registerHandlers() {
  RegisterAuthHandlers(*this);
  RegisterQuoteHandlers(*this);
  RegisterTradeHandlers(*this);
  RegisterMessageHandlers(*this);
  RegisterPriceAlertHandlers(*this);
}

// One handler per role, main and child type: registering the same key twice keeps only the last.
void ServerCore::on(Role r, uint8_t main, uint8_t child, Handler h) {
  handlers_[Key(r, main, child)] = std::move(h);
}

// Wraps h with a session check. When the body parses and holds the name field, a non-empty name
// must come with that user's current qsid, or the answer is the no-session error without the
// user-text marker. A body that does not parse, has no name field or names nobody passes on to h
// unchecked.
void ServerCore::onUsersData(Role r, uint8_t main, uint8_t child, int nameField, int qsidField,
                             Handler h) {
  on(r, main, child, [nameField, qsidField, h = std::move(h)](ServerCore& s, Connection& c,
                                                              const Request& req) {
    MDBF t;
    if (ParseTable(req, t) && t.FindField(nameField)) {
      const std::string name = t.GetNSString(nameField);
      const std::string qsid = t.FindField(qsidField) ? t.GetNSString(qsidField) : std::string();
      if (!name.empty() && !s.qsidIsOf(name, qsid)) {
        foundation::logInfo("testserver: a request for %s's data without that user's session",
                            name.c_str());
        s.replyError(c, req, kNoSessionText, false);
        return;
      }
    }
    h(s, c, req);
  });
}

// A second start while running does nothing. Listeners are created on the calling thread, so a
// port that cannot be bound fails start at once and port() is known when it returns; attaching
// them happens later on the server thread.
bool ServerCore::start() {
  if (running_) return true;
  int32_t today;
  int now;
  LocalNow(&today, &now);
  date_ = options_.date ? options_.date : today;
  // A minute of -1 or less in the options means the wall clock's minute.
  int minute = options_.minute >= 0 ? options_.minute : now;
  // A weekend trades nothing: the market shows Friday's session all day, by the wall clock or on
  // a weekend date given. (Today's date at a given minute trades, so that tests see a session
  // whatever the day they run on.)
  const bool weekend = WeekDay(date_) == 0 || WeekDay(date_) == 6;
  // Closed only on a weekend, and then only when the clock decides the minute or a date was given.
  // For example, a weekend date given with any minute is closed, while today's weekend date with a
  // given minute still trades.
  const bool closed = weekend && (options_.minute < 0 || options_.date != 0);
  market_ = std::make_unique<Market>(options_.seed, date_, minute, closed);
  noteMinute();
  minuteSince_ = foundation::Clock::now();
  loadStored();
  // Before the first connect: the clients of the server before this one go on logged in.
  for (const auto& [name, qsid] : options_.sessions) user(name).qsid = qsid;
  for (int r = 0; r < kRoleCount; ++r) {
    // ports_ keeps the port each listener actually has, which openListener reuses when it must
    // make a listener again.
    listeners_[r] = net::Listener::create(options_.ports[r]);
    if (!listeners_[r]) {
      foundation::logError("testserver: cannot listen for %s on port %u",
                           RoleName(static_cast<Role>(r)), options_.ports[r]);
      // Any listeners already made are dropped as well, so a failed start leaves no port held.
      for (auto& l : listeners_) l.reset();
      return false;
    }
    ports_[r] = listeners_[r]->port();
  }
  // The body runs once on the new thread: every listener, timer and connection callback is
  // attached to that thread's run loop, so they all run there.
  thread_ = foundation::Thread::start("testserver", [this] {
    for (int r = 0; r < kRoleCount; ++r) {
      auto role = static_cast<Role>(r);
      listeners_[r]->attachToCurrentRunLoop(
          [this, role](const net::SocketPtr& s) { onAccept(role, s); });
    }
    if (options_.stepInterval > 0) {
      timer_ = foundation::Timer::schedule(options_.stepInterval, true,
                                           [this](foundation::Timer&) { stepTimer(); });
    }
    // Late answers on a script's clock go out within a few milliseconds of their moment, while
    // the script waits at it.
    if (options_.scriptClock) {
      scriptClock_ = std::make_unique<foundation::ScriptClock>();
      // A fresh script clock starts with nothing due and both byte counters at zero, matching
      // bytesHandled_ and bytesWritten_.
      if (scriptClock_->openFromEnvironment()) {
        scriptClock_->setDue(foundation::ScriptClock::kNothingDue);
        scriptClock_->setReceived(0);
        scriptClock_->setSent(0);
      } else {
        foundation::logError("testserver: no script clock (%s) to keep time by",
                             foundation::ScriptClock::kEnvironment);
        scriptClock_.reset();
      }
    }
    // The housekeeping timer is started after the script clock is settled, because its interval
    // depends on whether one opened.
    houseTimer_ = foundation::Timer::schedule(
        scriptClock_ ? kScriptClockInterval : kHousekeepingInterval, true,
        [this](foundation::Timer&) { housekeeping(); });
  });
  // running_ is set only after the thread exists, so a failed listener leaves the server stopped.
  running_ = true;
  return true;
}

// Does nothing if start never made the thread. The cleanup runs on the server thread: the new
// flood generation makes any queued floodStep return, timers are invalidated, listeners closed and
// every connection closed and forgotten; only then is the thread joined and the listener objects
// released.
void ServerCore::stop() {
  if (!thread_) return;
  runOnServer([this] {
    ++floodGeneration_;
    flooding_ = false;
    if (timer_) timer_->invalidate();
    timer_.reset();
    if (houseTimer_) houseTimer_->invalidate();
    houseTimer_.reset();
    for (auto& l : listeners_)
      if (l) l->close();
    for (auto& [id, c] : conns_) close(*c);
    conns_.clear();
  });
  thread_->stopAndJoin();
  thread_.reset();
  for (auto& l : listeners_) l.reset();
  running_ = false;
}

// On the server thread, or with no thread, fn runs at once, so a call made from a handler does not
// wait for itself. Otherwise fn is posted by copy, followed by keepStored, and the caller waits.
// The promise is shared because the caller may stop waiting and return before the task runs.
void ServerCore::runOnServer(const std::function<void()>& fn) const {
  if (!thread_ || thread_->isCurrent()) {
    fn();
    return;
  }
  auto done = std::make_shared<std::promise<void>>();
  auto future = done->get_future();
  // (what a test changed of a user's state is kept as a request's change is)
  thread_->perform([this, fn, done] {
    fn();
    keepStored();
    done->set_value();
  });
  // A thread that has ended drops the task; do not wait forever for it.
  while (future.wait_for(std::chrono::milliseconds(50)) != std::future_status::ready) {
    // The thread has stopped and will never run the task, so the result is abandoned rather than
    // waited for.
    if (!thread_->isRunning()) return;
  }
}

// One "type=N,addr1=host:port" entry per role, joined by semicolons; the verify role has no entry
// here.
std::string ServerCore::addressString() const {
  auto addr = [&](int type, Role r) {
    return foundation::format("type=%d,addr1=%s:%u", type, kLocalServerHost, port(r));
  };
  return addr(1, Role::Quote) + ";" + addr(2, Role::Trade) + ";" + addr(3, Role::Http) + ";" +
         addr(5, Role::Message) + ";" + addr(6, Role::Auth) + ";" + addr(7, Role::PriceAlert);
}

// An unknown name gets a new state with a fresh qsid and the configured rights. Once kMaxUsers
// states exist, unknown names all share scratchUser_, which is reset on each such call, is not in
// users_ and is not marked touched, so nothing done to it lasts. userCount_ is updated under
// mutex_ because userCount() is read from other threads.
UserState& ServerCore::user(const std::string& name) {
  auto it = users_.find(name);
  if (it == users_.end()) {
    if (users_.size() >= kMaxUsers) {
      // Names from a flood of logins must not grow the server without end.
      scratchUser_ = UserState{};
      scratchUser_.qsid = newQsid();
      scratchUser_.rights = options_.rights;
      return scratchUser_;
    }
    it = users_.emplace(name, UserState{}).first;
    it->second.qsid = newQsid();
    it->second.rights = options_.rights;
    std::lock_guard<std::mutex> lock(mutex_);
    userCount_ = users_.size();
  }
  // Whoever asks for a state may change it: keepStored looks whether it did.
  if (!options_.dataDir.empty()) touched_.insert(name);
  return it->second;
}

namespace {

// Device guest states live beside the named users under a key no user name can take.
constexpr char kDeviceKeyMark = '\x01';

// The mark byte is prefixed, so device "abc" is stored under a key of four bytes beginning with
// the mark.
std::string DeviceKey(const std::string& device) {
  return std::string(1, kDeviceKeyMark) + device;
}

bool IsDeviceKey(const std::string& key) {
  return !key.empty() && key[0] == kDeviceKeyMark;
}

}  // namespace

// A named user, or a connection that reported no device, uses user(name). Otherwise each device
// has its own guest state: on first use it is copied from the anonymous ("") state but keeps the
// qsid user(key) just drew, which is why that qsid is saved before the copy overwrites it.
UserState& ServerCore::stateOf(const Connection& c, const std::string& name) {
  if (!name.empty() || c.device.empty()) return user(name);
  const std::string key = DeviceKey(c.device);
  if (auto it = users_.find(key); it != users_.end()) return it->second;
  UserState fresh = user("");
  UserState& made = user(key);
  const std::string qsid = made.qsid;
  made = std::move(fresh);
  made.qsid = qsid;
  return made;
}

// A linear search over every state, device guests included; an empty qsid matches nothing. A match
// is marked touched so keepStored looks at it.
UserState* ServerCore::stateByQsid(const std::string& qsid) {
  if (qsid.empty()) return nullptr;
  for (auto& [name, state] : users_) {
    if (state.qsid != qsid) continue;
    if (!options_.dataDir.empty()) touched_.insert(name);
    return &state;
  }
  return nullptr;
}

// Every key is listed, including the anonymous "" user and device-guest keys.
std::map<std::string, std::string> ServerCore::sessions() const {
  std::map<std::string, std::string> out;
  for (const auto& [name, state] : users_) out[name] = state.qsid;
  return out;
}

// False for an unknown name or an empty qsid, so a request without a session never passes for one.
bool ServerCore::qsidIsOf(const std::string& name, const std::string& qsid) const {
  auto it = users_.find(name);
  return !qsid.empty() && it != users_.end() && it->second.qsid == qsid;
}

// A named user gets fn once. The empty name means all guests: the anonymous state first, then
// every device guest state, each marked touched.
void ServerCore::forEachState(const std::string& name, const std::function<void(UserState&)>& fn) {
  fn(user(name));
  if (!name.empty()) return;
  for (auto& [key, state] : users_) {
    if (!IsDeviceKey(key)) continue;
    if (!options_.dataDir.empty()) touched_.insert(key);
    fn(state);
  }
}

// Sums the bytes still queued on the role's open connections, counted on the server thread where
// conns_ is owned.
size_t ServerCore::queuedOutput(Role r) const {
  size_t total = 0;
  runOnServer([&] {
    for (const auto& [id, c] : conns_)
      if (!c->closed && c->role == r) total += c->out.size();
  });
  return total;
}

size_t ServerCore::userCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return userCount_;
}

// The counter is raised before mixing, so each call mixes a new value; the result is taken below
// one billion and zero-padded, so 42 becomes "000000042".
std::string ServerCore::newQsid() {
  // At most 9 characters, as the client keeps them.
  return foundation::format(
      "%09u", static_cast<unsigned>(Mix(options_.seed, ++qsidCounter_) % 1000000000u));
}

// Kept under mutex_ so a test thread can read the text while the server thread writes it.
void ServerCore::publishWatchList(const std::string& name, const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  watchTexts_[name] = text;
}

// An unknown name gives an empty string.
std::string ServerCore::watchListText(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = watchTexts_.find(name);
  return it == watchTexts_.end() ? std::string() : it->second;
}

int ServerCore::connectionCount(Role r) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return counts_[static_cast<int>(r)];
}

// A trade connection answers under the key that last deciphered its requests once cutAndHandle has
// learned one, and under request key 2 before that; all other roles use request key 1.
const char* ServerCore::keyFor(const Connection& c) const {
  if (c.role == Role::Trade && !c.tradeKey.empty()) return c.tradeKey.c_str();
  if (c.role == Role::Trade) return kRequestKey2;
  return kRequestKey1;
}

// The read callback captures the id, not the connection, so a callback arriving after the
// connection was erased finds nothing and returns. The per-role count is raised under mutex_ for
// connectionCount().
void ServerCore::onAccept(Role r, const net::SocketPtr& s) {
  auto c = std::make_unique<Connection>();
  c->id = nextConnId_++;
  c->role = r;
  c->socket = s;
  c->lastActivity = foundation::Clock::now();
  const uint64_t id = c->id;
  conns_[id] = std::move(c);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++counts_[static_cast<int>(r)];
  }
  foundation::logVerbose("testserver %s: connection %llu", RoleName(r),
                         static_cast<unsigned long long>(id));
  s->attachToCurrentRunLoop([this, id](const net::SocketPtr&) { onReadable(id); });
}

// The closed flag makes a second call a no-op, so each connection lowers its role's count exactly
// once. Buffers are cleared so nothing more is written or cut, but the object stays in conns_
// until reap or onReadable erases it, keeping references valid during the current callback.
void ServerCore::close(Connection& c) {
  if (c.closed) return;
  c.closed = true;
  c.out.clear();
  c.in.clear();
  c.mailParts.clear();
  if (c.socket) c.socket->close();
  std::lock_guard<std::mutex> lock(mutex_);
  --counts_[static_cast<int>(c.role)];
}

// With output still queued, flush closes once it has drained; in the meantime cutAndHandle and
// handleHttp discard anything else the client sends.
void ServerCore::closeAfterSend(Connection& c) {
  if (c.closed) return;
  c.closeWhenSent = true;
  if (c.out.empty()) close(c);
}

// Reads until the socket has nothing more for now or a read comes back short, handling the input
// after every read. End of stream or an error still lets queued answers flush before the close.
void ServerCore::onReadable(uint64_t id) {
  auto it = conns_.find(id);
  if (it == conns_.end()) return;
  Connection& c = *it->second;
  uint8_t buf[16384];
  bool ended = false;
  // Copied because the connection may be erased below, while the script clock update after that
  // still needs its role.
  const Role role = c.role;
  uint64_t handled = 0;
  // Input is cut after every read, so a connection never holds more than one unfinished
  // packet and a read.
  while (!c.closed) {
    long n = c.socket->read(buf, sizeof buf);
    if (n <= 0) {
      // -2 means nothing more to read at the moment; the connection stays open.
      ended = n != -2;  // end of stream or error: answer what came, then close
      break;
    }
    handled += static_cast<uint64_t>(n);
    c.lastActivity = foundation::Clock::now();
    c.in.insert(c.in.end(), buf, buf + n);
    if (c.role == Role::Http) {
      handleHttp(c);
    } else {
      cutAndHandle(c);
    }
    // A full buffer may mean more is waiting, so only a short read ends the loop.
    if (static_cast<size_t>(n) < sizeof buf) break;
  }
  if (!c.closed) flush(c);
  if (ended) close(c);
  if (c.closed) conns_.erase(id);
  // Told once what was read has been handled: a late answer's due is written by then.
  if (scriptClock_ && role != Role::Http && handled > 0) {
    bytesHandled_ += handled;
    scriptClock_->setReceived(bytesHandled_);
  }
}

// The cut buffer is moved out of cutBody_ for the duration, so a nested call finds it empty and
// makes its own, and it is put back at the end for reuse.
void ServerCore::cutAndHandle(Connection& c) {
  if (c.closeWhenSent) {
    c.in.clear();
    return;
  }
  // Taken while in use (a handler that reads again makes its own).
  std::vector<uint8_t> body = std::move(cutBody_);
  body.resize(kMaxBodyLen);
  while (!c.closed && !c.in.empty()) {
    Request req;
    int bodyLen = 0, consumed = 0;
    // Read from the raw header before cutting: bits 3 to 5 of the second byte, the same field
    // where replies put their cipher kind.
    const bool enciphered = c.in.size() > 1 && ((c.in[1] >> 3) & 7) != 0;
    CutResult r = CutPacket(c.in.data(), static_cast<int>(c.in.size()), kMaxPacket, keyFor(c),
                            lzw_.get(), &req.header, body.data(), kMaxBodyLen, &bodyLen, &consumed);
    // Only trade connections retry with the other keys, request key 2 first. A key that yields a
    // whole packet becomes tradeKey, so keyFor answers under it from then on.
    if (r == CutResult::Bad && c.role == Role::Trade) {
      // A client that restarts the key exchange enciphers with request key 2 again, and one
      // that sent a verification request since with request key 1; the answer goes under the
      // key that deciphered.
      for (const char* key : {kRequestKey2, kRequestKey1}) {
        r = CutPacket(c.in.data(), static_cast<int>(c.in.size()), kMaxPacket, key, lzw_.get(),
                      &req.header, body.data(), kMaxBodyLen, &bodyLen, &consumed);
        if (r == CutResult::Bad) continue;
        if (r != CutResult::Incomplete) c.tradeKey = key;
        break;
      }
    }
    // Only part of a packet has arrived; the rest of c.in waits for the next read.
    if (r == CutResult::Incomplete) break;
    if (r == CutResult::Bad) {
      foundation::logError("testserver %s: undecodable packet, closing", RoleName(c.role));
      close(c);
      break;
    }
    // Only the cut packet is removed, so several packets that arrived in one read are handled in
    // order by the loop.
    c.in.erase(c.in.begin(), c.in.begin() + consumed);
    req.body.assign(body.begin(), body.begin() + bodyLen);
    req.enciphered = enciphered;
    handle(c, req);
  }
  cutBody_ = std::move(body);
}

// Returns a copy taken under mutex_, since the server thread keeps appending.
std::vector<ReceivedRequest> ServerCore::receivedRequests(Role r) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return received_[static_cast<size_t>(r)];
}

void ServerCore::clearReceivedRequests() {
  std::lock_guard<std::mutex> lock(mutex_);
  for (auto& list : received_) list.clear();
  receivedBytes_.fill(0);
}

// Every request is recorded before anything can answer it, including ones that chaos or a fault
// will swallow.
void ServerCore::handle(Connection& c, Request& req) {
  ++requests_;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A flood of large requests keeps only the newest within the limits.
    auto& list = received_[static_cast<size_t>(c.role)];
    size_t& bytes = receivedBytes_[static_cast<size_t>(c.role)];
    // The oldest entries go until the list is below kMaxReceivedKept and the new body fits under
    // kMaxReceivedBytes. A single body over the byte limit still goes in once the list is empty.
    while (!list.empty() &&
           (list.size() >= kMaxReceivedKept || bytes + req.body.size() > kMaxReceivedBytes)) {
      bytes -= list.front().body.size();
      list.erase(list.begin());
    }
    list.push_back(ReceivedRequest{req.header, req.body});
    bytes += req.body.size();
  }
  const PacketHeader& h = req.header;
  foundation::logVerbose("testserver %s: [%d,%d] page %d code %d size %zu", RoleName(c.role),
                         h.MainType, h.ChildType, h.PageID, h.RequestCode, req.body.size());
  // Every answer made while this request is handled waits as long (--late).
  struct LateScope {
    double& delay;
    ~LateScope() { delay = 0; }
  } late{lateDelay_};
  lateDelay_ = drawLateness(h);
  // Chaos sees every request, heartbeats included, so that its per-role request counts can release
  // held answers; when it has answered or closed, nothing else runs.
  if (chaosTakes(c, req)) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    FaultState& f = faults_[static_cast<int>(c.role)];
    // A negative count means the fault never runs out; a positive one counts down and clears the
    // fault at zero. A copy is taken so the lock can be released before replyError, whose
    // takeFault locks the same non-recursive mutex.
    if (f.fault == Fault::ErrorReply && f.count != 0 &&
        f.appliesTo(RequestKind{h.MainType, h.ChildType})) {
      FaultState copy = f;
      if (f.count > 0 && --f.count == 0) f.fault = Fault::None;
      lock.unlock();
      std::string text = copy.text.empty() ? "服务器繁忙，请稍后再试" : copy.text;
      replyError(c, req, text, copy.userText);
      return;
    }
  }
  if (h.MainType == kMainTypeHeartbeat) {
    // A heartbeat is answered with an all-zero header and an empty body, with no handler involved.
    replyAs(c, 0, 0, 0, 0, {}, nullptr, 1);
    return;
  }
  auto it = handlers_.find(Key(c.role, h.MainType, h.ChildType));
  if (it == handlers_.end()) {
    foundation::logInfo("testserver %s: no answer for [%d,%d]", RoleName(c.role), h.MainType,
                        h.ChildType);
    replyError(c, req, "暂不支持该功能", false);
    return;
  }
  it->second(*this, c, req);
  // Only a request that reached its handler triggers chaosAfterRequest and keepStored; the
  // early-return paths above skip both.
  chaosAfterRequest();
  keepStored();
}

void ServerCore::reply(Connection& c, const Request& req, const std::vector<uint8_t>& body,
                       bool encipher) {
  const PacketHeader& h = req.header;
  // Splitting is looked up under main << 8 | child, the same key splitReplies stores.
  auto split = splitReplies_.find(static_cast<uint16_t>(h.MainType << 8 | h.ChildType));
  const int parts = split == splitReplies_.end() ? 1 : split->second;
  if (parts > 1 || body.size() > kMaxPartBody) {
    // A record table goes as tables of whole records (the client joins a table a packet);
    // other bodies, and a table too small to split, go in byte parts.
    replyTableInParts(c, req, body, parts, encipher);
    return;
  }
  replyAs(c, h.MainType, h.ChildType, h.PageID, h.RequestCode, body, encipher ? keyFor(c) : nullptr,
          1);
}

// n is at least parts, at least enough for kMaxPartBody bytes a packet, at most the body's byte
// count and at most 255. For example 10 bytes in 4 parts gives step 2, extra 2, so parts of 3, 3,
// 2 and 2 bytes; an empty body goes as one empty packet.
void ServerCore::replyInParts(Connection& c, const Request& req, const std::vector<uint8_t>& body,
                              int parts, bool encipher) {
  const PacketHeader& h = req.header;
  size_t n = std::max<size_t>(1, static_cast<size_t>(std::max(parts, 1)));
  n = std::max(n, (body.size() + kMaxPartBody - 1) / kMaxPartBody);
  n = std::min<size_t>({n, std::max<size_t>(body.size(), 1), 255});
  // Can only hold when the 255 cap bound n; the reply is then dropped with a log line.
  if (body.size() > n * kMaxPartBody) {
    foundation::logError("testserver: reply [%d,%d] of %zu bytes needs more than 255 packets",
                         h.MainType, h.ChildType, body.size());
    return;
  }
  const size_t step = body.size() / n, extra = body.size() % n;
  size_t from = 0;
  for (size_t i = 0; i < n; ++i) {
    const size_t len = step + (i < extra ? 1 : 0);
    std::vector<uint8_t> part(body.begin() + static_cast<std::ptrdiff_t>(from),
                              body.begin() + static_cast<std::ptrdiff_t>(from + len));
    from += len;
    replyAs(c, h.MainType, h.ChildType, h.PageID, h.RequestCode, part,
            encipher ? keyFor(c) : nullptr, 1, static_cast<uint8_t>(n), static_cast<uint8_t>(i));
  }
}

// Used when a table cannot split by records. It needs at least two records whose bytes all lie
// within what Parse consumed, and a head plus one record that fit in one part; anything else goes
// as byte parts.
void ServerCore::replyTableInParts(Connection& c, const Request& req,
                                   const std::vector<uint8_t>& table, int parts, bool encipher) {
  MDBF t;
  const int used = table.empty() ? -1 : t.Parse(table.data(), static_cast<int>(table.size()));
  const int records = used > 0 ? t.GetRecordNum() : 0;
  // The packets copy the table's own head, descriptors and record bytes: a parsed table keeps
  // its wire widths only in its descriptors.
  const size_t head = used > 0 ? kMdbfHeadSize + 4 * static_cast<size_t>(t.GetFieldNum()) : 0;
  const size_t recordLen = static_cast<size_t>(std::max(used > 0 ? t.GetRecordLen() : 0, 1));
  const bool whole =
      records >= 2 && head + recordLen * static_cast<size_t>(records) <= static_cast<size_t>(used);
  if (!whole || head + recordLen > kMaxPartBody) {
    replyInParts(c, req, table, parts, encipher);
    return;
  }
  // At least `parts` packets, and enough that each stays within one part's size.
  const size_t perPacket = (kMaxPartBody - head) / recordLen;
  const int needed = static_cast<int>((static_cast<size_t>(records) + perPacket - 1) / perPacket);
  const int n = std::clamp(std::max(parts, needed), 1, std::min(records, 255));
  // Fails only when the 255 cap made n too small for the records per packet to fit.
  if (static_cast<size_t>((records + n - 1) / n) > perPacket) {
    foundation::logError(
        "testserver: table reply [%d,%d] of %d records needs more than 255 packets",
        req.header.MainType, req.header.ChildType, records);
    return;
  }
  // Each packet copies the table head and rewrites the first-record number (bytes 3 and 4) and the
  // record count (bytes 5 and 6). In the example above, with a first record of 0, the packets
  // start at 0, 4 and 7.
  const int firstRecord = ReadLE16(table.data() + 3);
  const PacketHeader& h = req.header;
  int start = 0;
  for (int i = 0; i < n; ++i) {
    const int count = records / n + (i < records % n ? 1 : 0);
    std::vector<uint8_t> part(table.begin(), table.begin() + static_cast<std::ptrdiff_t>(head));
    WriteLE16(part.data() + 3, static_cast<uint16_t>(firstRecord + start));
    WriteLE16(part.data() + 5, static_cast<uint16_t>(count));
    const auto from = table.begin() + static_cast<std::ptrdiff_t>(head + recordLen * start);
    part.insert(part.end(), from, from + static_cast<std::ptrdiff_t>(recordLen * count));
    start += count;
    replyAs(c, h.MainType, h.ChildType, h.PageID, h.RequestCode, part,
            encipher ? keyFor(c) : nullptr, 1, static_cast<uint8_t>(n), static_cast<uint8_t>(i));
  }
}

// A part count of 1 or less removes the entry, so the reply goes whole again.
void ServerCore::splitReplies(uint8_t main, uint8_t child, int parts) {
  const uint16_t key = static_cast<uint16_t>(main << 8 | child);
  if (parts > 1) {
    splitReplies_[key] = parts;
  } else {
    splitReplies_.erase(key);
  }
}

// The buffer holds the header, the enciphered frame and 8 bytes of slack, and the body is
// enciphered in place. The top two bits of byte 15 carry dataFlag.
void ServerCore::replyAs(Connection& c, uint8_t main, uint8_t child, uint8_t page, uint16_t code,
                         const std::vector<uint8_t>& body, const char* key, uint8_t dataFlag,
                         uint8_t packageNum, uint8_t packageNo) {
  if (c.closed) return;
  if (body.size() > static_cast<size_t>(kMaxBodyLen - 16)) {
    foundation::logError("testserver: reply [%d,%d] of %zu bytes is too long", main, child,
                         body.size());
    return;
  }
  std::vector<uint8_t> pkt(kPacketHeaderSize +
                           CDataEncrypt::FrameLength(static_cast<uint16_t>(body.size())) + 8);
  std::copy(body.begin(), body.end(), pkt.begin() + kPacketHeaderSize);
  int len = static_cast<int>(body.size());
  uint8_t cipher = kCipherNone;
  if (key) {
    len = CDataEncrypt::Encrypt(pkt.data() + kPacketHeaderSize, static_cast<uint16_t>(len),
                                pkt.data() + kPacketHeaderSize,
                                static_cast<int32_t>(pkt.size()) - kPacketHeaderSize, key);
    if (len < 0) {
      foundation::logError("testserver: cannot encipher reply [%d,%d]", main, child);
      return;
    }
    cipher = kCipherBody;
  }
  int total =
      BuildPacket2(main, child, page, 0, code, pkt.data(), len, cipher, packageNum, packageNo);
  if (total < 0) return;
  pkt.resize(static_cast<size_t>(total));
  pkt[15] = static_cast<uint8_t>((pkt[15] & 0x3F) | (dataFlag << 6));

  // Chaos and lateness come first and take the packet when they keep it; only a reply neither kept
  // reaches the one-shot faults.
  if (chaosKeeps(c, pkt) || keptLate(c, pkt)) return;
  FaultState f;
  if (takeFault(c.role, &f, RequestKind{main, child})) {
    switch (f.fault) {
      case Fault::Hold:
        holdReply(c, std::move(pkt));
        return;
      case Fault::CloseMidFrame: {
        std::vector<uint8_t> half(pkt.begin(), pkt.begin() + std::max<size_t>(1, pkt.size() / 2));
        sendRaw(c, half);
        closeAfterSend(c);
        return;
      }
      case Fault::SingleByteWrites:
        // Bypasses the output queue: each byte is written directly and may block up to
        // kSendTimeout, stopping at the first failure or close.
        for (uint8_t b : pkt) {
          if (c.closed || c.socket->sendAll(&b, 1, kSendTimeout) != net::kSocketOk) break;
        }
        return;
      case Fault::Stall:
        // The answer is thrown away and the connection stays open.
        return;
      case Fault::Garbage: {
        std::vector<uint8_t> junk(48);
        for (size_t i = 0; i < junk.size(); ++i) junk[i] = static_cast<uint8_t>(i * 37 + 5);
        // No magic, flag bits no cipher or compressor knows, and a length that ends the
        // bytes sent: any cutter sees a whole packet it cannot read.
        junk[0] = 0;
        junk[1] = 0x3F;
        WriteLE16(junk.data() + 6, static_cast<uint16_t>(junk.size() - kPacketHeaderSize));
        sendRaw(c, junk);
        return;
      }
      case Fault::Oversize: {
        // Larger than any client's receive buffer, yet framed correctly.
        std::vector<uint8_t> big(kPacketHeaderSize + 60000, 0x20);
        BuildPacket(main, child, page, 0, code, big.data(), 0, kCipherNone);
        PacketHeader hh;
        PacketHeader::Read(big.data(), kPacketHeaderSize, &hh);
        // The header is rewritten by hand because BuildPacket was given an empty body: length and
        // checksum now describe the 60000 filler bytes.
        hh.bodyLen = 60000;
        hh.checksum = CalcPacketChecksum(big.data() + kPacketHeaderSize, 60000);
        hh.DataFlag = dataFlag;
        hh.Write(big.data());
        sendRaw(c, big);
        return;
      }
      case Fault::Corrupt: {
        std::vector<uint8_t> bad(kPacketHeaderSize + 16, 0x5A);
        BuildPacket(main, child, page, 0, code, bad.data(), 16, kCipherNone);
        bad[1] = static_cast<uint8_t>(kCipherBody << 3);  // a cipher frame that is not one
        bad[4] ^= 0xFF;                                   // and a wrong checksum
        sendRaw(c, bad);
        return;
      }
      default:
        // A fault with no send behaviour of its own here sends the reply normally.
        break;
    }
  }
  sendRaw(c, pkt);
}

// The user-text flag only chooses the marker bytes written into header bytes 2 and 3.
void ServerCore::replyError(Connection& c, const Request& req, const std::string& utf8,
                            bool userText) {
  if (userText) {
    replyErrorMarked(c, req, utf8, 0x02, 0xFF);
    return;
  }
  replyErrorMarked(c, req, utf8, 1, 0);
}

// The text goes as UTF-16LE, never enciphered, with bit 0x40 set in byte 1 and data flag 1. Chaos
// is not consulted, lateness is, and takeFault here passes only Hold and Stall: Hold keeps the
// packet and Stall drops it.
void ServerCore::replyErrorMarked(Connection& c, const Request& req, const std::string& utf8,
                                  uint8_t byte2, uint8_t byte3) {
  if (c.closed) return;
  std::u16string u = foundation::utf8ToUtf16(utf8);
  std::vector<uint8_t> pkt(kPacketHeaderSize + u.size() * 2);
  for (size_t i = 0; i < u.size(); ++i) WriteLE16(pkt.data() + kPacketHeaderSize + 2 * i, u[i]);
  const PacketHeader& h = req.header;
  int total = BuildPacket(h.MainType, h.ChildType, h.PageID, 0, h.RequestCode, pkt.data(),
                          static_cast<int>(u.size() * 2), kCipherNone);
  if (total < 0) return;
  pkt.resize(static_cast<size_t>(total));
  pkt[1] = static_cast<uint8_t>(pkt[1] | 0x40);
  pkt[2] = byte2;
  pkt[3] = byte3;
  pkt[15] = static_cast<uint8_t>((pkt[15] & 0x3F) | (1 << 6));
  if (keptLate(c, pkt)) return;
  FaultState f;
  if (takeFault(c.role, &f, RequestKind{h.MainType, h.ChildType}, true)) {
    if (f.fault == Fault::Hold) holdReply(c, std::move(pkt));
    return;
  }
  sendRaw(c, pkt);
}

// No lateness for heartbeats or when lateMost is 0 or less. The generator is made on first use
// from the seed, and least is never above lateMost. For example, least 1, most 3 and a draw of 500
// give 1 + 2 * 0.5 = 2 seconds.
double ServerCore::drawLateness(const PacketHeader& h) {
  if (options_.lateMost <= 0 || h.MainType == kMainTypeHeartbeat) return 0;
  if (!lateRandom_) lateRandom_ = std::make_unique<std::mt19937_64>(options_.seed ^ 0x1a7e1a7eULL);
  const double least = std::min(options_.lateLeast, options_.lateMost);
  return least + (options_.lateMost - least) *
                     static_cast<double>((*lateRandom_)() % 1001) / 1000.0;
}

// The script clock's time when it reports one above zero, else the monotonic clock.
double ServerCore::lateNow() const {
  const double script = scriptClock_ ? scriptClock_->now() : 0;
  return script > 0 ? script : foundation::Clock::now();
}

// Publishes the earliest due time among the timed held answers, or kNothingDue when none is left.
void ServerCore::publishLateDue() {
  if (!scriptClock_) return;
  double due = 0;
  for (const HeldReply& h : held_)
    if (h.due > 0 && (due <= 0 || h.due < due)) due = h.due;
  scriptClock_->setDue(due > 0 ? due : foundation::ScriptClock::kNothingDue);
}

// Auth replies wait at least authLateSeconds even outside a request. The due time is pushed back
// to the latest one already held on this connection, so a new answer due at 10 behind one due at
// 12 gets 12; since held_ keeps insertion order, equal due times go out in the order held.
bool ServerCore::keptLate(Connection& c, std::vector<uint8_t>& packet) {
  double delay = lateDelay_;
  if (c.role == Role::Auth) delay = std::max(delay, options_.authLateSeconds);
  if (delay <= 0) return false;
  double due = lateNow() + delay;
  // An answer never overtakes one held before it on its connection (a later part of an answer,
  // or the answer to a later request drawn less late).
  for (const HeldReply& h : held_)
    if (h.connection == c.id && h.due > 0) due = std::max(due, h.due);
  holdReply(c, std::move(packet), 0, due);
  publishLateDue();
  return true;
}

// More than kMaxQueuedOutput waiting closes the connection instead of queueing. Otherwise the
// bytes are appended and written at once as far as the socket takes them.
void ServerCore::sendRaw(Connection& c, const std::vector<uint8_t>& bytes) {
  if (c.closed || bytes.empty()) return;
  if (c.out.size() + bytes.size() > kMaxQueuedOutput) {
    // One client that does not read must never hold up the others.
    foundation::logError(
        "testserver %s: connection %llu does not read (%zu bytes waiting), closing",
        RoleName(c.role), static_cast<unsigned long long>(c.id), c.out.size());
    close(c);
    return;
  }
  c.out.insert(c.out.end(), bytes.begin(), bytes.end());
  flush(c);
}

// Writes until everything is sent, the socket would block or a write fails, then erases the sent
// prefix in one step. Non-HTTP bytes sent are added to the script clock's sent count.
void ServerCore::flush(Connection& c) {
  size_t sent = 0;
  while (!c.closed && sent < c.out.size()) {
    long n = c.socket->write(c.out.data() + sent, c.out.size() - sent);
    if (n == -2) break;  // the client's buffers are full: the rest waits
    if (n <= 0) {
      foundation::logError("testserver %s: send failed, closing", RoleName(c.role));
      close(c);
      return;
    }
    sent += static_cast<size_t>(n);
    c.lastActivity = foundation::Clock::now();
  }
  c.out.erase(c.out.begin(), c.out.begin() + static_cast<long>(sent));
  if (scriptClock_ && c.role != Role::Http && sent > 0) {
    bytesWritten_ += sent;
    scriptClock_->setSent(bytesWritten_);
  }
  // The close deferred by closeAfterSend happens once the queue has drained.
  if (c.out.empty() && c.closeWhenSent) close(c);
}

// Chaos and away handling go first, so connections it closes are reaped in the same pass. Queued
// output is retried here because nothing else writes to a client that has only now drained its
// buffers.
void ServerCore::housekeeping() {
  chaosHousekeeping();
  const double now = foundation::Clock::now();
  for (auto& [id, cp] : conns_) {
    Connection& c = *cp;
    if (c.closed) continue;
    if (!c.out.empty()) flush(c);
    if (!c.closed && options_.idleTimeout > 0 && now - c.lastActivity >= options_.idleTimeout) {
      foundation::logInfo("testserver %s: connection %llu idle, closing", RoleName(c.role),
                          static_cast<unsigned long long>(c.id));
      close(c);
    }
  }
  reap();
}

// Refuse acts on listeners and ErrorReply in handle, so neither applies to a reply. A negative
// count never runs out. The first `spared` matching replies pass untouched: spared 2 with count 1
// lets two go, faults the third and then clears the fault.
bool ServerCore::takeFault(Role r, FaultState* out, std::optional<RequestKind> kind,
                           bool timingOnly) {
  std::lock_guard<std::mutex> lock(mutex_);
  FaultState& f = faults_[static_cast<int>(r)];
  if (f.fault == Fault::None || f.fault == Fault::Refuse || f.fault == Fault::ErrorReply ||
      f.count == 0 || !f.appliesTo(kind))
    return false;
  if (timingOnly && f.fault != Fault::Hold && f.fault != Fault::Stall) return false;
  if (f.spared > 0) {
    --f.spared;
    return false;
  }
  *out = f;
  if (f.count > 0 && --f.count == 0) f.fault = Fault::None;
  return true;
}

// An open listener is kept, a paused one resumes on its own port, and otherwise a new one is made
// on the port recorded at start. A listener that cannot be made leaves the role refusing, without
// a log line.
void ServerCore::openListener(Role r) {
  const int i = static_cast<int>(r);
  if (listeners_[i] && listeners_[i]->isOpen()) return;
  // A paused listener holds its port, so it comes back on it whatever else runs on the machine.
  if (listeners_[i] && listeners_[i]->isPaused()) {
    listeners_[i]->resume();
    return;
  }
  listeners_[i] = net::Listener::create(ports_[i]);
  if (!listeners_[i]) return;
  listeners_[i]->attachToCurrentRunLoop([this, r](const net::SocketPtr& s) { onAccept(r, s); });
}

// The fault is stored under mutex_ first, so takeFault sees it on the next reply; the listener
// change runs on the server thread, where Refuse pauses the port and any other fault reopens it.
void ServerCore::setFault(Role r, const FaultState& f) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[static_cast<int>(r)] = f;
  }
  runOnServer([this, r, f] {
    const int i = static_cast<int>(r);
    if (f.fault == Fault::Refuse) {
      if (listeners_[i]) listeners_[i]->pause();
    } else {
      openListener(r);
    }
  });
}

// Every listener is reopened, including one paused by an earlier Refuse fault.
void ServerCore::clearFaults() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& f : faults_) f = FaultState{};
  }
  runOnServer([this] {
    for (int r = 0; r < kRoleCount; ++r) openListener(static_cast<Role>(r));
  });
}

void ServerCore::setMinute(int minute) {
  runOnServer([this, minute] {
    market_->setMinute(minute);
    noteMinute();
    pushQuotes();
  });
}

// The second count restarts only when the minute actually changed, so setting the same minute
// keeps the seconds going.
void ServerCore::noteMinute() {
  const int now = market_->minute();
  if (now != minute_.load()) minuteSince_ = foundation::Clock::now();
  minute_ = now;
}

void ServerCore::clockNow(int32_t& date, int32_t& time) const {
  const int m = minute_.load();
  const double since = foundation::Clock::now() - minuteSince_;
  const int second = since <= 0 ? 0 : static_cast<int>(std::min(59.0, since));
  date = date_.load();
  time = (m / 60) * 10000 + (m % 60) * 100 + second;
}

// Quotes are pushed only when the market actually moved on.
void ServerCore::advanceMinute() {
  runOnServer([this] {
    if (market_->advance()) {
      noteMinute();
      pushQuotes();
    }
  });
}

void ServerCore::stepTimer() {
  // A minute given at the start holds, whatever the date, unless the market is to play on from
  // it. Without one, today's market follows the wall clock and another day plays one minute per
  // step.
  if (options_.minute >= 0 && !options_.play) return;
  int32_t today;
  int now;
  LocalNow(&today, &now);
  const int before = market_->minute();
  // Today with no given minute follows the wall clock's minute. Any other case advances one minute
  // a step, and when advance fails at the day's end under play, the market restarts at minute 0 of
  // the next day.
  if (today == date_ && options_.minute < 0) {
    if (now != before) market_->setMinute(now);
  } else if (!market_->advance() && options_.play) {
    // Played on past midnight, the market goes on into the next day (a weekend's shows Friday's
    // session): one history seen at both hours.
    date_ = AddDays(date_, 1);
    const bool weekend = WeekDay(date_) == 0 || WeekDay(date_) == 6;
    market_ = std::make_unique<Market>(options_.seed, date_, 0, weekend);
  }
  noteMinute();
  // Clients are pushed quotes only when the minute changed.
  if (market_->minute() != before) pushQuotes();
}

// The only place, besides onReadable, where closed connections are erased from conns_.
void ServerCore::reap() {
  for (auto it = conns_.begin(); it != conns_.end();) {
    if (it->second->closed)
      it = conns_.erase(it);
    else
      ++it;
  }
}

namespace {

// The index brief: the three indices' last prices, closes and amounts, and with `counts` (child
// 23) the numbers of their members rising, unchanged and falling, so that the ticker's counts
// follow the market as its values do. Flood round `round` (0: none) moves the prices and amounts
// by its own steps (child 22).
std::vector<uint8_t> IndexBriefBody(Market& market, uint64_t round, bool counts = false) {
  // The body starts with a 0 byte when counts are asked for, then the count 3, then per index its
  // market, eight-byte code, kind, decimals, price, close and amount, and the member counts when
  // asked. Prices are divided by the market's scale; a flood round shifts the price by
  // FloodPriceStep, never below 1, and the amount by the round number.
  static const struct {
    uint8_t market;
    const char* code;
  } kIndices[] = {{1, "000001"}, {2, "399001"}, {3, "999999"}};
  ByteWriter w;
  if (counts) w.u8(0);
  w.u16(3);
  for (const auto& ix : kIndices) {
    const Security* s = market.find(ix.market, ix.code);
    if (!s) continue;
    const tagLocalStockData& q = s->q;
    const int32_t scale = PriceDotToScale(q);
    w.u8(q.market);
    w.fixedText(ix.code, 8);
    w.u8(q.zqlb);
    w.u8(q.pricedot);
    int32_t now = q.now / scale;
    if (round > 0) now = std::max<int32_t>(1, now + FloodPriceStep(round));
    w.i32(now);
    w.i32(q.yesterday / scale);
    w.i64(q.amount + static_cast<int64_t>(round));
    if (counts) {
      w.u16(q.index_up);
      w.u16(q.index_same);
      w.u16(q.index_down);
    }
  }
  return w.take();
}

}  // namespace

// The step runs from -20 to 20 and repeats every 41 rounds: round 45 gives 45 % 41 - 20 = -16.
int32_t FloodPriceStep(uint64_t round) {
  return static_cast<int32_t>(round % 41) - 20;
}

// Each logged-in quote connection gets the index brief with member counts, then one push per
// subscription that has stocks; a connection closed by a send gets no more pushes.
void ServerCore::pushQuotes() {
  for (auto& [id, cp] : conns_) {
    Connection& c = *cp;
    if (c.closed || c.role != Role::Quote) continue;
    if (c.loggedIn)
      replyAs(c, kMainTypeQuote, 23, 0, 0, IndexBriefBody(*market_, 0, true), nullptr,
              kDataFlagPush);
    for (auto& [page, sub] : c.subscriptions) {
      if (c.closed) break;
      if (sub.stocks.empty()) continue;
      replyAs(c, kMainTypeQuote, sub.child, sub.page, sub.code, SubscriptionPushBody(*market_, sub),
              nullptr, kDataFlagPush);
    }
  }
  reap();
}

// The new generation stops any floodStep chain still queued from an earlier flood, and each
// connection's round and cached bodies start afresh. The first step is posted rather than called,
// so this server-thread task returns first.
void ServerCore::startFlood(const FloodOptions& options) {
  runOnServer([this, options] {
    flood_ = options;
    floodStarted_ = false;
    const uint64_t generation = ++floodGeneration_;
    floodPackets_ = 0;
    floodRounds_ = 0;
    for (auto& [id, c] : conns_) {
      c->floodRound = 0;
      c->floodBodies.clear();
    }
    flooding_ = true;
    foundation::RunLoop::current()->perform([this, generation] { floodStep(generation); });
  });
}

void ServerCore::stopFlood() {
  runOnServer([this] {
    ++floodGeneration_;
    flooding_ = false;
  });
}

// The request code keeps the round's low 14 bits, so round 16385 goes out with code 1.
void ServerCore::floodRound(Connection& c) {
  ++c.floodRound;
  // The request code carries the round (14 bits), so a client can check the order.
  replyAs(c, kMainTypeQuote, 22, 0, static_cast<uint16_t>(c.floodRound & 0x3FFF),
          IndexBriefBody(*market_, c.floodRound), nullptr, kDataFlagPush);
  uint64_t packets = 1;
  for (auto& [key, sub] : c.subscriptions) {
    if (c.closed) break;
    if (sub.stocks.empty()) continue;
    // The market stands still between minutes: one body per minute and subscription.
    Connection::FloodBody& cached = c.floodBodies[key];
    // A cached body is rebuilt when the minute, the request code or the stock list differs from
    // the ones it was made for.
    if (cached.minute != market_->minute() || cached.code != sub.code ||
        cached.stocks != sub.stocks) {
      cached.minute = market_->minute();
      cached.code = sub.code;
      cached.stocks = sub.stocks;
      cached.body = SubscriptionPushBody(*market_, sub);
    }
    replyAs(c, kMainTypeQuote, sub.child, sub.page, sub.code, cached.body, nullptr, kDataFlagPush);
    ++packets;
  }
  floodPackets_ += packets;
  // Rounds are counted over all connections, so every kFloodRoundsPerMinute rounds the market
  // tries to move one minute.
  if (++floodRounds_ % kFloodRoundsPerMinute == 0 && market_->advance()) noteMinute();
}

// The time limit runs from the first round actually queued, not from startFlood. Each connection
// is filled until kFloodWindow bytes wait or its round limit is reached, and the step then posts
// itself again, so reads and timers run between steps.
void ServerCore::floodStep(uint64_t generation) {
  if (generation != floodGeneration_ || !flooding_) return;
  const auto now = std::chrono::steady_clock::now();
  if (floodStarted_ && flood_.seconds > 0 &&
      std::chrono::duration<double>(now - floodStart_).count() >= flood_.seconds) {
    flooding_ = false;
    foundation::logInfo("testserver: flood over, %llu packets",
                        static_cast<unsigned long long>(floodPackets_.load()));
    return;
  }
  bool queued = false;
  bool waiting = false;  // a connection that takes no more now
  for (auto& [id, cp] : conns_) {
    Connection& c = *cp;
    if (c.closed || c.role != Role::Quote) continue;
    // What waits behind the flood goes out as the client reads, also after a logout (the
    // housekeeping timer may stand still under a manual clock).
    if (!c.out.empty()) flush(c);
    if (c.closed || !c.loggedIn) continue;
    if (flood_.rounds > 0 && c.floodRound >= flood_.rounds) {
      if (!c.out.empty()) waiting = true;
      continue;
    }
    while (!c.closed && c.out.size() < kFloodWindow &&
           (flood_.rounds == 0 || c.floodRound < flood_.rounds)) {
      if (!floodStarted_) {
        floodStarted_ = true;
        floodStart_ = now;
      }
      floodRound(c);
      queued = true;
    }
    if (!c.closed && !c.out.empty()) waiting = true;
  }
  reap();
  // Nothing went out: the clients are not reading (or nobody is logged in yet). A short real
  // sleep instead of a timer, so that a manual clock in the tests does not stop the flood.
  if (!queued) std::this_thread::sleep_for(std::chrono::microseconds(waiting ? 200 : 1000));
  foundation::RunLoop::current()->perform([this, generation] { floodStep(generation); });
}

// Each open quote connection gets the text in field 38, under the login main type, child 12,
// enciphered with request key 1, and is marked logged out, so pushes and the flood pass it by.
void ServerCore::pushForcedLogout(const std::string& text) {
  runOnServer([this, text] {
    for (auto& [id, cp] : conns_) {
      Connection& c = *cp;
      if (c.closed || c.role != Role::Quote) continue;
      TableWriter t;
      t.utf16(38, text);
      replyAs(c, kMainTypeLogin, 12, 0, 0, t.build(), kRequestKey1, kDataFlagPush);
      c.loggedIn = false;
    }
    reap();
  });
}

// Closes every connection of the role, whether or not already closed, and erases them; the
// listener stays open, so clients may connect again.
void ServerCore::dropConnections(Role r) {
  runOnServer([this, r] {
    for (auto& [id, cp] : conns_) {
      if (cp->role == r) close(*cp);
    }
    reap();
  });
}

// Input collects in httpIn until a blank line ends the headers; more than 16384 bytes without one
// closes the connection. The path sits between the first two spaces of the request line, so "GET
// /a HTTP/1.1" gives "/a", and a line without a space gives "/".
void ServerCore::handleHttp(Connection& c) {
  if (c.closeWhenSent) {  // answered: the rest of what comes is not read
    c.in.clear();
    return;
  }
  std::string& in = c.httpIn;
  in.append(c.in.begin(), c.in.end());
  c.in.clear();
  if (in.size() > 16384) {
    close(c);
    return;
  }
  size_t end = in.find("\r\n\r\n");
  if (end == std::string::npos) return;
  ++requests_;
  std::string line = in.substr(0, in.find("\r\n"));
  std::string path = "/";
  size_t sp1 = line.find(' ');
  size_t sp2 = sp1 == std::string::npos ? std::string::npos : line.find(' ', sp1 + 1);
  if (sp1 != std::string::npos) path = line.substr(sp1 + 1, sp2 - sp1 - 1);
  foundation::logVerbose("testserver http: %s", line.c_str());
  std::string answer = HttpAnswer(*market_, path);
  std::vector<uint8_t> bytes(answer.begin(), answer.end());
  FaultState f;
  // A stall leaves the connection open without an answer; a mid-frame close sends half, garbage
  // and corrupt faults send 64 bytes of 0x01, and single-byte writes send the answer byte by byte
  // and then close.
  if (takeFault(Role::Http, &f)) {
    if (f.fault == Fault::Stall) return;
    if (f.fault == Fault::CloseMidFrame) bytes.resize(bytes.size() / 2);
    if (f.fault == Fault::Garbage || f.fault == Fault::Corrupt) bytes.assign(64, 0x01);
    if (f.fault == Fault::SingleByteWrites) {
      for (uint8_t b : bytes)
        if (c.socket->sendAll(&b, 1, kSendTimeout) != net::kSocketOk) break;
      close(c);
      return;
    }
  }
  sendRaw(c, bytes);
  // One request per connection: the connection closes once the answer is sent.
  closeAfterSend(c);
}

// Returns a copy taken under accountMutex_.
ServerCore::AccountSettings ServerCore::accountSettings() const {
  std::lock_guard<std::mutex> guard(accountMutex_);
  return accountSettings_;
}

// change runs while accountMutex_ is held, so it must not call accountSettings or
// changeAccountSettings, which would lock the same non-recursive mutex again.
void ServerCore::changeAccountSettings(const std::function<void(AccountSettings&)>& change) {
  std::lock_guard<std::mutex> guard(accountMutex_);
  change(accountSettings_);
}

}  // namespace testserver
