/*
 * Builds a spinning-wheel picker from a data source and delegate, plus a date picker layered on
 * it. Each component becomes a clipping column view holding a content view of rows: custom views
 * from the delegate, or title labels made only while a row is in view. The selected row is shown
 * by moving the content so that row sits in the central band. Loading is lazy: the setters clear
 * `loaded_`, and any query or layout calls `ensureLoaded`, which runs `reloadAllComponents`.
 * DatePicker owns a PickerView and an Adapter that serves as both its data source and delegate,
 * mapping rows to year, month, day, hour and minute and turning user choices back into a clamped
 * date.
 */
#include "platform/ui/PickerView.h"

#include <algorithm>
#include <cmath>

#include "platform/foundation/Dates.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/ui/Label.h"
#include "platform/ui/Touch.h"

namespace ui {

namespace {

// The space between columns, the margin kept at each side, and how far a touch may move vertically
// before it counts as a drag rather than a tap.
constexpr double kColumnGap = 4;
constexpr double kSideMargin = 9;
constexpr double kTapSlop = 6;

}  // namespace

PickerView::PickerView(const gfx::Rect& frame) : View(frame) {
  setBackgroundColor(gfx::Color::grey(0.96));
  setClipsToBounds(true);
}

PickerView::~PickerView() = default;

std::shared_ptr<PickerView> PickerView::create(const gfx::Rect& frame) {
  gfx::Rect f = frame;
  // Only the size is replaced: the origin of the given frame is kept.
  if (f.isEmpty()) f = gfx::Rect(f.x(), f.y(), 320, kDefaultHeight);
  return std::make_shared<PickerView>(f);
}

void PickerView::setDataSource(std::weak_ptr<PickerViewDataSource> dataSource) {
  dataSource_ = std::move(dataSource);
  // Clearing the flag makes the next query or layout rebuild every column through ensureLoaded.
  loaded_ = false;
  setNeedsLayout();
}

void PickerView::setDelegate(std::weak_ptr<PickerViewDelegate> delegate) {
  delegate_ = std::move(delegate);
  loaded_ = false;
  setNeedsLayout();
}

void PickerView::setShowsSelectionIndicator(bool shows) {
  showsIndicator_ = shows;
  setNeedsDisplay();
}

void PickerView::ensureLoaded() const {
  // Const queries may rebuild the columns, hence the cast.
  if (!loaded_) const_cast<PickerView*>(this)->reloadAllComponents();
}

void PickerView::reloadAllComponents() {
  // Set first: the calls below reach numberOfComponents and ensureLoaded again, which would
  // otherwise recurse into this reload.
  loaded_ = true;
  auto source = dataSource_.lock();
  int count = source ? std::max(0, source->numberOfComponentsInPickerView(*this)) : 0;
  std::vector<int> selected;
  // Old selections are kept by index, so a reload leaves each surviving column on its row;
  // loadColumn clamps it to the new row count.
  for (auto& column : columns_) {
    selected.push_back(column.selected);
    column.clip->removeFromSuperview();
  }
  columns_.clear();
  columns_.resize(count);
  for (int c = 0; c < count; ++c) {
    columns_[c].clip = View::create();
    columns_[c].clip->setClipsToBounds(true);
    columns_[c].clip->setUserInteractionEnabled(false);
    columns_[c].content = View::create();
    columns_[c].clip->addSubview(columns_[c].content);
    addSubview(columns_[c].clip);
    // Columns beyond the old count start at row 0.
    columns_[c].selected = c < static_cast<int>(selected.size()) ? selected[c] : 0;
    loadColumn(c);
  }
  placeColumns();
}

void PickerView::reloadComponent(int component) {
  ensureLoaded();
  if (component < 0 || component >= numberOfComponents()) return;
  loadColumn(component);
  placeColumns();
}

void PickerView::loadColumn(int c) {
  Column& column = columns_[c];
  auto source = dataSource_.lock();
  auto delegate = delegate_.lock();
  // A negative count from the data source is taken as no rows.
  int rows = source ? std::max(0, source->pickerViewNumberOfRowsInComponent(*this, c)) : 0;
  double height = delegate ? delegate->pickerViewRowHeightForComponent(*this, c) : 0;
  // A non-positive height from the delegate means the default 40 points.
  column.rowHeight = height > 0 ? height : kDefaultRowHeight;
  double width = delegate ? delegate->pickerViewWidthForComponent(*this, c) : 0;
  column.width = width;
  // The old views are removed from the content, then offered back to the delegate by index as
  // `reusing`; a returned view is added again. The view at an index may be a title label.
  std::vector<std::shared_ptr<View>> old = std::move(column.rows);
  for (auto& view : old)
    if (view) view->removeFromSuperview();
  column.rows.assign(rows, nullptr);
  column.titles.assign(rows, std::string());
  column.titled.assign(rows, false);
  for (int r = 0; r < rows; ++r) {
    std::shared_ptr<View> reuse = r < static_cast<int>(old.size()) ? old[r] : nullptr;
    std::shared_ptr<View> view =
        delegate ? delegate->pickerViewViewForRow(*this, r, c, reuse) : nullptr;
    if (view) {
      column.rows[r] = view;
      column.content->addSubview(view);
      continue;
    }
    // A titled row gets its label when it comes into the column's view (placeContent).
    column.titled[r] = true;
    column.titles[r] = delegate ? delegate->pickerViewTitleForRow(*this, r, c) : std::string();
  }
  // Keeps the selection inside the new row count: selected 30 with 28 rows becomes 27; no rows
  // gives 0.
  column.selected = rows == 0 ? 0 : std::clamp(column.selected, 0, rows - 1);
}

void PickerView::makeTitleLabel(Column& column, int r) {
  auto label = Label::create();
  label->setText(column.titles[r]);
  label->setFont(gfx::Font::systemFont(20));
  label->setTextAlignment(gfx::TextAlignment::Center);
  label->setAdjustsFontSizeToFitWidth(true);
  label->setMinimumFontSize(11);
  // Uses the clip's current width; placeColumns sets the frame again after the clip's frame
  // changes.
  label->setFrame(
      gfx::Rect(0, r * column.rowHeight, column.clip->bounds().width(), column.rowHeight)
          .inset(2, 0));
  column.rows[r] = label;
  column.content->addSubview(label);
}

void PickerView::keepTitleLabels(Column& column, double top, bool dropOthers) {
  const int count = static_cast<int>(column.rows.size());
  if (count == 0 || column.rowHeight <= 0) return;
  // The rows the clip shows with the content's top at `top`, and (while the content moves)
  // every row it passed on its way there.
  const double height = column.clip->bounds().height();
  // While a spin runs, the range spans from the content's present top to its target, so every row
  // the spin passes has a label.
  const double now = dropOthers ? top : column.content->frame().y();
  const double from = std::min(top, now);
  const double to = std::max(top, now);
  // With row height 40, clip height 216 and top -1112 (row 30 selected), first is floor(27.8) = 27
  // and last is ceil(33.2) = 34, so rows 27 to 33 get labels.
  const int first = std::clamp(static_cast<int>(std::floor(-to / column.rowHeight)), 0, count);
  const int last =
      std::clamp(static_cast<int>(std::ceil((height - from) / column.rowHeight)), 0, count);
  for (int r = 0; r < count; ++r) {
    // Custom row views are never dropped here; only titled rows gain or lose labels.
    if (!column.titled[r]) continue;
    const bool wanted = r >= first && r < last;
    if (wanted && !column.rows[r]) makeTitleLabel(column, r);
    if (!wanted && dropOthers && column.rows[r]) {
      column.rows[r]->removeFromSuperview();
      column.rows[r] = nullptr;
    }
  }
}

gfx::Rect PickerView::frameForComponent(int c) const {
  ensureLoaded();
  if (c < 0 || c >= numberOfComponents()) return gfx::Rect();
  // Width left for the columns after both margins and the gaps between columns.
  double available = bounds().width() - 2 * kSideMargin - kColumnGap * (numberOfComponents() - 1);
  double fixed = 0;
  int flexible = 0;
  for (const auto& column : columns_) {
    if (column.width > 0)
      fixed += column.width;
    else
      ++flexible;
  }
  // Flexible columns split what the fixed ones leave, never below zero. In Date mode, widths 100,
  // 80 and 80 in a 320-point picker give total 268 and x = floor(52 / 2) = 26; column 1 then
  // starts at 26 + 100 + 4 = 130.
  double share = flexible > 0 ? std::max(0.0, (available - fixed) / flexible) : 0;
  double total = fixed + share * flexible + kColumnGap * (numberOfComponents() - 1);
  // Columns are centred as a block.
  double x = std::floor((bounds().width() - total) / 2);
  for (int i = 0; i < c; ++i) x += (columns_[i].width > 0 ? columns_[i].width : share) + kColumnGap;
  double w = columns_[c].width > 0 ? columns_[c].width : share;
  return gfx::Rect(x, 0, w, bounds().height());
}

void PickerView::placeColumns() {
  for (int c = 0; c < numberOfComponents(); ++c) {
    Column& column = columns_[c];
    gfx::Rect f = frameForComponent(c);
    column.clip->setFrame(f);
    for (size_t r = 0; r < column.rows.size(); ++r) {
      auto& view = column.rows[r];
      if (!view) continue;
      gfx::Rect cell(0, r * column.rowHeight, f.width(), column.rowHeight);
      // Labels fill their cell less 2 points at each side; other views keep their own size,
      // centred in the cell, or take the cell's size when theirs is empty.
      if (dynamic_cast<Label*>(view.get())) {
        view->setFrame(cell.inset(2, 0));
      } else {
        gfx::Size s = view->bounds().size;
        if (s.width <= 0 || s.height <= 0) s = cell.size;
        view->setFrame(gfx::Rect(std::floor((f.width() - s.width) / 2),
                                 cell.y() + std::floor((column.rowHeight - s.height) / 2), s.width,
                                 s.height));
      }
    }
    // Re-centres each column on its selected row without animation.
    placeContent(c, column.selected, false);
  }
  setNeedsDisplay();
}

void PickerView::placeContent(int c, double rowOffset, bool animated) {
  Column& column = columns_[c];
  gfx::Rect f = column.clip->bounds();
  // Puts row `rowOffset` at the clip's centre: height 216, row height 40 and offset 2 give
  // floor(108 - 20 - 80) = 8. Fractional offsets come from drags.
  double top = std::floor(f.height() / 2 - column.rowHeight / 2 - rowOffset * column.rowHeight);
  gfx::Rect content(0, top, f.width(), column.rowHeight * column.rows.size());
  // Labels of rows out of view are dropped only once nothing moves: a spin under way shows
  // every row between where it started and where it stops.
  keepTitleLabels(column, top, !animated && moving_ == 0);
  if (animated) {
    auto view = column.content;
    // The completion holds the picker weakly; the counter is raised only when a weak owner exists,
    // since only through it can the completion lower it again.
    const std::weak_ptr<PickerView> weak = weakAs<PickerView>();
    if (!weak.expired()) ++moving_;
    View::animate(
        0.25, [view, content] { view->setFrame(content); },
        [weak](bool) {
          auto me = weak.lock();
          // The last spin to finish prunes the labels of every column, at each content's final
          // position.
          if (!me || --me->moving_ > 0) return;
          for (Column& col : me->columns_) keepTitleLabels(col, col.content->frame().y(), true);
        });
  } else {
    column.content->setFrame(content);
  }
}

void PickerView::layoutSubviews() {
  ensureLoaded();
  placeColumns();
}

int PickerView::numberOfComponents() const {
  ensureLoaded();
  return static_cast<int>(columns_.size());
}

int PickerView::numberOfRowsInComponent(int component) const {
  ensureLoaded();
  if (component < 0 || component >= numberOfComponents()) return 0;
  return static_cast<int>(columns_[component].rows.size());
}

gfx::Size PickerView::rowSizeForComponent(int component) const {
  ensureLoaded();
  if (component < 0 || component >= numberOfComponents()) return gfx::Size();
  return gfx::Size(frameForComponent(component).width(), columns_[component].rowHeight);
}

View* PickerView::viewForRow(int row, int component) const {
  ensureLoaded();
  if (component < 0 || component >= numberOfComponents()) return nullptr;
  // Creating the label on demand makes this const accessor mutate the column; the label stays
  // until the next prune.
  Column& column = const_cast<PickerView*>(this)->columns_[component];
  if (row < 0 || row >= static_cast<int>(column.rows.size())) return nullptr;
  // A titled row out of view has no label until asked for.
  if (!column.rows[row]) const_cast<PickerView*>(this)->makeTitleLabel(column, row);
  return column.rows[row].get();
}

std::string PickerView::titleForRow(int row, int component) const {
  ensureLoaded();
  if (component < 0 || component >= numberOfComponents()) return {};
  const auto& titles = columns_[component].titles;
  if (row < 0 || row >= static_cast<int>(titles.size())) return {};
  return titles[row];
}

int PickerView::selectedRowInComponent(int component) const {
  ensureLoaded();
  if (component < 0 || component >= numberOfComponents()) return -1;
  if (columns_[component].rows.empty()) return -1;
  return columns_[component].selected;
}

void PickerView::selectRow(int row, int component, bool animated) {
  ensureLoaded();
  if (component < 0 || component >= numberOfComponents()) return;
  Column& column = columns_[component];
  if (column.rows.empty()) return;
  // Out-of-range rows are clamped: -5 gives 0, and a row past the end gives the last row.
  column.selected = std::clamp(row, 0, static_cast<int>(column.rows.size()) - 1);
  placeContent(component, column.selected, animated);
}

void PickerView::userSelectRow(int row, int component) {
  ensureLoaded();
  if (component < 0 || component >= numberOfComponents()) return;
  Column& column = columns_[component];
  if (column.rows.empty()) return;
  int old = column.selected;
  selectRow(row, component, true);
  auto hold = sharedView();
  // The delegate hears of a changed row, or of any drag even when it ends on the same row; a tap
  // on the row already in the band sends nothing.
  if (column.selected != old || dragged_)
    if (auto d = delegate_.lock())
      d->pickerViewDidSelectRow(*this, columns_[component].selected, component);
}

void PickerView::drawRect(gfx::Context& ctx, const gfx::Rect&) {
  ensureLoaded();
  gfx::Rect b = bounds();
  // Shade towards the top and bottom edges like a wheel, and mark the selection band.
  double rowHeight = numberOfComponents() > 0 ? columns_[0].rowHeight : kDefaultRowHeight;
  gfx::Rect band(0, std::floor(b.height() / 2 - rowHeight / 2), b.width(), rowHeight);
  ctx.setFillColor(gfx::Color::white());
  // White columns over the grey background set in the constructor.
  for (int c = 0; c < numberOfComponents(); ++c) ctx.fillRect(frameForComponent(c));
  if (showsIndicator_) {
    ctx.setFillColor(gfx::Color::rgb(0.55, 0.6, 0.85, 0.25));
    ctx.fillRect(band);
    ctx.setFillColor(gfx::Color::grey(0.55));
    ctx.fillRect(gfx::Rect(0, band.y(), b.width(), 1));
    ctx.fillRect(gfx::Rect(0, band.maxY() - 1, b.width(), 1));
  } else {
    ctx.setFillColor(gfx::Color::grey(0.8));
    ctx.fillRect(gfx::Rect(0, band.y(), b.width(), 0.5));
    ctx.fillRect(gfx::Rect(0, band.maxY() - 0.5, b.width(), 0.5));
  }
}

int PickerView::componentAt(gfx::Point point) const {
  for (int c = 0; c < numberOfComponents(); ++c) {
    gfx::Rect f = frameForComponent(c);
    // Each column's hit area reaches half a gap past each side, so the gaps are shared between
    // neighbours; touches in the side margins give -1.
    if (point.x >= f.x() - kColumnGap / 2 && point.x < f.maxX() + kColumnGap / 2) return c;
  }
  return -1;
}

void PickerView::touchesBegan(const TouchSet& touches, const Event&) {
  ensureLoaded();
  // A touch outside every column leaves -1, and touchesMoved and touchesEnded then do nothing.
  trackComponent_ = -1;
  dragged_ = false;
  if (touches.empty()) return;
  gfx::Point p = touches.front()->locationInView(this);
  trackComponent_ = componentAt(p);
  trackStartY_ = p.y;
  // The drag is measured from the selected row's index.
  if (trackComponent_ >= 0) trackStartOffset_ = columns_[trackComponent_].selected;
}

void PickerView::touchesMoved(const TouchSet& touches, const Event&) {
  if (trackComponent_ < 0 || trackComponent_ >= numberOfComponents() || touches.empty()) return;
  gfx::Point p = touches.front()->locationInView(this);
  Column& column = columns_[trackComponent_];
  double dy = p.y - trackStartY_;
  // Once past the slop, the touch stays a drag until it ends or is cancelled, even if the finger
  // comes back.
  if (std::abs(dy) > kTapSlop) dragged_ = true;
  if (!dragged_) return;
  // Moving down lowers the offset, bringing earlier rows into the band: start row 5, dy 60 and row
  // height 40 give 3.5.
  double offset = trackStartOffset_ - dy / column.rowHeight;
  double maxRow = std::max(0.0, static_cast<double>(column.rows.size()) - 1);
  // The content may be dragged up to half a row past either end.
  placeContent(trackComponent_, std::clamp(offset, -0.5, maxRow + 0.5), false);
}

void PickerView::touchesEnded(const TouchSet& touches, const Event&) {
  int c = trackComponent_;
  trackComponent_ = -1;
  if (c < 0 || touches.empty() || c >= numberOfComponents()) return;
  gfx::Point p = touches.front()->locationInView(this);
  Column& column = columns_[c];
  int row;
  if (dragged_) {
    // Rounded and left unclamped here: selectRow clamps it. An offset of 3.5 rounds to 4.
    row =
        static_cast<int>(std::lround(trackStartOffset_ - (p.y - trackStartY_) / column.rowHeight));
  } else {
    // A tap on a row above or below the band spins it into the band.
    double fromCenter = p.y - bounds().height() / 2;
    // A tap 50 points below the centre with row height 40 gives lround(1.25) = 1, the next row; a
    // tap inside the band gives 0.
    row = column.selected + static_cast<int>(std::lround(fromCenter / column.rowHeight));
  }
  userSelectRow(row, c);
  dragged_ = false;
}

void PickerView::touchesCancelled(const TouchSet&, const Event&) {
  if (trackComponent_ >= 0 && trackComponent_ < numberOfComponents())
    placeContent(trackComponent_, columns_[trackComponent_].selected, true);
  trackComponent_ = -1;
  dragged_ = false;
}

// --- date picker ------------------------------------------------------------------------------

struct DatePicker::Adapter : PickerViewDataSource, PickerViewDelegate {
  // Set by the DatePicker constructor. The picker holds the adapter only weakly, and the
  // DatePicker keeps it alive through `adapter_`.
  DatePicker* owner = nullptr;
  int numberOfComponentsInPickerView(PickerView&) override { return owner->componentCount(); }
  int pickerViewNumberOfRowsInComponent(PickerView&, int c) override { return owner->rowCount(c); }
  std::string pickerViewTitleForRow(PickerView&, int row, int c) override {
    return owner->title(row, c);
  }
  double pickerViewWidthForComponent(PickerView&, int c) override { return owner->width(c); }
  // A choice in any column rebuilds the whole date from all the columns.
  void pickerViewDidSelectRow(PickerView&, int, int) override { owner->userChanged(); }
};

namespace {

int daysInMonth(int year, int month) {
  static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Gregorian leap years: 2000 gives 29 days in February, 1900 gives 28. Months outside 1 to 12
  // are clamped.
  if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0)) return 29;
  return days[std::clamp(month, 1, 12) - 1];
}

}  // namespace

