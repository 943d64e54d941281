/*
 * Helpers shared by the account forms: checks of typed user names and passwords, a navigation bar
 * title that keeps clear of the bar's buttons, keyboard handling for a scrolling form, builders of
 * buttons, labels and fields, and the reading of login answers and of multi-packet table answers.
 * FormKeyboard shrinks the form's scroll view to the keyboard's top while the keyboard is up and
 * scrolls the field being filled into view. detach puts back the frame the form had at attach.
 * PacketGather keeps, between calls of add, which packet may come next, and reset starts a new
 * answer.
 */
#include "account/AccountUi.h"

#include <algorithm>
#include <cmath>

#include "account/AccountAnswers.h"
#include "core/PacketHeader.h"
#include "platform/graphics/Font.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/Window.h"
#include "shell/ShellAlerts.h"
#include "widgets/ScreenParts.h"

namespace accountui {

// The checks run in order (empty, then characters, then length), so a 60-character name with a
// blank in it gets kUserNameCharsText, not the length text.
const char* UserNameProblem(const std::string& typed) {
  if (typed.empty()) return kUserNameEmptyText;
  // Bytes are read as unsigned, so every byte of a multi-byte UTF-8 character is 0x80 or above and
  // fails the letter-and-digit test.
  for (unsigned char c : typed) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')))
      return kUserNameCharsText;
  }
  // size() counts bytes, but only ASCII is left by this point, so bytes are characters: 49 passes
  // and 50 fails.
  if (typed.size() > kUserNameMaxLength) return kUserNameTooLongText;
  return nullptr;
}

const char* PasswordProblem(const std::string& typed) {
  if (typed.empty()) return kPasswordEmptyText;
  // The printable range 0x20–0x7E lets a blank through but refuses a tab or any UTF-8 byte.
  for (unsigned char c : typed)
    if (c < 0x20 || c > 0x7E) return kPasswordCharsText;
  return nullptr;
}

// Only the inserted text is judged, not the whole field. A deletion inserts an empty string, and
// the loop lets it pass.
bool TakesPasswordInput(const std::string& inserted) {
  for (unsigned char c : inserted) {
    if (c < 0x20 || c > 0x7E) {
      ShowMessageAlert(kPasswordCharsText);
      return false;
    }
  }
  return true;
}

bool PasswordInput::textFieldShouldChangeCharactersInRange(ui::TextField&, ui::TextRange,
                                                           const std::string& string) {
  return TakesPasswordInput(string);
}

std::shared_ptr<ui::GestureRecognizer> TapBesideClosesKeyboard(const std::shared_ptr<ui::View>& view) {
  std::weak_ptr<ui::View> weak = view;
  // The closure holds the view weakly because the view owns the recognizer; a strong pointer would
  // keep both alive.
  auto tap = ui::TapGestureRecognizer::create([weak](ui::GestureRecognizer& recognizer) {
    auto form = weak.lock();
    if (!form) return;
    const gfx::Point at = recognizer.locationInView(form.get());
    // Walks up from the touched view to the form. A text input anywhere on that chain, such as a
    // field or one of its inner parts, keeps the keyboard up.
    for (ui::View* hit = form->hitTest(at, nullptr); hit && hit != form.get(); hit = hit->superview())
      if (dynamic_cast<ui::TextInputClient*>(hit)) return;
    form->endEditing(true);
  });
  // Touches still reach the buttons under the tap, so a button works in the same tap that closes
  // the keyboard.
  tap->setCancelsTouchesInView(false);
  view->addGestureRecognizer(tap);
  return tap;
}

// Wider than any bar: the bar gives a title view no wider than itself, so this one spans it.
BarTitleView::BarTitleView(const std::string& title) : ui::View(gfx::Rect(0, 0, 1024, 44)) {
  setBackgroundColor(gfx::Color::clear());
  setUserInteractionEnabled(false);
  label_ = ui::Label::create();
  label_->setText(title);
  label_->setFont(gfx::Font::boldSystemFont(20));
  label_->setTextColor(gfx::Color::white());
  label_->setShadowColor(gfx::Color::grey(0, 0.5));
  label_->setTextAlignment(gfx::TextAlignment::Center);
  label_->setAdjustsFontSizeToFitWidth(true);
  label_->setMinimumFontSize(12);
  label_->setBackgroundColor(gfx::Color::clear());
  addSubview(label_);
}

std::shared_ptr<BarTitleView> BarTitleView::create(const std::string& title) {
  return std::make_shared<BarTitleView>(title);
}

void BarTitleView::setFrame(const gfx::Rect& frame) {
  ui::View::setFrame(frame);
  // The bar places its buttons before its title: where they now stand decides the label's room.
  setNeedsLayout();
}

void BarTitleView::didMoveToSuperview() {
  setNeedsLayout();
}

