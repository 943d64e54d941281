// The message detail screen against the test server: reading and stepping through the centre's
// list, reply, call, forward and search, permission requests granted or refused, and the quote
// replies and stock codes it must not trust.
#include <algorithm>
#include <cstring>

#include "core/CoreState.h"
#include "detail/TrendlineController.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MyMessage.h"
#include "messaging/MyMessageDetailController.h"
#include "messaging/SendMessageViewController.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"
#include "platform/ui/NavigationController.h"
#include "platform/graphics/Text.h"
#include "shell/Extend.h"
#include "shell/ScreenMetrics.h"
#include "tests/messaging/MessagingTestSupport.h"
#include "watchlist/SearchStocks.h"

namespace startuptest {
namespace {

using foundation::Value;
using Detail = MyMessageDetailController;

// Each test starts with the opened-URL list cleared and the server's send-answer text reset. Call
// checks can then count the tel: URLs that test opened, and the grant test sets the answer text
// its alert must show.
class MessageDetailTest : public messagingtest::MessageCentreTest {
 protected:
  void SetUp() override {
    MessageCentreTest::SetUp();
    // When the base fixture skipped the test, nothing further is prepared.
    if (IsSkipped()) return;
    ui::Application::shared().clearOpenedURLs();
    server->setSendAnswerText("");
  }
  // Logs in, waits for the mailbox to be stored and the directory loaded, shows the tab.
  MyMessage* OpenCentre(const std::string& user, size_t messages) {
    return OpenCentreTab(user, messages, true);
  }
  // Taps the row and waits for the pushed screen (and the stock name it asks for).
  Detail* Open(int row) {
    // Selecting the row through the table delegate pushes the detail screen. The manual clock then
    // advances 0.6 s so the push finishes, and Settle lets the server's replies arrive. The cast
    // yields null when the top controller is not a detail screen, which each caller asserts
    // against.
    MyMessage* centre = Centre();
    centre->tableViewDidSelectRowAtIndexPath(*centre->tableView(), ui::IndexPath::forRow(row, 0));
    advance(0.6);
    Settle();
    return dynamic_cast<Detail*>(centre->navigationController()->topViewController());
  }
  static std::string Text(Detail& d, int tag) { return d.labelWithTag(tag)->text(); }
  // A tool button counts as active only if it exists, is enabled and its normal title colour is
  // white. An absent button, such as Forward on a received message, gives false instead of a
  // crash.
  static bool On(Detail& d, int tag) {
    ui::Button* b = d.toolButton(tag);
    return b && b->isEnabled() && b->titleColor(ui::ControlState::Normal) == gfx::Color::white();
  }
  // Unlike On, these two do not check for null, so they are used only for tags the detail screen
  // builds, such as Grant and Refuse.
  static bool Shown(Detail& d, int tag) { return !d.buttonWithTag(tag)->isHidden(); }
  static bool Enabled(Detail& d, int tag) { return d.buttonWithTag(tag)->isEnabled(); }
  // With no alert up, it returns a marker string, so an expected message fails with a readable
  // value instead of reading an empty list.
  static std::string AlertText() {
    auto alerts = ui::AlertView::visibleAlerts();
    return alerts.empty() ? "<none>" : alerts.front()->message();
  }
  // Keeps only the sent mails of child type 120, the type the grant tests count. The refusal is
  // checked separately as 121.
  std::vector<testserver::SentMail> Grants() {
    std::vector<testserver::SentMail> out;
    for (const auto& m : server->sentMails())
      if (m.childType == 120) out.push_back(m);
    return out;
  }
  // The test server's name of Shenzhen 000001.
  std::string StockName() {
    // The callback copies the quote's UTF-16 name as UTF-8 for market 2, code 000001. This is the
    // stock that the request's gold code "sz,000001|30" parses to, so the detail body can be
    // compared with it.
    std::string name;
    server->setQuoteValues(2, "000001", [&](tagLocalStockData& q) { name = foundation::utf16ToUtf8(q.name); },
                           false);
    return name;
  }
  // Only a presented SendMessageViewController counts as the sheet; anything else, or nothing
  // presented, gives null.
  MySendMessageView* Sheet(Detail& d) {
    auto* host = dynamic_cast<SendMessageViewController*>(d.presentedViewController());
    return host ? host->sendMessageView() : nullptr;
  }
  // Reads zhang's received-messages property list from the documents directory and returns the
  // entry with a matching id, or a null Value. The grant tests use it to see that a task status
  // reached the file and is not only held in memory.
  Value Stored(int64_t id) {
    auto stored = foundation::PropertyList::readFile(
        foundation::documentsPath(ReceivedMessageFileName("zhang"))).value.asArray();
    for (const auto& m : stored)
      if (m["id"].toInt() == id) return m;
    return Value();
  }
};

// Inbox rows, newest first: 0 the permission request (1003, from 9002), 1 "市场早报" (1002, from
// 9001), 2 "今日策略" (1001, 9002), 3 "欢迎使用" (1000, 9001).
TEST_F(MessageDetailTest, ReceivedMessagesStepReplyCallAndSearch) {
  MyMessage* centre = OpenCentre("zhang", 4);
  ASSERT_NE(centre, nullptr);
  // Row 1 lies in the middle of the four-row inbox, so both Previous and Next must be active.
  Detail* d = Open(1);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->title(), "我的消息");
  EXPECT_EQ(Text(*d, Detail::kTagSender), "发件人:王明");
  EXPECT_EQ(Text(*d, Detail::kTagTitle), "市场早报");
  EXPECT_FALSE(Text(*d, Detail::kTagDate).empty());
  EXPECT_EQ(d->bodyView()->text(), "隔夜外盘涨跌互现，两市早盘预计平开。");
  ASSERT_NE(d->toolView(), nullptr);
  EXPECT_EQ(d->toolButton(Detail::kTagReply)->title(ui::ControlState::Normal), "回复");
  EXPECT_EQ(d->toolButton(Detail::kTagCall)->title(ui::ControlState::Normal), "电话");
  EXPECT_EQ(d->toolButton(Detail::kTagPrevious)->title(ui::ControlState::Normal), "上一条");
  EXPECT_EQ(d->toolButton(Detail::kTagNext)->title(ui::ControlState::Normal), "下一条");
  EXPECT_EQ(d->toolButton(Detail::kTagForward), nullptr);
  EXPECT_TRUE(On(*d, Detail::kTagPrevious));
  EXPECT_TRUE(On(*d, Detail::kTagNext));
  EXPECT_FALSE(Shown(*d, Detail::kTagGrant)) << "only a permission request has them";
  EXPECT_FALSE(Shown(*d, Detail::kTagRefuse));

