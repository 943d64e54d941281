// What a session's end leaves of the trade account (nothing, on any screen), and the trade
// channel after an outage (the next trade login goes through once the server answers).
#include <gtest/gtest.h>

#include "account/AccountManager.h"
#include "core/CSocket.h"
#include "core/NetworkThreads.h"
#include "core/TradeChannel.h"
#include "shell/ScreenOpener.h"
#include "tests/account/TransferScreenSupport.h"

namespace {

using testserver::Fault;
using testserver::Role;

class TradeSessionEndTest : public accounttest::TransferScreenTest {
 protected:
  void TearDown() override {
    // Whatever trade data a case left is no later case's.
    EndTradeLogin();
    accounttest::TransferScreenTest::TearDown();
  }
  // The user logs in on the account screen the More bar opens, and goes back from it.
  void LogInOnTheAccountScreen(const std::string& user, const std::string& password) {
    auto* account = OpenAccountScreen();
    ASSERT_NE(account, nullptr);
    BeginLogin(*account, user, password);
    ASSERT_TRUE(WaitForAlert([](ui::AlertView& a) { return a.tag() == kLoginDoneAlertTag; }));
    ui::AlertView::dismissAll();
    Settle();
    Navigation()->popViewControllerAnimated(false);
  }
  // The trade screen pushed, its trade login made with the form, and the row's transfer screen
  // opened from it with its figures shown.
  struct Opened {
    std::shared_ptr<TradeLoginViewController> trade;
    std::shared_ptr<UIHKTransferViewController> transfer;
  };
  Opened OpenTransferFromTheTradeScreen(int row, const std::string& account,
                                        const std::string& password) {
    server->setMinute(10 * 60);
    Opened opened;
    opened.trade = std::make_shared<TradeLoginViewController>();
    Navigation()->pushViewController(opened.trade, false);
    opened.trade->tradeAccountField()->setText(account);
    opened.trade->tradePasswordField()->setText(password);
    opened.trade->tradeLogin();
    EXPECT_TRUE(pump([] { return IsTradeLoggedIn(); }));
    opened.trade->openRow(row);
    advance(0.5);
    opened.transfer = std::dynamic_pointer_cast<UIHKTransferViewController>(
        Navigation()->topViewController()->sharedAs<ui::ViewController>());
    EXPECT_TRUE(opened.transfer);
    if (opened.transfer) {
      EXPECT_TRUE(pump([&] { return !opened.transfer->transferableLabel()->text().empty(); }));
    }
    Settle();
    return opened;
  }
  bool OnTheStack(ui::ViewController* screen) const {
    for (const auto& c : Navigation()->viewControllers())
      if (c.get() == screen) return true;
    return false;
  }
  // Nothing of the trade account is left on the transfer screen.
  static void ExpectEmptied(UIHKTransferViewController& screen) {
    EXPECT_TRUE(screen.banks().empty());
    EXPECT_TRUE(screen.bankList()->listArray().empty());
    EXPECT_TRUE(screen.accountList()->listArray().empty());
    EXPECT_EQ(screen.accountList()->currentText().find("6222"), std::string::npos);
    EXPECT_EQ(screen.transferableLabel()->text(), "");
    EXPECT_EQ(screen.pageText(), "");
    EXPECT_EQ(screen.assetRecords(), 0);
    EXPECT_TRUE(screen.waitingBox()->isHidden());
  }
};

// The tester's path: a trade login, 银行转证券 with the figures, then 注销 on the account screen
// the More bar opens over it, then 返回. The guest finds neither the transfer screen nor the fund
// account; nothing of the screen left asks the trade server anything.
TEST_F(TradeSessionEndTest, ALogoutFromTheMoreBarLeavesNothingOfTheTradeAccount) {
  LaunchAndLogIn();
  LogInOnTheAccountScreen("zhang3", "123456");
  Opened opened = OpenTransferFromTheTradeScreen(0, "880001", "112233");
  ASSERT_TRUE(opened.transfer);
  ASSERT_EQ(opened.transfer->accountList()->currentText(), "6222020200112233");

  app->showAccountManagerOnSelController();
  pump([] { return false; }, 0.05);
  auto* account = dynamic_cast<AccountManager*>(Navigation()->topViewController());
  ASSERT_NE(account, nullptr);
  account->btn_Logout();
  auto confirm = AlertWithTag(kLogoutAlertTag);
  ASSERT_TRUE(confirm);
  server->clearReceivedRequests();
  confirm->pressButtonAtIndex(0);
  Settle();
  ui::AlertView::dismissAll();
  // The account screen of the logout stays where it is; the transfer screen under it is gone.
  EXPECT_EQ(Navigation()->topViewController(), account);
  EXPECT_FALSE(OnTheStack(opened.transfer.get()));
  Navigation()->popViewControllerAnimated(false);  // 返回
  advance(1);
  Settle();
  EXPECT_EQ(Navigation()->topViewController(), opened.trade.get());
  ExpectEmptied(*opened.transfer);
  EXPECT_EQ(opened.trade->tradeAccountField()->text(), "");
  EXPECT_EQ(opened.trade->tradePasswordField()->text(), "");
  EXPECT_EQ(GetDataCenter().GetAccount(), "");
  EXPECT_EQ(GetDataCenter().GetAssetPassword(), "");
  EXPECT_FALSE(IsTradeLoggedIn());
  // The figures are not asked again for the guest (and no request of the old key reaches the
  // trade server): the guest is asked to log in instead.
  for (int child : {40, 45, 46}) EXPECT_TRUE(Requests(Role::Trade, 146, child).empty()) << child;
  EXPECT_FALSE(AlertWithMessage(kTimeoutText));
}

// A switch to another user (the login overlay over the running screens, as the application's
// re-login makes it): once li4's login is accepted, nothing typed or shown for zhang3's trade
// account is left on the trade and transfer screens, and li4 is asked to log in to trade.
TEST_F(TradeSessionEndTest, AnotherUsersLoginEmptiesTheTradeScreens) {
  LaunchAndLogIn();
  LogInOnTheAccountScreen("zhang3", "123456");
  Opened opened = OpenTransferFromTheTradeScreen(1, "880001", "112233");
  ASSERT_TRUE(opened.transfer);
  ASSERT_EQ(opened.trade->tradeAccountField()->text(), "880001");

  ASSERT_TRUE(ScreenOpener::open(ScreenOpener::kSwitchUserStep, {"li4", "654321"}));
  ASSERT_TRUE(pump([&] {
    advance(0.05);
    return TabBarShown() && IsLoggedIn() && GetSessionUserName() == "li4";
  }));
  advance(1);  // the tabs' slides end
  Settle();
  ui::AlertView::dismissAll();
  ExpectEmptied(*opened.transfer);
  EXPECT_FALSE(OnTheStack(opened.transfer.get()));
  EXPECT_EQ(opened.trade->tradeAccountField()->text(), "");
  EXPECT_FALSE(IsTradeLoggedIn());
  EXPECT_EQ(GetDataCenter().GetAccount(), "");
  // li4 opens the trade screen again (the switch left it out of sight): li4's own trade login
  // goes through on it.
  if (!OnTheStack(opened.trade.get())) Navigation()->pushViewController(opened.trade, false);
  pump([] { return false; }, 0.2);
  EXPECT_EQ(Navigation()->topViewController(), opened.trade.get());
  opened.trade->tradeAccountField()->setText("880002");
  opened.trade->tradePasswordField()->setText("445566");
  opened.trade->tradeLogin();
  EXPECT_TRUE(pump([] { return TradeLoginAccount() == "880002"; }));
}

// The tester's outage: 刷新 on the transfer screen while the trade server is away, then, once it
// is back, 返回 and a trade login as 880002. The login goes through at once; the request left
// over from the outage never reaches the new connection ahead of its key exchange.
TEST_F(TradeSessionEndTest, ATradeLoginAfterAnOutageGoesThroughOnceTheServerIsBack) {
  LaunchAndLogIn();
  SetLoginInfo("zhang3", "123456");
  Opened opened = OpenTransferFromTheTradeScreen(0, "880001", "112233");
  ASSERT_TRUE(opened.transfer);

  server->setFault(Role::Trade, Fault::Refuse);
  server->dropConnections(Role::Trade);
  ASSERT_TRUE(pump([] { return !GetCoreSocket(CoreConnection::Trade).GetCFSocket(); }));
  opened.transfer->DataRefresh();
  pump([] { return false; }, 0.5);
  server->clearFaults();
  server->clearReceivedRequests();

  Navigation()->popViewControllerAnimated(false);  // 返回
  pump([] { return false; }, 0.2);
  ASSERT_FALSE(IsTradeLoggedIn());
  EXPECT_FALSE(opened.trade->tradeAccountField()->isHidden());
  opened.trade->tradeAccountField()->setText("880002");
  opened.trade->tradePasswordField()->setText("445566");
  opened.trade->tradeLogin();
  EXPECT_TRUE(pump([] { return TradeLoginAccount() == "880002"; }, 5));
  EXPECT_FALSE(AlertWithMessage(kTimeoutText));
  // On the new connection the exchange came first and nothing went unread.
  const auto received = server->receivedRequests(Role::Trade);
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received[0].header.ChildType, TradeChild::kSessionKey);
  EXPECT_EQ(Requests(Role::Trade, 146, 1).size(), 1u);
}

