/*
 * Carries one server connection. Connect races one connect per listed address, each on its own
 * thread, and keeps the first that succeeds. Outgoing packets are queued with the login each was
 * sent under, and the request codes still awaiting an answer are tracked. Incoming bytes are
 * buffered until GetPacket cuts whole frames. One mutex, m_lock, guards the socket, the current
 * race, the send queue, the awaited codes and the receive buffer; each Race has its own mutex, and
 * the hand-off counts are atomics. A caller connects with Connect, queues with PutSendData, drains
 * with TakeSendData or GetSendData, and feeds RecvData or PutRecvData before GetPacket; a Close
 * during a race cancels it.
 */
#include "core/CSocket.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>

#include "core/AppHooks.h"
#include "core/PacketHeader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/Http.h"
#include "platform/net/Reachability.h"

namespace {

// Totals over every CSocket, read by BytesSentToServers, BytesReadFromServers and BytesOnTheirWay;
// only successful sends and reads add to them.
std::atomic<uint64_t> g_bytesSentToServers{0};
std::atomic<uint64_t> g_bytesReadFromServers{0};
// Guards the settings below, which every CSocket and every attempt thread share; each reader
// copies a value under the lock and uses the copy.
std::mutex g_settingsLock;
// The whole wait of Connect for a winner, and the limit of each attempt's single connect(), in
// seconds; both are set by SetConnectTimeouts.
double g_raceSeconds = 20.0;
double g_attemptSeconds = 10.0;
std::string g_testHost;
// Held in a shared_ptr so an attempt can copy it under the lock and call it outside, even while
// SetAttemptHookForTesting replaces it.
std::shared_ptr<std::function<void(int)>> g_attemptHook;

double RaceSeconds() {
  std::lock_guard<std::mutex> guard(g_settingsLock);
  return g_raceSeconds;
}

double AttemptSeconds() {
  std::lock_guard<std::mutex> guard(g_settingsLock);
  return g_attemptSeconds;
}

// Only there to bring the network link up before a retried lookup; the answer is not used.
bool FetchNetworkTestPage() {
  std::string host;
  {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    host = g_testHost;
  }
  // With no test host set, nothing is fetched.
  if (host.empty()) return false;
  net::HttpResponse response = net::httpGetSync("http://" + host + "/test.htm", 10.0);
  return response.error == 0 && !response.body.empty();
}

// "host:port": host before the first ':' (at most 31 characters, blanks trimmed), port the
// decimal value of the second field (0 when absent).
void SplitAddress(const std::string& address, std::string& host, uint16_t& port) {
  size_t colon = address.find(':');
  host = address.substr(0, colon);
  while (!host.empty() && (host.front() == ' ' || host.front() == '\t')) host.erase(0, 1);
  while (!host.empty() && (host.back() == ' ' || host.back() == '\t')) host.pop_back();
  if (host.size() > 31) host.resize(31);
  // Example: for " abc :8000:1" the host is "abc" and the field is "8000", so the port is 8000;
  // for "abc" alone or "abc:70000" the port stays 0.
  port = 0;
  if (colon == std::string::npos) return;
  size_t end = address.find(':', colon + 1);
  // The field runs from after the first colon to the second colon, or to the end; a non-number
  // makes strtol give 0, which leaves the port 0.
  std::string field = address.substr(colon + 1, end == std::string::npos ? end : end - colon - 1);
  long value = std::strtol(field.c_str(), nullptr, 10);
  if (value > 0 && value <= 65535) port = static_cast<uint16_t>(value);
}

}  // namespace

// One connection race. Attempt threads share it; whoever ends the race (winner found, time-out,
// Close) sets `over`, after which a finishing attempt closes its own socket and never claims.
struct CSocket::Race {
  // Numbered per CSocket by Connect from m_raceCount.
  uint64_t id = 0;
  std::mutex mutex;
  std::condition_variable cv;
  bool over = false;
  net::SocketPtr winner;
  int winnerIndex = -1;
  // A socket is added only while the race is not over, so whoever ends the race sees every socket
  // still connecting.
  std::vector<net::SocketPtr> candidates;  // sockets of attempts still under way
  // Attempts started and those that ended without a connection: when every one has failed
  // (the server refuses), the race is lost at once rather than when its time is up. A list
  // without an address still waits the race's time (nothing to retry at once).
  int attempts = 0;
  int failed = 0;
};

// Counts received records handed to the main loop and not yet released, so a reader thread can
// stop reading while too many wait. Each ticket keeps a reference, so the HandOff outlives the
// CSocket if a ticket does.
struct CSocket::HandOff {
  std::mutex mutex;  // the waits; counting goes without it
  std::condition_variable cv;
  std::atomic<int> waiting{0};  // records queued, not yet taken
  // The highest waiting count since the last ResetHandOffPeak, raised by TakeHandOffTicket.
  std::atomic<int> peak{0};
  std::atomic<int> readers{0};  // readers waiting for room

