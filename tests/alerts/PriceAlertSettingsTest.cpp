// The settings list and the editor against the test server: the list in server order (also in
// several packets), the editor's header, stored setting, upload, delete, errors and time-out,
// edit mode with swipe delete and "清空", and the keyboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <mutex>

#include "alerts/PriceNotificationList.h"
#include "alerts/PriceNotificationModifySetting.h"
#include "alerts/PriceNotificationSetting.h"
#include "core/DataRequest.h"
#include "core/PriceAlertRequests.h"
#include "core/QuoteCache.h"
#include "core/QuoteFormat.h"
#include "core/ReceiveRecord.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Application.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "shell/SharedTool.h"
#include "tests/alerts/ClientTestSupport.h"
#include "testserver/Table.h"

namespace alerttest {
namespace {

class PriceAlertSettings : public PriceAlertClientTest {
 protected:
  void TearDown() override {
    list_.reset();  // gone before the client, as a case's own list is
    PriceAlertClientTest::TearDown();
  }
  std::shared_ptr<PriceNotificationModifySetting> OpenList() {
    return OpenPage<PriceNotificationModifySetting>();
  }
  static std::vector<std::string> Rows(PriceNotificationModifySetting& list) {
    std::vector<std::string> codes;
    MDBF& t = const_cast<MDBF&>(list.settings());
    for (int i = 0; i < t.GetRecordNum(); ++i) {
      t.Seek(i);
      codes.push_back(t.GetNSString(8) + " " + t.GetNSString(9));
    }
    return codes;
  }
  // Stores a setting for the guest through the client's own connection (a page nobody reads).
  void Store(int market, const char* code, int32_t rise, int32_t change = 10000) {
    const size_t before = Sent(1).size();
    MakeRequest_PriceNotificationUploadSetting(GlobalDataRequest(), 0,
                                               NextRequestCode(GlobalDataRequest()), market, code,
                                               "股票", 0, 3, rise, 0, change, 99);
    ASSERT_TRUE(WaitFor([&] { return Sent(1).size() > before; }));
  }
  PriceNotificationSetting* OpenEditor(PriceNotificationModifySetting& list, int row) {
    server->clearReceivedRequests();
    list.tableViewDidSelectRowAtIndexPath(*list.tableView(), ui::IndexPath::forRow(row, 0));
    advance(0.4);
    auto* editor = dynamic_cast<PriceNotificationSetting*>(Top());
    if (!editor) return nullptr;
    WaitFor([&] {
      return editor->waitingBox()->isHidden() &&
             editor->requestCode(PriceNotificationSetting::kSlotGet) == -1;
    });
    return editor;
  }
  // Logged in, the list opened (kept in list_) and its row's editor: the editor.
  PriceNotificationSetting* LoggedInEditor(int row) {
    LoggedIn();
    list_ = OpenList();
    return OpenEditor(*list_, row);
  }
  static std::string Header(PriceNotificationSetting& editor, int tag) {
    auto* label = dynamic_cast<ui::Label*>(editor.codeView()->viewWithTag(tag));
    return label ? label->text() : "?";
  }
  static void Flip(PriceNotificationSetting& editor, int i, bool on) {
    editor.switchAt(i)->setOn(on);
    editor.swtichValueChanged(*editor.switchAt(i));
  }

  std::shared_ptr<PriceNotificationModifySetting> list_;
};

TEST_F(PriceAlertSettings, ListShowsTheSettingsInServerOrderAlsoFromThreePackets) {
  LoggedIn();
  auto list = OpenList();
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  auto rows = Rows(*list);
  EXPECT_EQ(rows[0].substr(0, 6), "600000");
  EXPECT_EQ(rows[1].substr(0, 6), "000001");
  EXPECT_GT(rows[0].size(), 7u);  // and the name
  auto* cell = dynamic_cast<PriceNotificationModifySettingCell*>(
      list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(1, 0)));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->codeLabel()->text(), "000001");

  for (const char* code : {"600003", "600006", "600009", "600012"}) Store(1, code, 990000);
  server->splitReplies(150, 2, 3);
  server->clearReceivedRequests();
  list->requestList();
  ASSERT_TRUE(WaitFor([&] { return Idle(*list); }));
  EXPECT_EQ(Sent(2).size(), 1u);
  rows = Rows(*list);
  ASSERT_EQ(rows.size(), 6u);
  const char* order[] = {"600000", "000001", "600003", "600006", "600009", "600012"};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(rows[i].substr(0, 6), order[i]) << i;
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 6);
}