  // Previous from row 1 shows row 0. The three Next taps then walk rows 1, 2 and 3, ending on the
  // last row, where Next turns inactive.
  d->toolViewClicked(Detail::kTagPrevious);
  EXPECT_EQ(d->currentRecord(), 0);
  EXPECT_EQ(Text(*d, Detail::kTagTitle), "申请Zornik短期权限");
  EXPECT_FALSE(On(*d, Detail::kTagPrevious)) << "the first row";
  EXPECT_EQ(d->toolButton(Detail::kTagPrevious)->titleColor(ui::ControlState::Normal), gfx::Color::darkGrey());
  for (int i = 0; i < 3; ++i) d->toolViewClicked(Detail::kTagNext);
  EXPECT_EQ(Text(*d, Detail::kTagTitle), "欢迎使用");
  EXPECT_FALSE(On(*d, Detail::kTagNext)) << "the last row";
  EXPECT_TRUE(On(*d, Detail::kTagPrevious));

  // Reply: the sheet with the sender chosen, and the mail goes to him as a reply.
  d->toolViewClicked(Detail::kTagReply);
  MySendMessageView* sheet = Sheet(*d);
  ASSERT_NE(sheet, nullptr);
  // A second tap while the sheet is up: the second sheet is refused and, set up while the tap
  // lasts, goes with it; the first one stays as it was.
  d->toolViewClicked(Detail::kTagReply);
  EXPECT_EQ(Sheet(*d), sheet);
  EXPECT_EQ(sheet->editSubject()->text(), "回复: 欢迎使用");
  EXPECT_EQ(sheet->senderTextView()->names(), std::vector<std::string>{"王明"});
  sheet->textViewContent()->setText("谢谢");
  sheet->button_Send();
  ASSERT_NE(WaitForAlert(MySendMessageView::kAlertSent), nullptr);
  const auto reply = server->sentMails().back();  // after the read receipts
  // The reply is addressed to the shown message's sender id and carries type 2. Its sourcemail is
  // the replied message's id 1000 followed by ",1".
  EXPECT_EQ(reply.value("to"), "9001");
  EXPECT_EQ(reply.value("typeid"), "2");
  EXPECT_EQ(reply.value("title"), "回复: 欢迎使用");
  EXPECT_EQ(reply.value("sourcemail"), "1000,1");
  ui::AlertView::dismissAll();
  d->dismissModalViewControllerAnimated(false);

