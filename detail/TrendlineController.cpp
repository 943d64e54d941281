/*
 * Runs the paged detail screen of one security: a title bar (name, code, previous and next row
 * arrows, watchlist button, search), a menu bar of page buttons, and a paging scroll view of pages
 * made by class name. Which pages are offered follows the security's type and market and the
 * user's rights (menuPages); menu buttons are tagged base + page number, and a page's position in
 * the pager is its index in that list, which the menu, the pager and the invariants all rely on.
 * Changing the security marks outstanding request slots with -1, rebuilds the menu and redraws
 * from the cached quote, then asks the shown page's data. Turning the device on a chart page
 * presents a landscape K-line screen modally, with turning_ keeping turns from overlapping.
 * Invariants registered at load check that menu, pager, security and orientation agree.
 */
#include "detail/TrendlineController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/CoreConfig.h"
#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/MDBF.h"
#include "core/NetworkThreads.h"
#include "core/PacketHeader.h"
#include "core/PriceAlertRequests.h"
#include "core/QuoteCache.h"
#include "core/QuoteFormat.h"
#include "core/QuoteRequests.h"
#include "core/ReplyHead.h"
#include "core/SearchHistory.h"
#include "core/SelfStock.h"
#include "core/SendQueues.h"
#include "detail/TrendlineParts.h"
#include "panels/PublicView.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Object.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/Reached.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "shell/Extend.h"
#include "shell/VerdanAppDelegate.h"
#include "watchlist/RowFigures.h"
#include "shell/ShellAlerts.h"
#include "watchlist/SearchSupport.h"
#include "widgets/StaleCheck.h"

namespace {

using namespace trendline;

// Width of each pager page and of the whole menu; page positions are multiples of it.
constexpr int kPageWidth = 320;
// Tag of the watchlist add or remove button in the title bar.
constexpr int kTagSelfStockButton = 180;

}  // namespace

// The K-line and weight buffers are made at their full capacities up front; the weight data is
// handed to the landscape chart.
TrendlineController::TrendlineController()
    : KLinedata(kKLineCapacity), _weightData(kWeightCapacity) {
  mRequestFlagCount.fill(0);
  // The price-alert slot starts at -1, the mark switchSecurity writes into slots whose outstanding
  // answers are not to be drawn.
  mRequestFlagCount[kSlotPriceAlert] = -1;
}

TrendlineController::~TrendlineController() {
  // The chart keeps a plain pointer to the pager; a page held elsewhere must not call back.
  if (auto* trend = trendPage()) {
    // The chart's delegate is cleared first so a callback during teardown cannot reach this
    // controller.
    if (auto* chart = dynamic_cast<TrendlineView*>(trend->trendlineView()))
      chart->setDelegate(nullptr);
    trend->setSuperViewController(nullptr);
  }
  // The K-line page holds this controller as its delegate too.
  if (auto* kline = page<KLinePageRole>(kTagKLinePage)) kline->setDelegate(nullptr);
  // Pending timers are cancelled so none fires into a controller being destroyed.
  if (pageRequestTimer_) pageRequestTimer_->invalidate();
  if (trendCatchUp_) trendCatchUp_->invalidate();
  if (hintTimer_) hintTimer_->invalidate();
  // A flight still running leaves nothing in the window.
  if (cart_) cart_->removeFromSuperview();
  if (flyingSnapshot_) flyingSnapshot_->removeFromSuperview();
  // Set only by initNotification: this balances its observer registrations and its begin of
  // orientation notifications.
  if (observing_) {
    foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
    ui::Device::current().endGeneratingDeviceOrientationNotifications();
  }
}

// --- identity --------------------------------------------------------------------------------

bool TrendlineController::IsStockIndex(uint8_t stockType, uint8_t market) {
  // Decided from the two codes alone.
  return stockType == 1 || market == 9;
}

bool TrendlineController::IsStockQH(uint8_t stockType, uint8_t market) {
  (void)stockType;
  // The type plays no part; IsMarketType467 decides from the market alone.
  return IsMarketType467(market);
}

bool TrendlineController::ValidCode(const char* code, const char* caller) {
  // A null or empty code is refused and logged with the caller's name.
  if (!code || code[0] == '\0') {
    foundation::logError("%s: no stock code", caller);
    return false;
  }
  size_t n = 0;
  for (; code[n] != '\0'; ++n) {
    // Every byte must be ASCII and the code at most 9 characters. Example: "600000" passes; a
    // 10-character code fails when its tenth character is reached.
    if (n >= 9 || static_cast<unsigned char>(code[n]) > 0x7f) {
      foundation::logError("%s: stock code refused (not ASCII or over 9 characters)", caller);
      return false;
    }
  }
  return true;
}

void TrendlineController::copyCode(const char* code) {
  // Zero-filled, then copied to at most sizeof StockCode − 1 bytes, so the code always ends in a
  // terminator.
  std::memset(StockCode, 0, sizeof StockCode);
  std::strncpy(StockCode, code, sizeof StockCode - 1);
}

void TrendlineController::SetStockInfo(const char* code, uint8_t market, uint8_t stockType) {
  if (!ValidCode(code, "SetStockInfo")) return;
  // The menu depends on the type and market, so it is rebuilt only after the view has loaded and
  // one of them changed.
  const bool rebuild = _bDidLoad && (static_cast<uint8_t>(MarketType) != market ||
                                     static_cast<uint8_t>(StockType) != stockType);
  // Removed while the old type still chooses the menu's tag base; after the fields change, the old
  // buttons would be looked for under the wrong tags.
  if (rebuild) removeSwitchToolBar();
  copyCode(code);
  MarketType = static_cast<int8_t>(market);
  StockType = static_cast<int8_t>(stockType);
  if (rebuild) SetMenuToolBar(IsSelWhichTab);
}

void TrendlineController::applyFallBack() {
  const auto market = static_cast<uint8_t>(MarketType);
  const auto type = static_cast<uint8_t>(StockType);
  if (IsStockIndex(type, market)) {
    if (IsSelWhichTab == kPageMainForce || IsSelWhichTab == kPageHK10) IsSelWhichTab = kPageTrend;
  } else if (IsStockQH(type, market)) {
    if (IsSelWhichTab >= kPageMainForce) IsSelWhichTab = kPageTrend;
  } else if (market != 3) {
    if (IsSelWhichTab == kPageHK10) IsSelWhichTab = kPageTrend;
  }
}

// The shown security becomes another: everything the page shows of the old one goes at once
// (the panel and the chart take the new one's cached quote, or its code alone), so that no
// answer for the new security is ever drawn beside the old one's figures.
void TrendlineController::switchSecurity(const char* code, uint8_t market, uint8_t stockType) {
  // Bumped on every change of security.
  ++updates_;
  // A seat asked on the old security's queues pops up over nobody's.
  mRequestFlagCount[kSlotSeat] = -1;
  // The pages' answers still on their way are the old security's: none is drawn under the new
  // name (the page shown asks for the new one at once, the others when they are shown).
  for (int slot = kSlotTrend; slot <= kSlotHist4; ++slot)
    mRequestFlagCount[static_cast<size_t>(slot)] = -1;
  // The old menu goes while the old type still gives its tag base, as in SetStockInfo.
  removeSwitchToolBar();
  // A page the old security's rights took away means nothing for the new one.
  pageTakenByRights_ = -1;
  if (auto* trend = trendPage()) trend->refreshMiniDetailViewWithStockType(stockType, market);
  MarketType = static_cast<int8_t>(market);
  StockType = static_cast<int8_t>(stockType);
  // After the new type and market are stored, the selected page moves to the trend page if the new
  // kind of security lacks it.
  applyFallBack();
  copyCode(code);
  // Both flags say this is the new security's first showing: F10 loads its address again, and the
  // title may take a search's name.
  IsFirstSelF10_redirect = 1;
  IsFirstShow = 1;
  stockCodeStr = StockCode;
  if (StockCodeLabel) StockCodeLabel->setText(stockCodeStr);
  // The old security's alerts go with it; the page says it waits until the new list comes.
  if (RadarListRole* radar = RadarRoleOf(pageView(kTagRadarPage))) {
    radar->SetRadarTitle(nullptr, 0);
    radar->updateNoItemsLabel(kRadarAwaitedText);
  }
  // Cleared together so the "security" invariant holds no old list against the new code until the
  // new alerts arrive.
  radarAwaited_ = true;
  radarFor_.clear();
  // Rebuilt for the new kind of security, on the page left after the fallback.
  SetMenuToolBar(IsSelWhichTab);
  // Redraws at once from the cache, flagged as a new stock, so nothing of the old security stays
  // on screen.
  onDrawHQ(cachedQuote(), kQuoteFlagNewStock);
}

bool TrendlineController::showsSecurity(const char* code, uint8_t market, uint8_t stockType) const {
  // Code, market and type must all match for the security to count as shown.
  return std::strcmp(code, StockCode) == 0 && static_cast<uint8_t>(MarketType) == market &&
         static_cast<uint8_t>(StockType) == stockType;
}

