// The session as every screen shows it: who is in it and whether its quote connection is up.
// One source for the account screen's status line, the settings menu's account row and the
// message tab's badge, so that they never tell two states at once.
//
// The state changes on the network threads (a connection that goes or comes back) and on the
// main thread (a login, a logout). Each change is told once, on the main thread, under
// kSessionChangedNotification (no object, no userInfo); the displays read Session() then.
//
//   ui::Observe(this, kSessionChangedNotification, &Screen::showSession);
//   void Screen::showSession(const foundation::Notification&) { label->setText(
//       SessionStatusLine(Session())); }
#pragma once

#include <string>

inline constexpr char kSessionChangedNotification[] = "SessionChanged";

struct SessionSnapshot {
  // A login the quote server accepted is in force (its rights arrived), for `user` ("" for a
  // guest). It stays in force while the connection is down: only the user's own act (a logout,
  // another login that succeeds), a refusal of the login or the server's forced logout ends it.
  bool loggedIn = false;
  std::string user;
  // The session's quote connection is up and its server answered on it.
  bool online = false;
  // A login is under way (one at a time, see BeginLogin), for `next` ("" a guest's). Until it is
  // accepted the session above stays the one in force: a user's session stays shown while
  // another user's login runs; a guest's login (a logout, 游客登录) ends a user's at once.
  bool loggingIn = false;
  std::string next;

  bool operator==(const SessionSnapshot&) const = default;
};

// The state as it stands now (any thread).
SessionSnapshot CurrentSession();
// Main thread: the state now; when it differs from what was told last, it is told first
// (kSessionChangedNotification, posted synchronously), so that every display shows the same.
SessionSnapshot Session();
// Main thread: what was told last (what every display that follows the notification shows).
// Changes nothing.
const SessionSnapshot& ToldSession();
// Any thread: the state may have changed; it is compared and told on the main thread.
void NoteSessionMaybeChanged();

// One login at a time (main thread). A login begun by `owner` for `user`: false, and nothing
// changes, while another owner's login is under way (a screen that did not begin it shows it
// and offers no login of its own). The same owner may begin again (its login restarted, or
// another session brought back in its place).
bool BeginLogin(const void* owner, const std::string& user);
// The application's own login (its login overlay) replaces whatever login was under way: the
// earlier owner's answers are no longer its own.
void TakeOverLogin(const void* owner, const std::string& user);
// The owner's login ended (accepted, refused, unanswered, given up). Another owner's: nothing.
void EndLogin(const void* owner);
// Who began the login under way (null when none).
const void* LoginOwner();
// When a login last ended (foundation::Clock::now; 0 when none has): what the screens dropped
// while it ran they ask again from then on.
double LoginEndedAt();

// The account screen's status line: "登录状态: NAME 在线" (a guest: "游客"), "... 离线" while
// the session's connection is down, "登录状态: 未登录" with no session; while a login runs,
// the session in force and the login: "登录状态: NAME，正在登录 NEXT" ("..., 正在登录" when the
// login is the session's own, brought back after another failed).
std::string SessionStatusLine(const SessionSnapshot& session);
// The settings menu's account row: the user name, "游客", or "未登录".
std::string SessionAccountRowText(const SessionSnapshot& session);
