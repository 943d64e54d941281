// The watch list's edits reach the server whole at every size up to the cap: a list of 1,000 and
// the list its edits were made on go up in one request; a request that cannot be built is told
// and tried again, the edit kept.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "core/SelfStock.h"
#include "shell/SelfStockUpload.h"
#include "tests/watchlist/WatchlistTestSupport.h"

namespace {

using watchlisttest::WatchlistTest;

enum class SizeEdit { Add, Remove, Reorder };

struct SizedEdit {
  const char* name;
  int size;
  SizeEdit edit;
};

// Stocks the server need not know: the list is the server's to keep, not to quote.
std::vector<tagCodeItem> SizedList(int count, int first = 0) {
  std::vector<tagCodeItem> items(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    std::snprintf(items[static_cast<size_t>(i)].code, sizeof items[0].code, "8%05d", first + i);
    items[static_cast<size_t>(i)].market = static_cast<uint8_t>(1 + i % 2);
  }
  return items;
}

std::string TextOf(const std::vector<tagCodeItem>& items) {
  return MakeSelfStockUploadText(items.data(), static_cast<int>(items.size()));
}

std::string StoredText() {
  TListBuffer list;
  const int n = SelfStock_CopyList(list);
  std::vector<tagCodeItem> items(static_cast<size_t>(n));
  if (n > 0) list.CopyOut(0, items.data(), n);
  return TextOf(items);
}

class WatchListSizes : public WatchlistTest {
 protected:
  void TearDown() override {
    SetSelfStockUploadTiming({});
    SetSelfStockUploadPacketSize(0);
    WatchlistTest::TearDown();
  }
  // Lets the virtual clock run in small steps until `done` holds (the answers come meanwhile).
  bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
    for (double t = 0; t < seconds; t += 0.1) {
      if (pump(done, 0.02)) return true;
      advance(0.1);
    }
    return done();
  }
  // Uploads the stored list as an edit would and waits for the server's answer to be taken.
  bool Upload() {
    const uint16_t before = SelfStockUploadAwaited();
    SelfStock_StampNow();
    SelfStock_SetDirty(1);
    app->uploadSelfStock();
    return WaitFor([&] {
      return SelfStockUploadAwaited() != before && SelfStock_GetUploadState() == 1 &&
             !SelfStock_IsDirty();
    });
  }
  // The user's list of `count` stocks, on the device and taken by the server.
  void HoldOnBoth(int count) {
    const std::vector<tagCodeItem> items = SizedList(count);
    SelfStock_ReplaceAll(items.data(), count);
    ASSERT_TRUE(Upload());
    ASSERT_EQ(SelfStock_GetCount(), count);
    ASSERT_EQ(server->watchListText(GetLoginUserName()), TextOf(items));
  }
};

class EditOfASize : public WatchListSizes, public ::testing::WithParamInterface<SizedEdit> {};

TEST_P(EditOfASize, ReachesTheServerWhole) {
  const SizedEdit& c = GetParam();
  LogIn("wang5");
  HoldOnBoth(c.size);
  std::vector<tagCodeItem> expected = SizedList(c.size);
  switch (c.edit) {
    case SizeEdit::Add: {
      const tagCodeItem added = SizedList(1, 90000)[0];
      // A full list takes no stock more: the refusal changes nothing here or on the server.
      ASSERT_EQ(SelfStock_Add(added.market, added.code, 0), c.size < kSelfStockMaxItems);
      if (c.size < kSelfStockMaxItems) expected.push_back(added);
      break;
    }
    case SizeEdit::Remove: {
      // The middle one: neither end of the text.
      const tagCodeItem gone = expected[expected.size() / 2];
      ASSERT_TRUE(SelfStock_Remove(gone.market, gone.code));
      expected.erase(expected.begin() + static_cast<long>(expected.size() / 2));
      break;
    }
    case SizeEdit::Reorder:
      // The last to the top, as the editor's move does.
      std::rotate(expected.rbegin(), expected.rbegin() + 1, expected.rend());
      SelfStock_ReplaceAll(expected.data(), static_cast<int>(expected.size()));
      break;
  }
  ASSERT_TRUE(Upload()) << "the edit of a list of " << c.size << " never answered";
  EXPECT_EQ(StoredText(), TextOf(expected));
  EXPECT_EQ(server->watchListText(GetLoginUserName()), TextOf(expected));
  EXPECT_FALSE(AlertShowing("自选股未能上传，稍后将重试"));
}

INSTANTIATE_TEST_SUITE_P(WatchListSizes, EditOfASize,
                         ::testing::Values(SizedEdit{"Add0", 0, SizeEdit::Add},
                                           SizedEdit{"Add1", 1, SizeEdit::Add},
                                           SizedEdit{"Remove1", 1, SizeEdit::Remove},
                                           SizedEdit{"Add999", 999, SizeEdit::Add},
                                           SizedEdit{"Remove999", 999, SizeEdit::Remove},
                                           SizedEdit{"Reorder999", 999, SizeEdit::Reorder},
                                           SizedEdit{"Add1000", 1000, SizeEdit::Add},
                                           SizedEdit{"Remove1000", 1000, SizeEdit::Remove},
                                           SizedEdit{"Reorder1000", 1000, SizeEdit::Reorder}),
                         [](const ::testing::TestParamInfo<SizedEdit>& info) {
                           return info.param.name;
                         });

// A request that cannot be built is no lost edit: the list stays changed, the user is told once
// however often it fails, and it goes once it can.
TEST_F(WatchListSizes, ARequestNotBuiltIsToldOnceAndTriedAgain) {
  LogIn("wang5");
  HoldOnBoth(10);
  SetSelfStockUploadTiming({4, 1, 2});
  SetSelfStockUploadPacketSize(64);  // room for no list at all
  const uint16_t before = SelfStockUploadAwaited();
  ASSERT_TRUE(SelfStock_Remove(1, "800000"));
  const std::string edited = StoredText();
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  app->uploadSelfStock();
  EXPECT_TRUE(SelfStock_IsDirty()) << "the edit is not on the server";
  EXPECT_EQ(SelfStockUploadAwaited(), before) << "nothing new awaited";
  // Tried again and again on the back-off, told once.
  for (int i = 0; i < 60; ++i) advance(0.1);
  EXPECT_GE(SelfStockUploadRetries(), 3);
  EXPECT_TRUE(SelfStock_IsDirty());
  int told = 0;
  for (auto& alert : ui::AlertView::visibleAlerts())
    if (alert->message() == "自选股未能上传，稍后将重试") ++told;
  EXPECT_EQ(told, 1);
  EXPECT_NE(server->watchListText(GetLoginUserName()), edited);
  ui::AlertView::dismissAll();
  // Room again: the next try takes the edit up.
  SetSelfStockUploadPacketSize(0);
  ASSERT_TRUE(RunUntil([] { return SelfStock_GetUploadState() == 1 && !SelfStock_IsDirty(); }));
  EXPECT_EQ(server->watchListText(GetLoginUserName()), edited);
  EXPECT_EQ(SelfStockUploadRetries(), 0) << "the answer ends the run of failures";
}

}  // namespace