TEST_F(PriceAlertSettings, EditorShowsQuoteAndStoredSettingAndUploadsTheChange) {
  PriceNotificationSetting* editor = LoggedInEditor(0);
  ASSERT_NE(editor, nullptr);
  // The quote request (145/10 on page 52) and the stored-setting query went out.
  ASSERT_TRUE(WaitFor([&] {
    for (auto& r : server->receivedRequests(Role::Quote))
      if (r.header.ChildType == 10 && r.header.PageID == 52) return true;
    return false;
  }));
  ASSERT_EQ(Sent(3).size(), 1u);
  EXPECT_EQ(Sent(3)[0].header.PageID, 52);
  // The quote reply refreshes the header from the cache.
  tagLocalStockData quote{};
  ASSERT_TRUE(WaitFor([&] {
    QuoteCache_GetQuote(quote, 1, "600000");
    return quote.now != 0 && Header(*editor, 302) != "----";
  }));
  EXPECT_EQ(Header(*editor, 301), foundation::utf16ToUtf8(std::u16string(quote.name)));
  EXPECT_EQ(Header(*editor, 302), FormatPriceString(quote.now, 0, quote.pricedot, 0));
  EXPECT_EQ(Header(*editor, 303), FormatValueString(quote.zd, quote.yesterday, quote.now));
  auto* change = dynamic_cast<ui::Label*>(editor->codeView()->viewWithTag(303));
  EXPECT_EQ(change->textColor(), SharedTool::CheckPriceColor(quote.zd));
  // The stored default: the ladder alert and a rise price.
  EXPECT_TRUE(editor->switchAt(1)->isOn());
  EXPECT_TRUE(editor->switchAt(2)->isOn());
  EXPECT_TRUE(editor->field(511)->isEnabled());
  EXPECT_FALSE(editor->field(511)->text().empty());
  EXPECT_FALSE(editor->switchAt(3)->isOn());
  EXPECT_FALSE(editor->switchAt(4)->isOn());
  EXPECT_FALSE(editor->field(513)->isEnabled());
  // Every switch sits in its own row's cell, also after further answers reload the table and
  // the reused cells hand the switches round.
  for (int round = 0; round < 3; ++round) {
    advance(0.1);
    for (int i = 1; i <= 4; ++i) {
      const ui::IndexPath path =
          i == 1 ? ui::IndexPath::forRow(0, 0) : ui::IndexPath::forRow(i - 2, 1);
      ui::TableViewCell* cell = editor->tableView()->cellForRowAtIndexPath(path);
      ASSERT_NE(cell, nullptr) << round << " " << i;
      EXPECT_EQ(editor->switchAt(i)->superview(), cell) << round << " " << i;
    }
    editor->tableView()->reloadData();
  }

  // Rise off, a change of 2.5 %.
  Flip(*editor, 2, false);
  EXPECT_EQ(editor->field(511)->text(), "");
  Flip(*editor, 4, true);
  editor->field(513)->setText("2.5");
  server->clearReceivedRequests();
  editor->settingDone();
  ASSERT_TRUE(
      WaitFor([&] { return AlertWithTag(PriceNotificationSetting::kAnswerAlertTag) != nullptr; }));
  const auto uploads = Sent(1);
  ASSERT_EQ(uploads.size(), 1u);
  const auto& up = uploads[0];
  EXPECT_EQ(up.header.PageID, 52);
  MDBF t;
  Body(up, t);
  EXPECT_EQ(t.GetInt(18), 1);
  EXPECT_EQ(t.GetNSString(8), "600000");
  EXPECT_EQ(t.GetNSString(9), foundation::utf16ToUtf8(std::u16string(quote.name)));
  EXPECT_EQ(t.FindField(9)->type, 3);  // UTF-16
  EXPECT_EQ(t.GetInt(10), 1);
  EXPECT_EQ(t.GetInt(11), 3);
  EXPECT_EQ(t.GetInt(12), 0);
  EXPECT_EQ(t.GetInt(13), 0);
  EXPECT_EQ(t.GetInt(14), 250);
  EXPECT_EQ(AlertText(), "价格提醒设置成功");
  // "确定" pops the editor; the list_ asks again and the server kept the change.
  ASSERT_TRUE(PressAlert(PriceNotificationSetting::kAnswerAlertTag, 0));
  advance(0.5);
  EXPECT_EQ(Top(), list_.get());
  ASSERT_TRUE(WaitFor([&] { return Idle(*list_) && Sent(2).size() == 1; }));
  EXPECT_EQ(Rows(*list_)[1].substr(0, 6), "600000");  // re-stored settings go last
  editor = OpenEditor(*list_, 1);
  ASSERT_NE(editor, nullptr);
  EXPECT_FALSE(editor->switchAt(2)->isOn());
  EXPECT_TRUE(editor->switchAt(4)->isOn());
  EXPECT_EQ(editor->field(513)->text(), "2.50");
}

TEST_F(PriceAlertSettings, LongCodesAreCutBeforeTheEditorAsksWithThem) {
  LoggedIn();
  Store(1, "600000ABCDEF", 990000);
  auto list = OpenList();
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 3);
  PriceNotificationSetting* editor = OpenEditor(*list, 2);
  ASSERT_NE(editor, nullptr);
  // The record holds 8 characters; the header shows no price for a stock the cache lacks.
  EXPECT_STREQ(editor->stockData().code, "600000AB");
  EXPECT_EQ(editor->stockData().market, 1);
  EXPECT_EQ(Header(*editor, 302), "----");
  ASSERT_EQ(Sent(3).size(), 1u);
  MDBF t;
  Body(Sent(3)[0], t);
  EXPECT_EQ(t.GetNSString(8), "600000AB");
  EXPECT_EQ(t.GetInt(18), 1);
}

TEST_F(PriceAlertSettings, EveryAlertOffDeletesAndErrorsKeepTheEditorOpen) {
  PriceNotificationSetting* editor = LoggedInEditor(1);  // 000001: change 0
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->switchAt(4)->isOn());
  EXPECT_EQ(editor->field(513)->text(), "0");

  // The server refuses once: its text shows and the editor stays.
  server->setFault(Role::PriceAlert, Fault::ErrorReply, 1, "服务暂停");
  server->clearReceivedRequests();
  editor->settingDone();
  ASSERT_TRUE(WaitFor([&] { return AlertText() == "服务暂停"; }));
  EXPECT_EQ(Sent(1).size(), 1u);
  EXPECT_TRUE(editor->waitingBox()->isHidden());
  ui::AlertView::dismissAll();
  advance(0.5);
  EXPECT_EQ(Top(), editor);

  Flip(*editor, 4, false);
  server->clearReceivedRequests();
  editor->settingDone();
  ASSERT_TRUE(
      WaitFor([&] { return AlertWithTag(PriceNotificationSetting::kAnswerAlertTag) != nullptr; }));
  EXPECT_EQ(Sent(1).size(), 0u);
  ASSERT_EQ(Sent(4).size(), 1u);
  MDBF t;
  Body(Sent(4)[0], t);
  EXPECT_EQ(t.GetNSString(8), "000001");
  EXPECT_EQ(AlertText(), "价格提醒已删除");
  ASSERT_TRUE(PressAlert(PriceNotificationSetting::kAnswerAlertTag, 0));
  advance(0.5);
  ASSERT_TRUE(WaitFor([&] { return Idle(*list_); }));
  EXPECT_EQ(Rows(*list_).size(), 1u);
}

