/*
 * Shows a quote strip: MarqueeView lays a background image under an IndexMarquee on its left 320
 * points and, once one is set, a MoveView to its right, and its start() starts both. IndexMarquee
 * stacks one IndexItemView row per index in a paged scroll view and fills the rows from the quote
 * cache. Once start() has scheduled it for ticks, it rolls to the next row every kRollSeconds,
 * coming back to the first from above. Each row writes a quote record into seven tagged labels and
 * tells a weakly held delegate of touches. MoveView drifts the views added to it leftward in
 * repeating moves inside a clipping container.
 */
#include "ranking/MarqueeView.h"

#include <cmath>
#include <cstring>

#include "core/QuoteCache.h"
#include "core/QuoteFormat.h"
#include "core/ValueMath.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"
#include "shell/Extend.h"
#include "shell/ThreadAction.h"
#include "widgets/QuoteColors.h"

namespace {

// One index shown by the marquee: market and code are the quote-cache key read in
// IndexMarquee::updateData, and name goes into the row's tag 1 label when the row is built.
struct TickerIndex {
  const char* code;
  uint8_t market;
  uint8_t type;
  const char* name;
};
// Row i shows entry i. build reads an entry for each of m_DPNum rows and updateData reads at most
// three, so the row count set by setDPCode (two or three) stays inside this table.
constexpr TickerIndex kTickerIndices[3] = {
    {"000001", 1, 1, "沪"}, {"399001", 2, 1, "深"}, {"999999", 3, 1, "港"}};

// Tag, x and width of the row's labels.
struct Slot {
  int tag;
  double x;
  double width;
};
// The tags are the ones updateItemData looks up: 1 the name, 2 the price, 3 the change, 4 a figure
// formatted from the change, previous close and price, 5 the amount, 6 and 7 the member counts.
// Each slot starts where the one before ends (4 + 16 = 20, 20 + 60 = 80, and so on), and the last
// ends at 282 + 36 = 318, inside the 320-point marquee.
constexpr Slot kSlots[7] = {{1, 4, 16},   {2, 20, 60},  {3, 80, 52}, {4, 132, 52},
                            {5, 184, 58}, {6, 244, 36}, {7, 282, 36}};

}  // namespace

// --- IndexItemView -------------------------------------------------------------------------------

IndexItemView::IndexItemView(const gfx::Rect& frame) : TableCell(frame) {
  // One full-height label per slot: the name (tag 1) is bold 13 and left-aligned, the figures are
  // 12 and right-aligned so their ends line up, and all shrink their font to fit the slot width.
  for (const Slot& slot : kSlots) {
    auto label = ui::Label::create(gfx::Rect(slot.x, 0, slot.width, kRowHeight));
    label->setTag(slot.tag);
    label->setFont(slot.tag == 1 ? gfx::Font::boldSystemFont(13) : gfx::Font::systemFont(12));
    label->setTextColor(gfx::Color::white());
    label->setBackgroundColor(gfx::Color::clear());
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(slot.tag == 1 ? gfx::TextAlignment::Left : gfx::TextAlignment::Right);
    ui::View::addSubview(label);
  }
}

// awakeFromNib is called by hand, so a row made here (build's fallback when the nib gives none)
// passes through the same setup step as one loaded from a nib.
std::shared_ptr<IndexItemView> IndexItemView::create() {
  auto view = std::make_shared<IndexItemView>();
  view->awakeFromNib();
  return view;
}

void IndexItemView::drawRect(gfx::Context&, const gfx::Rect&) {}

void IndexItemView::updateName(const std::string& name) {
  if (auto* l = label(1)) l->setText(name);
}

// A "+" goes in front only when zd is positive (zd >= 1): text "1.25" with zd 125 gives "+1.25",
// while zero and negative changes keep their text as formatted.
std::string IndexItemView::getUpString(const std::string& text, int zd) {
  return zd >= 1 ? "+" + text : text;
}

