/*
 * Builds and drives the registration form, the login screen and the splash screen. The login
 * screen fills its form from the stored account, checks the fields, and claims the single login
 * slot with BeginLogin before asking the application delegate to log in as a user or a guest. It
 * then takes the "login" answers: a refusal that names other servers keeps the wait going, and an
 * accepted one stores the server, keeps the password only on request, updates the self-stock owner
 * and server time, and switches to the first screen. The registration form lies over the window
 * and sends register or get-password requests; a good answer hands the user name back to the login
 * screen. Every path that ends a wait goes through hideWaiting, which also gives up the login
 * claim.
 */
#include "account/UILoginViewCtrl.h"

#include <cstring>

#include "account/AccountUi.h"
#include "account/StoredAccounts.h"
#include "core/ClientVersion.h"
#include "core/CoreConfig.h"
#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/InfoRequests.h"
#include "core/LoginAnswers.h"
#include "core/LoginRequests.h"
#include "core/SelfStock.h"
#include "core/SendQueues.h"
#include "core/SessionState.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WhileAlive.h"
#include "platform/ui/Window.h"
#include "shell/Extend.h"
#include "shell/ShellAlerts.h"
#include "shell/VerdanAppDelegate.h"

namespace {

// The frame the waiting box takes on both the registration form and the login screen.
const gfx::Rect kWaitBox(kWaitBoxX, kWaitBoxY, kWaitBoxW, kWaitBoxH);

// A 30 by 30 icon view for a text field's left side, made from a named image.
std::shared_ptr<ui::ImageView> LeftImage(const char* name) {
  auto image = ui::ImageView::create(gfx::Rect(0, 0, 30, 30));
  image->setImage(gfx::Image::named(name));
  return image;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// The registration form over the window

void UIRegisterViewCtrl::loadView() {
  const gfx::Rect screen = ui::Screen::main().bounds();
  auto view = ui::View::create(screen);
  view->setBackgroundColor(accountui::FormBackground());
  setView(view);
  const double w = screen.width();
  auto title = accountui::MakeLabel("用户注册/密码获取", gfx::Rect(0, 40, w, 30), 18);
  title->setTextAlignment(gfx::TextAlignment::Center);
  view->addSubview(title);
  view->addSubview(accountui::MakeLabel("用户名:", gfx::Rect(15, 110, 70, 34)));
  user_ = accountui::MakeField(gfx::Rect(85, 110, w - 105, 34), "请输入用户名", false);
  view->addSubview(user_);
  // The two buttons share the width left after three 20-point gaps: on a 320-point screen each is
  // (320 - 60) / 2 = 130 wide, at x 20 and 170.
  registBtn_ = accountui::MakeButton("注册", gfx::Rect(20, 170, (w - 60) / 2, 40));
  view->addSubview(registBtn_);
  getPassBtn_ = accountui::MakeButton("获取密码", gfx::Rect(40 + (w - 60) / 2, 170, (w - 60) / 2, 40),
                                      gfx::Color::rgb255(60, 90, 150));
  view->addSubview(getPassBtn_);
  backBtn_ = accountui::MakeButton("返回", gfx::Rect(20, 230, w - 40, 40), gfx::Color::darkGrey());
  view->addSubview(backBtn_);
}

// Binds the "register" answers, the waiting box and the button taps once the view exists.
void UIRegisterViewCtrl::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // A tap beside the fields closes the keyboard.
  accountui::TapBesideClosesKeyboard(viewShared());
  Extend::resizeClientViewForiOS7(*this);
  ui::Observe(this, "register", &UIRegisterViewCtrl::recvmsg);
  waiter_.attach(*view(), kWaitBox, {}, 0, kRequestWaitingText);
  user_->setDelegate(sharedAs<ui::TextFieldDelegate>());
  // A name given by setUser before the view loaded is applied here.
  if (!pendingUser_.empty()) user_->setText(pendingUser_);
  auto self = sharedAs<UIRegisterViewCtrl>();
  accountui::OnTap(*registBtn_, self, [](UIRegisterViewCtrl& me) { me.Register(); });
  accountui::OnTap(*getPassBtn_, self, [](UIRegisterViewCtrl& me) { me.GetPwd(); });
  accountui::OnTap(*backBtn_, self, [](UIRegisterViewCtrl& me) { me.BacktoLogin(); });
}

void UIRegisterViewCtrl::viewDidUnload() {
  ui::ViewController::viewDidUnload();
  registBtn_.reset();
  getPassBtn_.reset();
}

// Keeps the name as well as showing it, so a form that loads later still shows it.
void UIRegisterViewCtrl::setUser(const std::string& text) {
  pendingUser_ = text;
  if (user_) user_->setText(text);
}

void UIRegisterViewCtrl::showLoginProcess() {
  waiter_.show();
}

void UIRegisterViewCtrl::sendNamed(bool registering) {
  // An empty name goes to the server, which answers it; one it cannot read is refused here.
  if (const char* problem = accountui::UserNameProblem(user_->text());
      problem && !user_->text().empty()) {
    ShowMessageAlert(problem);
    return;
  }
  showLoginProcess();
  std::string name = GetTextFieldAscii(user_.get());
  uint8_t buffer[2048] = {0};
  // Both builders write into the same 2048-byte buffer and return the length written; nothing is
  // queued when that is 0 or less.
  int n = registering
              ? MakeRequest_Register(0, 0, kRegisterPageId, name.c_str(), buffer, sizeof buffer)
              : MakeRequest_GetPwd(0, 0, kRegisterPageId, name.c_str(), buffer, sizeof buffer);
  if (n > 0) PushRenZhengQueue(buffer, n);
}

void UIRegisterViewCtrl::Register() {
  sendNamed(true);
}

void UIRegisterViewCtrl::GetPwd() {
  sendNamed(false);
}

// Only the view leaves the window; the login screen keeps holding this controller, so the form can
// be put up again.
void UIRegisterViewCtrl::BacktoLogin() {
  if (isViewLoaded()) view()->removeFromSuperview();
}

// Answers that are not register answers, or that are for the trader-info child, are ignored and
// leave the wait running.
void UIRegisterViewCtrl::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView view;
  if (!ReceiveRecordView::From(notification, view)) return;
  RegisterAnswer answer;
  if (!ReadRegisterAnswer(view, answer) || answer.child == LoginChild::kTraderInfo) return;
  waiter_.end();
  if (answer.error) {
    if (!answer.text.empty()) ShowMessageAlert(answer.text);
    return;
  }
  // The login screen is held weakly: if it is gone, only the message is shown. It gets the name
  // with an empty password.
  if (auto login = loginViewCtrl_.lock()) login->setLoginInfo(GetTextFieldAscii(user_.get()), "");
  ShowAlertMessage(answer.text, kInfoTitle);
  BacktoLogin();
}

