/*
 * Runs the "资讯定制" settings screen, a grouped table with two parts. Section 0 holds kStockRows
 * scrolling-bar stock rows, and each row has a search button. Section 1 holds one switch per news
 * section. The constructor loads the stocks stored in the documents plist through ReadStoredStocks
 * and SetMainStockArray. A search button remembers its row in _index and presents SearchStocks,
 * and SearchDone fills that row and writes the whole list back at once. A switch edits the
 * "Status" of its entry in NewsSelectStatArray. When the screen goes away, the stocks are handed
 * to the navigation stack's root controller if it takes the MainStockRole.
 */
#include "alerts/MainSettings.h"

#include <algorithm>
#include <cstring>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WhileAlive.h"
#include "shell/VerdanAppDelegate.h"
#include "widgets/NameColumn.h"
#include "widgets/ScreenParts.h"

namespace {

// Sets a record's name from UTF-8: at most 16 UTF-16 units and a terminator.
void SetSettingsRecordName(tagLocalStockData& record, const std::string& name) {
  // The name is zero-filled before the copy, so every unit after the copied ones stays zero and a
  // short name is always terminated.
  const std::u16string units = foundation::utf8ToUtf16(name);
  std::memset(record.name, 0, sizeof record.name);
  // For example, 15 plain characters followed by one emoji give 17 units. Here n becomes 16,
  // units[15] is the emoji's high surrogate, so n drops to 15 and the emoji is left out whole.
  size_t n = std::min<size_t>(units.size(), 16);
  // Never half a surrogate pair: it would read back as a replacement character.
  if (n == 16 && units[15] >= 0xD800 && units[15] <= 0xDBFF) n = 15;
  std::copy_n(units.begin(), n, record.name);
}

// Sets a record's code: at most 8 characters and a terminator.
void SetSettingsRecordCode(tagLocalStockData& record, const char* code) {
  // Zero-filling first terminates codes shorter than 8 characters, because strncpy adds no
  // terminator once it has copied 8. A null code leaves the field empty.
  std::memset(record.code, 0, sizeof record.code);
  if (code) std::strncpy(record.code, code, 8);
}

// Every label on these rows is a clear-background label in the bold system font.
std::shared_ptr<ui::Label> RowLabel(const gfx::Rect& frame, double size, const gfx::Color& color) {
  return MakeClearLabel(frame, gfx::Font::boldSystemFont(size), color);
}

}  // namespace

// --- SettingsCell, NewsSettingsCell, NewsTitleView ---

SettingsCell::SettingsCell(const gfx::Rect& frame) : ui::View(frame) {
  const int y = static_cast<int>(frame.y());
  const int h = static_cast<int>(frame.height());
  // A quarter of the frame width is the label width; a 320-wide row gives 80.
  const int quarter = static_cast<int>(frame.width() / 4);
  nameLabel_ = RowLabel(gfx::Rect(25, y + 6, quarter, h - 3), 17, gfx::Color::black());
  widgets::ShrinkLongNames(*nameLabel_);
  // The code label sits at a fixed y of 5, while the name label follows the frame's y. The name
  // label's text is shrunk to fit long names.
  codeLabel_ = RowLabel(gfx::Rect(25, 5, quarter, 10), 13, gfx::Color::midGrey());
  addSubview(nameLabel_);
  addSubview(codeLabel_);
}

std::shared_ptr<SettingsCell> SettingsCell::create(const gfx::Rect& frame) {
  return std::make_shared<SettingsCell>(frame);
}

NewsSettingsCell::NewsSettingsCell(const gfx::Rect& frame) : ui::View(frame) {
  const int y = static_cast<int>(frame.y());
  const int h = static_cast<int>(frame.height());
  const int quarter = static_cast<int>(frame.width() / 4);
  titleLabel_ = RowLabel(gfx::Rect(25, y, quarter, h - 3), 17, gfx::Color::black());
  addSubview(titleLabel_);
}

std::shared_ptr<NewsSettingsCell> NewsSettingsCell::create(const gfx::Rect& frame) {
  return std::make_shared<NewsSettingsCell>(frame);
}

