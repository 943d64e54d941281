// Whose the stored watch list is when a login answer names its user: a list another user owns is
// never taken over, the guest's list of the device is only offered, the owner's own list stays.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/CoreText.h"
#include "core/MIniFile.h"
#include "core/SelfStock.h"
#include "platform/foundation/Paths.h"
#include "tests/core/ConfigTestSupport.h"

namespace {

struct OwnerCase {
  const char* name;
  const char* owner;  // the user the stored list was saved for
  const char* login;  // the user the login answer names
  int count;          // stocks left in the list
  int offered;
  bool timeKept;
};

// `user`'s list of two stocks (600000, 000001), stamped 2026-12-10 09:30.
void TwoStocksOf(const char* user) {
  SelfStock_SetLoginUser(user);
  SelfStock_SetListTime(93000, 20261210);  // before the adds save the list with it
  ASSERT_TRUE(SelfStock_Add(1, "600000", 2));
  ASSERT_TRUE(SelfStock_Add(2, "000001", 2));
}

class SelfStockOwnerFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    foundation::setDocumentsDir(dir_.path());
    InitDocumentPath(nullptr, 0);
    // Whatever another suite left of the one list (its user, owner, offer and time) is gone.
    ForgetTheList();
  }
  void TearDown() override { ForgetTheList(); }
  static void ForgetTheList() {
    SelfStock_SetLoginUser("");
    SelfStock_SetUserName("");
    SelfStock_Clear();
    SelfStock_ForgetKept();
    SelfStock_SetOffered(0);
    SelfStock_SetListTime(0, 0);
    SelfStock_SetDirty(0);
    SelfStock_SetUploadState(0);
  }
  TempFolder dir_;
};

class SelfStockOwnerTest : public SelfStockOwnerFixture,
                           public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(SelfStockOwnerTest, ALoginTakesOnlyWhatIsTheUsers) {
  const OwnerCase& c = GetParam();
  // The list as the owner saved it, loaded at start-up.
  TwoStocksOf(c.owner);
  ASSERT_EQ(SelfStock_Load(), 2);
  ASSERT_EQ(SelfStock_IsOffered(), 0);

  SelfStock_SetLoginUser(c.login);
  EXPECT_EQ(SelfStock_GetCount(), c.count);
  EXPECT_EQ(SelfStock_IsOffered(), c.offered);
  EXPECT_EQ(SelfStock_GetListTime(), c.timeKept ? (int64_t{20261210} << 32) + 93000 : 0);
  // The list of another user is not in the file of the next save either.
  SelfStock_Save();
  ASSERT_EQ(SelfStock_Load(), c.count);
  EXPECT_TRUE(SelfStock_IsOwner(c.login));
}

INSTANTIATE_TEST_SUITE_P(
    Users, SelfStockOwnerTest,
    ::testing::Values(OwnerCase{"OwnList", "zhang3", "zhang3", 2, 0, true},
                      OwnerCase{"AnotherUsersList", "li4", "zhang3", 0, 1, false},
                      OwnerCase{"TheGuestsListOffered", "", "zhang3", 2, 1, false},
                      OwnerCase{"GuestKeepsTheDevicesList", "", "", 2, 0, true},
                      // Compared within the 30 characters kept.
                      OwnerCase{"LongNameIsTheSameUser", "abcdefghijabcdefghijabcdefghij",
                                "abcdefghijabcdefghijabcdefghijXYZ", 2, 0, true}),
    [](const ::testing::TestParamInfo<OwnerCase>& made) { return made.param.name; });

// A named user's list as the device goes back to the guest (a logout) when the device holds no
// list of the guest's own (it started with the user's stored list): what the logout keeps is the
// logout's choice, not changed by the login user alone.
TEST_F(SelfStockOwnerFixture, GoingBackToTheGuestChangesNothingByItself) {
  SelfStock_SetUserName("zhang3");  // zhang3's list as loaded at start-up
  SelfStock_SetLoginUser("zhang3");
  ASSERT_TRUE(SelfStock_Add(1, "600000", 2));
  SelfStock_SetLoginUser("");
  EXPECT_EQ(SelfStock_GetCount(), 1);
  EXPECT_EQ(SelfStock_IsOffered(), 0);
}