// ---------------------------------------------------------------------------------------------
// The login screen

UILoginViewCtrl::UILoginViewCtrl() {
  // The stored settings are read while the application launches, after this screen is made and
  // before the start-up login (which waits for the main loop): a password older versions kept
  // unasked is dropped on the loop's first turn, before that login could use it.
  foundation::performAfter(0, [] { DropUnaskedLoginPassword(LoadStoredAccounts()); });
}

void UILoginViewCtrl::loadView() {
  const gfx::Rect screen = ui::Screen::main().bounds();
  auto view = ui::View::create(screen);
  view->setBackgroundColor(accountui::FormBackground());
  setView(view);
  const double w = screen.width();
  // Everything lies on one scroll view, which ends at the keyboard's top while a field is being
  // filled: the field and 登录 under it scroll into sight.
  form_ = ui::ScrollView::create(view->bounds());
  form_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth | ui::Autoresizing::FlexibleHeight);
  form_->setShowsHorizontalScrollIndicator(false);
  form_->setContentSize(view->bounds().size);
  view->addSubview(form_);
  ovLogo_ = ui::ImageView::create(gfx::Rect((w - 200) / 2, 40, 200, 60));
  ovLogo_->setImage(gfx::Image::named("login_logo.png"));
  form_->addSubview(ovLogo_);
  user_ = accountui::MakeField(gfx::Rect(30, 130, w - 60, 38), "用户名", false);
  form_->addSubview(user_);
  password_ = accountui::MakeField(gfx::Rect(30, 180, w - 60, 38), "密码", true);
  form_->addSubview(password_);
  rememberSwitch_ = ui::Switch::create(gfx::Rect(30, 228, 79, 27));
  form_->addSubview(rememberSwitch_);
  form_->addSubview(accountui::MakeLabel("记住密码", gfx::Rect(120, 228, 120, 27), 15));
  // As on the registration form, the buttons split the width: with w = 320, each is (320 - 80) / 2
  // = 120 wide, at x 30 and 170.
  btnUserLogin_ = accountui::MakeButton("登录", gfx::Rect(30, 268, (w - 80) / 2, 40));
  form_->addSubview(btnUserLogin_);
  btnGuestLogin_ = accountui::MakeButton("游客登录", gfx::Rect(50 + (w - 80) / 2, 268, (w - 80) / 2, 40),
                                         gfx::Color::rgb255(60, 90, 150));
  form_->addSubview(btnGuestLogin_);
  btnRegister_ = accountui::MakeButton("用户注册/密码获取", gfx::Rect(30, 322, w - 60, 36),
                                       gfx::Color::darkGrey());
  form_->addSubview(btnRegister_);
  tradeLogo_ = ui::ImageView::create(gfx::Rect((w - 120) / 2, 430, 120, 24));
  tradeLogo_->setImage(gfx::Image::named("login_trade_logo.png"));
  form_->addSubview(tradeLogo_);
  version_ = accountui::MakeLabel(kClientVersionText, gfx::Rect(0, 456, w, 18), 11,
                                  gfx::Color::lightGrey());
  version_->setTextAlignment(gfx::TextAlignment::Center);
  form_->addSubview(version_);
  // The registration controller lives as long as this screen; its view loads only when
  // RegisterAndGetPwd first asks for it.
  registerCtrl_ = std::make_shared<UIRegisterViewCtrl>();
}

