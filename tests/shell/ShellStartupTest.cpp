// The delegate's parts that need no server: the upload text and answer, the tab bar built from
// a configuration, the tab guards, the phone login checks, the upgrade prompt.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/CDataCenter.h"
#include "core/CoreState.h"
#include "core/CoreText.h"
#include "core/LoginRequests.h"
#include "core/MDBF.h"
#include "core/PacketHeader.h"
#include "core/ReceiveRecord.h"
#include "core/SelfStock.h"
#include "core/SendQueues.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/ui/AlertView.h"
#include "shell/FunctionRights.h"
#include "shell/SelfStockUpload.h"
#include "shell/ShellAlerts.h"
#include "shell/VerdanAppDelegate.h"
#include "tests/shell/ScreenStandIns.h"
#include "tests/shell/ScreenStandIns.h"
#include "tests/shell/ShellTestSupport.h"
#include "tests/SessionSupport.h"

namespace {

tagCodeItem Key(int market, const char* code) {
  tagCodeItem item{};
  item.market = static_cast<uint8_t>(market);
  std::strncpy(item.code, code, 8);
  return item;
}

TEST(SelfStockUploadText, ItemsAreMarketDigitsAndCode) {
  struct Case {
    int market;
    const char* code;
    const char* text;
  } cases[] = {
      {1, "600000", "01600000"},   {2, "000001", "02000001"},
      {100, "600000", "10600000"},  // three digits: the first two stay
      {200, "600000", "-5600000"},  // the byte is signed
      {1, "6000001", "01600000"},   // codes are cut to six characters
      {3, "00700", "0300700"},
  };
  for (const auto& c : cases) {
    tagCodeItem item = Key(c.market, c.code);
    EXPECT_EQ(MakeSelfStockUploadText(&item, 1), c.text) << c.market << " " << c.code;
  }
  tagCodeItem two[] = {Key(1, "600000"), Key(2, "000001")};
  EXPECT_EQ(MakeSelfStockUploadText(two, 2), "01600000,02000001");
  EXPECT_EQ(MakeSelfStockUploadText(two, 0), "");
}

TEST(SelfStockUploadText, CarriesAWholeFullListAndNoMore) {
  // A full list goes up whole (it was cut at 7500 bytes, 833 stocks, and taken as the list).
  std::vector<tagCodeItem> items(1001, Key(1, "600000"));
  std::string text = MakeSelfStockUploadText(items.data(), 1001);
  EXPECT_EQ(text.size(), 1000u * 9 - 1);
  tagCodeItem back[kSelfStockUploadMaxItems];
  EXPECT_EQ(ParseSelfStockListText(text, back, kSelfStockUploadMaxItems), 1000);
}

TEST(SelfStockListText, PartsBecomeKeys) {
  tagCodeItem keys[8];
  ASSERT_EQ(ParseSelfStockListText("01600000,02000001,x", keys, 8), 2);
  EXPECT_STREQ(keys[0].code, "600000");
  EXPECT_EQ(keys[0].market, 1);
  EXPECT_STREQ(keys[1].code, "000001");
  EXPECT_EQ(keys[1].market, 2);
  EXPECT_EQ(keys[1].zqlb, 0);
  EXPECT_EQ(ParseSelfStockListText("", keys, 8), 0);
  EXPECT_EQ(ParseSelfStockListText("ab,,01", keys, 8), 0);
  ASSERT_EQ(ParseSelfStockListText("0312345678", keys, 8), 1);
  EXPECT_STREQ(keys[0].code, "1234567");
  // At most 1000 parts are read, short ones included.
  std::string many;
  for (int i = 0; i < 1200; ++i) many += i < 10 ? "x," : "01600000,";
  std::vector<tagCodeItem> lots(1200);
  EXPECT_EQ(ParseSelfStockListText(many, lots.data(), 1200), 990);
}

std::vector<uint8_t> AnswerRecord(int child, int parts, int part, const std::string& body,
                                  bool error = false, uint16_t code = 0) {
  std::vector<uint8_t> record(kReceiveRecordSize, 0);
  record[0] = 1;
  PacketHeader header;
  header.MainType = 145;
  header.ChildType = static_cast<uint8_t>(child);
  header.PageID = 12;
  header.PackageNum = static_cast<uint8_t>(parts);
  header.PackageNo = static_cast<uint8_t>(part);
  header.RequestCode = code;
  header.bodyLen = static_cast<uint16_t>(body.size());
  if (error) header.flags = 0x40;
  header.Write(record.data() + kReceiveRecordHeaderOffset);
  std::memcpy(record.data() + kReceiveRecordBodyOffset, body.data(), body.size());
  return record;
}

class SelfStockAnswerTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InitDocumentPath(nullptr, 0);
    SelfStock_Clear();
    // The guest's session, whatever the test before left: uploads go only in a settled one.
    sessiontest::AcceptedLogin("", "");
  }
  void TearDown() override {
    ui::AlertView::dismissAll();
    sessiontest::NoLogin();
    ShellTest::TearDown();
  }
};

