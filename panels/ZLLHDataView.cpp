/*
 * Shows a main-force summary: a pie split into buy and sell halves, and beside it a box of six
 * caption and value rows. buildInterface creates the box and its labels; layoutSubviews re-fits
 * them whenever the view is resized. updateDataView writes the price, the change and each side's
 * figures, finding the labels by tag through label(), and stores the slice sweeps in _buyAngle and
 * _sellAngle. drawRect reads those sweeps and draws each slice through paintpie. shownChange_
 * keeps the change text for the screen invariant registered in create.
 */
#include "panels/ZLLHDataView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/QuoteFormat.h"
#include "core/QuoteMoment.h"
#include "panels/FigureChecks.h"
#include "panels/ZLLHTable.h"
#include "platform/graphics/Font.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Object.h"
#include "widgets/QuoteColors.h"

namespace {

// The figures box: six rows of caption and value, right of the pie.
constexpr double kFiguresX = 165;
// Value labels take the box width minus the caption width: 150 - 62 = 88 points.
constexpr double kFiguresWidth = 150;
constexpr double kRowHeight = 19;
constexpr double kCaptionWidth = 62;

// Pairs a caption with the tag of the value label on its row.
struct ZLLHRow {
  const char* caption;
  int tag;
};

// The order of this array is the top-to-bottom order of the rows.
constexpr ZLLHRow kRows[] = {
    {"现价", ZLLHDataView::kPriceTag},       {"涨幅", ZLLHDataView::kChangeTag},
    {"买单数", ZLLHDataView::kBuyCountTag},  {"买单均量", ZLLHDataView::kBuyAverageTag},
    {"卖单数", ZLLHDataView::kSellCountTag}, {"卖单均量", ZLLHDataView::kSellAverageTag},
};

// Captions of the buy rows in the buy side's red, of the sell rows in the sell side's green.
gfx::Color CaptionColor(int tag) {
  // Price and change captions fall through to the grey below.
  if (tag == ZLLHDataView::kBuyCountTag || tag == ZLLHDataView::kBuyAverageTag)
    return gfx::Color::rgb255(255, 90, 90);
  if (tag == ZLLHDataView::kSellCountTag || tag == ZLLHDataView::kSellAverageTag)
    return gfx::Color::rgb255(102, 255, 102);
  return gfx::Color::grey(0.75);
}

// The average order of a side: volume per order, in lots; empty without orders or volume.
std::string AverageOrderText(uint8_t market, int64_t volume, int64_t orders, int unit) {
  // Both zeros give an empty string, which also keeps Quotient away from a zero divisor. Example:
  // a volume of 1200 over 4 orders formats 300.
  if (orders == 0 || volume == 0) return "";
  return FormatVolumeString(market, zllh::Quotient(volume, orders), unit, 6);
}

// Maps a class's share of its side onto a half circle: a volume of 300 out of 1200 sweeps 45
// degrees. A total of zero or less sweeps 0.
float Sweep(int64_t volume, int64_t total) {
  if (total <= 0) return 0;
  return static_cast<float>(static_cast<double>(volume) * 180.0 / static_cast<double>(total));
}

}  // namespace

ZLLHDataView::ZLLHDataView(const gfx::Rect& frame) : ui::View(frame) {}

std::shared_ptr<ZLLHDataView> ZLLHDataView::create(const gfx::Rect& frame) {
  // A frame of zero or negative width falls back to 320 by 160.
  auto view =
      std::make_shared<ZLLHDataView>(frame.size.width > 0 ? frame : gfx::Rect{0, 0, 320, 160});
  // The labels are built first; awakeFromNib then loads both sides' class colours.
  view->buildInterface();
  view->awakeFromNib();
  // Reads the price and percent labels and the stored change text; it returns an empty string when
  // the view or either label is gone.
  ui::addScreenInvariant(*view, "change rate", [weak = std::weak_ptr<ZLLHDataView>(view)] {
    auto me = weak.lock();
    ui::Label* price = me ? me->label(kPriceTag) : nullptr;
    ui::Label* percent = me ? me->label(kChangeTag) : nullptr;
    if (!price || !percent) return std::string();
    return figures::ChangeRateOverItsReference(price->text(), me->shownChange_, percent->text());
  });
  return view;
}

// Registers a factory under the class name that builds the view with the default frame.
void ZLLHDataView::registerClass() {
  ui::ClassRegistry::shared().registerClass(
      "ZLLHDataView", [] { return std::static_pointer_cast<ui::Object>(create()); });
}

