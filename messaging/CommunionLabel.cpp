/*
 * Shows one chat bubble, either drawing its own text or, in picture mode, stretching a top picture
 * and a bottom strip behind an inner label placed by textRect. setDrawType picks the sent or
 * received side and lays the pictures out. After that, setFrame repeats the layout whenever the
 * width changes. A touch that stays within kTapSlop opens a menu (copy, share, and reply for
 * received bubbles) either after kLongPressSeconds or on release, and each menu action is reported
 * to the delegate with indexPath_.
 */
#include "messaging/CommunionLabel.h"

#include <algorithm>
#include <cmath>

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/Touch.h"
#include "platform/ui/WhileAlive.h"
#include "shell/Extend.h"

// Both picture views start at a fixed size; setDrawType gives them their real frames.
CommunionLabel::CommunionLabel(const gfx::Rect& frame) : ui::Label(frame) {
  backgroundView_ = ui::ImageView::create(gfx::Rect(0, 0, 277, 20));
  bmbackgroundView_ = ui::ImageView::create(gfx::Rect(0, 0, 277, 20));
  addSubview(backgroundView_);
  addSubview(bmbackgroundView_);
}

std::shared_ptr<CommunionLabel> CommunionLabel::create(const gfx::Rect& frame) {
  return std::make_shared<CommunionLabel>(frame);
}

// Calling this again does nothing. The inner label takes no touches, so they reach this label, and
// it starts with the current font and text.
void CommunionLabel::needShowLabel() {
  if (titleLabel_) return;
  titleLabel_ = ui::Label::create(gfx::Rect(0, 0, bounds().width(), bounds().height()));
  titleLabel_->setUserInteractionEnabled(false);
  titleLabel_->setBackgroundColor(gfx::Color::clear());
  titleLabel_->setFont(font());
  titleLabel_->setText(text());
  addSubview(titleLabel_);
}

void CommunionLabel::setFrame(const gfx::Rect& frame) {
  // The old width must be read before the base class replaces the frame.
  const double oldWidth = this->frame().width();
  ui::Label::setFrame(frame);
  if (!laidOut_) {
    if (titleLabel_) titleLabel_->setFrame(gfx::Rect(0, 0, frame.width(), frame.height()));
    return;
  }
  // Once laid out: a new width (the cell's content view narrowed for the edit marks, or back)
  // lays the picture out again at once; otherwise the text keeps its rectangle (the content
  // view's autoresizing sets the frame again) and a new height waits for the host's setDrawType.
  if (frame.width() != oldWidth) {
    setDrawType(drawType_);
  } else if (titleLabel_) {
    titleLabel_->setFrame(textRect());
  }
}

// For received bubbles the text starts after the pointer and spacing; sent bubbles mirror that
// from the right. For example, width 300, pointer 10, spacing 5 and text width 200 put sent text
// at x 85. The rectangle is inset 5 points top and bottom.
gfx::Rect CommunionLabel::textRect() const {
  const gfx::Rect b = bounds();
  if (drawType_ == kTypeReceived)
    return gfx::Rect(drawPointer_ + drawSpaceWidth_, 5, drawWidth_, b.height() - 10);
  if (drawType_ == kTypeSent)
    return gfx::Rect(frame().width() - drawPointer_ - drawSpaceWidth_ - drawWidth_, 5, drawWidth_,
                     b.height() - 10);
  return b;
}

void CommunionLabel::setDrawType(int type) {
  // The type is stored even outside picture mode, because textRect and the menu read it.
  drawType_ = type;
  if (!haveNoBackground_) return;
  laidOut_ = true;
  const double h = frame().height();
  const double upper = std::max(0.0, h - kStripHeight);
  const bool sent = type == kTypeSent;
  // Never wider than the bubble: in edit mode the bubble is narrower than the picture, which
  // would otherwise run past the screen's edge.
  const double width = std::min(kPictureWidth, std::max(0.0, frame().width()));
  // Sent pictures hug the right edge.
  const double x = sent ? frame().width() - width : 0;
  const gfx::Image top = gfx::Image::named(sent ? "YELLOWTOP.png" : "BLUETOP.png").stretchable(50, 30);
  const gfx::Image bottom = gfx::Image::named(sent ? "YELLOWBOTTOM.png" : "BLUEBOTTOM.png").stretchable(50, 0);
  if (backgroundView_) {
    backgroundView_->setFrame(gfx::Rect(x, 0, width, upper));
    // A zero size gets an empty picture instead of a scaled one.
    backgroundView_->setImage(
        upper > 0 && width > 0 ? Extend::scaleToSize(top, gfx::Size(width, upper)) : gfx::Image());
  }
  // Only the top view is ever released, so the strip view needs no check.
  bmbackgroundView_->setFrame(gfx::Rect(x, h - kStripHeight, width, kStripHeight));
  bmbackgroundView_->setImage(
      width > 0 ? Extend::scaleToSize(bottom, gfx::Size(width, kStripHeight)) : gfx::Image());
  if (titleLabel_) {
    const gfx::Rect r = textRect();
    titleLabel_->setFrame(r);
    // One line per 15 points, plus one; a 40-point-high text gets 3 lines.
    titleLabel_->setNumberOfLines(static_cast<int>(r.height() / 15 + 1));
  }
}

