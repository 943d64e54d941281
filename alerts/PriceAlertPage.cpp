/*
 * Price-alert replies arrive as "PriceNotification" posts; ReadPriceAlertReply and takeReply let
 * through only packets for this page that the waiting box still expects, and show error text
 * themselves. Each code sent is recorded with its QSID in RenewedSessionRequests, so a refusal of
 * a request sent under a session renewed since is quietly sent again under the same box. List
 * pages observe "relogin" for their whole life, but the reply observer only while shown. On each
 * appearance a page drops rows of another login before asking for its list again.
 */
#include "alerts/PriceAlertPage.h"

#include <string>

#include "core/CSocket.h"
#include "core/CoreState.h"
#include "core/MDBF.h"
#include "core/NetworkThreads.h"
#include "core/PriceAlertReplies.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/WhileAlive.h"
#include "shell/Extend.h"
#include "shell/ListBottom.h"
#include "shell/ScreenMetrics.h"
#include "shell/ShellAlerts.h"
#include "widgets/ScreenParts.h"
#include "widgets/TableCell.h"

bool ReadPriceAlertReply(const foundation::Notification& notification, uint8_t pageId,
                         ReceiveRecordView& reply) {
  // Both the main type and the page id must match, so another screen's replies are ignored.
  if (!ReceiveRecordView::From(notification, reply) || reply.status != kReceiveStatusPacket)
    return false;
  return reply.header.MainType == kMainTypePriceAlert && reply.header.PageID == pageId;
}

void ShowReplyError(const ReceiveRecordView& reply) {
  const std::u16string text = foundation::utf8ToUtf16(reply.errorText());
  ShowUnicharAlert(text.c_str(), static_cast<int>(text.size()));
}

void PriceAlertRequestTimedOut(RequestWaiter& waiter, uint16_t code) {
  // Code 0 means no request to withdraw; a request already sent is left as it is.
  if (code != 0 && WithdrawQueuedRequest(code) > 0)
    foundation::logInfo("price alert: request %u never sent, withdrawn after its time-out", code);
  GetCoreSocket(CoreConnection::PriceAlert).Close();
  waiter.timedOut();
}

PriceAlertScreen::~PriceAlertScreen() {
  removeLoginObserver();
  if (_tableView) {
    _tableView->setDataSource({});
    _tableView->setDelegate({});
  }
}

PriceAlertPage::~PriceAlertPage() {
  // Only the relogin observer is removed here; the base destructor removes the reply observer.
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this, "relogin");
}

void PriceAlertPage::addTableAndWaitingBox() {
  // Observed while the page lives: a page under another screen holds its rows too.
  ui::Observe(this, "relogin", &PriceAlertPage::loginChanged);
  _tableView = ui::TableView::create(gfx::Rect(0, 0, 320, ScreenContentHeight()));
  ServeTable(*_tableView, *this);
  _tableView->setBackgroundColor(gfx::Color::clear());
  _tableView->setSeparatorColor(gfx::Color::clear());
  view()->addSubview(_tableView);
  addWaitingBox(200);
}

void PriceAlertScreen::addWaitingBox(double top) {
  waiter_.attach(*view(), RequestWaiter::BoxFrame(top), weakAs<::AlertViewDelegate>());
}

void PriceAlertPage::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  Extend::setNavigationBarColorForiOS7(*this);
  if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
  addLoginObserver();
  // Runs before requestList, so awaited codes of a previous login are cleared before the new
  // request is recorded.
  forgetAnotherLogin();
  requestList();
}

// The table ends above the tab strip (and the ticker, shown): their place is known once the
// page is in the window.
void PriceAlertPage::viewDidAppear(bool animated) {
  PriceAlertScreen::viewDidAppear(animated);
  if (_tableView) FitListAboveBars(*_tableView);
}

bool PriceAlertPage::forgetAnotherLogin() {
  const std::string login = GetSessionUserName();
  if (login == rowsUser_) return false;
  rowsUser_ = login;
  clearAwaited();
  waiter_.hide();
  forgetRows();
  return true;
}

void PriceAlertPage::loginChanged() {
  // A page out of the window asks nothing now; its next viewWillAppear asks.
  if (forgetAnotherLogin() && isViewLoaded() && view()->window()) requestList();
}

void PriceAlertPage::viewDidDisappear(bool animated) {
  ui::ViewController::viewDidDisappear(animated);
  // The relogin observer stays, so a hidden page still drops another user's rows.
  removeLoginObserver();
}

