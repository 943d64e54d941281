/*
 * Shows one information item at a time (title, date, time and its text) and fetches the item's
 * text from the quote server; previous and next buttons step through the items a source supplies.
 * updateCurrentView fills the title labels from the source record, then calls requestInfoContent.
 * That names the item in live_, sends the request through the subclass's sendContentRequest and
 * expects the returned code. recvmsg is observed only between viewWillAppear and
 * viewWillDisappear; it takes only replies of this page's child type that live_ accepts, decodes
 * the text and passes it to refreshControlContent. bodyText_ and bodyTitle_ record what was last
 * shown, so a screen invariant can report text shown under another item's title.
 */
#include "alerts/InfoArticlePage.h"

#include <cstdlib>

#include "alerts/InfoTime.h"
#include "alerts/RadarView.h"
#include "core/DataRequest.h"
#include "core/InfoRequests.h"
#include "core/MDBF.h"
#include "core/PacketHeader.h"
#include "core/ReceiveRecord.h"
#include "core/SendQueues.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WhileAlive.h"
#include "shell/Extend.h"
#include "shell/ScreenMetrics.h"
#include "shell/VerdanAppDelegate.h"
#include "widgets/ScreenParts.h"
#include "widgets/StaleCheck.h"

namespace {

// Shows or hides the application-wide network activity sign: on when a text request goes out, off
// on its answer or when the page leaves the screen.
void Indicator(bool on) {
  ui::Application::shared().setNetworkActivityIndicatorVisible(on);
}

// Builds a bar button from three images derived from one base name: "btn2_left" gives
// btn2_left.png (normal), btn2_left_h.png (highlighted) and btn2_left_dis.png (disabled). Each
// image is stretchable with leftCap as its left cap width.
std::shared_ptr<ui::Button> StepButton(const gfx::Rect& frame, const char* image, int leftCap,
                                       int tag) {
  auto button = ui::Button::create(frame);
  const std::string base(image);
  button->setBackgroundImage(gfx::Image::named(base + ".png").stretchable(leftCap, 0),
                             ui::ControlState::Normal);
  button->setBackgroundImage(gfx::Image::named(base + "_h.png").stretchable(leftCap, 0),
                             ui::ControlState::Highlighted);
  button->setBackgroundImage(gfx::Image::named(base + "_dis.png").stretchable(leftCap, 0),
                             ui::ControlState::Disabled);
  button->setTitleColor(gfx::Color::white());
  button->setFont(gfx::Font::boldSystemFont(14));
  button->setTag(tag);
  return button;
}

}  // namespace

// notificationName is the name recvmsg is observed under, and childType is the only reply child
// type recvmsg accepts.
InfoArticlePage::InfoArticlePage(std::string pageTitle, std::string notificationName,
                                 uint8_t childType)
    : pageTitle_(std::move(pageTitle)),
      notificationName_(std::move(notificationName)),
      childType_(childType) {}

void InfoArticlePage::loadView() {
  // The page's own layout: title over date and time, the text below.
  auto view = ui::View::create(ui::Screen::main().applicationFrame());
  setView(view);

  auto title =
      MakeClearLabel(gfx::Rect(8, 6, 304, 44), gfx::Font::boldSystemFont(17), gfx::Color::white());
  title->setTag(kTitleTag);
  title->setNumberOfLines(2);
  title->setLineBreakMode(gfx::LineBreakMode::WordWrap);
  view->addSubview(title);

  // The date sits at x 8 and the time at x 162, each 150 wide, in the row under the two-line
  // title.
  for (auto [tag, x] : {std::pair{kDateTag, 8.0}, std::pair{kTimeTag, 162.0}}) {
    auto label = MakeClearLabel(gfx::Rect(x, 52, 150, 20), gfx::Font::boldSystemFont(13),
                                gfx::Color::orange());
    label->setTag(tag);
    view->addSubview(label);
  }

  auto content = ui::TextView::create(gfx::Rect(4, 78, 312, 200));
  content->setTag(kContentTag);
  content->setBackgroundColor(gfx::Color::clear());
  content->setTextColor(gfx::Color::white());
  content->setFont(gfx::Font::systemFont(15));
  content->setEditable(false);
  view->addSubview(content);
}

