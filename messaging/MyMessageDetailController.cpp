/*
 * Shows one message of the centre, received or sent, picked by row from a delegate that supplies
 * the message and the total count, with previous and next stepping and a tool bar to reply,
 * forward or call the sender. updateCurrentView pulls the row's record into message_, fills the
 * tagged labels and body, and lays the date, buttons and body out under a title of any height. For
 * a type 7 message, a permission request, it parses the goldcode into market and code, asks for
 * the stock's name and adds it to the body when recvStockData sees the quote answer. Granting
 * sends a request that waiter_ and _nRequestCode track; refusing opens a compose sheet; either way
 * updateTaskStatusToDone marks the task done in the delegate and in message_. Observers are added
 * on each viewWillAppear and removed on viewDidDisappear, and user_, taken at viewDidLoad, lets
 * the screen leave once another session has begun.
 */
#include "messaging/MyMessageDetailController.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/ByteOrder.h"
#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/InfoRequests.h"
#include "core/MessageRequests.h"
#include "core/QuoteCache.h"
#include "core/QuoteField.h"
#include "core/QuoteFormat.h"
#include "core/QuoteRequests.h"
#include "core/StockData.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MySendMessageView.h"
#include "messaging/SendMessageViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WhileAlive.h"
#include "shell/Extend.h"
#include "shell/ScreenMetrics.h"
#include "shell/ScreenRoles.h"
#include "shell/SharedTool.h"
#include "shell/ShellAlerts.h"
#include "shell/VerdanAppDelegate.h"
#include "widgets/ScreenParts.h"
#include "widgets/TableCell.h"

using foundation::Value;

namespace {

// The fields asked for the stock's name: name, stock type, code, market.
constexpr uint8_t kNameFields[] = {30, 11, 10, 9};

// The body the refusal sheet starts with; refuse() pairs it with a title built from the stock's
// code and name.
const char kRefusalContent[] =
    "您好！您已经多日申请了Zornik临时权限，鉴于我们工作的精力有限，恕我们暂时不能再为您提供本项服务，"
    "请及时与我们进行沟通，以恢复本项权限申请功能";

// The server's number before a "|" of an error text ("99|已处理"), -1 when it is none.
int ErrorNumber(std::string_view part) {
  while (!part.empty() && part.front() == ' ') part.remove_prefix(1);
  while (!part.empty() && part.back() == ' ') part.remove_suffix(1);
  // Trace: "99|已处理" gives the part "99", which parses to 99 with end at the part's end. " 9x"
  // stops at 'x', and an empty part fails to parse; both give -1.
  int number = -1;
  auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), number);
  if (ec != std::errc() || end != part.data() + part.size()) return -1;
  return number;
}

// The sender's row in the sheet's picker: found by id, since the picker orders the directory
// by its own sections; the directory position when the picker has no such row.
int PickerPosition(const MySendMessageView& sheet, const std::string& id, int directoryIndex) {
  // A negative position means the picker has no row for this id.
  const int position = sheet.receiverPosition(id);
  return position >= 0 ? position : directoryIndex;
}

}  // namespace

// --- views ------------------------------------------------------------------------------------

