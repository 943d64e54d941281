// One user's lists edited on two devices at once, in seeded random order: this client, and
// another device of the same user with connections of its own to the same server. The lists are
// the watch list, the advisers switched off and the price-alert settings. The other device's
// requests are the client's own (the quote login, the watch-list upload with the list its edits
// were made on, the adviser query and switch, the price-alert save, delete and list, built by
// the core's builders), and its list is joined to the server's as the client joins it
// (MergeSelfStockEdits): one process holds one whole client, so the other device is that
// client's requests and lists, not its screens. Seeds of three have the quote and price-alert
// servers go away meanwhile (also while this device's settings list is on show). Each seed ends
// with the server holding every edit that was told done, and both devices showing what the
// server holds once they show the lists again.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "alerts/AlertClasses.h"
#include "alerts/PriceNotificationModifySetting.h"
#include "core/DataRequest.h"
#include "core/LineStep.h"
#include "core/LoginRequests.h"
#include "core/MDBF.h"
#include "core/MessageRequests.h"
#include "core/PriceAlertRequests.h"
#include "core/QuoteRequests.h"
#include "core/SelfStock.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MessageServer.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "shell/SelfStockUpload.h"
#include "tests/messaging/MessagingTestSupport.h"
#include "tests/testserver/TestClient.h"

namespace twodevicestest {
namespace {

using messagingtest::MessageCentreTest;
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

// The keys of a list text, in its order (the server compares lists in order).
std::vector<tagCodeItem> Keys(const std::string& text) {
  std::vector<tagCodeItem> keys(kSelfStockUploadMaxItems);
  const int n = ParseSelfStockListText(text, keys.data(), static_cast<int>(keys.size()));
  keys.resize(static_cast<size_t>(std::max(n, 0)));
  return keys;
}

std::set<std::string> StocksOf(const std::vector<tagCodeItem>& keys) {
  return Stocks(MakeSelfStockUploadText(keys.data(), static_cast<int>(keys.size())));
}

// The user's other device: a quote connection logged in as the user and a message connection,
// its watch list and the server's list it was made on, its advisers switched off.
class OtherDevice {
 public:
  OtherDevice(testserver::TestServer& server, std::string user, std::string password)
      : server_(server), user_(std::move(user)), password_(std::move(password)) {}

  // Asks the server's list (an offer of nothing, as the client asks it) and takes it as its own;
  // an edit not yet taken by the server goes up instead, as the client's does.
  bool showList() {
    if (unsent_) return send();
    std::string text;
    int64_t stamp = 0;
    if (upload(kSelfStockUploadOffer, "", 0, nullptr, text, stamp) != 2) return false;
    list_ = base_ = Keys(text);
    stamp_ = stamp;
    return true;
  }
  // Adds or deletes a stock and uploads the list with the one its edit was made on; a server
  // list changed meanwhile is joined to it and sent again. True when the server took the list
  // (the edit, and any made before it that had not gone up, told done).
  bool edit(const std::string& stock, bool add) {
    std::set<std::string> mine = StocksOf(list_);
    if (add)
      mine.insert(stock);
    else
      mine.erase(stock);
    std::vector<tagCodeItem> edited;
    for (const tagCodeItem& key : list_)
      if (mine.count(MakeSelfStockUploadText(&key, 1))) edited.push_back(key);
    if (add) edited.push_back(Keys(stock)[0]);
    list_ = edited;
    unsent_ = true;
    return send();
  }
  // Uploads the list with the one its edits were made on (see edit). An upload not taken leaves
  // the edits to go up with the next one.
  bool send() {
    for (int tries = 0; tries < 5; ++tries) {
      const std::string sent =
          MakeSelfStockUploadText(list_.data(), static_cast<int>(list_.size()));
      const std::string base =
          MakeSelfStockUploadText(base_.data(), static_cast<int>(base_.size()));
      std::string text;
      int64_t stamp = 0;
      const int flag = upload(kSelfStockUploadOwn, sent, stamp_, base.c_str(), text, stamp);
      if (flag == 1) {
        base_ = list_;
        unsent_ = false;
        return true;
      }
      if (flag != 2) return false;
      const std::vector<tagCodeItem> held = Keys(text);
      list_ = MergeSelfStockEdits(base_, list_, held);
      base_ = held;
      stamp_ = stamp;
    }
    return false;
  }
  std::set<std::string> list() const { return StocksOf(list_); }