  // The main loop's side: no lock unless a reader waits, so taking records stays cheap.
  void release() {
    // No reader is woken while the count stays above kHandOffResume, the highest level
    // WaitForHandOffRoom waits for.
    const int now = waiting.fetch_sub(1) - 1;
    if (now > kHandOffResume || readers.load() == 0) return;
    // Taking the lock orders this with a reader between its check and its sleep.
    { std::lock_guard<std::mutex> guard(mutex); }
    cv.notify_all();
  }
  // Ends every wait: a waiting reader checks its socket again.
  void interrupt() {
    { std::lock_guard<std::mutex> guard(mutex); }
    cv.notify_all();
  }
};

// The HandOff is made once here and lives as long as the CSocket or any ticket refers to it.
CSocket::CSocket(const char* name)
    : m_name(name ? name : ""), m_handOff(std::make_shared<HandOff>()) {
  std::memset(m_recvBuf, 0, sizeof(m_recvBuf));
  std::memset(&m_lzwWork, 0, sizeof(m_lzwWork));
}

// Close ends any race and closes the socket first, so attempts end sooner. The join must follow,
// since destroying a std::thread that is still joinable ends the program.
CSocket::~CSocket() {
  Close();
  JoinAttempts();
}

void CSocket::SetConnectTimeouts(double raceSeconds, double attemptSeconds) {
  std::lock_guard<std::mutex> guard(g_settingsLock);
  g_raceSeconds = raceSeconds;
  g_attemptSeconds = attemptSeconds;
}

// An empty function removes the hook.
void CSocket::SetAttemptHookForTesting(std::function<void(int)> hook) {
  std::lock_guard<std::mutex> guard(g_settingsLock);
  g_attemptHook = hook ? std::make_shared<std::function<void(int)>>(std::move(hook)) : nullptr;
}

void CSocket::SetNetworkTestHost(std::string host) {
  std::lock_guard<std::mutex> guard(g_settingsLock);
  g_testHost = std::move(host);
}

// Runs on its own thread for one address of the list. It shares only the Race with Connect and the
// other attempts, never the CSocket.
void CSocket::RunAttempt(std::shared_ptr<Race> race, int index, std::string address) {
  foundation::logVerbose("Thread %d run!\n", index);
  // Every way out but a claimed win counts the attempt as failed.
  bool claimed = false;
  // The count is raised in a destructor so every early return below is counted without
  // bookkeeping; the notify lets Connect end the race as soon as failed reaches attempts.
  struct Outcome {
    Race& race;
    const bool& claimed;
    ~Outcome() {
      if (claimed) return;
      {
        std::lock_guard<std::mutex> lock(race.mutex);
        ++race.failed;
      }
      race.cv.notify_all();
    }
  } outcome{*race, claimed};
  std::string host;
  uint16_t port = 0;
  SplitAddress(address, host, port);
  foundation::logVerbose("*******connect %s ******", address.c_str());

  net::Ipv4Address ip;
  // A failed lookup is tried once more after the test page, which may bring the link up; a second
  // failure ends the attempt.
  if (net::lookupIPv4(host, ip) != 0) {
    FetchNetworkTestPage();
    if (net::lookupIPv4(host, ip) != 0) return;
  }

  net::SocketPtr socket = net::Socket::create();
  if (!socket) {
    // The alert is queued for the main thread through ShowCoreAlert, and the attempt counts as
    // failed.
    ShowCoreAlert(CoreAlert{"", "创建套接字失败", {"关闭"}, 0, false});
    return;
  }
  {
    std::lock_guard<std::mutex> guard(race->mutex);
    // The race ended while this attempt was looking up the host, so the socket is never connected.
    if (race->over) {
      socket->close();
      return;
    }
    race->candidates.push_back(socket);
  }

  int result = socket->connect(ip, port, AttemptSeconds());
  std::shared_ptr<std::function<void(int)>> hook;
  {
    std::lock_guard<std::mutex> guard(g_settingsLock);
    hook = g_attemptHook;
  }
  // The hook runs after connect() returns, whatever its result, with the attempt's index in the
  // list.
  if (hook) (*hook)(index);

  // A connect that succeeds while isReachable reports the network down is treated as failed.
  if (result == net::kSocketOk && net::isReachable()) {
    std::lock_guard<std::mutex> guard(race->mutex);
    // Only the first successful attempt claims, and only before the race is over. The claimed
    // socket stays in candidates, and Connect skips it when closing the losers.
    if (!race->over && !race->winner) {
      race->winner = socket;
      race->winnerIndex = index;
      claimed = true;
    }
  }
  if (claimed) {
    race->cv.notify_all();
    return;
  }
  // Lost, failed or late: this attempt owns its socket, so it closes it.
  {
    std::lock_guard<std::mutex> guard(race->mutex);
    // Removing it first keeps Connect's loser loop from closing it too.
    std::erase(race->candidates, socket);
  }
  int error = socket->lastError();
  socket->close();
  // EHOSTUNREACH on a failed connect fetches the test page, as a failed lookup does.
  if (result != net::kSocketOk && error == EHOSTUNREACH) FetchNetworkTestPage();
}