TEST_F(SelfStockAnswerTest, PartsAreJoinedAndANewerServerListReplacesOurs) {
  ASSERT_TRUE(SelfStock_Add(1, "600036", 1));
  std::string whole =
      "5\x01"
      "2\x02"
      "3\x01"
      "20261206 093000\x02"
      "4\x01"
      "01600000,02000001,x";
  SelfStockUploadAnswer answer;
  std::string joined;
  const size_t cut1 = 5;
  const size_t cut2 = 20;
  auto r0 = AnswerRecord(53, 3, 0, whole.substr(0, cut1));
  auto r1 = AnswerRecord(53, 3, 1, whole.substr(cut1, cut2 - cut1));
  auto r2 = AnswerRecord(53, 3, 2, whole.substr(cut2));
  EXPECT_EQ(answer.join(r0.data(), kReceiveRecordSize, joined), 0);
  EXPECT_EQ(answer.join(r1.data(), kReceiveRecordSize, joined), 0);
  ASSERT_EQ(answer.join(r2.data(), kReceiveRecordSize, joined), 1);
  EXPECT_EQ(joined, whole);

  // The server's list replaces the edit: that is not logged as the upload's success.
  std::vector<std::string> lines;
  foundation::setLogSink(
      [&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
  ApplySelfStockUploadAnswer(joined);
  ApplySelfStockUploadAnswer("5\x01" "1");
  foundation::setLogSink({});
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].find("上传成功"), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("未被采用"), std::string::npos) << lines[0];
  EXPECT_NE(lines[1].find("上传成功"), std::string::npos) << lines[1];
  ApplySelfStockUploadAnswer(joined);
  EXPECT_EQ(SelfStock_GetUploadState(), 1);
  EXPECT_EQ(SelfStock_GetUpdateFlag(), 2);
  ASSERT_EQ(SelfStock_GetCount(), 2);
  EXPECT_STREQ(SelfStock_GetItem(0)->code, "600000");
  EXPECT_EQ(SelfStock_GetItem(1)->market, 2);
  EXPECT_EQ(SelfStock_GetListTime(), (int64_t{20261206} << 32) + 93000);

  // A first part starts a new answer.
  auto again = AnswerRecord(53, 1, 0,
                            "5\x01"
                            "1");
  ASSERT_EQ(answer.join(again.data(), kReceiveRecordSize, joined), 1);
  EXPECT_EQ(joined,
            "5\x01"
            "1");
}

// The fault mended: the answer to an earlier upload, coming after a newer upload went, put the
// server's older list back in place of the newer one the user had just made. Only the latest
// upload's answer is taken.
TEST_F(SelfStockAnswerTest, OnlyTheLatestUploadsAnswerIsTaken) {
  SetSelfStockUploadAwaited(0xC005);  // the push bits are no part of the serial
  EXPECT_EQ(SelfStockUploadAwaited(), 0x0005);
  SelfStockUploadAnswer answer;
  std::string joined = "untouched";
  auto late = AnswerRecord(53, 1, 0, "5\x01" "2", false, 0x0004);
  EXPECT_EQ(answer.join(late.data(), kReceiveRecordSize, joined), -1);
  auto lateError = AnswerRecord(53, 1, 0, "", true, 0x0004);
  EXPECT_EQ(answer.join(lateError.data(), kReceiveRecordSize, joined), -1);
  EXPECT_EQ(joined, "untouched");
  // A late first part does not break the current answer's parts either.
  auto first = AnswerRecord(53, 2, 0, "5\x01", false, 0x0005);
  EXPECT_EQ(answer.join(first.data(), kReceiveRecordSize, joined), 0);
  auto lateFirst = AnswerRecord(53, 2, 0, "9\x01", false, 0x0004);
  EXPECT_EQ(answer.join(lateFirst.data(), kReceiveRecordSize, joined), -1);
  auto second = AnswerRecord(53, 2, 1, "1", false, 0x0005);
  ASSERT_EQ(answer.join(second.data(), kReceiveRecordSize, joined), 1);
  EXPECT_EQ(joined, "5\x01" "1");
  SetSelfStockUploadAwaited(0);
}

