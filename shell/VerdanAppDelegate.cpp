/*
 * The application delegate. At launch it builds the window, the tab bar from the config file's
 * entries, the ticker and the login overlay, and starts the network threads. A repeating heartbeat
 * timer asks again for a late quote login, reopens a dropped quote connection with a doubling
 * back-off, and sends a heartbeat when the link is idle. It dispatches alert taps and guards tab
 * switches with function rights. It also runs the trade time-out and the watch-list upload timer,
 * and keeps the unread-message badge. Its timers capture a weak pointer. shutdown, which guards
 * itself and is also run by the destructor, stops timers, threads and sockets before it drops the
 * screens.
 */
#include "shell/VerdanAppDelegate.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "core/CDataCenter.h"
#include "core/CSocket.h"
#include "core/CoreConfig.h"
#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/LoginRequests.h"
#include "core/NetworkThreads.h"
#include "core/PacketHeader.h"
#include "core/PriceAlertRequests.h"
#include "core/QuoteFormat.h"
#include "core/ReceiveRecord.h"
#include "core/SearchHistory.h"
#include "core/SelfStock.h"
#include "core/SendQueues.h"
#include "core/SessionState.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"
#include "platform/foundation/UserDefaults.h"
#include "platform/net/Device.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/Runner.h"
#include "platform/ui/Screen.h"
#include "shell/ConfigFileReader.h"
#include "shell/EmptyTabScreen.h"
#include "shell/Extend.h"
#include "shell/FunctionRights.h"
#include "shell/LoginShowView.h"
#include "shell/SaveFailureAlert.h"
#include "shell/ScreenOpener.h"
#include "shell/ScreenRoles.h"
#include "shell/SharedTool.h"
#include "shell/ShellAlerts.h"
#include "shell/ThreadCache.h"

namespace {

// Class names indexed by slot. createViewControllersForTabBar matches each tab's class against
// them to fill nIndexInTabBar_, and FunctionRights is asked by these names. A null entry matches
// no class, so that slot's index stays -1.
constexpr const char* kSlotClassNames[kSlotCount] = {"SelfStockController",
                                                     "NewStockSort",
                                                     "MainPage",
                                                     "HKSortController",
                                                     "MainSortController",
                                                     "MyMessage",
                                                     "TradeLoginViewController",
                                                     nullptr,
                                                     "MoreController"};

// The unread-message count shown on the tab bar (-1: never set).
int g_unreadMessageCount = -1;
// The count is shown only when this owner is the session's current user.
std::string g_unreadMessageOwner;  // whose mail the count is

// Ticker keys in display order.
struct TickerKey {
  const char* code;
  uint8_t market;
  uint8_t type;
};
// A ticker row number picks its key here, so only rows 0 to 2 open anything.
constexpr TickerKey kTickerKeys[3] = {{"000001", 1, 1}, {"399001", 2, 1}, {"999999", 3, 1}};

// userInfo {"Data_ID": record}.
foundation::Value RecordInfo(const std::vector<uint8_t>& record) {
  foundation::Value info;
  info[kReceiveRecordKey] = foundation::Value::data(record.data(), record.size());
  return info;
}

}  // namespace

// Compares runs of decimal digits as numbers from left to right; a side that has run out reads 0.
// For example, "7.0.1" against "7.0" gives 1 at the third number, "10.2" against "9.9" gives 1,
// and "7" against "7.0" gives 0. The comparison comes before the skip, so text that starts with a
// non-digit, such as "v7", first compares as 0.
int CompareVersionText(const std::string& a, const std::string& b) {
  size_t i = 0;
  size_t j = 0;
  while (i < a.size() || j < b.size()) {
    long x = 0;
    long y = 0;
    while (i < a.size() && a[i] >= '0' && a[i] <= '9') x = x * 10 + (a[i++] - '0');
    while (j < b.size() && b[j] >= '0' && b[j] <= '9') y = y * 10 + (b[j++] - '0');
    if (x != y) return x < y ? -1 : 1;
    // Skip to the next number.
    while (i < a.size() && (a[i] < '0' || a[i] > '9')) ++i;
    while (j < b.size() && (b[j] < '0' || b[j] > '9')) ++j;
  }
  return 0;
}

VerdanAppDelegate::VerdanAppDelegate() {
  // -1 marks a slot with no tab.
  nIndexInTabBar_.fill(-1);
}

VerdanAppDelegate::~VerdanAppDelegate() {
  shutdown();
}

VerdanAppDelegate* VerdanAppDelegate::sharedAppDelegate() {
  // Null when the application's delegate is some other type.
  return dynamic_cast<VerdanAppDelegate*>(ui::Application::shared().delegate());
}

void VerdanAppDelegate::registerClasses() {
  ui::ClassRegistry::shared().registerClass<VerdanAppDelegate>("VerdanAppDelegate");
  ui::ClassRegistry::shared().registerClass<::TabBarController>("TabBarController");
  MoreController::registerClass();
  InstallScreenStackRules();
}

std::shared_ptr<VerdanAppDelegate> VerdanAppDelegate::self() {
  return sharedAs<VerdanAppDelegate>();
}

// The call runs only if the delegate still exists when the one-shot timer fires. pending_ keeps
// the timers so that shutdown can invalidate them. Timers that have fired (no longer valid) are
// pruned on each new schedule, so the list does not grow.
void VerdanAppDelegate::scheduleOnMain(double delay, std::function<void(VerdanAppDelegate&)> call) {
  std::weak_ptr<VerdanAppDelegate> weak = self();
  auto timer = foundation::Timer::schedule(delay, false, [weak, call](foundation::Timer&) {
    if (auto me = weak.lock()) call(*me);
  });
  pending_.erase(
      std::remove_if(pending_.begin(), pending_.end(), [](const auto& t) { return !t->isValid(); }),
      pending_.end());
  pending_.push_back(timer);
}

// ---------------------------------------------------------------------------------------------
// Launch

