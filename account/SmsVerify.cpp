/*
 * Covers the phone checks before trading. Helpers pick the SMS code and answer text out of reply
 * tables. UserVerifyView is a dimmed overlay that sends verify and send-code requests through its
 * waiter and reports the outcome to a delegate. MessageViewController first fetches a session key,
 * then asks for a phone-bound code and compares the typed code with it. Its send-code countdown is
 * one process-wide SharedCountdown: getNumberAction starts the timer, TickCountdown steps it and
 * tells every registered screen, and each screen's showCount reads the shared state. Requests and
 * answers are matched through notifications and the request codes kept in requestCode_.
 */
#include "account/SmsVerify.h"

#include "account/AccountUi.h"
#include "core/CDataCenter.h"
#include "core/ClientVersion.h"
#include "core/DataRequest.h"
#include "core/MDBF.h"
#include "core/ReceiveRecord.h"
#include "core/TradeRequests.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/net/Device.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WhileAlive.h"
#include "shell/ShellAlerts.h"
#include "shell/VerdanAppDelegate.h"
#include "widgets/ScreenParts.h"

namespace {

// Passed only to MakeRequest_SessionKey in request().
constexpr char kTradeKeyVersion[] = "20090514.01";
// The send-code countdown of the phone check screens. One timer ticks it: a screen that went
// and one opened after it show the same count, and the count steps once a second whatever
// screens are open (a timer per screen stepped it once per screen).
struct SharedCountdown {
  // Set back to kCountdownStart both when a code is sent and when the count runs out. showCount
  // treats that value as "no tick yet".
  int count = kCountdownStart;
  // A null or expired pointer means no countdown is running; countdownRunning also checks isValid.
  std::weak_ptr<foundation::Timer> timer;  // the run loop owns it
  // Filled in viewDidLoad. Weak pointers let a closed screen simply expire, and expired ones are
  // pruned on the next tick.
  std::vector<std::weak_ptr<MessageViewController>> screens;
};
// A function-local static, built on first use and shared by every screen and by the
// UserVerifyView-free helpers here.
SharedCountdown& Countdown() {
  static SharedCountdown countdown;
  return countdown;
}

void TickCountdown() {
  SharedCountdown& c = Countdown();
  // The timer is stopped before the screens are told. On the last tick, countdownRunning is
  // therefore already false and each screen restores its title instead of showing 0.
  if (--c.count <= 0) {
    if (auto timer = c.timer.lock()) timer->invalidate();
    c.timer.reset();
    c.count = kCountdownStart;
  }
  std::erase_if(c.screens, [](const auto& screen) { return screen.expired(); });
  // (a copy: a screen told may go meanwhile)
  for (const auto& weak : std::vector(c.screens))
    if (auto screen = weak.lock()) screen->changeBtnCount();
}

// A result of zero or more means the device system is the given version or newer.
bool SystemAtLeast(const char* version) {
  return CompareVersionText(net::describeDevice().systemVersion, version) >= 0;
}

}  // namespace

// Returns true only for a non-error answer whose parsed table has at least one record with field
// 21 in the first record. With a null code the call only tests for the field.
bool TakeSmsCode(const ReceiveRecordView& view, std::string* code) {
  // An error answer carries UTF-16 text, not a table.
  if (view.header.isError()) return false;
  MDBF table;
  // A negative Parse result means the body could not be read as a table.
  if (table.Parse(view.body, view.bodyLen) < 0 || table.GetRecordNum() < 1) return false;
  table.Seek(0);
  if (!table.GetFieldData(21)) return false;
  if (code) *code = table.GetNSString(21);
  return true;
}

// An error answer yields its error text. An unreadable or empty table yields an empty string.
// Otherwise the result is field 38 of the first record.
std::string VerifyAnswerText(const ReceiveRecordView& view) {
  if (view.header.isError()) return view.errorText();
  MDBF table;
  if (table.Parse(view.body, view.bodyLen) < 0 || table.GetRecordNum() < 1) return {};
  table.Seek(0);
  return table.GetNSString(38);
}

// Checks only the first character and the length in UTF-16 units. "1" followed by ten more
// characters passes, while "2..." or "1234" fails.
bool PhoneNumberAccepted(const std::string& text) {
  return !text.empty() && text[0] == '1' && foundation::utf8ToUtf16(text).size() == 11;
}

// ---------------------------------------------------------------------------------------------
// The verification view