// The list a login replaces is kept for its owner and comes back at the owner's next login:
// edits the server has not confirmed as the owner's own list, changed, with the edit's time (the
// upload takes them to the server); a confirmed list as an offer (the server's copy wins).
enum class Edit {
  Marked,     // stored and marked for its upload, not yet sent
  Confirmed,  // the server answered its upload
  Unmarked,   // stored only (the editor's, before "完成"): the server holds the list before it
};

struct KeptCase {
  const char* name;
  const char* first;  // who edits first
  Edit edit;
  const char* then;  // the login in between
  int offered;       // on the first user's return
  int dirty;
  bool timeKept;
};

// Both suites below: `first`'s list of two stocks with the edit, then `then` logs in and keeps it.
void KeepTwoStocks(const char* first, Edit edit, const char* then) {
  SelfStock_SetUserName(first);
  TwoStocksOf(first);
  SelfStock_SetDirty(1);
  if (edit != Edit::Marked) {
    SelfStock_SetDirty(0);
    SelfStock_SetUploadState(1);
    tagCodeItem items[2] = {*SelfStock_GetItem(0), *SelfStock_GetItem(1)};
    SelfStock_NoteConfirmed(items, edit == Edit::Confirmed ? 2 : 1);
  }
  SelfStock_SetLoginUser(then);
}

// `first` logs in again: the two stocks are back, with the flags and the time the case names,
// and the list of the login in between is kept for them in turn.
void ExpectTwoStocksBack(const char* first, int offered, int dirty, bool timeKept,
                         const char* then) {
  SelfStock_SetLoginUser(first);
  ASSERT_EQ(SelfStock_GetCount(), 2);
  EXPECT_STREQ(SelfStock_GetItem(0)->code, "600000");
  EXPECT_EQ(SelfStock_GetItem(0)->market, 1);
  EXPECT_EQ(SelfStock_GetItem(0)->zqlb, 2);
  EXPECT_STREQ(SelfStock_GetItem(1)->code, "000001");
  EXPECT_EQ(SelfStock_GetItem(1)->market, 2);
  EXPECT_EQ(SelfStock_IsOffered(), offered);
  EXPECT_EQ(SelfStock_IsDirty(), dirty);
  if (timeKept)
    EXPECT_EQ(SelfStock_GetListTime(), (int64_t{20261210} << 32) + 93000);
  else  // stamped when it was kept: newer than the list the server holds
    EXPECT_GT(SelfStock_GetListTime(), (int64_t{20261210} << 32) + 93000);
  EXPECT_TRUE(SelfStock_IsOwner(first));
  EXPECT_TRUE(SelfStock_HasKept(then));
}

class SelfStockKeptTest : public SelfStockOwnerFixture,
                          public ::testing::WithParamInterface<KeptCase> {};

TEST_P(SelfStockKeptTest, AUsersListComesBackAtTheirNextLogin) {
  const KeptCase& c = GetParam();
  KeepTwoStocks(c.first, c.edit, c.then);
  // Never shown as the next user's (the guest's list, offered, is the only one a user is shown).
  EXPECT_EQ(SelfStock_GetCount(), c.first[0] ? 0 : 2);
  ASSERT_TRUE(SelfStock_Add(3, "00700", 2));  // the next user's own edit
  SelfStock_SetDirty(0);
  SelfStock_SetUploadState(1);
  ExpectTwoStocksBack(c.first, c.offered, c.dirty, c.timeKept, c.then);
}

// The lists kept, for both suites; the guest's own list (the last) is played by the restart only.
const KeptCase kKeptCases[] = {{"EditsNotUploaded", "zhang3", Edit::Marked, "li4", 0, 1, true},
                               {"EditsUploaded", "zhang3", Edit::Confirmed, "li4", 1, 0, true},
                               {"EditsNotMarked", "zhang3", Edit::Unmarked, "li4", 0, 1, false},
                               {"TheGuestsEdits", "", Edit::Marked, "zhang3", 0, 1, true},
                               {"TheGuestsOwnList", "", Edit::Confirmed, "zhang3", 1, 0, true}};
