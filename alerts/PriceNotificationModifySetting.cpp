/*
 * Lists the stored price-alert settings and drives their deletion. The list, clear-all and
 * single-delete requests each go only when beginRequest allows, under their own slot, and recvmsg
 * dispatches the answers by ChildType. Every row is read from a record of _messageInfo: field 8
 * holds the code, 9 the name and 18 the market. Each screen also registers itself in a static list
 * of weak references. PriceAlertSettingsOfAnotherUser walks that list to check that every live
 * list belongs to the current login; listUser_ is set from askedUser_ when the list arrives.
 */
#include "alerts/PriceNotificationModifySetting.h"

#include <cstring>
#include <vector>

#include "alerts/PriceNotificationSetting.h"
#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/NetworkThreads.h"
#include "core/PriceAlertReplies.h"
#include "core/PriceAlertRequests.h"
#include "core/QuoteCache.h"
#include "core/ReceiveRecord.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "shell/Extend.h"
#include "shell/ScreenOpener.h"
#include "shell/ShellAlerts.h"
#include "widgets/ScreenParts.h"
#include "widgets/TableCell.h"

namespace {

constexpr char kModifyCellId[] = "priceNotificationModifySettingCell";

// The settings lists alive, for the walk's check.
std::vector<std::weak_ptr<PriceNotificationModifySetting>>& LiveLists() {
  // A function-local static holding weak references, so a closed screen does not stay alive.
  // Expired entries are pruned at each viewDidLoad and skipped by the check.
  static std::vector<std::weak_ptr<PriceNotificationModifySetting>> lists;
  return lists;
}

std::shared_ptr<ui::Label> CellLabel(const gfx::Rect& frame, const gfx::Color& colour) {
  return MakeClearLabel(frame, gfx::Font::boldSystemFont(16), colour);
}

}  // namespace

PriceNotificationModifySettingCell::PriceNotificationModifySettingCell(
    ui::TableViewCellStyle style, const std::string& identifier)
    : ui::TableViewCell(style, identifier) {
  setBackgroundColor(gfx::Color::black());
  // Fixed positions: the code label sits at x 40, the name at x 140 and the arrow at x 300.
  auto arrow = ui::ImageView::create(gfx::Rect(300, 12, 10, 15));
  arrow->setImage(gfx::Image::named("arrow.png").stretchable(0, 0));
  arrow->setBackgroundColor(gfx::Color::clear());
  contentView()->addSubview(arrow);
  nameLabel_ = CellLabel(gfx::Rect(140, 8, 155, 22), gfx::Color::white());
  codeLabel_ = CellLabel(gfx::Rect(40, 8, 100, 22), gfx::Color::grey(0.6));
  contentView()->addSubview(nameLabel_);
  contentView()->addSubview(codeLabel_);
}

void PriceNotificationModifySetting::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  Extend::resizeClientViewForiOS7(*this);
  setTitle("设置更改");
  view()->setBackgroundColor(gfx::Color::black());
  // Btn_EditClicked later retitles these two items through _btnReturn and _btnEdit.
  navigationItem().setLeftBarButtonItem(
      barItem("返回", &PriceNotificationModifySetting::Btn_ReturnClicked, &_btnReturn));
  navigationItem().setRightBarButtonItem(
      barItem("编辑", &PriceNotificationModifySetting::Btn_EditClicked, &_btnEdit));
  // The screen starts outside edit mode, so the left button pops the screen rather than clearing.
  _EditEnabled = false;

  addTableAndWaitingBox();
  auto& lists = LiveLists();
  // Expired entries are dropped before this screen is added, which keeps the static list from
  // growing with closed screens.
  std::erase_if(lists, [](const auto& list) { return list.expired(); });
  lists.push_back(weakAs<PriceNotificationModifySetting>());
}

// --- Requests ---------------------------------------------------------------------------------

void PriceNotificationModifySetting::requestList() {
  // Asked again when a login under way ends ("relogin"); the rows shown meanwhile stay.
  if (!IsSessionSettled() || !beginRequest()) return;
  const uint16_t code = sendFor(kSlotList);
  // The login is captured at send time. The list reply copies it into listUser_, so the check
  // compares against the login the list was asked under, not the one in force when it arrived.
  askedUser_ = GetSessionUserName();
  MakeRequest_PriceNotificationSettingList(GlobalDataRequest(), 0, code, kPageId);
}

