// One user's watch list edited on two devices: this client, and another device whose uploads the
// server takes meanwhile (storeWatchList, stamped as that device's edit). An edit made here on
// the list the server held before never takes back the other device's additions or deletions,
// and a list shown again is the server's as it is now.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/CoreState.h"
#include "core/SelfStock.h"
#include "platform/ui/AlertView.h"
#include "shell/SelfStockUpload.h"
#include "tests/shell/StartupTestSupport.h"
#include "testserver/Market.h"
#include "watchlist/SelfStockController.h"

namespace {

std::string Text(const std::vector<tagCodeItem>& keys) {
  return MakeSelfStockUploadText(keys.data(), static_cast<int>(keys.size()));
}

std::vector<tagCodeItem> Keys(const std::string& text) {
  std::vector<tagCodeItem> keys(kSelfStockMaxItems);
  keys.resize(static_cast<size_t>(
      ParseSelfStockListText(text, keys.data(), static_cast<int>(keys.size()))));
  return keys;
}

// The joining of two devices' edits, case by case.
TEST(SelfStockMerge, KeepsBothDevicesAdditionsAndDeletions) {
  struct Case {
    const char* what;
    const char* base;
    const char* mine;
    const char* server;
    const char* merged;
  };
  const Case cases[] = {
      {"no edit anywhere", "01600000,02000001", "01600000,02000001", "01600000,02000001",
       "01600000,02000001"},
      {"only the other device's edits", "01600000,02000001,02000002", "01600000,02000001,02000002",
       "01600000,02000001,01600102", "01600000,02000001,01600102"},
      {"the issue's case: A deletes 000002 and adds 600102, B deletes 00700",
       "01600000,01600036,02000001,02000002,0300700", "01600000,01600036,02000001,02000002",
       "01600000,01600036,02000001,0300700,01600102", "01600000,01600036,02000001,01600102"},
      {"both add the same stock: held once", "01600000", "01600000,02000001", "01600000,02000001",
       "01600000,02000001"},
      {"both delete the same stock", "01600000,02000001", "01600000", "01600000", "01600000"},
      {"my addition goes after the server's list", "01600000", "0300700,01600000",
       "01600000,01600036", "01600000,01600036,0300700"},
      {"a stock the other device deleted and I kept stays deleted", "01600000,02000001",
       "01600000,02000001,01600036", "01600000", "01600000,01600036"},
      {"empty server list, my addition stays", "01600000", "01600000,02000001", "", "02000001"},
      {"I moved a row, the other device deleted another: my order without it",
       "01600000,01600036,02000001,0300700", "01600036,02000001,0300700,01600000",
       "01600000,01600036,0300700", "01600036,0300700,01600000"},
      {"I moved a row, the other device added one: it follows its neighbour on the server",
       "01600000,01600036,02000001", "01600036,02000001,01600000",
       "01600000,01600036,0300700,02000001", "01600036,0300700,02000001,01600000"},
      {"the other device's addition at the top stays there", "01600000,01600036",
       "01600036,01600000", "0300700,01600000,01600036", "0300700,01600036,01600000"},
      {"the server holds what I edited: my list as it is, an added stock moved up too",
       "01600000,01600036", "0300700,01600036", "01600000,01600036", "0300700,01600036"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Text(MergeSelfStockEdits(Keys(c.base), Keys(c.mine), Keys(c.server))), c.merged)
        << c.what;
  }
}

class WatchListTwoDevices : public startuptest::StartupTest {
 protected:
  SelfStockController* Screen() {
    return dynamic_cast<SelfStockController*>(app->viewControllerInTabBar(kSlotSelfStock));
  }
  bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
    for (double t = 0; t < seconds; t += 0.1) {
      if (pump(done, 0.02)) return true;
      advance(0.1);
    }
    return done();
  }
  static std::string StoredListText() {
    TListBuffer list;
    const int n = SelfStock_CopyList(list);
    std::vector<tagCodeItem> items(static_cast<size_t>(n));
    if (n > 0) list.CopyOut(0, items.data(), n);
    return MakeSelfStockUploadText(items.data(), n);
  }
  // A shares of the server's market that the stored list does not hold.
  std::vector<tagCodeItem> UnlistedStocks(size_t count) {
    const auto options = testserver::ServerOptions::Ephemeral();
    testserver::Market market(options.seed, 20240105, 600);
    std::vector<tagCodeItem> out;
    for (int i : market.list(1, 2)) {
      tagCodeItem item{};
      std::memcpy(item.code, market.at(i).q.code, 8);
      item.market = 1;
      if (!SelfStock_Contains(item.market, item.code)) out.push_back(item);
      if (out.size() == count) break;
    }
    return out;
  }
  void LaunchAsZhang3() {
    Launch([&] { SetLoginInfo("zhang3", "123456"); });
    ASSERT_TRUE(LoggedInAndShown());
    Settle();
    ASSERT_EQ(SelfStock_GetUploadState(), 1);
    ui::AlertView::dismissAll();
    ASSERT_GE(SelfStock_GetCount(), 3);
  }
  // The other device's edit, stamped no later than this device's last one: the server takes it.
  std::vector<tagCodeItem> OtherDeviceEdits(std::vector<tagCodeItem> list, const tagCodeItem& gone,
                                            const tagCodeItem& added) {
    std::erase_if(list, [&](const tagCodeItem& k) {
      return k.market == gone.market && std::strcmp(k.code, gone.code) == 0;
    });
    list.push_back(added);
    const int64_t stamp = SelfStock_GetListTime();
    server->storeWatchList("zhang3", Text(list), static_cast<int>(stamp >> 32),
                           static_cast<int>(stamp & 0xFFFFFFFF));
    return list;
  }
  // This device's edit as the editor's "完成" makes it.
  void DeleteHere(const tagCodeItem& gone) {
    ASSERT_TRUE(SelfStock_Remove(gone.market, gone.code));
    SelfStock_StampNow();
    SelfStock_SetDirty(1);
    app->uploadSelfStock();
  }
};

