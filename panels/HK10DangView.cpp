/*
 * Builds the ten-level page and keeps it in step with each quote. SetTrendPricePanel lays out the
 * base price panel first. It then creates the level table and the ask and bid queue views and
 * sizes them through layoutPage, which setBounds calls again whenever the size changes.
 * SetDataInfo stores each quote in m_stockdata, keeping the previous book when the new one is cut
 * to its best prices, then redraws the panel, both queues and the table, whose data-source methods
 * read all twenty rows from that record. The seat pop-up is built on the first non-empty
 * refreshDetailView, is placed by a point or over a band, and hides on empty texts, on another
 * security or on a tap.
 */
#include "panels/HK10DangView.h"

#include <algorithm>
#include <cstring>

#include "core/QuoteFormat.h"
#include "core/QuoteMoment.h"
#include "core/ValueMath.h"
#include "panels/FigureChecks.h"
#include "platform/ui/Invariants.h"
#include "panels/MiniDetailCell.h"
#include "panels/TableSetup.h"
#include "platform/graphics/Font.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Touch.h"
#include "widgets/QuoteColors.h"

HK10DangView::HK10DangView(const gfx::Rect& frame) : PublicView(frame) {}

HK10DangView::~HK10DangView() {
  DetachTable(_tableViewMM.get());
}

const char* HK10DangView::levelName(int index) {
  static const char* const kNames[2 * kLevels] = {
      "卖十", "卖九", "卖八", "卖七", "卖六", "卖五", "卖四", "卖三", "卖二", "卖一",
      "买一", "买二", "买三", "买四", "买五", "买六", "买七", "买八", "买九", "买十"};
  // Any index outside 0..19 gives an empty caption rather than reading past the array. The asks
  // run from 卖十 down to 卖一, so the best ask sits just above the best bid.
  return index >= 0 && index < 2 * kLevels ? kNames[index] : "";
}

void HK10DangView::SetTrendPricePanel() {
  PublicView::SetTrendPricePanel();
  // The table's delegate and data source are this view itself, which takes a shared owner; without
  // one sharedAs cannot hand the page out.
  auto self = sharedAs<HK10DangView>();
  _tableViewMM = ui::TableView::create();
  _tableViewMM->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  _tableViewMM->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
  _tableViewMM->setBackgroundColor(gfx::Color::clear());
  _tableViewMM->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  _tableViewMM->setSectionHeaderHeight(0);
  _tableViewMM->setSectionFooterHeight(0);
  addSubview(_tableViewMM);
  _sellView = HKJJPWView::create({});
  _sellView->setJJPWType(kJJPWAsk);
  addSubview(_sellView);
  _buyView = HKJJPWView::create({});
  _buyView->setJJPWType(kJJPWBid);
  addSubview(_buyView);
  // Before this point layoutPage returned at once because the table did not exist yet.
  layoutPage();
  // The check holds only a weak reference, so it never keeps the page alive; once the page is gone
  // it reports an empty string.
  ui::addScreenInvariant(*this, "ten levels", [weak = std::weak_ptr<HK10DangView>(self)] {
    auto me = weak.lock();
    return me ? me->tenLevelsShown() : std::string();
  });
}

std::string HK10DangView::tenLevelsShown() const {
  std::string shown[2 * kLevels];
  if (_tableViewMM) {
    for (int k = 0; k < 2 * kLevels; ++k) {
      // Flat row k maps to section k / 10, row k % 10: k = 13 gives section 1, row 3, which is 买四.
      // Rows not on screen give no cell and leave their entry empty.
      auto* cell = dynamic_cast<MiniDetailCell*>(
          _tableViewMM->cellForRowAtIndexPath(ui::IndexPath{k / kLevels, k % kLevels}));
      // Label 1 holds the price, the second text that tableViewCellForRowAtIndexPath writes.
      if (ui::Label* price = cell ? cell->label(1) : nullptr) shown[k] = price->text();
    }
  }
  return figures::TenLevelsWhole(m_stockdata, shown);
}

void HK10DangView::setBounds(const gfx::Rect& bounds) {
  const gfx::Size old = this->bounds().size;
  PublicView::setBounds(bounds);
  // A move that keeps the size keeps the row height too, so the rows are neither recomputed nor
  // reloaded.
  if (!(old == bounds.size)) layoutPage();
}

// The pager makes the page by name for the panel's height and sizes it afterwards.
void HK10DangView::layoutPage() {
  if (!_tableViewMM) return;
  const double w = bounds().width();
  const double p = pDetailViewHeight;
  // The panel takes the top pDetailViewHeight and the rest goes to the rows. For example, a height
  // of 420 with p = 100 leaves a = 320 and rows of 16 each; a page shorter than p gets a = 0.
  const double a = std::max(0.0, bounds().height() - p);
  _fRowHeight = static_cast<int32_t>(a / (2 * kLevels));
  _tableViewMM->setFrame({w - kHKLevelTableWidth, p, kHKLevelTableWidth, a});
  _tableViewMM->setRowHeight(_fRowHeight);
  _sellView->setFrame({0, p, w - kHKLevelTableWidth, a / 2});
  // The sell queue fills the upper half, and the buy queue starts 1 below the middle and is 2
  // shorter. With a = 320 and p = 100, that is 100..260 and then 261..419.
  _buyView->setFrame({0, p + a / 2 + 1, w - kHKLevelTableWidth, std::max(0.0, a / 2 - 2)});
  // The reload lays the rows out again at the new row height.
  _tableViewMM->reloadData();
}

