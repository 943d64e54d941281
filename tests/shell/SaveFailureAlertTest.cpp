// A failed save is told to the user: one alert naming what could not be saved, however many
// stores fail together or retry, and a new one only for a failure after it was read.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "platform/foundation/DurableFile.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/AlertView.h"
#include "shell/SaveFailureAlert.h"
#include "tests/shell/ShellTestSupport.h"

namespace {

class SaveFailureAlertTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InstallSaveFailureAlert();
    InstallSaveFailureAlert();  // a second install adds no second alert
  }
  void TearDown() override {
    foundation::setAtomicWriteFault(foundation::AtomicWriteStep::None, 0);
    RemoveSaveFailureAlert();
    ui::AlertView::dismissAll();
    ShellTest::TearDown();
  }
  std::string Doc(const char* name) const { return documents() + "/" + name; }
  static std::vector<std::string> Shown() {
    std::vector<std::string> texts;
    for (const auto& alert : ui::AlertView::visibleAlerts()) texts.push_back(alert->message());
    return texts;
  }
};

TEST_F(SaveFailureAlertTest, FailuresTogetherMakeOneAlertNamingEachFileOnce) {
  foundation::setAtomicWriteFault(foundation::AtomicWriteStep::Write, ENOSPC);
  for (int retry = 0; retry < 3; ++retry) {
    EXPECT_FALSE(foundation::writeFileAtomically(Doc("TechIndexParamListSaved.plist"), "x"));
    EXPECT_FALSE(foundation::writeFileAtomically(Doc("myMessageOV_li4.plist"), "x"));
  }
  EXPECT_TRUE(Shown().empty());  // told once the turn is over, not per store
  drain();
  ASSERT_EQ(Shown(), std::vector<std::string>{SaveFailureText({"指标参数", "消息"})});
  EXPECT_NE(Shown()[0].find("保存失败"), std::string::npos);

  // A failure while it is on screen joins it.
  EXPECT_FALSE(foundation::writeFileAtomically(Doc("seacher_his.dat"), "x"));
  drain();
  ASSERT_EQ(Shown(), std::vector<std::string>{SaveFailureText({"指标参数", "消息", "搜索历史"})});

  // Read: the next failure of a file that saved meanwhile is a new alert of its own.
  ASSERT_TRUE(ui::AlertView::topAlert()->pressButtonAtIndex(0));
  EXPECT_FALSE(foundation::writeFileAtomically(Doc("seacher_his.dat"), "x"));  // told already
  foundation::setAtomicWriteFault(foundation::AtomicWriteStep::None, 0);
  EXPECT_TRUE(foundation::writeFileAtomically(Doc("selfblk.cfg"), "x"));
  drain();
  EXPECT_TRUE(Shown().empty());
  foundation::setAtomicWriteFault(foundation::AtomicWriteStep::Rename, EROFS);
  EXPECT_FALSE(foundation::writeFileAtomically(Doc("selfblk.cfg"), "y"));
  drain();
  EXPECT_EQ(Shown(), std::vector<std::string>{SaveFailureText({"自选股"})});
  for (const char* name :
       {"TechIndexParamListSaved.plist", "myMessageOV_li4.plist", "seacher_his.dat", "selfblk.cfg"})
    foundation::reportSaveSuccess(Doc(name));
}

// A real read-only documents folder: the apply of a period and the history's save both fail, and
// the user reads one alert naming both.
TEST_F(SaveFailureAlertTest, AReadOnlyFolderIsToldOnce) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes into a read-only folder";
  std::filesystem::permissions(documents(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  EXPECT_FALSE(foundation::PropertyList::writeFile(Doc("TechIndexParamListSaved.plist"),
                                                   foundation::Value(foundation::Array{})));
  EXPECT_FALSE(foundation::writeFileAtomically(Doc("seacher_his.dat"), "x"));
  std::filesystem::permissions(documents(), std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::add);
  drain();
  EXPECT_EQ(Shown(), std::vector<std::string>{SaveFailureText({"指标参数", "搜索历史"})});
  EXPECT_TRUE(foundation::writeFileAtomically(Doc("TechIndexParamListSaved.plist"), "x"));
  EXPECT_TRUE(foundation::writeFileAtomically(Doc("seacher_his.dat"), "x"));
}

TEST_F(SaveFailureAlertTest, NamesForTheStoredFiles) {
  const std::pair<const char*, const char*> cases[] = {
      {"/d/seacher_his.dat", "搜索历史"},
      {"/d/TechIndexParamListSaved.plist", "指标参数"},
      {"/d/selfblk.cfg", "自选股"},
      {"/d/myMessageOV_li4_sendMessage.plist", "消息"},
      {"/d/save.cfg", "登录设置"},
      {"/d/other.plist", "other.plist"},
      {"", "数据"},
  };
  for (const auto& [path, what] : cases) EXPECT_EQ(SaveFailureWhat(path), what) << path;
}

}  // namespace