// Mended: the join is bounded. A server that never sends the last part, numbers a part beyond
// the count or keeps sending parts cannot grow the joined text without end.
TEST_F(SelfStockAnswerTest, ImpossiblePartSequencesAreDroppedAndLogged) {
  std::vector<std::string> errors;
  foundation::setLogSink([&](foundation::LogLevel level, const std::string& line) {
    if (level == foundation::LogLevel::Error) errors.push_back(line);
  });
  SelfStockUploadAnswer answer;
  std::string joined = "untouched";
  auto part = [&](int parts, int no,
                  const std::string& body =
                      "5\x01"
                      "1") {
    auto record = AnswerRecord(53, parts, no, body);
    return answer.join(record.data(), kReceiveRecordSize, joined);
  };
  EXPECT_EQ(part(2, 255), -1);  // part 255 of 2
  EXPECT_EQ(part(0, 0), -1);    // no parts at all
  EXPECT_EQ(part(2, 1), -1);    // a last part with no first
  EXPECT_EQ(errors.size(), 3u);

  // The first part again instead of the second, then a count that changes midway.
  EXPECT_EQ(part(3, 0), 0);
  EXPECT_EQ(part(3, 0), 0);   // restarts: a first part always opens a new answer
  EXPECT_EQ(part(3, 2), -1);  // skipped part 1
  EXPECT_EQ(part(3, 1), -1);  // the answer was dropped
  EXPECT_EQ(part(3, 0), 0);
  EXPECT_EQ(part(4, 1), -1);

  // Parts in order, each full, past the size limit: dropped before the limit is passed.
  const std::string full(kReceiveRecordBodyCapacity, 'x');
  int result = 0;
  int sent = 0;
  for (; sent < 255 && result == 0; ++sent) result = part(255, sent, full);
  EXPECT_EQ(result, -1);
  EXPECT_LE(static_cast<size_t>(sent - 1) * full.size(), kSelfStockUploadAnswerLimit);
  EXPECT_EQ(joined, "untouched");
  foundation::setLogSink({});
  for (const auto& line : errors)
    EXPECT_NE(line.find("uploadSelfStock answer dropped"), std::string::npos);

  // A whole answer afterwards still joins.
  EXPECT_EQ(part(2, 0, "5\x01"), 0);
  ASSERT_EQ(part(2, 1, "2"), 1);
  EXPECT_EQ(joined,
            "5\x01"
            "2");
}

TEST_F(SelfStockAnswerTest, OtherAnswersAndErrorsAreNotHandled) {
  SelfStockUploadAnswer answer;
  std::string joined;
  auto other = AnswerRecord(17, 1, 0, "5=1");
  EXPECT_EQ(answer.join(other.data(), kReceiveRecordSize, joined), -1);
  std::u16string text = u"上传失败";
  std::string body(reinterpret_cast<const char*>(text.data()), text.size() * 2);
  auto error = AnswerRecord(53, 1, 0, body, true);
  EXPECT_EQ(answer.join(error.data(), kReceiveRecordSize, joined), -1);
  ASSERT_NE(ui::AlertView::topAlert(), nullptr);
  EXPECT_EQ(ui::AlertView::topAlert()->message(), "上传失败");
  EXPECT_EQ(answer.join(other.data(), 10, joined), -1);
}

TEST_F(SelfStockAnswerTest, UploadOnlyWhenDirtyAndMarksClean) {
  std::vector<std::pair<SendQueueKind, std::string>> sent;
  SetSendQueueSink([&](SendQueueKind kind, const uint8_t* packet, int length) {
    sent.emplace_back(kind, std::string(reinterpret_cast<const char*>(packet), length));
  });
  ASSERT_TRUE(SelfStock_Add(1, "600000", 1));
  SelfStock_SetDirty(0);
  EXPECT_FALSE(UploadSelfStock());
  SelfStock_SetDirty(1);
  SelfStock_SetUploadState(1);
  EXPECT_TRUE(UploadSelfStock());
  SetSendQueueSink({});
  EXPECT_EQ(SelfStock_IsDirty(), 0);
  EXPECT_EQ(SelfStock_GetUploadState(), 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].first, SendQueueKind::Center);
  PacketHeader header;
  ASSERT_TRUE(PacketHeader::Read(sent[0].second.data(), 16, &header));
  EXPECT_EQ(header.MainType, 145);
  EXPECT_EQ(header.ChildType, 53);
  EXPECT_EQ(header.PageID, 12);
  EXPECT_NE(sent[0].second.find("01600000"), std::string::npos);
}