// Moves the attempts to join out of m_attempts under m_attemptsLock, then joins them after
// releasing it. With all false only threads that have set done are taken, so those joins wait on
// no connect. With all true it may block until each remaining attempt returns.
void CSocket::ReapAttempts(bool all) {
  std::vector<Attempt> finished;
  {
    std::lock_guard<std::mutex> guard(m_attemptsLock);
    for (auto it = m_attempts.begin(); it != m_attempts.end();) {
      if (all || it->done->load()) {
        finished.push_back(std::move(*it));
        it = m_attempts.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (Attempt& attempt : finished) {
    if (attempt.thread.joinable()) attempt.thread.join();
  }
}

void CSocket::JoinAttempts() {
  ReapAttempts(true);
}

// Closes any connection and starts one attempt per address, 10 ms apart. It waits until one claims
// the race, all have failed, a Close ends it, or RaceSeconds pass. It returns kConnected with the
// winner attached to the calling thread's run loop. It returns kConnectCancelled when a Close or a
// newer Connect took over. Otherwise it restores the list and returns kConnectFailed.
int CSocket::Connect(CDataIP& list, Callback callback) {
  Close();
  // Attempts of earlier races that have finished are joined, so m_attempts does not grow; ones
  // still running are left alone.
  ReapAttempts(false);
  // Another thread may reset or refill the list at any time: restoring and copying are one
  // step, and the winner leaves the list by its text, not by a position that may have moved.
  CDataIP copy = list.CopyRestoringIfEmpty();

  auto race = std::make_shared<Race>();
  {
    std::lock_guard<std::mutex> guard(m_lock);
    race->id = ++m_raceCount;
    m_race = race;
    m_serverList = copy;
    // Cleared so AwaitedAnswers counts again while this race runs.
    m_connectFailed = false;
  }

  int count = copy.GetCount();
  {
    std::lock_guard<std::mutex> lock(race->mutex);
    // Set before any thread starts, so early failures cannot reach failed >= attempts while
    // threads are still to come.
    race->attempts = count;
  }
  for (int i = 0; i < count; ++i) {
    char address[100] = {0};
    copy.GetIP(i, address, sizeof(address));
    auto done = std::make_shared<std::atomic<bool>>(false);
    try {
      std::thread thread([race, i, address = std::string(address), done] {
        RunAttempt(race, i, address);
        done->store(true);
      });
      std::lock_guard<std::mutex> guard(m_attemptsLock);
      m_attempts.push_back(Attempt{std::move(thread), done});
    } catch (const std::system_error&) {
      foundation::logError("Create pthread error!\n");
      std::lock_guard<std::mutex> lock(race->mutex);
      // A thread that could not start is not counted, so the all-failed test covers only attempts
      // that run.
      --race->attempts;
      continue;
    }
    // The pause gives earlier addresses of the list a head start in the race.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  net::SocketPtr winner;
  int winnerIndex = -1;
  bool cancelled = false;
  std::vector<net::SocketPtr> losers;
  {
    std::unique_lock<std::mutex> lock(race->mutex);
    auto deadline = std::chrono::steady_clock::now() +
                    std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                        std::chrono::duration<double>(RaceSeconds()));
    // Example: with 3 attempts the wait ends at the third failure, before the deadline. With an
    // empty list attempts is 0, so only a winner, a Close or the deadline ends the wait.
    race->cv.wait_until(lock, deadline, [&] {
      return race->winner || race->over || (race->attempts > 0 && race->failed >= race->attempts);
    });
    // A Close during the race has set `over` and taken the candidates.
    if (race->over) {
      cancelled = true;
    } else {
      winner = race->winner;
      winnerIndex = race->winnerIndex;
    }
    // Set on every way out, so attempts finishing later close their own sockets and never claim.
    race->over = true;
    for (auto& socket : race->candidates) {
      if (socket != winner) losers.push_back(socket);
    }
    race->candidates.clear();
  }
  // Closed outside race->mutex, since close() may wait for a callback of the socket on another
  // thread.
  for (auto& socket : losers) socket->close();

  bool current = false;
  if (winner) {
    std::lock_guard<std::mutex> guard(m_lock);
    // m_race differs from race when a Close or a newer Connect replaced it after the wait ended;
    // the winner is then closed and the call counts as cancelled.
    current = m_race == race;
    if (current) {
      m_race = nullptr;
      m_socket = winner;
    }
  }
  if (winner && !current) cancelled = true;  // closed between the race's end and here
  if (!winner || !current) {
    if (winner) winner->close();
    if (cancelled) {
      foundation::logInfo("%s: connect cancelled by a close\n", m_name.c_str());
      return kConnectCancelled;
    }
    foundation::logError("Connect error!\n");
    // Only a real failure restores the list and sets m_connectFailed; a cancel leaves both as they
    // are.
    list.RestoreList();
    ConnectFailed();
    return kConnectFailed;
  }
  if (!winner->attachToCurrentRunLoop(std::move(callback))) {
    foundation::logError("Connect error!\n");
    // The winner is already m_socket, so Close drops it and tells the link observer.
    Close();
    list.RestoreList();
    ConnectFailed();
    return kConnectFailed;
  }
  if (m_linkObserver) m_linkObserver();
  foundation::logInfo("Connect success!\n");
  foundation::logVerbose("Connect socket index: %d !\n", winnerIndex);
  char address[CDataIP::kAddressSize] = {0};
  // The winner moves out of the caller's list so the next race prefers the others.
  if (copy.GetIP(winnerIndex, address, sizeof(address))) {
    foundation::logVerbose("IPconnect %s ", address);
    list.DeleteIP(address);
  }
  return kConnected;
}

// Returns 1 when there is no socket, the network is unreachable or the socket is not connected,
// and 0 only when all three checks pass.
int CSocket::NeedsConnect() {
  std::lock_guard<std::mutex> guard(m_lock);
  if (!m_socket) return 1;
  if (!net::isReachable()) return 1;
  if (!m_socket->isConnected()) return 1;
  return 0;
}

// Drops the connection and ends any race under way. The receive buffer empties, and m_awaited is
// rebuilt from the send queue alone. Requests sent on the old connection are then no longer
// awaited, while queued ones still are. Always returns 1.
int CSocket::Close() {
  net::SocketPtr socket;
  std::shared_ptr<Race> race;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    m_recvLen = 0;
    socket = std::move(m_socket);
    race = std::move(m_race);
    AwaitQueuedLocked();
  }
  std::vector<net::SocketPtr> candidates;
  if (race) {
    {
      std::lock_guard<std::mutex> guard(race->mutex);
      race->over = true;
      candidates = std::move(race->candidates);
      race->candidates.clear();
    }
    // Wakes Connect's wait, which sees over and returns kConnectCancelled.
    race->cv.notify_all();
  }
  // A reader waiting for the main loop gives up before close() waits for that reader's callback.
  m_handOff->interrupt();
  // Outside m_lock: close() waits for a callback of the socket running on another thread.
  for (auto& candidate : candidates) candidate->close();
  if (socket) socket->close();
  // The link observer is told only when an open socket was dropped.
  if (socket && m_linkObserver) m_linkObserver();
  return 1;
}

int CSocket::PutSendData(const void* packet, int length) {
  return PutSendData(packet, length, std::nullopt);
}

// A null or empty packet, one over kMaxPacketSize, or one that would take the queue past
// kSendQueueCapacity is refused with 0 and nothing queued. Otherwise the packet is queued with its
// login, each request code in it is awaited, and 1 is returned.
int CSocket::PutSendData(const void* packet, int length, Login login) {
  if (!packet || length < 1) return 0;
  if (length > kMaxPacketSize) {
    foundation::logError("%s: packet of %d bytes refused, larger than a frame", m_name.c_str(),
                         length);
    return 0;
  }
  std::lock_guard<std::mutex> guard(m_lock);
  if (static_cast<int>(m_sendBuf.size()) + length > kSendQueueCapacity) {
    foundation::logError("%s: packet of %d bytes refused, %d bytes already queued", m_name.c_str(),
                         length, static_cast<int>(m_sendBuf.size()));
    return 0;
  }
  const auto* bytes = static_cast<const uint8_t*>(packet);
  m_sendBuf.insert(m_sendBuf.end(), bytes, bytes + length);
  m_sendPackets.push_back(length);
  m_sendLogins.push_back(std::move(login));
  AwaitLocked(bytes, length);
  return 1;
}

namespace {
// A packet shorter than a header gives code 0.
uint16_t RequestSerial(const uint8_t* packet, size_t length) {
  return length >= kPacketHeaderSize ? RequestSerialOf(packet, length) : 0;
}
}  // namespace

void CSocket::AwaitLocked(const uint8_t* packet, int length) {
  // What is queued at once may be several requests one after the other (a page's round: its
  // quote, its chart, its ticks): each is awaited by its own code. The parts of one message
  // share a code and are answered once. (The logins go with code 0, and so are answered.)
  for (int offset = 0; length - offset >= kPacketHeaderSize;) {
    const uint8_t* at = packet + offset;
    const uint16_t code = RequestSerial(at, kPacketHeaderSize);
    // A code already awaited keeps its first time, so AwaitedAnswers measures from the oldest send
    // of that code.
    if (std::none_of(m_awaited.begin(), m_awaited.end(),
                     [code](const auto& awaited) { return awaited.first == code; }))
      m_awaited.emplace_back(code, std::chrono::steady_clock::now());
    // Example: two requests with body lengths 10 and 0 in one packet. The first header's bytes 6
    // and 7 read 10, so the second header is found at kPacketHeaderSize + 10; a tail shorter than
    // a header ends the walk.
    offset += kPacketHeaderSize + (at[6] | (at[7] << 8));
  }
}

void CSocket::AnswerArrived(const PacketHeader& header) {
  // Earlier parts of a many-part answer leave the code awaited; only the last part ends the wait.
  if (!header.isLastPart()) return;
  std::lock_guard<std::mutex> guard(m_lock);
  EraseAwaitedLocked(header.RequestCode);
}

void CSocket::AwaitAnswerTo(const uint8_t* packet, int length) {
  std::lock_guard<std::mutex> guard(m_lock);
  AwaitLocked(packet, length);
}

// Rebuilds m_awaited from the packets still queued, each with a fresh time; the caller holds
// m_lock.
void CSocket::AwaitQueuedLocked() {
  m_awaited.clear();
  size_t offset = 0;
  for (int length : m_sendPackets) {
    AwaitLocked(m_sendBuf.data() + offset, length);
    offset += static_cast<size_t>(length);
  }
}

// Removes every entry of the code, after the same RequestSerial step that Awaits and
// WithdrawQueued apply; the caller holds m_lock.
void CSocket::EraseAwaitedLocked(uint16_t code) {
  code = RequestSerial(code);
  std::erase_if(m_awaited, [code](const auto& awaited) { return awaited.first == code; });
}

void CSocket::ConnectFailed() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_connectFailed = true;
}

bool CSocket::Awaits(uint16_t code) const {
  code = RequestSerial(code);
  std::lock_guard<std::mutex> guard(m_lock);
  return std::any_of(m_awaited.begin(), m_awaited.end(),
                     [code](const auto& awaited) { return awaited.first == code; });
}

// Counts awaited codes first queued less than withinSeconds ago; after a failed Connect it gives 0
// until the next Connect. Example: entries 1 s and 5 s old with withinSeconds 3 give 1.
int CSocket::AwaitedAnswers(double withinSeconds) const {
  const auto now = std::chrono::steady_clock::now();
  std::lock_guard<std::mutex> guard(m_lock);
  if (m_connectFailed) return 0;
  return static_cast<int>(
      std::count_if(m_awaited.begin(), m_awaited.end(), [&](const auto& awaited) {
        return std::chrono::duration<double>(now - awaited.second).count() < withinSeconds;
      }));
}

// Moves whole packets from the queue's front to the end of out, keeping out within maximum bytes,
// counting what out already held.
int CSocket::TakeLocked(std::vector<uint8_t>& out, int maximum, std::vector<int>* lengths,
                        std::vector<Login>* logins) {
  size_t start = out.size();
  size_t taken = 0;
  while (!m_sendPackets.empty()) {
    size_t next = static_cast<size_t>(m_sendPackets.front());
    // The first packet into an empty out is always taken, even past maximum, so an oversized
    // packet cannot block the queue; it is then the only one. Example: maximum 100 with 60 and 50
    // queued takes 60; with 150 and 20 queued it takes 150.
    bool first = taken == 0 && start == 0;
    if (!first && static_cast<int>(start + taken + next) > maximum) break;
    taken += next;
    if (lengths) lengths->push_back(m_sendPackets.front());
    if (logins) logins->push_back(m_sendLogins.front());
    m_sendPackets.pop_front();
    m_sendLogins.pop_front();
    if (first && static_cast<int>(next) > maximum) break;
  }
  out.insert(out.end(), m_sendBuf.begin(), m_sendBuf.begin() + static_cast<long>(taken));
  m_sendBuf.erase(m_sendBuf.begin(), m_sendBuf.begin() + static_cast<long>(taken));
  return static_cast<int>(taken);
}

int CSocket::GetSendData(std::vector<uint8_t>& out, int maximum) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Lengths and logins are not returned, and ReturnSendData would need them to put these packets
  // back.
  return TakeLocked(out, maximum, nullptr);
}

