#include "core/NetworkThreads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <mutex>
#include <vector>

#include "core/AppHooks.h"
#include "core/CoreConfig.h"
#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/IndexSnapshot.h"
#include "core/LoginRequests.h"
#include "core/MessageTypes.h"
#include "core/PacketHeader.h"
#include "core/ReceiveRecord.h"
#include "core/SendQueues.h"
#include "core/SessionState.h"
#include "core/TradeChannel.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Thread.h"

namespace {

constexpr int kConnectionCount = 6;

int Slot(CoreConnection which) {
  return static_cast<int>(which);
}

class Connections : public CoreConnectionControl {
 public:
  void CloseConnection(CoreConnection which) override { GetCoreSocket(which).Close(); }
  void ClearConnectionBuffers(CoreConnection which) override {
    GetCoreSocket(which).ClearBuffers();
  }
};

struct NetworkState {
  std::mutex lock;  // the members below
  std::shared_ptr<foundation::Thread> netThread;
  std::shared_ptr<foundation::Thread> messageThread;
  std::shared_ptr<foundation::Thread> priceNotificationThread;
  std::vector<foundation::NotificationCenter::ObserverId> observers;
  Connections control;
  // Set while stopping, so turns still queued do not start new races.
  std::atomic<bool> stopping{false};