DatePicker::DatePicker(const gfx::Rect& frame) : Control(frame) {
  adapter_ = std::make_shared<Adapter>();
  adapter_->owner = this;
  picker_ = PickerView::create(gfx::Rect(0, 0, frame.width() > 0 ? frame.width() : 320,
                                         frame.height() > 0 ? frame.height() : 216));
  picker_->setShowsSelectionIndicator(true);
  picker_->setDataSource(adapter_);
  picker_->setDelegate(adapter_);
  addSubview(picker_);
  foundation::Date now = foundation::currentDate();
  // Drops the seconds so the date sits on a whole minute.
  date_.secondsSince1970 = std::floor(now.secondsSince1970 / 60) * 60;
  showDate(false);
}

DatePicker::~DatePicker() = default;

std::shared_ptr<DatePicker> DatePicker::create(const gfx::Rect& frame) {
  gfx::Rect f = frame;
  if (f.isEmpty()) f = gfx::Rect(f.x(), f.y(), 320, PickerView::kDefaultHeight);
  return std::make_shared<DatePicker>(f);
}

void DatePicker::layoutSubviews() {
  picker_->setFrame(bounds());
}

void DatePicker::setDatePickerMode(DatePickerMode mode) {
  mode_ = mode;
  picker_->reloadAllComponents();
  // The column count depends on the mode, so the picker reloads before the date is shown again.
  showDate(false);
}