// Reads the socket and takes the data under one lock, so the bytes taken belong to the connection
// they will go out on; with no socket nothing is taken.
int CSocket::TakeSendData(std::vector<uint8_t>& out, int maximum, net::SocketPtr& socket,
                          std::vector<int>& lengths, const LoginsInForce* inForce,
                          std::vector<Login>* logins) {
  std::lock_guard<std::mutex> guard(m_lock);
  socket = m_socket;
  if (!socket) return 0;
  // Packets of another session are dropped before taking, so they are never sent.
  if (inForce) DropOtherLoginsLocked(*inForce);
  return TakeLocked(out, maximum, &lengths, logins);
}

int CSocket::DropOtherLogins(const LoginsInForce& inForce) {
  std::lock_guard<std::mutex> guard(m_lock);
  return DropOtherLoginsLocked(inForce);
}

int CSocket::DropOtherLoginsLocked(const LoginsInForce& inForce) {
  int dropped = 0;
  size_t offset = 0;
  for (size_t i = 0; i < m_sendPackets.size();) {
    const size_t length = static_cast<size_t>(m_sendPackets[i]);
    const Login& login = m_sendLogins[i];
    // Packets queued without a login, or with one that inForce allows, stay queued.
    if (!login || inForce.allow(*login)) {
      offset += length;
      ++i;
      continue;
    }
    const uint16_t code = RequestSerial(m_sendBuf.data() + offset, length);
    foundation::logInfo("%s: request %u of %s's session dropped, the session is %s's now",
                        m_name.c_str(), code, login->empty() ? "the guest" : login->c_str(),
                        inForce.session.empty() ? "the guest" : inForce.session.c_str());
    m_sendBuf.erase(m_sendBuf.begin() + static_cast<long>(offset),
                    m_sendBuf.begin() + static_cast<long>(offset + length));
    m_sendPackets.erase(m_sendPackets.begin() + static_cast<long>(i));
    m_sendLogins.erase(m_sendLogins.begin() + static_cast<long>(i));
    EraseAwaitedLocked(code);
    ++dropped;
  }
  return dropped;
}