bool VerdanAppDelegate::applicationDidFinishLaunchingWithOptions(ui::Application& app) {
  foundation::logInfo("didFinishLaunchingWithOptions");
  // Cleared so that the guards in the reopen and login paths act again after an earlier shutdown.
  shutDown_ = false;
  window_ = ui::Window::create(ui::Screen::main().bounds());
  window_->setBackgroundColor(gfx::Color::black());

  messageWindow_ = CustomWindow::create(gfx::Rect(185, 0, 135, 20));
  messageWindow_->updateMessage("");

  loginViewCtrl_ = Extend::produceObject<ui::ViewController>("UILoginViewCtrl");
  splashView_ = Extend::produceObject<ui::ViewController>("SplashViewController");

  littleFont_ = gfx::Font::named("Helvetica-Bold", 11);
  normalFont_ = gfx::Font::systemFont(13);
  largeFont_ = gfx::Font::systemFont(15);

  // Stamped as now, so the first heartbeat waits a full idle period.
  SetLastSendRecvTime(static_cast<int64_t>(foundation::Clock::wallNow()));
  timerJY_.reset();
  nIndexInTabBar_.fill(-1);

  // Launch goes on without the network threads; networkStarted_ decides whether shutdown stops
  // them.
  networkStarted_ = StartNetworkThreads();
  if (!networkStarted_) foundation::logError("didFinishLaunching: network threads not started");

  loginShowView_.reset();
  InitCoreConfig();
  app.setStatusBarStyle(ui::StatusBarStyle::LightContent);

  // The queue observers belong to the network layer (started above); the index push is ours.
  std::weak_ptr<VerdanAppDelegate> weak = self();
  // Observers capture a weak pointer, and shutdown removes them all through
  // removeObserversOf(this).
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, "notification_receiveIndex", [weak](const foundation::Notification& n) {
        if (auto me = weak.lock()) me->recvIndexUpdateMsg(n);
      });
  SetAppHooks(self());
  InstallSaveFailureAlert();
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, kSessionChangedNotification, [weak](const foundation::Notification&) {
        // -1 keeps the count and owner and re-checks the badge against the new session's user.
        if (auto me = weak.lock()) me->updateUnreadMessageCountOnTabBar(-1);
      });

  window_->setBackgroundColor(gfx::Color::black());
  // The watch list is imported before the tab bar builds the screens that show it.
  importFirstStartWatchList();

  buildTabBar(ConfigFileReader::defaultConfigFileReader().tabBarControllers());

  // Creates the ticker (in portrait) and leaves it hidden and paused until a screen shows it.
  showBottomHurricaneLamp();
  hiddenBottomHurricaneLamp();

  // The login overlay goes on the window first; SwitchToFirst puts the tab bar's view on the
  // window later.
  SwitchToLogin(false);
  window_->makeKeyAndVisible();

  // The heartbeat repeats every kHeartbeatInterval for the delegate's lifetime, until shutdown.
  timer_ = foundation::Timer::schedule(kHeartbeatInterval, true, [weak](foundation::Timer&) {
    if (auto me = weak.lock()) me->onTimer();
  });
  timerUpload_.reset();
  app.setStatusBarStyle(ui::StatusBarStyle::LightContent);
  ui::setOpenHandler([](const std::string& className, const std::vector<std::string>& args) {
    return ScreenOpener::open(className, args);
  });
  return true;
}

std::string VerdanAppDelegate::dataFilePath() {
  return foundation::documentsDir() + "/selfstocklist.plist";
}

void VerdanAppDelegate::importFirstStartWatchList() {
  SelfStock_Load();
  // Imports only on a first start: an empty stored list and no saved file. A user who emptied a
  // saved list gets nothing back.
  if (SelfStock_GetCount() >= 1 || SelfStock_FileExists()) return;
  std::string path = dataFilePath();
  // The documents copy comes first, then the one in the bundle.
  if (!std::filesystem::exists(path)) path = foundation::bundlePath("selfstocklist.plist");
  foundation::Value array;
  if (std::filesystem::exists(path)) array = foundation::PropertyList::readFile(path).value;
  // A missing file, a non-array or an empty array imports nothing.
  if (!array.isArray() || array.size() == 0) return;
  // At most kSelfStockUploadMaxItems keys are read; FillStockKeys returns how many it filled.
  std::vector<tagCodeItem> keys(kSelfStockUploadMaxItems);
  int count = FillStockKeys(keys.data(), kSelfStockUploadMaxItems, array);
  SelfStock_AddItems(keys.data(), count);
}

// ---------------------------------------------------------------------------------------------
// Heartbeat and life cycle

void VerdanAppDelegate::onTimer() {
  foundation::logVerbose("onTimer");
  // A login with no answer in its wait is asked again (on the connection, while it is up).
  switch (AskQuoteLoginAgainIfLate(kQuoteLoginPatience)) {
    case QuoteLoginLate::kNo:
      break;
    case QuoteLoginLate::kAskedAgain:
      watchQuoteLogin();
      return;
    case QuoteLoginLate::kConnectAgain:
      reopenQuoteConnection();
      return;
  }
  // A nonzero NeedsConnect means the quote connection is not up, so no heartbeat is sent on it.
  if (GetCoreSocket(CoreConnection::Quote).NeedsConnect() != 0) {
    // Closed on purpose (logout, background) it waits for the next request; dropped by the
    // server it is tried again until it holds, or the screen shown would stay stale.
    if (IsQuoteConnectionDropped()) reopenQuoteConnection();
    return;
  }
  int64_t now = static_cast<int64_t>(foundation::Clock::wallNow());
  // A heartbeat goes only after kHeartbeatIdleSeconds without any send or receive.
  if (now - GetLastSendRecvTime() < kHeartbeatIdleSeconds) return;
  uint8_t buffer[1024] = {0};
  int n = MakeRequest(kMainTypeHeartbeat, kChildTypeHeartbeat, 0, 0, 0, buffer, 0);
  foundation::logInfo("Send heartbeat package");
  PushCenterSendQueue(buffer, n);
}

void VerdanAppDelegate::quoteConnectionLost() {
  // A connection that carried an answer since it was last reopened held: the count starts over.
  if (LastQuoteAnswerAt() > quoteReopenedAt_) reopenDelay_ = 0;
  scheduleQuoteReopen();
}

void VerdanAppDelegate::quoteConnectFailed() {
  // Wanted and still down (a drop, or the login chain's connection): tried again a little later.
  if (IsQuoteConnectionDropped()) scheduleQuoteReopen();
}

void VerdanAppDelegate::scheduleQuoteReopen() {
  // At most one reopen is pending. Nothing happens after shutdown.
  if (shutDown_ || reopenScheduled_) return;
  const double delay = reopenDelay_;
  // The delay sequence is 0 (reopen at once), then the first retry, then doubling up to the
  // longest. With a first retry of 1 and a longest of 30, that gives 0, 1, 2, 4, 8, 16, 30, 30.
  reopenDelay_ = delay == 0 ? kReopenFirstRetry : std::min(delay * 2, kReopenLongestRetry);
  if (delay == 0) {
    reopenQuoteConnection();
    return;
  }
  reopenScheduled_ = true;
  scheduleOnMain(delay, [](VerdanAppDelegate& me) {
    me.reopenScheduled_ = false;
    // The connection is reopened only if it is still dropped when the delay ends; one that came
    // back meanwhile is left alone.
    if (IsQuoteConnectionDropped()) me.reopenQuoteConnection();
  });
}

void VerdanAppDelegate::reopenQuoteConnection() {
  if (shutDown_) return;
  // This stamp lets quoteConnectionLost tell whether the reopened connection carried an answer.
  quoteReopenedAt_ = foundation::Clock::now();
  foundation::logInfo("reopening the quote connection");
  // A turn with nothing queued connects and puts the quote login in front.
  PushCenterSendQueue(nullptr, 0);
  watchQuoteLogin();
}

