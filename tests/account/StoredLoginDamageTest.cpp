// Damaged stored accounts and a damaged stored login, replayed at start against the test server:
// the accounts that read whole survive the next login, and a stored name that is no name the
// login takes starts the guest.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "account/AccountManager.h"
#include "account/StoredAccounts.h"
#include "core/CoreConfig.h"
#include "core/StoredRecords.h"
#include "platform/foundation/PropertyList.h"
#include "tests/account/AccountScreenSupport.h"

namespace {

using foundation::Array;
using foundation::Value;

// Reads the file whole in binary so the tests compare exact bytes, damaged ones included; a file
// that cannot be opened gives an empty string.
std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

// Keeps the records' order, so a comparison checks which accounts survived and in what order.
std::vector<std::string> Users(const Array& accounts) {
  std::vector<std::string> users;
  for (const Value& record : accounts) users.push_back(AccountUser(record));
  return users;
}

class StoredLoginDamageTest : public accounttest::AccountScreenTest {
 protected:
  std::string documents() const { return foundation::documentsDir(); }
  // The pump's predicate never holds, so it runs the full 0.05 s before the top screen is read;
  // the result is null if the top screen is not an AccountManager.
  AccountManager* OpenAccount() {
    app->showAccountManagerOnSelController();
    pump([] { return false; }, 0.05);
    return dynamic_cast<AccountManager*>(Navigation()->topViewController());
  }
};

TEST_F(StoredLoginDamageTest, TheAccountsThatReadWholeSurviveTheNextLogin) {
  Array records;
  AddStoredAccount(records, MakeAccountRecord("li4", "654321", true, "", 0, "", 0));
  AddStoredAccount(records, MakeAccountRecord("zhang3", "123456", true, "", 0, "", 0));
  std::string whole;
  ASSERT_TRUE(foundation::PropertyList::serialize(Value(records),
                                                  foundation::PropertyListFormat::Xml, whole));
  // Keeps the last "<dict>" and the 24 bytes after it, so the file ends inside that final record
  // and only the records before it read whole.
  const std::string cut = whole.substr(0, whole.rfind("<dict>") + 30);  // li4 cut
  const std::string path = documents() + "/" + kStoredAccountsFile;
  std::ofstream(path, std::ios::binary) << cut;

  LaunchAndLogIn();
  auto* screen = OpenAccount();
  ASSERT_NE(screen, nullptr);
  EXPECT_EQ(Users(screen->accounts()), std::vector<std::string>{"zhang3"}) << "历史 shows zhang3";
  // Merely showing the damaged list must leave the file byte for byte as it was.
  EXPECT_EQ(Bytes(path), cut) << "opening the screen writes nothing";

  screen->setCloseAfterLogin(false);
  BeginLogin(*screen, "demo01", "888888");
  ASSERT_TRUE(WaitForAlert([](ui::AlertView& a) { return a.tag() == kLoginDoneAlertTag; }));
  ui::AlertView::dismissAll();
  Settle();

  const Array stored = LoadStoredAccounts();
  // The new login goes first and the record that read whole follows; the cut record is not carried
  // into the rewritten file.
  EXPECT_EQ(Users(stored), (std::vector<std::string>{"demo01", "zhang3"}));
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(AccountPassword(stored[1]), "123456") << "zhang3's remembered password stays";
  EXPECT_TRUE(AccountRemembers(stored[1]));
  // The damaged file is kept aside as exactly one copy, identical to what was written.
  const auto copies = StoredFileCopiesAside(path);
  ASSERT_EQ(copies.size(), 1u);
  EXPECT_EQ(Bytes(copies[0]), cut) << "what is left of li4 is kept aside";
}

TEST_F(StoredLoginDamageTest, AStoredNameTheLoginDoesNotTakeStartsTheGuest) {
  const struct {
    const char* what;
    std::string lines;
    const char* user;
  } cases[] = {
      {"bytes that are no text",
       "loginname=zh\xff\xfe"
       "ang3\nloginpwd=123456\n",
       ""},
      {"a control character",
       "loginname=zhang\x01"
       "3\nloginpwd=123456\n",
       ""},
      {"Chinese", "loginname=张三\nloginpwd=123456\n", ""},
      {"over-long", "loginname=" + std::string(60, 'z') + "\nloginpwd=123456\n", ""},
      {"password of no text",
       "loginname=zhang3\nloginpwd=12\xff"
       "3456\n",
       ""},
      {"sound", "loginname=zhang3\nloginpwd=123456\n", "zhang3"},
  };
  // Each case rewrites save.cfg under [hq] with loginpwdkept=1 and reads the config again. A name
  // or password that is not plain text, holds a control character or Chinese, or runs to 60
  // characters gives the guest; only the sound case keeps zhang3.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string saved = "[hq]\n" + c.lines + "loginpwdkept=1\n";
    std::ofstream(documents() + "/save.cfg", std::ios::binary | std::ios::trunc) << saved;
    InitCoreConfig();
    EXPECT_EQ(GetLoginUserName(), c.user);
    // An empty expected user means the guest, whose remembered password must be dropped too.
    if (!*c.user) EXPECT_TRUE(GetLoginPassword().empty());
    // Rejecting the stored name must not rewrite the file.
    EXPECT_EQ(Bytes(documents() + "/save.cfg"), saved) << "the file stays as it is";
  }

  // The whole start against the server: the login goes out as the guest's, never the raw name.
  std::ofstream(documents() + "/save.cfg", std::ios::binary | std::ios::trunc)
      << "[hq]\nloginname=zh\xff\xfe"
         "ang3\nloginpwd=123456\nloginpwdkept=1\n";
  // A full launch with the non-text name: every auth login request must carry an empty field 33.
  app = std::make_shared<VerdanAppDelegate>();
  ASSERT_TRUE(ui::Application::shared().launch(app));
  PointAtServer();
  advance(0.05);
  ASSERT_TRUE(pump([&] { return TabBarShown(); }));
  Settle();
  EXPECT_TRUE(GetLoginUserName().empty());
  for (const auto& request : Requests(Role::Auth, 144, 5))
    EXPECT_EQ(RequestField(request, 33), "") << "the login names no user";
  // Any alert shown must not be the one whose message contains 不符.
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty() ||
              ui::AlertView::visibleAlerts()[0]->message().find("不符") == std::string::npos);
}

}  // namespace
