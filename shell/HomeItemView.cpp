/*
 * Draws a home-screen tile (an icon over a centred white title) in a grid style or a bar style,
 * and turns touches on it into calls to its delegate: presses, drags in whole-point steps, taps,
 * and delete-button clicks. Its content comes from updateWithParamDict or updateToEmptyItem;
 * functionID_ is -1 for an empty tile, and startWobble uses that to decide whether the bar's
 * delete button may show. Touch points are taken in the superview's coordinates, so they stay
 * steady while the delegate moves the tile. Each delegate call is made while a strong hold on the
 * tile is kept.
 */
#include "shell/HomeItemView.h"

#include <cstdlib>
#include <vector>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Font.h"
#include "platform/ui/LayerAnimation.h"
#include "platform/ui/Touch.h"
#include "shell/SharedTool.h"

namespace {

constexpr char kTitleFont[] = "Helvetica-Bold";
constexpr char kEmptyTitle[] = "空";

std::shared_ptr<ui::Label> MakeTitleLabel(const gfx::Rect& frame, double fontSize) {
  auto label = ui::Label::create(frame);
  label->setBackgroundColor(gfx::Color::clear());
  label->setTextAlignment(gfx::TextAlignment::Center);
  label->setTextColor(gfx::Color::white());
  label->setFont(gfx::Font::named(kTitleFont, fontSize));
  return label;
}

}  // namespace

HomeItemView::HomeItemView(const gfx::Rect& frame) : BaseView(frame) {
  const double w = frame.width();
  const double h = frame.height();
  // The icon, a 2-point gap and the title are centred as one block; for h = 100, iconY is 18, the
  // icon covers 18..62 and the title starts at 64.
  const double iconY = (h - 64) / 2;
  addIconAndTitle(gfx::Rect((w - 44) / 2, iconY, 44, 44), gfx::Rect(0, iconY + 44 + 2, w, 20), 15);
  itemStyle_ = kHomeItemStyleGrid;
}

HomeItemView::HomeItemView(const gfx::Rect& frame, int style) : BaseView(frame) {
  const double w = frame.width();
  const double h = frame.height();
  // Grid icons are 44 points and bar icons 20, centred in the top two thirds; for h = 90, a grid
  // icon sits at y = (60 - 44) / 2 = 8, and the title fills the bottom 30 points.
  const double s = style == kHomeItemStyleGrid ? 44 : 20;
  addIconAndTitle(gfx::Rect((w - s) / 2, (2 * h / 3 - s) / 2, s, s),
                  gfx::Rect(0, 2 * h / 3, w, h / 3), 12);
  itemStyle_ = style;
  if (style == kHomeItemStyleBar) {
    deleteButton_ = ui::Button::create(ui::ButtonType::Custom, gfx::Rect(w - 20, 0, 20, 20));
    deleteButton_->setBackgroundImage(gfx::Image::named("icon_delete.png"));
    deleteButton_->setHidden(true);
    addSubview(deleteButton_);
  }
  addSelectBg(gfx::Rect(0, 0, w, h));
}

std::shared_ptr<HomeItemView> HomeItemView::create(const gfx::Rect& frame) {
  return std::make_shared<HomeItemView>(frame);
}

std::shared_ptr<HomeItemView> HomeItemView::create(const gfx::Rect& frame, int style) {
  auto item = std::make_shared<HomeItemView>(frame, style);
  // The click handler is attached here rather than in the constructor, because a weak_ptr to the
  // tile can only be made once a shared_ptr owns it. Capturing it weakly keeps the button's
  // handler from holding its own tile alive.
  if (item->deleteButton_) {
    std::weak_ptr<HomeItemView> weakItem = item;
    item->deleteButton_->addTarget(
        [weakItem](ui::Control&) {
          if (auto self = weakItem.lock()) self->deleteButtonClick();
        },
        ui::ControlEvent::TouchUpInside, item.get());
  }
  return item;
}