void VerdanAppDelegate::watchQuoteLogin() {
  // The patience is the wait: a login without its answer by then is asked again at once, on the
  // same connection while it is up. (It grows with each login asked again in a row: a slow
  // server's answer to any of them may come yet.)
  scheduleOnMain(QuoteLoginPatience(kQuoteLoginPatience) + 0.1, [](VerdanAppDelegate& me) {
    switch (AskQuoteLoginAgainIfLate(kQuoteLoginPatience)) {
      case QuoteLoginLate::kNo:
        break;
      case QuoteLoginLate::kAskedAgain:
        me.watchQuoteLogin();
        break;
      case QuoteLoginLate::kConnectAgain:
        me.reopenQuoteConnection();
        break;
    }
  });
}

void VerdanAppDelegate::quoteConnectionReopened() {
  // Only the shown screen's top controller asks again; after shutdown or before the tab bar
  // exists, nothing does.
  if (shutDown_ || !tabBarController_) return;
  // The screen shown asks again for its quote, chart and pushes, as on coming back to the
  // foreground; the other screens ask when they next appear.
  auto* navigation = getTabBarNavigationController(tabBarController_->selectedIndex());
  if (navigation && navigation->topViewController())
    Extend::willAppearOnMainThread(*navigation->topViewController());
}

void VerdanAppDelegate::applicationDidBecomeActive(ui::Application& app) {
  foundation::logInfo("applicationDidBecomeActive");
  // Actions are not restarted after shutdown has stopped the thread cache.
  if (!shutDown_) ThreadCache::sharedThreadCache().startAllActions();
  if (app.applicationIconBadgeNumber() != 0) app.setApplicationIconBadgeNumber(0);
}

void VerdanAppDelegate::applicationWillResignActive(ui::Application& app) {
  foundation::logInfo("applicationWillResignActive");
  app.setNetworkActivityIndicatorVisible(false);
  ThreadCache::sharedThreadCache().pauseAllActions();
}

void VerdanAppDelegate::applicationDidEnterBackground(ui::Application& app) {
  foundation::logInfo("applicationDidEnterBackground");
  app.setNetworkActivityIndicatorVisible(false);
  // The More panel ends its editing before the background.
  if (auto* more = dynamic_cast<MoreController*>(viewControllerInTabBar(kSlotMore)))
    more->endEdit();
  // The trade connection stays open here; only shutdown closes all five.
  for (auto which : {CoreConnection::Authentication, CoreConnection::Quote, CoreConnection::Message,
                     CoreConnection::PriceAlert}) {
    GetCoreSocket(which).Close();
  }
  GetSearchHistory().Save();
}

void VerdanAppDelegate::applicationWillEnterForeground(ui::Application&) {
  foundation::logInfo("applicationWillEnterForeground");
  // The background closed the connections with what they carried: the overlay's login under way
  // would wait out its time-out for an answer that can no longer come. It asks again now.
  if (loginShowView_ && LoginOwner() == loginShowView_.get() && !shutDown_)
    loginShowView_->UserLogin();
  if (!tabBarController_) return;
  auto* navigation = getTabBarNavigationController(tabBarController_->selectedIndex());
  if (navigation && navigation->topViewController())
    Extend::willAppearOnMainThread(*navigation->topViewController());
}

void VerdanAppDelegate::applicationWillTerminate(ui::Application&) {
  // A phone sends the application to the background before it ends it; a window closed ends it
  // straight away, and what the background keeps would be lost.
  if (!shutDown_) GetSearchHistory().Save();
  shutdown();
}

void VerdanAppDelegate::shutdown() {
  // Repeated calls, from applicationWillTerminate and then from the destructor, do the work once.
  if (shutDown_) return;
  shutDown_ = true;
  if (auto* app = &ui::Application::shared()) app->setNetworkActivityIndicatorVisible(false);
  stopTimerForTradeTimeout();
  stopTimerForUpload();
  if (timer_) timer_->invalidate();
  timer_.reset();
  for (auto& timer : pending_) timer->invalidate();
  pending_.clear();
  // The data request's exit flag is set before the threads are stopped below.
  SetExitFlag(GlobalDataRequest(), 1);
  ui::setOpenHandler({});
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  RemoveSaveFailureAlert();
  // The hooks are cleared only if they are still this delegate, so a newer owner keeps its own.
  if (GetAppHooks().get() == static_cast<AppHooks*>(this)) SetAppHooks(nullptr);
  // The engine's thread and the network threads end before the screens they touch go away.
  ThreadCache::sharedThreadCache().pauseAllActions();
  ThreadCache::sharedThreadCache().stop();
  if (networkStarted_) StopNetworkThreads();
  networkStarted_ = false;
  for (auto which : {CoreConnection::Authentication, CoreConnection::Quote, CoreConnection::Trade,
                     CoreConnection::Message, CoreConnection::PriceAlert}) {
    GetCoreSocket(which).Close();
  }
  if (loginShowView_) {
    loginShowView_->removeLoginObserver();
    loginShowView_->removeFromSuperview();
  }
  loginShowView_.reset();
  loginViewCtrl_.reset();
  if (marqueeView_) marqueeView_->barView()->removeFromSuperview();
  marqueeView_.reset();
  if (tabBarController_ && tabBarController_->isViewLoaded())
    tabBarController_->view()->removeFromSuperview();
  tabBarController_.reset();
  splashView_.reset();
  window_.reset();
  messageWindow_.reset();
  SharedTool::clear();
}

// ---------------------------------------------------------------------------------------------
// Alerts

void VerdanAppDelegate::showAlert(const CoreAlert& alert) {
  std::weak_ptr<ui::AlertViewDelegate> delegate;
  // Without delegateIsApplication the weak pointer stays empty, and taps on that alert reach no
  // delegate.
  if (alert.delegateIsApplication)
    delegate = std::static_pointer_cast<ui::AlertViewDelegate>(self());
  ShowAlert(alert.message, alert.title, alert.buttons, alert.tag, delegate);
}

void VerdanAppDelegate::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
  const int tag = alert.tag();
  // The upgrade alert is found by its title before any tag is checked. Button 0 opens the stored
  // URL.
  if (alert.title() == kUpgradeAlertTitle) {
    applicationStatus_ = kApplicationStatusUpgradeAnswered;
    if (buttonIndex == 0) ui::Application::shared().openURL(upgradeURL_);
    return;
  }
  // Guest-notice tags are made as index * 10000 + kAlertTagGuestNotice, so tag / 10000 gives back
  // the tab that was tapped. For example, tab 3 gives 30000 plus the base tag. Button 0 pushes the
  // account manager, carrying that index.
  if (tag % 10000 == kAlertTagGuestNotice) {
    if (auto* custom = customTabBarController()) custom->refreshTabBarSelState();
    if (buttonIndex == 0 && tabBarController_) {
      auto* navigation = getTabBarNavigationController(tabBarController_->selectedIndex());
      auto account = Extend::produceObject<ui::ViewController>("AccountManager");
      if (auto* role = dynamic_cast<AccountRole*>(account.get()))
        role->setTabBarClickIndex(tag / 10000);
      if (navigation && account) navigation->pushViewController(account, true);
    }
    return;
  }
  if (tag == kAlertTagForcedLogout) {
    // Button 1 clears the stored user and password before the login overlay comes back; any other
    // button keeps them.
    if (buttonIndex == 1) SetLoginInfo("", "");
    SwitchToLogin(true);
    return;
  }
  if (tag == kAlertTagServerText) {
    if (buttonIndex == 0 && tabBarController_) {
      auto* navigation = getTabBarNavigationController(tabBarController_->selectedIndex());
      auto account = Extend::produceObject<ui::ViewController>("AccountManager");
      if (navigation && account) navigation->pushViewController(account, true);
    }
  }
}