NewsTitleView::NewsTitleView(const gfx::Rect& frame) : ui::View(frame) {
  const double w = frame.width();
  setBackgroundColor(gfx::Color::clear());
  setClipsToBounds(true);
  // The full-width button takes the whole tap area above the centred title label. A tap goes to
  // toggleBtn.
  titleBtn_ = ui::Button::create(gfx::Rect(0, frame.y() - 2, w, 40));
  titleBtn_->setBackgroundColor(gfx::Color::clear());
  titleBtn_->setBackgroundImage(gfx::Image::named("NewsTab.png"), ui::ControlState::Disabled);
  titleBtn_->addTarget([this](ui::Control&) { toggleBtn(); }, ui::ControlEvent::TouchUpInside,
                       this);
  addSubview(titleBtn_);
  newsTitle_ = MakeClearLabel(gfx::Rect(5, 4, w - 10, 28), gfx::Font::boldSystemFont(13),
                              gfx::Color::white());
  newsTitle_->setAdjustsFontSizeToFitWidth(true);
  newsTitle_->setTextAlignment(gfx::TextAlignment::Center);
  // The title stays a dash until something sets real text.
  newsTitle_->setText("－");
  addSubview(newsTitle_);
}

std::shared_ptr<NewsTitleView> NewsTitleView::create(const gfx::Rect& frame) {
  return std::make_shared<NewsTitleView>(frame);
}

void NewsTitleView::toggleBtn() {
  // Once the delegate is gone, a tap does nothing; otherwise the delegate gets this view's tag.
  if (auto delegate = delegate_.lock()) delegate->ExcuteNewsTitleShow(tag());
}

// --- MainSettings ---

MainSettings::MainSettings() {
  // Each record is zeroed first, so any rows the stored file does not fill show as empty.
  for (auto& record : m_stockdata) std::memset(static_cast<void*>(&record), 0, sizeof record);
  // The screen opens on the last choice; a caller's SetMainStockArray replaces it.
  LoadStoredStocks();
}

std::string MainSettings::StoredStocksPath() {
  return foundation::documentsPath("selfstocklistself.plist");
}

int MainSettings::ReadStoredStocks(const foundation::Value& document,
                                   std::array<tagLocalStockData, kStockRows>& out) {
  // All kStockRows outputs are zeroed even when fewer rows are read, or none.
  for (auto& record : out) std::memset(static_cast<void*>(&record), 0, sizeof record);
  if (!document.isArray()) return 0;
  const auto& rows = document.asArray();
  int n = 0;
  for (const auto& row : rows) {
    // Reading stops at the first row that is not a dictionary or that has a bad code, rather than
    // skipping it. Only the rows before it count.
    if (n >= kStockRows || !row.isDictionary()) break;
    const foundation::Value& code = row["code"];
    if (!code.isString()) break;
    // A code is plain ASCII; anything else is a damaged entry.
    const std::string& text = code.asString();
    if (text.size() > 8 ||
        std::any_of(text.begin(), text.end(), [](char c) { return c <= ' ' || c > '~'; }))
      break;
    tagLocalStockData& record = out[static_cast<size_t>(n)];
    SetSettingsRecordCode(record, text.c_str());
    SetSettingsRecordName(record, row["name"].toString());
    // Out-of-range numbers are clamped rather than wrapped: a stored market of 300 reads as 255,
    // and -1 reads as 0.
    record.market = static_cast<uint8_t>(std::clamp<std::int64_t>(row["market"].toInt(), 0, 255));
    record.zqlb = static_cast<uint8_t>(std::clamp<std::int64_t>(row["type"].toInt(), 0, 255));
    ++n;
  }
  return n;
}

foundation::Value MainSettings::StoredStocksDocument(const tagLocalStockData* stocks, int n) {
  foundation::Array rows;
  // A null pointer or a non-positive n gives an empty array. Larger counts are cut to kStockRows.
  for (int i = 0; stocks && i < std::clamp(n, 0, kStockRows); ++i) {
    const tagLocalStockData& record = stocks[i];
    // A name that fills all 16 units has no terminator, so the search stops at the 16th unit.
    const char16_t* end = std::find(record.name, record.name + 16, u'\0');
    rows.push_back(foundation::Value(foundation::Dictionary{
        {"code", std::string(record.code, strnlen(record.code, 8))},
        {"market", static_cast<std::int64_t>(record.market)},
        {"type", static_cast<std::int64_t>(record.zqlb)},
        {"name", foundation::utf16ToUtf8(std::u16string(record.name, end))}}));
  }
  return foundation::Value(std::move(rows));
}

bool MainSettings::LoadStoredStocks() {
  const std::string path = StoredStocksPath();
  std::string bytes;
  // A missing or unreadable file leaves the current stocks untouched. A file that parses but
  // yields no valid row sets the count to 0.
  if (!foundation::readWholeFile(path, bytes)) return false;
  const foundation::PropertyListResult stored = foundation::PropertyList::parse(bytes);
  if (!stored.ok()) {
    foundation::logError("stored scrolling-bar stocks unreadable: %s", stored.error.c_str());
    return false;
  }
  std::array<tagLocalStockData, kStockRows> rows;
  const int n = ReadStoredStocks(stored.value, rows);
  SetMainStockArray(rows.data(), n);
  // True only when at least one stock was read.
  return n > 0;
}