void UILoginViewCtrl::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  // A tap beside the fields closes the keyboard.
  accountui::TapBesideClosesKeyboard(viewShared());
  Extend::resizeClientViewForiOS7(*this);
  ui::Observe(this, "login", &UILoginViewCtrl::recvmsg);
  ui::Observe(this, kLoginRefusedWithTextNotification, &UILoginViewCtrl::refusedWithText);
  ui::Observe(this, kLoginChainAnsweredNotification, &UILoginViewCtrl::chainAnswered);
  // Runs again here because viewDidLoad may come before the constructor's deferred drop. The drop
  // must happen before the form reads the password.
  DropUnaskedLoginPassword(LoadStoredAccounts());
  user_->setText(GetLoginUserName());
  password_->setText(GetLoginPassword());
  // On when a password is kept (after the drop above, only one the user asked to keep).
  char kept[100] = {0};
  GetSaveConfig().GetStringLocked("hq", "loginpwd", "", kept, sizeof kept);
  rememberSwitch_->setOn(kept[0] != 0);
  // Unlike the registration form's box, this one has a delegate and a timeout.
  waiter_.attach(*view(), kWaitBox, weakAs<::AlertViewDelegate>(), kAccountTimeoutSeconds,
                 kLoginWaitingText);
  user_->setLeftView(LeftImage("left_account.png"));
  user_->setLeftViewMode(ui::TextFieldViewMode::Always);
  password_->setLeftView(LeftImage("left_password.png"));
  password_->setLeftViewMode(ui::TextFieldViewMode::Always);
  user_->setDelegate(sharedAs<ui::TextFieldDelegate>());
  password_->setDelegate(sharedAs<ui::TextFieldDelegate>());
  // A weak pointer, so the registration form never keeps the login screen alive.
  registerCtrl_->setLoginCtrl(weakAs<UILoginViewCtrl>());

  auto self = sharedAs<UILoginViewCtrl>();
  accountui::OnTap(*btnUserLogin_, self, [](UILoginViewCtrl& me) { me.UserLogin(); });
  accountui::OnTap(*btnGuestLogin_, self, [](UILoginViewCtrl& me) { me.GuestLogin(); });
  accountui::OnTap(*btnRegister_, self, [](UILoginViewCtrl& me) { me.RegisterAndGetPwd(); });
  // For the screen's life: the form fits only while it lies in a window. With the keyboard away
  // the whole form fits again and stands at its top.
  keyboard_.keepInSight(btnUserLogin_);
  keyboard_.attach(form_, [this] {
    if (!keyboard_.fitted()) form_->setContentOffset(gfx::Point(0, 0), false);
  });
}