int VerdanAppDelegate::todayNumber() const {
  // A positive testing value replaces the clock.
  if (todayForTesting_ > 0) return todayForTesting_;
  std::time_t now = static_cast<std::time_t>(foundation::Clock::wallNow());
  std::tm local{};
  localtime_r(&now, &local);
  // Two-digit year, month and day packed as a decimal number (year % 100 * 10000 + month * 100 +
  // day), so a later day gives a larger number within the same century.
  return (local.tm_year % 100) * 10000 + (local.tm_mon + 1) * 100 + local.tm_mday;
}

void VerdanAppDelegate::applicationReceiveUpgrade(const std::string& notes,
                                                  const std::string& url) {
  // The URL is stored on every call, even when the alert is not due.
  upgradeURL_ = url;
  int today = todayNumber();
  bool due = false;
  // The first call always shows the alert. After that it shows at most once per day that is later
  // than the last one shown.
  if (upgradeFirstCall_) {
    upgradeFirstCall_ = false;
    due = true;
    upgradeLastDay_ = today;
  } else if (today > upgradeLastDay_) {
    due = true;
    upgradeLastDay_ = today;
  }
  if (!due) return;
  applicationStatus_ = kApplicationStatusUpgrade;
  auto alert = ShowAlert(notes, kUpgradeAlertTitle, {"更新", "取消"}, 0,
                         std::static_pointer_cast<ui::AlertViewDelegate>(self()));
  if (alert && alert->messageLabel())
    alert->messageLabel()->setTextAlignment(gfx::TextAlignment::Left);
}

// ---------------------------------------------------------------------------------------------
// Trade time-out

void VerdanAppDelegate::startTimerForTradeTimeout() {
  // Restarting replaces any running trade timer, so only the latest request's time-out can fire.
  stopTimerForTradeTimeout();
  double seconds = GetDataCenter().GetRequestTimeout();
  std::weak_ptr<VerdanAppDelegate> weak = self();
  timerJY_ = foundation::Timer::schedule(seconds, false, [weak](foundation::Timer&) {
    if (auto me = weak.lock()) me->onTradeTimeout();
  });
}

void VerdanAppDelegate::stopTimerForTradeTimeout() {
  if (timerJY_) timerJY_->invalidate();
  timerJY_.reset();
}

bool VerdanAppDelegate::isTimeoutTimerRunning() const {
  return timerJY_ && timerJY_->isValid();
}

void VerdanAppDelegate::onTradeTimeout() {
  // Cleared first: this one-shot timer has fired, so isTimeoutTimerRunning reads false from here
  // on.
  timerJY_.reset();
  GetDataCenter().Reset();
  // A zeroed record carrying only the time-out status in its first four bytes goes to the
  // trade-login observers.
  std::vector<uint8_t> record(kReceiveRecordSize, 0);
  int32_t status = kReceiveStatusTradeTimeout;
  std::memcpy(record.data(), &status, 4);
  foundation::NotificationCenter::defaultCenter().post("tradelogin", nullptr, RecordInfo(record));
}

// Record layout: status 10 in bytes 0-3, the unit count in bytes 4-7, then the UTF-16 units low
// byte first from byte 12. The text is cut to 999 units; for example, two units fill bytes 12 to
// 15.
void VerdanAppDelegate::PostTradeErrorMsgMessage(const std::string& text) {
  std::vector<uint8_t> record(kReceiveRecordSize, 0);
  int32_t status = 10;
  std::memcpy(record.data(), &status, 4);
  std::u16string units = foundation::utf8ToUtf16(text);
  int32_t count = static_cast<int32_t>(std::min<size_t>(units.size(), 999));
  std::memcpy(record.data() + 4, &count, 4);
  for (int32_t i = 0; i < count; ++i) {
    record[static_cast<size_t>(12 + i * 2)] =
        static_cast<uint8_t>(units[static_cast<size_t>(i)] & 0xFF);
    record[static_cast<size_t>(13 + i * 2)] =
        static_cast<uint8_t>(units[static_cast<size_t>(i)] >> 8);
  }
  Extend::postNotificationNameOnMainThread("tradelogin", nullptr, RecordInfo(record));
}

void VerdanAppDelegate::PostSwitchScreenMessage(const void* record, int code) {
  // With a caller's record, its first 324 bytes are copied. Without one, the record is zero and
  // carries only the code at byte 8.
  std::vector<uint8_t> bytes(324, 0);
  if (record) {
    std::memcpy(bytes.data(), record, bytes.size());
  } else {
    int32_t value = code;
    std::memcpy(bytes.data() + 8, &value, 4);
  }
  Extend::postNotificationNameOnMainThread("NotificationName_MenuChange", nullptr,
                                           RecordInfo(bytes));
}

// ---------------------------------------------------------------------------------------------
// Login

void VerdanAppDelegate::CheckEnrollment(int flag) {
  if (flag == 1) {
    // The session becomes a user's, not a guest's, before the quote login is built.
    SetGuestLogin(0);
    // Until its answer comes, every new quote connection asks this login again first.
    SetQuoteLoginAsked(1);
    uint8_t buffer[2048] = {0};
    std::string user = GetLoginUserName();
    std::string password = GetLoginPassword();
    int n = MakeRequest_HQLogin(0, 0, 1, user.c_str(), password.c_str(), buffer, sizeof buffer);
    if (n > 0) PushCenterSendQueue(buffer, n);
    // The watch asks the login again if no answer arrives within the patience.
    watchQuoteLogin();
  } else {
    // Any other flag only makes the send thread connect.
    PushCenterSendQueue(nullptr, 0);
  }
}

void VerdanAppDelegate::DoRenZhengLogin(bool flag) {
  uint8_t buffer[2048] = {0};
  std::string user = GetLoginUserName();
  std::string password = GetLoginPassword();
  int n = MakeRequest_RZLogin(0, 0, 1, user.c_str(), password.c_str(), buffer, sizeof buffer,
                              flag ? 1 : 0);
  if (n > 0) PushRenZhengQueue(buffer, n);
}

void VerdanAppDelegate::SwitchToLogin(bool hideBackground) {
  // The overlay is built once, screen high and 320 wide, and reused on each return to login.
  if (!loginShowView_)
    loginShowView_ =
        LoginShowView::initWithFrame(gfx::Rect(0, 0, 320, ui::Screen::main().bounds().height()));
  if (hideBackground) loginShowView_->hideBackgroundImage();
  // The account to log in with is stored by now: what it may not show goes before the overlay
  // lays itself clear over the running screens (the guest left on the messages of the user).
  closeRefusedScreens();
  loginShowView_->addLoginObserver();
  if (window_) window_->addSubview(loginShowView_);
  // The login starts 0.05 s later, after the overlay is on the window.
  scheduleOnMain(0.05, [](VerdanAppDelegate& me) { me.delayLogin(); });
}