void InfoArticlePage::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  Extend::resizeClientViewForiOS7(*this);
  view()->setBackgroundColor(gfx::Color::black());
  setTitle(pageTitle_);
  Extend::setNavigationBarColorForiOS7(*this);
  navigationItem().setBackBarButtonItem(
      ui::BarButtonItem::withTitle("返回", ui::BarButtonItemStyle::Bordered));

  _prepButton = StepButton(gfx::Rect(0, 7, 50, 30), "btn2_left", 0, kPreviousTag);
  _prepButton->addTarget(ui::WhileAlive(this, &InfoArticlePage::preButton),
                         ui::ControlEvent::TouchUpInside, this);
  _nextButton = StepButton(gfx::Rect(51, 7, 50, 30), "btn2_right", 10, kNextTag);
  _nextButton->addTarget(ui::WhileAlive(this, &InfoArticlePage::nextButton),
                         ui::ControlEvent::TouchUpInside, this);
  // The holder is 105 wide and holds the two 50-wide buttons at x 0 and x 51.
  auto holder = ui::View::create(gfx::Rect(0, 0, 105, 44));
  holder->addSubview(_prepButton);
  holder->addSubview(_nextButton);
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(holder));

  // The check reports bodyMismatch's text; an empty string, which also comes back once the page is
  // gone, means nothing is wrong.
  ui::addScreenInvariant(*view(), "article", [weak = weakAs<InfoArticlePage>()] {
    auto self = weak.lock();
    return self ? self->bodyMismatch() : std::string();
  });
  DeclareStaleCheck(*view(), pageTitle_, weakAs<InfoArticlePage>(), &InfoArticlePage::live_);

  // The text fills the screen down to the tab bar and the ticker.
  if (ui::View* content = view()->viewWithTag(kContentTag)) {
    gfx::Rect f = content->frame();
    // The height runs from the text's top down to 28 above the content height. With a content
    // height of 416 and the top at 78, it is 416 - 28 - 78 = 310.
    f.size.height = ScreenContentHeight() - 28 - f.y();
    content->setFrame(f);
  }
}

void InfoArticlePage::observe() {
  // Removing every observer of this page first keeps repeated appearances from registering recvmsg
  // twice.
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  ui::Observe(this, notificationName_, &InfoArticlePage::recvmsg);
}

void InfoArticlePage::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false);
  observe();
  // Back in sight without the text of the item shown: asked again.
  if (!live_.current() && !askedRecord_.isNull()) askAgain();
}

void InfoArticlePage::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->showBottomHurricaneLamp();
}

void InfoArticlePage::viewWillDisappear(bool animated) {
  Indicator(false);
  // Stopping live_ and dropping the observer means answers that arrive after the page has left are
  // not taken; viewWillAppear asks again.
  live_.stop();
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  ui::ViewController::viewWillDisappear(animated);
}

ui::Label* InfoArticlePage::labelWithTag(int tag) {
  return dynamic_cast<ui::Label*>(view()->viewWithTag(tag));
}

ui::TextView* InfoArticlePage::contentView() {
  return dynamic_cast<ui::TextView*>(view()->viewWithTag(kContentTag));
}

// The index is stored even when the source gives no record. In that case the labels keep their old
// texts, but the buttons are still updated for the new index.
void InfoArticlePage::updateCurrentView(int index) {
  _nCurrentRecord = index;
  bool answers = false;
  const foundation::Value record = sourceRecord(index, answers);
  if (answers && !record.isNull()) {
    // The text shown belongs to the item left: it goes with its title, and only the answer to
    // this item's request brings the next one.
    clearBody();
    if (auto* label = labelWithTag(kTitleTag)) label->setText(record["title"].asString());
    if (auto* label = labelWithTag(kDateTag)) label->setText(record["date"].asString());
    if (auto* label = labelWithTag(kTimeTag)) label->setText(record["time"].asString());
    requestInfoContent(record);
  }
  updateButtonState();
}

void InfoArticlePage::requestInfoContent(const foundation::Value& record) {
  if (record.isNull()) return;
  // The old decoded text is dropped, and the title and record are kept so that askAgain and
  // bodyMismatch refer to this item.
  _infoContent = InfoText();
  askedTitle_ = record["title"].asString();
  askedRecord_ = record;
  live_.setAsk(ui::WhileAlive(this, &InfoArticlePage::askAgain));
  // Named by the item, its text asked again (back in sight before it came) still takes the late
  // answer of the request before; another item's takes none of it.
  std::string item = askedTitle_;
  // The key joins the title, partID, additional and Node with newlines: title "A", partID "3" and
  // the other two empty give "A\n3\n\n".
  for (const char* key : {"partID", "additional", "Node"}) item += '\n' + record[key].asString();
  live_.begin(std::move(item));
  _mRequestFlagCode = sendContentRequest(record);
  // A negative code means the request could not be built or sent. live_ is told it failed, and the
  // activity sign stays off.
  if (_mRequestFlagCode < 0) {
    live_.failed();
    return;
  }
  live_.expect(static_cast<uint16_t>(_mRequestFlagCode));
  Indicator(true);
}

void InfoArticlePage::askAgain() {
  requestInfoContent(askedRecord_);
}