TEST_F(PriceAlertSettings, ForeignRepliesOnThePageChangeNothing) {
  PriceNotificationSetting* editor = LoggedInEditor(0);
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->switchAt(1)->isOn());
  Flip(*editor, 1, false);
  // The detail pager's own query on page 52 with a code the editor does not keep.
  server->clearReceivedRequests();
  MakeRequest_PriceNotificationGetSetting(GlobalDataRequest(), 0,
                                          NextRequestCode(GlobalDataRequest()), 1, "600000", 52);
  ASSERT_TRUE(WaitFor([&] { return Sent(3).size() == 1; }));
  pump([] { return false; }, 0.3);
  EXPECT_FALSE(editor->switchAt(1)->isOn());
  // A quote reply of another code does not refresh the header either.
  const std::string shown = Header(*editor, 302);
  tagLocalStockData other{};
  other.market = 1;
  std::strcpy(other.code, "600000");
  editor->setStockData(&other);
  EXPECT_EQ(Header(*editor, 302), "----");
  EXPECT_EQ(Header(*editor, 303), "----");
  editor->requestHQData("600000", 1);
  ASSERT_TRUE(WaitFor([&] { return Header(*editor, 302) == shown; }));
}

// The header lies on the light page: whatever the quote (up, down, unchanged, not yet known) its
// price and change stay readable there, as the screen check judges a shot.
TEST_F(PriceAlertSettings, HeaderFiguresAreReadableAtAnyChange) {
  PriceNotificationSetting* editor = LoggedInEditor(0);
  ASSERT_NE(editor, nullptr);
  // The fresh quote's answer would lay its figures over the ones set here.
  ASSERT_TRUE(WaitFor([&] { return Header(*editor, 302) != "----"; }));
  pump([] { return false; }, 0.2);
  struct Case {
    const char* what;
    int32_t now, yesterday, zd;
    const char* price;
  };
  const Case cases[] = {{"unchanged", 234400, 234400, 0, "23.44"},
                        {"up", 236000, 234400, 1600, "23.60"},
                        {"down", 230000, 234400, -4400, "23.00"},
                        {"unknown change", 234400, 0, static_cast<int32_t>(0x80000000u), "23.44"},
                        {"no price yet", 0, 0, 0, "----"}};
  for (const Case& c : cases) {
    tagLocalStockData quote{};
    QuoteCache_GetQuote(quote, 1, "600000");
    quote.now = c.now;
    quote.yesterday = c.yesterday;
    quote.zd = c.zd;
    quote.pricedot = 2;
    editor->setStockData(&quote);
    ASSERT_EQ(Header(*editor, 302), c.price) << c.what;
    std::string unreadable;
    for (const std::string& f : ui::screenInvariantFailures())
      if (f.find("unreadable") != std::string::npos) unreadable += f + "\n";
    EXPECT_EQ(unreadable, "") << c.what;
    // A change keeps the colours of the quote screens.
    auto* change = dynamic_cast<ui::Label*>(editor->codeView()->viewWithTag(303));
    if (c.zd == 1600 || c.zd == -4400)
      EXPECT_EQ(change->textColor(), SharedTool::CheckPriceColor(c.zd)) << c.what;
  }
}

TEST_F(PriceAlertSettings, StalledServerTimesOutAndTheNextRequestReconnects) {
  LoggedIn();
  auto list = OpenList();
  server->setFault(Role::PriceAlert, Fault::Stall);
  PriceNotificationSetting* editor = nullptr;
  server->clearReceivedRequests();
  list->tableViewDidSelectRowAtIndexPath(*list->tableView(), ui::IndexPath::forRow(0, 0));
  advance(0.4);
  editor = dynamic_cast<PriceNotificationSetting*>(Top());
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(WaitFor([&] { return Sent(3).size() == 1; }));
  EXPECT_FALSE(editor->waitingBox()->isHidden());
  // "完成" while the query is outstanding sends nothing.
  editor->field(512)->setText("");
  editor->settingDone();
  pump([] { return false; }, 0.3);
  EXPECT_TRUE(Sent(1).empty());
  EXPECT_TRUE(Sent(4).empty());

  advance(29);
  EXPECT_FALSE(editor->waitingBox()->isHidden());
  advance(1.5);
  EXPECT_TRUE(editor->waitingBox()->isHidden());
  EXPECT_EQ(AlertText(), "请求超时，请确认网络通讯是否正常！");
  ASSERT_TRUE(WaitFor([&] { return server->connectionCount(Role::PriceAlert) == 0; }));
  ui::AlertView::dismissAll();

  server->clearFaults();
  // Found in a window: "完成" on the fields the failed query left blank deleted the stored
  // alert. They never held it: nothing is saved or deleted, the setting is asked again.
  server->clearReceivedRequests();
  editor->settingDone();
  pump([] { return false; }, 0.3);
  EXPECT_EQ(AlertText(), "价格提醒设置尚未读取，请稍后再试");
  EXPECT_TRUE(Sent(1).empty());
  EXPECT_TRUE(Sent(4).empty());
  ui::AlertView::dismissAll();
  editor->requestSetting();
  ASSERT_TRUE(
      WaitFor([&] { return editor->requestCode(PriceNotificationSetting::kSlotGet) == -1; }));
  EXPECT_EQ(server->connectionCount(Role::PriceAlert), 1);
  EXPECT_TRUE(editor->switchAt(1)->isOn());
}