void VerdanAppDelegate::delayLogin() {
  if (loginShowView_) loginShowView_->UserLogin();
}

void VerdanAppDelegate::SwitchToFirst() {
  // The "relogin" post goes out before the overlay leaves.
  Extend::postNotificationNameOnMainThread("relogin");
  if (loginShowView_) {
    loginShowView_->removeLoginObserver();
    loginShowView_->removeFromSuperview();
  }
  // The login screen, when it was laid over the window, hands over to the tab bar.
  if (loginViewCtrl_ && loginViewCtrl_->isViewLoaded() && loginViewCtrl_->view()->superview())
    loginViewCtrl_->view()->removeFromSuperview();
  // What was presented over the earlier session would lie under the tab bar, still counted as
  // presented (the next presentation refused) and its text field still holding the keyboard.
  dismissPresentedScreens();
  if (tabBarController_ && window_) {
    ui::View* view = tabBarController_->view();
    if (view->superview()) view->removeFromSuperview();
    window_->addSubview(tabBarController_->viewShared());
  }
  // A logged-in user first lands on the message tab so that the centre initialises. With no badge,
  // it then moves to the watch-list tab; with a badge it stays on messages, reset to show all. The
  // badge is then cleared either way.
  if (!GetLoginUserName().empty()) {
    ui::ViewController* messages = viewControllerInTabBar(kSlotMessage);
    auto* centre = dynamic_cast<MessageCentreRole*>(messages);
    Extend::willActiveByClickTabBar(messages);
    changeTabBarSelController(nIndexInTabBar_[kSlotMessage]);
    if (centre) centre->initSomeFirst();
    auto& app = ui::Application::shared();
    if (app.applicationIconBadgeNumber() == 0) {
      changeTabBarSelController(nIndexInTabBar_[kSlotSelfStock]);
    } else if (centre) {
      centre->revertToAllFunc();
    }
    app.setApplicationIconBadgeNumber(0);
    if (centre) centre->timeRequest();
  } else {
    updateUnreadMessageCountOnTabBar(-1);
    // The tab stays as it was, unless it is one a guest may not see.
    closeRefusedScreens();
  }
  if (marqueeView_ && window_) {
    // lock_ also guards marqueeView_ in showBottomHurricaneLamp.
    std::lock_guard<std::mutex> guard(lock_);
    RaiseTickerOverScreens(*window_, marqueeView_->barView(), tabBarScreensView());
  }
  // Screens asked for by name before the tab bar showed open now.
  ScreenOpener::openPending();
}

void VerdanAppDelegate::dismissPresentedScreens() {
  if (!window_) return;
  // A copy: each dismissal takes views off the window. A presented screen's view lies on the
  // window itself; dismissing the outermost takes those it presented in turn.
  const std::vector<ui::ViewPtr> views = window_->subviews();
  for (const auto& view : views) {
    auto* shown = dynamic_cast<ui::ViewController*>(view->viewController());
    if (!shown || !view->superview()) continue;
    if (ui::ViewController* presenter = shown->presentingViewController())
      presenter->dismissModalViewControllerAnimated(false);
  }
}

void VerdanAppDelegate::startMessageRequestTimer() {
  // Guests have no messages to poll.
  if (GetLoginUserName().empty()) return;
  if (auto* centre = dynamic_cast<MessageCentreRole*>(viewControllerInTabBar(kSlotMessage)))
    centre->timeRequest();
}

void VerdanAppDelegate::refreshTabBarStateWhenLoginChanging(int) {
  // A pushed screen the rights no longer allow goes at once: not one frame shows it without them.
  FunctionRights::closeRefused();
  scheduleOnMain(0.3,
                 [](VerdanAppDelegate& me) { me.refreshTabBarStateWhenLoginChanging_thread(); });
}

void VerdanAppDelegate::refreshTabBarStateWhenLoginChanging_thread() {
  Extend::postNotificationNameOnMainThread("relogin");
  if (!tabBarController_) return;
  // A screen the new login may not show goes.
  const int selected = tabBarController_->selectedIndex();
  closeRefusedScreens();
  // When the main sort is refused and its tab is not the one shown, the shown tab's watch list
  // changes how its table shows.
  if (!FunctionRights::allows(kSlotClassNames[kSlotMainSort]) &&
      selected != nIndexInTabBar_[kSlotMainSort]) {
    if (auto* watch = dynamic_cast<WatchListRole*>(getTabBarCurrentRootController(selected)))
      watch->refreshTableShowType();
  }
}

void VerdanAppDelegate::closeRefusedScreens() {
  FunctionRights::closeRefused();
  if (!tabBarController_) return;
  // A tab root cannot be popped: its tab is left for the first.
  for (int slot : {kSlotMainSort, kSlotMessage}) {
    if (!FunctionRights::allows(kSlotClassNames[slot]) &&
        tabBarController_->selectedIndex() == nIndexInTabBar_[static_cast<size_t>(slot)])
      changeTabBarSelController(0);
  }
}

void VerdanAppDelegate::navigationControllerWillShowViewController(ui::NavigationController&,
                                                                   ui::ViewController& controller,
                                                                   bool) {
  // The rights may change with no login's end to close what they refuse (a login begun over
  // the screen resets them, and its failure changes nothing): a stack about to show such a
  // screen again closes it first.
  if (FunctionRights::refuses(controller)) closeRefusedScreens();
}

// The number is written under the user-defaults key "KSJHMCS" and flushed with synchronize;
// getSJHM reads the same key.
void VerdanAppDelegate::saveSJHM(const std::string& phone) {
  auto& defaults = foundation::UserDefaults::standard();
  defaults.set("KSJHMCS", foundation::Value(phone));
  defaults.synchronize();
}

std::string VerdanAppDelegate::getSJHM() {
  return foundation::UserDefaults::standard().string("KSJHMCS");
}

void VerdanAppDelegate::getCode(const std::string& phone) {
  // A number that is not 11 digits shows an alert and sends nothing.
  if (!IsValidPhoneNumber(phone)) {
    ShowMessageAlert(kPhoneNumberInvalidText);
    return;
  }
  uint8_t buffer[1024] = {0};
  int n = MakeRequest_GetCode(0, 0, 40, phone.c_str(), buffer, sizeof buffer);
  if (n > 0) PushRenZhengQueue(buffer, n);
}

