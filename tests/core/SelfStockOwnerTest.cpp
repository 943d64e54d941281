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
    SelfStock_Clear();
    SelfStock_SetDirty(0);
    SelfStock_SetUploadState(0);
  }
  void TearDown() override {
    SelfStock_Clear();
    SelfStock_SetLoginUser("");
    SelfStock_SetUserName("");
    SelfStock_SetOffered(0);
    SelfStock_SetListTime(0, 0);
  }
  TempFolder dir_;
};

class SelfStockOwnerTest : public SelfStockOwnerFixture,
                           public ::testing::WithParamInterface<OwnerCase> {};

TEST_P(SelfStockOwnerTest, ALoginTakesOnlyWhatIsTheUsers) {
  const OwnerCase& c = GetParam();
  // The list as the owner saved it, loaded at start-up.
  SelfStock_SetLoginUser(c.owner);
  SelfStock_SetListTime(93000, 20261210);
  ASSERT_TRUE(SelfStock_Add(1, "600000", 2));
  ASSERT_TRUE(SelfStock_Add(2, "000001", 2));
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
    [](const ::testing::TestParamInfo<OwnerCase>& info) { return info.param.name; });

// A named user's list as the device goes back to the guest (a logout): what the logout keeps is
// the logout's choice, not changed by the login user alone.
TEST_F(SelfStockOwnerFixture, GoingBackToTheGuestChangesNothingByItself) {
  SelfStock_SetLoginUser("zhang3");
  ASSERT_TRUE(SelfStock_Add(1, "600000", 2));
  SelfStock_SetLoginUser("");
  EXPECT_EQ(SelfStock_GetCount(), 1);
  EXPECT_EQ(SelfStock_IsOffered(), 0);
}

}  // namespace
