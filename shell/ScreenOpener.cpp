#include "shell/ScreenOpener.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <utility>

#include "core/CoreState.h"
#include "core/SelfStock.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "shell/Extend.h"
#include "shell/FunctionRights.h"
#include "shell/LoginShowView.h"
#include "shell/VerdanAppDelegate.h"

namespace ScreenOpener {

namespace {

struct State {
  std::map<std::string, Entry> entries;
  std::vector<std::pair<std::string, Args>> pending;
};

State& state() {
  static State s;
  return s;
}

// What the switch-users walk knows of each user's data.
struct Snapshotted {
  std::string name;
  std::function<std::string()> take;
  UserDataHolds holds;  // empty: equal texts
};

struct UserData {
  std::vector<Snapshotted> snapshots;
  std::vector<std::pair<std::string, std::function<std::string()>>> checks;
  // The data each user held when last seen settled, by user name ("" the device's guest).
  std::map<std::string, std::vector<std::string>> held;
  bool switching = false;  // a switch waits to be judged
  std::string switchedTo;  // its user
  double switchedAt = 0;   // its clock
  bool settled = false;    // the user logged in now is known and judged
  std::string user;        // that user
  // The user a switch left with their data kept, while the watch list is still theirs (the
  // new user's login not yet answered): an edit then is theirs.
  std::optional<std::string> leaving;
  // The session's user when the switch began: until another login is accepted the screens
  // show that user's data only.
  std::string sessionAtSwitch;
  // The session became the followed user's without a switch: only their watch list is followed
  // (the other pieces, such as the mail, are not known to have followed the session).
  bool listOnly = false;
  bool declared = false;  // the window's invariant is declared
};

std::string WatchListText() {
  // Emptied and offered at a change of user: the user's list is the server's answer, not known
  // until it came.
  if (SelfStock_IsOffered()) return {};
  std::string text;
  for (int i = 0; i < SelfStock_GetCount(); ++i) {
    const tagCodeItem* item = SelfStock_GetItem(i);
    if (!item) continue;
    if (!text.empty()) text += ' ';
    text += std::to_string(item->market) + ":" +
            std::string(item->code, strnlen(item->code, sizeof item->code));
  }
  return "[" + text + "]";
}

// The watch list held now is `user`'s (the last quote login handed it to them).
bool ListIsTheSessionUsers(const std::string& user) {
  return user.compare(0, kSelfStockNameSize, SelfStock_GetLoginUser()) == 0;
}

UserData& userData() {
  static UserData d = [] {
    UserData fresh;
    fresh.snapshots.push_back({"watch list", WatchListText, {}});
    return fresh;
  }();
  return d;
}

std::vector<std::string> Snapshot() {
  std::vector<std::string> out;
  for (const auto& piece : userData().snapshots) out.push_back(piece.take());
  return out;
}

std::string Shown(const std::string& user);

// The first check that finds another user's data shown as `user`'s.
std::string CheckFailure(const std::string& user) {
  for (const auto& [name, check] : userData().checks) {
    const std::string found = check();
    if (!found.empty()) return Shown(user) + "'s " + name + ": " + found;
  }
  return {};
}

// What the user holds now, over what was known of them: a piece not known now (empty) keeps its
// earlier value.
void Remember(std::vector<std::string>& held, const std::vector<std::string>& now) {
  held.resize(std::max(held.size(), now.size()));
  for (size_t i = 0; i < now.size(); ++i)
    if (!now[i].empty()) held[i] = now[i];
}

// What `user` holds now is what the walk knows of them.
void Follow(UserData& d, const std::string& user) {
  if (!d.listOnly) {
    Remember(d.held[user], Snapshot());
    return;
  }
  std::vector<std::string>& held = d.held[user];
  held.resize(d.snapshots.size());
  if (std::string list = WatchListText(); !list.empty()) held[0] = std::move(list);
}

std::string Shown(const std::string& user) {
  return user.empty() ? std::string("the guest") : user;
}

// "open SwitchUser USER [PASSWORD]": the application's re-login with that user's account.
bool SwitchUser(VerdanAppDelegate& app, const Args& args) {
  const std::string user = args.empty() || args[0] == "guest" ? "" : args[0];
  const std::string password = user.empty() ? "" : (args.size() > 1 ? args[1] : "");
  noteUserSwitch(user);
  UserData& d = userData();
  if (!d.declared && app.window()) {
    d.declared = true;
    ui::addScreenInvariant(*app.window(), "user data", [] { return userDataFailure(); });
  }
  foundation::logInfo("switch to %s", Shown(user).c_str());
  SetLoginInfo(user.c_str(), password.c_str());
  app.SwitchToLogin(true);
  return true;
}

bool TabBarShown(VerdanAppDelegate& app) {
  auto* tabs = app.tabBarController();
  if (!tabs || !tabs->isViewLoaded() || !tabs->view()->window()) return false;
  return !(app.loginShowView() && app.loginShowView()->window());
}

std::string Joined(const std::string& className, const Args& args) {
  std::string line = className;
  for (const auto& arg : args) line += " " + arg;
  return line;
}

bool OpenNow(VerdanAppDelegate& app, const std::string& className, const Args& args) {
  // The function's guard holds here as on every other path: refused, as a tap would be.
  if (!FunctionRights::allows(className)) {
    foundation::logInfo("open %s: refused, the session lacks %s", className.c_str(),
                        FunctionRights::missing(className).c_str());
    FunctionRights::refuse(className, app.refusalDelegate(), app.refusalTag());
    return true;
  }
  const auto found = state().entries.find(className);
  const Entry* entry = found == state().entries.end() ? nullptr : &found->second;
  std::shared_ptr<ui::Object> object =
      entry && entry->make ? entry->make() : Extend::produceObject(className);
  if (!object) {
    foundation::logError("open %s: no screen made", Joined(className, args).c_str());
    return false;
  }
  if (entry && entry->setup) entry->setup(*object, args);
  ui::NavigationController* navigation =
      app.getTabBarNavigationController(app.tabBarController()->selectedIndex());
  if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(object)) {
    if (entry && entry->overWindow) {
      if (!app.window()) return false;
      if (controller->view()->superview()) controller->view()->removeFromSuperview();
      app.window()->addSubview(controller->viewShared());
      foundation::logInfo("open %s: over the window", className.c_str());
      return true;
    }
    if (!navigation) {
      foundation::logError("open %s: no navigation controller", className.c_str());
      return false;
    }
    FunctionRights::watch(controller, className);
    navigation->pushViewController(controller, false);
    foundation::logInfo("open %s: pushed", className.c_str());
    return true;
  }
  if (auto view = std::dynamic_pointer_cast<ui::View>(object)) {
    ui::ViewController* top = navigation ? navigation->topViewController() : nullptr;
    if (!top) {
      foundation::logError("open %s: no screen to lay it over", className.c_str());
      return false;
    }
    top->view()->addSubview(view);
    foundation::logInfo("open %s: over %s", className.c_str(), "the top screen");
    return true;
  }
  foundation::logError("open %s: neither a screen nor a view", className.c_str());
  return false;
}

}  // namespace