void TrendlineController::UpdateStockInfo(const char* code, uint8_t market, uint8_t stockType) {
  // An unusable code, or the security already shown, changes nothing.
  if (!ValidCode(code, "UpdateStockInfo") || showsSecurity(code, market, stockType)) return;
  switchSecurity(code, market, stockType);
  // With the landscape chart up, its own data is asked and its refresh restarted; the pager's
  // appearance steps would ask for the pager's page instead.
  if (auto* land = IsLandscapeKline ? landscape() : nullptr) {
    requestLandscapeData(*land);
    land->startRefreshKLineView();
    return;
  }
  viewWillAppear(false);
}

void TrendlineController::requestLandscapeData(LandscapeKlineRole& land) {
  // Page 1 of the landscape screen is the K-line, asked for its current period; any other page
  // asks the trend data.
  if (land.getCurrentPage() == 1) {
    RequestKlineData(static_cast<uint8_t>(land.getTimeCircle()));
  } else {
    RequestDataTrendline();
  }
}

void TrendlineController::SearchDone(const char* code, uint16_t market, const std::string& name,
                                     uint16_t stockType) {
  if (!ValidCode(code, "SearchDone") ||
      showsSecurity(code, static_cast<uint8_t>(market), static_cast<uint8_t>(stockType)))
    return;
  switchSecurity(code, static_cast<uint8_t>(market), static_cast<uint8_t>(stockType));
  // The trend page is given this controller again as its owner.
  if (auto* trend = trendPage()) trend->setSuperViewController(this);
  // The search named it: its name stands until a named quote comes.
  if (IsFirstShow) {
    stockNameStr = name;
    if (StockNameLabel) StockNameLabel->setText(stockNameStr);
  }
  // Asks the data of the page now selected, which switchSecurity may have moved to the trend page.
  updateDataForSubPage(IsSelWhichTab);
}

void TrendlineController::setInitShowIndexType(int8_t type) {
  initShowIndexType_ = type;
  initShowIndexTypeSet_ = true;
  // A stock opened from the main-force ranking shows the main-force indicator under its trend
  // chart and its K-line screens start on pane 6. The first page stays the trend page.
  if (type == 1 &&
      !IsStockIndex(static_cast<uint8_t>(StockType), static_cast<uint8_t>(MarketType)) &&
      !IsStockQH(static_cast<uint8_t>(StockType), static_cast<uint8_t>(MarketType)))
    SetKLineIndexType(6);
  // Applied at once if the chart exists; otherwise createSubViewsOnScrollView applies it when the
  // trend page is made.
  applyInitShowIndexType();
}

void TrendlineController::applyInitShowIndexType() {
  if (!initShowIndexTypeSet_) return;
  TrendPageRole* trend = trendPage();
  TrendChartRole* chart = trend ? trend->trendlineView() : nullptr;
  if (!chart) return;  // the trend page takes it when it is made
  const auto market = static_cast<uint8_t>(MarketType);
  const auto type = static_cast<uint8_t>(StockType);
  const bool stock = !IsStockIndex(type, market) && !IsStockQH(type, market);
  // Only a plain stock opened with type 1 gets indicator 3 on the chart; indices and QH securities
  // show indicator 0.
  chart->updateDrawIndexType(initShowIndexType_ == 1 && stock ? 3 : 0);
}

void TrendlineController::setDelegate(std::weak_ptr<TrendlineRecordDelegate> delegate) {
  recordDelegate_ = std::move(delegate);
}

void TrendlineController::updateCurrentView(int row) {
  // Without a record source the total is 0, so paging does nothing.
  auto source = recordDelegate_.lock();
  const int total = source ? source->totalStockRecord() : 0;
  // The first call only records the row the pager was opened on; with fewer than two records there
  // is nothing to page through.
  if (currentRow_ < 0 || total <= 1) {
    // The list screen names the row it opened the pager on.
    if (currentRow_ < 0) {
      currentRow_ = row;
      if (source) rowRecord_ = source->currentStockRecord(row);
    }
    return;
  }
  // Rows wrap at both ends. Example: 5 records, row 5 → 0, row -1 → 4.
  if (row >= total) row = 0;
  if (row < 0) row = total - 1;
  if (auto* trend = trendPage())
    trend->refreshMiniDetailViewWithStockType(static_cast<uint8_t>(StockType),
                                              static_cast<uint8_t>(MarketType));
  if (row != currentRow_) {
    currentRow_ = row;
    foundation::Value record = source->currentStockRecord(row);
    // The row record is kept even when its code is refused; the list-and-detail invariant compares
    // it with the shown quote.
    rowRecord_ = record;
    if (!record.isNull()) {
      const std::string code = record["code"].asString();
      // An unusable code leaves the labels and the shown security as they are.
      if (ValidCode(code.c_str(), "updateCurrentView")) {
        stockNameStr = record["name"].asString();
        if (StockNameLabel) StockNameLabel->setText(stockNameStr);
        // Market and type are narrowed to bytes for UpdateStockInfo, which also skips a security
        // that is already shown.
        UpdateStockInfo(code.c_str(), static_cast<uint8_t>(record["market"].toInt()),
                        static_cast<uint8_t>(record["type"].toInt()));
      }
    }
  }
  // The arrows are raised again after any page change.
  updatePrepNextButtonState();
}

void TrendlineController::updatePrepNextButtonState() {
  // Each arrow is raised above its siblings so that views added later cannot cover it.
  if (_nextButton && _nextButton->superview())
    _nextButton->superview()->bringSubviewToFront(_nextButton.get());
  if (_prepButton && _prepButton->superview())
    _prepButton->superview()->bringSubviewToFront(_prepButton.get());
}

void TrendlineController::nextButton() {
  // updateCurrentView wraps past the last row to the first.
  updateCurrentView(currentRow_ + 1);
}

void TrendlineController::preButton() {
  // updateCurrentView wraps below the first row to the last.
  updateCurrentView(currentRow_ - 1);
}

int TrendlineController::StatusBarHeight(const std::string& systemVersion) {
  // Only the major number matters: "10.0" is a later system than "7.0".
  int major = 0;
  size_t i = 0;
  // Only leading digits count; once major reaches 1000 further digits are not added, which keeps
  // the value bounded on a long run of digits.
  for (; i < systemVersion.size() && systemVersion[i] >= '0' && systemVersion[i] <= '9'; ++i) {
    if (major < 1000) major = major * 10 + (systemVersion[i] - '0');
  }
  // No leading digit gives no status-bar room. Examples: "7.1" → 7 → 20; "6.1.3" → 0; "beta" → 0.
  if (i == 0) return 0;
  return major >= 7 ? 20 : 0;
}

bool TrendlineController::ScreensUnderStatusBar() {
  // True when the application's frame starts above the status bar's bottom edge, so content would
  // lie under the bar.
  return ui::Screen::main().applicationFrame().minY() <
         ui::Application::shared().statusBarFrame().maxY();
}

