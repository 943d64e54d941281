#include "core/SessionState.h"

#include <atomic>
#include <memory>

#include "core/CoreState.h"
#include "core/NetworkThreads.h"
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

}  // namespace

SessionSnapshot CurrentSession() {
  SessionSnapshot now;
  now.loggedIn = IsLoggedIn() != 0;
  // The user whose login was accepted: a login under way (another user's name typed and sent)
  // is not the session until it is answered.
  now.user = now.loggedIn ? GetSessionUserName() : std::string();
  now.online = now.loggedIn && GetCoreSocket(CoreConnection::Quote).NeedsConnect() == 0;
  return now;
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
  if (!session.loggedIn) return "登录状态: 未登录";
  const std::string who = session.user.empty() ? std::string("游客") : session.user;
  return foundation::format("登录状态: %s %s", who.c_str(), session.online ? "在线" : "离线");
}

std::string SessionAccountRowText(const SessionSnapshot& session) {
  if (!session.loggedIn) return "未登录";
  return session.user.empty() ? std::string("游客") : session.user;
}