// The fault mended: a setting whose save had timed out was reported saved ("价格提醒设置成功")
// when its answer came after all. Once the time-out was shown, the answer changes nothing.
TEST_F(PriceAlertSettings, ASaveWhoseTimeOutWasShownIsNotReportedSavedLater) {
  PriceNotificationSetting* editor = LoggedInEditor(0);
  ASSERT_NE(editor, nullptr);
  server->setFault(Role::PriceAlert, Fault::Stall);
  server->clearReceivedRequests();
  Flip(*editor, 1, false);
  editor->settingDone();
  ASSERT_TRUE(WaitFor([&] { return Sent(1).size() == 1; }));
  const uint16_t code = Sent(1)[0].header.RequestCode;
  advance(30.5);
  ASSERT_EQ(AlertText(), "请求超时，请确认网络通讯是否正常！");
  ui::AlertView::dismissAll();
  server->clearFaults();
  // The server's answer to that save, late.
  testserver::TableWriter w;
  w.addRow();
  w.utf16(15, "价格提醒设置成功");
  const std::vector<uint8_t> body = w.build();
  std::vector<uint8_t> record(kReceiveRecordSize);
  const int32_t status = kReceiveStatusPacket;
  std::memcpy(record.data(), &status, 4);
  PacketHeader h;
  h.MainType = 150;
  h.ChildType = Sent(1)[0].header.ChildType;
  h.PageID = Sent(1)[0].header.PageID;
  h.RequestCode = code;
  h.DataFlag = 1;
  h.bodyLen = static_cast<uint16_t>(body.size());
  h.Write(record.data() + kReceiveRecordHeaderOffset);
  std::memcpy(record.data() + kReceiveRecordBodyOffset, body.data(), body.size());
  PostReceiveRecord("PriceNotification", record.data());
  pump([] { return false; }, 0.3);
  EXPECT_EQ(AlertWithTag(PriceNotificationSetting::kAnswerAlertTag), nullptr)
      << "the late answer was shown";
  EXPECT_EQ(Top(), editor) << "the editor went";
}

// The server drops a price-alert connection that stays idle (ten minutes): that is no error,
// and the next request opens it again.
TEST_F(PriceAlertSettings, AnIdleConnectionTheServerDropsIsNoErrorAndReopens) {
  LoggedIn();
  auto list = OpenList();
  ASSERT_EQ(server->connectionCount(Role::PriceAlert), 1);
  struct Lines {
    std::mutex mutex;
    std::vector<std::string> all;
    bool has(const std::string& text) {
      std::lock_guard<std::mutex> hold(mutex);
      for (const std::string& line : all)
        if (line.find(text) != std::string::npos) return true;
      return false;
    }
  };
  auto lines = std::make_shared<Lines>();
  foundation::setLogSink([lines](foundation::LogLevel, const std::string& line) {
    std::lock_guard<std::mutex> hold(lines->mutex);
    lines->all.push_back(line);
  });
  // Ten idle minutes and the server closes the connection. Should anything have reached it as
  // the clock moved (the last of the list's answers on a busy machine), the next ten count.
  for (int round = 0; round < 3 && server->connectionCount(Role::PriceAlert) > 0; ++round) {
    advance(601);
    WaitFor([&] { return server->connectionCount(Role::PriceAlert) == 0; });
  }
  const bool told =
      WaitFor([&] { return lines->has("PriceNotificationSocket: closed by the server"); });
  foundation::setLogSink({});
  EXPECT_TRUE(told);
  for (const std::string& line : lines->all) {
    EXPECT_EQ(line.find("RecvData error"), std::string::npos) << line;
    EXPECT_NE(line.rfind("!!!!!!!", 0), 0u) << line;
  }

  auto* editor = OpenEditor(*list, 0);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->requestCode(PriceNotificationSetting::kSlotGet), -1);
  EXPECT_EQ(server->connectionCount(Role::PriceAlert), 1);
  EXPECT_TRUE(AlertText().empty());
}