std::string KeptCaseName(const ::testing::TestParamInfo<KeptCase>& made) {
  return made.param.name;
}

INSTANTIATE_TEST_SUITE_P(Users, SelfStockKeptTest, ::testing::ValuesIn(kKeptCases, kKeptCases + 4),
                         KeptCaseName);

// A restart (the file loaded, the process's flags as a fresh start has them) changes nothing of
// a kept list: it comes back at its owner's next login as it would have without the restart.
class SelfStockKeptRestartTest : public SelfStockOwnerFixture,
                                 public ::testing::WithParamInterface<KeptCase> {
 protected:
  void TearDown() override {
    SelfStock_SetClock(nullptr);
    SelfStockOwnerFixture::TearDown();
  }
};

TEST_P(SelfStockKeptRestartTest, AKeptListComesBackAfterARestart) {
  const KeptCase& c = GetParam();
  SelfStock_SetClock([] { return 1797076800.0; });  // 2026-12-12 12:00 UTC
  KeepTwoStocks(c.first, c.edit, c.then);  // nothing saves the file after it

  // The client quits and starts again.
  SelfStock_SetDirty(0);
  SelfStock_SetUploadState(0);
  SelfStock_SetOffered(0);
  SelfStock_SetListTime(0, 0);
  ASSERT_EQ(SelfStock_Load(), c.first[0] ? 0 : 2);  // the guest's list stays offered to `then`
  EXPECT_TRUE(SelfStock_IsOwner(c.then));
  EXPECT_EQ(SelfStock_KeptUsers(), std::vector<std::string>{c.first});
  ExpectTwoStocksBack(c.first, c.offered, c.dirty, c.timeKept, c.then);
}

INSTANTIATE_TEST_SUITE_P(Users, SelfStockKeptRestartTest, ::testing::ValuesIn(kKeptCases),
                         KeptCaseName);

// A kept list forgotten (清空 after a logout) is gone from the file too: a restart does not bring
// it back, and the lists still kept stay.
struct ForgetCase {
  const char* name;
  const char* forget;  // null: every kept list
  std::vector<std::string> left;
  std::vector<std::string> goneCodes;  // stocks of the forgotten lists, nowhere in the file
};

class SelfStockForgetTest : public SelfStockOwnerFixture,
                            public ::testing::WithParamInterface<ForgetCase> {};

TEST_P(SelfStockForgetTest, AForgottenListStaysGoneAfterARestart) {
  const ForgetCase& c = GetParam();
  // The guest's 600000 and 000001; zhang3 logs in, his list is 600036; li4 logs in.
  TwoStocksOf("");
  SelfStock_SetLoginUser("zhang3");
  const tagCodeItem his[] = {CodeItem(1, 2, "600036")};
  ASSERT_TRUE(SelfStock_ReplaceAll(his, 1));
  SelfStock_SetLoginUser("li4");
  ASSERT_EQ(SelfStock_KeptUsers(), (std::vector<std::string>{"", "zhang3"}));

  SelfStock_ForgetKept(c.forget);
  ASSERT_EQ(SelfStock_Load(), 0);
  EXPECT_EQ(SelfStock_KeptUsers(), c.left);
  const std::string file = ReadFileBytes(dir_.file("selfblk.cfg"));
  for (const std::string& code : c.goneCodes)
    EXPECT_EQ(file.find(code), std::string::npos) << code << " in\n" << file;
}

INSTANTIATE_TEST_SUITE_P(
    Users, SelfStockForgetTest,
    ::testing::Values(ForgetCase{"AUsersCopy", "zhang3", {""}, {"600036"}},
                      ForgetCase{"TheGuestsList", "", {"zhang3"}, {"600000", "000001"}},
                      ForgetCase{"NoneOfAnother", "wang5", {"", "zhang3"}, {}},
                      ForgetCase{"Every", nullptr, {}, {"600036", "600000", "000001"}}),
    [](const ::testing::TestParamInfo<ForgetCase>& made) { return made.param.name; });

// The kept lists as the file holds them: a file of an older version holds none; a section cut
// short, garbled or over the limit holds none, and the whole ones beside it still load.
struct StoredKeptCase {
  const char* name;
  std::string sections;  // after the list of zhang3 (one stock)
  std::vector<std::string> kept;
  int firstCount;  // stocks of the first kept list at its owner's login
};

