/*
 * Shows the received price alerts, grouped by day. viewDidLoad builds the table, the waiting box
 * and the "清空" button, and registers a screen invariant that reports any alert dated on a weekend.
 * requestList sends one list request. recvmsg gathers its packets into _messageInfo and regroups
 * them into _listArray, which every table method reads. A clear passes through a confirmation
 * alert and deleteList; once the server answers, the list is requested again.
 */
#include "alerts/PriceNotificationList.h"

#include <cstdio>

#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/NetworkThreads.h"
#include "core/PriceAlertRequests.h"
#include "core/ReceiveRecord.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/NavigationController.h"
#include "shell/Extend.h"
#include "shell/ScreenRoles.h"
#include "shell/ShellAlerts.h"
#include "widgets/NameColumn.h"
#include "widgets/ScreenParts.h"
#include "widgets/TableCell.h"

namespace {

// One reuse identifier serves both dequeueing and creating cells, so dequeued cells are normally
// PriceNotificationListCell.
constexpr char kCellId[] = "priceNotificationListCell";
// A row is 48 high: one kLine (16) for name and time, then two kLine for the content.
constexpr double kRowHeight = 48;
constexpr double kLine = 16;

// The frame is empty here; the cell constructor sets each label's frame afterwards.
std::shared_ptr<ui::Label> CellLabel(const gfx::Color& colour) {
  return MakeClearLabel({}, gfx::Font::boldSystemFont(12), colour);
}

// The weekday of a "yyyy-MM-dd" day (0 Sunday .. 6 Saturday), -1 when it is no such day.
int WeekDayOf(const std::string& day) {
  int y = 0, m = 0, d = 0;
  // Only exactly ten characters with three numbers pass. Days past a month's end (up to 31) are
  // not rejected; they count on into the next month.
  if (day.size() != 10 || std::sscanf(day.c_str(), "%4d-%2d-%2d", &y, &m, &d) != 3) return -1;
  if (m < 1 || m > 12 || d < 1 || d > 31) return -1;
  // Days since 1970-01-01 (a Thursday) of the proleptic Gregorian calendar.
  y -= m <= 2;
  // Integer division truncates toward zero, so negative years subtract 399 first to get a floored
  // era.
  const int era = (y >= 0 ? y : y - 399) / 400;
  const int yoe = y - era * 400;
  // The day of a year that starts in March (the line above moved January and February into the
  // year before). A January date maps to (153*10+2)/5 = 306 plus d-1.
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  // Traced for 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, and the sum comes to exactly
  // 0.
  const long days = era * 146097L + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  // days % 7 can be negative for earlier days. Adding 11 keeps the value positive and shifts it so
  // that day 0 gives 4 (Thursday).
  return static_cast<int>(((days % 7) + 11) % 7);
}

}  // namespace

// Stops at the first group dated on a Saturday or Sunday. Groups whose date does not parse (-1)
// are passed over.
std::string AlertDayWithoutTrading(const std::vector<PriceAlertDay>& days) {
  for (const PriceAlertDay& day : days) {
    const int w = WeekDayOf(day.date);
    if (w == 0 || w == 6)
      return "alerts dated " + day.date + (w == 0 ? ", a Sunday" : ", a Saturday");
  }
  return {};
}

