/*
 * Implements the broker and branch choice: a form with two buttons, the list screen each button
 * pushes, and the broker information page. The form pushes a TraderSelectViewController set to
 * list type 0 (brokers) or 1 (branches of the chosen broker). The list sends its request to the
 * authentication queue, gathers the answer's packets and, when a row is tapped, reports its code
 * and name back to the form before popping itself. TraderRequestScreen is the base of the list and
 * the page: it hears "TraderTypeSelect" answers only while the screen is shown, sends on each
 * appearance, and handles failure alerts and the network indicator.
 */
#include "account/TraderSelect.h"

#include "account/AccountUi.h"
#include "core/CDataCenter.h"
#include "core/DataRequest.h"
#include "core/LoginRequests.h"
#include "core/ReceiveRecord.h"
#include "core/SendQueues.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/WhileAlive.h"
#include "shell/Extend.h"
#include "shell/ListBottom.h"
#include "shell/ScreenMetrics.h"
#include "shell/ShellAlerts.h"
#include "shell/VerdanAppDelegate.h"
#include "widgets/ScreenParts.h"
#include "widgets/StaleCheck.h"

namespace {

// One reuse identifier serves both the dequeue and the creation, so cells made here are the ones
// reused later.
constexpr char kListCell[] = "TraderSelect_TableCell";
// The information page's wanted fields: kind and content.
constexpr char kInfoFields[] = {28, 29, 0};

// The status-bar indicator goes on when a request is queued. It goes off on an answer, a failure,
// the screen leaving, or the web page finishing its load.
void NetworkActivity(bool on) {
  ui::Application::shared().setNetworkActivityIndicatorVisible(on);
}

}  // namespace

// The button is 57×40. Its image is shifted 13 points right by the insets (left 13, right −13). A
// tap gesture, not a control target, runs the action.
std::shared_ptr<ui::Button> MakeRefreshButton(std::function<void()> action) {
  auto button = ui::Button::create(gfx::Rect(0, 0, 57, 40));
  button->setImage(gfx::Image::named("右侧刷新Button.png"));
  button->setImageEdgeInsets(gfx::EdgeInsets(0, 13, 0, -13));
  button->setAdjustsImageWhenHighlighted(false);
  button->addGestureRecognizer(
      ui::TapGestureRecognizer::create([action](ui::GestureRecognizer&) { action(); }));
  return button;
}

// ---------------------------------------------------------------------------------------------
// The form

TraderTypeSelectView::TraderTypeSelectView(const gfx::Rect& frame) : ui::View(frame) {}

// The view is built before it is returned, so both buttons exist once a caller holds it.
std::shared_ptr<TraderTypeSelectView> TraderTypeSelectView::initWithFrame(const gfx::Rect& frame) {
  auto view = std::make_shared<TraderTypeSelectView>(frame);
  view->build();
  return view;
}

// The two 30-high rows sit 35 apart and span 65 points in all. y starts at half the height left
// over: with a height of 125, y is 30 and the rows sit at 30 and 65. Each button runs from x 75 to
// the right edge.
void TraderTypeSelectView::build() {
  setBackgroundColor(gfx::Color::clear());
  const double w = bounds().width();
  double y = static_cast<int>((bounds().height() - 65) / 2);
  auto row = [&](const char* caption, const char* title) {
    auto label = accountui::MakeLabel(caption, gfx::Rect(0, y, 70, 30), 15, gfx::Color::midGrey());
    addSubview(label);
    auto button = ui::Button::create(ui::ButtonType::RoundedRect, gfx::Rect(75, y, w - 75, 30));
    button->setTitle(title);
    button->setFont(gfx::Font::systemFont(15));
    button->addTarget(ui::WhileAlive(this, &TraderTypeSelectView::buttonAction),
                      ui::ControlEvent::TouchUpInside, this);
    addSubview(button);
    y += 35;
    return button;
  };
  btnQuanShang_ = row("券商名称:", kChooseBrokerTitle);
  btnYingYeBu_ = row("营 业 部:", kChooseBranchTitle);
}

// An empty name is ignored, so the button keeps its title and the code stays as it was.
void TraderTypeSelectView::setQSMC(const std::string& name, int code) {
  if (name.empty()) return;
  btnQuanShang_->setTitle(name);
  qsmc_ = name;
  qsdm_ = code;
}

void TraderTypeSelectView::setYYBMC(const std::string& name, int code) {
  if (name.empty()) return;
  btnYingYeBu_->setTitle(name);
  yybmc_ = name;
  yybdm_ = code;
}