// An answer that says neither "taken" (1) nor "the server's list" (2), a cut one included, is a
// failure told to the user and sent again, never logged as the upload's success.
TEST_F(SelfStockAnswerTest, AnAnswerWithoutAKnownResultIsAFailure) {
  SetSendQueueSink([](SendQueueKind, const uint8_t*, int) {});
  for (const char* answer : {"", "5\x01" "0", "5\x01" "7", "3\x01" "2026120"}) {
    SCOPED_TRACE(answer);
    ApplySelfStockUploadAnswer("5\x01" "1");  // a run of failures is told once: a new run
    ui::AlertView::dismissAll();
    ASSERT_TRUE(SelfStock_Add(1, "600000", 1));
    SelfStock_SetDirty(1);
    ASSERT_TRUE(UploadSelfStock());
    std::vector<std::string> lines;
    foundation::setLogSink(
        [&](foundation::LogLevel, const std::string& line) { lines.push_back(line); });
    ApplySelfStockUploadAnswer(answer);
    foundation::setLogSink({});
    for (const std::string& line : lines) EXPECT_EQ(line.find("上传成功"), std::string::npos);
    EXPECT_EQ(SelfStock_GetUploadState(), 0);
    EXPECT_EQ(SelfStock_IsDirty(), 1);  // it goes again
    ASSERT_NE(ui::AlertView::topAlert(), nullptr);
    EXPECT_EQ(ui::AlertView::topAlert()->message(), "自选股上传失败");
    SelfStock_Clear();
  }
  ApplySelfStockUploadAnswer("5\x01" "1");  // the run of failures ends for the next test
  SetSendQueueSink({});
  SetSelfStockUploadAwaited(0);
}

TEST(CompareVersionText, ComparesNumbersNotText) {
  EXPECT_EQ(CompareVersionText("10.0", "7.0"), 1);
  EXPECT_EQ(CompareVersionText("7.0", "7.0"), 0);
  EXPECT_EQ(CompareVersionText("7", "7.0"), 0);
  EXPECT_EQ(CompareVersionText("6.1.12", "7.0"), -1);
  EXPECT_EQ(CompareVersionText("7.0.1", "7.0"), 1);
  EXPECT_EQ(CompareVersionText("6.8.0-45-generic", "7.0"), -1);
}

TEST(PhoneNumber, ExactlyElevenAsciiDigits) {
  EXPECT_TRUE(IsValidPhoneNumber("13800138000"));
  for (const char* bad :
       {"", "1380013800", "138001380000", "1380013800a", "+8613800138", "１３８００１３８"}) {
    EXPECT_FALSE(IsValidPhoneNumber(bad)) << bad;
  }
}

// A delegate that is not launched: its tab bar comes from the test's configuration.
class DelegateTest : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InitDocumentPath(nullptr, 0);
    VerdanAppDelegate::registerClasses();
    // Other tests of this program register other stand-ins under this name.
    ui::ClassRegistry::shared().registerClass<MessageCentreStandIn>("MyMessage");
    sessiontest::NoLogin();
    ParseRightsList("30,31,49");
    app = std::make_shared<VerdanAppDelegate>();
  }
  void TearDown() override {
    ui::AlertView::dismissAll();
    SetSendQueueSink({});
    app.reset();
    ShellTest::TearDown();
  }
  static foundation::Value Entry(const char* className, const char* title) {
    foundation::Value entry;
    entry["ViewController"] = className;
    entry["Icon"] = "tab_zixuan.png";
    entry["Title"] = title;
    return entry;
  }
  void BuildTabs() {
    foundation::Value entries;
    entries.append(Entry("SelfStockController", "自选"));
    entries.append(Entry("MainSortController", "主力"));
    entries.append(Entry("MyMessage", "服务"));
    entries.append(Entry("MoreController", "更多"));
    entries.append(Entry("NoSuchScreen", "未知"));
    entries.append(Entry("MainPage", "资讯"));
    entries.append(Entry("TradeLoginViewController", "交易"));
    app->buildTabBar(entries);
    window->addSubview(app->tabBarController()->viewShared());
  }
  static std::shared_ptr<ui::AlertView> AlertWithTag(int tag) {
    for (auto& alert : ui::AlertView::visibleAlerts()) {
      if (alert->tag() == tag) return alert;
    }
    return nullptr;
  }
  std::shared_ptr<VerdanAppDelegate> app;
};

