#include "shell/ScreenRoles.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include "platform/foundation/RunLoop.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ViewController.h"
#include "shell/Extend.h"

namespace {

// Screens whose second copy on one stack would only lead back to the first.
constexpr std::string_view kOncePerStack[] = {
    "AboutUS",
    "AccountManager",
    "MainPage",
    "MainSettings",
    "MessageViewController",
    "PriceNotification",
    "PriceNotificationList",
    "PriceNotificationModifySetting",
    "SearchStocks",
    "SenderListViewController",
    "ServerList",
    "Setting",
    "SystemSetting",
    "TradeLoginViewController",
    "TraderInfoController",
    "UIHKTransferSMViewController",
    "YourSuggestion",
};

}  // namespace

bool IsOncePerStackScreen(const std::string& className) {
  return std::find(std::begin(kOncePerStack), std::end(kOncePerStack), className) !=
         std::end(kOncePerStack);
}

void InstallScreenStackRules() {
  ui::NavigationController::setOncePerStack([](const ui::ViewController& controller) {
    return IsOncePerStackScreen(ui::NavigationController::classNameOf(controller));
  });
}

bool OpenStockDetail(ui::ViewController& from, const char* code, uint8_t market, uint8_t stockType,
                     int page) {
  if (!code) return false;
  auto* navigation = from.navigationController();
  if (!navigation) return false;
  // A pager on the stack already (the message centre opened over a stock's detail, a stock of a
  // message): it shows this stock, and the way back leads where it led before.
  for (auto it = navigation->viewControllers().rbegin(); it != navigation->viewControllers().rend();
       ++it) {
    auto* shown = dynamic_cast<StockDetailRole*>(it->get());
    if (!shown) continue;
    ui::ViewController* pager = it->get();
    // The screen that asked is among those leaving, still in its own call: they go once this
    // turn is over.
    auto leaving = navigation->popToViewController(pager, true);
    if (!leaving.empty()) foundation::RunLoop::main()->perform([keep = std::move(leaving)] {});
    shown->UpdateStockInfo(code, market, stockType);
    if (page >= 0) shown->showSubPage(page);
    return true;
  }
  auto pager = Extend::produceObject<ui::ViewController>("TrendlineController");
  auto* role = dynamic_cast<StockDetailRole*>(pager.get());
  if (!role) return false;
  role->SetStockInfo(code, market, stockType);
  navigation->pushViewController(pager, true);
  if (page >= 0) role->showSubPage(page);
  return true;
}