namespace {
// The box: its place under the screen's top, its height, and the room it keeps from the keys.
constexpr double kVerifyBoxTop = 40;
constexpr double kVerifyBoxHeight = 180;
constexpr double kVerifyBoxRoom = 6;
}  // namespace

UserVerifyView::UserVerifyView(const gfx::Rect& frame) : ui::View(frame) {}

// Both observer sets are removed: the keyboard blocks are registered under keyboardObserver_, not
// under this. The pending request and the delayed success report are also stopped.
UserVerifyView::~UserVerifyView() {
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  foundation::NotificationCenter::defaultCenter().removeObserversOf(&keyboardObserver_);
  waiter_.cancel();
  if (successTimer_) successTimer_->invalidate();
}

// build runs only after the view is held by the shared_ptr, because build hands sharedAs and
// weakAs handles of the view to its taps and observers. An empty frame falls back to the whole
// application frame.
std::shared_ptr<UserVerifyView> UserVerifyView::create(const gfx::Rect& frame) {
  const gfx::Rect screen = ui::Screen::main().applicationFrame();
  auto view = std::make_shared<UserVerifyView>(
      frame.isEmpty() ? gfx::Rect(0, 0, screen.width(), screen.height()) : frame);
  view->build();
  return view;
}

void UserVerifyView::build() {
  setBackgroundColor(gfx::Color::grey(0, 0.6));
  const double w = bounds().width();
  realView_ = ui::View::create(gfx::Rect(15, kVerifyBoxTop, w - 30, kVerifyBoxHeight));
  realView_->setBackgroundColor(gfx::Color::white());
  realView_->layer().setCornerRadius(8);
  addSubview(realView_);
  auto title = accountui::MakeLabel("身份验证", gfx::Rect(0, 8, w - 30, 26), 17, gfx::Color::black());
  title->setTextAlignment(gfx::TextAlignment::Center);
  realView_->addSubview(title);
  editPhoneNumber_ = accountui::MakeField(gfx::Rect(15, 44, w - 60, 34), "请输入手机号", false);
  editPhoneNumber_->setKeyboardType(ui::KeyboardType::NumberPad);
  realView_->addSubview(editPhoneNumber_);
  editCode_ = accountui::MakeField(gfx::Rect(15, 88, (w - 60) - 110, 34), "通讯密码", true);
  realView_->addSubview(editCode_);
  auto getCode = accountui::MakeButton("获取密码", gfx::Rect(w - 45 - 100, 88, 100, 34),
                                       gfx::Color::rgb255(60, 90, 150));
  realView_->addSubview(getCode);
  auto verify = accountui::MakeButton("验证", gfx::Rect(15, 130, w - 60, 40));
  realView_->addSubview(verify);
  for (auto* field : {editPhoneNumber_.get(), editCode_.get()}) {
    field->setBorderStyle(ui::TextBorderStyle::Line);
    field->setBackgroundColor(gfx::Color::rgb255(245, 245, 245));
  }
  // Nobody is held over the screen without a code: "取消" takes the view away.
  auto cancel = MakeTextButton(gfx::Rect(w - 30 - 56, 6, 50, 30), "取消", gfx::Font::systemFont(15),
                               gfx::Color::rgb255(60, 90, 150));
  realView_->addSubview(cancel);
  auto self = sharedAs<UserVerifyView>();
  // Cancelling reports nothing to the delegate. removeLoginObserver also hides the waiting box.
  accountui::OnTap(*cancel, self, [](UserVerifyView& me) {
    me.removeLoginObserver();
    me.removeFromSuperview();
  });
  accountui::OnTap(*getCode, self, [](UserVerifyView& me) { me.BtnClick_GetCode(); });
  accountui::OnTap(*verify, self, [](UserVerifyView& me) { me.BtnClick_Verify(); });
  // The phone field takes a mobile number and no more; its number pad has no return key, so a
  // tap beside the fields (the title, the dimmed screen) puts it away, as in the login's box.
  phoneDigits_ = std::make_shared<MobileNumberDigits>();
  // phoneDigits_ keeps this delegate object owned by the view.
  editPhoneNumber_->setDelegate(phoneDigits_);
  editCode_->setDelegate(sharedAs<ui::TextFieldDelegate>());
  TapBesideFieldsPutsKeyboardAway(*this);

  // The steps of the interface file's loading.
  waiter_.attach(*this, gfx::Rect(kWaitBoxX, 160, kWaitBoxW, kWaitBoxH),
                 weakAs<::AlertViewDelegate>(), GetDataCenter().GetRequestTimeout(),
                 kRequestWaitingText);
  // The view starts listening for "verify" answers as soon as it is built.
  addLoginObserver();
  autoVerify_ = false;
  // The box keeps out of the keyboard's way: the pad of the phone field comes up at once.
  auto& centre = foundation::NotificationCenter::defaultCenter();
  std::weak_ptr<UserVerifyView> weak = sharedAs<UserVerifyView>();
  // Registered under keyboardObserver_ so that removeLoginObserver, which drops only the observers
  // of this, keeps the box following the keyboard.
  centre.addObserver(&keyboardObserver_, ui::kKeyboardWillShowNotification,
                     [weak](const foundation::Notification& n) {
                       if (auto me = weak.lock())
                         me->fitAboveKeyboard(
                             ui::keyboardFrame(n.userInfo, ui::kKeyboardFrameEndUserInfoKey).y());
                     });
  centre.addObserver(&keyboardObserver_, ui::kKeyboardWillHideNotification,
                     [weak](const foundation::Notification&) {
                       if (auto me = weak.lock()) me->fitAboveKeyboard(std::nullopt);
                     });
  // The pad may come up before the view has a window, in which case fitAboveKeyboard cannot
  // convert coordinates yet; didMoveToWindow repeats the fit.
  editPhoneNumber_->becomeFirstResponder();
}