TEST_F(DelegateTest, TabsComeFromTheConfigurationWithTheirSlots) {
  BuildTabs();
  ASSERT_EQ(app->tabBarController()->viewControllers().size(), 6u);
  EXPECT_EQ(app->indexInTabBar(kSlotSelfStock), 0);
  EXPECT_EQ(app->indexInTabBar(kSlotMainSort), 1);
  EXPECT_EQ(app->indexInTabBar(kSlotMessage), 2);
  EXPECT_EQ(app->indexInTabBar(kSlotMore), 3);
  EXPECT_EQ(app->indexInTabBar(kSlotMainPage), 5);
  EXPECT_EQ(app->indexInTabBar(kSlotTrade), -1);  // the seventh entry is dropped
  EXPECT_EQ(app->indexInTabBar(kSlotUnused), -1);
  auto* more = dynamic_cast<MoreController*>(app->viewControllerInTabBar(kSlotMore));
  ASSERT_NE(more, nullptr);
  EXPECT_EQ(more->selfIndexInTabBar(), 3);
  EXPECT_EQ(app->customTabBarController()->noPopRootIndexes(), std::vector<int>{3});

  // The unknown class still gives a working tab: an empty screen of its own, not the watch list.
  ui::ViewController* unknown = app->getTabBarCurrentRootController(4);
  ASSERT_NE(unknown, nullptr);
  EXPECT_EQ(dynamic_cast<WatchListDouble*>(unknown), nullptr);
  EXPECT_EQ(unknown->navigationController(), app->tabBarController()->viewControllers()[4].get());
  EXPECT_EQ(app->getTabBarNavigationController(4), unknown->navigationController());
  EXPECT_EQ(app->getTabBarCurrentRootController(6), nullptr);
  EXPECT_EQ(app->getTabBarCurrentRootController(-1), nullptr);
}

TEST_F(DelegateTest, TabGuardsFollowLoginAndRights) {
  BuildTabs();
  auto& tabs = *app->customTabBarController();
  // Guest on the message tab: notice with the tab's tag, no switch.
  EXPECT_EQ(app->tabBarController(tabs, 2), 0);
  auto notice = AlertWithTag(2 * 10000 + kAlertTagGuestNotice);
  ASSERT_NE(notice, nullptr);
  EXPECT_EQ(notice->buttonTitleAtIndex(0), kGuestAlertLogin);
  EXPECT_EQ(notice->buttonTitleAtIndex(1), kGuestAlertClose);
  notice->pressButtonAtIndex(1);

  // A user is let through and the screen hears of it.
  sessiontest::AcceptedLogin("zhang", "secret");
  auto* messages = dynamic_cast<MessageCentreStandIn*>(app->viewControllerInTabBar(kSlotMessage));
  EXPECT_EQ(app->tabBarController(tabs, 2), 1);
  EXPECT_EQ(messages->activations(), 1);

  // Main-force ranking needs right 30. The fault mended: a logged-in user without it was told
  // "游客无法使用该功能" and offered the login; the refusal names the right instead.
  EXPECT_EQ(app->tabBarController(tabs, 1), 1);
  ParseRightsList("31");
  EXPECT_EQ(app->tabBarController(tabs, 1), 0);
  EXPECT_EQ(AlertWithTag(1 * 10000 + kAlertTagGuestNotice), nullptr) << "a user called a guest";
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
  const std::string refusal = ui::AlertView::visibleAlerts().front()->message();
  EXPECT_NE(refusal.find("权限30"), std::string::npos) << refusal;
  EXPECT_NE(refusal.find("主力排名"), std::string::npos) << refusal;
  EXPECT_EQ(refusal.find("游客"), std::string::npos) << refusal;
  ui::AlertView::dismissAll();
  // A guest without it is offered the login.
  sessiontest::NoLogin();
  EXPECT_EQ(app->tabBarController(tabs, 1), 0);
  EXPECT_NE(AlertWithTag(1 * 10000 + kAlertTagGuestNotice), nullptr);
  ui::AlertView::dismissAll();
  sessiontest::AcceptedLogin("zhang", "secret");

  // The More tab opens its panel over the current tab; a second tap closes it.
  auto* more = dynamic_cast<MoreController*>(app->viewControllerInTabBar(kSlotMore));
  EXPECT_EQ(app->tabBarController(tabs, 3), 0);
  EXPECT_TRUE(more->beShowingInWindow());
  EXPECT_EQ(more->tabBarOldIndex(), 0);
  EXPECT_EQ(app->tabBarController(tabs, 3), 2);
  EXPECT_FALSE(more->beShowingInWindow());
  EXPECT_EQ(app->tabBarController(tabs, 3), 0);
  EXPECT_EQ(app->tabBarController(tabs, 5), 1);
  EXPECT_FALSE(more->beShowingInWindow());
}

