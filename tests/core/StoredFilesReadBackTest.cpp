// What the client stores reads back as written, and a stored watch list that does not read whole
// is told apart from one that does (it must never replace the user's list on the server).
#include <gtest/gtest.h>

#include <string>

#include "core/CoreText.h"
#include "core/MIniFile.h"
#include "core/SelfStock.h"
#include "platform/foundation/Paths.h"
#include "tests/core/ConfigTestSupport.h"

namespace {

TEST(IniValues, EveryValueReadsBackAsWrittenAndOlderLinesAsBefore) {
  TempFolder dir;
  const std::string path = dir.file("v.cfg");
  const char* const values[] = {"ab;cd", ";", "a\\;b", "a\\",   " lead", "trail ", "  ",
                                "\"q\"",  "\"", "x;y;z", "a=b", "\\\\;", "\"a; b \""};
  {
    MIniFile ini;
    ini.Load(path.c_str());
    for (size_t i = 0; i < std::size(values); ++i)
      ASSERT_EQ(ini.WriteString("s", std::to_string(i).c_str(), values[i]), 1);
    ASSERT_EQ(ini.Save(), 0);
  }
  MIniFile ini;
  ASSERT_EQ(ini.Load(path.c_str()), 0);
  char out[64];
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_STREQ(ini.GetStringLocked("s", std::to_string(i).c_str(), "", out, sizeof out),
                 values[i])
        << i;

  // Lines the writer never escaped: a ';' still starts a comment, spaces still go.
  WriteFileBytes(path, "[s]\nold=ab;cd\nspaced = 5 ; five\npath=C:\\dir\\x\n");
  ASSERT_EQ(ini.Load(path.c_str()), 0);
  EXPECT_STREQ(ini.GetStringLocked("s", "old", "", out, sizeof out), "ab");
  EXPECT_STREQ(ini.GetStringLocked("s", "spaced", "", out, sizeof out), "5");
  EXPECT_STREQ(ini.GetStringLocked("s", "path", "", out, sizeof out), "C:\\dir\\x");
}

class StoredListReadingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::setDocumentsDir(dir_.path());
    InitDocumentPath(nullptr, 0);
    SelfStock_Clear();
    SelfStock_ForgetKept();
  }
  void TearDown() override { SelfStock_Clear(); }
  std::string file() const { return dir_.file("selfblk.cfg"); }
  TempFolder dir_;
};

TEST_F(StoredListReadingTest, OnlyAFileThatReadsWholeMayReplaceTheServersList) {
  const std::string info = "[info]\nusername=u\nserverdate=2026120193000\n";
  struct Case {
    const char* what;
    std::string bytes;  // null: no file
    int count;
    bool whole;
  } cases[] = {
      {"as saved", info + "[main]\n1=1,1,600000\n2=2,0,000001\n3=\n", 2, true},
      {"an empty list", info + "[main]\n1=\n", 0, true},
      {"a time before ten", "[info]\nusername=u\nserverdate=201501025\n[main]\n1=\n", 0, true},
      {"a list never stamped", "[info]\nusername=\nserverdate=00\n[main]\n1=3,2,00700\n2=\n", 1,
       true},
      {"no [main] line", info + "1=1,1,600000\n2=\n", 0, false},
      {"no end of the list", info + "[main]\n1=1,1,600000\n2=2,0,0000", 2, false},
      {"a cut entry", info + "[main]\n1=1,1,600000\n2=2,0\n3=\n", 2, false},
      {"no stock", info + "[main]\n1=x\n2=0,1,600000\n3=1,1,\n4=1,1,12345678901\n5=\n", 4, false},
      {"no list time", "[info]\nusername=u\n[main]\n1=1,1,600000\n2=\n", 1, false},
      {"a garbled list time", "[info]\nserverdate=2026x\n[main]\n1=\n", 0, false},
      {"an empty file", "", 0, false},
      {"odd bytes", std::string("\xff\xfe[main]\n1=\x01,\x80,\n", 16), 0, false},
      {"marked by an earlier run", info + "partial=1\n[main]\n1=1,1,600000\n2=\n", 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteFileBytes(file(), c.bytes);
    EXPECT_EQ(SelfStock_Load(), c.count);
    EXPECT_EQ(SelfStock_MayReplaceServerList(), c.whole);
    // Saved again (a change of user, the first start's import): still not the user's list.
    SelfStock_Save();
    SelfStock_Load();
    EXPECT_EQ(SelfStock_MayReplaceServerList(), c.whole);
  }
  // No file at all is a new device's empty list, not a damaged one.
  std::filesystem::remove(file());
  EXPECT_EQ(SelfStock_Load(), 0);
  EXPECT_TRUE(SelfStock_MayReplaceServerList());
}

// A change of user puts the list aside for its owner or hands the guest's to the user: what a
// damaged file held stays what it is, through the file as well, until the user edits it.
TEST_F(StoredListReadingTest, AListReadInPartStaysSoThroughChangesOfUser) {
  const char* damaged = "[info]\nusername=u\nserverdate=2026120193000\n[main]\n1=1,1,600000\n";
  WriteFileBytes(file(), damaged);
  SelfStock_Load();
  SelfStock_SetLoginUser("v");  // u's list put aside, v starts empty
  EXPECT_TRUE(SelfStock_MayReplaceServerList());
  SelfStock_Load();
  SelfStock_SetLoginUser("u");  // back, from the file
  EXPECT_EQ(SelfStock_GetCount(), 1);
  EXPECT_FALSE(SelfStock_MayReplaceServerList());
  EXPECT_TRUE(SelfStock_IsOffered());

  // The device's guest list handed to a user who has none kept: still not the user's list.
  SelfStock_ForgetKept();
  WriteFileBytes(file(), "[info]\nusername=\nserverdate=00\n[main]\n1=1,1,600000\n");
  SelfStock_Load();
  SelfStock_SetLoginUser("w");
  EXPECT_EQ(SelfStock_GetCount(), 1);
  EXPECT_FALSE(SelfStock_MayReplaceServerList());
  SelfStock_ForgetKept();
  SelfStock_SetLoginUser("");
}

TEST_F(StoredListReadingTest, AnEditStoresItsTimeAtOnceAndMakesTheListTheUsers) {
  WriteFileBytes(file(), "[info]\nusername=u\nserverdate=2026120193000\n[main]\n1=1,1,600000\n");
  SelfStock_Load();
  ASSERT_FALSE(SelfStock_MayReplaceServerList());
  ASSERT_TRUE(SelfStock_Add(2, "000001", 1));
  const int64_t stamp = SelfStock_StampNow();
  EXPECT_TRUE(SelfStock_MayReplaceServerList());
  // Read as the next start reads it: the edit with its own time, whole.
  SelfStock_Clear();
  SelfStock_SetListTime(0, 0);
  EXPECT_EQ(SelfStock_Load(), 2);
  EXPECT_EQ(SelfStock_GetListTime(), stamp);
  EXPECT_GT(SelfStock_GetListTime(), int64_t{20261201} << 32);
  EXPECT_TRUE(SelfStock_MayReplaceServerList());
}

}  // namespace