TEST_F(PriceAlertSettings, EditModeSwipeDeleteAndClearAll) {
  LoggedIn();
  auto list = OpenList();
  EXPECT_EQ(list->editItem()->title(), "编辑");
  EXPECT_EQ(list->returnItem()->title(), "返回");
  list->editItem()->trigger();
  EXPECT_TRUE(list->isEditMode());
  EXPECT_TRUE(list->tableView()->isEditing());
  EXPECT_EQ(list->editItem()->title(), "取消");
  EXPECT_EQ(list->returnItem()->title(), "清空");

  // Swipe delete: 150/4 names its code, and the row goes with the server's answer.
  server->clearReceivedRequests();
  advance(0.4);
  auto* cell = list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
  ASSERT_NE(cell, nullptr);
  list->tableView()->commitEditing(*cell, ui::TableViewCellEditingStyle::Delete);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  ASSERT_TRUE(WaitFor([&] { return Sent(4).size() == 1; }));
  ASSERT_TRUE(WaitFor([&] { return list->tableView()->numberOfRowsInSection(0) == 1; }));
  EXPECT_EQ(Rows(*list)[0].substr(0, 6), "000001");
  MDBF t;
  Body(Sent(4)[0], t);
  EXPECT_EQ(t.GetNSString(8), "600000");
  EXPECT_EQ(Sent(4)[0].header.PageID, 53);
  advance(0.4);
  cell = list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
  ASSERT_NE(cell, nullptr);
  list->tableView()->commitEditing(*cell, ui::TableViewCellEditingStyle::Delete);
  ASSERT_TRUE(WaitFor([&] { return Sent(4).size() == 2; }));
  ASSERT_TRUE(WaitFor([&] { return list->tableView()->numberOfRowsInSection(0) == 0; }));

  // "清空" while the list request is outstanding asks but sends nothing.
  for (const char* code : {"600003", "600006"}) {
    MakeRequest_PriceNotificationUploadSetting(GlobalDataRequest(), 0,
                                               NextRequestCode(GlobalDataRequest()), 1, code,
                                               "股票", 1, 3, 0, 0, 10000, 99);
  }
  ASSERT_TRUE(WaitFor([&] { return Sent(1).size() == 2; }));
  server->setFault(Role::PriceAlert, Fault::Stall);
  list->requestList();
  list->returnItem()->trigger();
  ASSERT_TRUE(PressAlert(PriceNotificationModifySetting::kClearAlertTag, 0));
  pump([] { return false; }, 0.3);
  EXPECT_TRUE(Sent(5).empty());
  advance(31);
  ui::AlertView::dismissAll();
  server->clearFaults();
  list->requestList();
  ASSERT_TRUE(WaitFor([&] { return Idle(*list); }));
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 2);

  // "清空", "继续": the table is empty before the server's text shows.
  list->returnItem()->trigger();
  ASSERT_TRUE(AlertWithTag(PriceNotificationModifySetting::kClearAlertTag));
  EXPECT_EQ(AlertText(), "将清空所有设置 \n确定继续吗？");
  ASSERT_TRUE(PressAlert(PriceNotificationModifySetting::kClearAlertTag, 0));
  int rowsWhenShown = -1;
  ASSERT_TRUE(WaitFor([&] {
    if (AlertText() != "价格提醒已全部清除") return false;
    rowsWhenShown = list->tableView()->numberOfRowsInSection(0);
    return true;
  }));
  EXPECT_EQ(rowsWhenShown, 0);
  EXPECT_EQ(Sent(5).size(), 1u);

  // Leaving edit mode.
  list->editItem()->trigger();
  EXPECT_FALSE(list->tableView()->isEditing());
  EXPECT_EQ(list->editItem()->title(), "编辑");
  EXPECT_EQ(list->returnItem()->title(), "返回");
}

// A swipe delete while the server is away is never shown as done: the row stays, the failure is
// told, and the delete is never carried out later behind the user's back (the setting would be
// gone from the server while the list shows it, or fire while the list no longer did).
TEST_F(PriceAlertSettings, ADeleteTheServerNeverAnsweredLeavesTheRowAndIsNeverSentLater) {
  LoggedIn();
  auto list = OpenList();
  ASSERT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  list->editItem()->trigger();
  server->setFault(Role::PriceAlert, Fault::Refuse);
  server->dropConnections(Role::PriceAlert);
  ASSERT_TRUE(WaitFor([&] { return server->connectionCount(Role::PriceAlert) == 0; }));
  server->clearReceivedRequests();
  advance(0.4);
  auto* cell = list->tableView()->cellForRowAtIndexPath(ui::IndexPath::forRow(0, 0));
  ASSERT_NE(cell, nullptr);
  list->tableView()->commitEditing(*cell, ui::TableViewCellEditingStyle::Delete);
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  for (int i = 0; i < 140 && AlertText().empty(); ++i) advance(0.25);
  EXPECT_FALSE(AlertText().empty()) << "the failure is told";
  EXPECT_EQ(AlertText().find("成功"), std::string::npos) << AlertText();
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  ui::AlertView::dismissAll();
  // The server is back: the list asked again still holds the setting, and no delete went out.
  server->clearFaults();
  advance(1);
  list->requestList();
  ASSERT_TRUE(WaitFor([&] { return !Sent(2).empty() && list->waitingBox()->isHidden(); }));
  pump([] { return false; }, 0.3);
  EXPECT_TRUE(Sent(4).empty());
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
}

TEST_F(PriceAlertSettings, KeyboardScrollsTheEditedFieldIntoViewAndRestores) {
  PriceNotificationSetting* editor = LoggedInEditor(1);
  ASSERT_NE(editor, nullptr);
  ui::ScrollView* scroll = editor->mView();
  const gfx::Rect before = scroll->frame();
  ui::TextField* field = editor->field(513);
  ASSERT_TRUE(field->isEnabled());
  ASSERT_TRUE(field->becomeFirstResponder());
  advance(0.6);
  EXPECT_TRUE(editor->keyboardIsShowing());
  EXPECT_LT(scroll->frame().height(), before.height());
  // The field (row 2 of the thresholds) lies inside the visible part of the scroll view.
  const gfx::Rect inScroll = field->convertRectToView(field->bounds(), scroll);
  EXPECT_GE(inScroll.y(), scroll->contentOffset().y);
  EXPECT_LE(inScroll.y() + inScroll.height(),
            scroll->contentOffset().y + scroll->bounds().height() + 30);
  EXPECT_GT(scroll->contentOffset().y, 0);
  // A typed letter is refused, digits pass.
  field->insertText("a");
  EXPECT_EQ(field->text(), "0");
  field->insertText("5");
  EXPECT_EQ(field->text(), "05");
  field->setText("");
  field->insertText("-");
  EXPECT_EQ(field->text(), "");
  field->insertText("12.5");  // pasted
  EXPECT_EQ(field->text(), "12.5");
  field->resignFirstResponder();
  advance(0.6);
  EXPECT_FALSE(editor->keyboardIsShowing());
  EXPECT_EQ(scroll->frame(), before);
}