void RenewedSessionRequests::sent(uint16_t code) {
  sent_[next_] = {code, GetQSID()};
  // The ring holds 8 entries: the ninth send overwrites the first, and next_ wraps from 7 to 0.
  next_ = (next_ + 1) % sent_.size();
  ++sentCount_;
}

bool RenewedSessionRequests::askedAgain(const ReceiveRecordView& reply, RequestWaiter& waiter,
                                        const std::function<void()>& askAgain) {
  // The asking_ check stops a refusal that arrives while askAgain runs from being asked again in
  // turn.
  if (!reply.header.isError() || asking_ || !IsUserSession()) return false;
  const uint16_t code = reply.requestCode();
  const std::string qsid = GetQSID();
  bool renewed = false;
  for (auto& [sentCode, sentQsid] : sent_) {
    if (sentCode != code || sentQsid.empty()) continue;
    // Only the first entry with this code counts, and it is zeroed, so one request is asked again
    // at most once.
    renewed = sentQsid != qsid;
    sentCode = 0;
    break;
  }
  if (!renewed) return false;
  foundation::logInfo("price alert: request %u refused for a session since renewed: asked again",
                      code);
  const int before = sentCount_;
  // The time-out is restarted before askAgain, which keeps the box shown for the new request.
  waiter.restartTimeOut();
  asking_ = true;
  askAgain();
  asking_ = false;
  // An unchanged count means askAgain sent nothing; for example, queryAuthority returns while the
  // session is not settled. The box then goes.
  if (sentCount_ == before) waiter.hide();
  return true;
}

bool PriceAlertScreen::beginRequest() {
  // A re-ask goes out under the box already shown, so waiter_.begin is skipped; it would refuse
  // while a request is under way.
  if (sessions_.asking()) return true;
  return waiter_.begin();
}

bool PriceAlertScreen::askedAgainForRenewedSession(const ReceiveRecordView& reply) {
  const int* awaited = pending_.find(reply.requestCode());
  if (!awaited) return false;
  const int slot = *awaited;
  // The slot is copied before forget, so the lambda still knows it; forgetting first lets sendFor
  // record a fresh code for it.
  return sessions_.askedAgain(reply, waiter_, [&] {
    pending_.forget(slot);
    askAgain(slot);
  });
}

void PriceAlertScreen::handleTimeoutRequest() {
  PriceAlertRequestTimedOut(waiter_, lastSent_);
}

bool PriceAlertScreen::takeReply(const foundation::Notification& notification, uint8_t pageId,
                                 ReceiveRecordView& reply) {
  if (!ReadPriceAlertReply(notification, pageId, reply)) return false;
  if (!waiter_.takes(reply.requestCode())) return false;
  if (reply.header.isError()) {
    // False even when asked again: the new request's reply is the one the caller handles.
    if (askedAgainForRenewedSession(reply)) return false;
    waiter_.failed();
    ShowReplyError(reply);
    return false;
  }
  // A list in several packets keeps the box until its last.
  const PacketHeader& h = reply.header;
  // A list sent in 3 packets keeps the box until the third, which carries the last-part mark.
  if (h.isLastPart()) waiter_.end();
  return true;
}

void PriceAlertScreen::showAnswer(const ReceiveRecordView& reply) {
  MDBF answer;
  answer.Parse(reply.body, reply.bodyLen);
  ShowAlert(answer.GetNSString(15), "", {"确定"}, 0, sharedAs<ui::AlertViewDelegate>());
}

std::shared_ptr<ui::BarButtonItem> PriceAlertToolBarItem(
    const std::string& title, std::function<void()> action,
    std::shared_ptr<ui::BarButtonItem>* inner) {
  auto button =
      ui::BarButtonItem::withTitle(title, ui::BarButtonItemStyle::Bordered,
                                   [action = std::move(action)](ui::BarButtonItem&) { action(); });
  // *inner receives the button inside the tool bar, not the returned wrapping item.
  if (inner) *inner = button;
  auto toolbar = MyToolBar::initWithFrame(gfx::Rect(0, 0, 50, 44));
  toolbar->setItems({button});
  auto outer = ui::BarButtonItem::withCustomView(toolbar);
  outer->setStyle(ui::BarButtonItemStyle::Bordered);
  return outer;
}

void PriceAlertScreen::addLoginObserver() {
  // Removing first keeps repeated appearances from registering twice.
  removeLoginObserver();
  ui::Observe(this, "PriceNotification", &PriceAlertScreen::recvmsg);
  observing_ = true;
}

void PriceAlertScreen::removeLoginObserver() {
  if (!observing_) return;
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this, "PriceNotification");
  observing_ = false;
}