// The trade channel recovers by itself whatever failed before the login: the server away when
// the screen appeared (its exchange never answered), the connection dropped after the key was
// agreed, the login's own time-out. Each time the next login goes through once the server answers,
// and an error is told once.
TEST_F(TradeSessionEndTest, TheNextTradeLoginRecoversAfterEachFailure) {
  struct Case {
    const char* name;
    std::function<void(TradeLoginViewController&)> fail;
  };
  const std::vector<Case> cases = {
      {"away when the screen appears",
       [this](TradeLoginViewController&) {
         server->setFault(Role::Trade, Fault::Refuse);
         server->dropConnections(Role::Trade);
         pump([] { return !GetCoreSocket(CoreConnection::Trade).GetCFSocket(); });
         Navigation()->popViewControllerAnimated(false);
         auto again = std::make_shared<TradeLoginViewController>();
         Navigation()->pushViewController(again, false);
         pump([] { return false; }, 0.5);
         server->clearFaults();
         Navigation()->popViewControllerAnimated(false);
       }},
      {"dropped after the key was agreed",
       [this](TradeLoginViewController& trade) {
         EXPECT_TRUE(pump([&] { return trade.keyAgreed(); }));
         server->dropConnections(Role::Trade);
         pump([] { return !GetCoreSocket(CoreConnection::Trade).GetCFSocket(); });
         EXPECT_FALSE(trade.keyAgreed());
       }},
      {"the login timed out",
       [this](TradeLoginViewController& trade) {
         EXPECT_TRUE(pump([&] { return trade.keyAgreed(); }));
         server->setFault(Role::Trade, Fault::Stall);
         trade.tradeAccountField()->setText("880001");
         trade.tradePasswordField()->setText("112233");
         trade.tradeLogin();
         pump([] { return false; }, 0.3);
         advance(31);
         EXPECT_TRUE(WaitForMessage(kTimeoutText));
         ui::AlertView::dismissAll();
         server->clearFaults();
       }},
  };
  LaunchAndLogIn();
  SetLoginInfo("zhang3", "123456");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto trade = std::make_shared<TradeLoginViewController>();
    Navigation()->pushViewController(trade, false);
    pump([] { return false; }, 0.2);
    c.fail(*trade);
    // (The first case popped the screen it failed on: the user opens 证券交易 anew.)
    if (Navigation()->topViewController() != trade.get()) {
      trade = std::make_shared<TradeLoginViewController>();
      Navigation()->pushViewController(trade, false);
    }
    pump([] { return false; }, 0.2);
    server->clearReceivedRequests();
    trade->tradeAccountField()->setText("880002");
    trade->tradePasswordField()->setText("445566");
    trade->tradeLogin();
    EXPECT_TRUE(pump([] { return TradeLoginAccount() == "880002"; }, 5));
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
    ui::AlertView::dismissAll();
    EndTradeLogin();
    Navigation()->popToRootViewControllerAnimated(false);
    Settle();
  }
}

}  // namespace