class SelfStockStoredKeptTest : public SelfStockOwnerFixture,
                                public ::testing::WithParamInterface<StoredKeptCase> {};

TEST_P(SelfStockStoredKeptTest, TheFileGivesBackOnlyWholeLists) {
  const StoredKeptCase& c = GetParam();
  SelfStock_SetUserName("wang5");  // a list kept in memory before the load is not the file's
  SelfStock_SetLoginUser("zhao6");
  ASSERT_TRUE(SelfStock_HasKept("wang5"));
  WriteFileBytes(
      dir_.file("selfblk.cfg"),
      "[info]\nusername=zhang3\nserverdate=20261210093000\n[main]\n1=1,2,600000\n" + c.sections);
  ASSERT_EQ(SelfStock_Load(), 1);
  EXPECT_TRUE(SelfStock_IsOwner("zhang3"));
  EXPECT_EQ(SelfStock_GetListTime(), (int64_t{20261210} << 32) + 93000);
  ASSERT_EQ(SelfStock_KeptUsers(), c.kept);
  if (c.kept.empty()) return;
  SelfStock_SetLoginUser(c.kept[0].c_str());
  EXPECT_EQ(SelfStock_GetCount(), c.firstCount);
  EXPECT_LE(SelfStock_GetCount(), kSelfStockMaxItems);
}

std::string KeptSectionText(int index, const char* ownerHex, const std::string& count,
                            const std::string& lines) {
  return "[kept" + std::to_string(index) + "]\nowner=" + ownerHex + "\ncount=" + count +
         "\ndate=20261209\ntime=150000\nunconfirmed=1\noffered=0\n" + lines;
}

// `count` stocks, 50 a line.
std::string ItemLines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    if (i % 50 == 0) text += (i ? "\n" : "") + std::to_string(i / 50 + 1) + "=";
    text += (i % 50 ? " 1,2," : "1,2,") + std::to_string(600000 + i);
  }
  return text + "\n";
}

INSTANTIATE_TEST_SUITE_P(
    Files, SelfStockStoredKeptTest,
    ::testing::Values(
        StoredKeptCase{"OlderVersion", "", {}, 0},
        StoredKeptCase{
            "Whole", KeptSectionText(1, "6C6934", "2", "1=1,2,600036 2,2,000002\n"), {"li4"}, 2},
        StoredKeptCase{"TheGuests", KeptSectionText(1, "", "1", "1=1,2,600036\n"), {""}, 1},
        StoredKeptCase{"EmptyList", KeptSectionText(1, "6C6934", "0", ""), {"li4"}, 0},
        StoredKeptCase{
            "Full", KeptSectionText(1, "6C6934", "1000", ItemLines(1000)), {"li4"}, 1000},
        StoredKeptCase{
            "CutShort", KeptSectionText(1, "6C6934", "3", "1=1,2,600036 2,2,000002\n"), {}, 0},
        StoredKeptCase{
            "MoreThanCounted", KeptSectionText(1, "6C6934", "1", "1=1,2,600036 2,2,1\n"), {}, 0},
        StoredKeptCase{
            "OverTheLimit", KeptSectionText(1, "6C6934", "1001", ItemLines(1001)), {}, 0},
        StoredKeptCase{
            "CountNotANumber", KeptSectionText(1, "6C6934", "2x", "1=1,2,1 1,2,2\n"), {}, 0},
        StoredKeptCase{"CountNegative", KeptSectionText(1, "6C6934", "-1", ""), {}, 0},
        StoredKeptCase{"OwnerOddHex", KeptSectionText(1, "6C693", "0", ""), {}, 0},
        StoredKeptCase{"OwnerNotHex", KeptSectionText(1, "6Z6934", "0", ""), {}, 0},
        StoredKeptCase{"OwnerHoldsNul", KeptSectionText(1, "6C0034", "0", ""), {}, 0},
        StoredKeptCase{
            "OwnerTooLong", KeptSectionText(1, std::string(62, 'A').c_str(), "0", ""), {}, 0},
        StoredKeptCase{"Blanked", "[kept1]\nowner=\ncount=\n1=\n", {}, 0},
        StoredKeptCase{"WholeBesideBad",
                       KeptSectionText(1, "6C6934", "5", "1=1,2,600036\n") +
                           KeptSectionText(3, "7A68616F36", "1", "1=1,2,600036\n"),
                       {"zhao6"},
                       1},
        StoredKeptCase{"SameOwnerTwice",
                       KeptSectionText(1, "6C6934", "1", "1=1,2,600036\n") +
                           KeptSectionText(2, "6C6934", "2", "1=1,2,600036 1,2,600037\n"),
                       {"li4"},
                       1},
        StoredKeptCase{
            "BeyondTheStoredNumber", KeptSectionText(33, "6C6934", "1", "1=1,2,600036\n"), {}, 0}),
    [](const ::testing::TestParamInfo<StoredKeptCase>& made) { return made.param.name; });