void TrendlineController::initNav(ui::View* root) {
  const double s = nHeight_StatusBar;
  std::weak_ptr<TrendlineController> weak =
      std::dynamic_pointer_cast<TrendlineController>(shared_from_this());
  // Buttons hold the controller only weakly: they do not keep it alive, and a tap after it is gone
  // does nothing.
  auto tap = [weak](void (TrendlineController::*method)()) {
    return [weak, method](ui::Control&) {
      if (auto self = weak.lock()) ((*self).*method)();
    };
  };
  _titleView = ui::View::create({0, 0, 320, s + 44});
  // The background image follows the status-bar height of 20.
  _titleView->setBackgroundColor(gfx::Color::pattern(
      gfx::Image::named(nHeight_StatusBar == 20 ? "bg_title_iOS7.png" : "bg_navigationbar.png")));
  auto barButton = [](const gfx::Rect& frame, const char* title) {
    auto button = ui::Button::create(frame);
    button->setTitle(title);
    button->setTitleColor(gfx::Color::white());
    button->setFont(gfx::Font::boldSystemFont(12));
    button->setBackgroundImage(gfx::Image::named("systemBarButton.png"));
    button->setBackgroundImage(gfx::Image::named("systemBarButton.png"),
                               ui::ControlState::Highlighted);
    return button;
  };
  // Every title-bar control is offset by the status-bar height s.
  auto back = barButton({10, s + 7, 47, 32}, "返回");
  back->addTarget(tap(&TrendlineController::returnBtn), ui::ControlEvent::TouchUpInside, this);
  _titleView->addSubview(back);

  _nameCodeView = ui::View::create({100, s, 90, 44});
  _nameCodeView->setBackgroundColor(gfx::Color::clear());
  StockNameLabel = ui::Label::create({0, 0, 90, 23});
  // The title names the security whose figures the pages show: the list's name, else the
  // cached one, and its code, whatever answer has come yet.
  if (stockNameStr.empty()) {
    // A name is of no price scale: a record a search or pushes alone made names it too.
    tagLocalStockData named{};
    // The cache is looked up by market and code; the name is read from its first 16 characters.
    QuoteCache_GetQuote(named, static_cast<uint8_t>(MarketType), StockCode);
    stockNameStr = UnicharsToNSString(named.name, 16);
  }
  if (stockCodeStr.empty()) stockCodeStr = StockCode;
  // "--" stands in when no name is known yet.
  StockNameLabel->setText(stockNameStr.empty() ? "--" : stockNameStr);
  StockNameLabel->setTextColor(gfx::Color::white());
  StockNameLabel->setFont(gfx::Font::boldSystemFont(17));
  StockNameLabel->setTextAlignment(gfx::TextAlignment::Center);
  StockNameLabel->setAdjustsFontSizeToFitWidth(true);
  StockNameLabel->setClipsToBounds(true);
  StockCodeLabel = ui::Label::create({0, 22, 90, 18});
  StockCodeLabel->setText(stockCodeStr.empty() ? "--" : stockCodeStr);
  StockCodeLabel->setTextColor(gfx::Color::rgb255(238, 236, 129));
  StockCodeLabel->setFont(gfx::Font::systemFont(15));
  StockCodeLabel->setTextAlignment(gfx::TextAlignment::Center);
  _nameCodeView->addSubview(StockNameLabel);
  _nameCodeView->addSubview(StockCodeLabel);
  _titleView->addSubview(_nameCodeView);

  auto arrow = [](const gfx::Rect& frame, const char* image) {
    auto button = ui::Button::create(frame);
    button->setBackgroundColor(gfx::Color::clear());
    button->setImage(gfx::Image::named(image));
    button->setImage(gfx::Image::named(image), ui::ControlState::Highlighted);
    button->setImageEdgeInsets({7, 5, 7, 5});
    return button;
  };
  // Next (the row after) sits right of the name, previous left of it; both go through
  // updateCurrentView.
  _nextButton = arrow({190, s + 4, 30, 36}, "arrow_up_right.png");
  _nextButton->addTarget(tap(&TrendlineController::nextButton), ui::ControlEvent::TouchUpInside,
                         this);
  _titleView->addSubview(_nextButton);
  _prepButton = arrow({70, s + 4, 30, 36}, "arrow_up_left.png");
  _prepButton->addTarget(tap(&TrendlineController::preButton), ui::ControlEvent::TouchUpInside,
                         this);
  _titleView->addSubview(_prepButton);

  // Its image is set by refreshSelfStockButtonState from the watchlist's content.
  selfStockButton_ = ui::Button::create(gfx::Rect{228, s + 7, 32, 32});
  selfStockButton_->setTag(kTagSelfStockButton);
  selfStockButton_->setTitleColor(gfx::Color::white());
  selfStockButton_->setFont(gfx::Font::boldSystemFont(12));
  selfStockButton_->setAdjustsImageWhenHighlighted(false);
  selfStockButton_->addTarget(tap(&TrendlineController::addSelfStock),
                              ui::ControlEvent::TouchUpInside, this);
  _titleView->addSubview(selfStockButton_);

  auto search = barButton({269, s + 7, 47, 32}, "查询");
  search->addTarget(tap(&TrendlineController::searchStock), ui::ControlEvent::TouchUpInside, this);
  _titleView->addSubview(search);
  // Screens pushed over the pager lead back with the same word.
  navigationItem().setBackBarButtonItem(
      ui::BarButtonItem::withTitle("返回", ui::BarButtonItemStyle::Bordered));
  (void)root;
}

namespace {
// Shared by every pager of the process: 1 counts the trend page's hint, 10 the K-line page's.
int g_orientalFlagCount = 0;
}  // namespace

void TrendlineController::ResetOrientalFlagCounter() {
  g_orientalFlagCount = 0;
}

void TrendlineController::showOrientalFlagImage() {
  if (IsSelWhichTab == kPageTrend && g_orientalFlagCount % 10 == 0) {
    g_orientalFlagCount += 1;
  } else if (IsSelWhichTab == kPageKLine && g_orientalFlagCount <= 9) {
    g_orientalFlagCount += 10;
  } else {
    return;
  }
  if (!orientalFlagImage_) return;
  // The pager's height, the screen's height less 166, as loadView sizes it.
  const double height = std::max(0.0, ui::Screen::main().bounds().size.height - 166);
  gfx::Rect frame = orientalFlagImage_->frame();
  // Centred on the selected page's middle, IsSelWhichTab × kPageWidth + 160.
  frame.origin.x = IsSelWhichTab * kPageWidth + 160 - frame.size.width / 2;
  frame.origin.y = height / 2 - frame.size.height / 2;
  orientalFlagImage_->setFrame(frame);
  orientalFlagImage_->setHidden(false);
  // A pending hide is cancelled, so the hint always stays the full 3 seconds.
  if (hintTimer_) hintTimer_->invalidate();
  std::weak_ptr<TrendlineController> weak =
      std::dynamic_pointer_cast<TrendlineController>(shared_from_this());
  hintTimer_ = foundation::performAfter(3.0, [weak] {
    if (auto self = weak.lock()) self->handleOrientalFlag();
  });
}

void TrendlineController::handleOrientalFlag() {
  if (orientalFlagImage_) orientalFlagImage_->setHidden(true);
}

void TrendlineController::HKJJPWViewClicked(const std::string& seat) {
  if (seat.empty()) return;
  tagHKSeat found{};
  // A seat in the local table is shown at once as "(seat)" plus its short name, along with its
  // full name.
  if (FindHKJJSName(seat.c_str(), &found)) {
    if (auto* hk = page<HK10PageRole>(kTagHK10Page))
      hk->refreshDetailView("(" + seat + ")" + found.shortName, found.fullName);
    return;
  }
  // Unknown seats are asked of the server.
  RequestHKJJSInfo(seat);
}