int DatePicker::firstYear() const {
  // A zero limit means none, and the year column then starts at 1970.
  return minimum_.secondsSince1970 != 0 ? foundation::localComponents(minimum_).year : 1970;
}

int DatePicker::lastYear() const {
  return maximum_.secondsSince1970 != 0 ? foundation::localComponents(maximum_).year : 2037;
}

int DatePicker::componentCount() const {
  switch (mode_) {
    case DatePickerMode::Date:
      return 3;
    case DatePickerMode::DateAndTime:
      return 5;
    case DatePickerMode::Time:
    case DatePickerMode::CountDownTimer:
      return 2;
  }
  return 0;
}

int DatePicker::rowCount(int c) const {
  auto parts = foundation::localComponents(date_);
  bool dateColumns = mode_ == DatePickerMode::Date || mode_ == DatePickerMode::DateAndTime;
  if (dateColumns && c < 3) {
    // At least one year row, even when the maximum year is before the minimum.
    if (c == 0) return std::max(1, lastYear() - firstYear() + 1);
    if (c == 1) return 12;
    // The day count follows the month of the current date, which is why showDate reloads component
    // 2.
    return daysInMonth(parts.year, parts.month);
  }
  int timeColumn = dateColumns ? c - 3 : c;
  // Time columns are hours (24 rows) then minutes (60); in DateAndTime mode they are components 3
  // and 4.
  return timeColumn == 0 ? 24 : 60;
}