// A user's name is stored as it is, whatever characters it holds: the list comes back to that
// user and to no other.
class SelfStockKeptNameTest : public SelfStockOwnerFixture,
                              public ::testing::WithParamInterface<const char*> {};

TEST_P(SelfStockKeptNameTest, ANameRoundTripsExactly) {
  const std::string name = GetParam();
  SelfStock_SetUserName(name.c_str());  // the user's list as loaded at start-up
  TwoStocksOf(name.c_str());
  SelfStock_SetLoginUser("li4");
  ASSERT_EQ(SelfStock_Load(), 0);
  EXPECT_EQ(SelfStock_KeptUsers(), std::vector<std::string>{name});
  EXPECT_FALSE(SelfStock_HasKept((name + "x").c_str()));
  SelfStock_SetLoginUser(name.c_str());
  EXPECT_EQ(SelfStock_GetCount(), 2);
  EXPECT_TRUE(SelfStock_IsOwner(name.c_str()));
}

INSTANTIATE_TEST_SUITE_P(Names, SelfStockKeptNameTest,
                         ::testing::Values("li 4", " lead", "trail ", "a,b", "[kept1]", "x]y[",
                                           "a=b;c#d", "张三", "张三丰李四王五赵六钱",
                                           "abcdefghijabcdefghijabcdefghij", "\t=\\\"'%s"));

}  // namespace

namespace {

// The server's list the edits were made on comes back with the list after a restart, so that
// edits made before the device was ended still join another device's at its next start; a base
// section cut short, or a user's change, gives none (the list is then not joined but offered).
TEST_F(SelfStockOwnerFixture, TheListTheEditsWereMadeOnComesBackAfterARestart) {
  TwoStocksOf("zhang3");
  const std::vector<tagCodeItem> base = {CodeItem(1, 2, "600000"), CodeItem(2, 2, "000002")};
  SelfStock_NoteConfirmed(base.data(), static_cast<int>(base.size()));
  ASSERT_GE(SelfStock_Save(), 0);
  std::vector<tagCodeItem> read;
  SelfStock_Clear();
  ASSERT_EQ(SelfStock_Load(), 2);
  ASSERT_TRUE(SelfStock_GetConfirmed(read));
  ASSERT_EQ(read.size(), 2u);
  EXPECT_STREQ(read[1].code, "000002");
  EXPECT_EQ(read[1].market, 2);

  // Cut short in the file: no base at all.
  MIniFile ini;
  const std::string path = foundation::documentsDir() + "/selfblk.cfg";
  ASSERT_EQ(ini.Load(path.c_str()), 0);
  ini.WriteString("base", "count", "3");
  ASSERT_EQ(ini.Save(), 0);
  ASSERT_EQ(SelfStock_Load(), 2);
  EXPECT_FALSE(SelfStock_GetConfirmed(read));

  // Another user's login: the base is not theirs, and is not stored as theirs.
  SelfStock_NoteConfirmed(base.data(), static_cast<int>(base.size()));
  SelfStock_SetLoginUser("li4");
  ASSERT_GE(SelfStock_Save(), 0);
  ASSERT_EQ(SelfStock_Load(), 0);
  EXPECT_FALSE(SelfStock_GetConfirmed(read));
}

}  // namespace