// Only one alert is shown. A missing broker is reported before a missing branch.
bool TraderTypeSelectView::checkChosen() const {
  if (qsdm_ < 0)
    ShowMessageAlert("请选择券商！");
  else if (yybdm_ < 0)
    ShowMessageAlert("请选择营业部！");
  return qsdm_ >= 0 && yybdm_ >= 0;
}

// The form's answer is pending while busy_ returns true: no list is pushed then.
void TraderTypeSelectView::buttonAction(ui::Control& sender) {
  if (busy_ && busy_()) return;
  int listType = 0, code = 0;
  if (&sender == btnQuanShang_.get()) {
    listType = 0;
  } else if (&sender == btnYingYeBu_.get()) {
    // Branches are asked per broker, so the branch list needs a broker code. That code is passed
    // as the list's brokerCode.
    if (qsdm_ == -1) {
      ShowAlertMessage("请先选择券商！", "");
      return;
    }
    listType = 1;
    code = qsdm_;
  } else {
    return;
  }
  // Nothing is pushed if no navigation controller was set or it no longer exists.
  auto navigation = navigation_.lock();
  if (!navigation) return;
  auto list = std::make_shared<TraderSelectViewController>();
  list->setListType(listType, code);
  // The form itself receives the choice through TraderSelectViewDone.
  list->setDelegate(sharedAs<TraderSelectViewDelegate>());
  navigation->pushViewController(list, true);
}

// Choosing a different broker clears the branch title and code, because branches belong to one
// broker. This happens before setQSMC, so a different code with an empty name still clears the
// branch while keeping the old broker.
void TraderTypeSelectView::TraderSelectViewDone(TraderSelectViewController&, int code,
                                                const std::string& name, int listType) {
  if (listType == 0) {
    if (code != qsdm_) {
      btnYingYeBu_->setTitle(kChooseBranchTitle);
      yybdm_ = -1;
    }
    setQSMC(name, code);
  } else if (listType == 1) {
    setYYBMC(name, code);
  }
}

// ---------------------------------------------------------------------------------------------
// What the list and the information page share

void TraderRequestScreen::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  Extend::resizeClientViewForiOS7(*this);
  // setAsk gives the request object this screen's sendRequest, so it can send the round again
  // itself.
  live_.setAsk(ui::WhileAlive(this, &TraderRequestScreen::sendRequest));
  DeclareStaleCheck(*view(), "broker list or page", weakAs<TraderRequestScreen>(),
                    &TraderRequestScreen::live_);
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(
      MakeRefreshButton(ui::WhileAlive(this, &TraderRequestScreen::DataRefresh))));
}

void TraderRequestScreen::viewWillAppear(bool animated) {
  Extend::setNavigationBarColorForiOS7(*this);
  ui::ViewController::viewWillAppear(animated);
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->hiddenBottomHurricaneLamp();
  // Old observers are removed before adding the new one, so appearing twice never registers two
  // handlers.
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  ui::Observe(this, "TraderTypeSelect", &TraderRequestScreen::recvmsg);
  // Each appearance asks again as if the user did, so the latest error is shown anew.
  askForUser();
}

void TraderRequestScreen::viewWillDisappear(bool animated) {
  // The round is stopped and the observers are removed. A screen out of sight sends nothing more,
  // and late answers go unheard.
  NetworkActivity(false);
  live_.stop();
  ui::ViewController::viewWillDisappear(animated);
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
}

void TraderRequestScreen::askForUser() {
  // Clearing errorTold_ lets this request's failure raise an alert even if the round before
  // already showed one.
  errorTold_ = false;
  sendRequest();
}

// A success clears errorTold_, so a later failure is reported again.
void TraderRequestScreen::roundAnswered(uint16_t code) {
  NetworkActivity(false);
  errorTold_ = false;
  live_.answered(code);
  // The failure it told is over: its alert would stand over the page that recovered.
  if (auto alert = errorAlert_.lock(); alert && alert->isVisible())
    alert->dismissWithClickedButtonIndex(0, false);
  errorAlert_.reset();
}

// An unreadable answer (error null) fails the round with no alert. A repeat failure after the
// first alert shows none, until an answer or a user request clears errorTold_.
void TraderRequestScreen::roundFailed(const ReceiveRecordView* error) {
  NetworkActivity(false);
  live_.failed();
  if (!error || errorTold_) return;
  errorTold_ = true;
  const std::string text = error->errorText();
  if (!text.empty()) errorAlert_ = ShowMessageAlert(text);
}

