// What the transfer screen tells of a transfer whose answer never came, of a refusal that states
// the figures, and what its password rows (and the login screens') take.
#include <string>

#include "account/AccountManager.h"
#include "account/BankAnswers.h"
#include "account/UILoginViewCtrl.h"
#include "tests/account/TransferScreenSupport.h"

namespace {

using testserver::Fault;
using testserver::RequestKind;
using testserver::Role;

class TransferOutcomeTest : public accounttest::TransferScreenTest {};

// The broker takes the transfer (or refuses it) and its answer never comes: the screen tells of
// an unknown outcome, not of a failure, empties the form, names the transfer in the next
// confirmation, and once the figures are asked again tells what became of it from the fund
// account's figures. The transfer goes out once only.
TEST_F(TransferOutcomeTest, ATransferWithoutAnswerIsToldUnknownThenWhatBecameOfIt) {
  struct Case {
    const char* amount;
    const char* title;      // told after the next trade login
    const char* available;  // 可转 then
  };
  const Case cases[] = {
      {"300", kTransferDoneTitle, "7700.00"},
      // More than may go out: refused, and the refusal lost too.
      {"9000", kTransferNotDoneTitle, "8000.00"},
  };
  LaunchAndLogIn();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.amount);
    if (!IsTradeLoggedIn()) TradeLogIn();
    auto screen = Open(1);
    ASSERT_EQ(screen->transferableLabel()->text(), "8000.00");
    server->clearReceivedRequests();
    server->setFault(Role::Trade, RequestKind{146, 41}, Fault::Stall, 1);
    Fill(*screen, "123456", "654321", c.amount);
    auto confirm = AlertWithTag(kTransferConfirmTag);
    ASSERT_TRUE(confirm);
    confirm->pressButtonAtIndex(1);
    ASSERT_TRUE(WaitForRequests(Role::Trade, 146, 41, 1));
    advance(30.5);
    auto unknown = WaitForAlert([](ui::AlertView& a) { return a.title() == kTransferUnknownTitle; });
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->message(), kTransferUnknownText);
    EXPECT_FALSE(TimeOutShown());
    // Nothing left to send it again with unseen.
    EXPECT_EQ(screen->amountField()->text(), "");
    EXPECT_EQ(screen->bankPasswordField()->text(), "");
    EXPECT_EQ(screen->assetPasswordField()->text(), "");
    EXPECT_TRUE(screen->waitingBox()->isHidden());
    EXPECT_TRUE(IsTradeLoggedIn()) << "the time-out logged the trade account out";
    ui::AlertView::dismissAll();

    // The next confirmation names the transfer of unknown outcome.
    Fill(*screen, "123456", "654321", "1");
    auto again = AlertWithTag(kTransferConfirmTag);
    ASSERT_TRUE(again);
    EXPECT_NE(again->message().find(std::string("未收到答复，可能已经完成")), std::string::npos);
    EXPECT_NE(again->message().find(std::string("转出 ") + c.amount + ".00"), std::string::npos);
    again->pressButtonAtIndex(0);
    ui::AlertView::dismissAll();

    // The trade screen over it (a trade login made again there); back on it, the figures asked
    // again tell what became of it.
    TradeLogIn();
    auto told = WaitForAlert([](ui::AlertView& a) {
      return a.title() == kTransferDoneTitle || a.title() == kTransferNotDoneTitle ||
             a.title() == kTransferUnknownTitle;
    });
    ASSERT_TRUE(told);
    EXPECT_EQ(told->title(), c.title);
    EXPECT_NE(told->message().find(std::string("转出 ") + c.amount + ".00"), std::string::npos);
    EXPECT_TRUE(pump([&] { return screen->transferableLabel()->text() == c.available; }));
    EXPECT_EQ(Requests(Role::Trade, 146, 41).size(), 1u);
    EXPECT_FALSE(PendingUnsettledTransfer().has_value());
    ui::AlertView::dismissAll();
    Navigation()->popViewControllerAnimated(false);
    Settle();
    // The money the first case moved goes back, so that the next starts from the same figures.
    if (std::string(c.title) == kTransferDoneTitle) {
      auto back = Open(0);
      Fill(*back, "123456", "654321", c.amount);
      ASSERT_TRUE(Confirm());
      ui::AlertView::dismissAll();
      Navigation()->popViewControllerAnimated(false);
      Settle();
    }
  }
}

// Left while the transfer waits for its answer, which then comes to a screen out of sight: the
// transfer is told from the figures when a transfer screen shows them again.
TEST_F(TransferOutcomeTest, ATransferLeftBeforeItsAnswerIsToldWhenTheScreenShowsAgain) {
  LaunchAndLogIn();
  auto screen = Open(1);
  server->setFault(Role::Trade, RequestKind{146, 41}, Fault::Hold, 1);
  Fill(*screen, "123456", "654321", "300");
  auto confirm = AlertWithTag(kTransferConfirmTag);
  ASSERT_TRUE(confirm);
  confirm->pressButtonAtIndex(1);
  ASSERT_TRUE(WaitForRequests(Role::Trade, 146, 41, 1));
  Navigation()->popViewControllerAnimated(false);
  server->releaseHeld(Role::Trade);
  Settle();
  ASSERT_TRUE(PendingUnsettledTransfer().has_value());
  auto again = Open(1);
  auto told = WaitForAlert([](ui::AlertView& a) { return a.title() == kTransferDoneTitle; });
  ASSERT_TRUE(told);
  EXPECT_NE(told->message().find("转出 300.00"), std::string::npos);
  EXPECT_TRUE(pump([&] { return again->transferableLabel()->text() == "7700.00"; }));
  EXPECT_FALSE(PendingUnsettledTransfer().has_value());
}