void TrendlineController::returnBtn() {
  if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

void TrendlineController::searchStock() {
  auto search = SearchStocks::create();
  search->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
  // The search reports its choice to SearchDone on this controller.
  search->setDelegate(std::dynamic_pointer_cast<TrendlineController>(shared_from_this()));
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->hiddenBottomHurricaneLamp();
  if (auto* navigation = navigationController()) {
    // Presented from the navigation controller when there is one, else from this controller
    // itself.
    navigation->presentModalViewController(search, true);
  } else {
    presentModalViewController(search, true);
  }
}

void TrendlineController::refreshSelfStockButtonState() {
  // The flag always follows the watchlist's actual content.
  systemBarAddIsSelected_ = SelfStock_Contains(MarketType, StockCode);
  if (!selfStockButton_) return;
  selfStockButton_->setBackgroundImage(
      gfx::Image::named(systemBarAddIsSelected_ ? "systemBarDelete.png" : "systemBarAdd.png"));
  selfStockButton_->setSelected(systemBarAddIsSelected_);
}

void TrendlineController::addSelfStock() {
  // The image and the flag flip before the change; addStockToSelfStock then sets the button to
  // what the list holds.
  if (selfStockButton_)
    selfStockButton_->setBackgroundImage(
        gfx::Image::named(systemBarAddIsSelected_ ? "systemBarAdd.png" : "systemBarDelete.png"));
  systemBarAddIsSelected_ = !systemBarAddIsSelected_;
  addStockToSelfStock();
}

void TrendlineController::addStockToSelfStock() {
  // While the cart flies the list stays as it is; the button is set right at the end.
  if (StockCode[0] == '\0' || isFlying()) return;
  // Adding: a refusal text from SelfStock_TryAdd means the list was not changed.
  if (!SelfStock_Contains(MarketType, StockCode)) {
    // Refused as the search row's "+" refuses it (a full list): told, and the button shows the
    // list as it is.
    if (const char* refusal =
            SelfStockRefusalText(SelfStock_TryAdd(MarketType, StockCode, StockType))) {
      refreshSelfStockButtonState();
      ShowMessageAlert(refusal);
      return;
    }
    // The button is set when the flight ends.
    flyToCart();
  } else {
    // Removal needs no flight, so the button is set at once.
    SelfStock_Remove(MarketType, StockCode);
    refreshSelfStockButtonState();
  }
  // Every change is stamped, marked dirty and scheduled for upload.
  SelfStock_StampNow();
  SelfStock_SetDirty(1);
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->startTimerForUpload();
}

void TrendlineController::flyToCart() {
  ui::Window* window = ui::Application::shared().keyWindow();
  // Without a key window there is nothing to fly in; the button is set straight away.
  if (!window) {
    refreshSelfStockButtonState();
    return;
  }
  const double h = ui::Screen::main().bounds().size.height;
  if (!cart_) cart_ = ui::ImageView::create(gfx::Image::named("shopping_cart.png"));
  // The cart's resting frame at the bottom left of the screen; each flight starts and ends here.
  cart_->setFrame({20, h - 36, 24, 24});
  window->addSubview(cart_);
  std::weak_ptr<TrendlineController> weak =
      std::dynamic_pointer_cast<TrendlineController>(shared_from_this());
  // Last step: the snapshot goes, the cart shrinks back over 0.3 s, then it is removed and the
  // button set.
  auto step3 = [weak, h](bool) {
    auto self = weak.lock();
    if (!self) return;
    if (self->flyingSnapshot_) self->flyingSnapshot_->removeFromSuperview();
    // The grown frame is set again, because this step can also be reached without the earlier
    // animation having run.
    self->cart_->setFrame({2, h - 100, 56, 56});
    ui::View::animate(
        0.3, 0, ui::AnimationOption::CurveEaseIn,
        [weak, h] {
          if (auto me = weak.lock()) me->cart_->setFrame({20, h - 36, 24, 24});
        },
        [weak](bool) {
          auto me = weak.lock();
          if (!me) return;
          me->cart_->removeFromSuperview();
          me->refreshSelfStockButtonState();
        });
  };
  // The window is held weakly; if it is gone by the second step, the flight skips to the end.
  std::weak_ptr<ui::Object> windowRef = window->shared_from_this();
  auto step2 = [weak, windowRef, step3](bool) {
    auto self = weak.lock();
    auto host = std::dynamic_pointer_cast<ui::View>(windowRef.lock());
    if (!self) return;
    // Without the name view or a window no snapshot can fly; the last step runs at once.
    if (!self->_nameCodeView || !host) {
      step3(true);
      return;
    }
    const gfx::Rect from = self->_nameCodeView->frame();
    // The snapshot view is made once and reused by later flights.
    if (!self->flyingSnapshot_) self->flyingSnapshot_ = ui::ImageView::create(from);
    self->flyingSnapshot_->setImage(ui::snapshotView(*self->_nameCodeView));
    self->flyingSnapshot_->setBackgroundColor(
        gfx::Color::pattern(gfx::Image::named("bg_titleview.png")));
    self->flyingSnapshot_->setFrame(from);
    host->addSubview(self->flyingSnapshot_);
    const gfx::Rect cart = self->cart_->frame();
    ui::View::animate(
        0.8, 0, ui::AnimationOption::CurveEaseIn,
        [weak, from, cart] {
          // The snapshot lands at half size, at the cart's vertical middle.
          if (auto me = weak.lock())
            me->flyingSnapshot_->setFrame({cart.origin.x + 5, cart.origin.y + cart.size.height / 2,
                                           from.size.width / 2, from.size.height / 2});
        },
        step3);
  };
  // First step: the cart grows to 56 × 56 over 0.3 s; each step begins the next from its
  // completion.
  ui::View::animate(
      0.3, 0, ui::AnimationOption::CurveEaseIn,
      [weak, h] {
        if (auto self = weak.lock()) self->cart_->setFrame({2, h - 100, 56, 56});
      },
      step2);
}

// --- view ------------------------------------------------------------------------------------

void TrendlineController::loadView() {
  const double height = ui::Screen::main().bounds().size.height;
  // The title bar leaves room for the status bar only where the screen reaches under it.
  nHeight_StatusBar =
      ScreensUnderStatusBar() ? StatusBarHeight(ui::Device::current().systemVersion()) : 0;
  const double s = nHeight_StatusBar;
  auto root = ui::View::create({0, 0, 320, height});
  root->setBackgroundColor(gfx::Color::black());
  setView(root);
  initNav(root.get());
  // The menu bar lies under the 44-high title bar, below the status-bar room.
  menuBar_ = ui::View::create({0, s + 44, 320, 30});
  menuBar_->setBackgroundColor(gfx::Color::clear());
  auto menuBg = ui::ImageView::create(gfx::Rect{0, 0, 320, 30});
  menuBg->setImage(gfx::Image::named("bg_titleview.png"));
  menuBar_->addSubview(menuBg);
  // The marker behind the marked menu button; SetMenuToolBar and markMenuPosition centre it.
  auto slide = ui::ImageView::create(gfx::Rect{0, 1, 53, 28});
  slide->setImage(gfx::Image::named("menubtn_disabled.png"));
  slide->setAlpha(0.8);
  slide->setClipsToBounds(true);
  _menuBarSlideBg = slide;
  menuBar_->addSubview(_menuBarSlideBg);
  root->addSubview(menuBar_);
  // The pager fills what lies below the menu, the screen less 166, never negative.
  _scrollView = CustomScrollView::create({0, s + 74, 320, std::max(0.0, height - 166)});
  _scrollView->setPagingEnabled(true);
  _scrollView->setBackgroundColor(gfx::Color::clear());
  _scrollView->setShowsHorizontalScrollIndicator(false);
  _scrollView->setShowsVerticalScrollIndicator(false);
  root->addSubview(_scrollView);
  // Only the trend page is made at load; the others come on the first viewWillAppear.
  createSubViewsOnScrollView(true);
  // The title bar goes on top of everything.
  root->addSubview(_titleView);
}

void TrendlineController::createSubViewsOnScrollView(bool trendPageOnly) {
  if (!_scrollView) return;
  // The other pages are made once: later calls return while IsFirstCreateSubView is cleared.
  if (!trendPageOnly && !IsFirstCreateSubView) return;
  auto& registry = ui::ClassRegistry::shared();
  const gfx::Size size = _scrollView->bounds().size;
  // Room for six pages at first; updateScrollView cuts it to the pages the menu offers.
  _scrollView->setContentSize({6.0 * kPageWidth, 0});
  // A page made by class name, placed at its x with its tag, or null when the class is missing.
  auto make = [&](const char* name, int tag, double x) -> std::shared_ptr<ui::View> {
    auto view = std::dynamic_pointer_cast<ui::View>(registry.create(name));
    if (!view) {
      foundation::logError("TrendlineController: no page class %s", name);
      return nullptr;
    }
    view->setTag(tag);
    view->setFrame({x, 0, size.width, size.height});
    return view;
  };
  if (trendPageOnly) {
    if (auto trend = make("TrendFrameView", kTagTrendPage, 0)) {
      trend->setBackgroundColor(gfx::Color::black());
      _scrollView->addSubview(trend);
      if (auto* role = trendPage()) {
        role->setSuperViewController(this);
        if (auto* chart = dynamic_cast<TrendlineView*>(role->trendlineView()))
          chart->setDelegate(this);
      }
      // Applies an indicator set before the trend page existed.
      applyInitShowIndexType();
    }
    // Made once and hidden; setTrendTitle shows it for delayed quotes.
    if (!_label_Delay15Min) {
      _label_Delay15Min = ui::Label::create({(size.width - 150) / 2, 50, 150, 12});
      _label_Delay15Min->setText("走势图-延时15分钟");
      _label_Delay15Min->setFont(gfx::Font::named("Helvetica-Bold", 12));
      _label_Delay15Min->setTextColor(gfx::Color::grey(0.5));
      _label_Delay15Min->setBackgroundColor(gfx::Color::clear());
      _label_Delay15Min->setHidden(true);
    }
    _scrollView->addSubview(_label_Delay15Min);
    return;
  }
  // Cleared before the pages are made, so a second call cannot make them again.
  IsFirstCreateSubView = 0;
  if (auto kline = make("AnalysisView", kTagKLinePage, kPageWidth)) {
    _scrollView->addSubview(kline);
    if (auto* role = page<KLinePageRole>(kTagKLinePage)) role->setDelegate(this);
  }
  // The rotation hint that showOrientalFlagImage places and shows.
  auto hint = ui::ImageView::create(gfx::Rect{50, 150, 200, 130});
  hint->setImage(gfx::Image::named("orientalflag.png"));
  hint->setBackgroundColor(gfx::Color::clear());
  hint->setHidden(true);
  orientalFlagImage_ = hint;
  _scrollView->addSubview(orientalFlagImage_);
  if (auto detail = make("DetailView", kTagDetailPage, 2.0 * kPageWidth))
    _scrollView->addSubview(detail);
  if (auto f10 = make("F10View", kTagF10Page, 3.0 * kPageWidth)) {
    f10->setBackgroundColor(gfx::Color::black());
    _scrollView->addSubview(f10);
    // Made with its address and asked for it again at once, as the information server expects.
    if (auto* role = page<F10PageRole>(kTagF10Page)) {
      const std::string address = getRequestPageAddr(StockCode, MarketType);
      role->loadAddress(address);
      role->loadAddress(address);
    }
  }
  // The radar page comes from CreateRadarPage rather than the class registry, so it is tagged and
  // placed here.
  if (auto radar = CreateRadarPage()) {
    radar->setTag(kTagRadarPage);
    radar->setFrame({4.0 * kPageWidth, 0, size.width, size.height});
    if (auto* role = RadarRoleOf(radar.get())) {
      role->setPageId(kDetailPageId);
      role->setCurrentNavigationController(navigationController());
      // Nothing asked yet: the page waits for the list rather than telling of none.
      role->updateNoItemsLabel(kRadarAwaitedText);
    }
    _scrollView->addSubview(radar);
  }
  if (auto hk = make("HK10DangView", kTagHK10Page, 5.0 * kPageWidth)) {
    _scrollView->addSubview(hk);
    if (auto* role = page<HK10PageRole>(kTagHK10Page))
      role->setJJPWDelegate(std::dynamic_pointer_cast<TrendlineController>(shared_from_this()));
  }
  // Pages the menu does not offer are hidden; the others move to their menu positions.
  updateScrollView(static_cast<int>(menuPages().size()));
  refreshSelfStockButtonState();
}

void TrendlineController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  IsFirstShow = 1;
  // A negative page selection starts on the trend page.
  IsSelWhichTab = std::max<int16_t>(IsSelWhichTab, 0);
  IsLandscapeKline = 0;
  IsFirstSelF10_redirect = 0;
  // From now on SetStockInfo rebuilds the menu when the type or market changes.
  _bDidLoad = 1;
  if (_scrollView) {
    auto self = std::dynamic_pointer_cast<TrendlineController>(shared_from_this());
    _scrollView->setDelegate(self);
    if (auto* custom = dynamic_cast<CustomScrollView*>(_scrollView.get()))
      custom->setCustomDelegate(self);
  }
  initNotification();
  // The round's lapse reaches roundLapsed only while this controller is alive.
  pageRequest_.setOnLapse(ui::WhileAlive(this, &TrendlineController::roundLapsed));
  SetMenuToolBar(IsSelWhichTab);
  // The menu marks the page on screen: the runner and the monkey ask after each step.
  std::weak_ptr<TrendlineController> weak =
      std::dynamic_pointer_cast<TrendlineController>(shared_from_this());
  if (view())
    ui::addScreenInvariant(*view(), "detail pager", [weak] {
      auto self = weak.lock();
      // A controller already gone reports no failure.
      return self ? self->markedPageFailure() : std::string();
    });
  // The row of the list it was opened from and the screen agree at the same minute.
  if (view())
    ui::addScreenInvariant(*view(), "list row and detail", [weak] {
      auto self = weak.lock();
      return self ? figures::RowAgreesWithDetail(self->rowRecord_, self->shownQuote_)
                  : std::string();
    });
  // The 信息 page holds no other security's alerts than the one the title names.
  if (view())
    ui::addScreenInvariant(*view(), "security", [weak] {
      auto self = weak.lock();
      // No list yet, or a list for the named security, is no failure.
      if (!self || self->radarFor_.empty() || self->radarFor_ == self->StockCode)
        return std::string();
      return "the 信息 page shows the alerts of " + self->radarFor_ + " under " + self->StockCode;
    });
  if (view()) DeclareStaleCheck(*view(), "detail pager", weak, &TrendlineController::pageRequest_);
  // Once the turns have ended, the screen is the one the device rests in.
  if (view())
    ui::addScreenInvariant(*view(), "device and screen", [weak] {
      auto self = weak.lock();
      return self ? self->restingTurnFailure() : std::string();
    });
}