// ---------------------------------------------------------------------------------------------
// The list screen

void TraderSelectViewController::viewDidLoad() {
  TraderRequestScreen::viewDidLoad();
  // The table is 320 wide and as high as the content area. viewDidAppear later fits it above the
  // bars.
  tableView_ = ui::TableView::create(gfx::Rect(0, 0, 320, ScreenContentHeight()));
  tableView_->setBackgroundColor(gfx::Color::white());
  ServeTable(*tableView_, *this);
  view()->addSubview(tableView_);
}

// The list ends above the tab strip (and the ticker, shown): their place is known once the
// screen is in the window.
void TraderSelectViewController::viewDidAppear(bool animated) {
  TraderRequestScreen::viewDidAppear(animated);
  if (tableView_) FitListAboveBars(*tableView_);
}

void TraderSelectViewController::viewWillAppear(bool animated) {
  // Only types 0 and 1 get a title. Any other type keeps whatever title it had.
  if (listType_ == 0) setTitle(kChooseBrokerTitle);
  if (listType_ == 1) setTitle(kChooseBranchTitle);
  TraderRequestScreen::viewWillAppear(animated);
}

// The refresh control asks again even while a request is outstanding: the new one replaces it.
void TraderSelectViewController::DataRefresh() {
  askForUser();
}

// Any type other than 0 or 1 sends nothing. The code from live_.send becomes the packet's request
// code, and recvmsg uses takes() with it to accept only this round's answer.
void TraderSelectViewController::sendRequest() {
  if (listType_ != 0 && listType_ != 1) return;
  // The list asked (a refresh asks the same: a late answer to the round before is still shown).
  live_.begin(listType_ == 0 ? std::string("brokers") : "branches of " + std::to_string(qsdm_));
  // Packets gathered for an earlier round are dropped, so they cannot mix with this round's.
  incoming_.reset();
  const uint16_t code = live_.send(GlobalDataRequest());
  uint8_t buffer[1024] = {0};
  const int n = listType_ == 0 ? MakeRequest_TraderList(0, code, kTraderListPageId, buffer,
                                                        sizeof buffer)
                               : MakeRequest_41(0, code, kTraderListPageId, qsdm_, buffer,
                                                sizeof buffer);
  // A request that cannot be built stops the round, so nothing waits for an answer that will never
  // come.
  if (n <= 0) {
    foundation::logError("!!!!!!!trader list: the request for list %d could not be built",
                         listType_);
    live_.stop();
    return;
  }
  NetworkActivity(true);
  PushRenZhengQueue(buffer, n);
}

void TraderSelectViewController::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView view;
  if (!ReceiveRecordView::From(notification, view)) return;
  // Only this list's kind, and only the packets of its latest request.
  const uint8_t child = listType_ == 0 ? LoginChild::kTraderList : LoginChild::kTraderBranches;
  if (!view.isPacket(kMainTypeLogin, child) || !live_.takes(view.requestCode())) return;
  // An error answer drops the partial gathering and reports the server's text through roundFailed.
  if (view.header.isError()) {
    incoming_.reset();
    roundFailed(&view);
    return;
  }
  // More and Stray wait for further packets. Broken fails the round with no alert text. Only Whole
  // goes on.
  switch (incoming_.add(view)) {
    case accountui::PacketGather::Step::More:
    case accountui::PacketGather::Step::Stray:
      return;
    case accountui::PacketGather::Step::Broken:
      foundation::logError("!!!!!!!trader list: answer %u came incomplete or unreadable",
                           view.requestCode());
      roundFailed(nullptr);
      return;
    case accountui::PacketGather::Step::Whole:
      break;
  }
  // The shown list is replaced only here. A broken or failed round leaves the previous list on
  // screen.
  listDBF_.CopyFrom(incoming_.table(), 0, -1);
  roundAnswered(view.requestCode());
  if (tableView_) tableView_->reloadData();
}

// Brokers show field 20 and branches field 23. A row out of range gives "".
std::string TraderSelectViewController::rowText(int row) {
  if (row < 0 || row >= listDBF_.GetRecordNum()) return {};
  listDBF_.Seek(row);
  return listDBF_.GetNSString(listType_ == 0 ? 20 : 23);
}

int TraderSelectViewController::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return listDBF_.GetRecordNum();
}

std::shared_ptr<ui::TableViewCell> TraderSelectViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifier(kListCell);
  if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Value1, kListCell);
  cell->textLabel()->setText(rowText(path.row));
  return cell;
}