// Only the password field is filtered; changes to the user field always pass.
bool UILoginViewCtrl::textFieldShouldChangeCharactersInRange(ui::TextField& field, ui::TextRange,
                                                   const std::string& text) {
  return &field != password_.get() || accountui::TakesPasswordInput(text);
}

void UILoginViewCtrl::textFieldDidBeginEditing(ui::TextField&) {
  keyboard_.reveal();
}

void UILoginViewCtrl::viewDidAppear(bool animated) {
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->hiddenBottomHurricaneLamp();
  ui::ViewController::viewDidAppear(animated);
}

// A screen that goes away in the middle of a login gives up its claim, so another login can begin.
UILoginViewCtrl::~UILoginViewCtrl() {
  EndLogin(this);
}

// Safe to call before the view loads: the claim is ended first, and the waiter is touched only
// once it is attached.
void UILoginViewCtrl::hideWaiting() {
  // The attempt ended (or none was under way): another may begin, here or elsewhere.
  EndLogin(this);
  if (!waiter_.attached()) return;
  if (btnUserLogin_ && btnGuestLogin_)
    waiter_.end(*btnUserLogin_, *btnGuestLogin_);
  else
    waiter_.end();
}

void UILoginViewCtrl::showLoginProcess(ui::Button& button) {
  waiter_.show(button);
}

// Calling view() forces the view to load, so user_ and password_ exist before they are set.
void UILoginViewCtrl::setLoginInfo(const std::string& user, const std::string& password) {
  if (!isViewLoaded()) view();
  user_->setText(user);
  password_->setText(password);
}

void UILoginViewCtrl::UserLogin() {
  const std::string user = GetTextFieldAscii(user_.get());
  const std::string password = GetTextFieldAscii(password_.get());
  // The name is checked before the password, so only the first problem is shown.
  if (const char* problem = accountui::UserNameProblem(user_->text())) {
    ShowMessageAlert(problem);
    return;
  }
  if (const char* problem = accountui::PasswordProblem(password_->text())) {
    ShowMessageAlert(problem);
    return;
  }
  // One login at a time: one begun elsewhere (an account screen's) ends first.
  if (waiter_.waiting() || !BeginLogin(this, user)) return;
  showLoginProcess(*btnUserLogin_);
  // Marks that this screen began the login: acceptedLogin writes the last-login record only then.
  loginStarted_ = true;
  // Earlier session state is cleared before the new credentials are set, so the new login starts
  // without it.
  ResetAllCoreState();
  SetLoginInfo(user.c_str(), password.c_str());
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->DoRenZhengLogin(false);
}

// A guest login skips the field checks and logs in with an empty user and password. acceptedLogin
// then only saves the self-stock list, with no last-login record and no server time.
void UILoginViewCtrl::GuestLogin() {
  if (waiter_.waiting() || !BeginLogin(this, "")) return;
  showLoginProcess(*btnGuestLogin_);
  loginStarted_ = true;
  ResetAllCoreState();
  SetLoginInfo("", "");
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->DoRenZhengLogin(false);
}

// Any wait and login claim end first, and the current fields become the login info before the form
// goes up.
void UILoginViewCtrl::RegisterAndGetPwd() {
  hideWaiting();
  ResetAllCoreState();
  const std::string user = GetTextFieldAscii(user_.get());
  const std::string password = GetTextFieldAscii(password_.get());
  SetLoginInfo(user.c_str(), password.c_str());
  auto* app = VerdanAppDelegate::sharedAppDelegate();
  if (app && app->window()) {
    auto form = registerCtrl_->viewShared();
    // The form is taken off and added again, so it always lies on top of the window.
    if (form->superview()) form->removeFromSuperview();
    app->window()->addSubview(form);
  }
  // Set after the form is up, so it shows the name from the login screen.
  registerCtrl_->setUser(user);
}

// The wait ran out: the claim and the core state are cleared before the timeout text is shown.
void UILoginViewCtrl::handleTimeoutRequest() {
  hideWaiting();
  ResetAllCoreState();
  ShowMessageAlert(kTimeoutText);
}

void UILoginViewCtrl::chainAnswered(const foundation::Notification&) {
  // The authentication answer is not posted as "login": the wait starts again here too.
  if (waiter_.waiting() && LoginOwner() == this) waiter_.restartTimeOut();
}

