// Whose the stored watch list is when a login answer names its user: a list another user owns is
// never taken over, the guest's list of the device is only offered, the owner's own list stays.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreText.h"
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
  // `user`'s list of two stocks (600000, 000001), stamped 2026-12-10 09:30.
  static void TwoStocksOf(const char* user) {
    SelfStock_SetLoginUser(user);
    SelfStock_SetListTime(93000, 20261210);  // before the adds save the list with it
    ASSERT_TRUE(SelfStock_Add(1, "600000", 2));
    ASSERT_TRUE(SelfStock_Add(2, "000001", 2));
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

class SelfStockKeptTest : public SelfStockOwnerFixture,
                          public ::testing::WithParamInterface<KeptCase> {};

TEST_P(SelfStockKeptTest, AUsersListComesBackAtTheirNextLogin) {
  const KeptCase& c = GetParam();
  SelfStock_SetUserName(c.first);
  TwoStocksOf(c.first);
  SelfStock_SetDirty(1);
  if (c.edit != Edit::Marked) {
    SelfStock_SetDirty(0);
    SelfStock_SetUploadState(1);
    tagCodeItem items[2] = {*SelfStock_GetItem(0), *SelfStock_GetItem(1)};
    SelfStock_NoteConfirmed(items, c.edit == Edit::Confirmed ? 2 : 1);
  }
  SelfStock_SetLoginUser(c.then);
  // Never shown as the next user's (the guest's list, offered, is the only one a user is shown).
  EXPECT_EQ(SelfStock_GetCount(), c.first[0] ? 0 : 2);
  ASSERT_TRUE(SelfStock_Add(3, "00700", 2));  // the next user's own edit
  SelfStock_SetDirty(0);
  SelfStock_SetUploadState(1);

  SelfStock_SetLoginUser(c.first);
  ASSERT_EQ(SelfStock_GetCount(), 2);
  EXPECT_STREQ(SelfStock_GetItem(0)->code, "600000");
  EXPECT_STREQ(SelfStock_GetItem(1)->code, "000001");
  EXPECT_EQ(SelfStock_IsOffered(), c.offered);
  EXPECT_EQ(SelfStock_IsDirty(), c.dirty);
  if (c.timeKept)
    EXPECT_EQ(SelfStock_GetListTime(), (int64_t{20261210} << 32) + 93000);
  else  // stamped when it was kept: newer than the list the server holds
    EXPECT_GT(SelfStock_GetListTime(), (int64_t{20261210} << 32) + 93000);
  EXPECT_TRUE(SelfStock_IsOwner(c.first));
  // And the next user's list is kept for them in turn.
  EXPECT_TRUE(SelfStock_HasKept(c.then));
}

INSTANTIATE_TEST_SUITE_P(
    Users, SelfStockKeptTest,
    ::testing::Values(KeptCase{"EditsNotUploaded", "zhang3", Edit::Marked, "li4", 0, 1, true},
                      KeptCase{"EditsUploaded", "zhang3", Edit::Confirmed, "li4", 1, 0, true},
                      KeptCase{"EditsNotMarked", "zhang3", Edit::Unmarked, "li4", 0, 1, false},
                      KeptCase{"TheGuestsEdits", "", Edit::Marked, "zhang3", 0, 1, true}),
    [](const ::testing::TestParamInfo<KeptCase>& made) { return made.param.name; });

}  // namespace