void VerdanAppDelegate::loginEvent(const std::string& phone, const std::string& code,
                                   ui::View& view) {
  if (!IsValidPhoneNumber(phone)) {
    ShowMessageAlert(kPhoneNumberInvalidText);
    return;
  }
  // The code must be non-empty and printable ASCII with no spaces or control characters.
  bool ascii = std::all_of(code.begin(), code.end(),
                           [](char c) { return c > ' ' && static_cast<unsigned char>(c) < 0x7F; });
  if (code.empty() || !ascii) {
    ShowMessageAlert(kSmsCodeMissingText);
    return;
  }
  // It is then cut to kSmsCodeMaxLength before the request is built.
  std::string bounded = code.substr(0, kSmsCodeMaxLength);
  uint8_t buffer[1024] = {0};
  int n = MakeRequest_PwdLogin(0, 0, 40, phone.c_str(), bounded.c_str(), buffer, sizeof buffer);
  if (n > 0) PushRenZhengQueue(buffer, n);
  // The attempt is recorded as not yet successful for this phone. The view goes away even when the
  // request could not be built.
  foundation::Value state;
  state["phoneNum"] = phone;
  state["isSeccuss"] = "NO";
  SetNewTimeKey(state);
  view.removeFromSuperview();
}

// ---------------------------------------------------------------------------------------------
// Tabs

void VerdanAppDelegate::buildTabBar(const foundation::Value& entries) {
  // The slot indices and screens are cleared first, because createViewControllersForTabBar fills
  // them anew.
  nIndexInTabBar_.fill(-1);
  for (auto& slot : viewControllerInTabBar_) slot.reset();
  auto controllers = createViewControllersForTabBar(entries);
  auto tabs = Extend::produceObject<::TabBarController>("TabBarController");
  if (!tabs) tabs = ::TabBarController::create();
  tabs->setViewControllers(controllers, false);
  tabs->setTabBarControllerDeletate(std::static_pointer_cast<::TabBarControllerDelegate>(self()));
  tabs->setDelegate(std::static_pointer_cast<ui::TabBarControllerDelegate>(self()));
  // The More and Trade tabs keep their stacks when left. A slot with no tab passes -1, which
  // addNoPopRootIndex ignores.
  tabs->addNoPopRootIndex(nIndexInTabBar_[kSlotMore]);
  tabs->addNoPopRootIndex(nIndexInTabBar_[kSlotTrade]);
  tabBarController_ = tabs;
  // No screen a function's guard refuses is on screen (the shots and the monkey ask).
  ui::addScreenInvariant(*tabs->view(), "rights", [] { return FunctionRights::refusedOnScreen(); });
}

std::vector<std::shared_ptr<ui::ViewController>> VerdanAppDelegate::createViewControllersForTabBar(
    const foundation::Value& entries) {
  std::vector<std::shared_ptr<ui::ViewController>> result;
  // A non-array or empty config gives no tabs.
  if (!entries.isArray() || entries.size() == 0) return result;
  int index = 0;
  // At most kMaxTabs tabs. index counts the tabs made, so it equals each tab's position in the
  // result.
  for (size_t i = 0; i < entries.size() && index < kMaxTabs; ++i) {
    const foundation::Value& entry = entries.at(i);
    std::string className = entry["ViewController"].toString();
    std::string icon = entry["Icon"].toString();
    std::string title = entry["Title"].toString();
    auto screen = Extend::produceObject<ui::ViewController>(className);
    // A class that cannot be made still gets a tab, an EmptyTabScreen under the entry's title, so
    // the positions after it stay in place.
    if (!screen) {
      foundation::logError("createViewControllersForTabBar: no screen class %s; tab %d is empty",
                           className.c_str(), index);
      screen = std::make_shared<EmptyTabScreen>(title);
    }
    FunctionRights::watch(screen, className);
    // Every slot is checked. If two entries name the same class, the later one takes the slot.
    for (int slot = 0; slot < kSlotCount; ++slot) {
      if (kSlotClassNames[slot] && className == kSlotClassNames[slot]) {
        nIndexInTabBar_[static_cast<size_t>(slot)] = index;
        viewControllerInTabBar_[static_cast<size_t>(slot)] = screen;
        if (slot == kSlotMore) {
          if (auto* more = dynamic_cast<MoreController*>(screen.get()))
            more->setSelfIndexInTabBar(index);
        }
      }
    }
    auto navigation = ui::NavigationController::create(screen);
    navigation->setDelegate(std::static_pointer_cast<ui::NavigationControllerDelegate>(self()));
    navigation->navigationBar()->setBarStyle(ui::BarStyle::Black);
    navigation->navigationBar()->setTintColor(gfx::Color::black());
    navigation->setTabBarItem(
        std::make_shared<ui::TabBarItem>(title, gfx::Image::named(icon), index));
    ++index;
    result.push_back(navigation);
  }
  return result;
}

int VerdanAppDelegate::indexInTabBar(int slot) const {
  // -1 for a slot out of range or one with no tab.
  return slot >= 0 && slot < kSlotCount ? nIndexInTabBar_[static_cast<size_t>(slot)] : -1;
}

ui::ViewController* VerdanAppDelegate::viewControllerInTabBar(int slot) const {
  if (slot < 0 || slot >= kSlotCount) return nullptr;
  // Slots hold weak pointers (the navigation controllers own the screens), so null is returned
  // once a screen is gone.
  return viewControllerInTabBar_[static_cast<size_t>(slot)].lock().get();
}

std::weak_ptr<ui::AlertViewDelegate> VerdanAppDelegate::refusalDelegate() {
  return std::static_pointer_cast<ui::AlertViewDelegate>(self());
}

::TabBarController* VerdanAppDelegate::customTabBarController() {
  return dynamic_cast<::TabBarController*>(tabBarController_.get());
}

bool VerdanAppDelegate::tabBarControllerShouldSelectViewController(ui::TabBarController&,
                                                                   ui::ViewController& controller) {
  // Checks the top of a navigation stack, or the controller itself, against the main sort screen.
  auto* navigation = dynamic_cast<ui::NavigationController*>(&controller);
  ui::ViewController* top = navigation ? navigation->topViewController() : &controller;
  ui::ViewController* mainSort = viewControllerInTabBar(kSlotMainSort);
  if (top && top == mainSort && !FunctionRights::allows(kSlotClassNames[kSlotMainSort])) {
    // The tag has no tab index (tag / 10000 gives 0).
    FunctionRights::refuse(kSlotClassNames[kSlotMainSort],
                           std::static_pointer_cast<ui::AlertViewDelegate>(self()),
                           kAlertTagGuestNotice);
    return false;
  }
  return true;
}

