// One user's lists edited on two devices at once, in seeded random order: this client, and
// another device whose edits reach the server meanwhile (its watch-list uploads and adviser
// switches, stored as that device's). Some seeds have the quote server away while this device
// edits. Each seed ends with the server holding every edit either device made, and this device
// showing what the server holds once it shows the lists again.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "core/SelfStock.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MessageServer.h"
#include "platform/ui/AlertView.h"
#include "shell/SelfStockUpload.h"
#include "tests/messaging/MessagingTestSupport.h"

namespace messagingtest {
namespace {

using startuptest::Fault;
using startuptest::Role;

std::set<std::string> Stocks(const std::string& text) {
  std::set<std::string> out;
  size_t start = 0;
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string::npos) comma = text.size();
    if (comma > start) out.insert(text.substr(start, comma - start));
    start = comma + 1;
  }
  return out;
}

std::string Joined(const std::set<std::string>& items, char sep) {
  std::string out;
  for (const auto& item : items) out += (out.empty() ? "" : std::string(1, sep)) + item;
  return out;
}

std::set<std::string> Ids(const std::string& text) {
  std::set<std::string> out;
  for (const std::string& id : SplitIds(text))
    if (!id.empty()) out.insert(id);
  return out;
}

class EditsOnTwoDevices : public MessageCentreTest {
 protected:
  void TearDown() override {
    SetSelfStockUploadTiming({});
    MessageCentreTest::TearDown();
  }
  bool RunUntil(const std::function<bool()>& done, double seconds = 30) {
    for (double t = 0; t < seconds; t += 0.1) {
      if (pump(done, 0.002)) return true;
      advance(0.1);
    }
    return done();
  }
  static std::string StoredText() {
    TListBuffer list;
    const int n = SelfStock_CopyList(list);
    std::vector<tagCodeItem> items(static_cast<size_t>(std::max(n, 0)));
    if (n > 0) list.CopyOut(0, items.data(), n);
    return MakeSelfStockUploadText(items.data(), n);
  }
  // The other device's watch-list edit, stamped no later than this device's list: a plain
  // comparison of stamps would let this device's next upload take it back.
  void OtherDeviceStores(const std::set<std::string>& list) {
    const int64_t stamp = SelfStock_GetListTime();
    server->storeWatchList("zhang", Joined(list, ','), static_cast<int>(stamp >> 32),
                           static_cast<int>(stamp & 0xFFFFFFFF));
  }
  bool WatchListSettled() { return !SelfStock_IsDirty() && SelfStock_GetUploadState() == 1; }
  bool SwitchesSettled() { return GetCurrentOffMessageBrokers() == GetOffMessageBrokersUTF8(); }
};

