// The core's login state as the login answers leave it, for tests that start from a session or
// from none without going through a server.
#pragma once

#include "core/CoreState.h"

namespace sessiontest {

// A login of `user` the server accepted: the user is the session's, whose data the screens show
// and the requests name.
inline void AcceptedLogin(const char* user, const char* password = "p") {
  SetLoginInfo(user, password);
  SetLoggedIn(1);
}

// No login and no session user, as a fresh client has.
inline void NoLogin() {
  SetLoginInfo("", "");
  SetLoggedIn(1);
  SetLoggedIn(0);
}

}  // namespace sessiontest