std::string DatePicker::title(int row, int c) const {
  bool dateColumns = mode_ == DatePickerMode::Date || mode_ == DatePickerMode::DateAndTime;
  if (dateColumns && c < 3) {
    if (c == 0) return foundation::format("%d年", firstYear() + row);
    if (c == 1) return foundation::format("%d月", row + 1);
    return foundation::format("%d日", row + 1);
  }
  int timeColumn = dateColumns ? c - 3 : c;
  if (mode_ == DatePickerMode::CountDownTimer)
    return foundation::format(timeColumn == 0 ? "%d小时" : "%d分", row);
  return foundation::format("%02d", row);
}

double DatePicker::width(int c) const {
  // DateAndTime uses 76 points for the year and 50 for each other column, 276 in all plus four
  // gaps, which fits within 320 less the margins.
  if (mode_ == DatePickerMode::DateAndTime) return c == 0 ? 76 : 50;
  if (mode_ == DatePickerMode::Date) return c == 0 ? 100 : 80;
  return 100;
}

foundation::Date DatePicker::clamp(foundation::Date date) const {
  // The date is floored to the minute before the limits apply; the limits themselves are used as
  // given.
  double s = std::floor(date.secondsSince1970 / 60) * 60;
  if (minimum_.secondsSince1970 != 0) s = std::max(s, minimum_.secondsSince1970);
  if (maximum_.secondsSince1970 != 0) s = std::min(s, maximum_.secondsSince1970);
  return foundation::Date{s};
}

