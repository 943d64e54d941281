// 证券转银行 against a server whose every answer comes 20-25 s late (on the manual clock): the
// figures asked after a transfer are asked again before their answers can come, and each asking
// again must not throw away the answer on its way.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "account/TradeSession.h"
#include "platform/foundation/Clock.h"
#include "tests/account/TransferScreenSupport.h"

namespace latetransfer {

using testserver::Role;

class LateTransferTest : public accounttest::TransferScreenTest {
 protected:
  void SetUp() override {
    TransferScreenTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    UseLateServer(kLeast, kMost);
  }
  static constexpr double kLeast = 20, kMost = 25;
};

// Found against verdan-testserver --late 20-25: the asset table after a transfer was asked again
// at 6, 9, 13.5 s... and each asking dropped the late answer of the one before, so the figures
// changed 80 s after 确定; meanwhile the table read the figures after the transfer beside 可转 of
// before it. The first answer of any asking is taken: the figures change once, at most one
// lateness after the receipt, the table and 可转 at the same moment, and nothing is asked after.
TEST_F(LateTransferTest, TheFiguresChangeOnceTogetherFromTheFirstAnswerOfAnyAsking) {
  LaunchOnLateServer(8 * kMost);
  ASSERT_TRUE(TabBarShown());
  server->setMinute(10 * 60);
  if (GetLoginUserName().empty()) SetLoginInfo("zhang3", "123456");
  auto trade = std::make_shared<TradeLoginViewController>();
  Navigation()->pushViewController(trade, false);
  trade->tradeAccountField()->setText("880001");
  trade->tradePasswordField()->setText("112233");
  trade->tradeLogin();
  RunUntil([] { return IsTradeLoggedIn(); }, 4 * kMost);
  ASSERT_TRUE(IsTradeLoggedIn());
  Navigation()->popViewControllerAnimated(false);
  auto screen = MakeTransferScreen(1);
  Navigation()->pushViewController(screen, false);
  RunUntil([&] { return !screen->transferableLabel()->text().empty(); }, 5 * kMost);
  ASSERT_FALSE(screen->transferableLabel()->text().empty());
  ui::AlertView::dismissAll();

  // What the form shows after each answer taken: 可转, then each record's balance and available.
  auto figures = [&] {
    std::string shown = screen->transferableLabel()->text() + " |";
    for (int i = 0; i < screen->assetRecords(); ++i)
      shown += " " + screen->assetText(i, 31) + "/" + screen->assetText(i, 32);
    return shown;
  };
  struct Seen {
    double at;
    std::string transferable, table;
  };
  std::vector<Seen> seen{{0, screen->transferableLabel()->text(), figures()}};
  char observer = 0;
  foundation::NotificationCenter::defaultCenter().addObserver(
      &observer, "money", [&](const foundation::Notification&) {
        const std::string now = figures();
        if (now != seen.back().table)
          seen.push_back({foundation::Clock::now(), screen->transferableLabel()->text(), now});
      });

  Fill(*screen, "123456", "654321", "100");
  auto confirm = AlertWithTag(kTransferConfirmTag);
  ASSERT_TRUE(confirm);
  confirm->pressButtonAtIndex(1);
  std::shared_ptr<ui::AlertView> receipt;
  RunUntil([&] { return (receipt = AlertWithTitle("提示")) != nullptr; }, 2 * kMost);
  ASSERT_TRUE(receipt) << "no receipt";
  const double receivedAt = foundation::Clock::now();
  server->clearReceivedRequests();
  RunUntil([&] { return !screen->figuresRenewing(); }, 5 * kMost);
  const size_t asked = Requests(Role::Trade, 146, 46).size();
  // Long after: the answers of the other askings come and change nothing.
  RunUntil([] { return false; }, 3 * kMost);
  foundation::NotificationCenter::defaultCenter().removeObserversOf(&observer);

  ASSERT_EQ(seen.size(), 2u) << "the figures changed " << seen.size() - 1 << " times";
  EXPECT_NE(seen[1].transferable, seen[0].transferable) << "the table changed without 可转";
  EXPECT_LE(seen[1].at - receivedAt, kMost + 1) << "not the first asking's answer";
  EXPECT_EQ(screen->assetText(0, 32), screen->transferableLabel()->text());
  EXPECT_TRUE(screen->notRenewedNotice()->isHidden());
  EXPECT_GE(asked, 2u) << "not asked again before the first answer came";
  EXPECT_EQ(Requests(Role::Trade, 146, 46).size(), asked) << "asked after the figures came";
  EXPECT_FALSE(TimeOutShown());
  EXPECT_TRUE(receipt->isVisible());
}

}  // namespace latetransfer
