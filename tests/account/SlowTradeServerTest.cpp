// The trade screens against a trade server whose every answer comes 25 s late: a chain of such
// answers (the key then the login; the asset table, the bank list, the transferable amount)
// completes, each answer within the time-out of its own step, and a time-out keeps the trade
// login the user made.
#include <gtest/gtest.h>

#include "account/TradeSession.h"
#include "core/MessageTypes.h"
#include "tests/account/TransferScreenSupport.h"

namespace {

using testserver::Fault;
using testserver::Role;

constexpr double kLate = 25;  // below the time-out of 30 s, above half of it

class SlowTradeServerTest : public accounttest::TransferScreenTest {
 protected:
  // Lets the answers held so far go out once the clock has moved `late` seconds on, and waits
  // until the request of the next step has come (true), or none came.
  bool AnswerLate(int main, int child, size_t count, double late = kLate) {
    advance(late);
    server->releaseHeld(Role::Trade);
    return WaitForRequests(Role::Trade, main, child, count);
  }
};

// Found against verdan-testserver --late 20-25: the key exchange's answer came at 25 s, the
// login went then and its answer at 50 s found the box's 30 s run out ("请求超时"), so the
// first tap of 登录 never logged in. Each step of the chain now waits its own time.
TEST_F(SlowTradeServerTest, ALoginAfterALateKeyWaitsItsOwnTime) {
  LaunchAndLogIn();
  if (GetLoginUserName().empty()) SetLoginInfo("zhang3", "123456");
  server->setFault(Role::Trade, Fault::Hold);
  auto trade = std::make_shared<TradeLoginViewController>();
  Navigation()->pushViewController(trade, false);
  ASSERT_TRUE(WaitForRequests(Role::Trade, 146, TradeChild::kSessionKey, 1)) << "the key exchange";
  trade->tradeAccountField()->setText("880001");
  trade->tradePasswordField()->setText("112233");
  trade->tradeLogin();
  ASSERT_FALSE(trade->tradeLoginButton()->isEnabled());
  ASSERT_TRUE(AnswerLate(146, TradeChild::kLogin, 1)) << "the login after the key";
  advance(kLate);
  EXPECT_FALSE(TimeOutShown()) << "timed out 50 s after the tap";
  server->clearFaults();
  server->releaseHeld(Role::Trade);
  ASSERT_TRUE(pump([] { return IsTradeLoggedIn(); }));
  EXPECT_FALSE(TimeOutShown());
  EXPECT_EQ(trade->tradeStateLabel()->text(), "交易账号: 880001 已登录");
  EXPECT_TRUE(trade->tradeLoginButton()->isEnabled());
}

// Found against verdan-testserver --late 20-25: 证券转银行's asset table came at 25 s, the bank
// list was asked then and the box's time-out at 30 s dropped its answer: the banks stayed
// 请选择, nothing more was asked, and the time-out closed the trade connection, so the next
// refresh was refused "尚未登录交易账号，请先登录". Each answer of the chain now starts its
// step's wait again, and a time-out keeps the trade connection with its login.
TEST_F(SlowTradeServerTest, TheTransferChainFillsAndATimeOutKeepsTheTradeLogin) {
  LaunchAndLogIn();
  server->setMinute(10 * 60);
  TradeLogIn();
  ASSERT_TRUE(IsTradeLoggedIn());
  server->clearReceivedRequests();
  server->setFault(Role::Trade, Fault::Hold);
  auto screen = MakeTransferScreen(1);
  Navigation()->pushViewController(screen, false);
  ASSERT_TRUE(WaitForRequests(Role::Trade, 146, 46, 1)) << "the asset table";
  ASSERT_TRUE(AnswerLate(146, 40, 1)) << "the bank list after the asset table";
  EXPECT_EQ(screen->assetRecords(), 10);
  ASSERT_TRUE(AnswerLate(146, 45, 1)) << "the transferable amount after the bank list";
  EXPECT_FALSE(TimeOutShown());
  EXPECT_EQ(screen->bankList()->listArray(),
            (std::vector<std::string>{"工商银行", "建设银行", "招商银行"}));
  EXPECT_TRUE(screen->waitingBox()->isHidden());
  advance(kLate);
  server->releaseHeld(Role::Trade);
  ASSERT_TRUE(pump([&] { return !screen->transferableLabel()->text().empty(); }));
  EXPECT_FALSE(TimeOutShown());

  // No answer within the time-out: told, and the trade login stays.
  screen->DataRefresh();
  ASSERT_TRUE(WaitForRequests(Role::Trade, 146, 46, 2));
  advance(30.5);
  ASSERT_TRUE(WaitForMessage(kTimeoutText));
  EXPECT_TRUE(screen->waitingBox()->isHidden());
  EXPECT_TRUE(IsTradeLoggedIn()) << "the time-out logged the trade account out";
  ui::AlertView::dismissAll();
  // Its late answer changes nothing shown; the next refresh is the logged-in account's.
  server->clearFaults();
  server->releaseHeld(Role::Trade);
  pump([] { return false; }, 0.3);
  EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  server->clearReceivedRequests();
  screen->DataRefresh();
  ASSERT_TRUE(WaitForRequests(Role::Trade, 146, 40, 1));
  ASSERT_TRUE(pump([&] { return screen->waitingBox()->isHidden(); }));
  Settle();
  for (const auto& alert : ui::AlertView::visibleAlerts())
    ADD_FAILURE() << "told: " << alert->message();
  EXPECT_TRUE(IsTradeLoggedIn());
  EXPECT_EQ(screen->banks().size(), 3u);
}

}  // namespace
