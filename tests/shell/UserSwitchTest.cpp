// The switch-users walk's judge: after a switch has settled, the user holds again the watch list
// they held when the walk left them; another user's list shown in its place fails it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/CoreState.h"
#include "core/SelfStock.h"
#include "core/StockData.h"
#include "platform/foundation/Clock.h"
#include "shell/ScreenOpener.h"
#include "tests/shell/StartupTestSupport.h"

namespace {

class UserSwitchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::Clock::setManual();
    ScreenOpener::resetUserData();
    SelfStock_Clear();
    SelfStock_ForgetKept();
  }
  void TearDown() override {
    ScreenOpener::resetUserData();
    startuptest::ForgetTheDevicesUsers();
    foundation::Clock::setReal();
  }
  // The session becomes `user` with the list `codes` (market 1), as a login ends.
  static void LoggedInAs(const std::string& user, const std::vector<std::string>& codes) {
    SetLoginInfo(user.c_str(), user.empty() ? "" : "pw");
    SetLoggedIn(1);
    SelfStock_SetLoginUser(user.c_str());  // the quote login's answer hands the list over
    std::vector<tagCodeItem> items(codes.size());
    for (size_t i = 0; i < codes.size(); ++i) {
      std::memset(&items[i], 0, sizeof items[i]);
      std::strncpy(items[i].code, codes[i].c_str(), sizeof items[i].code - 1);
      items[i].market = 1;
    }
    SelfStock_ReplaceAll(items.data(), static_cast<int>(items.size()));
    SelfStock_SetOffered(0);
  }
  static std::string Judge() { return ScreenOpener::userDataFailure(); }
  // A switch to `user` whose login ends with the list `codes`, judged once it has settled.
  static std::string SwitchTo(const std::string& user, const std::vector<std::string>& codes) {
    ScreenOpener::noteUserSwitch(user);
    LoggedInAs(user, codes);
    foundation::Clock::advance(ScreenOpener::kSwitchSettleSeconds + 0.1);
    return ScreenOpener::userDataFailure();
  }
  static void Settle() { foundation::Clock::advance(ScreenOpener::kSwitchSettleSeconds + 0.1); }
};

TEST_F(UserSwitchTest, EachUserHoldsTheirOwnListAgain) {
  LoggedInAs("", {"600000"});  // the device's guest
  ScreenOpener::noteUserSwitch("");
  Settle();
  EXPECT_EQ(Judge(), "");
  SelfStock_Add(1, "600036", 1);  // the guest's own edit
  EXPECT_EQ(Judge(), "");

  EXPECT_EQ(SwitchTo("zhang3", {"000001"}), "");  // first seen: nothing to hold against

  // Back to the guest, whose list came back whole: sound.
  ScreenOpener::noteUserSwitch("");
  LoggedInAs("", {"600000", "600036"});
  EXPECT_EQ(Judge(), "");  // not judged before it settles
  Settle();
  EXPECT_EQ(Judge(), "");

  // zhang3 again, but the guest's list stays on screen: zhang3's is not theirs.
  EXPECT_EQ(SwitchTo("zhang3", {"600000", "600036"}),
            "zhang3's watch list was [1:000001] when the walk left zhang3, it is [1:600000 "
            "1:600036] once logged in again");
  // Judged once a switch: the list shown now counts as theirs from here on.
  EXPECT_EQ(Judge(), "");
}

// A switch whose login does not reach its user (a server that stalls or refuses it) is not
// judged; the next switch is.
TEST_F(UserSwitchTest, ALoginThatDoesNotArriveIsNotJudged) {
  LoggedInAs("li4", {"000002"});
  ScreenOpener::noteUserSwitch("li4");
  Settle();
  EXPECT_EQ(Judge(), "");
  ScreenOpener::noteUserSwitch("demo01");
  LoggedInAs("", {"600000"});  // the login failed: a guest session
  Settle();
  EXPECT_EQ(Judge(), "");
  EXPECT_NE(SwitchTo("li4", {"600000"}).find("li4's watch list was [1:000002]"), std::string::npos);
}

// A user whose list is emptied and offered at the login (the server's answer not yet in) holds no
// known list: not judged against what they held, nor remembered in its place.
TEST_F(UserSwitchTest, AListNotYetKnownIsNotJudged) {
  LoggedInAs("zhang3", {"000001"});
  ScreenOpener::noteUserSwitch("zhang3");
  Settle();
  EXPECT_EQ(Judge(), "");
  EXPECT_EQ(SwitchTo("li4", {"000002"}), "");

  ScreenOpener::noteUserSwitch("zhang3");
  LoggedInAs("zhang3", {});
  SelfStock_SetOffered(1);
  Settle();
  EXPECT_EQ(Judge(), "");
  // Left again before the answer came: what was known of zhang3 stays.
  ScreenOpener::noteUserSwitch("li4");
  LoggedInAs("li4", {"000002"});
  SelfStock_SetOffered(0);
  Settle();
  EXPECT_EQ(Judge(), "");
  EXPECT_NE(SwitchTo("zhang3", {"600000"}).find("zhang3's watch list was [1:000001]"),
            std::string::npos);
}