void ZLLHDataView::buildInterface() {
  // Six rows of 19 give 114 points; in a 160-point view the box starts at y = 23.
  const double height = kRowHeight * std::size(kRows);
  auto box = ui::View::create({kFiguresX, (bounds().height() - height) / 2, kFiguresWidth, height});
  box->setTag(kFiguresTag);
  box->setBackgroundColor(gfx::Color::clear());
  box->setUserInteractionEnabled(false);
  double y = 0;
  for (const ZLLHRow& row : kRows) {
    // Each row adds its caption and then its value label. layoutSubviews depends on this pairing
    // when it places the rows.
    auto caption = ui::Label::create({0, y, kCaptionWidth, kRowHeight});
    caption->setText(row.caption);
    caption->setFont(gfx::Font::named("Helvetica-Bold", 13));
    caption->setTextColor(CaptionColor(row.tag));
    caption->setBackgroundColor(gfx::Color::clear());
    box->addSubview(caption);
    auto value = ui::Label::create({kCaptionWidth, y, kFiguresWidth - kCaptionWidth, kRowHeight});
    value->setTag(row.tag);
    // Shown until the first quote arrives.
    value->setText("--");
    value->setFont(gfx::Font::named("Helvetica-Bold", 14));
    // Price and change start out white; updateDataView later gives them the up or down colour.
    value->setTextColor(row.tag == kPriceTag || row.tag == kChangeTag ? gfx::Color::white()
                                                                      : widgets::PaleYellowColor());
    value->setTextAlignment(gfx::TextAlignment::Right);
    value->setAdjustsFontSizeToFitWidth(true);
    value->setBackgroundColor(gfx::Color::clear());
    box->addSubview(value);
    y += kRowHeight;
  }
  addSubview(box);
}

void ZLLHDataView::awakeFromNib() {
  _buyColor = zllh::SideColors(zllh::kBuySide);
  _sellColor = zllh::SideColors(zllh::kSellSide);
}

// Returns null when no view has the tag, or when the tagged view is not a label (such as the box).
ui::Label* ZLLHDataView::label(int tag) {
  return dynamic_cast<ui::Label*>(viewWithTag(tag));
}

void ZLLHDataView::layoutSubviews() {
  // The box stays centred beside the pie whenever the view is resized (a turn of the device
  // lays the page out again), its rows closing up rather than running under the table below.
  ui::View* box = viewWithTag(kFiguresTag);
  if (!box) return;
  // Rows shrink to fit the height: a 100-point view gives floor(16.67) = 16-point rows, a 96-point
  // box and y = 2.
  const double row = std::min(kRowHeight, std::floor(bounds().height() / std::size(kRows)));
  const double height = row * std::size(kRows);
  box->setFrame({kFiguresX, std::floor((bounds().height() - height) / 2), kFiguresWidth, height});
  const auto& labels = box->subviews();
  for (size_t i = 0; i < labels.size(); ++i) {
    gfx::Rect f = labels[i]->frame();
    // The subviews come in caption and value pairs, so subviews 0 and 1 share row 0, subviews 2
    // and 3 share row 1, and so on.
    f.origin.y = row * static_cast<double>(i / 2);
    f.size.height = row;
    labels[i]->setFrame(f);
  }
}