void HomeItemView::addIconAndTitle(const gfx::Rect& iconFrame, const gfx::Rect& titleFrame,
                                   double fontSize) {
  setBackgroundColor(gfx::Color::clear());
  imageView_ = ui::ImageView::create(iconFrame);
  addSubview(imageView_);
  titleLabel_ = MakeTitleLabel(titleFrame, fontSize);
  addSubview(titleLabel_);
}

// Adds a 24-point icon and a 13-point title at the top, reusing iconImage_ and the current title
// text, and then points imageView_ and titleLabel_ at the new views.
void HomeItemView::createWithTabBarStyle() {
  const double w = bounds().width();
  auto icon = ui::ImageView::create(gfx::Rect((w - 24) / 2, 2, 24, 24));
  icon->setImage(iconImage_);
  addSubview(icon);
  auto title = MakeTitleLabel(gfx::Rect(0, 28, w, 18), 13);
  if (titleLabel_) title->setText(titleLabel_->text());
  addSubview(title);
  imageView_ = std::move(icon);
  titleLabel_ = std::move(title);
}

void HomeItemView::addSelectBg(const gfx::Rect& rect) {
  selectedBg_ = ui::ImageView::create(gfx::Rect(0, 0, rect.width(), rect.height()));
  selectedBg_->setImage(gfx::Image::named("slide.png"));
  selectedBg_->layer().setMasksToBounds(true);
  selectedBg_->layer().setCornerRadius(8.0);
  selectedBg_->layer().setBorderWidth(1.0);
  selectedBg_->layer().setBorderColor(gfx::Color::clear());
  addSubview(selectedBg_);
  // Stays hidden until updateSelectState(true) shows it.
  selectedBg_->setHidden(true);
}

void HomeItemView::updateWithParamDict(const foundation::Value& param, int functionID) {
  if (functionID < 0) {
    updateToEmptyItem();
    return;
  }
  // A tile filled while the grid is already wobbling gets its delete button at once, since
  // startWobble ran before this tile had a function.
  if (deleteButton_ && isWobbling_) deleteButton_->setHidden(false);
  const foundation::Value& icon = param["Icon"];
  // An Icon entry that is not a string gives an empty image rather than a failure.
  iconImage_ = icon.isString() ? gfx::Image::named(icon.asString()) : gfx::Image();
  imageView_->setImage(iconImage_);
  titleLabel_->setText(param["Title"].toString());
  functionID_ = functionID;
}

void HomeItemView::updateToEmptyItem() {
  if (deleteButton_) deleteButton_->setHidden(true);
  iconImage_ = gfx::Image::named("empty_item.png");
  imageView_->setImage(iconImage_);
  titleLabel_->setText(kEmptyTitle);
  functionID_ = -1;
}

void HomeItemView::updateWithTitle(const std::string& title) {
  titleLabel_->setText(title);
}

void HomeItemView::updateTouchState(bool pressed) {
  // Bar tiles neither fade nor grow when pressed.
  if (itemStyle_ == kHomeItemStyleBar) return;
  if (pressed) {
    setAlpha(0.9);
    setTransform(gfx::AffineTransform::scaling(1.1, 1.1));
  } else {
    setAlpha(1.0);
    setTransform(gfx::AffineTransform::identity());
  }
}

void HomeItemView::updateSelectState(bool selected) {
  if (selectedBg_) selectedBg_->setHidden(!selected);
  // iconImage_ stays the plain icon, so deselecting brings it back; only the displayed copy is
  // gradient-filled.
  imageView_->setImage(selected ? beTouchedImage(iconImage_) : iconImage_);
}

gfx::Image HomeItemView::beTouchedImage(const gfx::Image& image) {
  return FillIconWithGradient(image, SharedResource::sharedObject()->getTouchGradient());
}

void HomeItemView::startWobble() {
  isWobbling_ = true;
  // An empty tile (functionID_ -1) never shows a delete button.
  if (deleteButton_ && functionID_ != -1) deleteButton_->setHidden(false);
}

void HomeItemView::stopWobble() {
  isWobbling_ = false;
  if (deleteButton_) deleteButton_->setHidden(true);
}

