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
  const char* const values[] = {"ab;cd", ";", "a\\;b", "a\\", " lead", "trail ", "\"q\"", "\""};
  MIniFile ini;
  ini.Load(path.c_str());
  for (size_t i = 0; i < std::size(values); ++i)
    ini.WriteString("s", std::to_string(i).c_str(), values[i]);
  ASSERT_EQ(ini.Save(), 0);
  ASSERT_EQ(ini.Load(path.c_str()), 0);
  char out[64];
  for (size_t i = 0; i < std::size(values); ++i)
    EXPECT_STREQ(ini.GetString("s", std::to_string(i).c_str(), "", out, 64), values[i]);
  // Lines the writer never escaped: a ';' still starts a comment, spaces still go.
  WriteFileBytes(path, "[s]\nold=ab;cd\nspaced = 5 ; five\npath=C:\\dir\\x\n");
  ASSERT_EQ(ini.Load(path.c_str()), 0);
  EXPECT_STREQ(ini.GetString("s", "old", "", out, 64), "ab");
  EXPECT_STREQ(ini.GetString("s", "spaced", "", out, 64), "5");
  EXPECT_STREQ(ini.GetString("s", "path", "", out, 64), "C:\\dir\\x");
}

TEST(StoredListReading, OnlyAFileThatReadsWholeMayReplaceTheServersList) {
  TempFolder dir;
  foundation::setDocumentsDir(dir.path());
  InitDocumentPath(nullptr, 0);
  const std::string info = "[info]\nusername=u\nserverdate=2026120193000\n";
  const struct {
    std::string bytes;
    int count;
    bool whole;
  } cases[] = {
      {info + "[main]\n1=1,1,600000\n2=2,0,000001\n3=\n", 2, true},
      {"[info]\nusername=\nserverdate=00\n[main]\n1=3,2,00700\n2=\n", 1, true},
      {"", 0, false},                                           // there, but empty
      {info + "1=1,1,600000\n2=\n", 0, false},                  // no [main] line
      {info + "[main]\n1=1,1,600000\n2=2,0,0000", 2, false},    // no end of the list
      {info + "[main]\n1=x\n2=0,1,6\n3=1,1,\n4=\n", 3, false},  // no stocks
      {info + "[main]\n1=1,2,600036\n2=2,1,,600075\n3=\n", 2, false},  // a fourth field
      {"[info]\nusername=u\n[main]\n1=\n", 0, false},           // no list time
      // A date of fewer than eight digits: saved again it would read as another time, or none.
      {"[info]\nusername=u\nserverdate=000000010\n[main]\n1=\n", 0, false},
      {std::string("\xff\xfe[main]\n1=\x01,\x80,\n", 16), 0, false},
      {info + "partial=1\n[main]\n1=1,1,600000\n2=\n", 1, false},  // kept from a damaged file
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    WriteFileBytes(dir.file("selfblk.cfg"), c.bytes);
    EXPECT_EQ(SelfStock_Load(), c.count);
    EXPECT_EQ(SelfStock_MayReplaceServerList(), c.whole);
    // Put aside for its owner u at another user's login and back: still what it was (a guest's
    // list went to v, and u starts anew).
    SelfStock_SetLoginUser("v");
    SelfStock_Load();
    SelfStock_SetLoginUser("u");
    EXPECT_EQ(SelfStock_MayReplaceServerList(),
              c.whole || c.bytes.find("username=u") == std::string::npos);
    SelfStock_ForgetKept();
  }
  SelfStock_SetLoginUser("");
  SelfStock_Clear();
}

}  // namespace