void MyMessageDetailController::loadView() {
  // Sender or receivers, title and date over the body; the permission buttons beside the date.
  auto view = ui::View::create(ui::Screen::main().applicationFrame());
  view->setBackgroundColor(gfx::Color::black());
  setView(view);
  // Each label gets a tag so that updateCurrentView and layOutUnderTitle can find it later with
  // viewWithTag.
  auto label = [&view](int tag, const gfx::Rect& frame, const gfx::Font& font,
                       const gfx::Color& color) {
    auto made = MakeClearLabel(frame, font, color);
    made->setTag(tag);
    view->addSubview(made);
  };
  // The content starts below the tool view's height, since initToolView places the tool view at y
  // 0. These frames are only starting positions: layOutUnderTitle moves the date, the buttons and
  // the body down when the title wraps.
  const double top = kToolViewHeight;
  label(kTagSender, gfx::Rect(10, top + 6, 300, 20), gfx::Font::systemFont(14),
        gfx::Color::rgb255(150, 180, 220));
  label(kTagTitle, gfx::Rect(10, top + 28, 300, kTitleLineHeight), gfx::Font::boldSystemFont(16),
        gfx::Color::white());
  label(kTagDate, gfx::Rect(10, top + 54, 170, 18), gfx::Font::systemFont(12), gfx::Color::lightGrey());

  // The two permission buttons start hidden; updateButtonState shows them only for type 7 messages
  // and enables them only while the task is still open. Each one passes its own tag to
  // ButtonClicked.
  auto permission = [&](int tag, const char* title, double x) {
    auto button = MakeTextButton(gfx::Rect(x, top + 48, 62, 28), title,
                                 gfx::Font::boldSystemFont(13), gfx::Color::white());
    button->setTag(tag);
    // A disabled button shows its title in dark grey. This is what a handled task looks like.
    button->setTitleColor(gfx::Color::darkGrey(), ui::ControlState::Disabled);
    button->setBackgroundImage(gfx::Image::named("bg_btn.png").stretchable(10, 0));
    button->setBackgroundImage(gfx::Image::named("bg_btn_highlight.png").stretchable(10, 0),
                               ui::ControlState::Highlighted);
    button->setHidden(true);
    button->addTarget(
        ui::WhileAlive(this, [tag](MyMessageDetailController& me) { me.ButtonClicked(tag); }),
        ui::ControlEvent::TouchUpInside);
    view->addSubview(button);
  };
  permission(kTagGrant, "同意赋权", 182);
  permission(kTagRefuse, "拒绝赋权", 250);

  auto body = ui::TextView::create(gfx::Rect(5, top + 80, 310, 200));
  body->setTag(kTagBody);
  body->setEditable(false);
  body->setBackgroundColor(gfx::Color::clear());
  view->addSubview(body);
}

void MyMessageDetailController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // Kept so that viewWillAppear can tell that a different user, or no user, has taken the session
  // since this message was opened.
  user_ = GetSessionUserName();
  Extend::resizeClientViewForiOS7(*this);
  // Dropping the tool view makes the next viewWillAppear build it again against the view just
  // loaded.
  _toolView.reset();
  _bReset = false;
  setTitle("我的消息");
  navigationItem().setBackBarButtonItem(
      ui::BarButtonItem::withTitle("返回", ui::BarButtonItemStyle::Bordered));
  auto toolbar = MyToolBar::initWithFrame(gfx::Rect(0, 0, 50, 44));
  toolbar->setItems({ui::BarButtonItem::withTitle(
      "查询", ui::BarButtonItemStyle::Bordered,
      ui::WhileAlive(this, &MyMessageDetailController::searchStock))});
  navigationItem().setRightBarButtonItem(ui::BarButtonItem::withCustomView(toolbar));

  const gfx::Rect bounds = view()->bounds();
  // The waiter box is 140×65, centred in the view. With bounds of 320×460 it sits at x 90, y 198.
  waiter_.attach(*view(), gfx::Rect(bounds.width() / 2 - 70, bounds.height() / 2 - 32, 140, 65),
                 weakAs<::AlertViewDelegate>(), kTimeoutSeconds, kRequestSendingText);
}

void MyMessageDetailController::observe() {
  // Observers are removed before being added again, so a screen that appears several times hears
  // each notification only once.
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  ui::Observe(this, "MyMessage", &MyMessageDetailController::recvmsg);
  ui::Observe(this, "relogin", &MyMessageDetailController::UserReloginSuccess);
  ui::Observe(this, "wtStockData", &MyMessageDetailController::recvStockData);
}