void InfoArticlePage::updateButtonState() {
  // Touching view() loads the page, and its viewDidLoad creates the buttons, so the states can be
  // set even before the page is on screen.
  if (!_prepButton) (void)view();
  const int total = sourceTotal();
  if (_prepButton) _prepButton->setEnabled(_nCurrentRecord != 0);
  // With 5 items, index 0 disables previous and index 4 disables next. With no items, next is
  // always disabled.
  if (_nextButton) _nextButton->setEnabled(_nCurrentRecord < total - 1);
}

void InfoArticlePage::preButton() {
  updateCurrentView(_nCurrentRecord - 1);
}

void InfoArticlePage::nextButton() {
  updateCurrentView(_nCurrentRecord + 1);
}

void InfoArticlePage::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView reply;
  if (!ReceiveRecordView::From(notification, reply)) return;
  if (reply.status != kReceiveStatusPacket || reply.header.MainType != kMainTypeQuote) return;
  // Only the answer to the latest request for the item shown: an earlier item's comes late.
  // The activity sign stays up until then, whatever else the connection brings (pushes).
  if (reply.header.ChildType != childType_ || !live_.takes(reply.requestCode())) return;
  Indicator(false);
  if (reply.header.isError()) {
    // The page stays as it was (the title without a text) and asks again.
    live_.failed();
    return;
  }
  // The request counts as answered and no request is left open, so later copies of this answer are
  // not taken as new.
  live_.answered(reply.requestCode());
  _mRequestFlagCode = -1;
  _infoContent = ReadInfoText(reply.body, reply.bodyLen);
  refreshControlContent();
}

void InfoArticlePage::clearBody() {
  // The shown text and its record are cleared together, so bodyMismatch never compares the emptied
  // view against the previous item's text.
  _infoContent = InfoText();
  bodyTitle_.clear();
  bodyText_.clear();
  if (auto* content = contentView()) content->setText("");
}

std::string InfoArticlePage::bodyMismatch() {
  auto* content = isViewLoaded() ? contentView() : nullptr;
  auto* title = isViewLoaded() ? labelWithTag(kTitleTag) : nullptr;
  // A page that is not loaded, or that shows no text, has nothing to check.
  if (!content || !title || content->text().empty()) return {};
  if (content->text() != bodyText_)
    return "the text shown is no answer of this page's (under '" + title->text() + "')";
  if (bodyTitle_ != title->text())
    return "the text of '" + bodyTitle_ + "' is shown under the title '" + title->text() + "'";
  return {};
}

void InfoArticlePage::refreshControlContent() {
  // A reply without a record keeps the list's texts.
  if (!_infoContent.found) return;
  if (auto* label = labelWithTag(kDateTag))
    label->setText(InfoDateText(_infoContent.date));
  if (auto* label = labelWithTag(kTimeTag))
    label->setText(InfoTimeText(_infoContent.time));
  if (auto* content = contentView()) {
    // The font is set again before the text, so every answer is shown in the same 15-point system
    // font.
    content->setFont(gfx::Font::systemFont(15));
    content->setText(_infoContent.text);
    bodyText_ = _infoContent.text;
    // The text is credited to the title that was asked for, which updateCurrentView also put on
    // the title label.
    bodyTitle_ = askedTitle_;
    foundation::logVerbose("information text of %zu bytes shown", _infoContent.text.size());
  }
}

// --- CDetailInfoController ---

CDetailInfoController::CDetailInfoController()
    : SourcedArticlePage("证券头条", "MainPageCellContent", QuoteChild::kInfoContent) {}

int CDetailInfoController::sendContentRequest(const foundation::Value& record) {
  // atoi reads a partID that is not a number as 0. An empty additional is sent as a null pointer
  // rather than an empty string.
  const int partId = std::atoi(record["partID"].asString().c_str());
  const std::string additional = record["additional"].asString();
  const uint16_t code = NextRequestCode(GlobalDataRequest());
  // Any nonzero result from building the request is reported as -1, which requestInfoContent
  // treats as a failed send.
  if (MakeRequest_InfoContent(GlobalDataRequest(), 0, code, partId,
                              additional.empty() ? nullptr : additional.c_str()) != 0)
    return -1;
  return code;
}

// --- CRadarDetailInfoController ---

CRadarDetailInfoController::CRadarDetailInfoController()
    : SourcedArticlePage("详细信息", "RadarCellContent", QuoteChild::kRadar) {}

int CRadarDetailInfoController::sendContentRequest(const foundation::Value& record) {
  // Node is read as a base-10 64-bit id; strtoll reads a Node with no leading digits as 0. The
  // request is sent under this controller's name, and a false result becomes -1.
  const int64_t id = std::strtoll(record["Node"].asString().c_str(), nullptr, 10);
  const uint16_t code = NextRequestCode(GlobalDataRequest());
  return SendRadarTextRequest(id, 0, code, "CRadarDetailInfoController") ? code : -1;
}