  // Call: the mobile number; a short one gives the office number; none gives the notice.
  d->toolViewClicked(Detail::kTagCall);
  // With the default directory, the sender's mobile number is dialled.
  EXPECT_EQ(ui::Application::shared().openedURLs(), std::vector<std::string>{"tel:13800000001"});
  // The staff table is reloaded: 9001 keeps only a three-digit mobile plus an office number, and
  // 9002 gets neither. This exercises the office fallback and the empty-number notice.
  MDBF staff;
  messagingtest::PeopleTable(staff, {{"9001", "王明", "W", 1, "123", "021-55550001"},
                                     {"9002", "李华", "L", 1, "", ""}});
  LoadStaffTable(staff);
  d->toolViewClicked(Detail::kTagCall);
  EXPECT_EQ(ui::Application::shared().openedURLs().back(), "tel:021-55550001");
  d->toolViewClicked(Detail::kTagPrevious);  // 今日策略, from 9002
  d->toolViewClicked(Detail::kTagCall);
  EXPECT_EQ(AlertText(), "李华 电话为空！");
  // The notice opened no URL; only the two earlier calls are recorded.
  EXPECT_EQ(ui::Application::shared().openedURLs().size(), 2u);
  ui::AlertView::dismissAll();

  // Someone outside the directory can be neither answered nor called.
  testserver::Message stranger;
  stranger.from = "7777";
  stranger.fromName = "路人";
  stranger.title = "广告";
  stranger.content = "推广";
  server->putMessage("zhang", stranger);
  // One poll interval on the manual clock fetches the new message. The wait ends when the store
  // holds five.
  advance(MessageServer::kPollSeconds);
  ASSERT_TRUE(WaitFor([&] { return centre->store().totalMessages().size() == 5; }));
  Settle();
  // The detail is popped so the next Open taps the centre's table, where the newest message, the
  // stranger's, is row 0.
  centre->navigationController()->popToRootViewControllerAnimated(false);
  d = Open(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(Text(*d, Detail::kTagSender), "发件人:路人");
  d->toolViewClicked(Detail::kTagReply);
  // The refused reply presents no sheet; only the alert appears.
  EXPECT_EQ(d->presentedViewController(), nullptr);
  EXPECT_EQ(AlertText(), "路人不是您的投资顾问，您不能向他发送消息.");
  ui::AlertView::dismissAll();
  d->toolViewClicked(Detail::kTagCall);
  EXPECT_EQ(AlertText(), "路人 电话为空！");
  ui::AlertView::dismissAll();

  // "查询": the search, and a pick pushes the stock detail pager.
  d->searchStock();
  auto* search = dynamic_cast<SearchStocks*>(centre->navigationController()->presentedViewController());
  ASSERT_NE(search, nullptr);
  (void)search->view();
  // A five-digit prefix is searched, and the first row of the result list is picked.
  search->codeEdit()->setText("60000");
  search->searchBarSearchButtonClicked();
  ASSERT_TRUE(WaitFor([&] { return !search->StockList().empty(); }));
  search->tableViewDidSelectRowAtIndexPath(*search->tableView(), ui::IndexPath::forRow(0, 0));
  advance(0.6);
  EXPECT_NE(dynamic_cast<TrendlineController*>(centre->navigationController()->topViewController()), nullptr);
}

TEST_F(MessageDetailTest, SentMessagesForwardOneRowAndRelogin) {
  server->startMailboxEmpty("9001");
  MyMessage* centre = OpenCentre("9001", 0);
  ASSERT_NE(centre, nullptr);
  // Posting the save notification stores a sent message with two receivers, whose display names
  // are joined by a comma.
  foundation::NotificationCenter::defaultCenter().post(
      "notification_saveSendMessage", nullptr,
      Value(foundation::Dictionary{{"sendMessageKey_recivers", Value("8001;8003")},
                                   {"sendMessageKey_showRecivers", Value("赵强,周杰")},
                                   {"sendMessageKey_date", Value("2026-12-07 09:30:00")},
                                   {"sendMessageKey_title", Value("本周观点")},
                                   {"sendMessageKey_content", Value("关注低估值蓝筹。")}}));
  // Sub-item 3 switches the centre to its sent list. The row opened next is checked to be a sent
  // message.
  centre->changeSelSubItem(3);
  Detail* d = Open(0);
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->messageBeSent());
  // A sent message labels its receivers instead of a sender and shows the stored date as given.
  EXPECT_EQ(Text(*d, Detail::kTagSender), "收件人:赵强,周杰");
  EXPECT_EQ(Text(*d, Detail::kTagTitle), "本周观点");
  EXPECT_EQ(Text(*d, Detail::kTagDate), "2026-12-07 09:30:00");
  EXPECT_EQ(d->bodyView()->text(), "关注低估值蓝筹。");
  EXPECT_EQ(d->toolButton(Detail::kTagForward)->title(ui::ControlState::Normal), "转发");
  EXPECT_EQ(d->toolButton(Detail::kTagReply), nullptr);
  EXPECT_EQ(d->toolButton(Detail::kTagCall), nullptr);
  // With only one row in the list, both stepping buttons are inactive.
  EXPECT_FALSE(On(*d, Detail::kTagPrevious)) << "a one-row list";
  EXPECT_FALSE(On(*d, Detail::kTagNext));
  EXPECT_FALSE(Shown(*d, Detail::kTagGrant));