TEST_F(EditsOnTwoDevices, TwentySeedsOfEditsOnBothDevicesAllHold) {
  SetSelfStockUploadTiming({2, 0.5, 2});
  server->startMailboxEmpty("zhang");
  ASSERT_NE(OpenCentreTab("zhang", std::nullopt, false), nullptr);
  ASSERT_TRUE(RunUntil([&] { return WatchListSettled() && GetCurrentOffMessageBrokers(); }));
  ui::AlertView::dismissAll();
  // Each device adds its own stocks and switches its own advisers; both delete from the list
  // they started with. So every edit has one outcome, whichever order the server sees them in.
  const std::vector<std::string> otherStocks = {"01600100", "01600101", "01600102", "02000100"};
  const std::vector<std::string> hereStocks = {"01600200", "01600201", "02000200", "02000201"};
  const std::vector<std::string> otherIds = {"9001", "9002", "9003"};
  const std::vector<std::string> hereIds = {"9004", "9005", "9006"};

  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::set<std::string> expected = Stocks(server->watchListText("zhang"));
    const std::set<std::string> initial = expected;
    std::set<std::string> expectedOff = Ids(server->switchedOffText("zhang"));
    bool away = false;
    for (int step = 0; step < 10; ++step) {
      switch (pick(seed % 3 == 0 ? 6 : 5)) {
        case 0: {  // the other device adds or deletes a stock
          std::set<std::string> list = Stocks(server->watchListText("zhang"));
          const std::string& add = otherStocks[pick(otherStocks.size())];
          std::vector<std::string> deletable;
          for (const auto& s : list)
            if (initial.count(s) || std::count(otherStocks.begin(), otherStocks.end(), s))
              deletable.push_back(s);
          if (!list.count(add) || deletable.empty()) {
            list.insert(add);
            expected.insert(add);
          } else {
            const std::string gone = deletable[pick(deletable.size())];
            list.erase(gone);
            expected.erase(gone);
          }
          OtherDeviceStores(list);
          break;
        }
        case 1: {  // this device adds or deletes a stock, as the editor's "完成" does
          const std::set<std::string> mine = Stocks(StoredText());
          const std::string& add = hereStocks[pick(hereStocks.size())];
          std::vector<std::string> deletable;
          for (const auto& s : mine)
            if (initial.count(s) || std::count(hereStocks.begin(), hereStocks.end(), s))
              deletable.push_back(s);
          if (!mine.count(add) || deletable.empty()) {
            ASSERT_EQ(SelfStock_TryAdd(std::stoi(add.substr(0, 2)), add.substr(2).c_str(), 2),
                      SelfStockAdd::Added);
            expected.insert(add);
          } else {
            const std::string gone = deletable[pick(deletable.size())];
            ASSERT_TRUE(SelfStock_Remove(std::stoi(gone.substr(0, 2)), gone.substr(2).c_str()));
            expected.erase(gone);
          }
          SelfStock_StampNow();
          SelfStock_SetDirty(1);
          app->uploadSelfStock();
          break;
        }
        case 2:  // this device shows its list again
          AskSelfStockList();
          break;
        case 3: {  // the other device switches an adviser
          std::set<std::string> off = Ids(server->switchedOffText("zhang"));
          const std::string& id = otherIds[pick(otherIds.size())];
          if (!off.erase(id)) off.insert(id);
          // The server holds this device's switches already (each is awaited below).
          expectedOff = off;
          server->storeSwitchedOff("zhang", Joined(off, ';'));
          break;
        }
        case 4: {  // this device switches an adviser on its card, then closes the card
          ASSERT_TRUE(RunUntil([&] { return SwitchesSettled(); }));
          const std::string& id = hereIds[pick(hereIds.size())];
          const bool off = FindInOffMessageBrokers(id, 0) < 0;
          ToggleBrokerOnOff(id, off);
          Centre()->server().requestUploadOnOff();
          ASSERT_TRUE(RunUntil([&] { return SwitchesSettled(); }));
          if (off)
            expectedOff.insert(id);
          else
            expectedOff.erase(id);
          break;
        }
        case 5:  // the quote server goes away, or comes back
          if (!away) {
            server->setFault(Role::Quote, Fault::Refuse);
            server->dropConnections(Role::Quote);
          } else {
            server->clearFaults();
          }
          away = !away;
          break;
      }
      pump([] { return false; }, 0.003);
      advance(0.3);
    }
    server->clearFaults();
    // Both lists shown again once this device's edits went up.
    ASSERT_TRUE(RunUntil([&] { return WatchListSettled(); }, 60));
    ASSERT_TRUE(RunUntil(
        [&] {
          AskSelfStockList();
          advance(0.3);
          return WatchListSettled() &&
                 Stocks(StoredText()) == Stocks(server->watchListText("zhang"));
        },
        30));
    Centre()->server().requestOnOff();
    ASSERT_TRUE(RunUntil([&] {
      return SwitchesSettled() && Ids(GetCurrentOffMessageBrokers().value_or("")) ==
                                      Ids(server->switchedOffText("zhang"));
    }));
    EXPECT_EQ(Joined(Stocks(server->watchListText("zhang")), ','), Joined(expected, ','));
    EXPECT_EQ(Joined(Ids(server->switchedOffText("zhang")), ';'), Joined(expectedOff, ';'));
    ui::AlertView::dismissAll();
  }
}

}  // namespace
}  // namespace messagingtest
