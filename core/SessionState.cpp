#include "core/SessionState.h"

#include <atomic>
#include <memory>
#include <mutex>

#include "core/CoreState.h"
#include "core/NetworkThreads.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"

namespace {

// Main thread only.
SessionSnapshot& Told() {
  static SessionSnapshot told;
  return told;
}

// One comparison queued at a time: a burst of changes is told once.
std::atomic<bool> g_checkQueued{false};

// Lets the next change queue a check again, also when the queued one is dropped unrun (a main
// loop that ended): a check lost for good would leave every display behind.
struct QueuedSessionCheck {
  ~QueuedSessionCheck() { g_checkQueued.store(false); }
};

std::atomic<double> g_loginEndedAt{0};

// The login under way. Main thread only (begun and ended there); read by CurrentSession,
// which other threads call too, under its lock.
struct LoginUnderWay {
  std::mutex mutex;
  const void* owner = nullptr;
  std::string user;
  // A session was in force when the login began: it stays shown until the login is accepted.
  bool sessionBefore = false;
};

LoginUnderWay& Login() {
  static LoginUnderWay login;
  return login;
}

}  // namespace

SessionSnapshot CurrentSession() {
  SessionSnapshot now;
  bool sessionBefore = false;
  {
    LoginUnderWay& login = Login();
    std::lock_guard<std::mutex> hold(login.mutex);
    now.loggingIn = login.owner != nullptr;
    if (now.loggingIn) now.next = login.user;
    sessionBefore = login.sessionBefore;
  }
  // The user whose login was accepted: a login under way (another user's name typed and sent)
  // is not the session until it is answered. Its chain clears the logged-in flag on the way
  // (the broker logout's answer, the reset before the authentication login): the session it is
  // to replace is still the one every screen shows meanwhile, offline. A guest's login begun
  // over a user's session (a logout, 游客登录) ends that session at once.
  const std::string sessionUser = GetSessionUserName();
  const bool userLeaves = now.loggingIn && now.next.empty() && !sessionUser.empty();
  const bool kept = now.loggingIn && sessionBefore && !userLeaves;
  now.loggedIn = (IsLoggedIn() != 0 && !userLeaves) || kept;
  now.user = now.loggedIn ? sessionUser : std::string();
  // Online once the server answered on the connection now up: one that takes it and never
  // answers (a stopped server) is no session online.
  now.online = now.loggedIn && IsLoggedIn() != 0 &&
               GetCoreSocket(CoreConnection::Quote).NeedsConnect() == 0 && IsQuoteLinkAnswered();
  return now;
}

bool BeginLogin(const void* owner, const std::string& user) {
  if (!owner) return false;
  {
    LoginUnderWay& login = Login();
    std::lock_guard<std::mutex> hold(login.mutex);
    if (login.owner && login.owner != owner) return false;
    if (!login.owner) login.sessionBefore = IsLoggedIn() != 0;
    login.owner = owner;
    login.user = user;
  }
  Session();
  return true;
}

void TakeOverLogin(const void* owner, const std::string& user) {
  if (!owner) return;
  {
    LoginUnderWay& login = Login();
    std::lock_guard<std::mutex> hold(login.mutex);
    if (!login.owner) login.sessionBefore = IsLoggedIn() != 0;
    login.owner = owner;
    login.user = user;
  }
  Session();
}

void EndLogin(const void* owner) {
  {
    LoginUnderWay& login = Login();
    std::lock_guard<std::mutex> hold(login.mutex);
    if (!owner || login.owner != owner) return;
    login.owner = nullptr;
    login.user.clear();
    login.sessionBefore = false;
  }
  g_loginEndedAt.store(foundation::Clock::now());
  Session();
}

double LoginEndedAt() {
  return g_loginEndedAt.load();
}

const void* LoginOwner() {
  LoginUnderWay& login = Login();
  std::lock_guard<std::mutex> hold(login.mutex);
  return login.owner;
}

SessionSnapshot Session() {
  SessionSnapshot now = CurrentSession();
  if (!(now == Told())) {
    Told() = now;
    foundation::NotificationCenter::defaultCenter().post(kSessionChangedNotification);
  }
  return now;
}

const SessionSnapshot& ToldSession() {
  return Told();
}

void NoteSessionMaybeChanged() {
  if (g_checkQueued.exchange(true)) return;
  auto queued = std::make_shared<QueuedSessionCheck>();
  foundation::RunLoop::main()->perform([queued] {
    g_checkQueued.store(false);
    Session();
  });
}

std::string SessionStatusLine(const SessionSnapshot& session) {
  const std::string who = !session.loggedIn       ? std::string("未登录")
                          : session.user.empty() ? std::string("游客")
                                                 : session.user;
  if (session.loggingIn) {
    // (the session's own login again: a failed login's session brought back)
    if (session.loggedIn && session.next == session.user)
      return foundation::format("登录状态: %s，正在登录", who.c_str());
    const std::string next = session.next.empty() ? std::string("游客") : session.next;
    return foundation::format("登录状态: %s，正在登录 %s", who.c_str(), next.c_str());
  }
  if (!session.loggedIn) return "登录状态: 未登录";
  return foundation::format("登录状态: %s %s", who.c_str(), session.online ? "在线" : "离线");
}

std::string SessionAccountRowText(const SessionSnapshot& session) {
  if (!session.loggedIn) return "未登录";
  return session.user.empty() ? std::string("游客") : session.user;
}