void CommunionLabel::setText(const std::string& text) {
  ui::Label::setText(text);
  if (titleLabel_) {
    titleLabel_->setBackgroundColor(gfx::Color::clear());
    titleLabel_->setText(text);
  }
}

void CommunionLabel::setFont(const gfx::Font& font) {
  ui::Label::setFont(font);
  if (titleLabel_) titleLabel_->setFont(font);
}

void CommunionLabel::setLineBreakMode(gfx::LineBreakMode mode) {
  ui::Label::setLineBreakMode(mode);
  if (titleLabel_) titleLabel_->setLineBreakMode(mode);
}

void CommunionLabel::updateBeSelect(bool selected) {
  beSelect_ = selected;
  if (titleLabel_) titleLabel_->setNeedsDisplay();
}

void CommunionLabel::setHaveNoBackground(bool haveNoBackground) {
  haveNoBackground_ = haveNoBackground;
  // Leaving picture mode removes the top picture and the inner label for good; setDrawType never
  // recreates the top view. The redraw lets drawRect paint the text.
  if (haveNoBackground) return;
  if (backgroundView_) backgroundView_->removeFromSuperview();
  backgroundView_.reset();
  if (titleLabel_) titleLabel_->removeFromSuperview();
  titleLabel_.reset();
  setNeedsDisplay();
}

void CommunionLabel::drawRect(gfx::Context& ctx, const gfx::Rect&) {
  // Nothing under the text: the bubble is see-through. In picture mode the picture views and
  // the inner label show the bubble.
  if (haveNoBackground_ || text().empty()) return;
  ctx.setFillColor(gfx::Color::black());
  ctx.drawText(text(), textRect(), gfx::TextStyle(font(), gfx::TextAlignment::Left, lineBreakMode()));
}

// --- touches and the menu -----------------------------------------------------------------------

void CommunionLabel::touchesBegan(const ui::TouchSet& touches, const ui::Event&) {
  // This cancels any timer left from an earlier touch. Positions are in window coordinates.
  endTouch();
  if (touches.empty()) return;
  touchStart_ = touches.front()->locationInView(nullptr);
  touchStill_ = true;
  menuOpened_ = false;
  pressTimer_ = foundation::Timer::schedule(kLongPressSeconds, false, ui::WhileAlive(this, [](CommunionLabel& me) {
    me.pressTimer_.reset();
    // The menu opens at most once per touch.
    if (!me.touchStill_ || me.menuOpened_) return;
    me.menuOpened_ = true;
    me.openMenu();
  }));
}

void CommunionLabel::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
  if (!touchStill_ || touches.empty()) return;
  const gfx::Point now = touches.front()->locationInView(nullptr);
  // A drag of 3 by 4 points measures 5 points from the start.
  if (std::hypot(now.x - touchStart_.x, now.y - touchStart_.y) > kTapSlop) endTouch();
}

void CommunionLabel::touchesEnded(const ui::TouchSet&, const ui::Event&) {
  // The state is read before endTouch clears it. A still release opens the menu only if the long
  // press has not, and the tap is reported either way.
  const bool still = touchStill_;
  const bool opened = menuOpened_;
  endTouch();
  if (!still) return;
  if (!opened) openMenu();
  if (auto* d = delegate()) d->communionLabelDidTap(*this, indexPath_);
}

void CommunionLabel::touchesCancelled(const ui::TouchSet&, const ui::Event&) {
  // The scroll view took the touch: a drag, not a tap.
  endTouch();
}

void CommunionLabel::endTouch() {
  touchStill_ = false;
  if (pressTimer_) pressTimer_->invalidate();
  pressTimer_.reset();
}

void CommunionLabel::openMenu() {
  // The delegate hears of the tap before the bubble is marked selected. Reply is offered only for
  // received bubbles.
  if (auto* d = delegate()) d->communionLabelWillTap(*this, indexPath_);
  updateBeSelect(true);
  becomeFirstResponder();
  auto item = [this](const char* title, void (CommunionLabel::*action)()) {
    return ui::MenuItem{title, ui::WhileAlive(this, action)};
  };
  std::vector<ui::MenuItem> items{item("复制", &CommunionLabel::buttonAction_copy),
                                  item("分享", &CommunionLabel::buttonAction_shared)};
  if (drawType_ == kTypeReceived) items.push_back(item("回复", &CommunionLabel::buttonAction_replay));
  ui::MenuController& menu = ui::MenuController::shared();
  menu.setMenuItems(std::move(items));
  // The menu points at the bubble itself and opens beside it, never over the next bubble.
  menu.setTargetRect(gfx::Rect(160, 0, 60, bounds().height()), this);
  menu.setMenuVisible(true, true);
  menu.update();
}

void CommunionLabel::buttonAction_copy() {
  const std::string& shown = text();
  // Empty text leaves the pasteboard untouched, but the delegate is still told.
  if (!shown.empty())
    ui::Pasteboard::general().setData(kPasteboardType, std::vector<std::uint8_t>(shown.begin(), shown.end()));
  if (auto* d = delegate()) d->communionLabelCopy(*this, indexPath_);
}

void CommunionLabel::buttonAction_shared() {
  if (auto* d = delegate()) d->communionLabelSharedTo(*this, indexPath_);
}

void CommunionLabel::buttonAction_replay() {
  if (auto* d = delegate()) d->communionLabelReplay(*this, indexPath_);
}