// The pad leaves the whole field above it, and the page scrolls back once the pad closes (the
// stock's row would otherwise stay under the navigation bar).
TEST_F(PriceAlertSettings, PadKeepsTheWholeFieldAboveItAndThePageReturns) {
  PriceNotificationSetting* editor = LoggedInEditor(1);
  ASSERT_NE(editor, nullptr);
  ui::ScrollView* scroll = editor->mView();
  ui::TextField* field = editor->field(513);
  ASSERT_TRUE(field->isEnabled());
  ASSERT_TRUE(field->becomeFirstResponder());
  advance(0.6);
  ASSERT_TRUE(editor->keyboardIsShowing());
  const gfx::Rect inScroll = field->convertRectToView(field->bounds(), scroll);
  EXPECT_GE(inScroll.y(), scroll->contentOffset().y);
  EXPECT_LE(field->convertRectToView(field->bounds(), nullptr).maxY(),
            ui::Keyboard::shared().frame().y())
      << "the field's bottom edge is under the pad";
  ASSERT_GT(scroll->contentOffset().y, 0);
  field->insertText("5");
  field->resignFirstResponder();
  advance(0.6);
  EXPECT_FALSE(editor->keyboardIsShowing());
  EXPECT_EQ(scroll->contentOffset().y, 0) << "the page stays scrolled up";
}

// Moving from one field to the next with the pad up brings the next field whole above the pad.
TEST_F(PriceAlertSettings, NextFieldWithThePadUpComesWholeAboveIt) {
  PriceNotificationSetting* editor = LoggedInEditor(1);
  ASSERT_NE(editor, nullptr);
  ui::ScrollView* scroll = editor->mView();
  ui::TextField* rise = editor->field(512);
  ui::TextField* change = editor->field(513);
  for (int i : {3, 4}) {
    ui::Switch* onOff = editor->switchAt(i);
    if (onOff->isOn()) continue;
    onOff->setOn(true);
    onOff->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
  }
  ASSERT_TRUE(rise->isEnabled() && change->isEnabled());
  ASSERT_TRUE(rise->becomeFirstResponder());
  advance(0.6);
  ASSERT_TRUE(editor->keyboardIsShowing());
  ASSERT_TRUE(change->becomeFirstResponder());
  advance(0.6);
  const gfx::Rect inScroll = change->convertRectToView(change->bounds(), scroll);
  EXPECT_GE(inScroll.y(), scroll->contentOffset().y);
  EXPECT_LE(change->convertRectToView(change->bounds(), nullptr).maxY(),
            ui::Keyboard::shared().frame().y())
      << "the field's bottom edge is under the pad";
  change->resignFirstResponder();
  advance(0.6);
  EXPECT_EQ(scroll->contentOffset().y, 0);
}

// The server went away while the editor was open: "完成" shows the waiting box until the request
// fails, and no success.
TEST_F(PriceAlertSettings, SavingWhileTheServerIsGoneShowsTheWaitingBox) {
  PriceNotificationSetting* editor = LoggedInEditor(1);
  ASSERT_NE(editor, nullptr);
  server->setFault(Role::PriceAlert, Fault::Refuse);
  server->dropConnections(Role::PriceAlert);
  ASSERT_TRUE(WaitFor([&] { return server->connectionCount(Role::PriceAlert) == 0; }));
  ASSERT_TRUE(editor->field(513)->isEnabled());
  ASSERT_TRUE(editor->field(513)->becomeFirstResponder());
  advance(0.6);
  ASSERT_TRUE(editor->keyboardIsShowing());
  editor->settingDone();
  advance(0.5);
  // Nothing covers the box: the keypad is down.
  const gfx::Rect box =
      editor->waitingBox()->convertRectToView(editor->waitingBox()->bounds(), nullptr);
  EXPECT_FALSE(ui::Keyboard::shared().isVisible() &&
               ui::Keyboard::shared().frame().intersects(box));
  for (int i = 0; i < 20; ++i) {
    advance(0.25);
    if (!AlertText().empty()) break;
    EXPECT_FALSE(editor->waitingBox()->isHidden()) << i * 0.25 << " s";
  }
  EXPECT_NE(AlertText().find("成功"), 0u) << AlertText();
}