void MyMessageDetailController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  if (auto* nav = navigationController()) nav->setNavigationBarHidden(false, false);
  Extend::setNavigationBarColorForiOS7(*this);
  // This only builds the tool view the first time; after that initToolView returns at once.
  initToolView(kToolViewHeight);
  observe();
  // Another login (a logout included) while a screen lay over this one: the message is the
  // earlier user's. Nothing of it shows, and the screen goes once it has appeared.
  if (!IsUserSession() || GetSessionUserName() != user_) {
    _bReset = true;
    view()->setHidden(true);
  }
}

void MyMessageDetailController::viewDidAppear(bool animated) {
  ui::ViewController::viewDidAppear(animated);
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->showBottomHurricaneLamp();
  if (!_bReset) return;
  // Logged in again meanwhile: the centre's list is another one now.
  _bReset = false;
  // Popping takes the viewer back to the centre, which then reloads for the new session.
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

void MyMessageDetailController::viewDidDisappear(bool animated) {
  // While the screen is off stage it no longer reacts to grant answers, quote answers or relogin.
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  ui::ViewController::viewDidDisappear(animated);
}

void MyMessageDetailController::initToolView(double height) {
  if (_toolView) return;
  _toolView = ui::View::create(gfx::Rect(0, 0, 320, height));
  _toolView->setBackgroundColor(gfx::Color::rgb255(1, 12, 30));
  _toolView->layer().setBorderColor(gfx::Color::lightGrey());
  _toolView->layer().setBorderWidth(1);
  struct Item {
    int tag;
    const char* title;
    gfx::Rect frame;
  };
  std::vector<Item> items;
  // A sent message gets forward, previous and next, three buttons 96 wide. A received one gets
  // reply, call, previous and next, four narrower buttons.
  if (_bSentMessage) {
    items = {{kTagForward, "转发", gfx::Rect(5, 3, 96, height - 6)},
             {kTagPrevious, "上一条", gfx::Rect(112, 3, 96, 32)},
             {kTagNext, "下一条", gfx::Rect(219, 3, 96, 32)}};
  } else {
    items = {{kTagReply, "回复", gfx::Rect(5, 3, 64, height - 6)},
             {kTagCall, "电话", gfx::Rect(74, 3, 64, height - 6)},
             {kTagPrevious, "上一条", gfx::Rect(143, 3, 83, 32)},
             {kTagNext, "下一条", gfx::Rect(232, 3, 83, 32)}};
  }
  const gfx::Image background = gfx::Image::named("bg_btn.png").stretchable(10, 0);
  for (const Item& item : items) {
    auto button =
        MakeTextButton(item.frame, item.title, gfx::Font::boldSystemFont(14), gfx::Color::white());
    button->setTag(item.tag);
    button->setBackgroundImage(background);
    const int tag = item.tag;
    button->addTarget(
        ui::WhileAlive(this, [tag](MyMessageDetailController& me) { me.toolViewClicked(tag); }),
        ui::ControlEvent::TouchUpInside);
    _toolView->addSubview(button);
  }
  view()->addSubview(_toolView);
  // Built after the centre showed the first message: its states apply from the start.
  updateButtonState();
}

ui::Button* MyMessageDetailController::toolButton(int tag) const {
  // This gives null before initToolView runs, so updateButtonState skips the step buttons until
  // they exist.
  return _toolView ? dynamic_cast<ui::Button*>(_toolView->viewWithTag(tag)) : nullptr;
}

ui::Button* MyMessageDetailController::buttonWithTag(int tag) {
  return dynamic_cast<ui::Button*>(view()->viewWithTag(tag));
}

ui::Label* MyMessageDetailController::labelWithTag(int tag) {
  return dynamic_cast<ui::Label*>(view()->viewWithTag(tag));
}

ui::TextView* MyMessageDetailController::bodyView() {
  return dynamic_cast<ui::TextView*>(view()->viewWithTag(kTagBody));
}

// --- showing a row ------------------------------------------------------------------------------

MyMessageDetailController::GoldCode MyMessageDetailController::ParseGoldCode(const std::string& goldcode) {
  // Trace: "SZ,000001|x,y" sets market 2 ("SH" gives 1, lower case is accepted too). The text
  // after the comma is cut at the next ',' to "000001|x" and then at '|' to "000001", capped at
  // kGoldCodeMax. Without a comma only the market is set and the code stays empty.
  GoldCode out;
  const std::string text = goldcode.substr(0, kGoldTextMax);
  const size_t comma = text.find(',');
  const std::string marketText = text.substr(0, comma);
  if (marketText == "SZ" || marketText == "sz") out.market = 2;
  if (marketText == "SH" || marketText == "sh") out.market = 1;
  if (comma == std::string::npos) return out;
  std::string item = text.substr(comma + 1);
  item = item.substr(0, item.find(','));
  out.code = item.substr(0, item.find('|')).substr(0, kGoldCodeMax);
  return out;
}

void MyMessageDetailController::showBody() {
  ui::TextView* body = bodyView();
  if (!body) return;
  // Only permission messages are rewritten: the code and name go first, then the content. It runs
  // once with an empty name and again when the name arrives.
  if (_nMessageType == 7) {
    body->setText(foundation::format("索取代码: %s %s \r\n%s", _goldCode.c_str(), _goldStockName.c_str(),
                                     message_["content"].toString().c_str()));
  }
}

void MyMessageDetailController::updateCurrentView(int row) {
  (void)view();
  _nCurrentRecord = row;
  auto delegate = delegate_.lock();
  // When the delegate is gone the record is null: labels keep their old text and only the buttons
  // are updated.
  message_ = delegate ? delegate->currentMyMessage(row) : Value();
  if (!message_.isNull()) {
    // The name and market are cleared per message so that an answer for the previous message's
    // stock cannot show under this one.
    _goldStockName.clear();
    _nMarket = 0;
    if (ui::TextView* body = bodyView()) {
      body->setTextColor(gfx::Color::white());
      body->setFont(gfx::Font::systemFont(14));
    }
    auto setLabel = [this](int tag, const std::string& text) {
      if (ui::Label* l = labelWithTag(tag)) l->setText(text);
    };
    _goldCode.clear();
    if (_bSentMessage) {
      setLabel(kTagSender, "收件人:" + message_["sendMessageKey_showRecivers"].toString());
      setLabel(kTagTitle, message_["sendMessageKey_title"].toString());
      setLabel(kTagDate, message_["sendMessageKey_date"].toString());
      if (ui::TextView* body = bodyView()) body->setText(message_["sendMessageKey_content"].toString());
      _nMessageType = 0;
    } else {
      setLabel(kTagSender, "发件人:" + message_["sender"].toString());
      setLabel(kTagTitle, message_["title"].toString());
      setLabel(kTagDate, message_["date"].toString());
      if (ui::TextView* body = bodyView()) body->setText(message_["content"].toString());
      // A missing typeid reads as 0, which gives an ordinary message with no permission buttons.
      _nMessageType = static_cast<int>(message_["typeid"].toInt(0));
      if (_nMessageType == 7) {
        const GoldCode gold = ParseGoldCode(message_["goldcode"].toString());
        _nMarket = gold.market;
        _goldCode = gold.code;
        showBody();
        // Nothing to ask for without a code.
        if (!_goldCode.empty()) requestOneStockData(_goldCode.c_str(), static_cast<uint8_t>(_nMarket));
      }
    }
    // The title may now be longer or shorter than before, so everything under it is placed again.
    layOutUnderTitle();
  }
  // This runs even when the record is null, so previous and next still follow the new row.
  updateButtonState();
}

void MyMessageDetailController::layOutUnderTitle() {
  // The subject is read whole here (the lists cut it): wrapped on as many lines as it takes,
  // the date, the permission buttons and the body below it. The body keeps a few lines of its
  // own; a subject longer than the rest of the screen is the only one cut.
  ui::Label* title = labelWithTag(kTagTitle);
  ui::Label* date = labelWithTag(kTagDate);
  ui::TextView* body = bodyView();
  if (!title || !date || !body) return;
  const double top = kToolViewHeight;
  // The title may use at most what is left above the body's least height; it always gets one line,
  // even on a small screen.
  const double bottom = ScreenContentHeight() - 28;
  const double room = std::max(kTitleLineHeight, bottom - kBodyLeastHeight - 30 - (top + 28));
  gfx::Rect t = title->frame();
  const double wanted =
      gfx::measureText(title->text(), title->font(), gfx::Size(t.width(), 4096), gfx::LineBreakMode::WordWrap).height;
  t.size.height = std::min(room, std::max(kTitleLineHeight, std::ceil(wanted)));
  title->setNumberOfLines(0);
  title->setLineBreakMode(gfx::LineBreakMode::WordWrap);
  title->setFrame(t);
  // This is how far the title grew past one line. A title of two lines of height h moves the date,
  // the buttons and the body down by h.
  const double below = t.maxY() - (top + 28 + kTitleLineHeight);
  gfx::Rect d = date->frame();
  d.origin.y = top + 54 + below;
  date->setFrame(d);
  for (int tag : {kTagGrant, kTagRefuse}) {
    if (ui::View* button = view()->viewWithTag(tag)) {
      gfx::Rect b = button->frame();
      b.origin.y = top + 48 + below;
      button->setFrame(b);
    }
  }
  gfx::Rect f = body->frame();
  f.origin.y = top + 80 + below;
  // The height is kept at zero or more when the title has pushed the body's top past the bottom.
  f.size.height = std::max(0.0, bottom - f.y());
  body->setFrame(f);
}

void MyMessageDetailController::updateButtonState() {
  auto setStep = [](ui::Button* button, bool enabled) {
    if (!button) return;
    button->setEnabled(enabled);
    button->setTitleColor(enabled ? gfx::Color::white() : gfx::Color::darkGrey());
  };
  auto delegate = delegate_.lock();
  const int total = delegate ? delegate->totalMyMessage() : 0;
  // Trace with total 5: row 0 disables previous, and row 4 disables next (4 < 4 is false). With no
  // delegate the total is 0, so next is disabled.
  setStep(toolButton(kTagPrevious), _nCurrentRecord != 0);
  setStep(toolButton(kTagNext), _nCurrentRecord < total - 1);
  // The permission buttons live in the loaded view; returning here keeps buttonWithTag from
  // loading it.
  if (!isViewLoaded()) return;
  const bool permission = _nMessageType == 7;
  // A missing taskstatus reads as 0, so the task counts as open. Once it is "1" both buttons stay
  // visible but disabled.
  const bool open = permission && !message_.isNull() && message_["taskstatus"].toInt(0) == 0;
  for (int tag : {kTagGrant, kTagRefuse}) {
    if (ui::Button* button = buttonWithTag(tag)) {
      button->setHidden(!permission);
      button->setEnabled(open);
    }
  }
}

void MyMessageDetailController::attachSheet(MySendMessageView& sheet) {
  // The sheet can then pop this screen, and its answer marks the task done here through
  // updateTaskStatusToDone.
  sheet.setNeedPopViewController(weakAs<ui::ViewController>());
  sheet.setTaskAnswered(ui::WhileAlive(this, &MyMessageDetailController::updateTaskStatusToDone));
}

void MyMessageDetailController::updateTaskStatusToDone() {
  // Other message types have no task, so they are left unchanged.
  if (_nMessageType != 7) return;
  if (auto delegate = delegate_.lock()) delegate->currentMessageChanged(_nCurrentRecord, "taskstatus", Value("1"));
  // The screen's copy too, so the buttons follow whatever the delegate did with it.
  if (!message_.isNull()) message_["taskstatus"] = Value("1");
  updateButtonState();
}

// --- tool view ----------------------------------------------------------------------------------

std::shared_ptr<SendMessageViewController> MyMessageDetailController::presentSheet() {
  // The sheet is made by name and presented before its view is touched, so its send view exists
  // when it is read.
  auto sheet = Extend::produceObject<ui::ViewController>("SendMessageViewController");
  if (!sheet) return nullptr;
  presentModalViewController(sheet, true);
  (void)sheet->view();
  auto compose = std::dynamic_pointer_cast<SendMessageViewController>(sheet);
  // The answer is null when the sheet is not a SendMessageViewController or has no send view;
  // callers then stop.
  return compose && compose->sendMessageView() ? compose : nullptr;
}

void MyMessageDetailController::forward() {
  auto compose = presentSheet();
  if (!compose) return;
  ui::TextView* body = bodyView();
  ui::Label* title = labelWithTag(kTagTitle);
  compose->sendMessageView()->setInitContent(body ? body->text() : "", title ? title->text() : "");
}

void MyMessageDetailController::reply() {
  const std::string sender = message_["sender"].toString();
  // Replying needs the sender's brokerID in the directory. Otherwise the user is told this sender
  // is not their adviser.
  const int index = FindBrokerIndex(message_["brokerID"].toString());
  if (index < 0) {
    ShowMessageAlert(foundation::format("%s不是您的投资顾问，您不能向他发送消息.", sender.c_str()));
    return;
  }
  auto compose = presentSheet();
  if (!compose) return;
  MySendMessageView& sheet = *compose->sendMessageView();
  sheet.setMessageInfo(2, message_);
  // The picker's own row is used when it has one; otherwise the directory index found above is
  // used.
  sheet.setInitSelect(PickerPosition(sheet, message_["brokerID"].toString(), index));
  ui::Label* title = labelWithTag(kTagTitle);
  sheet.setInitDataWhenRepay(sender, "回复: " + (title ? title->text() : std::string()));
}

void MyMessageDetailController::call() {
  // Without a sender name nothing happens, not even an alert.
  if (!message_["sender"].isNull() && !message_["sender"].toString().empty()) {
    const std::string id = message_["brokerID"].toString();
    const std::string mobile = FindBrokerMobile(id);
    // The mobile number comes before the phone number. A number of three characters or fewer
    // counts as absent.
    if (mobile.size() > 3) {
      SharedTool::makeCall(mobile);
      return;
    }
    const std::string phone = FindBrokerPhone(id);
    if (phone.size() > 3) {
      SharedTool::makeCall(phone);
      return;
    }
    ShowMessageAlert(foundation::format("%s 电话为空！", message_["sender"].toString().c_str()));
  }
}

void MyMessageDetailController::toolViewClicked(int tag) {
  switch (tag) {
    case kTagForward:
      forward();
      break;
    case kTagReply:
      // Replying reads message_ fields, so it needs a loaded message.
      if (!message_.isNull()) reply();
      break;
    case kTagCall:
      call();
      break;
    case kTagPrevious:
      // The step buttons are disabled at either end, which keeps taps within 0 to total−1.
      updateCurrentView(_nCurrentRecord - 1);
      break;
    case kTagNext:
      updateCurrentView(_nCurrentRecord + 1);
      break;
    default:
      break;
  }
}

// --- permission requests ------------------------------------------------------------------------

std::string MyMessageDetailController::stockText() const {
  return _goldCode + " " + _goldStockName;
}

void MyMessageDetailController::ButtonClicked(int tag) {
  if (tag == kTagGrant) grant();
  if (tag == kTagRefuse) refuse();
}

void MyMessageDetailController::grant() {
  // One grant at a time.
  if (message_.isNull() || isWaiting()) return;
  waiter_.show();
  // The request code is kept so that recvmsg and the waiter accept only the answer to this grant.
  _nRequestCode = waiter_.send(GlobalDataRequest());
  const std::string title = "Zornik主力数据赋权，代码：" + stockText();
  const std::string content = "您申请的Zornik短期产品已经开通，请使用！\r\n权限：" + stockText() + "的Zornik短期权限";
  auto text = [this](const char* key) { return message_[key].toString(); };
  // Empty fields are sent as null pointers instead of empty strings.
  auto orNull = [](const std::string& s) { return s.empty() ? nullptr : s.c_str(); };
  const std::string to = text("brokerID"), source = text("messagesource"), gold = text("goldcode"),
                    product = text("messageProductType"), ext1 = text("messageExt1"), task = text("taskid");
  const int result = Request_MessageFuQuan(GlobalDataRequest(), 0, static_cast<uint16_t>(_nRequestCode), nullptr,
                                           to.c_str(), title.c_str(), content.c_str(), 1, orNull(source),
                                           orNull(gold), orNull(product), orNull(ext1), orNull(task), kPageId);
  // A negative result means nothing was sent, so the waiter is taken down at once.
  if (result < 0) {
    // Refused by the builder (a record too long): nothing went, so nothing to wait for.
    waiter_.hide();
    _nRequestCode = -1;
    ShowMessageAlert("内容过长，无法发送！");
  }
}

void MyMessageDetailController::refuse() {
  if (message_.isNull()) return;
  // A refusal goes to the sender, so the sender must be in the directory. Otherwise it is only
  // logged.
  const int index = FindBrokerIndex(message_["brokerID"].toString());
  if (index < 0) {
    foundation::logError("ERROR:拒绝赋权失败，收件人不在客户列表中");
    return;
  }
  auto compose = presentSheet();
  if (!compose) return;
  MySendMessageView& sheet = *compose->sendMessageView();
  // Attaching first means the refusal, once sent, marks the task done here.
  attachSheet(sheet);
  sheet.setMessageInfo(7, message_);
  sheet.setInitSelect(PickerPosition(sheet, message_["brokerID"].toString(), index));
  sheet.setInitReceiverData(message_["sender"].toString(), true);
  sheet.setInitContent(kRefusalContent, stockText() + "Zornik短期产品申请被拒绝，十分抱歉");
}

void MyMessageDetailController::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView record;
  if (!ReceiveRecordView::From(notification, record)) return;
  // Only a packet for a login grant whose request code the waiter takes counts as the answer.
  // Anything else is ignored.
  if (record.status != kReceiveStatusPacket || record.header.MainType != kMainTypeLogin ||
      record.header.ChildType != LoginChild::kGrant || !waiter_.takes(record.requestCode()))
    return;
  // Clearing the code ends the wait, so a second grant becomes possible.
  _nRequestCode = -1;
  if (record.header.isError()) {
    waiter_.failed();
    const std::string text = record.errorText();
    const size_t bar = text.find('|');
    // Trace: "99|已处理|x" gives bar 2, and ErrorNumber("99") is 99. The rest "已处理|x" is cut at '|'
    // to "已处理", which is what the alert shows.
    if (bar != std::string::npos && ErrorNumber(std::string_view(text).substr(0, bar)) == 99) {
      // Already handled on the server's side: only its words, and the task is done.
      std::string rest = text.substr(bar + 1);
      rest = rest.substr(0, rest.find('|'));
      ShowMessageAlert(rest);
      updateTaskStatusToDone();
      return;
    }
    // Other errors show their whole text. An empty text shows nothing, and the task stays open.
    if (!text.empty()) ShowMessageAlert(text);
    return;
  }
  waiter_.end();
  // The alert's tag makes its OK button pop this screen through alertViewClickedButtonAtIndex.
  ShowAlert(SendAnswerText(record.body, record.bodyLen), "", {kAlertOK}, kAlertGranted, weakAs<ui::AlertViewDelegate>());
  updateTaskStatusToDone();
}