// Puts packets taken by TakeSendData back at the front in their order, and awaits their codes
// again. Without matching logins they return with none, so DropOtherLogins keeps them.
void CSocket::ReturnSendData(const uint8_t* data, const std::vector<int>& lengths,
                             const std::vector<Login>* logins) {
  size_t total = 0;
  for (int length : lengths) total += static_cast<size_t>(length);
  if (!data || total == 0) return;
  std::lock_guard<std::mutex> guard(m_lock);
  m_sendBuf.insert(m_sendBuf.begin(), data, data + total);
  m_sendPackets.insert(m_sendPackets.begin(), lengths.begin(), lengths.end());
  if (logins && logins->size() == lengths.size())
    m_sendLogins.insert(m_sendLogins.begin(), logins->begin(), logins->end());
  else
    m_sendLogins.insert(m_sendLogins.begin(), lengths.size(), std::nullopt);
  for (int length : lengths) {
    AwaitLocked(data, length);
    data += length;
  }
}

// Code 0 withdraws nothing, so logins, which go with code 0, are never withdrawn this way.
int CSocket::WithdrawQueued(uint16_t code) {
  code = RequestSerial(code);
  if (code == 0) return 0;
  return WithdrawQueuedIf(
      [code](const uint8_t* header) { return RequestSerialOf(header, kPacketHeaderSize) == code; });
}