void PriceNotificationModifySetting::clearAllList() {
  // Like deleteList in the alerts list, this goes without waiting for the session to settle.
  if (!beginRequest()) return;
  const uint16_t code = sendFor(kSlotClear);
  MakeRequest_PriceNotificationClearSetting(GlobalDataRequest(), 0, code, kPageId);
}

bool PriceNotificationModifySetting::deleteListItem(int row) {
  // A failed Seek means there is no such record, and nothing is sent.
  if (_messageInfo.Seek(row) < 0) return false;
  // The row stays until the server says the setting is gone: one request at a time, under the
  // waiting box, so that a delete without an answer is told and never shown as done.
  if (!beginRequest()) return false;
  // The code is kept rather than the row index, because rows can shift before the answer comes.
  deleting_ = _messageInfo.GetNSString(8);
  sendDelete();
  return true;
}

void PriceNotificationModifySetting::sendDelete() {
  const uint16_t code = sendFor(kSlotDelete);
  MakeRequest_PriceNotificationDeleteSetting(GlobalDataRequest(), 0, code, deleting_.c_str(),
                                             kPageId);
}

// A clear or delete refused with the session before was not carried out: it goes again once.
void PriceNotificationModifySetting::askAgain(int slot) {
  if (slot == kSlotList) requestList();
  if (slot == kSlotClear) clearAllList();
  // A delete is resent only while its code is still held; settingDeleted clears it.
  if (slot == kSlotDelete && !deleting_.empty()) sendDelete();
}

void PriceNotificationModifySetting::settingDeleted() {
  // Searches by code instead of trusting the old row number. Only the first match is removed. If
  // the code is no longer listed, nothing changes, but deleting_ is cleared either way.
  for (int row = 0; row < _messageInfo.GetRecordNum(); ++row) {
    if (_messageInfo.Seek(row) < 0 || _messageInfo.GetNSString(8) != deleting_) continue;
    _messageInfo.DeleteRecord(row);
    if (_tableView)
      _tableView->deleteRowsAtIndexPaths({ui::IndexPath::forRow(row, 0)},
                                         ui::TableViewRowAnimation::Right);
    break;
  }
  deleting_.clear();
}

void PriceNotificationModifySetting::forgetRows() {
  _messageInfo.Clear();
  // Clearing listUser_ together with the records keeps this screen consistent for
  // PriceAlertSettingsOfAnotherUser, which skips lists with no records.
  listUser_.clear();
  if (_tableView) _tableView->reloadData();
}

// --- Bar buttons ------------------------------------------------------------------------------

void PriceNotificationModifySetting::Btn_ReturnClicked() {
  // Outside edit mode the left button goes back; in edit mode it is titled "清空" and asks before
  // clearing everything.
  if (!_EditEnabled) {
    if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
    return;
  }
  ShowAlert("将清空所有设置 \n确定继续吗？", "", {"继续", "取消"}, kClearAlertTag,
            sharedAs<ui::AlertViewDelegate>());
}

void PriceNotificationModifySetting::Btn_EditClicked() {
  // Each tap flips the mode and swaps both titles, for example "编辑"/"返回" becoming "取消"/"清空", then
  // turns table editing on or off to match.
  _EditEnabled = !_EditEnabled;
  _btnEdit->setTitle(_EditEnabled ? "取消" : "编辑");
  _btnReturn->setTitle(_EditEnabled ? "清空" : "返回");
  _tableView->setEditing(_EditEnabled, true);
}

void PriceNotificationModifySetting::alertViewClickedButtonAtIndex(ui::AlertView& alert,
                                                                   int buttonIndex) {
  // Only button 0 ("继续") of the clear question sends the clear.
  if (alert.tag() == kClearAlertTag && buttonIndex == 0) clearAllList();
}

// --- Replies ----------------------------------------------------------------------------------