void DatePicker::setDate(foundation::Date date, bool animated) {
  date_ = clamp(date);
  showDate(animated);
}

void DatePicker::setMinimumDate(foundation::Date date) {
  minimum_ = date;
  picker_->reloadAllComponents();
  // Re-applies the current date so it falls within the new limit and is shown again.
  setDate(date_);
}

void DatePicker::setMaximumDate(foundation::Date date) {
  maximum_ = date;
  picker_->reloadAllComponents();
  setDate(date_);
}

void DatePicker::setCountDownDuration(double seconds) {
  // Floored to whole minutes and held between 0 and 23 h 59 min (86340 s): 125 s gives 120.
  countDown_ = std::clamp(std::floor(seconds / 60) * 60, 0.0, 23 * 3600.0 + 59 * 60);
  showDate(false);
}

void DatePicker::showDate(bool animated) {
  if (mode_ == DatePickerMode::CountDownTimer) {
    int minutes = static_cast<int>(countDown_ / 60);
    picker_->selectRow(minutes / 60, 0, animated);
    picker_->selectRow(minutes % 60, 1, animated);
    return;
  }
  auto parts = foundation::localComponents(date_);
  int c = 0;
  if (mode_ != DatePickerMode::Time) {
    // The day column is reloaded before selecting, or selectRow would clamp the day to the
    // previous month's length.
    picker_->reloadComponent(2);  // the month's length
    // Rows count from the first year; a year outside the range is clamped by selectRow.
    picker_->selectRow(parts.year - firstYear(), 0, animated);
    picker_->selectRow(parts.month - 1, 1, animated);
    picker_->selectRow(parts.day - 1, 2, animated);
    c = 3;
  }
  if (mode_ != DatePickerMode::Date) {
    picker_->selectRow(parts.hour, c, animated);
    picker_->selectRow(parts.minute, c + 1, animated);
  }
}