void HK10DangView::setJJPWDelegate(std::weak_ptr<HKJJPWViewDelegate> delegate) {
  // A queue that does not exist yet never receives the delegate.
  if (_buyView) _buyView->setDelegate(delegate);
  if (_sellView) _sellView->setDelegate(delegate);
}

void HK10DangView::SetDataInfo(const tagLocalStockData& quote, uint16_t isPush) {
  // A price bubble or a seat's pop-up tells of the security it was tapped on: none of it stays
  // over another's queues.
  const bool another = quote.market != m_stockdata.market ||
                       std::strncmp(quote.code, m_stockdata.code, sizeof quote.code) != 0;
  // strncmp is bounded by the field's size, so a code that fills the whole array with no
  // terminator still compares.
  if (isPush == kQuoteFlagNewStock || another) refreshDetailView({}, {});
  // A list's row of a later minute leaves the cached book cut to its best prices until the ten
  // levels of that minute come (the pager asks for them): the page keeps the whole book of one
  // minute it shows rather than nine levels of "----".
  // Without one (the page opened over such a record) the best prices wait for the ten as well.
  const bool cut = BookCutToBest(quote);
  // The old book is kept only for the same security, outside a new-stock load, and only when the
  // stored book still holds levels past the best (as BookHoldsLevelsFrom judges).
  const bool keepBook =
      cut && !another && isPush != kQuoteFlagNewStock && BookHoldsLevelsFrom(m_stockdata, 1);
  // The copy must come before the overwrite on the next line, or the book to keep would be lost.
  const tagBuySell10 book = m_stockdata.buysell10;
  m_stockdata = quote;
  if (keepBook) {
    m_stockdata.buysell10 = book;
  } else if (cut) {
    // A cut book with nothing to keep blanks even the best levels, so all twenty rows stay empty
    // together until the ten levels arrive.
    for (tagPriceVol* best : {&m_stockdata.buysell10.buy[0], &m_stockdata.buysell10.sell[0]})
      *best = {vmath::kEmpty32, vmath::kEmpty64};
  }
  // The panel gets the incoming quote, not the record merged with the kept book.
  RefreshTrendPricePanel(quote);
  if (_buyView) _buyView->refreshView(&m_stockdata);
  if (_sellView) _sellView->refreshView(&m_stockdata);
  if (_tableViewMM) _tableViewMM->reloadData();
}

int HK10DangView::numberOfSectionsInTableView(ui::TableView& table) {
  // Any other table gets one section with no rows.
  return &table == _tableViewMM.get() ? 2 : 1;
}

int HK10DangView::tableViewNumberOfRowsInSection(ui::TableView& table, int section) {
  (void)section;
  return &table == _tableViewMM.get() ? kLevels : 0;
}

std::shared_ptr<ui::TableViewCell> HK10DangView::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<MiniDetailCell>(
      table.dequeueReusableCellWithIdentifier(MiniDetailCell::kReuseIdentifier));
  // Reused cells keep the frame and column widths set when they were made; only texts, colours and
  // the separator are written per row.
  if (!cell) {
    const double t = table.bounds().width();
    cell =
        MiniDetailCell::create(ui::TableViewCellStyle::Default, MiniDetailCell::kReuseIdentifier);
    cell->setFrame({0, 0, t, static_cast<double>(_fRowHeight)});
    cell->setTextNum(3, t, _fRowHeight);
    // The volume, right-aligned, ends a little inside the screen's edge: flush on it, the last
    // letter of "465K" was cut.
    cell->updateTextWidth({t / 4, t / 3, 5 * t / 12 - kLevelVolumeInset});
  }
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  // Section 0 rows 0..9 read sell[9]..sell[0], so row 9 (卖一) is the best ask; k = 10 (买一) reads
  // buy[0].
  const int k = kLevels * path.section + path.row;
  const tagPriceVol& level = k < kLevels ? m_stockdata.buysell10.sell[kLevels - 1 - k]
                                         : m_stockdata.buysell10.buy[k - kLevels];
  cell->updateText(levelName(k),
                   FormatPriceString(level.price, 8, m_stockdata.pricedot, level.price),
                   FormatVolumeString(m_stockdata.market, level.volume, m_stockdata.unit, 6));
  // The price is widened to int64 before the subtraction, so two int32 extremes cannot overflow.
  // The sign against yesterday's close picks the price colour, and the volume stays pale yellow.
  cell->updateTextColor(widgets::UpDownColor(int64_t{level.price} - m_stockdata.yesterday),
                        widgets::PaleYellowColor());
  // The line under 卖一 sets the asks apart from the bids.
  cell->showSeparatorLine(k == kLevels - 1);
  return cell;
}