void PriceNotificationModifySetting::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView reply;
  // A delete's answer, late after its time-out was told, still says what the server holds: the
  // row goes when the setting did.
  if (ReadPriceAlertReply(notification, kPageId, reply) &&
      reply.header.ChildType == PriceAlertChild::kDeleteSetting && answers(reply, kSlotDelete) &&
      !waiter_.takes(reply.requestCode())) {
    answered(kSlotDelete);
    // An error answer closes the slot but leaves the row, since the setting was not deleted.
    if (!reply.header.isError()) settingDeleted();
    return;
  }
  if (!takeReply(notification, kPageId, reply)) return;
  auto matches = [&](Slot slot) { return answers(reply, slot); };
  switch (reply.header.ChildType) {
    case PriceAlertChild::kSettingList:
      if (!matches(kSlotList)) return;
      // Set on every packet of the list, so the list's owner is known as soon as any rows arrive.
      listUser_ = askedUser_;
      // A list in several packets: the code stays awaited until the last one.
      if (GatherPriceAlertTable(_messageInfo, reply.header, reply.body, reply.bodyLen,
                                "PriceNotificationModifySetting"))
        answered(kSlotList);
      _tableView->reloadData();
      return;
    case PriceAlertChild::kClearSetting:
      if (!matches(kSlotClear)) return;
      // Local rows are removed only once the server's answer arrives, never when the clear is
      // sent.
      _messageInfo.Clear();
      _tableView->reloadData();
      answered(kSlotClear);
      showAnswer(reply);
      return;
    case PriceAlertChild::kDeleteSetting:
      if (!matches(kSlotDelete)) return;
      answered(kSlotDelete);
      settingDeleted();
      return;
    default:
      return;
  }
}

// --- Table ------------------------------------------------------------------------------------

int PriceNotificationModifySetting::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  // One section only; any other section is empty.
  return section == 0 ? _messageInfo.GetRecordNum() : 0;
}

std::shared_ptr<ui::TableViewCell> PriceNotificationModifySetting::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto reused = table.dequeueReusableCellWithIdentifier(kModifyCellId);
  auto cell = std::dynamic_pointer_cast<PriceNotificationModifySettingCell>(reused);
  if (!cell)
    cell = std::make_shared<PriceNotificationModifySettingCell>(ui::TableViewCellStyle::Value1,
                                                                kModifyCellId);
  // Seek positions the record that the following GetNSString calls read. A failed seek blanks a
  // reused cell.
  if (_messageInfo.Seek(path.row) >= 0) {
    cell->nameLabel()->setText(_messageInfo.GetNSString(9));
    cell->codeLabel()->setText(_messageInfo.GetNSString(8));
  } else {
    cell->nameLabel()->setText("");
    cell->codeLabel()->setText("");
  }
  return cell;
}

double PriceNotificationModifySetting::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                        const ui::IndexPath&) {
  return 40;
}

void PriceNotificationModifySetting::tableViewDidSelectRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& path) {
  table.deselectRowAtIndexPath(path, true);
  if (_messageInfo.Seek(path.row) < 0) return;
  char code[10] = {};
  const std::string text = _messageInfo.GetNSString(8);
  // At most 9 bytes are copied into a zero-filled 10-byte buffer, so the code always ends in NUL;
  // longer codes are cut to 9 characters.
  std::memcpy(code, text.data(), std::min<size_t>(text.size(), 9));
  const int32_t market = _messageInfo.GetInt(18);
  auto editor = std::make_shared<PriceNotificationSetting>();
  // The editor starts from the cached quote for this market and code, then is pushed and asked for
  // fresh quote data.
  tagLocalStockData quote{};
  QuoteCache_GetQuote(quote, static_cast<uint8_t>(market), code);
  editor->setStockData(&quote);
  if (auto* navigation = navigationController()) navigation->pushViewController(editor, true);
  editor->requestHQData(code, market);
}

void PriceNotificationModifySetting::tableViewCommitEditingStyle(
    ui::TableView& table, ui::TableViewCellEditingStyle style, const ui::IndexPath& path) {
  if (style != ui::TableViewCellEditingStyle::Delete) return;
  if (path.row < 0 || path.row >= _messageInfo.GetRecordNum()) return;
  // The row goes with the server's answer (a delete under way, or one refused, leaves it).
  if (!deleteListItem(path.row)) table.reloadData();
}

std::string PriceAlertSettingsOfAnotherUser(const std::string& login) {
  for (const auto& weak : LiveLists()) {
    auto list = weak.lock();
    // Lists that are gone, hold no records, or belong to the given login are passed over. The
    // first list that remains is reported. For example, a list fetched under login "a" with 3
    // records, checked while "b" is logged in, gives a message naming "a" and 3.
    if (!list || list->settings().GetRecordNum() == 0 || list->listUser() == login) continue;
    return "设置更改 shows " +
           (list->listUser().empty() ? std::string("the guest") : list->listUser()) +
           "'s price-alert settings (" + std::to_string(list->settings().GetRecordNum()) + ")";
  }
  return {};
}

void RegisterPriceAlertUserData() {
  ScreenOpener::addUserDataCheck(
      "price-alert settings", [] { return PriceAlertSettingsOfAnotherUser(GetSessionUserName()); });
}