void registerScreen(const std::string& className, Entry entry) {
  state().entries[className] = std::move(entry);
}

void reset() {
  state().entries.clear();
  state().pending.clear();
}

bool open(const std::string& className, const Args& args) {
  if (className == kSwitchUserStep) {
    auto* app = VerdanAppDelegate::sharedAppDelegate();
    if (!app || !app->tabBarController()) {
      foundation::logError("open %s: the application is not running", className.c_str());
      return false;
    }
    return SwitchUser(*app, args);
  }
  const bool known =
      state().entries.count(className) != 0 || ui::ClassRegistry::shared().contains(className);
  if (!known) {
    foundation::logError("open %s: no class of that name", className.c_str());
    return false;
  }
  auto* app = VerdanAppDelegate::sharedAppDelegate();
  if (!app || !app->tabBarController()) {
    foundation::logError("open %s: the application is not running", className.c_str());
    return false;
  }
  if (!TabBarShown(*app)) {
    state().pending.emplace_back(className, args);
    foundation::logInfo("open %s: after the login", className.c_str());
    return true;
  }
  return OpenNow(*app, className, args);
}

void openPending() {
  auto* app = VerdanAppDelegate::sharedAppDelegate();
  if (!app || !app->tabBarController()) return;
  auto waiting = std::move(state().pending);
  state().pending.clear();
  for (const auto& [className, args] : waiting) OpenNow(*app, className, args);
}

size_t pendingCount() {
  return state().pending.size();
}

void addUserDataSnapshot(const std::string& name, std::function<std::string()> snapshot) {
  userData().snapshots.push_back({name, std::move(snapshot), {}});
}

void addUserDataSnapshot(const std::string& name, std::function<std::string()> snapshot,
                         UserDataHolds holds) {
  userData().snapshots.push_back({name, std::move(snapshot), std::move(holds)});
}

void addUserDataCheck(const std::string& name, std::function<std::string()> check) {
  userData().checks.emplace_back(name, std::move(check));
}

void noteUserSwitch(const std::string& user) {
  UserData& d = userData();
  // What the user leaving held, as the walk saw it last.
  d.leaving.reset();
  if (d.settled && !d.switching && d.user == GetLoginUserName() && IsLoggedIn() &&
      GetSessionUserName() == d.user && ListIsTheSessionUsers(d.user)) {
    Follow(d, d.user);
    d.leaving = d.user;
    foundation::logInfo("user data: %s left with the watch list %s", Shown(d.user).c_str(),
                        d.held[d.user][0].c_str());
  } else if (!d.user.empty() || d.settled) {
    foundation::logInfo("user data: %s left unsettled, what was seen before is kept",
                        Shown(d.user).c_str());
  }
  d.listOnly = false;
  d.switching = true;
  d.switchedTo = user;
  d.sessionAtSwitch = GetSessionUserName();
  d.switchedAt = foundation::Clock::now();
  d.settled = false;
}