void MainSettings::SetMainStockArray(const tagLocalStockData* stocks, int n) {
  // Only the first n records are copied. Rows past n keep whatever they held before, and the table
  // still shows all kStockRows rows.
  m_stocknum = stocks ? std::clamp(n, 0, kStockRows) : 0;
  for (int i = 0; i < m_stocknum; ++i) m_stockdata[static_cast<size_t>(i)] = stocks[i];
  if (mTableView) mTableView->reloadData();
}

void MainSettings::SetSelectedNewsArray(const SectionList& sections) {
  // Replacing the sections also empties the name list. The table shows the new switches on its
  // next reload.
  NewsSelectStatArray = sections;
  NewsSelectNameArray.clear();
  if (mTableView) mTableView->reloadData();
}

int MainSettings::IsTrueNum() const {
  int n = 0;
  for (const auto& section : NewsSelectStatArray)
    if (section && (*section)["Status"].toBool()) ++n;
  return n;
}

void MainSettings::loadView() {
  auto view = ui::View::create(ui::Screen::main().applicationFrame());
  setView(view);
}

void MainSettings::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  Extend::resizeClientViewForiOS7(*this);
  setTitle("资讯定制");
  mTableView = ui::TableView::create(gfx::Rect(0, 0, 320, 370), ui::TableViewStyle::Grouped);
  ServeTable(*mTableView, *this);
  mTableView->setBackgroundColor(gfx::Color::groupTableBackground());
  mTableView->setSeparatorColor(gfx::Color::darkGrey());
  mTableView->setRowHeight(kRowHeight);
  mTableView->setAllowsSelection(false);
  view()->addSubview(mTableView);
}

void MainSettings::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  // The flag is set by AddButton only when the marquee was showing before the search hid it. It is
  // cleared here so the marquee is shown again just once, on the return from the search.
  if (!searchHidTicker_) return;
  searchHidTicker_ = false;
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->showBottomHurricaneLamp();
}

void MainSettings::viewWillDisappear(bool animated) {
  // The stocks go to the stack's root screen when it takes them.
  if (auto* navigation = navigationController()) {
    const auto& stack = navigation->viewControllers();
    if (!stack.empty()) {
      if (auto* role = dynamic_cast<MainStockRole*>(stack.front().get()))
        role->FinishMainStock(m_stockdata.data(), m_stocknum);
    }
  }
  ui::ViewController::viewWillDisappear(animated);
}

std::shared_ptr<ui::ViewController> MainSettings::AddButton(int tag) {
  // Search button tags are kSearchButtonTag plus the row. Any other tag returns null without
  // presenting anything.
  const int row = tag - kSearchButtonTag;
  if (row < 0 || row >= kStockRows) return nullptr;
  // The row is kept so SearchDone knows which record the pick fills.
  _index = row;
  auto search = Extend::produceObject<SearchStocks>("SearchStocks");
  if (!search) return nullptr;
  search->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
  search->setDelegate(weakAs<SearchStocksDelegate>());
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) {
    // Records whether the marquee view was visible before it is hidden, so viewWillAppear can
    // restore only what it hid.
    searchHidTicker_ = app->window() && app->window()->viewWithTag(kMarqueeViewTag) &&
                       !app->window()->viewWithTag(kMarqueeViewTag)->isHidden();
    app->hiddenBottomHurricaneLamp();
  }
  presentModalViewController(search, true);
  return search;
}

void MainSettings::SearchDone(const char* code, uint16_t market, const std::string& name,
                              uint16_t stockType) {
  // This guard covers a call that arrives with no row chosen, when _index is outside the row
  // range.
  if (_index < 0 || _index >= kStockRows) return;
  tagLocalStockData& record = m_stockdata[static_cast<size_t>(_index)];
  SetSettingsRecordName(record, name);
  SetSettingsRecordCode(record, code);
  // These are plain narrowing casts, not clamps: a market of 300 would be stored as 44.
  record.market = static_cast<uint8_t>(market);
  record.zqlb = static_cast<uint8_t>(stockType);
  // A row picked past the stocks given is handed over too.
  m_stocknum = std::max(m_stocknum, _index + 1);
  // Kept at once, so the pick outlives the screen (and the application).
  if (!foundation::PropertyList::writeFile(StoredStocksPath(),
                                           StoredStocksDocument(m_stockdata.data(), m_stocknum)))
    foundation::logError("cannot store the scrolling-bar stocks");
  if (mTableView) mTableView->reloadData();
}