  d->toolViewClicked(Detail::kTagForward);
  MySendMessageView* sheet = Sheet(*d);
  ASSERT_NE(sheet, nullptr);
  // Forward prefills the body and keeps the subject unchanged, without a reply prefix.
  EXPECT_EQ(sheet->textViewContent()->text(), "关注低估值蓝筹。");
  EXPECT_EQ(sheet->editSubject()->text(), "本周观点");
  d->dismissModalViewControllerAnimated(false);

  // Logged in again while shown: the screen closes when it next appears.
  foundation::NotificationCenter::defaultCenter().post("relogin");
  // The relogin notification only flags the screen. It stays up until it next appears.
  EXPECT_TRUE(d->needsReset());
  // Picking a stock pushes the trend-line screen over the flagged detail. Popping back makes the
  // detail appear again, and it then removes itself, leaving the centre on top.
  d->SearchDone("600000", 1, "浦发银行", 1);
  advance(0.6);
  auto* nav = centre->navigationController();
  ASSERT_NE(dynamic_cast<TrendlineController*>(nav->topViewController()), nullptr);
  nav->popViewControllerAnimated(false);
  advance(0.6);
  EXPECT_EQ(nav->topViewController(), centre);
}

// The fault mended: a subject longer than a line was cut with "..." on this screen too, where it
// is read whole. It wraps on as many lines as it takes; the date, the buttons and the body move
// down under it, and a short subject keeps the one line.
TEST_F(MessageDetailTest, TheSubjectIsShownWholeOnAsManyLinesAsItTakes) {
  server->startMailboxEmpty("9001");
  MyMessage* centre = OpenCentre("9001", 0);
  ASSERT_NE(centre, nullptr);
  const std::string longSubject =
      "关于下周一开盘前调整仓位、控制回撤以及新股申购额度安排的重要提示，请各位客户务必在周五收盘前阅读并回复确认";
  // Each case posts one more sent message and opens row 0, which is expected to hold the message
  // just posted.
  const struct {
    std::string subject;
    bool wraps;
  } cases[] = {{"本周观点", false}, {longSubject, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.subject);
    foundation::NotificationCenter::defaultCenter().post(
        "notification_saveSendMessage", nullptr,
        Value(foundation::Dictionary{{"sendMessageKey_recivers", Value("8001")},
                                     {"sendMessageKey_showRecivers", Value("赵强")},
                                     {"sendMessageKey_date", Value("2026-12-07 09:30:00")},
                                     {"sendMessageKey_title", Value(c.subject)},
                                     {"sendMessageKey_content", Value("关注低估值蓝筹。")}}));
    centre->changeSelSubItem(3);
    Detail* d = Open(0);
    ASSERT_NE(d, nullptr);
    ui::Label& title = *d->labelWithTag(Detail::kTagTitle);
    const ui::Label& date = *d->labelWithTag(Detail::kTagDate);
    EXPECT_EQ(title.text(), c.subject);
    // The height the whole subject needs is measured at the label's width with word wrap, capped
    // at 4096.
    const double needed = gfx::measureText(c.subject, title.font(), gfx::Size(title.frame().width(), 4096),
                                           gfx::LineBreakMode::WordWrap)
                              .height;
    // The 0.5 allows for fractional rounding of the label frame.
    EXPECT_GE(title.frame().height() + 0.5, needed) << "cut";
    // A single-line subject stays at the line height, while the long one must exceed it.
    EXPECT_EQ(title.frame().height() > Detail::kTitleLineHeight, c.wraps);
    // A line count of 0 is accepted; otherwise the count times the font's line height must cover
    // the measured height.
    EXPECT_TRUE(title.numberOfLines() == 0 || title.numberOfLines() * title.font().lineHeight() >= needed);
    EXPECT_GE(date.frame().y(), title.frame().maxY()) << "the date under the subject";
    EXPECT_GE(d->bodyView()->frame().y(), date.frame().maxY()) << "the body under the date";
    // However tall the subject grows, the body keeps a minimum height and still ends within the
    // screen's content area.
    EXPECT_GE(d->bodyView()->frame().height(), Detail::kBodyLeastHeight);
    EXPECT_LE(d->bodyView()->frame().maxY(), ScreenContentHeight());
    // The pop returns to the centre, so the next case opens its row from there.
    d->navigationController()->popViewControllerAnimated(false);
    advance(0.6);
  }
}

// Logged out (or in as another) while a screen lay over the message: coming back shows nothing
// of the earlier user's message, and the screen goes back to the centre.
TEST_F(MessageDetailTest, AMessageUnderAnotherScreenIsNotShownToTheNextLogin) {
  MyMessage* centre = OpenCentre("9001", 4);
  ASSERT_NE(centre, nullptr);
  Detail* d = Open(1);
  ASSERT_NE(d, nullptr);
  auto* nav = centre->navigationController();
  // A plain controller covers the detail, so the logout and relogin happen while it is off screen.
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  advance(0.6);
  // Empty login info stands for the logout before the relogin notice.
  SetLoginInfo("", "");
  foundation::NotificationCenter::defaultCenter().post("relogin");
  nav->popViewControllerAnimated(false);
  // The hidden state is checked right after the pop and before the clock moves, so the earlier
  // user's message is never drawn.
  EXPECT_TRUE(d->view()->isHidden()) << "the earlier user's message on view";
  advance(0.6);
  // After 0.6 s the detail has removed itself from the stack.
  EXPECT_NE(nav->topViewController(), d);
}

TEST_F(MessageDetailTest, GrantWhileThePollStoresMarksTheShownRequestDone) {
  MyMessage* centre = OpenCentre("zhang", 4);
  ASSERT_NE(centre, nullptr);
  const std::string name = StockName();
  ASSERT_FALSE(name.empty());
  Detail* d = Open(1);
  ASSERT_NE(d, nullptr);
  // A message stored by the poll moves neither stepping nor the grant off the shown messages.
  testserver::Message fresh;
  fresh.from = "9001";
  fresh.title = "新到";
  fresh.content = "正文";
  server->putMessage("zhang", fresh);
  advance(MessageServer::kPollSeconds);
  ASSERT_TRUE(WaitFor([&] { return centre->store().totalMessages().size() == 5; }));
  Settle();
  // Previous from the detail's row 1 therefore reaches 1003, not the fresh message.
  d->toolViewClicked(Detail::kTagPrevious);
  EXPECT_EQ(d->shownMessage()["id"].toInt(), 1003);
  EXPECT_EQ(d->messageType(), 7);
  // Market 2 and code 000001 come from the request's gold code "sz,000001|30".
  EXPECT_EQ(d->market(), 2);
  EXPECT_EQ(d->goldCode(), "000001");
  const std::string content = "客户申请开通Zornik短期产品权限，请审核。";
  // The name arrives from a quote request, so the body is compared only after it is filled in.
  ASSERT_TRUE(WaitFor([&] { return d->goldStockName() == name; }));
  EXPECT_EQ(d->bodyView()->text(), "索取代码: 000001 " + name + " \r\n" + content);
  EXPECT_TRUE(Shown(*d, Detail::kTagGrant) && Enabled(*d, Detail::kTagGrant));
  EXPECT_TRUE(Shown(*d, Detail::kTagRefuse) && Enabled(*d, Detail::kTagRefuse));

  server->setSendAnswerText("已为客户开通");
  // Stall keeps the grant unanswered, so the controller stays waiting.
  server->setFault(Role::Message, Fault::Stall);
  d->ButtonClicked(Detail::kTagGrant);
  EXPECT_TRUE(d->isWaiting());
  d->ButtonClicked(Detail::kTagGrant);  // one grant at a time
  Settle();
  server->clearFaults();
  // Unanswered: the box goes after 30 seconds and the user reads the time-out; its answer,
  // should it come, changes nothing.
  advance(Detail::kTimeoutSeconds);
  EXPECT_FALSE(d->isWaiting());
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
  EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), kRequestTimeoutText);
  ui::AlertView::dismissAll();
  EXPECT_TRUE(Enabled(*d, Detail::kTagGrant));
  ASSERT_EQ(Grants().size(), 1u) << "the second tap sent nothing";

  // With the faults cleared, the grant is answered with the text set above.
  d->ButtonClicked(Detail::kTagGrant);
  auto answer = WaitForAlert(Detail::kAlertGranted);
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer->message(), "已为客户开通");
  EXPECT_FALSE(d->isWaiting());
  auto grants = Grants();
  ASSERT_EQ(grants.size(), 2u);
  const auto& g = grants[1];
  // The checks below cover the grant table's fields. The requester 9002, the session id, the
  // source "1003,7" (request id and type) and the task id are all taken from the shown request.
  EXPECT_EQ(g.value("24"), "zhang");
  EXPECT_EQ(g.value("32"), "zhang");
  EXPECT_EQ(g.value("23"), "9002");
  EXPECT_EQ(g.value("25"), "Zornik主力数据赋权，代码：000001 " + name);
  EXPECT_EQ(g.value("26"), "您申请的Zornik短期产品已经开通，请使用！\r\n权限：000001 " + name + "的Zornik短期权限");
  EXPECT_EQ(g.value("44"), GetQSID());
  EXPECT_EQ(g.value("51"), "1003,7");
  EXPECT_EQ(g.value("54"), "sz,000001|30");
  EXPECT_EQ(g.value("55"), "zornik");
  EXPECT_EQ(g.value("56"), "zk30");
  EXPECT_EQ(g.value("58"), "T1003");
  EXPECT_FALSE(Enabled(*d, Detail::kTagGrant));
  EXPECT_FALSE(Enabled(*d, Detail::kTagRefuse));
  // The done mark is written to the stored file by id. Message 1002, the row the screen first
  // opened, keeps no status.
  EXPECT_EQ(Stored(1003)["taskstatus"].toString(), "1") << "saved";
  EXPECT_EQ(Stored(1002)["taskstatus"].toString(), "") << "the row's message of now is untouched";
  answer->pressButtonAtIndex(0);
  advance(0.6);
  EXPECT_EQ(centre->navigationController()->topViewController(), centre) << "alert 600 pops the screen";

  // Row 1 now holds 1003 because the fresh message took row 0. Reopened, the request keeps Grant
  // shown but disabled.
  d = Open(1);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->shownMessage()["id"].toInt(), 1003);
  EXPECT_TRUE(Shown(*d, Detail::kTagGrant));
  EXPECT_FALSE(Enabled(*d, Detail::kTagGrant)) << "reopened: done";
  EXPECT_FALSE(Enabled(*d, Detail::kTagRefuse));
}