  // Switches an adviser on its card: asks the server's switches, then uploads them with the one
  // changed, as the card does. True when the server took them.
  bool toggle(const std::string& id) {
    std::string off;
    if (!askSwitches(false, "", off)) return false;
    std::set<std::string> ids = Ids(off);
    if (!ids.erase(id)) ids.insert(id);
    return askSwitches(true, Joined(ids, ';'), off_);
  }
  bool showSwitches() { return askSwitches(false, "", off_); }
  std::set<std::string> switchedOff() const { return Ids(off_); }

  // Saves a price alert on `stock` ("01600100") as its editor's 完成 does, deletes one as the
  // settings list does, or asks the settings list; true when the server answered without error
  // (the save or delete told done, the list taken).
  bool saveAlert(const std::string& stock) {
    return askAlerts([&](uint16_t code) {
      MakeRequest_PriceNotificationUploadSetting(
          GlobalDataRequest(), 0, code, std::stoi(stock.substr(0, 2)), stock.substr(2).c_str(),
          "股票", 1, 3, 0, 0, 10000, 53);
    });
  }
  bool deleteAlert(const std::string& code) {
    return askAlerts([&](uint16_t serial) {
      MakeRequest_PriceNotificationDeleteSetting(GlobalDataRequest(), 0, serial, code.c_str(), 53);
    });
  }
  bool showAlerts() {
    return askAlerts(
        [&](uint16_t code) {
          MakeRequest_PriceNotificationSettingList(GlobalDataRequest(), 0, code, 53);
        },
        &alerts_);
  }
  const std::set<std::string>& alerts() const { return alerts_; }

 private:
  // The upload's answer flag (1 taken, 2 the server's list in `text`), 0 when none came.
  int upload(uint8_t kind, const std::string& text, int64_t listTime, const char* base,
             std::string& answer, int64_t& stamp) {
    std::vector<uint8_t> packet(kSelfStockUploadPacketSize);
    const int n = MakeRequest_53(0, ++code_, 12, user_.c_str(), kind, text.c_str(), listTime,
                                 packet.data(), static_cast<int>(packet.size()), base);
    const Reply r = ask(Role::Quote, packet.data(), n);
    if (!r.ok) return 0;
    if (r.error()) return 0;
    CLineStep kv;
    kv.Append(r.body.data(), static_cast<uint32_t>(r.body.size()));
    std::vector<char> list(kSelfStockUploadPacketSize, 0);
    kv.GetValue(4, list.data(), static_cast<int>(list.size()));
    answer = list.data();
    int date = 0, time = 0;
    kv.GetDateTimeValue(3, &date, &time);
    stamp = (static_cast<int64_t>(date) << 32) | static_cast<uint32_t>(time);
    return kv.GetIntValue(5);
  }
  // Sends a packet on the device's connection to `role`, opened (and, on the quote server,
  // logged in) when there is none; one the server closed meanwhile is opened again once, as the
  // client's connections are. Not ok when no answer came.
  Reply ask(Role role, const uint8_t* packet, int length) {
    std::unique_ptr<TestClient>& connection = role == Role::Quote     ? quote_
                                              : role == Role::Message ? message_
                                                                      : alert_;
    for (int attempt = 0; attempt < 2; ++attempt) {
      if (!connection) {
        connection = std::make_unique<TestClient>(server_.port(role));
        if (role == Role::Quote) {
          uint8_t login[2048];
          const int n = MakeRequest_HQLogin(0, ++code_, 1, user_.c_str(), password_.c_str(), login,
                                            sizeof login);
          const Reply r = connection->ask(login, n, 1.0);
          if (!r.ok || r.error()) {
            connection.reset();
            return Reply{};
          }
        }
      }
      Reply r = connection->ask(packet, length, 1.0);
      if (r.ok) return r;
      connection.reset();
    }
    return Reply{};
  }
  bool askSwitches(bool upload, const std::string& setting, std::string& off) {
    std::vector<std::vector<uint8_t>> packets;
    {
      QueueCapture capture;
      if (upload)
        MakeRequest_UploadOnOffMessage(GlobalDataRequest(), 0, ++code_, user_.c_str(),
                                       password_.c_str(), setting.c_str());
      else
        MakeRequest_OnOffMessage(GlobalDataRequest(), 0, ++code_, user_.c_str(), password_.c_str(),
                                 "21");
      packets = capture.take(SendQueueKind::Message);
    }
    if (packets.size() != 1u) return false;
    const Reply r = ask(Role::Message, packets[0].data(), static_cast<int>(packets[0].size()));
    if (!r.ok || r.error()) return false;
    CLineStep kv;
    kv.Append(r.body.data(), static_cast<uint32_t>(r.body.size()));
    char list[1024] = {};
    kv.GetValue(21, list, sizeof list);
    off = list;
    return true;
  }