int VerdanAppDelegate::tabBarController(::TabBarController&, int index) {
  auto* more = dynamic_cast<MoreController*>(viewControllerInTabBar(kSlotMore));
  const int moreIndex = nIndexInTabBar_[kSlotMore];
  // Returns 1 once the tab's root has been told it was tapped, and 0 when the tap is refused or
  // the More panel opens instead of a switch. Returns 2 when a tap on the More tab closes a panel
  // that is already shown. A tap on any other tab closes the panel first.
  if (index != moreIndex) {
    if (more) more->removeFromWindow();
  } else if (more && more->beShowingInWindow()) {
    more->removeFromWindow();
    return 2;
  }
  ui::ViewController* root = getTabBarCurrentRootController(index);
  // The tab index rides in the alert tag, so a confirmation can push the account manager for this
  // tab.
  const int tag = index * 10000 + kAlertTagGuestNotice;
  auto delegate = std::static_pointer_cast<ui::AlertViewDelegate>(self());
  if (index == nIndexInTabBar_[kSlotMessage]) {
    if (!FunctionRights::allows(kSlotClassNames[kSlotMessage])) {
      FunctionRights::refuse(kSlotClassNames[kSlotMessage], delegate, tag);
      return 0;
    }
    auto* centre = dynamic_cast<MessageCentreRole*>(viewControllerInTabBar(kSlotMessage));
    // The message window is cleared when the centre cannot show messages.
    if (centre && !centre->canShowMessage() && messageWindow_) messageWindow_->updateMessage("");
  } else if (index == nIndexInTabBar_[kSlotMainSort]) {
    if (!FunctionRights::allows(kSlotClassNames[kSlotMainSort])) {
      FunctionRights::refuse(kSlotClassNames[kSlotMainSort], delegate, tag);
      return 0;
    }
  } else if (index == moreIndex && more) {
    ui::ViewController* current =
        tabBarController_ ? getTabBarCurrentRootController(tabBarController_->selectedIndex())
                          : nullptr;
    // The panel is given the shown tab's stack and index, so it can act on the screen it covers.
    more->setNavigationContrller(current ? current->navigationController() : nullptr);
    more->setTabBarOldIndex(tabBarController_ ? tabBarController_->selectedIndex() : -1);
    more->showInWindow();
    return 0;
  }
  Extend::willActiveByClickTabBar(root);
  return 1;
}

ui::ViewController* VerdanAppDelegate::getTabBarCurrentRootController(int index) const {
  if (!tabBarController_ || index < 0 ||
      index >= static_cast<int>(tabBarController_->viewControllers().size()))
    return nullptr;
  // A screen kept for a slot comes first. Otherwise the root of the tab's stack is used, or the
  // tab's own controller.
  for (int slot = 0; slot < kSlotCount; ++slot) {
    if (nIndexInTabBar_[static_cast<size_t>(slot)] == index) return viewControllerInTabBar(slot);
  }
  // A tab without a slot: the root of its own navigation stack.
  auto* navigation = dynamic_cast<ui::NavigationController*>(
      tabBarController_->viewControllers()[static_cast<size_t>(index)].get());
  if (navigation && !navigation->viewControllers().empty())
    return navigation->viewControllers().front().get();
  return tabBarController_->viewControllers()[static_cast<size_t>(index)].get();
}

ui::NavigationController* VerdanAppDelegate::getTabBarNavigationController(int index) const {
  ui::ViewController* root = getTabBarCurrentRootController(index);
  return root ? root->navigationController() : nullptr;
}

void VerdanAppDelegate::changeTabBarSelController(int index) {
  if (!tabBarController_ || index < 0 ||
      index >= static_cast<int>(tabBarController_->viewControllers().size()))
    return;
  // A switch asked for by code (after a login, by a role) meets the tab's guard as a tap does:
  // a guest's login that follows "登录/申请" does not open the message centre.
  for (int slot : {kSlotMainSort, kSlotMessage}) {
    if (index != nIndexInTabBar_[static_cast<size_t>(slot)] ||
        FunctionRights::allows(kSlotClassNames[slot]))
      continue;
    foundation::logInfo("tab %d: refused, the session lacks %s", index,
                        FunctionRights::missing(kSlotClassNames[slot]).c_str());
    FunctionRights::refuse(kSlotClassNames[slot],
                           std::static_pointer_cast<ui::AlertViewDelegate>(self()),
                           index * 10000 + kAlertTagGuestNotice);
    return;
  }
  auto* custom = customTabBarController();
  // The base is asked only for a real change; the strip is reset either way.
  if (index != tabBarController_->selectedIndex()) tabBarController_->setSelectedIndex(index);
  if (custom) {
    custom->revertTabBar();
    custom->refreshTabBarSelState();
  }
}

void VerdanAppDelegate::changeTabBarSelController(int slot, const foundation::Value& param) {
  int index = indexInTabBar(slot);
  if (!tabBarController_ || index < 0 ||
      index >= static_cast<int>(tabBarController_->viewControllers().size()))
    return;
  if (slot == kSlotMarketList) {
    // view() loads the screen's views before updateViewWithDict, so the update has them to fill.
    if (ui::ViewController* screen = viewControllerInTabBar(slot)) {
      screen->view();
      if (auto* lists = dynamic_cast<MarketListRole*>(screen)) lists->updateViewWithDict(param);
    }
  }
  changeTabBarSelController(index);
}

void VerdanAppDelegate::changeToDefaultTabBarSelControllerForiOS7() {
  if (!tabBarController_) return;
  // Only on system 7.0 or later (by CompareVersionText), and only when tab 4 is the one shown.
  if (CompareVersionText(net::describeDevice().systemVersion, "7.0") >= 0 &&
      tabBarController_->selectedIndex() == 4)
    changeTabBarSelController(0);
}

void VerdanAppDelegate::showAccountManagerOnSelController() {
  if (auto* custom = customTabBarController()) custom->refreshTabBarSelState();
  if (!tabBarController_) return;
  auto account = Extend::produceObject<ui::ViewController>("AccountManager");
  // The account screen closes itself once the login succeeds.
  if (auto* role = dynamic_cast<AccountRole*>(account.get())) role->setCloseAfterLogin(true);
  auto* navigation = getTabBarNavigationController(tabBarController_->selectedIndex());
  if (navigation && account) navigation->pushViewController(account, true);
}

bool VerdanAppDelegate::isTabBarSelectedMainSort() const {
  return tabBarController_ && tabBarController_->selectedIndex() == nIndexInTabBar_[kSlotMainSort];
}

void VerdanAppDelegate::delayChangeToSelfStock() {
  changeTabBarSelController(nIndexInTabBar_[kSlotSelfStock]);
}

void VerdanAppDelegate::loadResource() {
  if (tabBarController_ && window_) window_->addSubview(tabBarController_->viewShared());
}

void VerdanAppDelegate::hideSplash() {
  if (splashView_ && splashView_->isViewLoaded()) splashView_->view()->removeFromSuperview();
}

int VerdanAppDelegate::unreadMessageCount() {
  return g_unreadMessageCount;
}

namespace {
std::string BadgeUser() {
  return IsUserSession() ? GetSessionUserName() : std::string();
}
}  // namespace

void VerdanAppDelegate::updateUnreadMessageCountOnTabBar(int count) {
  // -1 keeps both the count and the last owner. Any other count is assigned to the current
  // session's user.
  updateUnreadMessageCountOnTabBar(count, count == -1 ? g_unreadMessageOwner : BadgeUser());
}

void VerdanAppDelegate::updateUnreadMessageCountOnTabBar(int count, const std::string& owner) {
  if (count != -1) g_unreadMessageCount = count;
  g_unreadMessageOwner = owner;
  // The badge counts a user's mail: a session without a user (a guest, none) shows none, nor one
  // whose mail is another's. The session's user is the one whose login was accepted last: a
  // login under way (the session ended on the wire, "未登录") leaves the mail and the badge
  // theirs, as the message centre shows it.
  const std::string user = BadgeUser();
  if (auto* custom = customTabBarController())
    custom->updateUnreadMessageCount(!user.empty() && user == owner ? g_unreadMessageCount : 0);
}