void MyMessageDetailController::handleTimeoutRequest() {
  // No answer: the user is told, and may grant again; the late answer changes nothing.
  _nRequestCode = -1;
  waiter_.timedOut();
}

void MyMessageDetailController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int) {
  // Only the success alert leads back.
  if (alert.tag() != kAlertGranted) return;
  if (auto* nav = navigationController()) nav->popViewControllerAnimated(true);
}

// --- the stock's name ---------------------------------------------------------------------------

void MyMessageDetailController::requestOneStockData(const char* code, uint8_t market) {
  // FillStockItem packs market and code into the 9-byte item. One item is asked for, with the four
  // kNameFields.
  uint8_t item[9] = {};
  FillStockItem(item, market, code);
  MakeRequest_OneStockData(GlobalDataRequest(), 0, item, 1, kNameFields,
                           static_cast<int>(sizeof kNameFields));
}

bool MyMessageDetailController::recvStockData(const foundation::Notification& notification) {
  ReceiveRecordView record;
  if (!ReceiveRecordView::From(notification, record)) return false;
  if (record.status != kReceiveStatusPacket || record.header.MainType != kMainTypeQuote ||
      record.header.ChildType != QuoteChild::kOneStockData || record.header.isError())
    return false;
  // The name is used only while a type 7 message shows. Any quote answer of this kind still counts
  // as received.
  if (_nMessageType == 7) updateStockData(record);
  return true;
}