double TraderSelectViewController::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                    const ui::IndexPath&) {
  return 40;
}

// The code comes from field 22 for brokers or 25 for branches, and the name from the same fields
// rowText shows.
void TraderSelectViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&,
                                                                  const ui::IndexPath& path) {
  auto delegate = delegate_.lock();
  if (delegate && path.row >= 0 && path.row < listDBF_.GetRecordNum()) {
    listDBF_.Seek(path.row);
    const int code = listDBF_.GetInt(listType_ == 0 ? 22 : 25);
    const std::string name = listDBF_.GetNSString(listType_ == 0 ? 20 : 23);
    delegate->TraderSelectViewDone(*this, code, name, listType_);
  }
  // The list pops even when no delegate remains or the row is out of range.
  if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// ---------------------------------------------------------------------------------------------
// The information page

ui::WebView* TraderInfoController::webView() {
  // The web view is found by its tag. The result is null before the view loads, so no view is
  // loaded just to ask.
  return isViewLoaded() ? dynamic_cast<ui::WebView*>(view()->viewWithTag(kTraderInfoWebTag))
                        : nullptr;
}

void TraderInfoController::viewDidLoad() {
  TraderRequestScreen::viewDidLoad();
  auto web = ui::WebView::create(gfx::Rect(0, 0, 320, ScreenContentHeight()));
  web->setBackgroundColor(gfx::Color::black());
  web->setDelegate(sharedAs<ui::WebViewDelegate>());
  web->setTag(kTraderInfoWebTag);
  view()->addSubview(web);
}

void TraderInfoController::viewDidAppear(bool animated) {
  TraderRequestScreen::viewDidAppear(animated);
  if (ui::WebView* web = webView()) FitListAboveBars(*web);
}

void TraderInfoController::viewWillAppear(bool animated) {
  // The title is the branch name stored in the data center.
  setTitle(GetDataCenter().GetYYB());
  TraderRequestScreen::viewWillAppear(animated);
}

// A refresh while the page's request is outstanding sends nothing; the page asks again by itself
// when that request fails.
void TraderInfoController::DataRefresh() {
  if (live_.active() && !live_.current()) return;
  askForUser();
}

// The page is asked for the trader codes stored in the data center. kInfoFields names fields 28
// and 29, which recvmsg reads back.
void TraderInfoController::sendRequest() {
  live_.begin("page of " + std::to_string(GetDataCenter().GetTraderCode()) + "/" +
              std::to_string(GetDataCenter().GetTraderCode2()));
  const uint16_t code = live_.send(GlobalDataRequest());
  uint8_t buffer[1024] = {0};
  const int n = MakeRequest_42(0, code, kTraderInfoPageId, GetDataCenter().GetTraderCode(),
                               GetDataCenter().GetTraderCode2(), buffer, sizeof buffer,
                               kInfoFields);
  if (n <= 0) {
    foundation::logError("!!!!!!!trader info: the request could not be built");
    live_.stop();
    return;
  }
  NetworkActivity(true);
  PushRenZhengQueue(buffer, n);
}

void TraderInfoController::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView view;
  if (!ReceiveRecordView::From(notification, view)) return;
  // Only the answer to the page's latest request: an earlier one may be another broker's.
  if (!view.isPacket(kMainTypeLogin, LoginChild::kTraderInfo) ||
      !live_.takes(view.requestCode()))
    return;
  if (view.header.isError()) {
    roundFailed(&view);
    return;
  }
  MDBF table;
  // A body that fails to parse fails the round. An empty body counts as answered, with an empty
  // table.
  if (table.Parse(view.body, view.bodyLen) < 0 && view.bodyLen > 0) {
    foundation::logError("!!!!!!!trader info: answer %u is unreadable", view.requestCode());
    roundFailed(nullptr);
    return;
  }
  roundAnswered(view.requestCode());
  // Field reads use the first record when there is one.
  if (table.GetRecordNum() > 0) table.Seek(0);
  ui::WebView* web = webView();
  if (!web) return;
  const std::string content = table.GetNSString(29);
  // Kind 1 means the content is a link to load, and the indicator stays on until the load
  // finishes. Any other kind is shown as HTML directly.
  if (table.GetInt(28) == 1) {
    NetworkActivity(true);
    web->loadRequest(content);
  } else {
    web->loadHTMLString(content);
  }
}

// This turns off the indicator that a kind-1 page turned on.
void TraderInfoController::webViewDidFinishLoad(ui::WebView&) {
  NetworkActivity(false);
}