// Found in a window: with a new rise price typed, the servers went away and came back; the
// editor asked its stored setting again, whose answer put the old price over the typed one and
// a switch the user had turned on back off, and 完成 saved those. Asked again, the setting
// fills only the rows the user left alone (those follow the server, here a fall price stored
// meanwhile by another device); 完成 saves what the user sees. A query asked again that times
// out leaves the setting read: 完成 saves the rows as they stand.
TEST_F(PriceAlertSettings, AnAnswerAskedAgainLeavesWhatTheUserTypedAndSwitched) {
  PriceNotificationSetting* editor = LoggedInEditor(0);  // 600000: the ladder and a rise
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(editor->switchAt(1)->isOn() && editor->switchAt(2)->isOn());
  const std::string stored = editor->field(511)->text();
  ASSERT_FALSE(stored.empty());
  tagLocalStockData quote{};
  ASSERT_TRUE(WaitFor([&] { return QuoteCache_GetQuote(quote, 1, "600000"), quote.now != 0; }));
  // A rise price above the stored one, the ladder off, the change row on with 3 %.
  const int32_t rise = (std::max(quote.now, quote.yesterday) / 10000 + 5) * 10000;
  const std::string typed = FormatRateString(rise, 2);
  ASSERT_NE(typed, stored);
  editor->field(511)->setText(typed);
  Flip(*editor, 1, false);
  Flip(*editor, 4, true);
  editor->field(513)->setText("3");
  // Meanwhile another device adds a fall price to the stored setting: the row the user left
  // alone shows it.
  const int32_t fall = 10000;
  const auto storedRise = static_cast<int32_t>(std::lround(std::stod(stored) * 10000));
  MakeRequest_PriceNotificationUploadSetting(GlobalDataRequest(), 0,
                                             NextRequestCode(GlobalDataRequest()), 1, "600000",
                                             "股票", 1, 3, storedRise, fall, 10000, 99);
  ASSERT_TRUE(WaitFor([&] { return Sent(1).size() == 1; }));
  Settle();

  // The servers go away and come back: the quote connection made again, the screen shown asks
  // again.
  server->setAway(true);
  advance(3);
  server->clearReceivedRequests();
  server->setAway(false);
  ASSERT_TRUE(WaitFor([&] {
    advance(0.1);
    return !Sent(3).empty() && editor->waitingBox()->isHidden();
  }));
  Settle();
  ASSERT_TRUE(editor->waitingBox()->isHidden());
  EXPECT_EQ(editor->field(511)->text(), typed);
  EXPECT_TRUE(editor->switchAt(2)->isOn());
  EXPECT_FALSE(editor->switchAt(1)->isOn()) << "the ladder the user turned off came back on";
  EXPECT_TRUE(editor->switchAt(4)->isOn());
  EXPECT_TRUE(editor->field(513)->isEnabled());
  EXPECT_EQ(editor->field(513)->text(), "3");
  EXPECT_TRUE(editor->switchAt(3)->isOn()) << "a row left alone follows the server";
  EXPECT_EQ(editor->field(512)->text(), FormatRateString(fall, 2));

  // Asked again once more, and that query times out: the rows stay and 完成 saves them.
  server->setFault(Role::PriceAlert, Fault::Stall);
  editor->requestSetting();
  ASSERT_FALSE(editor->waitingBox()->isHidden());
  advance(30.5);
  ASSERT_EQ(AlertText(), "请求超时，请确认网络通讯是否正常！");
  ui::AlertView::dismissAll();
  server->clearFaults();
  EXPECT_EQ(editor->field(511)->text(), typed);
  ASSERT_TRUE(editor->waitingBox()->isHidden());
  server->clearReceivedRequests();
  editor->settingDone();
  ASSERT_TRUE(WaitFor([&] {
    return AlertWithTag(PriceNotificationSetting::kAnswerAlertTag) != nullptr;
  })) << AlertText();
  EXPECT_EQ(AlertText(), "价格提醒设置成功");
  ASSERT_EQ(Sent(1).size(), 1u);
  MDBF t;
  Body(Sent(1)[0], t);
  EXPECT_EQ(t.GetInt(10), 0);
  EXPECT_EQ(t.GetInt(12), rise);
  EXPECT_EQ(t.GetInt(13), fall);
  EXPECT_EQ(t.GetInt(14), 300);
}

}  // namespace
// The digits pad has no return key and hides the change row and the notice: a tap beside the
// fields (the stock's row, a caption, the page) puts it away without saving; a tap in an active
// field keeps it.
TEST_F(PriceAlertSettings, ATapBesideTheFieldsPutsThePadAwayWithoutSaving) {
  PriceNotificationSetting* editor = LoggedInEditor(1);
  ASSERT_NE(editor, nullptr);
  auto tapAt = [&](ui::View& v, gfx::Point p) {
    const gfx::Point at = v.convertPointToView(p, nullptr);
    ui::Application::shared().sendTouch(ui::TouchPhase::Began, 0, at);
    ui::Application::shared().sendTouch(ui::TouchPhase::Ended, 0, at);
    advance(0.6);
  };
  Flip(*editor, 3, true);
  ui::TextField* fall = editor->field(PriceNotificationSetting::kFallFieldTag);
  ui::TextField* change = editor->field(PriceNotificationSetting::kChangeFieldTag);
  ASSERT_TRUE(fall->isEnabled() && change->isEnabled());
  const size_t uploads = Sent(1).size() + Sent(4).size();
  tapAt(*fall, fall->bounds().center());
  ASSERT_TRUE(fall->isFirstResponder());
  ASSERT_TRUE(ui::Keyboard::shared().isVisible());
  fall->setText("");
  fall->insertText("1");
  tapAt(*change, change->bounds().center());
  EXPECT_TRUE(change->isFirstResponder());
  EXPECT_TRUE(ui::Keyboard::shared().isVisible()) << "a tap in the next field keeps the pad";

  ui::View* rise = editor->editView(1);
  ui::View* riseCaption = rise->subviews().front().get();
  const struct {
    const char* what;
    ui::View* view;
    gfx::Point at;
  } beside[] = {
      {"the stock's row", editor->codeView(), gfx::Point(200, 20)},
      {"the rise caption", riseCaption, riseCaption->bounds().center()},
      {"the fall row right of its unit", editor->editView(2), gfx::Point(209, 20)},
  };
  for (const auto& b : beside) {
    fall->becomeFirstResponder();
    advance(0.6);
    ASSERT_TRUE(ui::Keyboard::shared().isVisible()) << b.what;
    tapAt(*b.view, b.at);
    EXPECT_FALSE(ui::Keyboard::shared().isVisible()) << b.what;
    EXPECT_FALSE(fall->isFirstResponder()) << b.what;
    EXPECT_FALSE(editor->keyboardIsShowing()) << b.what;
  }
  EXPECT_EQ(fall->text(), "1") << "what was typed stays until 完成";
  EXPECT_EQ(Sent(1).size() + Sent(4).size(), uploads) << "nothing is saved";
  EXPECT_EQ(Top(), editor);
}

