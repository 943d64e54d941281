// Two devices of one user (two documents folders, one client at a time) against one test server:
// an edit the client was ended on before its upload still wins on the other device, a stored list
// that does not read whole never replaces the server's, a full list reaches the server whole, and
// a stored password with ';' reads back.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/CoreState.h"
#include "core/CoreText.h"
#include "core/MIniFile.h"
#include "core/SelfStock.h"
#include "shell/SelfStockUpload.h"
#include "tests/shell/StartupTestSupport.h"

namespace {

using startuptest::StartupTest;

class StoredTruthWireTest : public StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    deviceA_ = foundation::documentsDir();
    deviceB_ = startuptest::FreshClientState("verdan-device-b");
    scratch_ = startuptest::FreshClientState("verdan-no-device");
  }
  void TearDown() override {
    StartupTest::TearDown();
    startuptest::ForgetTheDevicesUsers();
    std::error_code ec;
    std::filesystem::remove_all(deviceB_, ec);
    std::filesystem::remove_all(scratch_, ec);
  }

  // The client started on a device (its documents folder) with `user`'s stored login, until the
  // login's upload is answered.
  bool Start(const std::string& device, const std::string& user, bool storedLogin = false) {
    // A new process holds nothing of the last one: what the last run held is dropped where no
    // device's file sees it.
    foundation::setDocumentsDir(scratch_);
    InitDocumentPath(nullptr, 0);
    startuptest::ForgetTheDevicesUsers();
    SelfStock_SetListTime(0, 0);
    foundation::setDocumentsDir(device);
    foundation::UserDefaults::resetStandard();
    ui::Application::shared().reset();
    startuptest::CloseAllConnections();
    ClearServerLists();
    SetGuestLogin(0);
    SelfStock_SetUploadState(0);  // a new process: no upload answered yet
    SelfStock_SetDirty(0);
    Launch([&] {
      if (!storedLogin) SetLoginInfo(user.c_str(), user.empty() ? "" : "pw");
    });
    return WaitFor([&] {
      advance(0.05);
      return IsLoggedIn() && SelfStock_GetLoginUser() == user &&
             SelfStock_GetUploadState() == 1 && !SelfStock_IsDirty() && TabBarShown();
    });
  }
  // The client ended as the window's close button or SIGTERM ends it: no time passes first.
  void Quit() {
    ui::AlertView::dismissAll();
    ui::Application::shared().terminate();
    app.reset();
    ui::Application::shared().reset();
    startuptest::CloseAllConnections();
    startuptest::PumpMainLoop([] { return false; }, 0.02);
  }
  static std::string Held() {
    std::string text;
    for (int i = 0; i < SelfStock_GetCount(); ++i) {
      const tagCodeItem* item = SelfStock_GetItem(i);
      char key[16];
      std::snprintf(key, sizeof key, "%02d%.6s", item->market, item->code);
      text += (text.empty() ? "" : ",") + std::string(key);
    }
    return text;
  }
  static std::string ListFile(const std::string& device) {
    std::ifstream in(device + "/selfblk.cfg", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  static void WriteListFile(const std::string& device, const std::string& bytes) {
    std::ofstream(device + "/selfblk.cfg", std::ios::binary | std::ios::trunc) << bytes;
  }

  std::string deviceA_, deviceB_, scratch_;
};

constexpr const char* kThirteen =
    "01600000,01600036,01600519,01601318,01600030,01600887,02000001,02000002,02000858,"
    "02000333,02300750,02002594,01601398";

TEST_F(StoredTruthWireTest, AnEditEndedBeforeItsUploadWinsOnTheOtherDevice) {
  server->storeWatchList("zhou", "01600000,01600036,02000001", 20261201, 93000);
  ASSERT_TRUE(Start(deviceB_, "zhou"));
  EXPECT_EQ(Held(), "01600000,01600036,02000001");
  Quit();
  ASSERT_TRUE(Start(deviceA_, "zhou"));
  // Removed as the detail screen removes it, and the client ended within the upload's 3 s.
  ASSERT_TRUE(SelfStock_Remove(1, "600036"));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->startTimerForUpload();
  Quit();
  EXPECT_EQ(server->watchListText("zhou"), "01600000,01600036,02000001");

  // The edit goes up at the next start as newer than the server's copy; the other device, which
  // never edited, takes it.
  ASSERT_TRUE(Start(deviceA_, "zhou"));
  EXPECT_EQ(server->watchListText("zhou"), "01600000,02000001");
  Quit();
  ASSERT_TRUE(Start(deviceB_, "zhou"));
  EXPECT_EQ(Held(), "01600000,02000001");
  EXPECT_EQ(server->watchListText("zhou"), "01600000,02000001");
}

TEST_F(StoredTruthWireTest, AListThatDoesNotReadWholeNeverReplacesTheServers) {
  ASSERT_TRUE(Start(deviceA_, "wu"));
  Quit();
  const std::string synced = ListFile(deviceA_);  // the guest-free, empty list of "wu"
  ASSERT_NE(synced.find("[main]"), std::string::npos);
  std::string entries;
  {
    std::vector<std::string> keys;
    std::stringstream list(kThirteen);
    for (std::string key; std::getline(list, key, ',');) keys.push_back(key);
    for (size_t i = 0; i < keys.size(); ++i)
      entries += std::to_string(i + 1) + "=" + std::to_string(std::stoi(keys[i].substr(0, 2))) +
                 ",1," + keys[i].substr(2) + "\n";
  }
  const std::string info = "[info]\nusername=wu\nserverdate=2026120193000\n";
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"no [main] line", info + entries + "14=\n"},
      {"cut mid-line", info + "[main]\n" + entries.substr(0, entries.find("4=") + 6)},
      {"bad entries", info + "[main]\n1=1,1,600000\n2=x\n3=,,7\n4=\n"},
      {"no list time", "[info]\nusername=wu\n[main]\n1=1,1,600000\n2=\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server->storeWatchList("wu", kThirteen, 20261201, 93000);
    WriteListFile(deviceA_, c.bytes);
    ASSERT_TRUE(Start(deviceA_, "wu"));
    EXPECT_EQ(server->watchListText("wu"), kThirteen);
    EXPECT_EQ(Held(), kThirteen);
    EXPECT_TRUE(SelfStock_MayReplaceServerList());
    Quit();
    // The damaged file was replaced by the server's list, which reads whole.
    SelfStock_Clear();
    foundation::setDocumentsDir(deviceA_);
    EXPECT_EQ(SelfStock_Load(), 13);
    EXPECT_TRUE(SelfStock_MayReplaceServerList());
  }

  // A user the server holds no list for: what could be read stays on the device, and nothing of
  // it reaches the server until the user edits it.
  WriteListFile(deviceA_, "[info]\nusername=qian\nserverdate=2026120193000\n[main]\n"
                          "1=1,1,600000\n2=2,1,000001\n");
  ASSERT_TRUE(Start(deviceA_, "qian"));
  EXPECT_EQ(Held(), "01600000,02000001");
  EXPECT_EQ(server->watchListText("qian"), "");
  Quit();
  ASSERT_TRUE(Start(deviceA_, "qian"));
  EXPECT_EQ(Held(), "01600000,02000001");
  EXPECT_EQ(server->watchListText("qian"), "");
  ASSERT_TRUE(SelfStock_Remove(2, "000001"));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->uploadSelfStock();
  EXPECT_TRUE(WaitFor([&] { return server->watchListText("qian") == "01600000"; }));
}