TEST_F(MessageDetailTest, GrantErrorsAndTheRefusal) {
  MyMessage* centre = OpenCentre("zhang", 4);
  ASSERT_NE(centre, nullptr);
  Detail* d = Open(0);
  ASSERT_NE(d, nullptr);
  ASSERT_EQ(d->messageType(), 7);
  ASSERT_TRUE(WaitFor([&] { return !d->goldStockName().empty(); }));
  const std::string name = d->goldStockName();

  // An error reply with code 12 is shown with its whole text and leaves the task open.
  server->setFault(Role::Message, Fault::ErrorReply, 1, "12|系统繁忙", false);
  d->ButtonClicked(Detail::kTagGrant);
  ASSERT_TRUE(WaitFor([] { return !ui::AlertView::visibleAlerts().empty(); }));
  EXPECT_EQ(AlertText(), "12|系统繁忙") << "another error: its whole text";
  EXPECT_TRUE(Enabled(*d, Detail::kTagGrant)) << "and nothing marked";
  ui::AlertView::dismissAll();
  // With code 99, only the text after the bar is shown, and the task is marked done and saved as
  // it is after a grant.
  server->setFault(Role::Message, Fault::ErrorReply, 1, "99|已处理", false);
  d->ButtonClicked(Detail::kTagGrant);
  ASSERT_TRUE(WaitFor([] { return !ui::AlertView::visibleAlerts().empty(); }));
  EXPECT_EQ(AlertText(), "已处理");
  EXPECT_FALSE(Enabled(*d, Detail::kTagGrant));
  EXPECT_FALSE(Enabled(*d, Detail::kTagRefuse));
  EXPECT_EQ(Stored(1003)["taskstatus"].toString(), "1");
  ui::AlertView::dismissAll();
  server->clearFaults();

  // Refusal: the sheet of type 7 to the sender alone, with the fixed texts.
  centre->currentMessageChanged(0, "taskstatus", Value("0"));
  d->updateCurrentView(0);
  ASSERT_TRUE(Enabled(*d, Detail::kTagRefuse));
  ASSERT_TRUE(WaitFor([&] { return d->goldStockName() == name; }));
  d->ButtonClicked(Detail::kTagRefuse);
  MySendMessageView* sheet = Sheet(*d);
  ASSERT_NE(sheet, nullptr);
  // The refusal sheet is addressed to the requester only, with the receiver field locked and a
  // subject built from the code and stock name.
  EXPECT_EQ(sheet->editReceiver()->text(), "李华");
  EXPECT_FALSE(sheet->editReceiver()->isEnabled()) << "the receiver is fixed";
  EXPECT_EQ(sheet->editSubject()->text(), "000001 " + name + "Zornik短期产品申请被拒绝，十分抱歉");
  EXPECT_EQ(sheet->textViewContent()->text().rfind("您好！您已经多日申请了Zornik临时权限", 0), 0u);
  sheet->button_Send();
  auto answer = WaitForAlert(MySendMessageView::kAlertSent);
  ASSERT_NE(answer, nullptr);
  auto mails = server->sentMails();
  ASSERT_FALSE(mails.empty());
  // The refusal goes out as child type 121, to the requester and with the request's task id.
  EXPECT_EQ(mails.back().childType, 121);
  EXPECT_EQ(mails.back().value("23"), "9002");
  EXPECT_EQ(mails.back().value("58"), "T1003");
  EXPECT_FALSE(Enabled(*d, Detail::kTagGrant)) << "the task is done";
  // Pressing the sent alert's first button closes both the sheet and the detail.
  answer->pressButtonAtIndex(0);
  advance(0.6);
  EXPECT_EQ(centre->presentedViewController(), nullptr);
  EXPECT_EQ(centre->navigationController()->topViewController(), centre) << "the sheet pops the screen";

  // A request from outside the directory: refusing only logs.
  testserver::Message request;
  request.from = "7777";
  request.title = "申请";
  request.content = "请开通";
  request.kind = 7;
  // The uppercase "SH" parses to market 1. The part after the bar does not enter the code.
  request.goldcode = "SH,600000|5";
  request.taskstatus = "0";
  server->putMessage("zhang", request);
  advance(MessageServer::kPollSeconds);
  ASSERT_TRUE(WaitFor([&] { return centre->store().totalMessages().size() == 5; }));
  Settle();
  d = Open(0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->market(), 1);
  EXPECT_EQ(d->goldCode(), "600000");
  // For a sender outside the directory, Refuse opens no sheet and shows no alert.
  d->ButtonClicked(Detail::kTagRefuse);
  EXPECT_EQ(d->presentedViewController(), nullptr);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
}

