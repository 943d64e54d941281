/*
 * A reply bar with a cancel button, a growing text box and a send button. create builds the
 * subviews first and then registers for keyboard show and hide; the destructor removes those
 * observations. Typing grows the bar upward, keeping its bottom edge fixed, and the box scrolls
 * instead once the height would reach kMaxHeight. The keyboard moves the bar's center above the
 * keyboard, or back to the parent's bottom. Every resize or move reports the new center to the
 * sendMessageDelegate, and send hands non-blank text to that delegate, then clears and shrinks the
 * bar.
 */
#include "messaging/SendMessageTabbar.h"

#include <algorithm>

#include "platform/foundation/Text.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/WhileAlive.h"
#include "platform/ui/Window.h"
#include "shell/ShellAlerts.h"
#include "widgets/ScreenParts.h"

namespace {

constexpr const char* kButtonImage = "选择联系人MENU.png";

// Observations of the keyboard are grouped under this owner, apart from anything else the bar's
// address might be used for.
const void* KeyboardOwner(const SendMessageTabbar* bar) {
  // The owner key is the bar's address plus one byte, so removeObserversOf on it drops only these
  // keyboard observations and leaves any registered under the bar's own address.
  return reinterpret_cast<const char*>(bar) + 1;
}

}  // namespace

SendMessageTabbar::SendMessageTabbar(const gfx::Rect& frame) : ui::View(frame) {}

SendMessageTabbar::~SendMessageTabbar() {
  removeObservers();
}

std::shared_ptr<SendMessageTabbar> SendMessageTabbar::create(const gfx::Rect& frame) {
  auto bar = std::make_shared<SendMessageTabbar>(frame);
  bar->build();
  bar->addObservers();
  return bar;
}

void SendMessageTabbar::build() {
  const double w = bounds().width();
  const double h = bounds().height();
  setBackgroundColor(gfx::Color::black());
  auto makeButton = [&](const gfx::Rect& frame, const char* title,
                        void (SendMessageTabbar::*action)()) {
    auto button = MakeTextButton(frame, title, gfx::Font::systemFont(13), gfx::Color::white());
    button->setBackgroundImage(gfx::Image::named(kButtonImage));
    button->addTarget(ui::WhileAlive(this, action), ui::ControlEvent::TouchUpInside);
    addSubview(button);
    return button;
  };
  // Buttons are inset 5 points top and bottom. On a bar 320 wide, cancel spans x 10–50, the text
  // box x 60–260 (width w - 120 = 200) and send x 270–310.
  buttonCancel_ = makeButton(gfx::Rect(10, 5, 40, h - 10), "取消", &SendMessageTabbar::buttonAction_cancel);
  sendContent_ = ui::TextView::create(gfx::Rect(60, 5, w - 120, h - 10));
  // 11 points: one line fits the 30-point box, so the bar grows only from the second line on.
  sendContent_->setFont(gfx::Font::systemFont(11));
  sendContent_->layer().setBorderColor(gfx::Color::white());
  sendContent_->layer().setBorderWidth(1);
  sendContent_->layer().setCornerRadius(5);
  sendContent_->setClipsToBounds(true);
  sendContent_->setBackgroundColor(gfx::Color::white());
  sendContent_->setDelegate(weakAs<ui::TextViewDelegate>());
  addSubview(sendContent_);
  buttonSend_ = makeButton(gfx::Rect(w - 50, 5, 40, h - 10), "回复", &SendMessageTabbar::buttonAction_send);
}

void SendMessageTabbar::addObservers() {
  // Clearing first means a second call never registers the keyboard handlers twice.
  removeObservers();
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(KeyboardOwner(this), ui::kKeyboardWillShowNotification,
                     ui::WhileAlive(this, &SendMessageTabbar::keyboardWillShow));
  center.addObserver(KeyboardOwner(this), ui::kKeyboardWillHideNotification,
                     ui::WhileAlive(this, &SendMessageTabbar::keyboardWillhidden));
}

void SendMessageTabbar::removeObservers() {
  foundation::NotificationCenter::defaultCenter().removeObserversOf(KeyboardOwner(this));
}

// --- growth -------------------------------------------------------------------------------------

void SendMessageTabbar::textViewDidBeginEditing(ui::TextView& view) {
  view.setContentInset(gfx::EdgeInsets(0, 0, 0, 0));
}