void HK10DangView::refreshDetailView(const std::string& title, const std::string& content) {
  // Both texts empty is the request to hide, and it never creates a pop-up.
  if (title.empty() && content.empty()) {
    if (_detailView) _detailView->setHidden(true);
    if (_buyView) _buyView->refreshPriceLabel({}, {});
    if (_sellView) _sellView->refreshPriceLabel({}, {});
    return;
  }
  // The pop-up spans the queue area left of the level table.
  const double w = bounds().width() - kHKLevelTableWidth;
  if (!_detailView) {
    // It is made 40 high, ending at pDetailViewHeight, and then moved to wherever it was placed
    // before it existed.
    _detailView = BaseView::create({0, pDetailViewHeight - 40.0, w, 40});
    // The names it carries hide the seats under it rather than mixing with them.
    _detailView->setBackgroundColor(gfx::Color::rgb255(10, 32, 92));
    _detailView->setClickDelegate(sharedAs<HK10DangView>());
    auto makeLabel = [&](double y, int tag, gfx::TextAlignment alignment) {
      auto label = ui::Label::create({0, y, w, 20});
      label->setTag(tag);
      label->setTextAlignment(alignment);
      label->setFont(gfx::Font::named("Helvetica-Bold", 13));
      label->setTextColor(gfx::Color::white());
      label->setBackgroundColor(gfx::Color::clear());
      label->setAdjustsFontSizeToFitWidth(true);
      _detailView->addSubview(label);
    };
    makeLabel(0, kHKDetailTitleTag, gfx::TextAlignment::Center);
    // The full name centred under the short one.
    makeLabel(20, kHKDetailContentTag, gfx::TextAlignment::Center);
    _detailView->setHidden(true);
    addSubview(_detailView);
    // A band stored earlier wins; otherwise the stored point places it.
    if (_detailBand.isEmpty())
      setDetailViewPoint(_ptDetailView);
    else
      setDetailViewBand(_detailBand);
  }
  if (auto* label = dynamic_cast<ui::Label*>(_detailView->viewWithTag(kHKDetailTitleTag)))
    label->setText(title);
  if (auto* label = dynamic_cast<ui::Label*>(_detailView->viewWithTag(kHKDetailContentTag)))
    label->setText(content);
  // It is raised on every showing so it stays above the queues.
  bringSubviewToFront(_detailView.get());
  _detailView->setHidden(false);
}

void HK10DangView::setDetailViewBand(const gfx::Rect& band) {
  _detailBand = band;
  // The band is stored even before the pop-up exists, and its creation applies it then.
  if (!_detailView || band.isEmpty()) return;
  _detailView->setFrame(band);
  // The 40-high pair of lines is centred in the band. A band 60 high gives top 10, so the title
  // sits at 10 and the full name at 30; a band under 40 puts them at the top.
  const double top = std::max(0.0, (band.height() - 40) / 2);
  for (int tag : {kHKDetailTitleTag, kHKDetailContentTag}) {
    if (ui::View* line = _detailView->viewWithTag(tag))
      line->setFrame({0, top + (tag == kHKDetailTitleTag ? 0 : 20), band.width(), 20});
  }
}

void HK10DangView::setDetailViewPoint(gfx::Point point) {
  _ptDetailView = point;
  // A point clears the band, so a pop-up made later is placed by the point.
  _detailBand = {};
  if (!_detailView) return;
  gfx::Rect f = _detailView->frame();
  const double pw = f.width();
  const double ph = f.height();
  const double w = bounds().width();
  const double h = bounds().height();
  // The pop-up is pulled back inside the page. For example, with width 300, a pop-up 200 wide and
  // x = 150, it moves to 100. When it would pass the bottom, it sits 30 above the lowest fit.
  f.origin.x = point.x + pw > w ? w - pw : point.x;
  f.origin.y = point.y + ph > h ? h - ph - 30 : point.y;
  _detailView->setFrame(f);
}

std::string HK10DangView::detailText(int tag) const {
  auto* label = _detailView ? dynamic_cast<ui::Label*>(_detailView->viewWithTag(tag)) : nullptr;
  return label ? label->text() : std::string();
}

bool HK10DangView::isPointInScrollRect(const ui::TouchSet& touches) {
  if (touches.empty() || !touches.front()) return false;
  const gfx::Point p = touches.front()->locationInView(this);
  if (_buyView && _buyView->frame().contains(p)) return true;
  if (_sellView && _sellView->frame().contains(p)) return true;
  // A hidden pop-up claims no touches.
  return _detailView && !_detailView->isHidden() && _detailView->frame().contains(p);
}

void HK10DangView::myBaseViewDidClick(BaseView& view) {
  (void)view;
  // Any tap on the pop-up hides it. Its texts stay, so detailTitle and detailContent still return
  // them.
  if (_detailView) _detailView->setHidden(true);
}
