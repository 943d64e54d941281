// The transfer screen after a transfer was taken (the figures renewed in the background, a stall
// there told as such and never as a failed transfer) and the password a refusal asks for.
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