TEST_F(WatchListTwoDevices, AnEditOnAnOlderListKeepsTheOtherDevicesEdits) {
  LaunchAsZhang3();
  const std::vector<tagCodeItem> before = Keys(StoredListText());
  const tagCodeItem added = UnlistedStocks(1).at(0);
  // The other device deletes the first stock and adds one; this device, not shown the list
  // since, deletes the second.
  std::vector<tagCodeItem> expected = OtherDeviceEdits(before, before[0], added);
  DeleteHere(before[1]);
  std::erase_if(expected, [&](const tagCodeItem& k) {
    return k.market == before[1].market && std::strcmp(k.code, before[1].code) == 0;
  });
  ASSERT_TRUE(RunUntil([&] {
    return server->watchListText("zhang3") == Text(expected) && !SelfStock_IsDirty() &&
           SelfStock_GetUploadState() == 1;
  })) << "server holds "
      << server->watchListText("zhang3") << ", expected " << Text(expected);
  // This device holds what the server holds, and no alert told of a failure.
  EXPECT_EQ(StoredListText(), Text(expected));
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

TEST_F(WatchListTwoDevices, TheListShownAgainIsTheServersAsItIsNow) {
  LaunchAsZhang3();
  const std::vector<tagCodeItem> before = Keys(StoredListText());
  const std::vector<tagCodeItem> other =
      OtherDeviceEdits(before, before[0], UnlistedStocks(1).at(0));
  SelfStockController* screen = Screen();
  ASSERT_NE(screen, nullptr);
  screen->viewWillAppear(false);
  // The stored list (which the editor lists and the rows' colours follow) is the server's.
  ASSERT_TRUE(RunUntil([&] { return StoredListText() == Text(other); }))
      << "stored " << StoredListText() << ", server " << Text(other);
  EXPECT_FALSE(SelfStock_Contains(before[0].market, before[0].code));
  EXPECT_FALSE(SelfStock_IsDirty());
  // An edit here now acts on that list.
  DeleteHere(before[1]);
  std::vector<tagCodeItem> expected = other;
  std::erase_if(expected, [&](const tagCodeItem& k) {
    return k.market == before[1].market && std::strcmp(k.code, before[1].code) == 0;
  });
  ASSERT_TRUE(RunUntil([&] {
    return server->watchListText("zhang3") == Text(expected) && SelfStock_GetUploadState() == 1;
  }));
}

}  // namespace
