// The bank transfer screen against the test server's trade role: a trade login as the user makes
// it, a transfer screen opened with its chain done, the form filled and a transfer confirmed.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "account/AccountUi.h"
#include "account/TradeLoginViewController.h"
#include "account/TradeSession.h"
#include "account/UIHKTransferViewController.h"
#include "core/CDataCenter.h"
#include "tests/account/AccountScreenSupport.h"

namespace accounttest {

class TransferScreenTest : public AccountScreenTest {
 protected:
  void TearDown() override {
    ForgetTradeLogin();
    GetDataCenter().Reset();
    // The trade login's password outlives a reset of the trade state: cases that set it put it
    // back.
    GetDataCenter().SetAssetPassword("");
    AccountScreenTest::TearDown();
  }
  // A transfer screen of the type, pushed, with its chain done (the transferable amount shown).
  // The broker serves transfers from 9:00 to 16:00: the market stands at 10:00.
  std::shared_ptr<UIHKTransferViewController> Open(int type) {
    server->setMinute(10 * 60);
    if (!IsTradeLoggedIn()) TradeLogIn();
    auto screen = MakeTransferScreen(type);
    Navigation()->pushViewController(screen, false);
    EXPECT_TRUE(pump([&] { return !screen->transferableLabel()->text().empty(); }));
    Settle();
    return screen;
  }
  // Logs in to the trade server on the trade screen, as a user does before any transfer: types
  // the account and password, taps 登录 and waits for the answer. Gives the screen (popped).
  std::shared_ptr<TradeLoginViewController> TradeLogIn(const std::string& account = "880001",
                                                       const std::string& password = "112233") {
    if (GetLoginUserName().empty()) SetLoginInfo("zhang3", "123456");
    auto trade = std::make_shared<TradeLoginViewController>();
    Navigation()->pushViewController(trade, false);
    trade->tradeAccountField()->setText(account);
    trade->tradePasswordField()->setText(password);
    trade->tradeLogin();
    EXPECT_TRUE(pump([] { return IsTradeLoggedIn(); }));
    Navigation()->popViewControllerAnimated(false);
    return trade;
  }
  static void Choose(UIDropDownList& list, int index, UIHKTransferViewController& screen) {
    list.setCurrentSelIndex(index);
    screen.listSelValueChanged(index, list);
  }
  static bool Shown(ui::View& v) { return !v.isHidden(); }
  // A finger's tap on the view, at its centre or at a point of its own.
  static void Tap(ui::View& v) { Tap(v, v.bounds().center()); }
  static void Tap(ui::View& v, gfx::Point p) {
    const gfx::Point at = v.convertPointToView(p, nullptr);
    ui::Application::shared().sendTouch(ui::TouchPhase::Began, 0, at);
    ui::Application::shared().sendTouch(ui::TouchPhase::Ended, 0, at);
    pump([] { return false; }, 0.5);
  }
  // Types the bank password, the fund password and the amount, and taps the action button.
  static void Fill(UIHKTransferViewController& screen, const std::string& bank,
                   const std::string& fund, const std::string& amount) {
    screen.bankPasswordField()->setText(bank);
    screen.assetPasswordField()->setText(fund);
    screen.amountField()->setText(amount);
    screen.transferButton();
  }
  // Fills the form and confirms the transfer it asks about, whatever the broker answers.
  void Send(UIHKTransferViewController& screen, const std::string& bank, const std::string& fund,
            const std::string& amount) {
    Fill(screen, bank, fund, amount);
    auto confirm = AlertWithTag(kTransferConfirmTag);
    EXPECT_TRUE(confirm) << amount;
    if (confirm) confirm->pressButtonAtIndex(1);
  }
  // Waits for an alert whose message is `text` (with `whole` false: holds it).
  std::shared_ptr<ui::AlertView> WaitForMessage(const std::string& text, bool whole = true) {
    return WaitForAlert([&](ui::AlertView& a) {
      return whole ? a.message() == text : a.message().find(text) != std::string::npos;
    });
  }
  // The request's record fields, each the text given.
  static void ExpectFields(const testserver::ReceivedRequest& request,
                           const std::vector<std::pair<int, std::string>>& fields) {
    for (const auto& [id, text] : fields) EXPECT_EQ(RequestField(request, id), text) << id;
  }
  // Confirms the transfer the form asks about and waits for the broker's receipt; gives it (null
  // when the confirmation or the receipt did not come).
  std::shared_ptr<ui::AlertView> Confirm() {
    auto confirm = AlertWithTag(kTransferConfirmTag);
    EXPECT_TRUE(confirm);
    if (!confirm) return nullptr;
    confirm->pressButtonAtIndex(1);
    auto done = WaitForAlert([](ui::AlertView& a) { return a.title() == "提示"; });
    EXPECT_TRUE(done);
    if (!done) return nullptr;
    EXPECT_NE(done->message().find("您的请求已送出"), std::string::npos);
    return done;
  }
  // Confirms as above; gives the transfer requests that left (none without a receipt).
  std::vector<testserver::ReceivedRequest> ConfirmAndSend() {
    if (!Confirm()) return {};
    return Requests(Role::Trade, 146, 41);
  }
  static bool TimeOutShown() {
    for (const auto& a : ui::AlertView::visibleAlerts())
      if (a->message() == kTimeoutText) return true;
    return false;
  }
};

}  // namespace accounttest