  // The one packet `build` pushes to the price-alert queue, sent on this device's connection;
  // `codes`, when given, gets the codes of the rows of the answer.
  bool askAlerts(const std::function<void(uint16_t)>& build,
                 std::set<std::string>* codes = nullptr) {
    std::vector<std::vector<uint8_t>> packets;
    {
      QueueCapture capture;
      build(++code_);
      packets = capture.take(SendQueueKind::PriceNotification);
    }
    if (packets.size() != 1u) return false;
    const Reply r = ask(Role::PriceAlert, packets[0].data(), static_cast<int>(packets[0].size()));
    if (!r.ok || r.error()) return false;
    if (codes) {
      MDBF t;
      t.Parse(r.body.data(), static_cast<int>(r.body.size()));
      codes->clear();
      for (int i = 0; i < t.GetRecordNum(); ++i)
        if (t.Seek(i) >= 0) codes->insert(t.GetNSString(8));
    }
    return true;
  }

  testserver::TestServer& server_;
  const std::string user_, password_;
  std::unique_ptr<TestClient> quote_, message_, alert_;
  std::set<std::string> alerts_;
  std::vector<tagCodeItem> list_, base_;
  bool unsent_ = false;
  int64_t stamp_ = 0;
  std::string off_;
  uint16_t code_ = 0x2000;
};

class EditsOnTwoDevices : public MessageCentreTest {
 protected:
  void TearDown() override {
    SetSelfStockUploadTiming({});
    MessageCentreTest::TearDown();
  }
  // Runs the virtual clock on by `step` until `done` holds or `seconds` passed.
  bool RunUntil(const std::function<bool()>& done, double seconds = 30, double step = 0.1) {
    for (double t = 0; t < seconds; t += step) {
      if (pump(done, 0.002)) return true;
      advance(step);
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
  void SetUp() override {
    MessageCentreTest::SetUp();
    RegisterAlertClasses();
  }
  ui::NavigationController* Navigation() {
    return app->getTabBarNavigationController(app->tabBarController()->selectedIndex());
  }
  // This device's price-alert settings list (更多, 股价预警, 设置更改) once it asked the list,
  // whatever the answer.
  std::shared_ptr<PriceNotificationModifySetting> OpenAlertList() {
    auto list = std::make_shared<PriceNotificationModifySetting>();
    Navigation()->pushViewController(list, false);
    advance(0.4);
    // (A request the server never answers is told after its time-out: the clock runs on fast.)
    EXPECT_TRUE(RunUntil([&] { return AlertListIdle(*list); }, 60, 1));
    return list;
  }
  // The list taken, or its failure told (its time-out leaves the request awaited: a late answer
  // still says what the server holds).
  static bool AlertListIdle(PriceNotificationModifySetting& list) {
    return list.waitingBox()->isHidden() &&
           (list.requestCode(PriceNotificationModifySetting::kSlotList) == -1 ||
            ui::AlertView::topAlert());
  }
  static std::set<std::string> AlertRows(PriceNotificationModifySetting& list) {
    std::set<std::string> codes;
    MDBF& t = const_cast<MDBF&>(list.settings());
    for (int i = 0; i < t.GetRecordNum(); ++i)
      if (t.Seek(i) >= 0) codes.insert(t.GetNSString(8));
    return codes;
  }
  void CloseAlertList() {
    ui::AlertView::dismissAll();
    Navigation()->popViewControllerAnimated(false);
    advance(0.4);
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

  // The other device saves price alerts on its stocks; both delete any setting they show.
  const std::vector<std::string> otherAlerts = {"01600100", "01600101", "02000100"};

  OtherDevice other(*server, "zhang", "secret");
  ASSERT_TRUE(other.showList());
  ASSERT_TRUE(other.showSwitches());
  ASSERT_TRUE(other.showAlerts());

  for (unsigned seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    std::mt19937 random(seed);
    auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
    std::set<std::string> expected = Stocks(server->watchListText("zhang"));
    const std::set<std::string> initial = expected;
    std::set<std::string> expectedOff = Ids(server->switchedOffText("zhang"));
    // Each seed starts with a setting of the other device's on the list.
    const std::string& saved = otherAlerts[pick(otherAlerts.size())];
    ASSERT_TRUE(other.saveAlert(saved));
    ASSERT_TRUE(other.showAlerts());
    std::set<std::string> expectedAlerts = other.alerts();
    bool away = false;
    // The other device's edits not yet taken by the server, in order.
    std::vector<std::pair<std::string, bool>> otherWaiting;
    const auto otherTaken = [&] {
      for (const auto& [stock, added] : otherWaiting) {
        if (added)
          expected.insert(stock);
        else
          expected.erase(stock);
      }
      otherWaiting.clear();
    };
    const auto goAway = [&] {
      for (Role role : {Role::Quote, Role::PriceAlert}) {
        server->setFault(role, Fault::Refuse);
        server->dropConnections(role);
      }
      away = true;
    };
    for (int step = 0; step < 10; ++step) {
      // Seeds of three have the servers go away and come back meanwhile (case 9).
      switch (pick(seed % 3 == 0 ? 10 : 9)) {
        case 0: {  // the other device adds or deletes a stock on the list it shows
          const std::set<std::string> list = other.list();
          const std::string& add = otherStocks[pick(otherStocks.size())];
          std::vector<std::string> deletable;
          for (const auto& s : list)
            if (initial.count(s) || std::count(otherStocks.begin(), otherStocks.end(), s))
              deletable.push_back(s);
          const bool adds = !list.count(add) || deletable.empty();
          const std::string stock = adds ? add : deletable[pick(deletable.size())];
          // Told done only when the server took it; with the server away it waits to go up.
          otherWaiting.emplace_back(stock, adds);
          if (other.edit(stock, adds))
            otherTaken();
          else
            EXPECT_TRUE(away);
          break;
        }
        case 5:  // the other device shows its list again
          if (other.showList())
            otherTaken();
          else
            EXPECT_TRUE(away);
          break;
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
        case 3: {  // the other device switches an adviser on its card
          const std::string& id = otherIds[pick(otherIds.size())];
          ASSERT_TRUE(other.toggle(id));
          // The server holds this device's switches already (each is awaited below).
          expectedOff = other.switchedOff();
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
        case 6: {  // the other device saves a price alert, or deletes one it shows
          const std::string& stock = otherAlerts[pick(otherAlerts.size())];
          const std::string code = stock.substr(2);
          if (pick(2) == 0 && other.showAlerts() && !other.alerts().empty()) {
            const std::vector<std::string> shown(other.alerts().begin(), other.alerts().end());
            const std::string gone = shown[pick(shown.size())];
            if (other.deleteAlert(gone)) expectedAlerts.erase(gone);
          } else if (other.saveAlert(stock)) {
            expectedAlerts.insert(code);
          } else {
            EXPECT_TRUE(away);
          }
          break;
        }
        case 7:  // the other device shows its price alerts again
          if (!other.showAlerts()) {
            EXPECT_TRUE(away);
          }
          break;
        case 8: {  // this device deletes on its settings list (编辑, then a swipe or 清空)
          auto list = OpenAlertList();
          const std::set<std::string> rows = AlertRows(*list);
          if (!rows.empty()) {
            const std::vector<std::string> shown(rows.begin(), rows.end());
            const std::string gone = shown[pick(shown.size())];
            // In seeds of three the servers go away while the list is on show.
            if (seed % 3 == 0 && !away) goAway();
            list->editItem()->trigger();
            ui::AlertView::dismissAll();
            if (pick(4) == 0) {  // 清空, 继续
              list->returnItem()->trigger();
              auto confirm = AlertWithTag(PriceNotificationModifySetting::kClearAlertTag);
              ASSERT_NE(confirm, nullptr);
              ASSERT_TRUE(confirm->pressButtonAtIndex(0));
              // The rows go with the server's answer, or stay and the failure is told.
              ASSERT_TRUE(RunUntil(
                  [&] { return AlertRows(*list).empty() || ui::AlertView::topAlert(); }, 60, 1));
              if (AlertRows(*list).empty())
                expectedAlerts.clear();
              else
                EXPECT_TRUE(away);
            } else {  // a swipe on one row
              int row = 0;
              MDBF& t = const_cast<MDBF&>(list->settings());
              for (int i = 0; i < t.GetRecordNum(); ++i)
                if (t.Seek(i) >= 0 && t.GetNSString(8) == gone) row = i;
              advance(0.4);
              auto* cell = list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(row, 0));
              ASSERT_NE(cell, nullptr);
              list->tableView()->commitEditing(*cell, ui::TableViewCellEditingStyle::Delete);
              ASSERT_TRUE(RunUntil(
                  [&] { return !AlertRows(*list).count(gone) || ui::AlertView::topAlert(); }, 60,
                  1));
              if (!AlertRows(*list).count(gone))
                expectedAlerts.erase(gone);
              else
                EXPECT_TRUE(away);
            }
          }
          CloseAlertList();
          break;
        }
        case 9:  // the quote and price-alert servers go away, or come back
          if (!away) {
            goAway();
          } else {
            server->clearFaults();
            away = false;
          }
          break;
      }
      pump([] { return false; }, 0.003);
      advance(0.3);
    }
    server->clearFaults();
    // The other device's edits that waited go up once the server is back.
    ASSERT_TRUE(other.showList());
    otherTaken();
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
    ASSERT_TRUE(other.showList());
    EXPECT_EQ(Joined(other.list(), ','), Joined(Stocks(server->watchListText("zhang")), ','));
    ASSERT_TRUE(other.showSwitches());
    EXPECT_EQ(Joined(other.switchedOff(), ';'), Joined(Ids(server->switchedOffText("zhang")), ';'));
    EXPECT_EQ(Joined(Stocks(server->watchListText("zhang")), ','), Joined(expected, ','));
    EXPECT_EQ(Joined(Ids(server->switchedOffText("zhang")), ';'), Joined(expectedOff, ';'));
    ASSERT_TRUE(other.showAlerts());
    EXPECT_EQ(Joined(other.alerts(), ','), Joined(expectedAlerts, ','));
    auto alertList = OpenAlertList();
    EXPECT_EQ(Joined(AlertRows(*alertList), ','), Joined(other.alerts(), ','));
    CloseAlertList();
    ui::AlertView::dismissAll();
  }
}

}  // namespace
}  // namespace twodevicestest