  ~NetworkState() { StopNetworkThreads(); }
};

CSocket* Sockets();

NetworkState& State() {
  // Built first, so torn down after the state has stopped the threads at exit.
  Sockets();
  foundation::NotificationCenter::defaultCenter();
  static NetworkState state;
  return state;
}

std::atomic<int64_t> g_lastSendRecvTime{0};
std::atomic<bool> g_quoteDropped{false};
// When the last bytes came in on any connection, in real seconds: the network keeps real time
// whatever clock the screens run on.
std::atomic<double> g_lastReceived{-1e9};
std::atomic<double> g_lastQuoteAnswer{-1e9};
// When the login put in front of a new quote connection went, on the screens' clock; 0 once
// answered.
std::atomic<double> g_quoteLoginSentAt{0};
std::atomic<bool> g_quoteLinkAnswered{false};

// The server answered on the quote connection now up: the session may be told online.
void NoteQuoteLinkAnswered() {
  if (!g_quoteLinkAnswered.exchange(true)) NoteSessionMaybeChanged();
}
// Logins asked again in a row: a server that answers, only slowly, is given longer each time.
std::atomic<int> g_quoteLoginLapses{0};
// Set by AskQuoteLoginAgainIfLate: the next quote turn puts the login in front again.
std::atomic<bool> g_askQuoteLoginAgain{false};

// The logins sent on the quote connection now up for the one login awaited: it is asked again
// with a code of its own each time, and the first answer to any of them is the login's. The
// answers to the others are passed over when they come (each would run the login's answer
// again). Both lists start empty with each connect and close: what the connection carried went
// with it.
struct QuoteLoginsAsked {
  std::mutex lock;
  std::vector<uint16_t> again;       // codes of the logins asked again, not answered yet
  std::vector<uint16_t> passedOver;  // codes whose answers are no longer the login's
};

QuoteLoginsAsked& LoginsAsked() {
  static QuoteLoginsAsked asked;
  return asked;
}

void ForgetQuoteLoginsAsked() {
  QuoteLoginsAsked& asked = LoginsAsked();
  std::lock_guard<std::mutex> guard(asked.lock);
  asked.again.clear();
  asked.passedOver.clear();
}
constexpr double kQuoteLoginPatienceGrowth = 1.5;
constexpr double kLongestQuoteLoginPatience = 20;
// Send turns handed to a network thread and not yet over (connect races included).
std::atomic<int> g_turnsUnderWay{0};

// Held by a turn's task from its hand-off until the task is gone, run or dropped with its loop.
struct TurnUnderWay {
  TurnUnderWay() { g_turnsUnderWay.fetch_add(1); }
  ~TurnUnderWay() { g_turnsUnderWay.fetch_sub(1); }
  TurnUnderWay(const TurnUnderWay&) = delete;
  TurnUnderWay& operator=(const TurnUnderWay&) = delete;
};

double RealSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

CSocket* Sockets() {
  // Never destroyed before the threads: the state above is built later, so torn down first.
  static CSocket sockets[kConnectionCount] = {
      CSocket("rzSocket"),     CSocket("hqsocket"),      CSocket("tradeSocket"),
      CSocket("verifySocket"), CSocket("messageSocket"), CSocket("PriceNotificationSocket")};
  // The session is online while its quote connection is up: the displays hear of each change.
  static const bool observed = [] {
    sockets[Slot(CoreConnection::Quote)].SetLinkObserver([] {
      g_quoteLinkAnswered.store(false);
      ForgetQuoteLoginsAsked();
      NoteSessionMaybeChanged();
    });
    return true;
  }();
  (void)observed;
  return sockets;
}

bool IsQuoteLoginHeader(const uint8_t* header) {
  return header[12] == kMainTypeLogin && header[13] == LoginChild::kLoginHQ;
}

// The packets of a login chain: the logins, and the broker logout that starts a user's login
// when another user is in the session.
bool IsLoginChainHeader(const uint8_t* header) {
  return header[12] == kMainTypeLogin &&
         (LoginChild::IsLogin(header[13]) || header[13] == LoginChild::kLogoutYYB);
}

CDataIP* ListFor(CoreConnection which) {
  switch (which) {
    case CoreConnection::Authentication:
      return GetServerList(kServerListAuth);
    case CoreConnection::Quote:
    case CoreConnection::Verification:
      return GetServerList(kServerListQuote);
    case CoreConnection::Trade:
      return GetServerList(kServerListTrade);
    case CoreConnection::Message:
      return GetServerList(kServerListMessage);
    case CoreConnection::PriceAlert:
      return GetServerList(kServerListPriceAlert);
  }
  return nullptr;
}

CSocket::Callback CallbackFor(CoreConnection which) {
  switch (which) {
    case CoreConnection::Authentication:
      return RenZhengConnectCallBack;
    case CoreConnection::Quote:
      return TCPServerConnectCallBack;
    case CoreConnection::Trade:
      return TradeConnectCallBack;
    case CoreConnection::Verification:
      return UserVerifyConnectCallBack;
    case CoreConnection::Message:
      return UserMessageConnectCallBack;
    case CoreConnection::PriceAlert:
      return PriceNotificationConnectCallBack;
  }
  return {};
}

// The login the server wants in front of the first request on a fresh connection, whether or not
// anything else was queued. On the quote connection: none when a quote login is queued already;
// the login chain's own (page 1) while its answer is awaited, so that an answer the last
// connection lost is asked again; otherwise, for a session in force, the relogin (page 0 and
// request code 0, so its answer is not taken as the start-up chain's "login").
// `code`: the request code of the quote login (0, but for a login asked again).
void PutLoginInFront(CoreConnection which, int childType, std::vector<uint8_t>& turn,
                     uint16_t code = 0) {
  uint8_t buffer[CSocket::kSendPiece];
  int length = 0;
  if (which == CoreConnection::Quote) {
    const bool queued = GetCoreSocket(which).CountQueuedIf(IsQuoteLoginHeader) > 0;
    const int page = IsQuoteLoginAsked() ? 1 : (IsLoggedIn() || IsGuestLogin()) ? 0 : -1;
    if (!queued && page >= 0) {
      // The chain's login awaited names the login under way; the relogin of a session in force
      // names the session's user, even while another user's login waits for its authentication
      // (that login reaches the quote server only through its chain).
      const bool chain = page == 1;
      length = MakeRequest_HQLogin(0, code, static_cast<uint8_t>(page),
                                   (chain ? GetLoginUserName() : GetSessionUserName()).c_str(),
                                   (chain ? GetLoginPassword() : GetSessionPassword()).c_str(),
                                   buffer, sizeof(buffer));
      if (!chain && length > 0) NoteReloginSent();
    }
  } else if (which == CoreConnection::Message) {
    if (CDataIP* list = ListFor(which)) list->RestoreList();
    if (childType != LoginChild::kLoginMessage) {
      // The mail is the session's: a login under way is not the session until it is accepted.
      length = MakeRequest_MsgLogin(0, 0, 0, GetSessionUserName().c_str(),
                                    GetSessionPassword().c_str(), buffer, sizeof(buffer));
    }
  } else if (which == CoreConnection::PriceAlert) {
    if (CDataIP* list = ListFor(which)) list->RestoreList();
  }
  if (length > 0) turn.assign(buffer, buffer + length);
}

void Observe(NetworkState& state, SendQueueKind kind, CoreConnection which,
             std::shared_ptr<foundation::Thread> thread) {
  auto id = foundation::NotificationCenter::defaultCenter().addObserver(
      &state, SendQueueNotificationName(kind), [which, thread](const foundation::Notification& n) {
        int childType = static_cast<int>(n.userInfo["ChildType"].toInt());
        if (!thread) {
          RunSendTurn(which, childType);  // verification: on the pushing thread
          return;
        }
        thread->perform([which, childType, held = std::make_shared<TurnUnderWay>()] {
          RunSendTurn(which, childType);
        });
      });
  state.observers.push_back(id);
}

void CloseAll() {
  for (int i = 0; i < kConnectionCount; ++i) Sockets()[i].Close();
}

}  // namespace