// What the figures of before and after say of the transfer, in either direction.
TEST(TransferOutcome, TheFiguresTellDoneNotDoneOrUnclear) {
  struct Case {
    int type;
    int64_t cents, before, after;
    TransferOutcome outcome;
  };
  const Case cases[] = {
      {1, 30000, 800000, 770000, TransferOutcome::Done},
      {0, 30000, 800000, 830000, TransferOutcome::Done},
      {1, 30000, 800000, 800000, TransferOutcome::NotDone},
      {0, 30000, 800000, 800000, TransferOutcome::NotDone},
      // Moved the other way, or by another amount: another transfer meanwhile.
      {1, 30000, 800000, 830000, TransferOutcome::Unclear},
      {1, 30000, 800000, 740000, TransferOutcome::Unclear},
      {0, 0, 800000, 800001, TransferOutcome::Unclear},
      {1, INT64_MAX, INT64_MIN, INT64_MAX, TransferOutcome::Unclear},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SettleTransfer(c.type, c.cents, c.before, c.after), c.outcome)
        << c.type << " " << c.cents << " " << c.before << " " << c.after;
  EXPECT_EQ(CentsText(770000), "7700.00");
  EXPECT_EQ(CentsText(-5), "-0.05");
  int64_t cents = 0;
  EXPECT_TRUE(ParseMoneyCents("9024.06", &cents));
  EXPECT_EQ(cents, 902406);
  EXPECT_FALSE(ParseMoneyCents("", &cents));
}

// Two screens of one trade account: one moves 5000.00 of 8000.00, the other, still showing
// 8000.00, is refused "当前可转 3000.00" and shows that figure once it is asked again.
TEST_F(TransferOutcomeTest, ARefusalStatingTheFiguresBringsThemUpToDate) {
  LaunchAndLogIn();
  auto other = Open(1);
  auto first = Open(1);
  ASSERT_EQ(other->transferableLabel()->text(), "8000.00");
  Fill(*first, "123456", "654321", "5000");
  ASSERT_TRUE(Confirm());
  ui::AlertView::dismissAll();
  Settle();
  ASSERT_EQ(other->transferableLabel()->text(), "8000.00");
  Fill(*other, "123456", "654321", "5000");
  auto confirm = AlertWithTag(kTransferConfirmTag);
  ASSERT_TRUE(confirm);
  confirm->pressButtonAtIndex(1);
  EXPECT_TRUE(WaitForMessage("可转资金不足，当前可转 3000.00"));
  EXPECT_TRUE(pump([&] { return other->transferableLabel()->text() == "3000.00"; }));
  EXPECT_TRUE(pump([&] { return !other->figuresRenewing(); }));
}

// Every password row of the trade, transfer and login screens refuses at input what the trade
// or login request cannot carry (it would go as no password at all), and says why.
TEST_F(TransferOutcomeTest, PasswordRowsRefuseWhatTheyCannotSend) {
  LaunchAndLogIn();
  auto screen = Open(0);
  auto trade = std::make_shared<TradeLoginViewController>();
  trade->view();
  auto login = std::make_shared<UILoginViewCtrl>();
  login->view();
  auto manager = std::make_shared<AccountManager>();
  manager->view();
  std::vector<std::pair<const char*, ui::TextField*>> fields = {
      {"bank password", screen->bankPasswordField()},
      {"fund password", screen->assetPasswordField()},
      {"trade password", trade->tradePasswordField()},
      {"login password", login->m_password()},
      {"account password", manager->m_password()},
  };
  for (const auto& [name, field] : fields) {
    SCOPED_TRACE(name);
    ASSERT_NE(field, nullptr);
    ASSERT_NE(field->delegate(), nullptr);
    field->setText("12");
    for (const char* refused : {"银行", "ａ", "1\n"}) {
      EXPECT_FALSE(field->delegate()->textFieldShouldChangeCharactersInRange(
          *field, ui::TextRange{2, 0}, refused));
      EXPECT_TRUE(AlertWithMessage(kPasswordCharsText));
      ui::AlertView::dismissAll();
    }
    EXPECT_TRUE(field->delegate()->textFieldShouldChangeCharactersInRange(
        *field, ui::TextRange{2, 0}, "aB3#"));
    EXPECT_FALSE(AlertWithMessage(kPasswordCharsText));
  }
  // Set past the rows' check, a transfer with such a password is refused before it is sent.
  server->clearReceivedRequests();
  screen->bankPasswordField()->setText("银行");
  screen->assetPasswordField()->setText("654321");
  screen->amountField()->setText("5");
  screen->transferButton();
  EXPECT_TRUE(AlertWithMessage(kPasswordCharsText));
  EXPECT_FALSE(AlertWithTag(kTransferConfirmTag));
}

}  // namespace
