// The watch list while another user's login runs (its authentication answer held back by the
// server): the rows stay the session's list, a stock added meanwhile among them, and the page
// is asked again once the login ends.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/CoreState.h"
#include "core/MessageTypes.h"
#include "core/SelfStock.h"
#include "core/SessionState.h"
#include "platform/ui/AlertView.h"
#include "shell/SelfStockUpload.h"
#include "tests/shell/ScreenStandIns.h"
#include "tests/shell/StartupTestSupport.h"
#include "testserver/Market.h"
#include "watchlist/SelfStockController.h"

namespace {

using testserver::Fault;
using testserver::RequestKind;
using testserver::Role;

class WatchListLoginUnderWay : public startuptest::StartupTest {
 protected:
  void TearDown() override {
    EndLogin(&owner_);
    if (server) {
      server->clearFaults();
      server->releaseHeld(Role::Auth);
    }
    StartupTest::TearDown();
    startuptest::ForgetTheDevicesUsers();
  }
  SelfStockController* Screen() {
    return dynamic_cast<SelfStockController*>(app->viewControllerInTabBar(kSlotSelfStock));
  }
  bool RunUntil(const std::function<bool()>& done, double seconds = 20) {
    for (double t = 0; t < seconds; t += 0.1) {
      if (pump(done, 0.02)) return true;
      advance(0.1);
    }
    return done();
  }
  // Every row shown is a stock of the stored list, and the list's count is the title's.
  static bool RowsAreTheStoredList(SelfStockController& screen) {
    if (screen.stockNum() == 0 || screen.totalNum() != SelfStock_GetCount()) return false;
    for (int r = 0; r < screen.stockNum(); ++r)
      if (!SelfStock_Contains(screen.row(r).market, screen.row(r).code)) return false;
    return true;
  }
  static bool Shows(SelfStockController& screen, const tagCodeItem& item) {
    for (int r = 0; r < screen.stockNum(); ++r)
      if (screen.row(r).market == item.market &&
          std::strncmp(screen.row(r).code, item.code, sizeof item.code) == 0)
        return true;
    return false;
  }
  // The account screen's user login as it stands between the logout's answer and the
  // authentication answer: the session's connections closed, the next user's name stored.
  void BeginLoginOf(const char* user, const char* password) {
    ASSERT_TRUE(BeginLogin(&owner_, user));
    ResetAllCoreState();
    SetLoggedIn(0);
    SetLoginInfo(user, password);
    app->DoRenZhengLogin(false);
  }
  char owner_ = 0;
};

TEST_F(WatchListLoginUnderWay, TheRowsStayTheSessionsListUntilTheLoginEnds) {
  Launch([] { SetLoginInfo("zhang3", "123456"); });
  ASSERT_TRUE(LoggedInAndShown());
  Settle();
  ui::AlertView::dismissAll();
  SelfStockController* screen = Screen();
  ASSERT_NE(screen, nullptr);
  ASSERT_TRUE(RunUntil([&] { return screen->holdsCurrentAnswer() && RowsAreTheStoredList(*screen); }));
  const int count = SelfStock_GetCount();
  ASSERT_GT(count, 0);
  const std::string title = screen->title();

  server->setFault(Role::Auth, RequestKind{kMainTypeLogin, LoginChild::kLoginRZ}, Fault::Hold, 1);
  BeginLoginOf("li4", "654321");
  // The page asked again meanwhile (its renewal, the screen shown again) shows zhang3's list.
  screen->doSomeWhenWillAppear();
  for (int i = 0; i < 30; ++i) advance(0.1), pump([] { return false; }, 0.02);
  EXPECT_EQ(screen->title(), title);
  EXPECT_TRUE(RowsAreTheStoredList(*screen)) << screen->title();

  // A stock added meanwhile (as the search screen adds it) is among the rows and stays there.
  tagCodeItem added{};
  added.market = 1;
  added.zqlb = 2;
  for (const char* code : {"600000", "600519", "601318", "600030", "601398"}) {
    std::memcpy(added.code, code, 6);
    if (!SelfStock_Contains(added.market, added.code)) break;
  }
  ASSERT_FALSE(SelfStock_Contains(added.market, added.code));
  ASSERT_TRUE(SelfStock_Add(added.market, added.code, added.zqlb));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  screen->doSomeWhenWillAppear();
  for (int i = 0; i < 30; ++i) advance(0.1), pump([] { return false; }, 0.02);
  EXPECT_EQ(screen->totalNum(), count + 1) << screen->title();
  EXPECT_TRUE(Shows(*screen, added) || screen->totalNum() > 10);

  // The login ends accepted: the rows are li4's list from then on, asked of the server.
  server->releaseHeld(Role::Auth);
  ASSERT_TRUE(RunUntil([] { return GetSessionUserName() == "li4" && IsLoggedIn(); }));
  const size_t asked = server->receivedRequests(Role::Quote).size();
  EndLogin(&owner_);
  EXPECT_TRUE(RunUntil([&] { return server->receivedRequests(Role::Quote).size() > asked; }));
  EXPECT_TRUE(RunUntil([&] {
    return SelfStock_GetLoginUser() == "li4" && screen->holdsCurrentAnswer() &&
           !Shows(*screen, added);
  }));
}

}  // namespace