void MainSettings::SwitchButton(ui::Switch& control) {
  const int n = IsTrueNum();
  // The count is taken before this switch's status is written, so it still includes the switch's
  // old state.
  if (!control.isOn() && n < kMinSectionsOn) control.setOn(true);
  const int row = control.tag() - kSwitchTag;
  // A switch whose row has no entry, or whose entry is null, changes nothing in the list.
  if (row < 0 || row >= static_cast<int>(NewsSelectStatArray.size())) return;
  if (auto& section = NewsSelectStatArray[static_cast<size_t>(row)])
    (*section)["Status"] = control.isOn();
}

int MainSettings::numberOfSectionsInTableView(ui::TableView&) {
  // Without a section list only the stocks show.
  return NewsSelectStatArray.empty() ? 1 : 2;
}

int MainSettings::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  // Section 0 always has kStockRows rows, so the row indexes into m_stockdata in cellForRow stay
  // in range.
  return section == 0 ? kStockRows : static_cast<int>(NewsSelectStatArray.size());
}

std::string MainSettings::tableViewTitleForHeaderInSection(ui::TableView&, int section) {
  return section == 0 ? "滚动栏商品设置" : "新闻栏目设置";
}

double MainSettings::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return kRowHeight;
}

std::shared_ptr<ui::TableViewCell> MainSettings::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  const int row = path.row;
  if (path.section == 0) {
    // Each row has its own identifier, so a dequeued cell is always that row's cell. Its
    // row-tagged subviews can therefore be found by tag below.
    const std::string identifier = "any-cell:" + std::to_string(row);
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
      cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
      if (!cell->subviews().empty()) cell->subviews().front()->setTag(kFirstSubviewTag);
      auto content = SettingsCell::create(gfx::Rect(0, 0, 320, kRowHeight));
      content->setTag(kStockCellTag + row);
      auto button = ui::Button::create(gfx::Rect(270, 6, 30, 30));
      button->setTag(kSearchButtonTag + row);
      button->setBackgroundImage(gfx::Image::named("search.png"));
      button->addTarget(
          ui::WhileAlive(this,
                         [](MainSettings& me, ui::Control& sender) { me.AddButton(sender.tag()); }),
          ui::ControlEvent::TouchUpInside, this);
      content->addSubview(button);
      cell->contentView()->addSubview(content);
    }
    // The labels are refilled on every call, so a reload shows changes made by SearchDone or
    // SetMainStockArray.
    if (auto* content = dynamic_cast<SettingsCell*>(cell->viewWithTag(kStockCellTag + row))) {
      const tagLocalStockData& record = m_stockdata[static_cast<size_t>(row)];
      const char16_t* end = std::find(record.name, record.name + 16, u'\0');
      content->nameLabel()->setText(foundation::utf16ToUtf8(std::u16string(record.name, end)));
      content->codeLabel()->setText(std::string(record.code, strnlen(record.code, 8)));
    }
    return cell;
  }
  const std::string identifier = "switch-cell:" + std::to_string(row);
  auto cell = table.dequeueReusableCellWithIdentifier(identifier);
  if (!cell) {
    cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, identifier);
    auto content = NewsSettingsCell::create(gfx::Rect(0, 0, 320, kRowHeight));
    content->setTag(kSectionCellTag + row);
    auto toggle = ui::Switch::create(gfx::Rect(205, 6, 30, 30));
    toggle->setTag(kSwitchTag + row);
    toggle->addTarget(ui::WhileAlive(this,
                                     [](MainSettings& me, ui::Control& sender) {
                                       if (auto* s = dynamic_cast<ui::Switch*>(&sender))
                                         me.SwitchButton(*s);
                                     }),
                      // Not on touch-drag-inside: the switch flips only when the touch ends, and a
                      // drag would apply the rule to the state it is leaving.
                      ui::ControlEvent::TouchUpInside, this);
    content->addSubview(toggle);
    cell->contentView()->addSubview(content);
  }
  // A row without an entry, or with a null entry, keeps the title and switch state its cell had
  // before.
  if (row < static_cast<int>(NewsSelectStatArray.size()) && NewsSelectStatArray[row]) {
    const foundation::Value& section = *NewsSelectStatArray[static_cast<size_t>(row)];
    if (auto* content = dynamic_cast<NewsSettingsCell*>(cell->viewWithTag(kSectionCellTag + row)))
      content->TitleLabel()->setText(section["NewsSectionTitle"].asString());
    if (auto* toggle = dynamic_cast<ui::Switch*>(cell->viewWithTag(kSwitchTag + row)))
      toggle->setOn(section["Status"].toBool());
  }
  return cell;
}
