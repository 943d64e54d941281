// Users switching on one device against the test server, through the application's own re-login
// (the walk's "open SwitchUser USER PASSWORD"): each user finds their own watch list again, an
// edit made just before a switch (its upload not yet sent) reaches the server under its own user
// when they come back, and no list is ever stored on the server as another user's.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CoreState.h"
#include "core/MessageTypes.h"
#include "core/SelfStock.h"
#include "core/SendQueues.h"
#include "shell/ScreenOpener.h"
#include "shell/SelfStockUpload.h"
#include "tests/shell/StartupTestSupport.h"

namespace {

using startuptest::StartupTest;

class UserSwitchWireTest : public StartupTest {
 protected:
  void TearDown() override {
    ScreenOpener::resetUserData();
    StartupTest::TearDown();
    startuptest::ForgetTheDevicesUsers();
  }
  // "[m:code ...]" of the list the client holds.
  static std::string Held() {
    std::string text;
    for (int i = 0; i < SelfStock_GetCount(); ++i) {
      const tagCodeItem* item = SelfStock_GetItem(i);
      text += (text.empty() ? "" : " ") + std::to_string(item->market) + ":" +
              std::string(item->code, strnlen(item->code, sizeof item->code));
    }
    return "[" + text + "]";
  }
  // The login of `user` has settled: the session, the list handed to it and its upload answered.
  bool Settled(const std::string& user) {
    return WaitFor([&] {
      advance(0.05);
      return IsLoggedIn() && GetLoginUserName() == user && SelfStock_GetLoginUser() == user &&
             SelfStock_GetUploadState() == 1 && !SelfStock_IsDirty() && TabBarShown() &&
             !OverlayShown();
    });
  }
  bool SwitchTo(const std::string& user, const std::string& password) {
    EXPECT_TRUE(ScreenOpener::open(ScreenOpener::kSwitchUserStep,
                                   {user.empty() ? "guest" : user, password}));
    return Settled(user);
  }
  // An edit of the list as the screens make it: stored, stamped, its upload 3 s later.
  void Edit(int market, const char* code) {
    ASSERT_TRUE(SelfStock_Add(market, code, 1));
    SelfStock_StampNow();
    SelfStock_SetDirty(1);
    app->startTimerForUpload();
  }
};

TEST_F(UserSwitchWireTest, EachUserFindsTheirOwnListAndAnEditBeforeASwitchIsKept) {
  Launch();
  ASSERT_TRUE(Settled(""));
  server->storeWatchList("zhang3", "01600036", 20261201, 93000);
  server->storeWatchList("li4", "02000002", 20261201, 93000);

  // The guest edits and, before the upload goes, zhang3 logs in: zhang3 sees zhang3's list.
  Edit(3, "00005");
  const std::string guests = Held();
  ASSERT_TRUE(SwitchTo("zhang3", "123456"));
  EXPECT_EQ(Held(), "[1:600036]");

  // The same for zhang3's edit, with li4 next.
  Edit(1, "600000");
  ASSERT_TRUE(SwitchTo("li4", "654321"));
  EXPECT_EQ(Held(), "[2:000002]");
  EXPECT_EQ(server->watchListText("li4"), "02000002");

  // zhang3 is back: the edit is there and on the server, as zhang3's.
  ASSERT_TRUE(SwitchTo("zhang3", "123456"));
  EXPECT_EQ(Held(), "[1:600036 1:600000]");
  EXPECT_EQ(server->watchListText("zhang3"), "01600036,01600000");

  // And the guest finds the device's list with its edit, never zhang3's.
  ASSERT_TRUE(SwitchTo("", ""));
  EXPECT_EQ(Held(), guests);
  EXPECT_EQ(server->watchListText("li4"), "02000002");
  EXPECT_EQ(server->watchListText("zhang3"), "01600036,01600000");
}

// The edit's upload comes due while the next user's login is under way (its quote login held
// back by the server): the list, still zhang3's, is not uploaded under li4's name, where the
// server would store it as li4's. It reaches the server as zhang3's when zhang3 is back.
TEST_F(UserSwitchWireTest, AnUploadDueDuringASwitchIsNotSentUnderTheNextLogin) {
  Launch();
  ASSERT_TRUE(Settled(""));
  server->storeWatchList("zhang3", "01600036", 20261201, 93000);
  server->storeWatchList("li4", "02000002", 20261201, 93000);
  ASSERT_TRUE(SwitchTo("zhang3", "123456"));

  const auto quoteLogins = [&] {
    size_t n = 0;
    for (const auto& r : server->receivedRequests(testserver::Role::Quote))
      n += r.header.MainType == kMainTypeLogin && r.header.ChildType == LoginChild::kLoginHQ;
    return n;
  };
  const size_t before = quoteLogins();
  server->setFault(testserver::Role::Quote,
                   testserver::RequestKind{kMainTypeLogin, LoginChild::kLoginHQ},
                   testserver::Fault::Hold, 1);
  Edit(1, "600000");
  ASSERT_TRUE(ScreenOpener::open(ScreenOpener::kSwitchUserStep, {"li4", "654321"}));
  ASSERT_TRUE(WaitFor([&] {
    advance(0.05);
    return quoteLogins() > before;
  }));
  for (int i = 0; i < 40; ++i) advance(0.1);  // the upload's 3 s pass
  startuptest::WaitForQuietServer(*server);
  server->releaseHeld(testserver::Role::Quote);
  ASSERT_TRUE(Settled("li4"));
  EXPECT_EQ(Held(), "[2:000002]");
  EXPECT_EQ(server->watchListText("li4"), "02000002");

  ASSERT_TRUE(SwitchTo("zhang3", "123456"));
  EXPECT_EQ(Held(), "[1:600036 1:600000]");
  EXPECT_EQ(server->watchListText("zhang3"), "01600036,01600000");
}

// No client runs: the upload is built from the core's state alone. That state is the process's,
// so the case starts from a known one (its own documents folder, no upload of an earlier case
// awaited: one left unanswered when that case ended would hold this upload back).
class UserSwitchUpload : public ::testing::Test {
 protected:
  void SetUp() override { documents_ = startuptest::FreshClientState("verdan-switch-upload"); }
  void TearDown() override {
    SetSelfStockUploadAwaited(0);
    startuptest::ForgetTheDevicesUsers();
    foundation::Clock::setReal();
    std::error_code ec;
    if (!documents_.empty()) std::filesystem::remove_all(documents_, ec);
  }
  std::string documents_;
};

// A login accepted by an answer that did not hand the list over (the relogin a new connection
// sent in place of the chain's lost login): the first upload hands it over, so the new user's
// list is asked of the server, never the earlier user's uploaded under the new name.
TEST_F(UserSwitchUpload, AnAcceptedLoginWhoseListWasNotHandedOverGetsItsOwn) {
  SelfStock_Clear();
  SelfStock_ForgetKept();
  SelfStock_SetUserName("li4");
  SelfStock_SetLoginUser("li4");
  ASSERT_TRUE(SelfStock_Add(2, "000002", 1));
  SetLoginInfo("zhang3", "123456");
  SetLoggedIn(1);  // zhang3's session is in force
  std::vector<std::string> sent;
  SetSendQueueSink([&](SendQueueKind, const uint8_t* packet, int length) {
    sent.emplace_back(reinterpret_cast<const char*>(packet), static_cast<size_t>(length));
  });
  SelfStock_SetDirty(1);
  EXPECT_TRUE(UploadSelfStock());
  SetSendQueueSink({});
  EXPECT_EQ(SelfStock_GetLoginUser(), "zhang3");
  EXPECT_EQ(SelfStock_GetCount(), 0);  // li4's list is not zhang3's
  EXPECT_TRUE(SelfStock_IsOffered());
  EXPECT_TRUE(SelfStock_HasKept("li4"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].find("02000002"), std::string::npos);
}

}  // namespace