std::string TrendlineController::restingTurnFailure() const {
  // Judged only at rest: during a turn or any running animation the screen may still be catching
  // up with the device.
  if (turning_ || ui::runningAnimationCount() > 0) return {};
  const ui::DeviceOrientation o = ui::Device::current().orientation();
  const bool upright =
      o == ui::DeviceOrientation::Portrait || o == ui::DeviceOrientation::PortraitUpsideDown;
  // Only one mismatch is checked: a device held upright while the landscape chart is up.
  if (upright && IsLandscapeKline)
    return "the device rests upright but the landscape chart shows";
  return {};
}

std::string TrendlineController::markedPageFailure() const {
  if (!menuBar_ || !_scrollView) return {};
  ui::ScrollView& pager = *_scrollView;
  // Judged only while the pager is at rest.
  if (pager.isDragging() || pager.isDecelerating() || pager.isTracking() ||
      pager.isScrollAnimating())
    return {};
  const double w = pager.bounds().width();
  if (w <= 0) return {};
  std::vector<ui::Button*> buttons;
  // Buttons are gathered in tag order, which is page-number order, and so menu order.
  for (int i = 0; i < 6; ++i)
    if (auto* b = dynamic_cast<ui::Button*>(menuBar_->viewWithTag(menuBase() + i)))
      buttons.push_back(b);
  if (buttons.empty()) return {};
  const double x = pager.contentOffset().x;
  // The page on screen is the nearest whole page. Example: offset 640, width 320 → position 2.
  const int shown = static_cast<int>(std::lround(x / w));
  auto titleAt = [&](int position) {
    return position >= 0 && position < static_cast<int>(buttons.size())
               ? "'" + buttons[static_cast<size_t>(position)]->currentTitle() + "'"
               : "position " + std::to_string(position);
  };
  // More than half a point off any page edge counts as resting between pages.
  if (std::fabs(x - shown * w) > 0.5)
    return "the pager rests between pages at x " + std::to_string(x);
  std::vector<int> marked;
  // A disabled button is the marked one; exactly one must be marked, and at the shown position.
  for (size_t i = 0; i < buttons.size(); ++i)
    if (!buttons[i]->isEnabled()) marked.push_back(static_cast<int>(i));
  if (marked.size() != 1) {
    std::string list;
    for (int m : marked) list += (list.empty() ? "" : ", ") + titleAt(m);
    return "the menu marks " + std::to_string(marked.size()) + " buttons (" + list + ") while " +
           titleAt(shown) + " is on screen";
  }
  if (marked[0] != shown)
    return "the menu marks " + titleAt(marked[0]) + " but " + titleAt(shown) + " is on screen";
  if (_menuBarSlideBg) {
    const gfx::Rect b = buttons[static_cast<size_t>(shown)]->frame();
    // The slide marker's centre must lie within half a point of the shown button's centre.
    if (std::fabs(_menuBarSlideBg->frame().midX() - b.midX()) > 0.5)
      return "the marker is not behind " + titleAt(shown) + ", the page on screen";
  }
  return {};
}

void TrendlineController::initNotification() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Paired with the end call in the destructor, which observing_ guards.
  ui::Device::current().beginGeneratingDeviceOrientationNotifications();
  observing_ = true;
  // Only a sideways or upside-down start is remembered; an upright or flat start leaves lastTurn_
  // as it was.
  if (const ui::DeviceOrientation o = ui::Device::current().orientation();
      ui::isLandscape(o) || o == ui::DeviceOrientation::PortraitUpsideDown)
    lastTurn_ = o;
  std::weak_ptr<TrendlineController> weak =
      std::dynamic_pointer_cast<TrendlineController>(shared_from_this());
  // Observers hold the controller weakly, so a notification after it is gone does nothing.
  auto bind = [weak](void (TrendlineController::*method)(const foundation::Notification&)) {
    return [weak, method](const foundation::Notification& notification) {
      if (auto self = weak.lock()) ((*self).*method)(notification);
    };
  };
  center.addObserver(this, ui::kDeviceOrientationDidChangeNotification,
                     bind(&TrendlineController::receivedRotate));
  center.addObserver(this, "PriceNotification",
                     bind(&TrendlineController::recvmsg_PriceNotification));
  center.addObserver(this, "TrendLine", bind(&TrendlineController::recvmsg));
  center.addObserver(this, "TrendCommand", bind(&TrendlineController::commandmsg));
  center.addObserver(this, "relogin", bind(&TrendlineController::UserReloginSuccess));
  center.addObserver(this, "login", bind(&TrendlineController::connectionFailed));
  // Sets the trend title and shows the delay label when quotes are delayed.
  setTrendTitle();
}

void TrendlineController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // Marks the pager as on screen; viewWillDisappear clears it.
  onScreen_ = true;
  // The pager's own title bar replaces the navigation bar.
  if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true);
  // Makes the other pages on the first appearance only.
  createSubViewsOnScrollView(false);
  refreshSelfStockButtonState();
  updatePrepNextButtonState();
  requestPriceNotificationSetting();
  // Over a connection opened again, a round asked while it was down went out with the turn that
  // connected: asking once more would only send the page's requests twice. Nor does the asking
  // again the failed connects scheduled come: the connection was opened in the background, not
  // by it, and it would replace the round just sent (its quote still on the way) with another.
  if (roundWhileDropped_ && pageRequest_.active() && !pageRequest_.current() &&
      !IsQuoteConnectionDropped()) {
    // The round already sent is counted as the current one instead of being asked again.
    pageRequest_.sentNow();
    return;
  }
  // Coming back (to the foreground, or over a connection opened again) with the landscape chart
  // up: what it shows is asked again, its period's bars and their pushes, not the pager's page.
  if (auto* land = IsLandscapeKline ? landscape() : nullptr) {
    requestLandscapeData(*land);
    return;
  }
  // Asks the data of the page now selected.
  requestPageData(IsSelWhichTab);
}