void VerdanAppDelegate::hideMessage() {
  if (messageWindow_) messageWindow_->updateMessage("");
}

// ---------------------------------------------------------------------------------------------
// Watch-list upload, ticker, price alerts

void VerdanAppDelegate::startTimerForUpload() {
  // Each call restarts the delay, so edits in quick succession lead to one upload, kUploadDelay
  // after the last.
  stopTimerForUpload();
  std::weak_ptr<VerdanAppDelegate> weak = self();
  timerUpload_ = foundation::Timer::schedule(kUploadDelay, false, [weak](foundation::Timer&) {
    if (auto me = weak.lock()) me->onSelfStockUpload();
  });
}

void VerdanAppDelegate::stopTimerForUpload() {
  if (timerUpload_) timerUpload_->invalidate();
  timerUpload_.reset();
}

bool VerdanAppDelegate::isUploadTimerRunning() const {
  return timerUpload_ && timerUpload_->isValid();
}

void VerdanAppDelegate::onSelfStockUpload() {
  // Reset first so that isUploadTimerRunning reads false during the upload.
  timerUpload_.reset();
  uploadSelfStock();
}

void VerdanAppDelegate::uploadSelfStock() {
  UploadSelfStock();
}

bool VerdanAppDelegate::repondsToUploadSelfStock(const uint8_t* record, int size) {
  std::string joined;
  uint16_t code = 0;
  // False while parts are missing and for another or an error answer; only a whole answer goes on.
  if (uploadAnswer_.join(record, size, joined, &code) <= 0) return false;
  // The watch-list store belongs to the main thread.
  foundation::performOnMain([joined, code] { ApplySelfStockUploadAnswer(joined, code); });
  return true;
}

void VerdanAppDelegate::recvIndexUpdateMsg(const foundation::Notification& notification) {
  ReceiveRecordView view;
  if (!ReceiveRecordView::From(notification, view)) return;
  if (view.header.MainType != kMainTypeQuote) return;
  // Only error-free quote answers of the ticker or stock-item kinds refresh the ticker.
  if (view.header.ChildType != QuoteChild::kIndexTicker &&
      view.header.ChildType != QuoteChild::kStockItems)
    return;
  if (view.header.isError()) return;
  tickerRefresh_.schedule();
}

void VerdanAppDelegate::showBottomHurricaneLamp() {
  if (!window_) return;
  // The ticker belongs to the upright screens: a screen that appears under a landscape one
  // (a list pushed while the chart stands turned over it) leaves it hidden until the turn back.
  if (ui::isLandscape(ui::statusBarOrientation())) {
    hiddenBottomHurricaneLamp();
    return;
  }
  std::lock_guard<std::mutex> guard(lock_);
  if (!marqueeView_) {
    double height = ui::Screen::main().bounds().height();
    // 28 high, placed so that its bottom sits 44 above the screen's bottom; it is created only
    // once.
    marqueeView_ = CreateMarqueeView(gfx::Rect(0, height - 44 - 28, 320, 28));
    if (!marqueeView_) return;
    auto bar = marqueeView_->barView();
    marqueeView_->setDelegate(std::static_pointer_cast<MarqueeViewDelegate>(self()));
    bar->setTag(kMarqueeViewTag);
    marqueeView_->setIndexDelegate(std::static_pointer_cast<IndexMarqueeDelegate>(self()));
    // Raised over the tab bar's screens both when it is created and when it is shown again.
    RaiseTickerOverScreens(*window_, bar, tabBarScreensView());
    marqueeView_->start();
  } else {
    auto bar = marqueeView_->barView();
    bar->setHidden(false);
    marqueeView_->resumeAllActions();
    RaiseTickerOverScreens(*window_, bar, tabBarScreensView());
  }
  // A screen fitted above the ticker while it was away fits itself again.
  foundation::NotificationCenter::defaultCenter().postOnMain(kTickerShownNotification);
}

// Returns the ticker's top in the view's own coordinates when it falls inside the view, and the
// full height otherwise. For example, a 460-high view with the ticker's top at 388 gets 388; with
// the ticker hidden or outside it, the result is 460.
double VerdanAppDelegate::contentBottomAboveTicker(const ui::View& view) const {
  const double height = view.bounds().height();
  if (!window_ || !view.window()) return height;
  const ui::View* ticker = window_->viewWithTag(kMarqueeViewTag);
  if (!ticker || ticker->isHidden()) return height;
  const gfx::Rect inView = view.convertRectFromView(ticker->frame(), ticker->superview());
  return inView.y() > 0 && inView.y() < height ? inView.y() : height;
}

const ui::View* VerdanAppDelegate::tabBarScreensView() const {
  return tabBarController_ && tabBarController_->isViewLoaded() ? tabBarController_->view()
                                                                : nullptr;
}

void VerdanAppDelegate::hiddenBottomHurricaneLamp() {
  if (!window_) return;
  // The ticker is found by tag; a view with that tag that is not a ticker is left as it is.
  ui::View* found = window_->viewWithTag(kMarqueeViewTag);
  if (auto* ticker = dynamic_cast<MarqueeViewRole*>(found)) {
    found->setHidden(true);
    ticker->pauseAllActions();
  }
}

void VerdanAppDelegate::indexMarqueeTouchDidTouchWithIndexPath(ui::View&, int row) {
  // Rows outside 0 to 2 have no key.
  if (row < 0 || row > 2 || !tabBarController_) return;
  const TickerKey& key = kTickerKeys[row];
  auto* navigation = getTabBarNavigationController(tabBarController_->selectedIndex());
  if (!navigation) return;
  // A pager on the stack shows the index; otherwise one is pushed.
  if (ui::ViewController* top = navigation->topViewController())
    OpenStockDetail(*top, key.code, key.market, key.type);
}

void VerdanAppDelegate::MarqueeViewClicked(ui::View&, ui::Button&) {
  if (!tabBarController_) return;
  auto* navigation =
      dynamic_cast<ui::NavigationController*>(tabBarController_->selectedViewController());
  auto settings = Extend::produceObject<ui::ViewController>("SystemSetting");
  if (navigation && settings) navigation->pushViewController(settings, true);
}

void VerdanAppDelegate::QueryPriceNotificationAuthority() {
  // Asked for the session in force only, never while a login is under way.
  if (static_cast<uint8_t>(GetPriceNotifyRight()) != 255 || !IsSessionSettled()) return;
  CDataRequest* request = GlobalDataRequest();
  MakeRequest_PriceNotificationAuthority(request, 0, NextRequestCode(request), 0);
}

void VerdanAppDelegate::QueryPriceNotificationList() {
  if (!IsSessionSettled()) return;
  CDataRequest* request = GlobalDataRequest();
  MakeRequest_PriceNotificationList(request, 0, NextRequestCode(request), 0, 200, 51);
}

void VerdanAppDelegate::repondsToPriceNotificationList(const foundation::Data&) {}
