/*
 * Builds three kinds of cell view: a name-and-price row (create), a quote cell with the current
 * price, the up-down figure, the range and a flag image (createQuote), and a coloured column title
 * (createColumnTitle). Each factory stores a gradient in gradient_ and lays out transparent labels
 * through addLabel, sizing them from the new view's bounds. drawRect clears the bounds and paints
 * gradient_ top to bottom unless _bNoDrawBackground is set. Only the quote cell registers a screen
 * invariant, which reads the text of its three labels.
 */
#include "panels/PriceShowView.h"

#include <cmath>

#include "panels/FigureChecks.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Invariants.h"

namespace {

// A vertical fade from the given top colour to black, shared by every factory here.
gfx::Gradient downToBlack(const gfx::Color& top) {
  return gfx::Gradient::linear(top, gfx::Color::rgb255(0, 0, 0));
}

const gfx::Color kPanelTop = gfx::Color::rgb255(28, 63, 89);

}  // namespace

PriceShowView::PriceShowView(const gfx::Rect& frame) : ui::View(frame) {}

// Makes a transparent label, adds it as a subview and returns it, so the factory can keep it in a
// member.
std::shared_ptr<ui::Label> PriceShowView::addLabel(const gfx::Rect& frame) {
  auto label = ui::Label::create(frame);
  label->setBackgroundColor(gfx::Color::clear());
  addSubview(label);
  return label;
}

std::shared_ptr<PriceShowView> PriceShowView::create(const gfx::Rect& frame) {
  auto cell = std::make_shared<PriceShowView>(frame);
  cell->gradient_ = downToBlack(kPanelTop);
  const gfx::Rect b = cell->bounds();
  const double w = b.width();
  const double h = b.height();
  // With w = 300 the name runs from x + 3 with width 100, and the value from 100 with width 195,
  // ending 5 points short of the right edge.
  cell->textName_ = cell->addLabel({b.x() + 3, b.y(), w / 3, h});
  cell->textName_->setTextAlignment(gfx::TextAlignment::Left);
  cell->textName_->setAdjustsFontSizeToFitWidth(true);
  // The value starts under the end of the name on purpose: long names overlap, not clip.
  cell->textPrice_ = cell->addLabel({w / 3, b.y(), w * 2 / 3 - 5, h});
  cell->textPrice_->setTextAlignment(gfx::TextAlignment::Right);
  cell->textPrice_->setAdjustsFontSizeToFitWidth(true);
  return cell;
}

std::shared_ptr<PriceShowView> PriceShowView::createQuote(const gfx::Rect& frame) {
  auto cell = std::make_shared<PriceShowView>(frame);
  cell->gradient_ = downToBlack(kPanelTop);
  const gfx::Rect b = cell->bounds();
  // The width is truncated to an int so that n / 2 divides evenly: a width of 321 gives two bottom
  // labels 160 wide, at x 0 and x 160.
  const int n = static_cast<int>(frame.width());
  const double h = b.height();
  // The current price takes the top three fifths of the height: with h = 50 it is 30 high, and the
  // bottom pair sits at y 30 with height 20.
  cell->nowLabel_ = cell->addLabel({b.x() + 16, b.y(), static_cast<double>(n - 18), h * 3 / 5});
  cell->nowLabel_->setTextAlignment(gfx::TextAlignment::Center);
  cell->nowLabel_->setAdjustsFontSizeToFitWidth(true);
  cell->updownLabel_ = cell->addLabel({b.x(), h * 3 / 5, static_cast<double>(n / 2), h * 2 / 5});
  cell->updownLabel_->setTextAlignment(gfx::TextAlignment::Center);
  cell->rangeLabel_ = cell->addLabel(
      {static_cast<double>(n / 2), h * 3 / 5, static_cast<double>(n / 2), h * 2 / 5});
  cell->rangeLabel_->setTextAlignment(gfx::TextAlignment::Center);
  // A 15 by 13 flag centred in the top band: with h = 50 its y is (30 - 13) / 2 = 8.5.
  cell->imageUpDownFlag_ =
      ui::ImageView::create(gfx::Rect{b.x() + 5, (h * 3 / 5 - 13) / 2, 15, 13});
  cell->imageUpDownFlag_->setAutoresizingMask(ui::Autoresizing::FlexibleWidth |
                                              ui::Autoresizing::FlexibleHeight);
  cell->addSubview(cell->imageUpDownFlag_);
  // Every page that shows a security's quote cell shows its 涨幅 over the reference its 涨跌 is
  // of: the detail pages, the landscape price bar and the index panel alike.
  ui::addScreenInvariant(*cell, "change rate", [weak = std::weak_ptr<PriceShowView>(cell)] {
    auto me = weak.lock();
    if (!me || !me->nowLabel_ || !me->updownLabel_ || !me->rangeLabel_) return std::string();
    return figures::ChangeRateOverItsReference(me->nowLabel_->text(), me->updownLabel_->text(),
                                               me->rangeLabel_->text());
  });
  return cell;
}

// Colour codes 0 to 2 pick a gradient top; any other code gives nullopt.
std::optional<gfx::Color> PriceShowView::columnTitleTopColor(uint16_t colorCode) {
  switch (colorCode) {
    case 0:
      return kPanelTop;
    case 1:
      return gfx::Color::rgb255(182, 1, 23);
    case 2:
      return gfx::Color::rgb255(38, 140, 4);
    default:
      return std::nullopt;
  }
}

std::shared_ptr<PriceShowView> PriceShowView::createColumnTitle(const gfx::Rect& frame,
                                                                uint16_t colorCode) {
  auto cell = std::make_shared<PriceShowView>(frame);
  // An unknown code leaves gradient_ empty, so drawRect only clears the title cell.
  if (auto top = columnTitleTopColor(colorCode)) cell->gradient_ = downToBlack(*top);
  // The title label covers the whole cell.
  cell->titleLabel_ = cell->addLabel(cell->bounds());
  cell->titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
  cell->titleLabel_->setTextColor(gfx::Color::white());
  cell->titleLabel_->setFont(gfx::Font::named("Helvetica-Bold", 13));
  return cell;
}

// The rect argument is ignored: the whole bounds are repainted on each pass.
void PriceShowView::drawRect(gfx::Context& ctx, const gfx::Rect& rect) {
  (void)rect;
  // With the flag set nothing is drawn, not even the clear.
  if (_bNoDrawBackground) return;
  const gfx::Rect b = bounds();
  ctx.clearRect(b);
  // The saver restores the context when drawRect returns, so the clip below does not reach later
  // drawing.
  gfx::StateSaver saver(ctx);
  ctx.clipToRect(b);
  // Top to bottom, nothing past either end: the cells sit edge to edge.
  if (gradient_)
    ctx.drawLinearGradient(*gradient_, gfx::Point(b.x(), b.y()),
                           gfx::Point(b.x(), b.y() + b.height()), gfx::GradientExtend{});
}