void BarTitleView::layoutSubviews() {
  const gfx::Rect own = frame();
  auto* bar = dynamic_cast<ui::NavigationBar*>(superview());
  if (!bar) {
    label_->setFrame(bounds());
    return;
  }
  const double barWidth = bar->bounds().width();
  // Without a left view, the room starts kGap in from the bar's edge. The right side works the
  // same way.
  const double left = bar->leftView() ? bar->leftView()->frame().maxX() + kGap : kGap;
  const double right = bar->rightView() ? bar->rightView()->frame().x() - kGap : barWidth - kGap;
  const double room = std::max(0.0, right - left);
  const double w = std::min(room, std::ceil(label_->sizeThatFits({}).width));
  // Centred on the bar where that fits, else pushed into [left, right−w]. The upper bound is
  // raised to left so clamp always gets lo ≤ hi. Example: on a 320 bar with left 82 and right 248,
  // a 100-wide label sits at 110, while a 200-wide one is cut to 166 and sits at 82.
  const double x = std::clamp((barWidth - w) / 2, left, std::max(left, right - w));
  // The label's frame is in this view's own coordinates, so this view's x within the bar is taken
  // off.
  label_->setFrame(gfx::Rect(x - own.x(), 0, w, own.height()));
}

void SetClearTitle(ui::ViewController& screen, const std::string& title, bool shortBack) {
  screen.setTitle(title);
  screen.navigationItem().setTitleView(BarTitleView::create(title));
  if (shortBack)
    screen.navigationItem().setBackBarButtonItem(
        ui::BarButtonItem::withTitle("返回", ui::BarButtonItemStyle::Bordered, {}));
}

FormKeyboard::~FormKeyboard() {
  detach();
}

void FormKeyboard::attach(const std::shared_ptr<ui::ScrollView>& form,
                          std::function<void()> refitted) {
  // Detaching first means a second attach neither observes twice nor leaves an earlier form
  // shrunk.
  detach();
  form_ = form;
  refitted_ = std::move(refitted);
  frame_ = form->frame();
  auto& center = foundation::NotificationCenter::defaultCenter();
  // The observers are registered under `this`, which detach, and so the destructor, removes. No
  // keyboard notification reaches a destroyed FormKeyboard.
  center.addObserver(this, ui::kKeyboardWillShowNotification,
                     [this](const foundation::Notification& n) { shown(n); });
  center.addObserver(this, ui::kKeyboardWillHideNotification,
                     [this](const foundation::Notification&) { hidden(); });
  tap_ = TapBesideClosesKeyboard(form);
}

void FormKeyboard::detach() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.removeObserversOf(this);
  if (auto form = form_.lock()) {
    if (tap_) form->removeGestureRecognizer(tap_.get());
    // The frame is put back only if it was shrunk; frame_ is the frame the form had without the
    // keyboard.
    if (fitted_) form->setFrame(frame_);
  }
  tap_.reset();
  form_.reset();
  fitted_ = false;
  refitted_ = nullptr;
}

void FormKeyboard::shown(const foundation::Notification& notification) {
  auto form = form_.lock();
  if (!form || !form->window()) return;
  keyboard_ = ui::keyboardFrame(notification.userInfo, ui::kKeyboardFrameEndUserInfoKey);
  // While already fitted, such as when the keyboard changes size, frame_ keeps the frame without
  // the keyboard instead of taking the shrunk one.
  if (!fitted_) frame_ = form->frame();
  // The form's frame in the window, against the keyboard's top (both in screen points).
  const gfx::Rect inWindow = form->superview()
                                 ? form->superview()->convertRectToView(frame_, nullptr)
                                 : frame_;
  // Example: the form ends at 480 in the window and the keyboard's top is at 264, so 216 is
  // covered and a 436-high form becomes 220. When the keyboard lies below the form, covered is at
  // most 0 and the height stays.
  const double covered = inWindow.maxY() - keyboard_.y();
  gfx::Rect fitted = frame_;
  if (covered > 0) fitted.size.height = std::max(0.0, frame_.height() - covered);
  form->setFrame(fitted);
  fitted_ = true;
  if (refitted_) refitted_();
  reveal();
}

void FormKeyboard::hidden() {
  auto form = form_.lock();
  if (!form || !fitted_) return;
  form->setFrame(frame_);
  fitted_ = false;
  if (refitted_) refitted_();
}