void UserVerifyView::didMoveToWindow() {
  ui::View::didMoveToWindow();
  // Laid over a screen while the pad is up already (or the pad came up before the view had a
  // window to be placed against).
  ui::Keyboard& keyboard = ui::Keyboard::shared();
  fitAboveKeyboard(keyboard.isVisible() ? std::optional<double>(keyboard.frame().y())
                                        : std::nullopt);
}

// Always starts again from kVerifyBoxTop, so earlier shifts never add up. Example: a box bottom of
// 220 in the window with the keyboard top at 200 gives over = 26, so y = 14. A keyboard top of 100
// would give a negative y, which is clamped to 6.
void UserVerifyView::fitAboveKeyboard(std::optional<double> keyboardTop) {
  if (!realView_) return;
  gfx::Rect frame = realView_->frame();
  frame.origin.y = kVerifyBoxTop;
  if (keyboardTop && window()) {
    // The box's bottom in screen points, a little room above the keys.
    const gfx::Rect inWindow = convertRectToView(frame, nullptr);
    const double over = inWindow.maxY() + kVerifyBoxRoom - *keyboardTop;
    if (over > 0) frame.origin.y = std::max(kVerifyBoxRoom, frame.y() - over);
  }
  realView_->setFrame(frame);
}

void UserVerifyView::addLoginObserver() {
  // Removing first keeps repeated calls, such as build followed by autoVerify, from registering
  // twice.
  removeLoginObserver();
  ui::Observe(this, "verify", &UserVerifyView::recvmsg);
}

void UserVerifyView::removeLoginObserver() {
  // Only the observers of this are removed; the keyboard observers stay.
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  waiter_.hide();
}

void UserVerifyView::BtnClick_GetCode() {
  if (waiter_.busy()) return;
  if (editPhoneNumber_->text().empty()) {
    ShowMessageAlert("请输入手机号");
    return;
  }
  const std::string phone = GetTextFieldAscii(editPhoneNumber_.get());
  waiter_.show();
  // The send-code request uses slot 1 of requestCode_; the verify request uses slot 0. recvmsg
  // tells the answers apart by these slots.
  requestCode_[1] = MakeRequest_VerifyCode(GlobalTradeRequest(), phone.c_str(), kClientVersionText);
  expectAnswer(requestCode_[1]);
}

void UserVerifyView::BtnClick_Verify() {
  if (waiter_.busy()) return;
  if (editPhoneNumber_->text().empty()) {
    ShowMessageAlert("请输入手机号");
    return;
  }
  if (editCode_->text().empty()) {
    ShowMessageAlert("请输入通讯密码");
    return;
  }
  const std::string phone = GetTextFieldAscii(editPhoneNumber_.get());
  const std::string code = GetTextFieldAscii(editCode_.get());
  waiter_.show();
  // A manual check clears autoVerify_, so a success takes the remove-and-report path in recvmsg.
  autoVerify_ = false;
  requestCode_[0] =
      MakeRequest_Verify(GlobalTradeRequest(), phone.c_str(), code.c_str(), kClientVersionText);
  expectAnswer(requestCode_[0]);
}

void UserVerifyView::expectAnswer(int code) {
  // Only a positive request code is handed to the waiter.
  if (code > 0) waiter_.expect(static_cast<uint16_t>(code));
}