int CSocket::CountQueuedIf(const std::function<bool(const uint8_t* header)>& matches) const {
  std::lock_guard<std::mutex> guard(m_lock);
  int count = 0;
  size_t offset = 0;
  for (int length : m_sendPackets) {
    if (length >= kPacketHeaderSize && matches(m_sendBuf.data() + offset)) ++count;
    offset += static_cast<size_t>(length);
  }
  return count;
}

// Called after a successful Connect and after Close drops an open socket; it is set without
// m_lock.
void CSocket::SetLinkObserver(std::function<void()> observer) {
  m_linkObserver = std::move(observer);
}

// Removes every queued packet whose header matches, and returns how many; packets shorter than a
// header are never passed to matches.
int CSocket::WithdrawQueuedIf(const std::function<bool(const uint8_t* header)>& matches) {
  std::lock_guard<std::mutex> guard(m_lock);
  int taken = 0;
  size_t offset = 0;
  std::vector<uint16_t> withdrawn;
  for (size_t i = 0; i < m_sendPackets.size();) {
    const size_t length = static_cast<size_t>(m_sendPackets[i]);
    const uint8_t* packet = m_sendBuf.data() + offset;
    if (length >= static_cast<size_t>(kPacketHeaderSize) && matches(packet)) {
      withdrawn.push_back(RequestSerial(packet, length));
      m_sendBuf.erase(m_sendBuf.begin() + static_cast<long>(offset),
                      m_sendBuf.begin() + static_cast<long>(offset + length));
      m_sendPackets.erase(m_sendPackets.begin() + static_cast<long>(i));
      m_sendLogins.erase(m_sendLogins.begin() + static_cast<long>(i));
      ++taken;
    } else {
      offset += length;
      ++i;
    }
  }
  // A withdrawn request is no longer awaited, unless a packet of its code still waits.
  for (uint16_t code : withdrawn) {
    bool stillQueued = false;
    offset = 0;
    for (int length : m_sendPackets) {
      stillQueued = stillQueued ||
                    RequestSerial(m_sendBuf.data() + offset, static_cast<size_t>(length)) == code;
      offset += static_cast<size_t>(length);
    }
    if (!stillQueued) EraseAwaitedLocked(code);
  }
  return taken;
}