// --- the screen's own decoding, without a server ---------------------------------------------

class MessageDetailDecodeTest : public messagingtest::MessagingTest {
 protected:
  // Registering the widget, watchlist and messaging classes lets Extend::produceObject build the
  // detail screen by name without a running client.
  void SetUp() override {
    MessagingTest::SetUp();
#if defined(VERDAN_TSAN)
    // The screen lays out text through the font library, which the race detector cannot see into.
    GTEST_SKIP() << "text layout: not under ThreadSanitizer";
#endif
    RegisterWidgetClasses();
    RegisterWatchlistClasses();
    RegisterMessagingClasses();
  }
};

// Serves a single message at row 0; any other row gets a null Value.
struct OneMessage : MyMessageDetailDelegate {
  Value message;
  Value currentMyMessage(int row) override { return row == 0 ? message : Value(); }
  int totalMyMessage() override { return 1; }
};

// A one-stock reply: {count, field count, fields 30 11 10 9, records of 42 bytes}.
std::vector<uint8_t> Reply(const std::vector<std::pair<uint8_t, std::string>>& stocks, int claimed = -1) {
  // Bytes 0–1 hold the record count, low byte first; byte 2 is the field count 4, followed by the
  // four field ids. Each record holds 16 UTF-16 units of name, low byte first (32 bytes), a byte
  // of 1, 8 code bytes padded with zeros and one market byte: 32 + 1 + 8 + 1 = 42. A non-negative
  // claimed value replaces the real count, so Reply({{2,"000001"}}, 3) claims three records but
  // holds one.
  std::vector<uint8_t> body = {0, 0, 4, 30, 11, 10, 9};
  const uint16_t count = static_cast<uint16_t>(claimed < 0 ? static_cast<int>(stocks.size()) : claimed);
  body[0] = static_cast<uint8_t>(count & 0xFF);
  body[1] = static_cast<uint8_t>(count >> 8);
  for (const auto& [market, code] : stocks) {
    const std::u16string name = u"平安银行";
    for (size_t i = 0; i < 16; ++i) {
      const char16_t unit = i < name.size() ? name[i] : 0;
      body.push_back(static_cast<uint8_t>(unit & 0xFF));
      body.push_back(static_cast<uint8_t>(unit >> 8));
    }
    body.push_back(1);
    for (size_t i = 0; i < 8; ++i) body.push_back(i < code.size() ? static_cast<uint8_t>(code[i]) : 0);
    body.push_back(market);
  }
  return body;
}