TEST_F(DelegateTest, SelectingTabsAndRightsLostAfterRelogin) {
  BuildTabs();
  app->changeTabBarSelController(5);
  EXPECT_EQ(app->tabBarController()->selectedIndex(), 5);
  app->changeTabBarSelController(5);
  EXPECT_EQ(app->tabBarController()->selectedIndex(), 5);
  app->changeTabBarSelController(6);
  app->changeTabBarSelController(-1);
  EXPECT_EQ(app->tabBarController()->selectedIndex(), 5);

  // Losing right 30 on the main-force tab goes back to the first tab.
  app->changeTabBarSelController(1);
  ParseRightsList("31");
  app->refreshTabBarStateWhenLoginChanging(1);
  advance(0.2);
  EXPECT_EQ(app->tabBarController()->selectedIndex(), 1);
  advance(0.2);
  EXPECT_EQ(app->tabBarController()->selectedIndex(), 0);
  // On the watch list it asks the list to leave its main-force columns.
  auto* watch = dynamic_cast<WatchListDouble*>(app->viewControllerInTabBar(kSlotSelfStock));
  app->refreshTabBarStateWhenLoginChanging_thread();
  EXPECT_EQ(watch->refreshes(), 1);
}

// The fault mended: a guest opened the login over the 主力排名 tab; the login's start cleared the
// rights and its quote login failed, so no login change closed anything, and back from the login
// showed the ranking without right 30. A screen the rights refuse is closed as a pop is about to
// reveal it: the tab root by a change of tab, a pushed one off its stack. No frame of the back
// slide shows it.
TEST_F(DelegateTest, APopNeverRevealsAScreenTheRightsNoLongerAllow) {
  BuildTabs();
  // What the first frame that shows a refused screen shows (empty: none).
  auto slideBack = [](ui::NavigationController& navigation) {
    navigation.popViewControllerAnimated(true);
    for (int frame = 0; frame < 30; ++frame, advance(1.0 / 60)) {
      const std::string refused = FunctionRights::refusedOnScreen();
      if (!refused.empty()) return "frame " + std::to_string(frame) + ": " + refused;
    }
    return std::string();
  };
  app->changeTabBarSelController(1);
  ui::NavigationController* ranking = app->getTabBarNavigationController(1);
  ranking->pushViewController(std::make_shared<AccountManagerDouble>(), false);
  ParseRightsList("");
  EXPECT_EQ(slideBack(*ranking), "");
  EXPECT_EQ(app->tabBarController()->selectedIndex(), 0);

  // The ranking pushed over the first tab (as 更多 opens it), a screen over that.
  ParseRightsList("30");
  app->changeTabBarSelController(0);
  ui::NavigationController* first = app->getTabBarNavigationController(0);
  auto pushed = Extend::produceObject<ui::ViewController>("MainSortController");
  FunctionRights::watch(pushed, "MainSortController");
  first->pushViewController(pushed, false);
  first->pushViewController(std::make_shared<AccountManagerDouble>(), false);
  ParseRightsList("");
  EXPECT_EQ(slideBack(*first), "");
  EXPECT_EQ(first->viewControllers().size(), 1u);
}