// Empties the send queue, the awaited codes and the receive buffer; the socket stays open.
void CSocket::ClearBuffers() {
  std::lock_guard<std::mutex> guard(m_lock);
  m_sendBuf.clear();
  m_sendPackets.clear();
  m_sendLogins.clear();
  m_awaited.clear();
  m_recvLen = 0;
}

int CSocket::GetSendLen() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return static_cast<int>(m_sendBuf.size());
}

int CSocket::GetRecvLen() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_recvLen;
}

// The caller gets its own reference, so the socket stays valid for it even if Close runs
// meanwhile.
net::SocketPtr CSocket::GetCFSocket() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_socket;
}

uint64_t BytesSentToServers() {
  return g_bytesSentToServers.load();
}

uint64_t BytesReadFromServers() {
  return g_bytesReadFromServers.load();
}

// Returns false when the server has read every byte we sent and we have read every byte it wrote.
// Otherwise it returns true while any of the four counts changed within patienceSeconds. Example:
// 500 sent and 300 read by the server stays true while the counts move, then false once they hold
// still for patienceSeconds.
bool BytesOnTheirWay(uint64_t serverRead, uint64_t serverWrote, double patienceSeconds) {
  // Asked from the main loop only.
  static std::array<uint64_t, 4> seen{};
  static std::chrono::steady_clock::time_point changed{};
  const std::array<uint64_t, 4> now4{g_bytesSentToServers.load(), serverRead, serverWrote,
                                     g_bytesReadFromServers.load()};
  if (now4[1] >= now4[0] && now4[3] >= now4[2]) return false;
  const auto now = std::chrono::steady_clock::now();
  // The first call finds changed at its default value and starts the clock there.
  if (now4 != seen || changed == decltype(changed){}) {
    seen = now4;
    changed = now;
  }
  return std::chrono::duration<double>(now - changed).count() < patienceSeconds;
}

int CSocket::SendData(const void* data, int length) {
  return SendData(GetCFSocket(), data, length);
}

int CSocket::SendData(const net::SocketPtr& socket, const void* data, int length) {
  if (!data || length < 1) return 0;
  // Without a socket nothing is sent and net::kSocketError is returned; a send may wait up to 10
  // s.
  int result =
      socket ? socket->sendAll(data, static_cast<size_t>(length), 10.0) : net::kSocketError;
  if (result == net::kSocketOk) g_bytesSentToServers.fetch_add(static_cast<uint64_t>(length));
  const auto* bytes = static_cast<const uint8_t*>(data);
  // Bytes 12 and 13 feed only the log, and are read only when the data is long enough.
  int mainType = length > 12 ? bytes[12] : 0;
  int childType = length > 13 ? bytes[13] : 0;
  int code = length > 0 ? RequestSerialOf(bytes, static_cast<size_t>(length)) : 0;
  foundation::logVerbose("send size:%d [%d,%d], RequestCode:%d, ret:%ld", length, mainType,
                         childType, code, static_cast<long>(result));
  return result;
}

// Reads what fits into the free part of m_recvBuf and returns the byte count. It returns 0 with no
// socket, a full buffer or a read result of -2. It returns -1 after closing on end of stream or on
// an error.
int CSocket::RecvData() {
  long result = 0;
  {
    std::lock_guard<std::mutex> guard(m_lock);
    int room = kRecvBufferSize - m_recvLen;
    if (!m_socket || room <= 0) return 0;
    result = m_socket->read(m_recvBuf + m_recvLen, static_cast<size_t>(room));
    if (result > 0) {
      g_bytesReadFromServers.fetch_add(static_cast<uint64_t>(result));
      m_recvLen += static_cast<int>(result);
      return static_cast<int>(result);
    }
    // A result of -2 keeps the connection open and reports nothing read.
    if (result == -2) return 0;
  }
  // The server closing a connection is no fault: servers drop connections that stay idle (the
  // price-alert connection has no heartbeat), and the next request opens it again.
  if (result == 0)
    foundation::logInfo("%s: closed by the server, reopened by the next request", m_name.c_str());
  else
    foundation::logError("CSocket::RecvData error");
  Close();
  return -1;
}

