// The transfer screen after a transfer was taken (the figures renewed in the background, a stall
// there told as such and never as a failed transfer) and the password a refusal asks for.
#include <functional>
#include <string>

#include "tests/account/TransferScreenSupport.h"

namespace {

using testserver::Fault;
using testserver::RequestKind;
using testserver::Role;

class TransferFiguresTest : public accounttest::TransferScreenTest {};

// The asset page asked after the transfer stalls: the receipt stays the last word, no time-out
// is laid over it, the table says its figures are not renewed yet, and they are renewed (table
// and transferable amount) once the server answers again.
TEST_F(TransferFiguresTest, AStalledRefreshAfterATransferLeavesTheReceiptAndRenewsLater) {
  LaunchAndLogIn();
  auto screen = Open(0);
  ASSERT_EQ(screen->transferableLabel()->text(), "8000.00");
  EXPECT_FALSE(screen->figuresRenewing());
  EXPECT_TRUE(screen->notRenewedNotice()->isHidden());
  const double tableTop = screen->assetTable()->frame().y();

  // Every asset page asked from now on stalls until the fault is cleared.
  server->setFault(Role::Trade, RequestKind{146, 46}, Fault::Stall);
  Fill(*screen, "123456", "654321", "100");
  auto receipt = Confirm();
  ASSERT_TRUE(receipt);
  EXPECT_NE(receipt->message().find("您的请求已送出, 流水号："), std::string::npos);
  EXPECT_TRUE(screen->figuresRenewing());
  EXPECT_FALSE(screen->notRenewedNotice()->isHidden());
  EXPECT_EQ(screen->notRenewedNotice()->text(), kFiguresNotRenewedText);
  EXPECT_GT(screen->assetTable()->frame().y(), tableTop);
  EXPECT_TRUE(screen->waitingBox()->isHidden());

  // Far past the waiting box's time-out: no time-out over the receipt, and the screen keeps
  // asking.
  for (int i = 0; i < 8; ++i) advance(5);
  pump([] { return false; }, 0.5);
  EXPECT_FALSE(TimeOutShown());
  EXPECT_TRUE(receipt->isVisible());
  EXPECT_TRUE(screen->figuresRenewing());
  EXPECT_GE(screen->renewal().renewals(), 2);
  EXPECT_GE(Requests(Role::Trade, 146, 46).size(), 3u);

  server->clearFaults();
  ASSERT_TRUE(pump([&] {
    advance(0.5);
    return !screen->figuresRenewing();
  }, 20));
  EXPECT_TRUE(screen->notRenewedNotice()->isHidden());
  EXPECT_DOUBLE_EQ(screen->assetTable()->frame().y(), tableTop);
  // 100 came in from the bank: what may go out grew by as much.
  EXPECT_EQ(screen->transferableLabel()->text(), "8100.00");
  EXPECT_FALSE(TimeOutShown());
  EXPECT_TRUE(receipt->isVisible());
}

// The figures after a transfer whose first asking is answered only after the screen asked again
// by itself (its 刷新, its coming back into sight): that late answer is the same question's and is
// taken, the table and what may go out shown at once. An answer asked before another transfer
// tells nothing of that one and is not taken.
TEST_F(TransferFiguresTest, AnEarlierRoundsLateAnswerIsTakenUnlessAnotherTransferCameBetween) {
  LaunchAndLogIn();
  struct Case {
    const char* name;
    std::function<void(UIHKTransferViewController&)> askAgain;
    bool taken;
  };
  const Case cases[] = {
      {"the refresh button", [](UIHKTransferViewController& s) { s.DataRefresh(); }, true},
      {"shown again",
       [&](UIHKTransferViewController&) {
         Navigation()->pushViewController(std::make_shared<UIHKTransferSMViewController>(), false);
         Navigation()->popViewControllerAnimated(false);
       },
       true},
      {"another transfer",
       [&](UIHKTransferViewController& s) {
         Fill(s, "123456", "654321", "1");
         EXPECT_TRUE(Confirm());
         ui::AlertView::dismissAll();
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto screen = Open(1);
    const std::string before = screen->transferableLabel()->text();
    const std::string tableBefore = screen->assetText(0, 32);
    ASSERT_EQ(before, tableBefore);
    int64_t cents = 0;
    ASSERT_TRUE(ParseMoneyCents(before, &cents));
    const std::string after = CentsText(cents - 10000);
    // The asset page of the first asking after the transfer is kept back.
    server->setFault(Role::Trade, RequestKind{146, 46}, Fault::Hold);
    Fill(*screen, "123456", "654321", "100");
    ASSERT_TRUE(Confirm());
    ui::AlertView::dismissAll();
    ASSERT_TRUE(WaitForRequests(Role::Trade, 146, 46, 1));
    // What may go out came; alone it changes nothing shown.
    pump([] { return false; }, 0.3);
    EXPECT_EQ(screen->transferableLabel()->text(), before);
    EXPECT_TRUE(screen->figuresRenewing());

    // Asked again; the pages asked from now on are never answered, the first one comes now.
    server->clearReceivedRequests();
    server->setFault(Role::Trade, RequestKind{146, 46}, Fault::Stall);
    c.askAgain(*screen);
    ASSERT_TRUE(WaitForRequests(Role::Trade, 146, 46, 1)) << "not asked again";
    server->releaseHeld(Role::Trade);
    pump([&] { return !screen->figuresRenewing(); }, 1);
    if (c.taken) {
      EXPECT_FALSE(screen->figuresRenewing());
      EXPECT_EQ(screen->transferableLabel()->text(), after);
      EXPECT_EQ(screen->assetText(0, 32), after);
      EXPECT_TRUE(screen->notRenewedNotice()->isHidden());
    } else {
      EXPECT_TRUE(screen->figuresRenewing());
      EXPECT_EQ(screen->transferableLabel()->text(), before);
      EXPECT_EQ(screen->assetText(0, 32), tableBefore);
    }
    server->clearFaults();
    ui::AlertView::dismissAll();
    Navigation()->popViewControllerAnimated(false);
    Settle();
  }
}

// An empty password row is refused by the broker with the name its caption gives it: the balance
// query's "银行查询密码", a transfer's "银行资金密码" where the currency's flag asks for that one.
TEST_F(TransferFiguresTest, ARefusalNamesThePasswordItsRowIsCaptionedWith) {
  LaunchAndLogIn();
  struct Case {
    int type, currency;
    const char* caption;
  };
  const Case cases[] = {{2, 0, "银行查询密码："}, {0, 0, "银行查询密码："},
                        {1, 0, "银行查询密码："}, {0, 1, "银行资金密码："},
                        {1, 1, "银行资金密码："}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.currency));
    auto screen = Open(c.type);
    Choose(*screen->currencyList(), c.currency, *screen);
    Settle();
    ASSERT_FALSE(screen->bankPasswordField()->isHidden());
    EXPECT_EQ(screen->bankPasswordCaption()->text(), c.caption);
    screen->bankPasswordField()->setText("");
    screen->assetPasswordField()->setText("222");
    screen->amountField()->setText("5");
    // Sent as it stands (the form's own checks aside): the broker's word is what is judged.
    screen->doTransfer();
    std::string caption = c.caption;
    const std::string wanted = "请输入" + caption.substr(0, caption.size() - std::string("：").size());
    EXPECT_TRUE(WaitForMessage(wanted));
    ui::AlertView::dismissAll();
    Navigation()->popViewControllerAnimated(false);
    Settle();
  }
}

}  // namespace