// Every figure uses the record's pricedot decimals. The price, change and tag 4 figure take the
// colour UpDownColor gives for zd, and a label that is not found is passed over.
void IndexItemView::updateItemData(const tagLocalStockData& rec) {
  const int d = rec.pricedot;
  const gfx::Color c = widgets::UpDownColor(rec.zd);
  auto set = [this](int tag, const std::string& text, const gfx::Color& color) {
    if (auto* l = label(tag)) {
      l->setText(text);
      l->setTextColor(color);
    }
  };
  set(2, FormatPriceString(rec.now, 8, d, rec.now), c);
  set(3, getUpString(FormatPriceString(rec.zd, 8, d, rec.now), rec.zd), c);
  set(4, getUpString(FormatValueString(rec.zd, rec.yesterday, rec.now), rec.zd), c);
  set(5, FormatAmountString(rec.market, rec.amount, 100, 6), widgets::PaleYellowColor());
  // An index not received yet is a zeroed record: its members' counts are not known either, and
  // read as dashes like its figures, never as none rising and none falling.
  const bool known = vmath::IsPrice(rec.now);
  // With a known record, index_up 523 shows "523↑"; when now is not a price, both counts show
  // "--↑" and "--↓".
  auto count = [known](uint16_t n) { return known ? std::to_string(n) : std::string("--"); };
  set(6, count(rec.index_up) + "↑", widgets::UpDownColor(1));
  set(7, count(rec.index_down) + "↓", widgets::UpDownColor(-1));
}

// The start is kept in window coordinates (locationInView with no view), so followTouch can
// measure the drift wherever the row sits. The delegate hears of the touch before TableCell sees
// it, and only when the row has an index path.
void IndexItemView::touchesBegan(const ui::TouchSet& touches, const ui::Event& event) {
  touchStrayed_ = false;
  if (!touches.empty()) touchStart_ = touches.front()->locationInView(nullptr);
  auto delegate = indexDelegate_.lock();
  if (delegate && indexPath())
    delegate->indexMarqueeTouchWillTouchWithIndexPath(*this, indexPath()->row);
  TableCell::touchesBegan(touches, event);
}

// Once the finger is farther from the start than a tap allows, the touch stays strayed until the
// next touchesBegan. A move of 3 points across and 4 down counts as 5 points, the straight-line
// distance.
void IndexItemView::followTouch(const ui::TouchSet& touches) {
  if (touches.empty()) return;
  const gfx::Point p = touches.front()->locationInView(nullptr);
  if (std::hypot(p.x - touchStart_.x, p.y - touchStart_.y) >
      ui::TapGestureRecognizer::kAllowableMovement)
    touchStrayed_ = true;
}

void IndexItemView::touchesMoved(const ui::TouchSet& touches, const ui::Event& event) {
  followTouch(touches);
  TableCell::touchesMoved(touches, event);
}

void IndexItemView::touchesEnded(const ui::TouchSet& touches, const ui::Event& event) {
  // keep holds a strong reference for the whole call, so a delegate that drops or removes this row
  // while handling the tap cannot destroy it before TableCell::touchesEnded runs.
  auto keep = sharedAs<ui::View>();
  // The lifting position counts too: a finger lifted far from where it began, with no move event
  // between, is still not a tap.
  followTouch(touches);
  auto delegate = indexDelegate_.lock();
  if (delegate && indexPath() && !touchStrayed_)
    delegate->indexMarqueeTouchDidTouchWithIndexPath(*this, indexPath()->row);
  TableCell::touchesEnded(touches, event);
}

// --- IndexMarquee --------------------------------------------------------------------------------

IndexMarquee::IndexMarquee(const gfx::Rect& frame) : ui::View(frame) {
  build(frame.width());
}

std::shared_ptr<IndexMarquee> IndexMarquee::create(const gfx::Rect& frame) {
  return std::make_shared<IndexMarquee>(frame);
}

// Only a marquee that start() scheduled is unscheduled here; clear() sets isScroll_ false, so the
// scheduling is not undone twice.
IndexMarquee::~IndexMarquee() {
  if (isScroll_) Extend::unscheduleUpdate(this);
}