// Returns how many bytes fit in the receive buffer; the rest is dropped.
int CSocket::PutRecvData(const void* bytes, int length) {
  if (!bytes || length <= 0) return 0;
  std::lock_guard<std::mutex> guard(m_lock);
  int taken = std::min(length, kRecvBufferSize - m_recvLen);
  std::memcpy(m_recvBuf + m_recvLen, bytes, static_cast<size_t>(taken));
  m_recvLen += taken;
  return taken;
}

// Returns 1 with header and body filled and the frame removed from the buffer. It returns 0 while
// no whole frame is buffered, and -1 when the stream is broken. An empty buffer passes the magic
// check and is left to CutPacket.
int CSocket::GetPacket(uint8_t* header, uint8_t* body, int capacity, const char* key) {
  std::lock_guard<std::mutex> guard(m_lock);
  // Every frame starts with the magic byte; anything else means the stream lost its framing
  // and no later length can be trusted.
  if (m_recvLen > 0 && m_recvBuf[0] != kPacketMagic) {
    foundation::logError("%s: stream out of step (first byte 0x%02x), %d bytes buffered",
                         m_name.c_str(), m_recvBuf[0], m_recvLen);
    return -1;
  }
  PacketHeader parsed;
  int bodyLen = 0;
  int consumed = 0;
  CutResult result = CutPacket(m_recvBuf, m_recvLen, kRecvBufferSize, key, &m_lzwWork, &parsed,
                               body, capacity, &bodyLen, &consumed);
  if (result == CutResult::Incomplete) return 0;
  if (result == CutResult::Bad) {
    foundation::logError("%s: undecodable packet, %d bytes buffered", m_name.c_str(), m_recvLen);
    return -1;
  }
  parsed.Write(header);
  // The bytes after the frame move to the front, so m_recvBuf[0] is always the next frame's first
  // byte.
  std::memmove(m_recvBuf, m_recvBuf + consumed, static_cast<size_t>(m_recvLen - consumed));
  m_recvLen -= consumed;
  return 1;
}

// Returns at once while the hand-off has room for `records` more; otherwise the reader sleeps
// until the count falls to the resume mark or the socket changes. It returns false when the socket
// was closed or replaced. The main thread never waits, since it is the one that releases tickets.
bool CSocket::WaitForHandOffRoom(const net::SocketPtr& socket, int records) {
  HandOff& h = *m_handOff;
  // A count of records below 1 counts as 1.
  const int limit = kHandOffBound - std::max(1, records);
  if (h.waiting.load() <= limit) return true;
  if (foundation::RunLoop::isMainThread()) return true;
  std::unique_lock<std::mutex> lock(h.mutex);
  // Raised while holding the mutex, so release sees it and takes the same mutex before notifying,
  // and the wake cannot fall between the check and the sleep.
  h.readers.fetch_add(1);
  // Down to the resume mark rather than one free place: a reader woken per record would cost
  // more than the records.
  h.cv.wait(lock, [&] {
    return h.waiting.load() <= std::min(limit, kHandOffResume) || GetCFSocket() != socket;
  });
  h.readers.fetch_sub(1);
  return GetCFSocket() == socket;
}

// Each ticket counts one record handed to the main loop until its last copy is destroyed.
std::shared_ptr<void> CSocket::TakeHandOffTicket() {
  std::shared_ptr<HandOff> h = m_handOff;
  const int now = h->waiting.fetch_add(1) + 1;
  int seen = h->peak.load();
  // Raises peak to now unless another thread already set it higher; a failed compare_exchange
  // reloads seen and tries again.
  while (now > seen && !h->peak.compare_exchange_weak(seen, now)) {
  }
  // No object: the ticket is only its deleter, which runs once when the last copy goes.
  return std::shared_ptr<void>(nullptr, [h](auto) { h->release(); });
}

int CSocket::BufferedBytes() const {
  std::lock_guard<std::mutex> guard(m_lock);
  return m_recvLen;
}

int CSocket::HandOffWaiting() const {
  return m_handOff->waiting.load();
}

bool CSocket::HandOffReaderWaits() const {
  return m_handOff->readers.load() > 0;
}

int CSocket::HandOffPeak() const {
  return m_handOff->peak.load();
}

// Starts the peak over from the current waiting count.
void CSocket::ResetHandOffPeak() {
  m_handOff->peak.store(m_handOff->waiting.load());
}