// The fault mended: a guest who answered the message tab's notice with "登录/申请" and then
// logged in as a guest was taken to the message centre by the login's own switch of tab. A switch
// asked for by code meets the tab's guard as a tap does.
TEST_F(DelegateTest, ATabSwitchByCodeMeetsTheTabsGuard) {
  BuildTabs();
  sessiontest::NoLogin();
  app->changeTabBarSelController(0);
  app->changeTabBarSelController(2);
  EXPECT_EQ(app->tabBarController()->selectedIndex(), 0) << "a guest reached the message centre";
  EXPECT_NE(AlertWithTag(2 * 10000 + kAlertTagGuestNotice), nullptr);
  ui::AlertView::dismissAll();
  sessiontest::AcceptedLogin("zhang", "secret");
  app->changeTabBarSelController(2);
  EXPECT_EQ(app->tabBarController()->selectedIndex(), 2);
  sessiontest::NoLogin();
}

// The fault mended: screens that refuse a function for a right (the watch list's main-force
// columns, a ranking's markets) told a logged-in user "游客无法使用该功能" and offered the login.
// A user reads that the account lacks the right, with no login button for a caller to act on.
TEST_F(DelegateTest, TheGuestNoticeNeverCallsAUserAGuest) {
  sessiontest::AcceptedLogin("li4", "654321");
  ShowGuestAlert({}, kAlertTagGuestNotice);
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
  auto shown = ui::AlertView::visibleAlerts().front();
  EXPECT_EQ(shown->message(), kUserLacksRightText);
  EXPECT_EQ(shown->message().find("游客"), std::string::npos);
  EXPECT_EQ(shown->numberOfButtons(), 1);
  EXPECT_EQ(shown->tag(), 0);
  ui::AlertView::dismissAll();
  // A server's own text is shown as it is; a guest reads the guest notice.
  ShowGuestAlert({}, kAlertTagGuestNotice, "请先申请");
  EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), "请先申请");
  ui::AlertView::dismissAll();
  sessiontest::NoLogin();
  ShowGuestAlert({}, kAlertTagGuestNotice);
  ASSERT_NE(AlertWithTag(kAlertTagGuestNotice), nullptr);
  EXPECT_EQ(AlertWithTag(kAlertTagGuestNotice)->message(), kGuestAlertDefaultText);
  EXPECT_EQ(AlertWithTag(kAlertTagGuestNotice)->numberOfButtons(), 2);
  ui::AlertView::dismissAll();
}

TEST_F(DelegateTest, PhoneLoginChecksTheNumberAndBoundsTheCode) {
  std::vector<std::string> sent;
  SetSendQueueSink([&](SendQueueKind kind, const uint8_t* packet, int length) {
    if (kind == SendQueueKind::RenZheng)
      sent.emplace_back(reinterpret_cast<const char*>(packet), length);
  });
  // The delegate closes whatever box asked it.
  auto input = ui::View::create(gfx::Rect(20, 120, 280, 180));
  window->addSubview(input);
  for (const char* bad : {"1380013800", "1380013800x", "１３８００１３８０００"}) {
    app->getCode(bad);
    app->loginEvent(bad, "123456", *input);
  }
  EXPECT_TRUE(sent.empty());
  auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 6u);
  for (auto& alert : alerts) EXPECT_EQ(alert->message(), kPhoneNumberInvalidText);
  ui::AlertView::dismissAll();

  app->loginEvent("13800138000", "", *input);
  ASSERT_NE(ui::AlertView::topAlert(), nullptr);
  EXPECT_EQ(ui::AlertView::topAlert()->message(), kSmsCodeMissingText);
  EXPECT_TRUE(sent.empty());
  EXPECT_NE(input->superview(), nullptr);

  app->getCode("13800138000");
  ASSERT_EQ(sent.size(), 1u);
  app->loginEvent("13800138000", std::string(200, '9'), *input);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(input->superview(), nullptr);
  MDBF table;
  ASSERT_GT(table.Parse(sent[1].data() + 16, static_cast<int>(sent[1].size()) - 16), 0);
  table.Seek(0);
  EXPECT_EQ(table.GetNSString(21), "13800138000");
  EXPECT_EQ(table.GetNSString(22), std::string(kSmsCodeMaxLength, '9'));
  foundation::Value state = GetNewTimeKey();
  EXPECT_EQ(state["phoneNum"].toString(), "13800138000");
  EXPECT_EQ(state["isSeccuss"].toString(), "NO");
}