// The price and change are written before the main-force check, so they stay current even when the
// table is stale.
void ZLLHDataView::updateDataView(const tagLocalStockData* quote) {
  setNeedsLayout();
  if (!quote) return;
  const tagLocalStockData& q = *quote;
  const gfx::Color change = widgets::UpDownColor(q.zd);
  if (auto* price = label(kPriceTag)) {
    price->setText(FormatPriceString(q.now, 8, q.pricedot, q.now));
    price->setTextColor(change);
  }
  // Kept for the screen invariant, since no label shows this value.
  shownChange_ = FormatPriceString(q.zd, 8, q.pricedot, q.now);
  if (auto* percent = label(kChangeTag)) {
    percent->setText(FormatValueString(q.zd, q.yesterday, q.now));
    percent->setTextColor(change);
  }
  auto setText = [this](int tag, const std::string& text) {
    if (auto* l = label(tag)) l->setText(text);
  };
  // Zeroed sweeps make paintpie draw nothing, so the pie disappears along with the figures.
  if (!MainForceKnown(q)) {
    // The table of an older minute than the price: nothing of it is shown until it comes again.
    for (int tag : {kBuyCountTag, kBuyAverageTag, kSellCountTag, kSellAverageTag}) setText(tag, "----");
    _buyAngle.fill(0);
    _sellAngle.fill(0);
    setNeedsDisplay();
    return;
  }
  // Elements 0 to 3 are the buy classes and 4 to 7 the sell classes.
  const int64_t buyOrders = zllh::SideSum(&q.BuySellGold[0]);
  const int64_t sellOrders = zllh::SideSum(&q.BuySellGold[4]);
  const int64_t buyVolume = zllh::SideSum(&q.VolumeGold[0]);
  const int64_t sellVolume = zllh::SideSum(&q.VolumeGold[4]);
  // A count of zero shows as a plain "0" rather than passing through the formatter.
  setText(kBuyCountTag, buyOrders == 0 ? "0" : FormatVolumeString(q.market, buyOrders, 1, 6));
  setText(kBuyAverageTag, AverageOrderText(q.market, buyVolume, buyOrders, q.unit));
  setText(kSellCountTag, sellOrders == 0 ? "0" : FormatVolumeString(q.market, sellOrders, 1, 6));
  setText(kSellAverageTag, AverageOrderText(q.market, sellVolume, sellOrders, q.unit));
  // Each sweep is measured against its own side's total, so a side's four slices add up to 180
  // degrees when no volume is negative.
  for (size_t c = 0; c < 4; ++c) {
    _buyAngle[c] = Sweep(q.VolumeGold[c], buyVolume);
    _sellAngle[c] = Sweep(q.VolumeGold[4 + c], sellVolume);
  }
  setNeedsDisplay();
}

// With a height of 160 the centre is (80, 80) and the radius is min(75, 70) = 70. A height of 10
// gives a radius of 0, and nothing is drawn.
void ZLLHDataView::drawRect(gfx::Context& ctx, const gfx::Rect& rect) {
  ui::View::drawRect(ctx, rect);
  const double cx = kPieCenterX;
  const double cy = std::floor(bounds().height() / 2);
  const float radius = static_cast<float>(std::min(cy - 5, 70.0));
  if (radius <= 0) return;
  const auto& s = _sellAngle;
  const auto& b = _buyAngle;
  // Sell classes fill the left half from the bottom (小) up to the top (庄), buy classes the
  // right half from the top (庄) down to the bottom (小); the two 庄 slices meet at the top.
  const double sellStarts[4] = {270.0 - s[0], 90.0 + s[3] + s[2], 90.0 + s[3], 90.0};
  // Example: with every sweep at 45, sell 小 covers 90 to 135, 中 135 to 180, 大 180 to 225 and 庄 225
  // to 270; buy 庄 covers 270 to 315 and so on up to 小 at 405 to 450. Each 庄 start is tied to 270
  // and each 小 end to 90 (450), so both ends stay fixed even when a side's sweeps do not add to
  // exactly 180.
  const double buyStarts[4] = {270.0, 270.0 + b[0], 270.0 + b[0] + b[1], 450.0 - b[3]};
  // An empty colour list, as before awakeFromNib has run, falls back to the class colour.
  for (int c = 3; c >= 0; --c)
    paintpie(ctx, sellStarts[c], s[static_cast<size_t>(c)], cx, cy, radius,
             _sellColor.empty() ? zllh::ClassColor(zllh::kSellSide, c)
                                : _sellColor[static_cast<size_t>(c)]);
  for (int c = 0; c < 4; ++c)
    paintpie(ctx, buyStarts[c], b[static_cast<size_t>(c)], cx, cy, radius,
             _buyColor.empty() ? zllh::ClassColor(zllh::kBuySide, c)
                               : _buyColor[static_cast<size_t>(c)]);
}

// Converts both degree bounds to radians and builds the same wedge twice: once to fill it in the
// slice colour, once to outline it in white.
void ZLLHDataView::paintpie(gfx::Context& ctx, double start, double capacity, double pointx,
                            double pointy, float radius, const gfx::Color& piecolor) {
  // Negative sweeps come only from negative volumes, which have no slice to show.
  if (!(capacity > 0)) return;
  const double from = start * std::numbers::pi / 180;
  const double to = (start + capacity) * std::numbers::pi / 180;
  ctx.setStrokeColor(gfx::Color::white());
  ctx.setFillColor(piecolor);
  auto path = [&] {
    ctx.beginPath();
    ctx.moveTo(pointx, pointy);
    ctx.arc(pointx, pointy, radius, from, to, true);
    ctx.closePath();
  };
  path();
  ctx.fillPath();
  path();
  ctx.strokePath();
}