void SendMessageTabbar::textViewDidChange(ui::TextView& view) {
  // The bar is the text's content height plus 10 (5 above and 5 below the box), never less than
  // kHeight. For example, content 48 high asks for 58.
  changeToFrame(std::max(kHeight, view.contentSize().height + 10));
}

void SendMessageTabbar::changeToFrame(double height) {
  const gfx::Rect now = frame();
  // An unchanged height does nothing, so the delegate is not told.
  if (height == now.height()) return;
  // A height at or above kMaxHeight is never applied: the bar keeps its size and the box scrolls
  // instead.
  if (height >= kMaxHeight || now.height() >= kMaxHeight) {
    sendContent_->setScrollEnabled(true);
    return;
  }
  // The new top is the old bottom minus the height, so the bar grows upward from a fixed bottom
  // edge.
  setFrame(gfx::Rect(now.x(), now.maxY() - height, now.width(), height));
  sendContent_->setScrollEnabled(false);
  sendContent_->setFrame(gfx::Rect(sendContent_->frame().x(), 5, sendContent_->frame().width(), height - 10));
  // The box was scrolled to its end while it was still the old height; now the text fits.
  sendContent_->setContentOffset(gfx::Point(0, 0));
  for (ui::Button* button : {buttonCancel_.get(), buttonSend_.get()}) {
    const gfx::Rect b = button->frame();
    // Buttons stay pinned 5 points above the bar's bottom while the bar grows.
    button->setFrame(gfx::Rect(b.x(), height - 5 - b.height(), b.width(), b.height()));
  }
  tellCenter(center());
}

// --- keyboard -----------------------------------------------------------------------------------

void SendMessageTabbar::keyboardWillShow(const foundation::Notification& notification) {
  ui::View* parent = superview();
  if (!parent) return;
  const gfx::Rect keyboard = ui::keyboardFrame(notification.userInfo, ui::kKeyboardFrameEndUserInfoKey);
  // The key window is preferred, with the bar's own window as a fallback. Without either, the bar
  // does not move.
  ui::Window* window = ui::Application::shared().keyWindow();
  if (!window) window = this->window();
  if (!window) return;
  const gfx::Point inWindow(parent->convertPointToView(center(), nullptr).x,
                            window->bounds().height() - keyboard.height() - frame().height() / 2);
  moveTo(parent->convertPointFromView(inWindow, nullptr));
}

void SendMessageTabbar::keyboardWillhidden(const foundation::Notification&) {
  ui::View* parent = superview();
  if (!parent) return;
  // Puts the bar's bottom edge on the parent's bottom edge.
  moveTo(gfx::Point(center().x, parent->bounds().height() - frame().height() / 2));
}

void SendMessageTabbar::moveTo(gfx::Point target) {
  std::weak_ptr<SendMessageTabbar> weak = weakAs<SendMessageTabbar>();
  // The animation holds only a weak reference, so a bar released before it runs is neither kept
  // alive nor touched.
  ui::View::animate(kMoveDuration, [weak, target] {
    if (auto self = weak.lock()) self->setCenter(target);
  });
  // The delegate learns the target at once, before the animation has finished.
  tellCenter(target);
}

void SendMessageTabbar::tellCenter(gfx::Point point) {
  if (auto* delegate = sendMessageDelegate()) delegate->sendMessageTabbarWillChangeCenter(*this, point);
}

// --- buttons ------------------------------------------------------------------------------------

void SendMessageTabbar::buttonAction_send() {
  const std::string text = sendContent_->text();
  // Blanks and line breaks alone say nothing: they would go out as an empty bubble.
  if (foundation::isBlank(text)) {
    ShowMessageAlert("请输入回复内容");
    return;
  }
  // The keyboard is dismissed before the delegate gets the text; afterwards the box is emptied and
  // the bar shrinks back to kHeight.
  sendContent_->resignFirstResponder();
  if (auto* delegate = sendMessageDelegate()) delegate->sendMessageTabbarDidSendMessageWithText(*this, text);
  sendContent_->setText("");
  changeToFrame(kHeight);
}

// Cancel clears and shrinks the bar like a send, but the delegate is not told.
void SendMessageTabbar::buttonAction_cancel() {
  sendContent_->setText("");
  changeToFrame(kHeight);
  sendContent_->resignFirstResponder();
}
