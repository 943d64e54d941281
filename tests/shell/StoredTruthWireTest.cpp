// Two devices of one user (two documents folders, one client at a time) against one test server:
// an edit the client was ended on before its upload wins on the other device, a stored list that
// does not read whole never replaces the server's, and a full list reaches the server whole.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "core/CoreText.h"
#include "shell/SelfStockUpload.h"
#include "tests/shell/StartupTestSupport.h"

namespace {

class StoredTruthWireTest : public startuptest::StartupTest {
 protected:
  void SetUp() override {
    StartupTest::SetUp();
    a_ = foundation::documentsDir();
    b_ = startuptest::FreshClientState("verdan-device-b");
    none_ = startuptest::FreshClientState("verdan-no-device");
  }
  void TearDown() override {
    StartupTest::TearDown();
    startuptest::ForgetTheDevicesUsers();
    for (const std::string& dir : {b_, none_}) std::filesystem::remove_all(dir);
  }
  void Write(const std::string& bytes) { std::ofstream(a_ + "/selfblk.cfg") << bytes; }
  // A new process on the device, logged in as `user`, until its login's upload is answered. What
  // the last process held is dropped where no device's file sees it.
  bool Start(const std::string& device, const std::string& user) {
    foundation::setDocumentsDir(none_);
    InitDocumentPath(nullptr, 0);
    startuptest::ForgetTheDevicesUsers();
    SelfStock_SetUploadState(0);
    foundation::setDocumentsDir(device);
    foundation::UserDefaults::resetStandard();
    ui::Application::shared().reset();
    Launch([&] { SetLoginInfo(user.c_str(), "pw"); });
    return WaitFor([&] {
      advance(0.05);
      return IsLoggedIn() && SelfStock_GetUploadState() == 1 && !SelfStock_IsDirty();
    });
  }
  // Ended as the close button or SIGTERM ends it: no time passes first.
  void Quit() {
    ui::Application::shared().terminate();
    app.reset();
    ui::Application::shared().reset();
    startuptest::CloseAllConnections();
  }
  static std::string Held() {
    return MakeSelfStockUploadText(SelfStock_GetItem(0), SelfStock_GetCount());
  }
  // An edit as the screens make it (its upload due 3 s later).
  void Edited() {
    SelfStock_StampNow();
    SelfStock_SetDirty(1);
    app->startTimerForUpload();
  }
  std::string a_, b_, none_;
};

TEST_F(StoredTruthWireTest, AnEditEndedBeforeItsUploadWinsOnTheOtherDevice) {
  server->storeWatchList("zhou", "01600000,01600036,02000001", 20261201, 93000);
  ASSERT_TRUE(Start(b_, "zhou"));
  Quit();
  ASSERT_TRUE(Start(a_, "zhou"));
  ASSERT_TRUE(SelfStock_Remove(1, "600036"));
  Edited();
  Quit();
  ASSERT_TRUE(Start(a_, "zhou"));  // the edit goes up as newer than the server's copy
  Quit();
  ASSERT_TRUE(Start(b_, "zhou"));  // never edited: takes it
  EXPECT_EQ(Held(), "01600000,02000001");
  EXPECT_EQ(server->watchListText("zhou"), "01600000,02000001");
}

TEST_F(StoredTruthWireTest, AListThatDoesNotReadWholeNeverReplacesTheServers) {
  const std::string list = "01600000,01600036,01600519,02000001,02000002,02000858";
  const std::string info = "[info]\nusername=wu\nserverdate=2026120193000\n";
  const std::string entries = "1=1,1,600000\n2=1,1,600036\n3=2,1,000001\n";
  // No [main] line, cut mid-line, a bad entry, no list time.
  for (const std::string& damaged :
       {info + entries + "4=\n", info + "[main]\n" + entries + "4=2,1,00",
        info + "[main]\n1=1,1,600000\n2=x\n3=\n", "[info]\nusername=wu\n[main]\n" + entries}) {
    SCOPED_TRACE(damaged);
    server->storeWatchList("wu", list, 20261201, 93000);
    Write(damaged);
    ASSERT_TRUE(Start(a_, "wu"));
    EXPECT_EQ(server->watchListText("wu"), list);
    Quit();
    SelfStock_Load();  // the damaged file was replaced by the server's list, which reads whole
    EXPECT_EQ(Held(), list);
    EXPECT_TRUE(SelfStock_MayReplaceServerList());
  }
  // No list on the server: what could be read stays here, and goes up only once edited.
  Write("[info]\nusername=qian\nserverdate=2026120193000\n[main]\n1=1,1,600000\n2=2,1,000001\n");
  ASSERT_TRUE(Start(a_, "qian"));
  EXPECT_EQ(Held(), "01600000,02000001");
  EXPECT_EQ(server->watchListText("qian"), "");
  ASSERT_TRUE(SelfStock_Remove(2, "000001"));
  Edited();
  app->uploadSelfStock();
  EXPECT_TRUE(WaitFor([&] { return server->watchListText("qian") == "01600000"; }));
}

TEST_F(StoredTruthWireTest, AFullListReachesTheServerWhole) {
  ASSERT_TRUE(Start(a_, "zheng"));
  std::vector<tagCodeItem> items(kSelfStockMaxItems);
  for (int i = 0; i < kSelfStockMaxItems; ++i) {
    items[static_cast<size_t>(i)].market = static_cast<uint8_t>(1 + i % 2);
    std::snprintf(items[static_cast<size_t>(i)].code, 9, "%06d", 600000 + i);
  }
  ASSERT_TRUE(SelfStock_ReplaceAll(items.data(), kSelfStockMaxItems));
  const std::string full = Held();
  Edited();
  app->uploadSelfStock();
  ASSERT_TRUE(WaitFor([&] { return SelfStock_GetUploadState() == 1; }));
  EXPECT_EQ(server->watchListText("zheng"), full);
}

}  // namespace