// Uses the phone number and code stored in the data centre instead of the fields. A success is
// reported straight to the delegate, and the view is not removed.
void UserVerifyView::autoVerify() {
  addLoginObserver();
  autoVerify_ = true;
  waiter_.show();
  const std::string phone = GetDataCenter().GetPhoneNumber();
  const std::string code = GetDataCenter().GetVerifyCode();
  requestCode_[0] =
      MakeRequest_Verify(GlobalTradeRequest(), phone.c_str(), code.c_str(), kClientVersionText);
  expectAnswer(requestCode_[0]);
}

void UserVerifyView::verifyReturn(bool result) {
  // Reports 1 or 0 together with tabBarClickIndex_. Nothing happens once the delegate is gone.
  if (auto delegate = delegate_.lock())
    delegate->tradeUserVerifyReturn(*this, result ? 1 : 0, tabBarClickIndex_);
}

void UserVerifyView::handleTimeoutRequest() {
  // The user reads why the box went (the check's failure alone says nothing of the network).
  waiter_.timedOut();
  autoVerify_ = false;
  // The stored number and code are cleared, so a later autoVerify does not resend them.
  GetDataCenter().SetPhoneNumber("");
  GetDataCenter().SetVerifyCode("");
  verifyReturn(false);
}

void UserVerifyView::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView view;
  if (!ReceiveRecordView::From(notification, view)) return;
  const PacketHeader& h = view.header;
  // Only login answers of the two SMS child types reach the waiter check.
  if (h.MainType != kMainTypeLogin ||
      (h.ChildType != LoginChild::kSmsVerify && h.ChildType != LoginChild::kSmsVerifyCode))
    return;
  // Only the answer the box waits for: after the time-out (reported as a failed check) a late
  // "verified" would contradict it.
  if (!waiter_.takes(view.requestCode())) return;
  if (h.isError()) {
    waiter_.failed();
    ShowErrorText(view);
    return;
  }
  waiter_.end();
  const int code = view.requestCode();
  // Clearing the slot means a second copy of the same answer no longer matches.
  if (h.ChildType == LoginChild::kSmsVerifyCode && code == requestCode_[1]) {
    requestCode_[1] = -1;
    ShowAlertMessage(VerifyAnswerText(view), kInfoTitle);
    return;
  }
  if (h.ChildType == LoginChild::kSmsVerify && code == requestCode_[0]) {
    requestCode_[0] = -1;
    // The data centre status is set to 1 on a verified answer, whether the check was automatic or
    // manual.
    GetDataCenter().SetStatus(1);
    if (autoVerify_) {
      verifyReturn(true);
      return;
    }
    removeLoginObserver();
    auto self = sharedAs<UserVerifyView>();
    // The lambda's copy of self keeps the removed view alive until the report is made.
    removeFromSuperview();
    // The view stays alive for the delayed report.
    successTimer_ = foundation::Timer::schedule(0.4, false, [self](foundation::Timer&) {
      self->verifyReturnSuccess();
      self->successTimer_.reset();
    });
  }
}

// ---------------------------------------------------------------------------------------------
// The phone check screen

MessageViewController::MessageViewController() {
  setHidesBottomBarWhenPushed(true);
}

int MessageViewController::sharedCount() {
  return Countdown().count;
}

// The countdown runs only while the shared timer still exists and is valid.
bool MessageViewController::countdownRunning() {
  auto timer = Countdown().timer.lock();
  return timer && timer->isValid();
}

// Returns the shared state to its starting point, including dropping every registered screen.
void MessageViewController::resetSharedCountForTesting() {
  SharedCountdown& c = Countdown();
  if (auto timer = c.timer.lock()) timer->invalidate();
  c.timer.reset();
  c.screens.clear();
  c.count = kCountdownStart;
}