TEST_F(StoredTruthWireTest, AFullListReachesTheServerWholeAndTheOtherDeviceTakesIt) {
  ASSERT_TRUE(Start(deviceA_, "zheng"));
  std::vector<tagCodeItem> items(kSelfStockMaxItems);
  std::string expected;
  for (int i = 0; i < kSelfStockMaxItems; ++i) {
    items[static_cast<size_t>(i)] = {};
    items[static_cast<size_t>(i)].market = static_cast<uint8_t>(1 + i % 2);
    std::snprintf(items[static_cast<size_t>(i)].code, 9, "%06d", 600000 + i);
    expected += (i ? "," : "") + std::string(i % 2 ? "02" : "01") +
                std::to_string(600000 + i);
  }
  ASSERT_TRUE(SelfStock_ReplaceAll(items.data(), kSelfStockMaxItems));
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->uploadSelfStock();
  ASSERT_TRUE(WaitFor([&] { return SelfStock_GetUploadState() == 1; }));
  EXPECT_EQ(SelfStock_GetUpdateFlag(), 1);
  EXPECT_EQ(server->watchListText("zheng"), expected);
  Quit();
  ASSERT_TRUE(Start(deviceB_, "zheng"));
  EXPECT_EQ(SelfStock_GetCount(), kSelfStockMaxItems);
  EXPECT_EQ(Held(), expected);
}

TEST_F(StoredTruthWireTest, AStoredPasswordWithASemicolonReadsBack) {
  ASSERT_TRUE(Start(deviceA_, ""));
  // As the account screen stores a remembered login.
  MIniFileExt& save = GetSaveConfig();
  save.WriteStringLocked("hq", "loginname", "sun");
  save.WriteStringLocked("hq", "loginpwd", "ab;cd ");
  save.WriteInt("hq", "loginpwdkept", 1);
  ASSERT_EQ(save.Save(), 0);
  Quit();
  ASSERT_TRUE(Start(deviceA_, "sun", true));
  EXPECT_EQ(GetLoginUserName(), "sun");
  EXPECT_EQ(GetLoginPassword(), "ab;cd ");
}

}  // namespace
