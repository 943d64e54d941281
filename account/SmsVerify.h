// The SMS verification screens: the verification view laid over a screen (code and check on the
// verification connection) and the phone check screen (key exchange and code on the trade
// connection, the typed code compared with the one that arrived). Codes are secrets: the fields
// are secure entry and no code is logged.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"
#include "widgets/AlertView.h"
#include "widgets/BaseControllers.h"
#include "widgets/RequestWaiter.h"
#include "widgets/ScreenParts.h"

inline constexpr char kPhoneCheckTitle[] = "手机验证";
inline constexpr char kGetCodeTitle[] = "获取验证码";
inline constexpr int kCountdownStart = 60;
inline constexpr size_t kPhoneBytes = 20;

class UserVerifyView;

// What the screens tell whoever opened them; both operations are optional.
class TradeVerifyDelegate {
 public:
  virtual ~TradeVerifyDelegate() = default;
  // result 1 verified, 0 failed or timed out.
  virtual void tradeUserVerifyReturn(UserVerifyView& view, int8_t result, int tabBarIndex) {
    (void)view;
    (void)result;
    (void)tabBarIndex;
  }
  virtual void ISYZ(bool yes) { (void)yes; }
};

struct ReceiveRecordView;
// The code of a 146/253 answer (field 21); false for an error answer or one without the field.
bool TakeSmsCode(const ReceiveRecordView& view, std::string* code);
// The text of a 144/20 or 144/21 answer (field 38; the server's text for an error answer).
std::string VerifyAnswerText(const ReceiveRecordView& view);

// The phone check's rule: 11 characters (UTF-8 characters) beginning with "1".
bool PhoneNumberAccepted(const std::string& text);

class UserVerifyView : public ui::View, public ::AlertViewDelegate, public ReturnClosesKeyboard {
 public:
  explicit UserVerifyView(const gfx::Rect& frame);
  ~UserVerifyView() override;
  // Builds the view and runs the steps of its interface file's loading.
  static std::shared_ptr<UserVerifyView> create(const gfx::Rect& frame = {});

  void setDelegate(std::weak_ptr<TradeVerifyDelegate> delegate) { delegate_ = std::move(delegate); }
  void setTabBarClickIndex(int index) { tabBarClickIndex_ = index; }
  void addLoginObserver();
  void removeLoginObserver();
  void BtnClick_GetCode();
  void BtnClick_Verify();
  void autoVerify();
  void verifyReturn(bool result);
  void verifyReturnSuccess() { verifyReturn(true); }
  void handleTimeoutRequest() override;
  // The box waits for the answer with that code (none for a code the builder did not give).
  void expectAnswer(int code);
  void recvmsg(const foundation::Notification& notification);
  void didMoveToWindow() override;
  // The box stands at its place, or higher where the keyboard would cover a part of it (the
  // number pad of the phone field reaches over its lower half on a small screen). `keyboardTop`
  // in screen points; none: the keyboard is away.
  void fitAboveKeyboard(std::optional<double> keyboardTop);
  ui::View* box() const { return realView_.get(); }

  ui::TextField* phoneField() const { return editPhoneNumber_.get(); }
  ui::TextField* codeField() const { return editCode_.get(); }
  AlertView* waitingBox() const { return waiter_.box(); }
  int requestCode(int slot) const { return requestCode_[static_cast<size_t>(slot)]; }

 private:
  void build();

  std::weak_ptr<TradeVerifyDelegate> delegate_;
  int tabBarClickIndex_ = 0;
  std::shared_ptr<ui::View> realView_;
  std::shared_ptr<ui::TextField> editPhoneNumber_;
  std::shared_ptr<ui::TextField> editCode_;
  std::shared_ptr<MobileNumberDigits> phoneDigits_;
  RequestWaiter waiter_;
  bool autoVerify_ = false;
  std::array<int, 2> requestCode_{-1, -1};
  std::shared_ptr<foundation::Timer> successTimer_;
  // Owner of the keyboard observers, apart from the answers' (removeLoginObserver drops those).
  char keyboardObserver_ = 0;
};

class MessageViewController : public UIBaseViewController, public ui::TextFieldDelegate {
 public:
  MessageViewController();

  void setSelectDelegate(std::weak_ptr<TradeVerifyDelegate> delegate) {
    selectDelegate_ = std::move(delegate);
  }
  void loadView() override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void getNumberAction();
  void YZBtnAction();
  void backBtnClicked();
  void request();
  // The shared countdown ticked (its one timer tells every phone check screen): the send-code
  // button shows the count.
  void changeBtnCount();
  void recvmsg(const foundation::Notification& notification);
  bool textFieldShouldReturn(ui::TextField& field) override;

  // The countdown shared by every phone check screen: one count and one timer, from the send of a
  // code until 60 s after it, whichever screens are open meanwhile; no screen sends another
  // code while it runs.
  static int sharedCount();
  // Stops every running countdown and puts the count back (tests).
  static void resetSharedCountForTesting();

  ui::TextField* telTextField() const { return telTextField_.get(); }
  ui::TextField* yzTextField() const { return yzTextField_.get(); }
  ui::Button* getNumberBtn() const { return getNumberBtn_.get(); }
  ui::Button* yzButton() const { return yzButton_.get(); }
  const std::string& sjhm() const { return sjhm_; }
  const std::vector<std::string>& smscodeArr() const { return smscodeArr_; }
  ui::View* titleBar() const { return titleBar_.get(); }
  static bool countdownRunning();

 private:
  void creatNaViView();
  // The send-code button as the shared countdown stands.
  void showCount();

  std::weak_ptr<TradeVerifyDelegate> selectDelegate_;
  std::array<int, 2> requestCode_{-1, -1};
  std::string sjhm_;
  std::vector<std::string> smscodeArr_;
  std::shared_ptr<ui::TextField> telTextField_;
  std::shared_ptr<ui::TextField> yzTextField_;
  std::shared_ptr<ui::Button> getNumberBtn_;
  std::shared_ptr<ui::Button> yzButton_;
  std::shared_ptr<ui::View> titleBar_;
  foundation::ObserversOf observers_{this};
};