void MessageViewController::loadView() {
  const gfx::Rect frame = ui::Screen::main().bounds();
  const double w = frame.width();
  auto view = ui::View::create(frame);
  view->setBackgroundColor(gfx::Color::rgb255(236, 238, 242));
  setView(view);
  const double top = 80;
  view->addSubview(accountui::MakeLabel("手机号：", gfx::Rect(15, top, 70, 36), 15,
                                        gfx::Color::darkGrey()));
  telTextField_ = accountui::MakeField(gfx::Rect(85, top, w - 100, 36), "请输入手机号", false);
  telTextField_->setKeyboardType(ui::KeyboardType::NumberPad);
  view->addSubview(telTextField_);
  view->addSubview(accountui::MakeLabel("验证码：", gfx::Rect(15, top + 50, 70, 36), 15,
                                        gfx::Color::darkGrey()));
  yzTextField_ = accountui::MakeField(gfx::Rect(85, top + 50, w - 210, 36), "短信验证码", true);
  view->addSubview(yzTextField_);
  getNumberBtn_ = accountui::MakeButton(kGetCodeTitle, gfx::Rect(w - 115, top + 50, 100, 36),
                                        gfx::Color::rgb255(60, 90, 150));
  view->addSubview(getNumberBtn_);
  yzButton_ = accountui::MakeButton("验证", gfx::Rect(15, top + 110, w - 30, 40));
  view->addSubview(yzButton_);
}

void MessageViewController::viewDidLoad() {
  UIBaseViewController::viewDidLoad();
  // A tap beside the fields closes the keyboard.
  accountui::TapBesideClosesKeyboard(viewShared());
  if (auto delegate = selectDelegate_.lock()) delegate->ISYZ(true);
  // The screen draws its own title bar in creatNaViView. viewWillDisappear shows the navigation
  // bar again.
  if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(true, true);
  telTextField_->setDelegate(sharedAs<ui::TextFieldDelegate>());
  yzTextField_->setDelegate(sharedAs<ui::TextFieldDelegate>());
  // No code from an earlier load can match a new entry.
  smscodeArr_.clear();
  auto tap = ui::TapGestureRecognizer::create(
      ui::WhileAlive(this, [](MessageViewController& me) { me.view()->endEditing(true); }));
  // Taps still reach the buttons and fields while the keyboard is closed.
  tap->setCancelsTouchesInView(false);
  view()->addGestureRecognizer(tap);
  for (auto* button : {getNumberBtn_.get(), yzButton_.get()})
    button->setAdjustsImageWhenHighlighted(false);
  getNumberBtn_->addGestureRecognizer(ui::TapGestureRecognizer::create(
      ui::WhileAlive(this, &MessageViewController::getNumberAction)));
  yzButton_->addGestureRecognizer(
      ui::TapGestureRecognizer::create(ui::WhileAlive(this, &MessageViewController::YZBtnAction)));
  creatNaViView();
  // Registers the screen so each tick reaches its changeBtnCount.
  Countdown().screens.push_back(weakAs<MessageViewController>());
  // Opened while a code sent from another screen counts down: the count as it stands.
  showCount();
}

void MessageViewController::creatNaViView() {
  const double w = ui::Screen::main().bounds().width();
  // The drawn bar sits 20 points lower on system 7 and later.
  const double y0 = SystemAtLeast("7.0") ? 20 : 0;
  auto bar = ui::ImageView::create(gfx::Rect(0, y0, w, 44));
  bar->setImage(gfx::Image::named("bg_menubar_1.png"));
  bar->setBackgroundColor(gfx::Color::rgb255(30, 40, 60));
  bar->setUserInteractionEnabled(true);
  auto title = accountui::MakeLabel(kPhoneCheckTitle, gfx::Rect((w - 100) / 2, 0, 100, 44), 17);
  title->setFont(gfx::Font::boldSystemFont(17));
  title->setTextAlignment(gfx::TextAlignment::Center);
  bar->addSubview(title);
  auto back = MakeTextButton(gfx::Rect(10, 0, 60, 44), "返回", gfx::Font::systemFont(15),
                             gfx::Color::white());
  back->addGestureRecognizer(ui::TapGestureRecognizer::create(
      ui::WhileAlive(this, &MessageViewController::backBtnClicked)));
  bar->addSubview(back);
  titleBar_ = bar;
  view()->addSubview(bar);
}

void MessageViewController::viewWillAppear(bool animated) {
  UIBaseViewController::viewWillAppear(animated);
  // Answers are observed only while the screen is visible; an answer that arrives while it is
  // hidden is not taken.
  ui::Observe(this, "tradelogin", &MessageViewController::recvmsg);
}

void MessageViewController::viewWillDisappear(bool animated) {
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
  UIBaseViewController::viewWillDisappear(animated);
}

