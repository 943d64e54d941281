// The mail's part of the switch-users walk's judge: a user finds again the mail they held when
// the walk left them (mail that arrived meanwhile is theirs too), and no message centre holds
// another user's mail once a login has settled. A planted leak (the centre left with li4's mail
// under zhang3's login) fails the judge.
#include <gtest/gtest.h>

#include <string>

#include "core/CoreState.h"
#include "core/SelfStock.h"
#include "messaging/MessageStore.h"
#include "messaging/MessagingSession.h"
#include "messaging/UserDataSnapshot.h"
#include "platform/foundation/Clock.h"
#include "shell/ScreenOpener.h"

namespace {

foundation::Array Mail(std::initializer_list<int64_t> ids) {
  foundation::Array mail;
  for (int64_t id : ids) {
    foundation::Dictionary message;
    message.set("id", foundation::Value(id));
    mail.push_back(foundation::Value(std::move(message)));
  }
  return mail;
}

class MailUserDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::Clock::setManual();
    MessagingSession::shared().reset();
    ScreenOpener::resetUserData();
    SelfStock_Clear();
  }
  void TearDown() override {
    ScreenOpener::resetUserData();
    MessagingSession::shared().reset();
    SetLoginInfo("", "");
    SetLoggedIn(0);
    SelfStock_Clear();
    SelfStock_ForgetKept();
    SelfStock_SetLoginUser("");
    SelfStock_SetUserName("");
    SelfStock_SetOffered(0);
    foundation::Clock::setReal();
  }
  static SharedMessages& Shared() { return MessagingSession::shared().messages(); }
  // The mail the centres hold: `owner`'s, received `ids`, `sent` sent ones.
  static void Loaded(const std::string& owner, std::initializer_list<int64_t> ids, int sent = 0) {
    Shared().loaded = true;
    Shared().savedName = owner;
    Shared().total = Mail(ids);
    Shared().sent = foundation::Array(static_cast<size_t>(sent));
  }
  static void LoggedInAs(const std::string& user) {
    SetLoginInfo(user.c_str(), "pw");
    SetLoggedIn(1);
    SelfStock_SetLoginUser(user.c_str());
    SelfStock_SetOffered(0);
  }
  // A switch to `user`, after whose login the centres hold `mail` (owner, received ids); then
  // the judgement once it settled.
  static std::string SwitchedTo(const std::string& user, const std::string& owner,
                                std::initializer_list<int64_t> ids) {
    ScreenOpener::noteUserSwitch(user);
    LoggedInAs(user);
    Loaded(owner, ids);
    foundation::Clock::advance(ScreenOpener::kSwitchSettleSeconds + 0.1);
    return ScreenOpener::userDataFailure();
  }
};

TEST_F(MailUserDataTest, TheMailIsTextedJudgedAndCheckedAsTheLoginUsers) {
  EXPECT_EQ(MessagesUserDataText(Shared(), "zhang3"), "");  // nothing loaded: not known
  Loaded("zhang3", {1003, 1001}, 2);
  EXPECT_EQ(MessagesUserDataText(Shared(), "zhang3"), "received 1003 1001; sent 2");
  EXPECT_EQ(MessagesUserDataText(Shared(), "li4"), "the mail of zhang3");

  struct Case {
    const char* what;
    const char* held;
    const char* now;
    bool holds;
  };
  const Case cases[] = {
      {"the same", "received 1003 1001; sent 2", "received 1003 1001; sent 2", true},
      {"the first mail came", "received; sent 0", "received 1000; sent 0", true},
      {"mail came meanwhile", "received 1003 1001; sent 2", "received 1004 1003 1001; sent 2",
       true},
      {"a message lost", "received 1003 1001; sent 2", "received 1003; sent 2", false},
      {"a sent one lost", "received 1003; sent 2", "received 1003; sent 1", false},
      {"another user's", "received 1003; sent 0", "the mail of li4", false},
  };
  for (const Case& c : cases) EXPECT_EQ(MessagesHeldAgain(c.held, c.now), c.holds) << c.what;

  // Another user's mail held while no centre shows it is no leak; with a centre it is.
  EXPECT_EQ(MessagesOfAnotherUser(Shared(), "li4"), "");
  MyMessageStore centre(nullptr);
  EXPECT_EQ(MessagesOfAnotherUser(Shared(), "li4"),
            "the message centre holds zhang3's mail (2 received)");
  EXPECT_EQ(MessagesOfAnotherUser(Shared(), "zhang3"), "");
}

TEST_F(MailUserDataTest, ALeakOfAnotherUsersMailFailsTheJudge) {
  RegisterMessagesUserData();
  MyMessageStore centre(nullptr);
  EXPECT_EQ(SwitchedTo("zhang3", "zhang3", {1001, 1000}), "");
  EXPECT_EQ(SwitchedTo("li4", "li4", {1000}), "");
  // Back to zhang3, whose mail comes back with more: sound.
  EXPECT_EQ(SwitchedTo("zhang3", "zhang3", {1002, 1001, 1000}), "");
  // li4 again, but the centre keeps zhang3's mail.
  EXPECT_EQ(SwitchedTo("li4", "zhang3", {1002, 1001, 1000}),
            "li4's mail was received 1000; sent 0 when the walk left li4, it is the mail of zhang3 "
            "once logged in again");
  // Still shown a step later: the check names it.
  EXPECT_EQ(ScreenOpener::userDataFailure(),
            "li4's mail: the message centre holds zhang3's mail (3 received)");
}

}  // namespace