TEST_F(DelegateTest, UpgradePromptAtMostOnceADay) {
  app->setTodayForTesting(261207);
  app->applicationReceiveUpgrade("新版本", "https://example.invalid/a");
  app->applicationReceiveUpgrade("新版本", "https://example.invalid/b");
  auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), kUpgradeAlertTitle);
  EXPECT_EQ(app->currentApplicationStatus(), kApplicationStatusUpgrade);
  ui::Application::shared().clearOpenedURLs();
  alerts[0]->pressButtonAtIndex(0);
  EXPECT_EQ(app->currentApplicationStatus(), kApplicationStatusUpgradeAnswered);
  ASSERT_EQ(ui::Application::shared().openedURLs().size(), 1u);
  EXPECT_EQ(ui::Application::shared().openedURLs()[0], "https://example.invalid/b");
  app->setTodayForTesting(261208);
  app->applicationReceiveUpgrade("新版本", "https://example.invalid/c");
  EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
}

TEST_F(DelegateTest, TradeTimeOutPostsStatus12Once) {
  std::vector<int32_t> statuses;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, "tradelogin", [&](const foundation::Notification& n) {
        int32_t status = 0;
        const foundation::Data& data = n.userInfo["Data_ID"].asData();
        if (data.size() >= 4) std::memcpy(&status, data.data(), 4);
        statuses.push_back(status);
      });
  app->startTimerForTradeTimeout();
  EXPECT_TRUE(app->isTimeoutTimerRunning());
  advance(10);
  app->startTimerForTradeTimeout();  // restarts
  advance(GetDataCenter().GetRequestTimeout() - 1);
  EXPECT_TRUE(statuses.empty());
  advance(1.5);
  EXPECT_EQ(statuses, std::vector<int32_t>{12});
  EXPECT_FALSE(app->isTimeoutTimerRunning());
  app->startTimerForTradeTimeout();
  app->stopTimerForTradeTimeout();
  advance(60);
  EXPECT_EQ(statuses.size(), 1u);
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
}

TEST_F(DelegateTest, TradeErrorTextIsCutTo999Units) {
  std::vector<foundation::Data> posts;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, "tradelogin",
      [&](const foundation::Notification& n) { posts.push_back(n.userInfo["Data_ID"].asData()); });
  VerdanAppDelegate::PostTradeErrorMsgMessage(std::string(1200, 'a'));
  drain();
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  ASSERT_EQ(posts.size(), 1u);
  ASSERT_EQ(posts[0].size(), static_cast<size_t>(kReceiveRecordSize));
  int32_t status = 0;
  int32_t count = 0;
  std::memcpy(&status, posts[0].data(), 4);
  std::memcpy(&count, posts[0].data() + 4, 4);
  EXPECT_EQ(status, 10);
  EXPECT_EQ(count, 999);
  EXPECT_EQ(posts[0][12 + 998 * 2], 'a');
  EXPECT_EQ(posts[0][12 + 999 * 2], 0);
}

}  // namespace

namespace {

class FirstStartImport : public shelltest::ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InitDocumentPath(nullptr, 0);
    SelfStock_Clear();
  }
  void WritePlist(const std::string& path, const std::vector<std::string>& codes) {
    foundation::Value array;
    for (const auto& code : codes) {
      foundation::Value entry;
      entry["StockCode"] = code;
      entry["Market"] = 1;
      entry["StockType"] = 1;
      array.append(entry);
    }
    ASSERT_TRUE(
        foundation::PropertyList::writeFile(path, array, foundation::PropertyListFormat::Xml));
  }
};

TEST_F(FirstStartImport, BundleListWhenNothingIsStored) {
  VerdanAppDelegate app;
  app.importFirstStartWatchList();
  EXPECT_EQ(SelfStock_GetCount(), 5);
  EXPECT_TRUE(SelfStock_FileExists());
}

TEST_F(FirstStartImport, DocumentsCopyFirstAndAtMostAThousand) {
  std::vector<std::string> codes;
  for (int i = 0; i < 1200; ++i) codes.push_back(std::to_string(600000 + i));
  WritePlist(VerdanAppDelegate::dataFilePath(), codes);
  VerdanAppDelegate app;
  app.importFirstStartWatchList();
  EXPECT_EQ(SelfStock_GetCount(), 1000);
  EXPECT_STREQ(SelfStock_GetItem(0)->code, "600000");
}

TEST_F(FirstStartImport, AnEmptiedListStaysEmpty) {
  SelfStock_Save();  // an existing list without stocks
  ASSERT_TRUE(SelfStock_FileExists());
  VerdanAppDelegate app;
  app.importFirstStartWatchList();
  EXPECT_EQ(SelfStock_GetCount(), 0);
}

}  // namespace
