// Opening screens by class name, for screens no user path reaches and for scripts and tests:
// the application installs open() as the runner's open handler. A class may register how it is
// made and a set-up that applies the words of the open step before its view loads. A controller
// is pushed on the selected tab's navigation controller (or laid over the window when it asks),
// a view is laid over the top screen's view. Until the tab bar shows (the start-up login), the
// request waits and runs when it shows. Main thread.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Object.h"

namespace ScreenOpener {

using Args = std::vector<std::string>;

struct Entry {
  // Makes the object; empty: a new object of the registered class.
  std::function<std::shared_ptr<ui::Object>()> make;
  // Applies the words (before the view loads); may be empty.
  std::function<void(ui::Object& object, const Args& args)> setup;
  // A controller whose view is laid over the whole window instead of being pushed.
  bool overWindow = false;
};

// Replaces an earlier entry of the same name.
void registerScreen(const std::string& className, Entry entry);
// Forgets every entry and waiting request (tests).
void reset();

// Opens the named screen: true when it was opened, or queued until the tab bar shows. An
// unknown class logs a line and opens nothing.
bool open(const std::string& className, const Args& args);
// Runs the requests that waited for the tab bar (the application calls it once the bar shows).
void openPending();
// Requests still waiting.
size_t pendingCount();

// --- Switching users on one device (the walker's "open SwitchUser USER [PASSWORD]") ----------
// The step logs in as USER ("guest": an empty name) through the application's own re-login
// (the login overlay over the running tab bar), as a forced re-login does. From the first switch
// on, the window declares the screen invariant "user data": each user's data the client held
// when the walk left that user (the snapshots below) is what it holds once it is that user again
// and the login has settled (the user's quote login accepted, the watch list handed to them, the
// login overlay gone); another user's list shown instead, or an edit of the user's lost, fails
// it, and so does a check (below) that finds another user's data shown.
inline constexpr char kSwitchUserStep[] = "SwitchUser";
// Seconds of the clock after a switch before its user's data is judged (the login chain, the
// watch list's download).
inline constexpr double kSwitchSettleSeconds = 3;
// A piece of a user's data as text, compared as a whole (the watch list: its codes in order).
// Registered by the folders that hold the data; the watch list is registered from the start. An
// empty text says the piece is not known now (the watch list offered at a change of user, until
// the server answers): it is not judged, and what was known of it before is kept.
void addUserDataSnapshot(const std::string& name, std::function<std::string()> snapshot);
// The same, judged by `holds(held, now)` instead of equality: data that may grow while the user is
// away (mail that keeps arriving) holds when what was held is still there.
using UserDataHolds = std::function<bool(const std::string& held, const std::string& now)>;
void addUserDataSnapshot(const std::string& name, std::function<std::string()> snapshot,
                         UserDataHolds holds);
// A check of what the client shows now as the login user's, asked with every judgement once the
// user's login has settled: its text names another user's data shown in its place (empty while it
// holds), whatever was held before.
void addUserDataCheck(const std::string& name, std::function<std::string()> check);
// A switch to `user` begins now ("" the guest): what the user leaving holds is kept for them.
void noteUserSwitch(const std::string& user);
// The judgement of the invariant, for the user logged in now (tests drive it); empty while it
// holds.
std::string userDataFailure();
// Forgets the users' data, the checks and the snapshots but the watch list's (tests).
void resetUserData();

}  // namespace ScreenOpener