TEST_F(MessageDetailDecodeTest, GoldCodesAndDamagedQuoteRepliesChangeNothing) {
  // Only all-lowercase or all-uppercase sz/sh give a market, 2 or 1. Mixed case or another market
  // gives 0. Text after a second comma is dropped, and a string with no comma gives no code.
  EXPECT_EQ(Detail::ParseGoldCode("sz,000001|30").market, 2);
  EXPECT_EQ(Detail::ParseGoldCode("sz,000001|30").code, "000001");
  EXPECT_EQ(Detail::ParseGoldCode("SH,600000").market, 1);
  EXPECT_EQ(Detail::ParseGoldCode("sh,600000,x").code, "600000");
  EXPECT_EQ(Detail::ParseGoldCode("Sz,000001").market, 0);
  EXPECT_EQ(Detail::ParseGoldCode("HK,00001").market, 0);
  EXPECT_EQ(Detail::ParseGoldCode("sz").code, "");

  // A code part of 150 bytes is kept to 100, and shown so.
  auto request = std::make_shared<OneMessage>();
  const std::string longCode(150, '7');
  request->message = Value(foundation::Dictionary{{"typeid", Value("7")},
                                                  {"goldcode", Value("sz," + longCode + "|9")},
                                                  {"content", Value("请开通")},
                                                  {"taskstatus", Value("0")}});
  // The delegate is set before the redraw, which reads row 0 from it.
  auto d = Extend::produceObject<Detail>("MyMessageDetailController");
  ASSERT_NE(d, nullptr);
  d->setDelegate(request);
  d->updateCurrentView(0);
  EXPECT_EQ(d->goldCode(), std::string(100, '7'));
  // With no stock name known yet, the body has two spaces where the name would stand.
  EXPECT_EQ(d->bodyView()->text(), "索取代码: " + std::string(100, '7') + "  \r\n请开通");

  request->message["goldcode"] = Value("sz,000001|9");
  d->updateCurrentView(0);
  ASSERT_EQ(d->goldCode(), "000001");
  // The body before any quote reply is kept, so each damaged reply can be shown to leave it as it
  // was.
  const std::string before = d->bodyView()->text();
  auto feed = [&](const std::vector<uint8_t>& body) {
    // Exactly the body's bytes: a decoder reading past them trips the sanitizer.
    auto exact = std::make_unique<uint8_t[]>(std::max<size_t>(body.size(), 1));
    std::copy(body.begin(), body.end(), exact.get());
    ReceiveRecordView view;
    // A packet of main type 145, child 36 and page 23: the header the whole reply below is
    // accepted under.
    view.status = kReceiveStatusPacket;
    view.header.MainType = 145;
    view.header.ChildType = 36;
    view.header.PageID = 23;
    view.body = exact.get();
    view.bodyLen = static_cast<int>(body.size());
    d->updateStockData(view);
  };
  // The whole reply holds 600000 in market 1 and 000001 in market 2. Only the second record
  // matches the request.
  const std::vector<uint8_t> whole = Reply({{1, "600000"}, {2, "000001"}});
  struct Damaged {
    const char* what;
    std::vector<uint8_t> body;
  };
  // In "another stock only", 000001 sits in market 1 and 000002 in market 2, so neither record
  // matches both market and code.
  std::vector<Damaged> damaged = {
      {"cut inside the last record", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
      {"cut inside the field list", std::vector<uint8_t>(whole.begin(), whole.begin() + 5)},
      {"more records claimed than held", Reply({{2, "000001"}}, 3)},
      {"no records", Reply({}, 0)},
      {"two bytes", {1, 0}},
      {"another stock only", Reply({{1, "000001"}, {2, "000002"}})},
  };
  std::vector<uint8_t> moreFields = whole;
  // Byte 2 is the field count; 40 ids would run past the data.
  moreFields[2] = 40;  // a field list running past the body
  damaged.push_back({"more fields claimed than held", moreFields});
  std::vector<uint8_t> unknownField = whole;
  // Byte 4 is the second listed field id, replaced with one no field width is known for.
  unknownField[4] = 250;
  damaged.push_back({"a field of no known width", unknownField});
  for (const auto& c : damaged) {
    feed(c.body);
    EXPECT_EQ(d->goldStockName(), "") << c.what;
    EXPECT_EQ(d->bodyView()->text(), before) << c.what;
  }
  // After every damaged reply, the whole one still fills in the name and body, so a bad reply left
  // nothing stuck.
  feed(whole);
  EXPECT_EQ(d->goldStockName(), "平安银行");
  EXPECT_EQ(d->bodyView()->text(), "索取代码: 000001 平安银行 \r\n请开通");

  // A grant whose record the builder refuses (too long) says so at once and waits for nothing.
  request->message["taskid"] = Value(std::string(8000, 't'));
  d->updateCurrentView(0);
  d->ButtonClicked(Detail::kTagGrant);
  EXPECT_FALSE(d->isWaiting());
  ASSERT_FALSE(ui::AlertView::visibleAlerts().empty());
  EXPECT_EQ(ui::AlertView::visibleAlerts().front()->message(), "内容过长，无法发送！");
  ui::AlertView::dismissAll();
}

}  // namespace
}  // namespace startuptest