CSocket& GetCoreSocket(CoreConnection which) {
  int slot = Slot(which);
  if (slot < 0 || slot >= kConnectionCount) slot = 0;
  return Sockets()[slot];
}

bool StartNetworkThreads() {
  Sockets();
  NetworkState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  if (state.netThread) return true;
  state.stopping = false;
  state.netThread = foundation::Thread::start("netThread");
  state.messageThread = foundation::Thread::start("messageThread");
  state.priceNotificationThread = foundation::Thread::start("priceNotificationThread");
  Observe(state, SendQueueKind::RenZheng, CoreConnection::Authentication, state.netThread);
  Observe(state, SendQueueKind::Center, CoreConnection::Quote, state.netThread);
  Observe(state, SendQueueKind::Trade, CoreConnection::Trade, state.netThread);
  Observe(state, SendQueueKind::Verify, CoreConnection::Verification, nullptr);
  Observe(state, SendQueueKind::Message, CoreConnection::Message, state.messageThread);
  Observe(state, SendQueueKind::PriceNotification, CoreConnection::PriceAlert,
          state.priceNotificationThread);
  SetCoreConnectionControl(&state.control);
  foundation::logInfo("network threads started");
  return true;
}

void StopNetworkThreads() {
  NetworkState& state = State();
  std::vector<std::shared_ptr<foundation::Thread>> threads;
  {
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.netThread) return;
    state.stopping = true;
    for (auto id : state.observers)
      foundation::NotificationCenter::defaultCenter().removeObserver(id);
    state.observers.clear();
    threads = {std::move(state.netThread), std::move(state.messageThread),
               std::move(state.priceNotificationThread)};
  }
  // Ends a race in progress; turns still queued see `stopping` and return.
  CloseAll();
  for (auto& thread : threads) thread->stopAndJoin();
  // A turn may have connected between the first close and its thread's end.
  CloseAll();
  for (int i = 0; i < kConnectionCount; ++i) Sockets()[i].JoinAttempts();
  state.stopping = false;
  g_quoteDropped = false;
  ForgetAnswersHeldForRelogin();
  g_quoteLoginSentAt = 0;
  g_quoteLoginLapses = 0;
  g_askQuoteLoginAgain = false;
  ForgetQuoteLoginsAsked();
  g_quoteLinkAnswered = false;
  g_lastQuoteAnswer = -1e9;  // the next run has had no answer yet
  // The snapshot awaited was the stopped session's: the next quote login asks its own, and a
  // retry left armed would reach whatever servers the next run connects to.
  IndexSnapshot_Forget();
  foundation::logInfo("network threads stopped");
}

bool AreNetworkThreadsRunning() {
  NetworkState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.netThread != nullptr;
}

std::shared_ptr<foundation::RunLoop> GetNetThreadLoop() {
  NetworkState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.netThread ? state.netThread->runLoop() : nullptr;
}