void resetUserData() {
  UserData& d = userData();
  d.snapshots.resize(1);
  d.checks.clear();
  d.held.clear();
  d.switching = d.settled = false;
  d.user.clear();
  d.leaving.reset();
  d.switchedTo.clear();
  d.sessionAtSwitch.clear();
  d.listOnly = false;
}

std::string userDataFailure() {
  UserData& d = userData();
  const std::string now = GetLoginUserName();
  // The session is the user's once their login was answered: until then the session in force is
  // still the user's before (the login in progress only names the next), and so is the list.
  // The login overlay still up: the login has not ended for the screens (they reload the new
  // user's data when it ends, "relogin").
  auto* app = VerdanAppDelegate::sharedAppDelegate();
  const bool overlay = app && app->loginShowView() && app->loginShowView()->window();
  const bool in = IsLoggedIn() != 0 && GetSessionUserName() == now && !overlay &&
                  now.compare(0, kSelfStockNameSize, SelfStock_GetLoginUser()) == 0;
  if (d.switching) {
    // Until another login is accepted, nothing the screens show may be of a user whose login
    // the server has not accepted: they are judged against the session in force meanwhile
    // (the login overlay up, the screens lie under it and are not judged).
    if (!overlay && GetSessionUserName() == d.sessionAtSwitch) {
      if (std::string shownWrong = CheckFailure(GetSessionUserName()); !shownWrong.empty())
        return "during the switch to " + Shown(d.switchedTo) + ", " + shownWrong;
    }
    // Until the new user's login is answered the list is still the user's the walk left, and an
    // edit of it then (a confirmation asked before the switch, answered after) is theirs.
    // (A login begun over the guest's session ends it on the wire meanwhile, not for the data.)
    if (d.leaving && GetSessionUserName() == *d.leaving && ListIsTheSessionUsers(*d.leaving)) {
      const std::string list = WatchListText();
      std::string& held = d.held[*d.leaving][0];
      if (!list.empty() && list != held) {
        foundation::logInfo("user data: %s's watch list is %s before the switch ends",
                            Shown(*d.leaving).c_str(), list.c_str());
        held = list;
      }
    } else {
      d.leaving.reset();
    }
    if (foundation::Clock::now() - d.switchedAt < kSwitchSettleSeconds) return {};
    if (now != d.switchedTo && in) {
      // A login the server failed, and the session settled as another user (the overlay's
      // fallback to the guest): not judged, but followed from here on, since what they edit now
      // is theirs.
      d.switching = false;
      d.settled = true;
      d.user = now;
      Remember(d.held[now], Snapshot());
      foundation::logInfo("user data: the switch to %s ended as %s, followed from here",
                          Shown(d.switchedTo).c_str(), Shown(now).c_str());
      return {};
    }
    if (!in) {
      // A login still under way, or stalled: not judged until the session settles.
      if (foundation::Clock::now() - d.switchedAt > 60) d.switching = false;
      return {};
    }
    d.switching = false;
    d.settled = true;
    d.user = now;
    const std::vector<std::string> shown = Snapshot();
    const auto before = d.held.find(now);
    std::string failure;
    if (before != d.held.end()) {
      for (size_t i = 0; i < shown.size() && i < before->second.size(); ++i) {
        // Not known on one side (an offer the server has not answered yet): not judged.
        if (shown[i].empty() || before->second[i].empty()) continue;
        const UserDataHolds& holds = d.snapshots[i].holds;
        if (holds ? holds(before->second[i], shown[i]) : shown[i] == before->second[i]) continue;
        failure = Shown(now) + "'s " + d.snapshots[i].name + " was " + before->second[i] +
                  " when the walk left " + Shown(now) + ", it is " + shown[i] +
                  " once logged in again";
        break;
      }
    }
    Remember(d.held[now], shown);
    if (failure.empty()) failure = CheckFailure(now);
    return failure;
  }
  // The user's own edits between switches are theirs. A session that became someone else's
  // without a switch (a login on the account screen, 游客登录 on the alert of a login that failed
  // before) is that user's from then on: the list they edit is theirs, so it is followed as well
  // (not judged: no switch of the walk's led there, and nothing else of theirs is known).
  if (d.settled) {
    if (!in) {
      // Another login under way: the list is still the session's, and an edit of it theirs.
      const std::string session = GetSessionUserName();
      if (session == d.user && ListIsTheSessionUsers(session)) Follow(d, session);
      return {};
    }
    if (now != d.user) {
      foundation::logInfo("user data: the session is %s's without a switch, its list followed",
                          Shown(now).c_str());
      d.user = now;
      d.listOnly = true;
      d.held[now].assign(d.snapshots.size(), std::string());
    }
    Follow(d, now);
    return d.listOnly ? std::string() : CheckFailure(now);
  }
  return {};
}

}  // namespace ScreenOpener
