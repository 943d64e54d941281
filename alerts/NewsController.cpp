#include "alerts/NewsController.h"

#include <algorithm>

#include "platform/foundation/NotificationCenter.h"
#include "shell/ListBottom.h"
#include "shell/VerdanAppDelegate.h"

#include "core/CDataIP.h"
#include "core/CoreConfig.h"
#include "core/MIniFile.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WhileAlive.h"
#include "widgets/LoadFailureNotice.h"

std::string NewsController::NewsPageAddress() {
  CDataIP* servers = GetServerList(kServerListInfo);
  char address[CDataIP::kAddressSize] = {};
  if (!servers || servers->GetCount() < 1 || servers->GetIP(0, address, sizeof address) == 0)
    return {};
  std::string host(address);
  host = host.substr(0, host.find('|'));
  host = host.substr(0, host.find(':'));
  if (host.empty()) return {};
  const int port = GetMainConfig().GetInt("info", "news_port", kDefaultPort);
  return "http://" + host + ":" + std::to_string(port) + kPagePath;
}

void NewsController::loadView() {
  setView(ui::View::create(ui::Screen::main().applicationFrame()));
}

void NewsController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  Extend::resizeClientViewForiOS7(*this);
  view()->setBackgroundColor(gfx::Color::black());
  // The title bar names the page: More opens it with a blank left item and nothing else.
  setTitle(kTitle);

  // As high as the screen leaves it (the page's 414 points reached under the tab bar, where its
  // last rows could not be scrolled into view).
  auto web = ui::WebView::create(gfx::Rect(0, 0, 320, view()->bounds().height()));
  web->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  web->setBackgroundColor(gfx::Color::black());
  web->setDelegate(weakAs<ui::WebViewDelegate>());
  web->setTag(kWebViewTag);
  view()->addSubview(web);
  const std::string address = NewsPageAddress();
  if (address.empty()) foundation::logError("!!!!!!!NewsController: no information server");
  address_ = address;
  web->loadRequest(address);

  notice_ = MakeLoadFailureNotice(gfx::Rect(20, 40, 280, 44), kFailedText);
  view()->addSubview(notice_);

  backButton_ = ui::Button::create(gfx::Rect(0, view()->frame().height() - 100, 50, 50));
  // 100 points above the bottom of the view, wherever its container puts that.
  backButton_->setAutoresizingMask(ui::Autoresizing::FlexibleTopMargin);
  backButton_->setAlpha(0.5);
  backButton_->setBackgroundImage(gfx::Image::named("arrow_left.png").stretchable(0, 0));
  backButton_->setTitleColor(gfx::Color::midGrey(), ui::ControlState::Normal);
  backButton_->setTitleColor(gfx::Color::midGrey(), ui::ControlState::Highlighted);
  backButton_->setFont(gfx::Font::boldSystemFont(15));
  if (auto* label = backButton_->titleLabel()) {
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setLineBreakMode(gfx::LineBreakMode::WordWrap);
  }
  backButton_->addTarget(ui::WhileAlive(this, &NewsController::toggleButton),
                         ui::ControlEvent::TouchUpInside, this);
  // Shown only while there is a page to go back to: on the first page it would lie over the
  // list's rows for nothing.
  backButton_->setHidden(true);
  view()->addSubview(backButton_);
  ui::Application::shared().setNetworkActivityIndicatorVisible(true);
}

void NewsController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  fitAboveTicker();
  // The ticker shown again after the page appeared (a screen above it gone).
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, kTickerShownNotification, [weak = weakAs<NewsController>()](const foundation::Notification&) {
        if (auto self = weak.lock()) self->fitAboveTicker();
      });
}

void NewsController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
}

void NewsController::fitAboveTicker() {
  ui::WebView* web = webView();
  if (!web || !isViewLoaded()) return;
  const double bottom = ListBottomAbove(*view());
  web->setFrame(gfx::Rect(0, 0, view()->bounds().width(), bottom));
}

void NewsController::showBackButtonByHistory() {
  if (!backButton_) return;
  ui::WebView* web = webView();
  backButton_->setHidden(!web || !web->canGoBack());
  if (!backButton_->isHidden()) view()->bringSubviewToFront(backButton_.get());
}

ui::WebView* NewsController::webView() {
  return dynamic_cast<ui::WebView*>(view()->viewWithTag(kWebViewTag));
}

void NewsController::toggleButton() {
  if (auto* web = webView()) web->goBack();
}

void NewsController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // A page that failed while the screen was away is asked again as it comes back.
  if (loadFailed_ && !retryTimer_) retryLoad();
}

void NewsController::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  cancelRetry();
}

bool NewsController::webViewShouldStartLoadWithRequest(ui::WebView&, const std::string& url,
                                                       ui::WebViewNavigationType) {
  address_ = url;
  return true;
}

// A link followed shows the network sign too, as the first load does, until it ends either way.
void NewsController::webViewDidStartLoad(ui::WebView&) {
  ui::Application::shared().setNetworkActivityIndicatorVisible(true);
}

void NewsController::webViewDidFinishLoad(ui::WebView&) {
  ui::Application::shared().setNetworkActivityIndicatorVisible(false);
  loadFailed_ = false;
  retryDelay_ = 0;
  cancelRetry();
  if (notice_) notice_->setHidden(true);
  if (auto* web = webView()) web->setHidden(false);
  showBackButtonByHistory();
}

void NewsController::webViewDidFailLoadWithError(ui::WebView&, const ui::WebError& error) {
  foundation::logInfo("NewsController: load failed (%d)", error.code);
  ui::Application::shared().setNetworkActivityIndicatorVisible(false);
  showBackButtonByHistory();
  // A load replaced by a newer one is no failure: the newer one reports for itself.
  if (error.code == ui::WebErrorCode::Cancelled) return;
  // The page says so instead of staying blank, and asks again until the server answers; a
  // failure that asking again would not mend is told as such, and nothing is promised.
  loadFailed_ = true;
  const bool again = ui::webErrorPasses(error);
  if (notice_) {
    notice_->setText(again ? kFailedText : kUnavailableText);
    notice_->setHidden(false);
    view()->bringSubviewToFront(notice_.get());
  }
  // The page kept from before (a link that failed) is not what the notice speaks of: its rows
  // would stand half covered around it. It comes back with the next page loaded (the link asked
  // again, or the way back).
  if (auto* web = webView()) web->setHidden(true);
  if (again)
    scheduleRetry();
  else
    cancelRetry();
}

void NewsController::scheduleRetry() {
  cancelRetry();
  if (!view()->window()) return;  // asked again when the screen comes back
  retryDelay_ = retryDelay_ <= 0 ? kRetryShortest : std::min(2 * retryDelay_, kRetryLongest);
  retryTimer_ =
      foundation::performAfter(retryDelay_, ui::WhileAlive(this, &NewsController::retryLoad));
}

void NewsController::retryLoad() {
  retryTimer_.reset();
  auto* web = webView();
  if (!web || !loadFailed_) return;
  ++retries_;
  foundation::logInfo("NewsController: loading the page again");
  ui::Application::shared().setNetworkActivityIndicatorVisible(true);
  web->loadRequest(address_.empty() ? NewsPageAddress() : address_);
}

void NewsController::cancelRetry() {
  if (retryTimer_) retryTimer_->invalidate();
  retryTimer_.reset();
}