std::shared_ptr<foundation::RunLoop> GetMessageThreadLoop() {
  NetworkState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.messageThread ? state.messageThread->runLoop() : nullptr;
}

std::shared_ptr<foundation::RunLoop> GetPriceNotificationThreadLoop() {
  NetworkState& state = State();
  std::lock_guard<std::mutex> guard(state.lock);
  return state.priceNotificationThread ? state.priceNotificationThread->runLoop() : nullptr;
}

int64_t GetLastSendRecvTime() {
  return g_lastSendRecvTime.load();
}
void SetLastSendRecvTime(int64_t seconds) {
  g_lastSendRecvTime.store(seconds);
}

void NoteConnectionDropped(CoreConnection which) {
  if (which != CoreConnection::Quote || State().stopping.load()) return;
  if (g_quoteDropped.exchange(true)) return;  // told once per drop
  foundation::logInfo("hqsocket: connection lost, reopening it");
  CallAppHooksOnMain([](AppHooks& hooks) { hooks.quoteConnectionLost(); });
}

bool IsQuoteConnectionDropped() {
  return g_quoteDropped.load();
}

void NoteQuoteLoginAnswered() {
  g_quoteLoginSentAt.store(0);
  g_askQuoteLoginAgain.store(false);
  NoteQuoteLinkAnswered();
  g_quoteLoginLapses.store(0);
}

bool TakeQuoteLoginAnswer(uint16_t code) {
  code = RequestSerial(code);
  QuoteLoginsAsked& asked = LoginsAsked();
  std::lock_guard<std::mutex> guard(asked.lock);
  if (auto at = std::find(asked.passedOver.begin(), asked.passedOver.end(), code);
      at != asked.passedOver.end()) {
    asked.passedOver.erase(at);
    foundation::logInfo("hqsocket: a login asked again answered (%u), the login had its answer",
                        code);
    return false;
  }
  // The first answer: those to the other logins sent for it would be the login's once more.
  if (!asked.again.empty()) {
    for (uint16_t other : asked.again)
      if (other != code) asked.passedOver.push_back(other);
    // (the login first sent, code 0, when a login asked again was answered before it)
    if (code != 0) asked.passedOver.push_back(0);
    asked.again.clear();
  }
  return true;
}

bool IsQuoteLinkAnswered() {
  return g_quoteLinkAnswered.load();
}

double QuoteLoginPatience(double seconds) {
  double patience = seconds;
  for (int i = g_quoteLoginLapses.load(); i > 0 && patience < kLongestQuoteLoginPatience; --i)
    patience *= kQuoteLoginPatienceGrowth;
  return std::min(patience, std::max(seconds, kLongestQuoteLoginPatience));
}

QuoteLoginLate AskQuoteLoginAgainIfLate(double seconds) {
  const double sent = g_quoteLoginSentAt.load();
  const double patience = QuoteLoginPatience(seconds);
  if (sent == 0 || foundation::Clock::now() - sent < patience) return QuoteLoginLate::kNo;
  double expected = sent;
  if (!g_quoteLoginSentAt.compare_exchange_strong(expected, 0.0)) return QuoteLoginLate::kNo;
  ++g_quoteLoginLapses;
  CSocket& quote = GetCoreSocket(CoreConnection::Quote);
  if (quote.NeedsConnect() == 0) {
    // The connection is up: a slow server's answer may come yet, and a new connection would
    // throw it away. The login is asked again beside it (the turn restarts the wait).
    foundation::logInfo("hqsocket: no answer to its login in %.1f s, asked again", patience);
    g_askQuoteLoginAgain.store(true);
    PushCenterSendQueue(nullptr, 0);
    return QuoteLoginLate::kAskedAgain;
  }
  // Closed under the login (on purpose, or by the server unnoticed): made again.
  foundation::logInfo("hqsocket: no answer to its login in %.1f s, connecting again", patience);
  quote.Close();
  g_quoteDropped.store(true);
  return QuoteLoginLate::kConnectAgain;
}

void NoteBytesReceived() {
  g_lastReceived.store(RealSeconds());
}

void NoteQuoteAnswered() {
  g_lastQuoteAnswer.store(foundation::Clock::now());
  NoteQuoteLinkAnswered();
}