// An edit of the list after the switch began but before the new user's login was answered (a
// confirmation asked before it, answered while the login waits) is the leaving user's: it is what
// they hold again, and losing it still fails.
TEST_F(UserSwitchTest, AnEditBeforeTheNewLoginIsAnsweredIsTheLeavingUsers) {
  struct Case {
    const char* name;
    std::vector<std::string> back;  // zhang3's list at the next login
    const char* failure;            // empty: holds
  };
  const Case cases[] = {
      {"the edit kept", {"000001"}, ""},
      {"the edit lost", {"000001", "600000"},
       "zhang3's watch list was [1:000001] when the walk left zhang3, it is [1:000001 1:600000] "
       "once logged in again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenOpener::resetUserData();
    LoggedInAs("zhang3", {"000001", "600000"});
    ScreenOpener::noteUserSwitch("zhang3");
    Settle();
    EXPECT_EQ(Judge(), "");
    ScreenOpener::noteUserSwitch("li4");
    SetLoginInfo("li4", "pw");  // li4's login under way: the session and the list are zhang3's
    SelfStock_Remove(1, "600000");
    EXPECT_EQ(Judge(), "");
    LoggedInAs("li4", {"000002"});
    Settle();
    EXPECT_EQ(Judge(), "");
    SelfStock_Remove(1, "000002");  // li4's own edit, after the hand-over: not zhang3's
    EXPECT_EQ(Judge(), "");
    EXPECT_EQ(SwitchTo("zhang3", c.back), c.failure);
  }
}

// A switch whose login fails and ends as another user (the guest the overlay falls back to) is
// not judged, but that user's edits from then on are theirs: they hold them at their return.
TEST_F(UserSwitchTest, ASwitchThatEndsAsAnotherUserFollowsThatUsersEdits) {
  LoggedInAs("", {"600000"});
  ScreenOpener::noteUserSwitch("");
  Settle();
  EXPECT_EQ(Judge(), "");
  ScreenOpener::noteUserSwitch("zhang3");
  SetLoginInfo("zhang3", "pw");
  SetLoggedIn(0);  // the earlier session ended for zhang3's login, which is refused
  EXPECT_EQ(Judge(), "");
  LoggedInAs("", {"600000"});  // the overlay's fallback: the guest again
  Settle();
  EXPECT_EQ(Judge(), "");
  SelfStock_Add(1, "600036", 1);  // the guest's own edit
  EXPECT_EQ(Judge(), "");
  EXPECT_EQ(SwitchTo("li4", {"000002"}), "");
  EXPECT_EQ(SwitchTo("", {"600000", "600036"}), "");
  // And it is judged as ever: the edit lost fails.
  EXPECT_EQ(SwitchTo("li4", {"000002"}), "");
  EXPECT_NE(SwitchTo("", {"600000"}).find("the guest's watch list was [1:600000 1:600036]"),
            std::string::npos);
}

// A session that becomes another user's without a switch of the walk's (游客登录 tapped on the
// alert of a login that failed before) is followed: the guest's edits then are what the guest
// holds at the walk's next return, and losing them still fails.
TEST_F(UserSwitchTest, ASessionChangedWithoutASwitchFollowsItsUsersEdits) {
  struct Case {
    const char* name;
    std::vector<std::string> back;  // the guest's list at the walk's return
    const char* failure;            // empty: holds
  };
  const Case cases[] = {
      {"the edit kept", {"600000", "600036"}, ""},
      {"the edit lost", {"600000"},
       "the guest's watch list was [1:600000 1:600036] when the walk left the guest, it is "
       "[1:600000] once logged in again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScreenOpener::resetUserData();
    LoggedInAs("", {"600000"});
    ScreenOpener::noteUserSwitch("");
    Settle();
    EXPECT_EQ(Judge(), "");
    EXPECT_EQ(SwitchTo("li4", {"000002"}), "");
    LoggedInAs("", {"600000"});  // 游客登录 on a stale failure alert: the guest again
    EXPECT_EQ(Judge(), "");
    SelfStock_Add(1, "600036", 1);  // the guest's own edit
    EXPECT_EQ(Judge(), "");
    EXPECT_EQ(SwitchTo("demo01", {"000003"}), "");
    EXPECT_EQ(SwitchTo("", c.back), c.failure);
  }
}

}  // namespace

namespace {

// During a switch the screens are judged against the session in force: li4's login under way
// (not yet accepted, a wrong password perhaps), what is shown must be zhang3's. Data of li4 shown
// then fails the walk at once, whatever the login's end.
TEST_F(UserSwitchTest, DataOfALoginNotYetAcceptedFailsDuringTheSwitch) {
  std::string shownFor;  // whose price-alert settings a screen shows
  ScreenOpener::addUserDataCheck("price-alert settings", [&] {
    return shownFor == GetSessionUserName() ? std::string()
                                            : "设置更改 shows " + shownFor + "'s settings";
  });
  LoggedInAs("zhang3", {"000001"});
  ScreenOpener::noteUserSwitch("zhang3");
  Settle();
  shownFor = "zhang3";
  ASSERT_EQ(Judge(), "");
  ScreenOpener::noteUserSwitch("li4");
  SetLoginInfo("li4", "000000");  // the login under way
  struct Case {
    const char* shown;
    const char* failure;
  } const cases[] = {
      {"zhang3", ""},
      {"li4", "during the switch to li4, zhang3's price-alert settings: 设置更改 shows li4's "
              "settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    shownFor = c.shown;
    EXPECT_EQ(Judge(), c.failure);
  }
}

}  // namespace