// Runs from the constructor. It fixes the row count at three and stacks each row at y = i *
// kRowHeight inside a one-row-high paged scroll view. It then resets the rolling state and fills
// the rows from the quote cache.
void IndexMarquee::build(double width) {
  setDPCode(true);
  indexCells_.clear();
  scrollView_ = ui::ScrollView::create(gfx::Rect(0, 1, width, IndexItemView::kRowHeight));
  // The content is m_DPNum rows tall while the view shows one, so offset y = k * kRowHeight shows
  // row k; with three rows the offsets are 0, kRowHeight and twice that.
  scrollView_->setContentSize(gfx::Size(width, m_DPNum * IndexItemView::kRowHeight));
  scrollView_->setPagingEnabled(true);
  scrollView_->setCanCancelContentTouches(false);
  scrollView_->setShowsHorizontalScrollIndicator(false);
  scrollView_->setShowsVerticalScrollIndicator(false);
  for (int i = 0; i < m_DPNum; ++i) {
    // A row comes from the nib when the nib yields an IndexItemView; any other result, or none,
    // falls back to a plain IndexItemView.
    auto row = std::dynamic_pointer_cast<IndexItemView>(
        TableCell::defaultUsingXIB("tableViewCellContent", 12, this));
    if (!row) row = IndexItemView::create();
    row->setFrame(gfx::Rect(0, i * IndexItemView::kRowHeight, width, IndexItemView::kRowHeight));
    // The index path's row is what touches report to the delegate as the touched index.
    row->updateIndexPath(ui::IndexPath::forRow(i, 0));
    row->updateName(kTickerIndices[i].name);
    scrollView_->addSubview(row);
    indexCells_.push_back(row);
  }
  addSubview(scrollView_);
  // isScroll_ false lets the first start() schedule the ticks.
  scrollTime_ = 0;
  showIndex_ = 0;
  isScroll_ = false;
  scrollFlag_ = true;
  updateData();
}

void IndexMarquee::setFrame(const gfx::Rect& frame) {
  ui::View::setFrame(frame);
}

// Each row holds the delegate weakly. All rows are built in the constructor, so every row gets it.
void IndexMarquee::setDelegate(std::weak_ptr<IndexMarqueeDelegate> delegate) {
  for (auto& row : indexCells_) row->setIndexDelegate(delegate);
}

// Three rows with the Hong Kong index, two without; this sets only the count that build and
// scrollNext read.
void IndexMarquee::setDPCode(bool withHongKong) {
  m_DPNum = withHongKong ? 3 : 2;
}

// isScroll_ makes repeated calls schedule only once. The scheduler then drives updateObject each
// tick through the TickTarget interface.
void IndexMarquee::start() {
  if (isScroll_) return;
  Extend::scheduleUpdate(std::dynamic_pointer_cast<TickTarget>(sharedAs<ui::View>()));
  isScroll_ = true;
}

void IndexMarquee::clear() {
  // Unschedules whether or not start() ran, and lets a later start() schedule again.
  Extend::unscheduleUpdate(this);
  isScroll_ = false;
}

// Ticks add up until they pass kRollSeconds. The counter then restarts at zero rather than keeping
// the overshoot, so each roll waits a full period after the last.
void IndexMarquee::updateObject(float seconds) {
  scrollTime_ += seconds;
  if (scrollTime_ > kRollSeconds) {
    scrollTime_ = 0;
    scrollNext();
  }
}

// With three rows, showIndex_ goes 0, 1, 2 and back to 0, and each step animates down one row.
void IndexMarquee::scrollNext() {
  ++showIndex_;
  if (showIndex_ > m_DPNum - 1) {
    showIndex_ = 0;
    // The first row enters from above: jump to one row over it, then roll down onto it.
    scrollView_->setContentOffset(gfx::Point(0, -IndexItemView::kRowHeight), false);
  }
  scrollView_->setContentOffset(gfx::Point(0, showIndex_ * IndexItemView::kRowHeight), true);
}

// Each row starts from a value-initialized record before the cache lookup. The i < 3 bound keeps
// the reads inside kTickerIndices.
void IndexMarquee::updateData() {
  for (size_t i = 0; i < indexCells_.size() && i < 3; ++i) {
    tagLocalStockData rec{};
    QuoteCache_GetTickerQuote(rec, kTickerIndices[i].market, kTickerIndices[i].code);
    indexCells_[i]->updateItemData(rec);
  }
}