double LastQuoteAnswerAt() {
  return g_lastQuoteAnswer.load();
}

bool IsAnswerAwaited(uint16_t code) {
  for (int i = 0; i < kConnectionCount; ++i)
    if (Sockets()[i].Awaits(code)) return true;
  return false;
}

int WithdrawQueuedRequest(uint16_t code) {
  int taken = 0;
  for (int i = 0; i < kConnectionCount; ++i) taken += Sockets()[i].WithdrawQueued(code);
  if (taken > 0)
    foundation::logInfo("request %u: withdrawn before it went out", RequestSerial(code));
  return taken;
}

namespace {

int WithdrawLoginsOf(CoreConnection which) {
  return GetCoreSocket(which).WithdrawQueuedIf(IsLoginChainHeader);
}

// Whether the packets of a turn (after its first `from` bytes) hold a quote login.
bool TurnHoldsQuoteLogin(const std::vector<uint8_t>& turn, size_t from,
                         const std::vector<int>& lengths) {
  size_t offset = from;
  for (int length : lengths) {
    if (length >= kPacketHeaderSize && offset + static_cast<size_t>(length) <= turn.size() &&
        IsQuoteLoginHeader(turn.data() + offset))
      return true;
    offset += static_cast<size_t>(length);
  }
  return false;
}

}  // namespace

int WithdrawQueuedLogins() {
  const int taken =
      WithdrawLoginsOf(CoreConnection::Authentication) + WithdrawLoginsOf(CoreConnection::Quote);
  if (taken > 0) foundation::logInfo("%d queued login(s) withdrawn", taken);
  return taken;
}

bool IsNetworkQuiet(double seconds) {
  if (RealSeconds() - g_lastReceived.load() < seconds) return false;
  for (int i = 0; i < kConnectionCount; ++i)
    if (Sockets()[i].HandOffWaiting() > 0 || Sockets()[i].BufferedBytes() > 0) return false;
  return true;
}

bool AreSendTurnsUnderWay() {
  return g_turnsUnderWay.load() > 0;
}

int RequestsAwaitingAnswer(double withinSeconds) {
  int awaited = 0;
  for (int i = 0; i < kConnectionCount; ++i) awaited += Sockets()[i].AwaitedAnswers(withinSeconds);
  return awaited;
}