void HomeItemView::wobble() {
  auto animation = ui::LayerAnimation::basic("transform");
  animation->setDuration(0.12);
  animation->setRepeatCount(ui::LayerAnimation::kRepeatForever);
  animation->setAutoreverses(true);
  const gfx::AffineTransform current = transform();
  animation->setFromValue(current.rotated(-0.04));
  animation->setToValue(current.rotated(0.04));
  layer().addAnimation(animation, kWobbleKey);
}

void HomeItemView::deleteButtonClick() {
  if (auto delegate = delegate_.lock()) delegate->HomeTabBarItemDidDelete(*this);
}

bool HomeItemView::moveEnabled() {
  auto delegate = delegate_.lock();
  return delegate && delegate->HomeItemMoveEnabled(*this);
}

void HomeItemView::touchesBegan(const ui::TouchSet& touches, const ui::Event&) {
  updateTouchState(true);
  if (!touches.empty()) startPoint_ = touches.front()->locationInView(superview());
  if (moveEnabled()) {
    // The delegate may release the tile; keep it until the call returns.
    auto hold = sharedView();
    if (auto delegate = delegate_.lock()) delegate->HomeItemMoved(*this, 0, 0, kHomeItemTouchBegan);
  }
}

void HomeItemView::touchesMoved(const ui::TouchSet& touches, const ui::Event&) {
  if (touches.empty() || !moveEnabled()) return;
  const gfx::Point p = touches.front()->locationInView(superview());
  // The cast truncates toward zero: a finger 3.7 points right of startPoint_ gives dx 3, and if a
  // step is taken, the remaining 0.7 stays in the next measurement.
  const int dx = static_cast<int>(p.x - startPoint_.x);
  const int dy = static_cast<int>(p.y - startPoint_.y);
  // Moves smaller than kMoveStep on both axes are held back until they add up to a step.
  if (std::abs(dx) < kMoveStep && std::abs(dy) < kMoveStep) return;
  // The tile moves by whole points; what is left of the finger's way goes into the next step,
  // so that the tile stays under the finger however many small steps the way came in.
  startPoint_ = startPoint_.offset(dx, dy);
  auto hold = sharedView();
  if (auto delegate = delegate_.lock()) delegate->HomeItemMoved(*this, dx, dy, kHomeItemTouchMoved);
}

void HomeItemView::touchesEnded(const ui::TouchSet& touches, const ui::Event&) {
  finishTouch(touches, false);
}

void HomeItemView::touchesCancelled(const ui::TouchSet& touches, const ui::Event&) {
  finishTouch(touches, true);
}

void HomeItemView::finishTouch(const ui::TouchSet& touches, bool cancelled) {
  auto hold = sharedView();
  updateTouchState(false);
  auto delegate = delegate_.lock();
  if (itemStyle_ == kHomeItemStyleBar) {
    // Bar tiles open their function when the finger is lifted on them, or near enough for a
    // finger's slip; a finger taken away (or a cancelled touch) opens nothing.
    if (!delegate || cancelled) return;
    // The frame grown by kLiftSlop on every side is the area where a lift still counts; an empty
    // touch set skips this check and still clicks.
    if (!touches.empty() &&
        !frame().inset(-kLiftSlop, -kLiftSlop).contains(touches.front()->locationInView(superview())))
      return;
    delegate->HomeTabBarItemClicked(*this);
    return;
  }
  // Cleared so the next touch starts fresh.
  startPoint_ = gfx::Point(0, 0);
  if (!delegate) return;
  if (delegate->HomeItemMoveEnabled(*this)) {
    // A drag ends the same way whether lifted or cancelled: the owner puts the tile back.
    delegate->HomeItemMoved(*this, 0, 0, kHomeItemTouchEnded);
    return;
  }
  // Otherwise a tap, when lifted inside the tile; a cancelled touch is no tap.
  if (cancelled || touches.empty()) return;
  const gfx::Point end = touches.front()->locationInView(superview());
  // frame() and the end point are both in superview coordinates. A tap is reported with the same
  // kHomeItemTouchEnded event and zero offsets as the end of a drag.
  if (frame().contains(end)) delegate->HomeItemMoved(*this, 0, 0, kHomeItemTouchEnded);
}