void MessageViewController::backBtnClicked() {
  if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// The flow runs in this order: refuse while counting, validate the number, start the shared timer,
// then request a session key. The phone request itself goes out only when the key answer arrives.
void MessageViewController::getNumberAction() {
  // A code went within the minute (from this screen or another): the button takes no touch.
  if (countdownRunning()) return;
  const std::string phone = telTextField_->text();
  if (phone.empty()) {
    ShowMessageAlert("手机号不能为空");
    return;
  }
  if (!PhoneNumberAccepted(phone)) {
    // From system 8.0 the platform's alert controller, titled; before, a plain alert.
    if (SystemAtLeast("8.0"))
      ShowAlertMessage("请填写正确手机号", "提示");
    else
      ShowMessageAlert("请填写正确手机号");
    return;
  }
  SharedCountdown& countdown = Countdown();
  // The count is reset before the timer is scheduled, so the first tick steps down from
  // kCountdownStart.
  countdown.count = kCountdownStart;
  countdown.timer =
      foundation::Timer::schedule(1.0, true, [](foundation::Timer&) { TickCountdown(); });
  showCount();
  // The number as UTF-8, at most 20 bytes, whole characters.
  sjhm_ = foundation::utf8Prefix(phone, kPhoneBytes);
  request();
}

void MessageViewController::request() {
  uint16_t code = 0;
  MakeRequest_SessionKey(GlobalTradeRequest(), 0, &code, kTradeKeyVersion);
  // recvmsg compares later answers with this code to accept only the answer to this key request.
  requestCode_[0] = code;
}

void MessageViewController::changeBtnCount() {
  showCount();
}

void MessageViewController::showCount() {
  if (!getNumberBtn_) return;
  const bool running = countdownRunning();
  // The button takes no touch while the count runs.
  getNumberBtn_->setUserInteractionEnabled(!running);
  if (!running) {
    // (the background stays as the count left it)
    getNumberBtn_->setTitle(kGetCodeTitle);
    return;
  }
  // The first tick shows 59: until then the title stays.
  if (Countdown().count >= kCountdownStart) return;
  // For example, a count of 42 shows "还剩42秒" on a grey background.
  getNumberBtn_->setTitle(foundation::format("还剩%d秒", Countdown().count));
  getNumberBtn_->setBackgroundColor(gfx::Color::lightGrey());
}

void MessageViewController::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView view;
  if (!ReceiveRecordView::From(notification, view)) return;
  // Trade error texts and the trade time-out are no packets.
  if (view.status != kReceiveStatusPacket) return;
  const PacketHeader& h = view.header;
  foundation::logInfo("msg.head.ChildType:%d m_RequestCode[1]:%d  msg.head.PackageNo:%d "
                      "msg.head.PackageNum:%d",
                      h.ChildType, requestCode_[1], h.PackageNo, h.PackageNum);
  if (h.MainType != kMainTypeTrade) return;
  const int code = view.requestCode();
  if (h.ChildType == TradeChild::kSessionKey) {
    // An error on any session key answer is shown before the request code is compared.
    if (h.isError()) {
      ShowErrorText(view);
      return;
    }
    if (code != requestCode_[0]) return;
    requestCode_[0] = -1;
    // The phone request goes out only after the key answer has been applied; its code goes into
    // slot 1.
    ApplySessionKeyReply(GlobalTradeRequest(), view.body, view.bodyLen);
    requestCode_[1] = MakeRequest_146_253(GlobalTradeRequest(), sjhm_.c_str());
    return;
  }
  if (h.ChildType == TradeChild::kPhoneBind && code == requestCode_[1]) {
    requestCode_[1] = -1;
    // Cleared before the new answer is read, so an older code can never match once a new answer
    // has arrived.
    smscodeArr_.clear();
    // An answer without the code keeps none.
    std::string code21;
    if (TakeSmsCode(view, &code21)) smscodeArr_.push_back(code21);
    foundation::logInfo("smscode: %s", smscodeArr_.empty() ? "none" : "received");
  }
}

void MessageViewController::YZBtnAction() {
  if (telTextField_->text().empty()) {
    ShowMessageAlert("请输入手机号");
    return;
  }
  if (yzTextField_->text().empty()) {
    ShowMessageAlert("请输入验证码");
    return;
  }
  // The typed text must equal the first stored code exactly. On success the screen is popped and
  // the number is saved.
  if (!smscodeArr_.empty() && yzTextField_->text() == smscodeArr_.front()) {
    ShowMessageAlert("验证成功");
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
    VerdanAppDelegate::saveSJHM(telTextField_->text());
    return;
  }
  ShowMessageAlert("请输入正确的验证码");
}

// A return in either field puts the keyboard of both away.
bool MessageViewController::textFieldShouldReturn(ui::TextField&) {
  telTextField_->resignFirstResponder();
  yzTextField_->resignFirstResponder();
  return true;
}