// Returns nullptr for rows out of range. The pointer is owned by indexCells_ and stays valid only
// while the marquee keeps that row.
IndexItemView* IndexMarquee::cell(int row) const {
  if (row < 0 || static_cast<size_t>(row) >= indexCells_.size()) return nullptr;
  return indexCells_[static_cast<size_t>(row)].get();
}

// --- MoveView ------------------------------------------------------------------------------------

MoveView::MoveView(const gfx::Rect& frame) : ui::View(frame) {
  // The background and the clipping container both fill the view. Moving views go into the
  // container, which cuts them off at its edges as they enter and leave.
  backImageView_ = ui::ImageView::create(gfx::Rect(0, 0, frame.width(), frame.height()));
  backImageView_->setImage(gfx::Image::named("list_background.png"));
  ui::View::addSubview(backImageView_);
  moveReadlyView_ = ui::View::create(gfx::Rect(0, 0, frame.width(), frame.height()));
  moveReadlyView_->setClipsToBounds(true);
  ui::View::addSubview(moveReadlyView_);
}

std::shared_ptr<MoveView> MoveView::create(const gfx::Rect& frame) {
  return std::make_shared<MoveView>(frame);
}

MoveView::~MoveView() {
  for (auto& view : moveViews_) Extend::unscheduleAllActionsWithNoClean(view.get());
}

// The view's own two subviews go to the base directly. Anything else is recorded in moveViews_ for
// go() and the action calls, and placed in the clipping container. A view added twice is recorded
// twice.
void MoveView::addSubview(const ui::ViewPtr& view) {
  if (!view) return;
  if (view == backImageView_ || view == moveReadlyView_) {
    ui::View::addSubview(view);
    return;
  }
  moveViews_.push_back(view);
  moveReadlyView_->addSubview(view);
}

// Both inner views follow the new size, so the clipping edges match the visible frame.
void MoveView::setFrame(const gfx::Rect& frame) {
  ui::View::setFrame(frame);
  if (backImageView_) backImageView_->setFrame(gfx::Rect(0, 0, frame.width(), frame.height()));
  if (moveReadlyView_) moveReadlyView_->setFrame(gfx::Rect(0, 0, frame.width(), frame.height()));
}

void MoveView::setBgHidden(bool hidden) {
  backImageView_->setHidden(hidden);
}

// Pausing and dropping the running moves before go() makes a restart begin again from the right
// edge, instead of adding a second move to each view.
void MoveView::start() {
  pauseAllActions();
  clearActionWithClean(false);
  go();
}

void MoveView::go() {
  // Side by side from the right edge; each drifts past the left edge at the same speed and
  // starts over, so the row takes `duration_` seconds to cross the view.
  const double width = bounds().width();
  // With width 200 and duration_ 10, views move 20 points a second; a zero width or duration falls
  // back to 10 points a second.
  const double speed = width > 0 && duration_ > 0 ? width / duration_ : 10;
  double x = width;
  for (auto& view : moveViews_) {
    const gfx::Rect f = view->frame();
    const gfx::Point begin(x + f.width() / 2, f.y() + f.height() / 2);
    const gfx::Point end(-f.width() / 2, begin.y);
    view->setCenter(begin);
    // A 50-wide view first placed at centre x 225 travels to -25, which is 250 points and takes
    // 12.5 seconds. The next view starts 10 points after its right edge, at x 260.
    const float seconds = static_cast<float>((begin.x - end.x) / speed);
    // Repeat runs the move again from begin each time it ends, so each view loops from its own
    // start point.
    Extend::scheduleAction(view, Repeat::create({MoveTo::create(seconds, begin, end)}));
    x += f.width() + 10;
  }
}

// The moves are unscheduled with clean. The views leave moveViews_ but stay as subviews of the
// container.
void MoveView::clear() {
  pauseAllActions();
  clearActionWithClean(true);
  moveViews_.clear();
}

void MoveView::clearActionWithClean(bool clean) {
  for (auto& view : moveViews_) {
    if (clean) {
      Extend::unscheduleAllActions(view.get());
    } else {
      Extend::unscheduleAllActionsWithNoClean(view.get());
    }
  }
}