bool MyMessageDetailController::StockNameInReply(const uint8_t* body, size_t length, int market,
                                                 const std::string& code, std::string& name) {
  // The body is a 2-byte little-endian record count, a byte with the field-id count, the field
  // ids, then the records. The check makes sure the ids fit inside length.
  if (!body || length < 3 || length - 3 < body[2]) return false;
  const int count = ReadLE16(body);
  const size_t idCount = body[2];
  // Records without fields name no stock.
  if (count == 0 || idCount == 0) return false;
  const uint8_t* ids = body + 3;
  size_t offset = 3 + idCount;
  const int64_t key = CodeToKey(code.c_str());
  bool found = false;
  tagLocalStockData match{};
  for (int r = 0; r < count; ++r) {
    tagLocalStockData rec{};
    // The result is the number of bytes the record used, which advances offset to the next record.
    const int wire = DecodeQuoteRecord(ids, idCount, body + offset, length - offset, rec);
    // A record cut short or of an unknown field: the reply is damaged, none of it is used.
    if (wire < 0) return false;
    offset += static_cast<size_t>(wire);
    // Only the first match is kept, but the loop still decodes every record, so a damaged tail
    // rejects the whole reply.
    if (!found && rec.market == market && RecordCodeKey(rec) == key) {
      match = rec;
      found = true;
    }
  }
  if (!found) return false;
  // The match is scaled and derived like any quote record before its name is read.
  ScaleQuoteFields(match, ids, idCount);
  CalcQuoteDerived(match);
  name = UnicharsToNSString(match.name, sizeof match.name / sizeof match.name[0]);
  return true;
}