void FormKeyboard::reveal() {
  auto form = form_.lock();
  if (!form || !fitted_ || !form->window()) return;
  // Nothing scrolls unless the first responder is a view inside this form.
  auto* editing = dynamic_cast<ui::View*>(form->window()->firstResponder());
  if (!editing || !editing->isDescendantOfView(form.get())) return;
  // The whole field and a little room under it; the caption above comes along when it fits.
  const gfx::Rect field = editing->convertRectToView(editing->bounds(), form.get());
  const double room = form->bounds().height();
  // Asks for 24 points above the field (its caption) and 8 below it. When that is taller than the
  // room, only the room's height from the field's top is asked for.
  gfx::Rect wanted(field.x(), field.y() - 24, field.width(), field.height() + 32);
  if (wanted.height() > room) wanted = gfx::Rect(field.x(), field.y(), field.width(), room);
  // The control that sends the form joins the field where both fit (without the margins if
  // need be); where they do not, the field being filled goes first.
  auto action = action_.lock();
  if (action && !action->isHidden() && action->isDescendantOfView(form.get())) {
    const gfx::Rect sends = action->convertRectToView(action->bounds(), form.get());
    // The field with its margins and the send control is tried first, then the bare field with the
    // control. The first that fits is used; if neither fits, the field alone is kept.
    for (const gfx::Rect& both : {wanted.unionWith(sends), field.unionWith(sends)}) {
      if (both.height() > room) continue;
      wanted = both;
      break;
    }
  }
  form->scrollRectToVisible(wanted, false);
}


gfx::Color FormBackground() {
  return gfx::Color::rgb255(22, 28, 40);
}

std::shared_ptr<ui::Button> MakeButton(const std::string& title, const gfx::Rect& frame,
                                       const gfx::Color& colour) {
  auto button = ui::Button::create(frame);
  button->setTitle(title);
  button->setTitleColor(gfx::Color::white());
  button->setTitleColor(gfx::Color::midGrey(), ui::ControlState::Disabled);
  button->setFont(gfx::Font::boldSystemFont(15));
  button->setBackgroundColor(colour);
  button->layer().setCornerRadius(6);
  return button;
}

std::shared_ptr<ui::Label> MakeLabel(const std::string& text, const gfx::Rect& frame, double size,
                                     const gfx::Color& colour) {
  return MakeClearLabel(frame, gfx::Font::systemFont(size), colour, text);
}

std::shared_ptr<myTextField> MakeField(const gfx::Rect& frame, const std::string& placeholder,
                                       bool secure) {
  auto field = myTextField::create(frame);
  field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  field->setBackgroundColor(gfx::Color::white());
  field->setTextColor(gfx::Color::black());
  field->setFont(gfx::Font::systemFont(15));
  field->setPlaceholder(placeholder);
  field->setSecureTextEntry(secure);
  field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  return field;
}

bool TakeLoginPageAnswer(const foundation::Notification& notification, ReceiveRecordView& view,
                         const std::function<void()>& hideWaiting,
                         const std::function<void()>& onConnectFailed,
                         const std::function<void()>& onLoginRefused) {
  // A failed connection is handled before the header is read. Its order is: the wait ends, the
  // caller's handler runs, "login_fail" is posted, and then the alert shows.
  if (!ReceiveRecordView::From(notification, view)) return false;
  if (view.status == kReceiveStatusConnectFailed) {
    hideWaiting();
    onConnectFailed();
    foundation::NotificationCenter::defaultCenter().post("login_fail");
    ShowAlertMessage("", kConnectFailText);
    return false;
  }
  const PacketHeader& h = view.header;
  if (h.MainType != kMainTypeLogin || h.PageID != kLoginPageId) return false;
  if (h.isError()) {
    hideWaiting();
    // Any error on the login page ends the wait, but only errors to a login's own child types
    // count as a refusal.
    if (LoginChild::IsLogin(h.ChildType)) onLoginRefused();
    ShowErrorText(view);
    return false;
  }
  return true;
}

void PacketGather::reset() {
  table_.Clear();
  next_ = 0;
}

PacketGather::Step PacketGather::add(const ReceiveRecordView& packet) {
  const int no = packet.header.PackageNo;
  // A packet 0 always starts the answer over, even after an answer was taken whole.
  if (no == 0) {
    table_.Clear();
    // An empty table may come as an empty body.
    next_ = packet.bodyLen == 0 || table_.Parse(packet.body, packet.bodyLen) >= 0 ? 1 : kBroken;
  } else if (next_ == kTaken) {
    return Step::Stray;
  } else if (no == next_) {
    // A packet that cannot be appended breaks the answer, the same as a packet out of order (for
    // example 0, then 2 with 1 lost).
    next_ = table_.AppendPacket(packet.body, packet.bodyLen) >= 0 ? no + 1 : kBroken;
  } else {
    next_ = kBroken;
  }
  // A broken answer still reports More until its last part, so the caller learns of the break
  // once, at the end.
  if (!packet.header.isLastPart()) return Step::More;
  if (next_ == kBroken) {
    // After Broken, only a new packet 0 can begin again: any other number finds next_ at 0 and
    // breaks once more.
    next_ = 0;
    return Step::Broken;
  }
  next_ = kTaken;
  return Step::Whole;
}

}  // namespace accountui