PriceNotificationListCell::PriceNotificationListCell(ui::TableViewCellStyle style,
                                                     const std::string& identifier)
    : ui::TableViewCell(style, identifier) {
  // Before layout the bounds can be zero wide, so a width of 320 is assumed.
  const double w = bounds().width() > 0 ? bounds().width() : 320;
  setBackgroundColor(gfx::Color::black());
  auto background = ui::ImageView::create(gfx::Rect(0, 0, w, kRowHeight));
  background->setImage(gfx::Image::named("list_background.png"));
  setBackgroundView(background);
  auto arrow = ui::ImageView::create(gfx::Rect(w - 12, 16, 10, 15));
  arrow->setImage(gfx::Image::named("arrow.png").stretchable(0, 0));
  arrow->setBackgroundColor(gfx::Color::clear());
  contentView()->addSubview(arrow);
  nameLabel_ = CellLabel(gfx::Color::white());
  nameLabel_->setFrame(gfx::Rect(2, 0, w / 3, kLine));
  widgets::ShrinkLongNames(*nameLabel_);
  timeLabel_ = CellLabel(gfx::Color::white());
  timeLabel_->setFrame(gfx::Rect(w - 80, 0, w - 14, kLine));
  contentLabel_ = CellLabel(gfx::Color::grey(0.6));
  // The content starts under the first line and takes two lines' height; zero lines lets it wrap
  // and cut the tail.
  contentLabel_->setFrame(gfx::Rect(2, kLine, w - 14, 2 * kLine));
  contentLabel_->setNumberOfLines(0);
  contentLabel_->setLineBreakMode(gfx::LineBreakMode::TruncateTail);
  contentView()->addSubview(nameLabel_);
  contentView()->addSubview(timeLabel_);
  contentView()->addSubview(contentLabel_);
}

// Uses the current bounds width with no fallback, unlike the constructor.
void PriceNotificationListCell::setCellHeight(double h) {
  const double w = bounds().width();
  nameLabel_->setFrame(gfx::Rect(2, 0, w / 3, h / 2));
  timeLabel_->setFrame(gfx::Rect(w - 80, 0, w - 14, h / 2));
  contentLabel_->setFrame(gfx::Rect(2, h / 2, w - 14, h));
}

void PriceNotificationList::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  Extend::resizeClientViewForiOS7(*this);
  setTitle("提醒消息");
  view()->setBackgroundColor(gfx::Color::black());
  navigationItem().setRightBarButtonItem(barItem("清空", &PriceNotificationList::clearMessages));

  addTableAndWaitingBox();
  // The check holds the screen only weakly, so the registered invariant does not keep it alive;
  // once the screen is gone it reports nothing.
  ui::addScreenInvariant(*view(), "received alerts", [weak = weakAs<PriceNotificationList>()] {
    auto self = weak.lock();
    return self ? AlertDayWithoutTrading(self->_listArray) : std::string();
  });
}

// --- Requests ---------------------------------------------------------------------------------

void PriceNotificationList::requestList() {
  // Asked again when a login under way ends ("relogin"); the rows shown meanwhile stay.
  if (!IsSessionSettled() || !beginRequest()) return;
  // sendFor ties a code to the slot; recvmsg accepts only replies that answers() matches to it.
  const uint16_t code = sendFor(kSlotList);
  MakeRequest_PriceNotificationList(GlobalDataRequest(), 0, code, 0, 200, kPageId);
}

// Both the raw table and the grouped days go, so no section outlives its data. The table may not
// exist yet before viewDidLoad.
void PriceNotificationList::forgetRows() {
  _messageInfo.Clear();
  _listArray.clear();
  if (_tableView) _tableView->reloadData();
}

// Unlike requestList, this does not wait for the session to settle.
void PriceNotificationList::deleteList() {
  if (!beginRequest()) return;
  const uint16_t code = sendFor(kSlotClear);
  MakeRequest_PriceNotificationDeleteList(GlobalDataRequest(), 0, code, kPageId);
}

// A clear refused with the session before was not carried out: it goes again once.
void PriceNotificationList::askAgain(int slot) {
  if (slot == kSlotList) requestList();
  if (slot == kSlotClear) deleteList();
}

// Button 0 ("继续") of this tagged alert leads to deleteList in alertViewClickedButtonAtIndex.
void PriceNotificationList::clearMessages() {
  ShowAlert("将清空所有提醒消息 \n确定继续吗？", "", {"继续", "取消"}, kClearAlertTag,
            sharedAs<ui::AlertViewDelegate>());
}

void PriceNotificationList::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
  if (alert.tag() == kClearAlertTag && buttonIndex == 0) deleteList();
}

// --- Replies ----------------------------------------------------------------------------------