void MyMessageDetailController::updateStockData(const ReceiveRecordView& record) {
  // A body of two bytes or less has no room for the field-id count.
  if (record.bodyLen <= 2 || !record.body) return;
  std::string name;
  // An answer without this market and code, such as one for another message's stock, leaves the
  // body as it is.
  if (!StockNameInReply(record.body, static_cast<size_t>(record.bodyLen), _nMarket, _goldCode, name)) return;
  _goldStockName = name;
  showBody();
}

// --- stock search -------------------------------------------------------------------------------

void MyMessageDetailController::searchStock() {
  // The search screen is presented from the navigation controller when there is one, otherwise
  // from this screen. The bottom lamp is hidden while it shows.
  auto search = Extend::produceObject<ui::ViewController>("SearchStocks");
  if (!search) return;
  if (auto* screen = dynamic_cast<SearchStocks*>(search.get()))
    screen->setDelegate(weakAs<SearchStocksDelegate>());
  search->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->hiddenBottomHurricaneLamp();
  ui::ViewController* presenter = navigationController();
  (presenter ? presenter : this)->presentModalViewController(search, true);
}

void MyMessageDetailController::SearchDone(const char* code, uint16_t market, const std::string&,
                                           uint16_t stockType) {
  // The picked name is not needed here, because OpenStockDetail works from the code, market and
  // type.
  OpenStockDetail(*this, code, static_cast<uint8_t>(market), static_cast<uint8_t>(stockType));
}