void TrendlineController::noteRoundBegun() {
  // Remembered for viewWillAppear, which decides whether a round sent while the connection was
  // down still stands.
  roundWhileDropped_ = IsQuoteConnectionDropped();
  // A new round awaits nothing from the last one.
  barsAwaitQuote_ = false;
  trendAwaitsQuote_ = false;
}

bool TrendlineController::quoteOfRoundAwaited() const {
  // True only while a round runs and still waits for the answer stamped in the quote slot.
  return pageRequest_.active() && pageRequest_.awaits(mRequestFlagCount[kSlotQuote]);
}

KLineFeedRole* TrendlineController::klineChart() const {
  // The landscape chart takes the K-line feed while it is up; otherwise the K-line page does.
  if (auto* land = IsLandscapeKline ? landscape() : nullptr) return land;
  return page<KLinePageRole>(kTagKLinePage);
}

// What a page shows comes from the server (the F10 page loads its own address).
void TrendlineController::requestPageData(int pageNumber) {
  // The reached note names the kind of security and the page; the page number is clamped to 0 .. 5
  // for the title lookup.
  ui::noteReached("detail page", std::string(IsStockIndex(StockType, MarketType) ? "指数"
                                             : IsStockQH(StockType, MarketType)  ? "期货"
                                             : MarketType == 3                   ? "港股"
                                             : MarketType == 16                  ? "美股"
                                                                                 : "沪深") +
                                     " " + kPageTitles[std::clamp(pageNumber, 0, 5)]);
  switch (pageNumber) {
    case kPageTrend:
      RequestDataTrendline();
      break;
    case kPageKLine:
      RequestKlineData(1);
      break;
    case kPageMainForce:
      // For a QH security the third page asks tick data instead of the main-force detail.
      if (IsStockQH(static_cast<uint8_t>(StockType), static_cast<uint8_t>(MarketType))) {
        RequestFenBiDataDetail();
      } else {
        RequestDataDetail();
      }
      break;
    case kPageF10:
      // The F10 page is given its address again and loads it itself.
      if (auto* f10 = page<F10PageRole>(kTagF10Page))
        f10->loadAddress(getRequestPageAddr(StockCode, MarketType));
      break;
    case kPageRadar:
      RequestRadar();
      break;
    case kPageHK10:
      RequestHK10Dang();
      break;
    default:
      break;
  }
}

void TrendlineController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  // Set before the turn check below, so a device already lying sideways can bring the landscape
  // chart at once.
  IsShow = 1;
  // The landscape chart may have been dismissed by another screen while this one was covered.
  forgetLandscapeTakenAway();
  showOrientalFlagImage();
  // An empty notification: the check acts on the device's current orientation.
  receivedRotate({});
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->showBottomHurricaneLamp();
}

void TrendlineController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  IsShow = 0;
  onScreen_ = false;
  // Off screen, no page requests keep running.
  pageRequest_.stop();
  ui::Application::shared().setNetworkActivityIndicatorVisible(false);
  if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false);
}

bool TrendlineController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) {
  // The pager itself stays portrait; the landscape view is a separate modal screen.
  return orientation == ui::InterfaceOrientation::Portrait;
}

ui::View* TrendlineController::pageView(int tag) const {
  // Looked up by tag among the pager's pages; null before loadView has made the pager.
  return _scrollView ? _scrollView->viewWithTag(tag) : nullptr;
}

TrendPageRole* TrendlineController::trendPage() const {
  return page<TrendPageRole>(kTagTrendPage);
}

LandscapeKlineRole* TrendlineController::landscape() const {
  return dynamic_cast<LandscapeKlineRole*>(landscapeKline.get());
}

// --- menu and titles -------------------------------------------------------------------------

void TrendlineController::setTrendTitle() {
  // The delay label and the title change together.
  const bool delayed = MarketType == 3 && GetQuoteLevelRight() == 1;
  if (_label_Delay15Min) _label_Delay15Min->setHidden(!delayed);
  setTitle(delayed ? "走势图-延时15分钟" : "走势图");
}

void TrendlineController::updateTrendTitle(int pageNumber) {
  // Page 5 and any other number leave the title unchanged.
  switch (pageNumber) {
    case 0:
      setTrendTitle();
      break;
    case 1:
      setTitle("技术分析");
      break;
    case 2:
      setTitle(IsStockQH(static_cast<uint8_t>(StockType), static_cast<uint8_t>(MarketType))
                   ? "分笔"
                   : "主力龙虎");
      break;
    case 3:
      setTitle("个股资料");
      break;
    case 4:
      setTitle("雷达信息");
      break;
    default:
      break;
  }
}

std::vector<int> TrendlineController::menuPages() const {
  const auto market = static_cast<uint8_t>(MarketType);
  const auto type = static_cast<uint8_t>(StockType);
  // Indices and QH securities always get the trend, K-line, F10 and radar pages.
  if (IsStockIndex(type, market) || IsStockQH(type, market)) return {0, 1, 3, 4};
  std::vector<int> pages{0, 1};
  const bool right30 = HoldsRight30();
  // The main-force page needs right 30 and a market other than 16.
  if (right30 && market != 16) pages.push_back(2);
  pages.push_back(3);
  pages.push_back(4);
  // The HK10 page needs market 3 and quote level 2. Example: a plain stock without right 30 → {0,
  // 1, 3, 4}. The list is ascending, and its index is the pager position.
  if (market == 3 && GetQuoteLevelRight() == 2) pages.push_back(5);
  return pages;
}

bool TrendlineController::hasPage(int pageNumber) const {
  const std::vector<int> pages = menuPages();
  return std::find(pages.begin(), pages.end(), pageNumber) != pages.end();
}

const std::string& TrendlineController::menuTitleOf(int pageNumber) const {
  static const std::string empty;
  // A page not on the menu has an empty title.
  for (size_t i = 0; i < menuShown_.size() && i < menuTitles_.size(); ++i)
    if (menuShown_[i] == pageNumber) return menuTitles_[i];
  return empty;
}

void TrendlineController::removeSwitchToolBar() {
  if (!menuBar_) return;
  const bool stock =
      !IsStockIndex(static_cast<uint8_t>(StockType), static_cast<uint8_t>(MarketType)) &&
      !IsStockQH(static_cast<uint8_t>(StockType), static_cast<uint8_t>(MarketType));
  // The tag base follows the current type, so this must run while the type of the menu shown is
  // still stored.
  const int base = stock ? kStockMenuBase : kIndexMenuBase;
  for (int tag = base; tag < base + 6; ++tag) {
    if (auto view = menuBar_->viewWithTagShared(tag)) view->removeFromSuperview();
  }
  menuTitles_.clear();
  menuShown_.clear();
}

void TrendlineController::keepMenuWithRights() {
  // Rebuilt only when the rights have changed the pages offered since the menu was built.
  if (!menuBar_ || menuShown_ == menuPages()) return;
  removeSwitchToolBar();
  SetMenuToolBar(IsSelWhichTab);
}

void TrendlineController::SetMenuToolBar(int pageNumber) {
  if (!menuBar_) return;
  const auto market = static_cast<uint8_t>(MarketType);
  const auto type = static_cast<uint8_t>(StockType);
  const bool stock = !IsStockIndex(type, market) && !IsStockQH(type, market);
  // Stocks record whether the main-force page is offered.
  if (stock) _bShowZLLH = HoldsRight30() && market != 16;
  const int base = stock ? kStockMenuBase : kIndexMenuBase;
  // Old buttons of the same tag base are removed before the new row is built.
  for (int tag = base; tag < base + 6; ++tag) {
    if (auto view = menuBar_->viewWithTagShared(tag)) view->removeFromSuperview();
  }
  const std::vector<int> pages = menuPages();
  const auto holds = [&pages](int page) {
    return std::find(pages.begin(), pages.end(), page) != pages.end();
  };
  // A page the rights no longer offer falls back to the trend page and is remembered (the trend
  // page itself is not), so it can come back when the rights do.
  if (!holds(pageNumber)) {
    if (pageNumber != kPageTrend) pageTakenByRights_ = pageNumber;
    pageNumber = kPageTrend;
  } else if (pageTakenByRights_ >= 0 && pageNumber == kPageTrend && holds(pageTakenByRights_)) {
    // The rights came back (the next login was taken) while the page they took stood in for it:
    // the user is where the failed login found them, and what it shows is asked again.
    pageNumber = pageTakenByRights_;
    pageTakenByRights_ = -1;
  }
  menuTitles_.clear();
  menuShown_ = pages;
  // Buttons share the 320 points equally, in whole points. Example: 4 pages → 80 each; 6 → 53.
  const int width = kPageWidth / static_cast<int>(pages.size());
  int position = 0;
  std::weak_ptr<TrendlineController> weak =
      std::dynamic_pointer_cast<TrendlineController>(shared_from_this());
  for (size_t i = 0; i < pages.size(); ++i) {
    auto button = ui::Button::create(gfx::Rect{static_cast<double>(static_cast<int>(i) * width), 0,
                                               static_cast<double>(width), 30});
    // Tagged by page number, not position; markMenuPosition counts the buttons it finds to get
    // back to positions.
    button->setTag(base + pages[i]);
    button->setTitle(kPageTitles[pages[i]]);
    button->setFont(gfx::Font::boldSystemFont(12));
    button->setTitleColor(gfx::Color::white());
    button->setTitleColor(gfx::Color::black(), ui::ControlState::Disabled);
    // The chosen page's button is disabled: disabled is how the menu marks a page, with a black
    // title.
    button->setEnabled(pages[i] != pageNumber);
    const int target = pages[i];
    button->addTarget(
        [weak, target](ui::Control&) {
          auto self = weak.lock();
          if (!self) return;
          self->selectMenuPage(target);
        },
        ui::ControlEvent::TouchUpInside, this);
    menuBar_->addSubview(button);
    menuTitles_.push_back(kPageTitles[pages[i]]);
    if (pages[i] == pageNumber) position = static_cast<int>(i);
  }
  // The pager's move below marks the button at the current position: that is the new menu's
  // position already, not the old menu's (another button there).
  _nScrollCurrentPage = position;
  if (_scrollView) {
    _scrollView->stopScrolling();
    // The pager jumps to the position without animation.
    _scrollView->setContentOffset({static_cast<double>(position * kPageWidth), 0}, false);
  }
  // Content size and page frames are set for the new menu.
  updateScrollView(static_cast<int>(pages.size()));
  if (_menuBarSlideBg) {
    gfx::Rect frame = _menuBarSlideBg->frame();
    // The marker is centred under the chosen button.
    frame.origin.x = position * width + (width - frame.size.width) / 2.0;
    _menuBarSlideBg->setFrame(frame);
  }
  IsSelWhichTab = static_cast<int16_t>(pageNumber);
  _nScrollCurrentPage = position;
  updateTrendTitle(pageNumber);
}