void PriceNotificationList::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView reply;
  // Replies for another page, or ones takeReply rejects, are ignored.
  if (!takeReply(notification, kPageId, reply)) return;
  auto matches = [&](Slot slot) { return answers(reply, slot); };
  if (reply.header.ChildType == PriceAlertChild::kList && matches(kSlotList)) {
    // A list in several packets: the code stays awaited until the last one.
    if (GatherPriceAlertTable(_messageInfo, reply.header, reply.body, reply.bodyLen,
                              "PriceNotificationList"))
      answered(kSlotList);
    // Regrouped and redrawn after every packet, so a list arriving in parts shows what has come so
    // far.
    parsePriceNotificationList();
    _tableView->reloadData();
    return;
  }
  if (reply.header.ChildType == PriceAlertChild::kDeleteList && matches(kSlotClear)) {
    // The clear slot is closed before a fresh list is requested. The list is asked for again
    // whatever the answer said, so the rows reflect what the server now holds.
    answered(kSlotClear);
    requestList();
    showAnswer(reply);
  }
}

void PriceNotificationList::parsePriceNotificationList() {
  // Each call rebuilds all day groups from the whole gathered table.
  _listArray = GroupPriceAlerts(_messageInfo);
}

// --- Table ------------------------------------------------------------------------------------

const PriceAlertRow* PriceNotificationList::rowAt(const ui::IndexPath& path) const {
  // Returns null for any section or row outside _listArray; callers then show blank text or ignore
  // the tap.
  if (path.section < 0 || path.section >= static_cast<int>(_listArray.size())) return nullptr;
  const auto& list = _listArray[static_cast<size_t>(path.section)].list;
  if (path.row < 0 || path.row >= static_cast<int>(list.size())) return nullptr;
  return &list[static_cast<size_t>(path.row)];
}

int PriceNotificationList::numberOfSectionsInTableView(ui::TableView&) {
  return static_cast<int>(_listArray.size());
}

int PriceNotificationList::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(_listArray.size())) return 0;
  return static_cast<int>(_listArray[static_cast<size_t>(section)].list.size());
}

std::string PriceNotificationList::tableViewTitleForHeaderInSection(ui::TableView&, int section) {
  if (section < 0 || section >= static_cast<int>(_listArray.size())) return {};
  return _listArray[static_cast<size_t>(section)].date;
}

std::shared_ptr<ui::TableViewCell> PriceNotificationList::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<PriceNotificationListCell>(
      table.dequeueReusableCellWithIdentifier(kCellId));
  // The cast yields null when nothing was dequeued or the cell has another type, and a new cell is
  // made.
  if (!cell)
    cell = std::make_shared<PriceNotificationListCell>(ui::TableViewCellStyle::Default, kCellId);
  const PriceAlertRow* row = rowAt(path);
  // Empty strings overwrite whatever text a reused cell still showed.
  cell->nameLabel()->setText(row ? row->name : "");
  cell->timeLabel()->setText(row ? row->time : "");
  cell->contentLabel()->setText(row ? row->content : "");
  return cell;
}

double PriceNotificationList::tableViewHeightForHeaderInSection(ui::TableView&, int) {
  return 20;
}

double PriceNotificationList::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                               const ui::IndexPath&) {
  return kRowHeight;
}

void PriceNotificationList::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                             const ui::IndexPath& path) {
  // The row is deselected first, so it does not stay highlighted even when nothing opens.
  table.deselectRowAtIndexPath(path, true);
  const PriceAlertRow* row = rowAt(path);
  if (!row) return;
  const PriceAlertStock stock = ReadPriceAlertStock(*row);
  // A price alert opens on the K-line page.
  const bool kline = stock.alertType == 0 || stock.alertType == 1;
  // Alert types 0 and 1 pass the K-line page; every other type passes -1 instead.
  OpenStockDetail(*this, stock.code, static_cast<uint8_t>(stock.market),
                  static_cast<uint8_t>(stock.type), kline ? kStockDetailKLinePage : -1);
}