void MoveView::pauseAllActions() {
  for (auto& view : moveViews_) Extend::pauseAllActions(view.get());
}

void MoveView::resumeAllActions() {
  for (auto& view : moveViews_) Extend::resumeAllActions(view.get());
}

// Keeps the position and height and takes 10 points off the given width: 300 gives 290.
void MoveView::updateMoveSizeWidth(double width) {
  const gfx::Rect f = frame();
  setFrame(gfx::Rect(f.x(), f.y(), width - 10, f.height()));
}

// --- MarqueeView ---------------------------------------------------------------------------------

MarqueeView::MarqueeView(const gfx::Rect& frame) : ui::View(frame) {
  // The background scales to fill the view. The index marquee takes the left 320 points at full
  // height and is tagged so it can be found by kIndexMarqueeTag.
  bgImageView_ = ui::ImageView::create(gfx::Rect(0, 0, frame.width(), frame.height()));
  bgImageView_->setImage(gfx::Image::named("bg_marquee.png"));
  bgImageView_->setContentMode(ui::ContentMode::ScaleToFill);
  addSubview(bgImageView_);
  setBackgroundColor(gfx::Color::rgb255(10, 18, 26));
  indexMarquee_ = IndexMarquee::create(gfx::Rect(frame.x(), 0, 320, frame.height()));
  indexMarquee_->setTag(kIndexMarqueeTag);
  addSubview(indexMarquee_);
}

std::shared_ptr<MarqueeView> MarqueeView::initWithFrame(const gfx::Rect& frame) {
  return std::make_shared<MarqueeView>(frame);
}

MarqueeView::~MarqueeView() {
  // Stops the index marquee's ticks when the strip goes.
  if (indexMarquee_) indexMarquee_->clear();
}

// Only the background follows the new frame. The index marquee and move view keep their frames;
// updateMoveSizeWidth resizes the move view.
void MarqueeView::setFrame(const gfx::Rect& frame) {
  ui::View::setFrame(frame);
  if (bgImageView_) bgImageView_->setFrame(gfx::Rect(0, 0, frame.width(), frame.height()));
}

void MarqueeView::updateIndex() {
  if (indexMarquee_) indexMarquee_->updateData();
}

// Each part is started only if present, and the move view restarts from the right edge.
void MarqueeView::start() {
  if (moveView_) moveView_->start();
  if (indexMarquee_) indexMarquee_->start();
}

void MarqueeView::setIndexDelegate(std::weak_ptr<IndexMarqueeDelegate> delegate) {
  if (indexMarquee_) indexMarquee_->setDelegate(std::move(delegate));
}

void MarqueeView::pauseAllActions() {
  Extend::pauseAllActions(this);
  if (moveView_) moveView_->pauseAllActions();
}

void MarqueeView::resumeAllActions() {
  Extend::resumeAllActions(this);
  if (moveView_) moveView_->resumeAllActions();
}

void MarqueeView::ButtonAction(ui::Button& button) {
  // keep holds the strip alive through the delegate call.
  auto keep = sharedAs<ui::View>();
  if (auto delegate = delegate_.lock()) delegate->MarqueeViewClicked(*this, button);
}

void MarqueeView::updateMoveSizeWidth(double width) {
  if (!moveView_) return;
  // The move view sits to the right of the 320-point index marquee and takes the rest: a width of
  // 480 gives 160 at x 320.
  moveView_->setFrame(gfx::Rect(320, 0, width - 320, moveView_->frame().height()));
}

// The old move view leaves the view tree before the new one is added; passing null only removes
// it.
void MarqueeView::setMoveView(std::shared_ptr<MoveView> view) {
  if (moveView_) moveView_->removeFromSuperview();
  moveView_ = std::move(view);
  if (moveView_) addSubview(moveView_);
}

// The old marquee is unscheduled before removal, so its ticks stop with it.
void MarqueeView::setIndexMarquee(std::shared_ptr<IndexMarquee> marquee) {
  if (indexMarquee_) {
    indexMarquee_->clear();
    indexMarquee_->removeFromSuperview();
  }
  indexMarquee_ = std::move(marquee);
  if (indexMarquee_) addSubview(indexMarquee_);
}