void TrendlineController::changeUIToSubPage(int pageNumber) {
  // The menu first follows the current rights, so positions come from the list now offered.
  keepMenuWithRights();
  const std::vector<int> pages = menuPages();
  auto at = std::find(pages.begin(), pages.end(), pageNumber);
  // A page not offered leaves the pager as it is.
  if (at == pages.end()) return;
  const int position = static_cast<int>(at - pages.begin());
  if (_scrollView) {
    // A glide under way would carry the pager past the page asked for.
    _scrollView->stopScrolling();
    _scrollView->setContentOffset({static_cast<double>(position * kPageWidth), 0}, false);
  }
  _nScrollCurrentPage = position;
  IsSelWhichTab = static_cast<int16_t>(pageNumber);
  // Marks the menu without asking data; callers ask it themselves.
  markMenuPosition(position, false);
}

void TrendlineController::showSubPage(int pageNumber) {
  // Does nothing for a page the menu does not offer.
  if (!hasPage(pageNumber)) return;
  changeUIToSubPage(pageNumber);
  updateDataForSubPage(pageNumber);
}

int TrendlineController::menuBase() const {
  return IsStockIndex(static_cast<uint8_t>(StockType), static_cast<uint8_t>(MarketType)) ||
                 IsStockQH(static_cast<uint8_t>(StockType), static_cast<uint8_t>(MarketType))
             ? kIndexMenuBase
             : kStockMenuBase;
}

void TrendlineController::updateScrollView(int count) {
  if (!_scrollView) return;
  // Content spans exactly the pages offered.
  _scrollView->setContentSize({static_cast<double>(count * kPageWidth), 0});
  const std::vector<int> pages = menuPages();
  static constexpr int kTags[6] = {kTagTrendPage, kTagKLinePage, kTagDetailPage,
                                   kTagF10Page,   kTagRadarPage, kTagHK10Page};
  for (int p = 0; p < 6; ++p) {
    ui::View* view = pageView(kTags[p]);
    if (!view) continue;
    auto at = std::find(pages.begin(), pages.end(), p);
    // Pages not offered are hidden; the others move to their menu positions. Example: with {0, 1,
    // 3, 4}, F10 goes to x 640 and radar to 960, and the detail page is hidden.
    view->setHidden(at == pages.end());
    if (at != pages.end()) {
      gfx::Rect frame = view->frame();
      frame.origin.x = static_cast<double>((at - pages.begin()) * kPageWidth);
      view->setFrame(frame);
    }
  }
}

void TrendlineController::markMenuPosition(int position, bool request) {
  const int base = menuBase();
  int count = 0;
  // count becomes the menu position because missing tags are skipped, which works because buttons
  // are tagged in page order.
  for (int i = 0; i < 6; ++i) {
    auto* button = dynamic_cast<ui::Button*>(menuBar_ ? menuBar_->viewWithTag(base + i) : nullptr);
    if (!button) continue;
    if (count == position) {
      button->setEnabled(false);
      if (_menuBarSlideBg) {
        gfx::Rect frame = _menuBarSlideBg->frame();
        frame.origin.x =
            button->frame().origin.x + (button->frame().size.width - frame.size.width) / 2.0;
        _menuBarSlideBg->setFrame(frame);
      }
      // Data for the page is asked 0.05 s later, and a newer mark replaces a pending ask, so quick
      // swipes send one request; the page number i is passed, not the position.
      if (request) {
        if (pageRequestTimer_) pageRequestTimer_->invalidate();
        std::weak_ptr<TrendlineController> weak =
            std::dynamic_pointer_cast<TrendlineController>(shared_from_this());
        pageRequestTimer_ = foundation::performAfter(0.05, [weak, i] {
          if (auto self = weak.lock()) self->updateDataForSubPage(i);
        });
      }
    } else {
      button->setEnabled(true);
    }
    ++count;
  }
}

void TrendlineController::selectMenuPage(int pageNumber) {
  // A page is placed by the rights now: a menu built under others (rights refused, then granted
  // again, and the pager not yet told) would leave it past the last button, none marked.
  keepMenuWithRights();
  // An explicit choice ends any page remembered from a loss of rights.
  pageTakenByRights_ = -1;
  const std::vector<int> pages = menuPages();
  auto at = std::find(pages.begin(), pages.end(), pageNumber);
  if (at == pages.end()) return;
  const int position = static_cast<int>(at - pages.begin());
  // A glide still under way would carry the pager on past the chosen page.
  if (_scrollView) _scrollView->stopScrolling();
  _nScrollCurrentPage = position;
  markMenuPosition(position, false);
  if (_scrollView)
    _scrollView->setContentOffset({static_cast<double>(position * kPageWidth), 0}, false);
  // The marked button is set for a pager at rest.
  refreshMarkedButton();
  updateDataForSubPage(pageNumber);
  updatePrepNextButtonState();
}

void TrendlineController::settleMenuOnShownPage(ui::ScrollView& scrollView) {
  const double w = scrollView.bounds().size.width;
  const int count = static_cast<int>(menuPages().size());
  if (w <= 0 || count <= 0) return;
  // The nearest page to the offset, clamped to the menu. Example: offset 500, width 320 →
  // floor(660 / 320) = 2.
  const int position = std::clamp(
      static_cast<int>(std::floor((scrollView.contentOffset().x + w / 2) / w)), 0, count - 1);
  // The menu is marked again even on the same position: whatever moved the pager, the marked
  // button is the page on screen.
  const bool changed = position != _nScrollCurrentPage;
  // Moving to another page forgets the page the rights took away.
  if (changed) pageTakenByRights_ = -1;
  _nScrollCurrentPage = position;
  // Data is asked only when the position changed.
  markMenuPosition(position, changed);
  refreshMarkedButton();
}

void TrendlineController::scrollViewDidEndDecelerating(ui::ScrollView& scrollView) {
  settleMenuOnShownPage(scrollView);
}

void TrendlineController::scrollViewDidEndDragging(ui::ScrollView& scrollView,
                                                   bool willDecelerate) {
  // Released where it rests: no deceleration follows to end the swipe.
  if (!willDecelerate) settleMenuOnShownPage(scrollView);
}

void TrendlineController::scrollViewDidScroll(ui::ScrollView& scrollView) {
  (void)scrollView;
  refreshMarkedButton();
}

void TrendlineController::refreshMarkedButton() {
  if (!menuBar_ || !_scrollView) return;
  int count = 0;
  for (int i = 0; i < 6; ++i) {
    auto* button = dynamic_cast<ui::Button*>(menuBar_->viewWithTag(menuBase() + i));
    if (!button) continue;
    // Only the button at the current position is adjusted.
    if (count++ != _nScrollCurrentPage) continue;
    // Off its page while the pager moves (or a finger holds it between pages): a tap brings
    // the page back.
    const bool moving =
        _scrollView->isDragging() || _scrollView->isDecelerating() || _scrollView->isTracking();
    // Enabled only while the pager moves and stands off that page; at rest it stays marked.
    button->setEnabled(moving &&
                       _scrollView->contentOffset().x != _nScrollCurrentPage * kPageWidth);
    return;
  }
}