void UILoginViewCtrl::refusedWithText(const foundation::Notification&) {
  // Acts only while an answer is awaited; the refusal's text is not shown here.
  if (!waiter_.waitsForAnswer()) return;
  hideWaiting();
  ResetAllCoreState();
}

void UILoginViewCtrl::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView view;
  // A connection reopened in the background answers no login: the session stays as it is.
  if (ReceiveRecordView::From(notification, view) && view.isBackgroundConnectFailure()) return;
  if (!accountui::TakeLoginPageAnswer(
          notification, view, [this] { hideWaiting(); }, [] { ResetAllCoreState(); },
          [] { ResetAllCoreState(); }))
    return;
  // Each answer taken restarts the timeout, because a refusal is followed by another answer from
  // the named servers.
  waiter_.restartTimeOut();
  QuoteLoginAnswer answer;
  if (!ReadQuoteLoginAnswer(view, answer)) return;
  if (!answer.accepted) {
    // Not accepted: the server names where to log in again; keep waiting for that answer.
    ResetAllCoreState();
    // The refusal's address list replaces the server list before the delegate is asked to check
    // enrollment again.
    SetServerAddressList(answer.addresses.c_str());
    if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->CheckEnrollment(1);
    return;
  }
  acceptedLogin(answer);
}

void UILoginViewCtrl::acceptedLogin(const QuoteLoginAnswer& answer) {
  auto* app = VerdanAppDelegate::sharedAppDelegate();
  if (!answer.updateURL.empty() && app)
    app->applicationReceiveUpgrade(answer.updateNotes, answer.updateURL);

  MIniFileExt& save = GetSaveConfig();
  char lastIP[128] = {0};
  // The last quote server is written only when GetLastIP reports one.
  if (CDataIP* quotes = GetServerList(kServerListQuote);
      quotes && quotes->GetLastIP(lastIP, sizeof lastIP) != 0) {
    save.WriteStringLocked("hq", "lastloginip", lastIP);
    save.Save();
  }

  const std::string user = GetLoginUserName();
  SelfStock_SetLoginUser(user.c_str());
  if (user.empty()) {
    SelfStock_Save();
  } else {
    // The password is kept only when the user asked for it here.
    if (loginStarted_)
      WriteLastLogin(user, rememberSwitch_ && rememberSwitch_->isOn() ? GetLoginPassword() : "");
    // One extra byte so that a name of full length still ends in a terminator.
    char owner[kSelfStockNameSize + 1] = {0};
    SelfStock_GetUserName(owner, sizeof owner);
    // Only the first kSelfStockNameSize characters are compared. When the stored owner differs
    // from this user, the list time is set to 0, 0.
    if (user.compare(0, kSelfStockNameSize, owner) != 0) SelfStock_SetListTime(0, 0);
    // The 64-bit time is split into its low and high 32 bits. For example, 0x0000000500000064
    // gives 100 and 5.
    SetServerTimeOffset(static_cast<int>(answer.serverTime & 0xFFFFFFFF),
                        static_cast<int>(answer.serverTime >> 32));
    SelfStock_SetDirty(1);
    if (app) app->uploadSelfStock();
  }

  SetServerAddressList(answer.addresses.c_str());
  save.Save();
  ParseRightsList(answer.rights.c_str());
  Request_DP(GlobalDataRequest());
  // A notice is not shown while the application is in its upgrade status.
  if (!answer.notice.empty() &&
      (!app || app->currentApplicationStatus() != kApplicationStatusUpgrade))
    ShowAlertMessage(answer.notice, kNoticeTitle);
  // The wait ends only after everything is stored; loginStarted_ is cleared so a later login from
  // elsewhere writes no last-login record.
  hideWaiting();
  loginStarted_ = false;
  if (app) app->SwitchToFirst();
}

// ---------------------------------------------------------------------------------------------
// The splash screen

void SplashViewController::loadView() {
  auto image = ui::ImageView::create(ui::Screen::main().bounds());
  image->setImage(gfx::Image::named("splash.png"));
  // The colour shows wherever the image does not cover the screen.
  image->setBackgroundColor(gfx::Color::rgb255(12, 20, 36));
  setView(image);
}
