// What a mail's outcome and date rest on, against the test server: the adviser directory's lists
// asked again after a failure, a mail whose receivers come to nobody refused, and the market's
// clock taken again when the quote connection logs in again.
#include "core/CoreState.h"
#include "core/MessageTypes.h"
#include "core/SelfStock.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MessageServer.h"
#include "messaging/MessageDateFormatter.h"
#include "messaging/MyMessage.h"
#include "messaging/MySendMessageView.h"
#include "messaging/SendMessageViewController.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Text.h"
#include "shell/VerdanAppDelegate.h"
#include "tests/messaging/MessagingTestSupport.h"

namespace startuptest {
namespace {

using foundation::Value;

class MailOutcomesTest : public messagingtest::MessageCentreTest {
 protected:
  void SetUp() override {
    MessageCentreTest::SetUp();
    if (IsSkipped()) return;
    server->setSendAnswerText("");
  }
  static std::vector<std::string> Alerts() {
    std::vector<std::string> out;
    for (auto& alert : ui::AlertView::visibleAlerts()) out.push_back(alert->message());
    return out;
  }
  // The centre's write button: the compose sheet, its picker's rows as the directory has them.
  MySendMessageView* Compose(MyMessage& centre) {
    centre.Action_WriteMessageBtn();
    auto* host = dynamic_cast<SendMessageViewController*>(centre.presentedViewController());
    if (!host) return nullptr;
    host->view();
    return host->sendMessageView();
  }
  static int RowNamed(const MySendMessageView& sheet, const std::string& name) {
    for (size_t i = 0; i < sheet.receiverArray().size(); ++i)
      if (sheet.receiverArray()[i]["broker_name"].toString() == name) return static_cast<int>(i);
    return -1;
  }
  static size_t Members(const std::string& group) {
    for (const Value& row : BuildBrokerList())
      if (row["broker_name"].toString() == group) return GetBrokerRows(row).size();
    return 0;
  }
  // The centre leaves the screen and comes back (another tab, then the message tab).
  void ShowCentreAgain() {
    app->changeTabBarSelController(0);
    Settle();
    app->changeTabBarSelController(app->indexInTabBar(kSlotMessage));
    Settle();
  }
};

// The fault mended: an adviser's client list that failed at the login was never asked again in
// the session, so "所有股民" had no members and a mail to it was told sent, stored as sent and
// reached nobody. Now the mail is refused with the reason, and the list is asked again when the
// centre is shown: at once after an error answer, and after the time an answer may take when
// none came (the connection lost on its way). The same group then reaches its members.
TEST_F(MailOutcomesTest, AClientListThatFailedIsAskedAgainAndAMailToNobodyIsRefused) {
  const testserver::RequestKind clients{kMainTypeLogin, LoginChild::kAdviserClients};
  server->setFault(Role::Message, clients, testserver::Fault::ErrorReply, -1, "客户列表暂不可用");
  MyMessage* centre = OpenCentreTab("9001", std::nullopt, true);
  ASSERT_NE(centre, nullptr);
  pump([] { return false; }, 0.3);
  ui::AlertView::dismissAll();
  ASSERT_FALSE(IsBrokerTableLoaded(1)) << "the client list came after all";
  EXPECT_EQ(Members("所有股民"), 0u);

  const size_t mails = server->sentMails().size();
  const size_t stored = centre->store().sentMessages().size();
  auto sendToAllInvestors = [&] {
    MySendMessageView* sheet = Compose(*centre);
    if (!sheet) return false;
    const int group = RowNamed(*sheet, "所有股民");
    if (group < 0) return false;
    sheet->setInitSelect(group);
    sheet->editSubject()->setText("通知");
    sheet->textViewContent()->setText("明日开盘前请查看持仓。");
    sheet->button_Send();
    return true;
  };
  ASSERT_TRUE(sendToAllInvestors());
  EXPECT_EQ(Alerts(), std::vector<std::string>{"请选择收件人"});
  ui::AlertView::dismissAll();
  pump([] { return false; }, 0.3);
  EXPECT_EQ(server->sentMails().size(), mails) << "a mail to nobody went out";
  EXPECT_EQ(centre->store().sentMessages().size(), stored);
  centre->dismissModalViewControllerAnimated(false);
  advance(0.6);

  // Shown again, the centre asks at once; this time the connection is lost on the way.
  server->clearFaults();
  server->setFault(Role::Message, clients, testserver::Fault::CloseMidFrame, 1);
  server->clearReceivedRequests();
  auto asked = [this] {
    size_t n = 0;
    for (const auto& request : server->receivedRequests(Role::Message))
      n += request.header.ChildType == LoginChild::kAdviserClients;
    return n;
  };
  ShowCentreAgain();
  ASSERT_TRUE(WaitFor([&] { return asked() == 1; }));
  pump([] { return false; }, 0.3);
  EXPECT_FALSE(IsBrokerTableLoaded(1));
  // While its answer may still come it is not asked twice; past that it is asked again.
  ShowCentreAgain();
  EXPECT_EQ(asked(), 1u);
  advance(MessageServer::kDirectoryAnswerSeconds + 1);
  ShowCentreAgain();
  ASSERT_TRUE(WaitFor([] { return IsBrokerTableLoaded(1) != 0; }));
  EXPECT_EQ(asked(), 2u);
  Settle();
  EXPECT_GT(Members("所有股民"), 0u);
  ui::AlertView::dismissAll();  // the error answers' texts, told while the centre showed
  ASSERT_TRUE(sendToAllInvestors());
  ASSERT_TRUE(WaitFor([&] { return server->sentMails().size() == mails + 1; }));
  const std::string to = server->sentMails().back().value("to");
  EXPECT_NE(to.find("8001"), std::string::npos) << to;
  ASSERT_TRUE(WaitFor([] { return !ui::AlertView::visibleAlerts().empty(); }));
  EXPECT_EQ(Alerts(), std::vector<std::string>{"消息已发送"});
  ui::AlertView::dismissAll();
}

// The fault mended: the client took the server's time only at the login chain's login, so a
// client left open while its server restarted on the next day dated its mail by the day before.
// Each login of the quote connection tells the server's time, and the market's clock follows it.
TEST_F(MailOutcomesTest, TheMarketsClockIsTakenAgainWhenTheQuoteConnectionLogsInAgain) {
  foundation::Date next = foundation::currentDate();
  next.secondsSince1970 += 86400;
  const foundation::DateComponents day = foundation::localComponents(next);
  const std::string dayText = foundation::format("%04d-%02d-%02d", day.year, day.month, day.day);

  MyMessage* centre = OpenCentreTab("zhang", std::nullopt, false);
  ASSERT_NE(centre, nullptr);
  ASSERT_NE(MessageDateFormatter::format(MessageDateFormatter::marketNow()).substr(0, 10), dayText);

  testserver::ServerOptions options = testserver::ServerOptions::Ephemeral();
  for (int role = 0; role < testserver::kRoleCount; ++role)
    options.ports[static_cast<size_t>(role)] = server->port(static_cast<Role>(role));
  options.date = day.year * 10000 + day.month * 100 + day.day;
  options.minute = 14 * 60 + 50;
  server.reset();
  server = std::make_unique<testserver::TestServer>(options);
  ASSERT_TRUE(server->start());

  // The quote connection finds the server gone and logs in again, the heartbeat at the latest.
  auto stamp = [] { return MessageDateFormatter::format(MessageDateFormatter::marketNow()); };
  bool taken = false;
  for (double t = 0; t < 4 * kHeartbeatInterval && !taken; t += 1) {
    advance(1);
    taken = pump([&] { return stamp().substr(0, 10) == dayText; }, 0.3);
  }
  ASSERT_TRUE(taken) << stamp();
  const std::string now = stamp();
  EXPECT_GE(now, dayText + " 14:49:00");
  EXPECT_LE(now, dayText + " 14:52:00");
}

// The fault mended: against a market standing at 10:30, the server stamped every mail by its
// clock (10:30:59 once the minute's seconds ran out) and the client dated its own copy by its
// clock plus the offset the login gave, which ran on and went back at the next login: one mail
// read 10:32:45 to its sender and 10:30:59 to its receiver, and a mail written later was dated
// before the one written first. The sender's copy takes the server's stamp, and the server gives
// each mail a later one than the last.
TEST_F(MailOutcomesTest, MailsOnAStandingMarketReadOneTimeOnBothSidesInTheOrderWritten) {
  testserver::ServerOptions options = testserver::ServerOptions::Ephemeral();
  options.date = 20261210;
  options.minute = 10 * 60 + 30;
  server.reset();
  server = std::make_unique<testserver::TestServer>(options);
  ASSERT_TRUE(server->start());
  server->startMailboxEmpty("8002");
  MyMessage* centre = OpenCentreTab("9001", std::nullopt, true);
  ASSERT_NE(centre, nullptr);
  const size_t sentBefore = centre->store().sentMessages().size();
  auto write = [&](const std::string& content) {
    MySendMessageView* sheet = Compose(*centre);
    if (!sheet) return false;
    const int row = RowNamed(*sheet, "孙丽");
    if (row < 0) return false;
    sheet->setInitSelect(row);
    sheet->editSubject()->setText("请教");
    sheet->textViewContent()->setText(content);
    sheet->button_Send();
    std::shared_ptr<ui::AlertView> told = WaitForAlert(MySendMessageView::kAlertSent);
    if (!told) return false;
    told->pressButtonAtIndex(0);
    advance(0.6);
    Settle();
    return true;
  };
  // The market's minute has run out of seconds: its clock reads 10:30:59 from now on, while the
  // device's runs on.
  advance(70);
  ASSERT_TRUE(write("第一封"));
  advance(100);
  // A new login on the standing market gives the client the server's time again: back by a
  // hundred seconds.
  SetServerTimeOffset(103059, 20261210);
  ASSERT_TRUE(write("第二封"));

  const auto& sent = centre->store().sentMessages();
  ASSERT_EQ(sent.size(), sentBefore + 2);
  std::vector<testserver::Message> received;
  for (const testserver::Message& m : server->mailbox("8002"))
    if (m.from == "9001") received.push_back(m);
  ASSERT_EQ(received.size(), 2u);
  // Newest first in the sender's list; oldest first in the receiver's mailbox.
  EXPECT_EQ(sent[0]["sendMessageKey_content"].toString(), "第二封");
  EXPECT_EQ(sent[0]["sendMessageKey_date"].toString(), messagingtest::ServerStamp(received[1]));
  EXPECT_EQ(sent[1]["sendMessageKey_date"].toString(), messagingtest::ServerStamp(received[0]));
  EXPECT_LT(sent[1]["sendMessageKey_date"].toString(), sent[0]["sendMessageKey_date"].toString())
      << "the mail written later is dated before the first";
  EXPECT_EQ(sent[1]["sendMessageKey_date"].toString().substr(0, 16), "2026-12-10 10:30");
}

}  // namespace
}  // namespace startuptest