void RunSendTurn(CoreConnection which, int childType) {
  if (State().stopping.load()) return;
  CSocket& connection = GetCoreSocket(which);
  std::vector<uint8_t> turn;
  if (connection.NeedsConnect()) {
    CDataIP* list = ListFor(which);
    int connected = list ? connection.Connect(*list, CallbackFor(which)) : CSocket::kConnectFailed;
    // A close from another thread (logout, a new login) ended the race on purpose: no failure
    // to report, and no second close that could cancel the connect of whoever closed it.
    if (connected == CSocket::kConnectCancelled) return;
    if (connected != CSocket::kConnected) {
      connection.Close();
      // Queued packets stay for the next turn, except the login this failure answers: the
      // user's next try queues a login of its own. A connect that carried no login (one reopened
      // in the background for a session in force) answers none: its record says so, and the
      // login screens leave the session as it is.
      if ((which == CoreConnection::Authentication || which == CoreConnection::Quote) &&
          !State().stopping.load()) {
        bool loginLost = WithdrawLoginsOf(which) > 0;
        if (which == CoreConnection::Quote && IsQuoteLoginAsked()) loginLost = true;
        if (which == CoreConnection::Quote && loginLost) SetQuoteLoginAsked(0);
        PostReceiveStatus("login", kReceiveStatusConnectFailed,
                          loginLost ? 0 : kBackgroundConnectPage);
        if (which == CoreConnection::Quote)
          CallAppHooksOnMain([](AppHooks& hooks) { hooks.quoteConnectFailed(); });
      }
      return;
    }
    // A new trade connection opens with its key exchange: what was queued for the one before is
    // no request it could read.
    if (which == CoreConnection::Trade) OpenFreshTradeConnection(connection);
    // (a login asked again is this one, on the new connection)
    if (which == CoreConnection::Quote) g_askQuoteLoginAgain.store(false);
    PutLoginInFront(which, childType, turn);
    if (!turn.empty()) connection.AwaitAnswerTo(turn.data(), static_cast<int>(turn.size()));
    // What the screens ask again is queued behind the login put in front here.
    if (which == CoreConnection::Quote && g_quoteDropped.exchange(false))
      CallAppHooksOnMain([](AppHooks& hooks) { hooks.quoteConnectionReopened(); });
  } else if (which == CoreConnection::Quote && g_askQuoteLoginAgain.exchange(false)) {
    // The login asked again goes first, with a code of its own (see TakeQuoteLoginAnswer).
    const uint16_t code = NextRequestCode(GlobalDataRequest());
    PutLoginInFront(which, childType, turn, code);
    if (!turn.empty()) {
      connection.AwaitAnswerTo(turn.data(), static_cast<int>(turn.size()));
      QuoteLoginsAsked& asked = LoginsAsked();
      std::lock_guard<std::mutex> guard(asked.lock);
      asked.again.push_back(code);
    }
  }
  // Everything queued goes out in this turn, in pieces of at most 8192 bytes. Only whole
  // packets are taken, and only while the connection is up: a Close from another thread
  // (logout, background, a test) between two takes leaves the rest queued for the next turn,
  // which connects again.
  // The requests of a session that ended while they waited (another user's login was accepted
  // since) are dropped here: every request goes out under a login in force when it is sent, the
  // session's or the login under way that is to replace it.
  const bool ownedByLogin = which == CoreConnection::Quote || which == CoreConnection::Message ||
                            which == CoreConnection::PriceAlert;
  CSocket::LoginsInForce inForce;
  if (ownedByLogin) inForce = {GetSessionUserName(), GetLoginUserName()};
  for (;;) {
    size_t front = turn.size();  // the login put in front, if any
    net::SocketPtr socket;
    std::vector<int> lengths;
    std::vector<CSocket::Login> logins;
    connection.TakeSendData(turn, CSocket::kSendPiece, socket, lengths,
                            ownedByLogin ? &inForce : nullptr, &logins);
    if (!socket || turn.empty()) break;
    if (which == CoreConnection::Trade) NoteTradeTurnSending(socket, turn, front, lengths);
    // A quote login going out (put in front, or queued by the login chain) is watched: one the
    // server takes and leaves unanswered is asked again (AskQuoteLoginAgainIfLate).
    const bool queuedLogin =
        which == CoreConnection::Quote && TurnHoldsQuoteLogin(turn, front, lengths);
    if (which == CoreConnection::Quote && (front > 0 || queuedLogin))
      g_quoteLoginSentAt.store(std::max(foundation::Clock::now(), 1e-9));
    if (queuedLogin) {
      // A new login of the chain: what an earlier one was asked again with answers that one.
      QuoteLoginsAsked& asked = LoginsAsked();
      std::lock_guard<std::mutex> guard(asked.lock);
      asked.passedOver.insert(asked.passedOver.end(), asked.again.begin(), asked.again.end());
      asked.again.clear();
    }
    int result = 0;
    for (size_t offset = 0; offset < turn.size() && result == 0; offset += CSocket::kSendPiece) {
      size_t piece = std::min<size_t>(CSocket::kSendPiece, turn.size() - offset);
      result = connection.SendData(socket, turn.data() + offset, static_cast<int>(piece));
    }
    if (result == 0) {
      turn.clear();
      continue;
    }
    if (connection.GetCFSocket() != socket) {
      // Closed under this send by someone else: the packets were in flight, not refused by the
      // server; they go back to the front of the queue for the next connection.
      connection.ReturnSendData(turn.data() + front, lengths, &logins);
    } else {
      foundation::logError("%s: send failed (%d), %d bytes of this turn dropped", connection.Name(),
                           result, static_cast<int>(turn.size() - front));
      connection.Close();
      NoteConnectionDropped(which);
    }
    break;
  }
  if (which == CoreConnection::Authentication || which == CoreConnection::Quote) {
    SetLastSendRecvTime(static_cast<int64_t>(foundation::Clock::wallNow()));
  }
}