namespace {

bool ClaimsTouch(ui::View* pageView, const ui::TouchSet& touches) {
  // Pages that keep a scroll area claim touches inside it; any other page claims none.
  if (auto* owner = dynamic_cast<ScrollRectOwner*>(pageView))
    return owner->isPointInScrollRect(touches);
  if (auto* panel = dynamic_cast<PublicView*>(pageView)) return panel->isPointInScrollRect(touches);
  return false;
}

}  // namespace

std::optional<bool> TrendlineController::touchesShouldHandleBySubView(const ui::TouchSet& touches,
                                                                      const ui::Event& event,
                                                                      ui::View* contentView) {
  (void)event;
  (void)contentView;
  // The chart and HK10 pages take touches only inside their scroll areas; the main-force, F10 and
  // radar pages take every touch.
  switch (IsSelWhichTab) {
    case kPageTrend:
      return ClaimsTouch(pageView(kTagTrendPage), touches);
    case kPageKLine:
      return ClaimsTouch(pageView(kTagKLinePage), touches);
    case kPageMainForce:
    case kPageF10:
    case kPageRadar:
      return true;
    case kPageHK10:
      return ClaimsTouch(pageView(kTagHK10Page), touches);
    default:
      return false;
  }
}

std::optional<bool> TrendlineController::touchesShouldCancelByScrollView(ui::View* contentView) {
  (void)contentView;
  // On the same three pages that take every touch, the pager may cancel their touches to scroll.
  return IsSelWhichTab == kPageMainForce || IsSelWhichTab == kPageF10 ||
         IsSelWhichTab == kPageRadar;
}

void TrendlineController::updateDataForSubPage(int pageNumber) {
  ui::noteReached("detail page", std::string(IsStockIndex(StockType, MarketType) ? "指数"
                                             : IsStockQH(StockType, MarketType)  ? "期货"
                                             : MarketType == 3                   ? "港股"
                                             : MarketType == 16                  ? "美股"
                                                                                 : "沪深") +
                                     " " + kPageTitles[std::clamp(pageNumber, 0, 5)]);
  updateTrendTitle(pageNumber);
  // The selection follows the page whose data is asked.
  IsSelWhichTab = static_cast<int16_t>(pageNumber);
  // The K-line page may show its rotation hint.
  if (pageNumber == kPageKLine) showOrientalFlagImage();
  // A chart page chosen while the device lies sideways turns to it, as a turn there would.
  if ((pageNumber == kPageTrend || pageNumber == kPageKLine) && IsShow && !IsLandscapeKline &&
      !turning_ && ui::isLandscape(ui::Device::current().orientation()))
    presentLandscape();
  // The F10 page loads its own address: nothing of another page's is asked again over it.
  if (pageNumber == kPageF10) pageRequest_.stop();
  // F10 loads once per security; turning back to it keeps the page shown.
  if (pageNumber != kPageF10 || IsFirstSelF10_redirect) {
    // Cleared, so returning to F10 for this security keeps the page it shows.
    if (pageNumber == kPageF10) IsFirstSelF10_redirect = 0;
    requestPageData(pageNumber);
  }
  if (pageNumber != kPageHK10) {
    // Leaving the HK10 page clears its seat detail.
    if (auto* hk = page<HK10PageRole>(kTagHK10Page)) hk->refreshDetailView({}, {});
  }
}

// --- rotation --------------------------------------------------------------------------------

void TrendlineController::receivedRotate(const foundation::Notification& notification) {
  (void)notification;
  const ui::DeviceOrientation o = ui::Device::current().orientation();
  // Face up, face down and unknown are not remembered as turns.
  if (ui::isLandscape(o) || o == ui::DeviceOrientation::Portrait ||
      o == ui::DeviceOrientation::PortraitUpsideDown)
    lastTurn_ = o;
  // Acts now on the device's orientation.
  followDevice();
}

std::function<void()> TrendlineController::afterTurn() {
  std::weak_ptr<TrendlineController> weak =
      std::dynamic_pointer_cast<TrendlineController>(shared_from_this());
  return [weak] {
    auto self = weak.lock();
    if (!self) return;
    // The turn's animation has ended; the device is followed again with a held turn, so a change
    // made during the animation takes effect now.
    self->turning_ = false;
    self->followDevice(true);
  };
}

// The turned chart taken away by another than the pager (a change of user ends every screen over
// it): the pager stands upright again, and the next turn shows the chart anew.
void TrendlineController::forgetLandscapeTakenAway() {
  // Only a chart shown, not turning, and no longer presented counts as taken away.
  if (IsLandscapeKline && !turning_ && presentedViewController() != landscapeKline.get())
    leaveLandscape();
}

void TrendlineController::followDevice(bool held) {
  // A turn in progress ignores further changes; afterTurn follows the device when it ends.
  if (turning_) return;
  forgetLandscapeTakenAway();
  ui::DeviceOrientation orientation = ui::Device::current().orientation();
  // Laid flat while a turn was held: the turn before counts (lying flat changes nothing).
  if (held && !ui::isLandscape(orientation) && orientation != ui::DeviceOrientation::Portrait &&
      orientation != ui::DeviceOrientation::PortraitUpsideDown)
    orientation = lastTurn_;
  auto* app = VerdanAppDelegate::sharedAppDelegate();
  switch (orientation) {
    case ui::DeviceOrientation::LandscapeLeft:
    case ui::DeviceOrientation::LandscapeRight:
      // Only a pager on screen, on the trend or K-line page, turns to the landscape chart.
      if (IsShow && (IsSelWhichTab == kPageTrend || IsSelWhichTab == kPageKLine))
        presentLandscape();
      return;
    case ui::DeviceOrientation::Portrait:
    case ui::DeviceOrientation::PortraitUpsideDown:
      // A pager covered by another screen (and not by its own landscape one) has nothing to
      // turn back from: the ticker is that screen's to show or hide.
      if (!IsShow && !IsLandscapeKline) return;
      // The turned chart leaves whatever page the pager under it has come to.
      if (IsSelWhichTab != kPageTrend && IsSelWhichTab != kPageKLine && !IsLandscapeKline) {
        if (app) app->showBottomHurricaneLamp();
        return;
      }
      // Upright on a chart page, or with the landscape chart up: it goes away.
      leaveLandscape();
      return;
    default:
      return;
  }
}

void TrendlineController::presentLandscape() {
  // Only one landscape chart is presented at a time.
  if (IsLandscapeKline) return;  // shown already: it follows a turn to the other side itself
  if (!landscapeKline) {
    // Made once by name and kept for later turns.
    landscapeKline = Extend::produceObject<ui::ViewController>("LandscapeKline");
    if (!landscapeKline) {
      foundation::logError("TrendlineController: no landscape K-line screen");
      return;
    }
    // A square frame, as wide as the portrait view is tall.
    const double side = view()->bounds().size.height;
    landscapeKline->view()->setFrame({0, 0, side, side});
    landscapeKline->setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
  }
  auto* land = landscape();
  if (!land) return;
  // The name and code are passed only when both are known.
  if (!stockNameStr.empty() && !stockCodeStr.empty())
    land->SetStockInfo(stockNameStr, stockCodeStr);
  land->setDelegate(this);
  land->setTagLocalWeightData(_weightData.data(), _weightDays);
  ui::Application::shared().setStatusBarHidden(true);
  // Flags are set before presenting, so notifications during the animation see the turn under way.
  IsLandscapeKline = 1;
  turning_ = true;
  presentModalViewController(landscapeKline, true, afterTurn());
  // Presentation refused: the flags and the status bar are set back at once, since no completion
  // will come.
  if (presentedViewController() != landscapeKline.get()) {
    // Not presented (another screen is up over the pager): nothing to wait for.
    turning_ = false;
    IsLandscapeKline = 0;
    ui::Application::shared().setStatusBarHidden(false);
    return;
  }
  // The landscape screen opens on the pager's page.
  land->changeToPage(IsSelWhichTab);
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->hiddenBottomHurricaneLamp();
}

void TrendlineController::leaveLandscape() {
  auto* land = landscape();
  // The pager takes the page the landscape screen ended on.
  if (IsLandscapeKline && land && land->getCurrentPage() != IsSelWhichTab)
    changeUIToSubPage(land->getCurrentPage());
  ui::Application::shared().setStatusBarHidden(false);
  // Decided before the flag is cleared: only a chart actually presented is dismissed and awaited.
  const bool shown = landscapeKline && IsLandscapeKline &&
                     presentedViewController() == landscapeKline.get();
  if (land && IsLandscapeKline) land->resetWeight();
  IsLandscapeKline = 0;
  if (shown) {
    turning_ = true;
    // The turn lasts until the dismissal completes.
    dismissModalViewControllerAnimated(true, afterTurn());
  }
  // The ticker returns in every case.
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->showBottomHurricaneLamp();
}