// The switch-users walk's check: a settings list_ shows only the settings of the login in force.
// One left on screen from an earlier login (its answer the other user's) is found; asked again
// under the new login it holds.
TEST_F(PriceAlertSettings, AListOfAnotherLoginsSettingsIsFound) {
  LoggedIn();
  auto list = OpenList();
  ASSERT_GT(list->settings().GetRecordNum(), 0);
  EXPECT_EQ(PriceAlertSettingsOfAnotherUser(GetLoginUserName()), "");
  ActAsSession("zhang3", "123456");
  EXPECT_EQ(PriceAlertSettingsOfAnotherUser("zhang3"),
            "设置更改 shows the guest's price-alert settings (2)");
  list->requestList();
  ASSERT_TRUE(WaitFor([&] { return Idle(*list); }));
  EXPECT_EQ(list->listUser(), "zhang3");
  EXPECT_EQ(PriceAlertSettingsOfAnotherUser("zhang3"), "");
}

// A row switched off keeps the text its user typed, but the answer of another login fills every
// row: the earlier user's price is never left in a field of the next user's setting.
TEST_F(PriceAlertSettings, ARowOffKeepsItsUsersTextButNotAnotherLogins) {
  LoggedIn();
  for (const bool anotherLogin : {false, true}) {
    SCOPED_TRACE(anotherLogin ? "another login" : "the same login");
    ActAsSession("", "");
    Store(1, "600000", 2150);  // the rise row on, with a price
    auto list = OpenList();
    const std::vector<std::string> rows = Rows(*list);
    const auto row = std::find(rows.begin(), rows.end(), "600000 股票");
    ASSERT_NE(row, rows.end());
    PriceNotificationSetting* editor = OpenEditor(*list, static_cast<int>(row - rows.begin()));
    ASSERT_NE(editor, nullptr);
    const std::string typed = editor->field(511)->text();
    ASSERT_FALSE(typed.empty());
    if (anotherLogin) ActAsSession("zhang3", "123456");
    Store(1, "600000", 0);  // the login's setting on the server has the row off
    if (anotherLogin) foundation::NotificationCenter::defaultCenter().post("relogin");
    server->clearReceivedRequests();
    editor->requestSetting();
    ASSERT_TRUE(WaitFor([&] { return Sent(3).size() == 1 && editor->waitingBox()->isHidden(); }));
    EXPECT_FALSE(editor->switchAt(2)->isOn());
    EXPECT_EQ(editor->field(511)->text(), anotherLogin ? "" : typed);
    Navigation()->popToRootViewControllerAnimated(false);
    advance(0.4);
  }
}

// A change of login takes the rows of the login before off both lists at once: a page on view
// asks again under the new login, a page under another screen asks when it comes back, and an
// answer still on its way for the login before is not taken.
TEST_F(PriceAlertSettings, AChangeOfLoginTakesTheRowsOfTheLoginBeforeOffTheLists) {
  struct Page {
    const char* name;
    std::function<std::shared_ptr<PriceAlertPage>()> open;
    std::function<int(PriceAlertPage&)> rows;
    uint8_t child;  // the list request
  };
  const Page pages[] = {
      {"settings", [&] { return OpenList(); },
       [](PriceAlertPage& p) {
         return static_cast<PriceNotificationModifySetting&>(p).settings().GetRecordNum();
       },
       PriceAlertChild::kSettingList},
      {"received", [&] { return OpenPage<PriceNotificationList>(); },
       [](PriceAlertPage& p) {
         return static_cast<int>(static_cast<PriceNotificationList&>(p).days().size());
       },
       PriceAlertChild::kList},
  };
  LoggedIn();
  testserver::ReceivedAlert alert;
  alert.when = "2026-12-08 10:30:00";
  server->setReceivedAlerts("", {alert});
  for (const auto& page : pages) {
    for (const bool onView : {true, false}) {
      SCOPED_TRACE(std::string(page.name) + (onView ? " on view" : " under another screen"));
      ActAsSession("", "");
      auto list = page.open();
      ASSERT_GT(page.rows(*list), 0);
      if (!onView) Push(std::make_shared<ui::ViewController>());
      // The answer to the list asked under the login before comes late.
      server->setFault(Role::PriceAlert, Fault::Hold);
      list->requestList();
      advance(0.1);
      server->clearReceivedRequests();
      ActAsSession("zhang3", "123456");
      foundation::NotificationCenter::defaultCenter().post("relogin");
      EXPECT_EQ(page.rows(*list), 0) << "the guest's rows went at once";
      EXPECT_EQ(PriceAlertSettingsOfAnotherUser("zhang3"), "");
      server->clearFaults();
      server->releaseHeld(Role::PriceAlert);
      pump([] { return false; }, 0.3);
      EXPECT_EQ(PriceAlertSettingsOfAnotherUser("zhang3"), "");
      if (!onView) {
        EXPECT_TRUE(Sent(page.child).empty()) << "nothing asked out of view";
        EXPECT_EQ(page.rows(*list), 0) << "the late answer was not taken";
        Navigation()->popViewControllerAnimated(false);
        advance(0.4);
      }
      ASSERT_TRUE(WaitFor(
          [&] { return Sent(page.child).size() == 1 && list->waitingBox()->isHidden(); }));
      EXPECT_GT(page.rows(*list), 0) << "asked again under the new login";
      Navigation()->popToRootViewControllerAnimated(false);
      advance(0.4);
    }
  }
}

}  // namespace alerttest