void DatePicker::userChanged() {
  auto hold = sharedView();
  if (mode_ == DatePickerMode::CountDownTimer) {
    countDown_ =
        picker_->selectedRowInComponent(0) * 3600.0 + picker_->selectedRowInComponent(1) * 60.0;
    sendActionsForControlEvents(ControlEvent::ValueChanged);
    return;
  }
  auto parts = foundation::localComponents(date_);
  int c = 0;
  if (mode_ != DatePickerMode::Time) {
    parts.year = firstYear() + picker_->selectedRowInComponent(0);
    parts.month = picker_->selectedRowInComponent(1) + 1;
    // A day beyond the new month's end moves to its last day.
    parts.day =
        std::min(picker_->selectedRowInComponent(2) + 1, daysInMonth(parts.year, parts.month));
    c = 3;
  }
  if (mode_ != DatePickerMode::Date) {
    parts.hour = picker_->selectedRowInComponent(c);
    parts.minute = picker_->selectedRowInComponent(c + 1);
  }
  parts.second = 0;
  parts.millisecond = 0;
  // After clamping to the limits, showDate spins the columns to the clamped date, which may differ
  // from what the user picked.
  date_ = clamp(foundation::dateFromLocalComponents(parts));
  showDate(true);
  sendActionsForControlEvents(ControlEvent::ValueChanged);
}

}  // namespace ui
