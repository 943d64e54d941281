// The view side of the message centre: the menu bar, the tool view with edit mode, the message
// table, the adviser list with the card and the tag table, the unread count and the badge, and
// the detail screen's delegate.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/MessageRequests.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MessageCells.h"
#include "messaging/MessagingSession.h"
#include "messaging/SentMailAnswers.h"
#include "messaging/MyMessage.h"
#include "messaging/MyMessageDetailController.h"
#include "messaging/SendMessageViewController.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Image.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WhileAlive.h"
#include "shell/Extend.h"
#include "shell/ShellAlerts.h"
#include "shell/TabBarController.h"
#include "shell/VerdanAppDelegate.h"
#include "widgets/ScreenParts.h"

using foundation::Value;

namespace {

// The message table and both adviser tables share this reuse identifier. The message table casts
// what it dequeues to MyMessageCell, and a failed cast gets a new cell, so a cell of another kind
// is never filled as a message row.
constexpr const char* kCellIdentifier = "info-cell-identifier";
// The duration given to every ui::View::animate call here: the card slide, the list's return and
// the tag table's slide in and out.
constexpr double kSlide = 0.4;

// A bundle picture stretched over the view, looked up when drawn: the adviser tables it lies
// under are hidden on most visits, and an image view would hold its pixels all the same (a full
// screen's worth). Drawn as an image view draws it.
class BundleGroundView : public ui::View {
 public:
  // Only the bundle name is kept. Touches are turned off so they reach the table above it, and the
  // view is not opaque so its own background shows nothing.
  BundleGroundView(const gfx::Rect& frame, std::string name)
      : ui::View(frame), name_(std::move(name)) {
    setUserInteractionEnabled(false);
    setOpaque(false);
  }
  void drawRect(gfx::Context& ctx, const gfx::Rect&) override {
    // The image is looked up by name on every draw and dropped after it; an empty image draws
    // nothing, so the table's clear background shows through.
    const gfx::Image image = gfx::Image::named(name_);
    if (!image.isEmpty()) ctx.drawImage(image, bounds());
  }

 private:
  std::string name_;
};

// Only an "unread" of exactly 1 counts. A message with no "unread" key reads as 0 through the
// default and so counts as read.
bool IsMessageUnread(const Value& message) {
  return message["unread"].toInt(0) == 1;
}

}  // namespace

void MyMessage::buildScreen() {
  // The table heights follow the screen height: with h = 480 the message table gets 480 - 208 =
  // 272 and the adviser tables 480 - 172 = 308.
  const double h = ui::Screen::main().bounds().height();
  auto view = ui::View::create(ui::Screen::main().applicationFrame());
  view->setBackgroundColor(gfx::Color::black());
  setView(view);
  setTitle("我的服务");
  navigationItem().setBackBarButtonItem(ui::BarButtonItem::withTitle("返回", ui::BarButtonItemStyle::Bordered, {}));
  navigationItem().setHidesBackButton(true);
  navigationItem().setRightBarButtonItem(
      ui::BarButtonItem::withTitle("写信", ui::BarButtonItemStyle::Plain,
                                   ui::WhileAlive(this, &MyMessage::Action_WriteMessageBtn)));

  // selectedItem_ is highlighted from the start, and the menu bar reports item changes to this
  // screen through its weak delegate.
  menuBarView_ = MenuBarView::create(gfx::Rect(0, 0, 320, 37));
  menuBarView_->initMenuBarType(3);
  menuBarView_->addItemsButtons(selectedItem_, menuTitles());
  menuBarView_->setDelegate(weakAs<MenuBarViewDelegate>());
  view->addSubview(menuBarView_);

  // The tool view starts at 36, one point into the 37-high menu bar, and sits above the message
  // table at 72.
  toolView_ = ui::View::create(gfx::Rect(0, 36, 320, 36));
  toolView_->setBackgroundColor(gfx::Color::rgb255(1, 12, 30));
  toolView_->layer().setBorderColor(gfx::Color::grey(0.33));
  toolView_->layer().setBorderWidth(1);
  toolView_->setAutoresizesSubviews(false);
  // The buttons are inset 3 from top and bottom, so with the 36-high tool view each is 30 high.
  const double toolHeight = std::floor(toolView_->frame().height());
  auto count = MakeClearLabel(gfx::Rect(2, 0, 180, toolHeight), gfx::Font::boldSystemFont(13),
                              gfx::Color::white());
  // updateUnreadMessageCount finds this label again by kTagCount; without the tag the count text
  // would never change.
  count->setTag(kTagCount);
  toolView_->addSubview(count);
  const gfx::Image normal = gfx::Image::named("bg_btn.png").resizable(gfx::EdgeInsets{0, 10, 0, 10});
  const gfx::Image disabled =
      gfx::Image::named("bg_btn_highlight.png").resizable(gfx::EdgeInsets{0, 10, 0, 10});
  struct ToolButton {
    int tag;
    const char* title;
    double x;
    bool hidden;
  };
  // Edit and Cancel share x = 240 and the same frame, and showEditButtons keeps exactly one of
  // them visible. Only Edit shows before edit mode starts.
  for (const ToolButton& b : {ToolButton{kTagEdit, "编辑", 240, false},
                              ToolButton{kTagClear, "清空", 185, true},
                              ToolButton{kTagDelete, "删除", 130, true},
                              ToolButton{kTagCancel, "取消", 240, true}}) {
    auto button = MakeTextButton(gfx::Rect(b.x, 3, 50, toolHeight - 6), b.title,
                                 gfx::Font::boldSystemFont(13), gfx::Color::white());
    button->setTag(b.tag);
    button->setBackgroundImage(normal);
    button->setBackgroundImage(disabled, ui::ControlState::Disabled);
    button->setHidden(b.hidden);
    // The tag is copied out of the loop's temporary so the handler keeps its own value, and the
    // handler goes through WhileAlive rather than holding this screen.
    const int tag = b.tag;
    button->addTarget(ui::WhileAlive(this, [tag](MyMessage& me) { me.toolViewClicked(tag); }),
                      ui::ControlEvent::TouchUpInside);
    toolView_->addSubview(button);
  }
  view->addSubview(toolView_);

  // Shared set-up for the three tables: clear background, no separators, a fixed row height and an
  // optional bundle picture behind the rows. The table methods below tell the tables apart by
  // comparing addresses.
  auto table = [&](const gfx::Rect& frame, double rowHeight, const char* ground = nullptr) {
    auto t = ui::TableView::create(frame);
    if (ground) {
      t->setBackgroundView(
          std::make_shared<BundleGroundView>(gfx::Rect(0, 0, 320, h - 172), ground));
    }
    t->setBackgroundColor(gfx::Color::clear());
    t->setSeparatorColor(gfx::Color::clear());
    t->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    t->setRowHeight(rowHeight);
    ServeTable(*t, *this);
    return t;
  };
  // The message table starts under the menu bar and tool view (36 + 36 = 72).
  tableView_ = table(gfx::Rect(0, 72, 320, h - 208), MyMessageCell::kRowHeight);
  view->addSubview(tableView_);
  // The adviser list starts at 36, in the tool view's place; arrangePanes hides the tool view
  // whenever this list shows.
  brokerListTableView_ = table(gfx::Rect(0, 36, 320, h - 172), 43, "bg（经济人）.png");
  brokerListTableView_->setHidden(true);
  view->addSubview(brokerListTableView_);
  // The tag table copies the adviser list's frame and row height but is not added here.
  // showTagDetailTable adds it to the view the first time it is shown.
  tagDetailTableView_ =
      table(brokerListTableView_->frame(), brokerListTableView_->rowHeight(), "bg（经济人）.png");
  tagDetailTableView_->setHidden(true);

  // Screens 568 or more points high get the taller card layout. When Extend makes neither,
  // BrokerDetail::load supplies the card, so brokerDetail_ is not null below.
  brokerDetail_ = h >= 568 ? Extend::produceObject<BrokerDetail>("BrokerDetail_iP5")
                           : Extend::produceObject<BrokerDetail>("BrokerDetail");
  if (!brokerDetail_) brokerDetail_ = BrokerDetail::load();
  brokerDetail_->setFrame(brokerListTableView_->frame());
  brokerDetail_->setBrokerDetailDelegate(weakAs<BrokerDetailDelegate>());
  std::weak_ptr<MyMessage> weakSelf = weakAs<MyMessage>();
  // The card's close handler holds this screen only weakly, so the card never keeps it alive. Mode
  // 0 slides the card out and the list back.
  brokerDetail_->setCloseHandler([weakSelf] {
    if (auto self = weakSelf.lock()) self->hiddenBrokerDetail(0);
  });
  brokerDetail_->setHidden(true);
  view->addSubview(brokerDetail_);
  // Called last because arrangePanes and updateUnreadMessageCount reach into the tool view, the
  // tables and the card made above.
  arrangePanes();
  updateUnreadMessageCount();
}

// Item 3 is the sent list. Every other item counts the received messages the store currently
// shows.
int MyMessage::listCount() {
  return selectedItem_ == 3 ? static_cast<int>(store_.sentMessages().size())
                            : static_cast<int>(store_.showIndexArray().size());
}

void MyMessage::arrangePanes() {
  // This runs before the menu-bar check, so items 2 and 3 hide the application's message even
  // before the screen is built.
  if (selectedItem_ == 3 || selectedItem_ == 2) {
    if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->hideMessage();
  }
  // menuBarView_ is set only in buildScreen. Before that there are no panes to arrange.
  if (!menuBarView_) return;
  // Item 0 is the adviser pane. The card goes back out with the slide, the tag table is closed,
  // and the tool view and message table hide while the adviser list shows, reloaded.
  if (selectedItem_ == 0) {
    hiddenBrokerDetail(0);
    showTagDetailTable(false);
    toolView_->setHidden(true);
    brokerListTableView_->setHidden(false);
    brokerListTableView_->reloadData();
    tableView_->setHidden(true);
  } else {
    // Mode 1 moves the card away and hides it without animation. The left bar item is cleared
    // because only the tag table's back button uses it.
    hiddenBrokerDetail(1);
    toolView_->setHidden(false);
    brokerListTableView_->setHidden(true);
    tagDetailTableView_->setHidden(true);
    navigationItem().setLeftBarButtonItem(nullptr);
    tableView_->setHidden(false);
  }
}

// Reloading drops the table's row marks, so remark lays them back on for the rows whose messages
// are still listed.
void MyMessage::reloadMessageTable() {
  if (!tableView_) return;
  tableView_->reloadData();
  remark();
}

void MyMessage::reloadBrokerListTableView() {
  if (brokerListTableView_) brokerListTableView_->reloadData();
}

void MyMessage::updateUnreadMessageCount() {
  // Before buildScreen there is no tool view and so no label. The badge below is still updated.
  ui::Label* label = toolView_ ? dynamic_cast<ui::Label*>(toolView_->viewWithTag(kTagCount)) : nullptr;
  if (label) {
    // Until the server has answered the list, and while the mail it named is still on its way
    // to a list that shows none yet, the number is not known: never 0 for a user with mail.
    const bool unknown = selectedItem_ != 3 && IsUserSession() &&
                         (!server_->mailListed() ||
                          (MessagingSession::shared().messages().fetching && listCount() == 0));
    // For example, a user session whose list the server has not answered shows kUnknownCount, not
    // "共0条消息(0条未读)". The sent list always shows its own count.
    if (selectedItem_ == 3)
      label->setText(foundation::format("共%d条已发消息", listCount()));
    else if (unknown)
      label->setText(kUnknownCount);
    else
      label->setText(foundation::format("共%d条消息(%d条未读)", listCount(), store_.unreadCount()));
  }
  // The badge counts every unread mail, not the shown list's: the adviser pane and the sent
  // list show none, and the mails are no less unread for that.
  const int unread = store_.allUnreadCount();
  // Through the application only: the badge shows a count for a session with a user alone.
  if (auto* app = VerdanAppDelegate::sharedAppDelegate()) app->updateUnreadMessageCountOnTabBar(unread, store_.savedName());
}

// --- edit mode ------------------------------------------------------------------------------

std::string MyMessage::rowIdentity(int row) {
  // Sent rows are named by position, e.g. row 2 → "s2". Received rows are named by message id,
  // e.g. id 57 → "r57", or "r0" when the id is missing. An out-of-range row gives an empty
  // identity.
  if (selectedItem_ == 3) {
    if (row < 0 || row >= static_cast<int>(store_.sentMessages().size())) return {};
    return "s" + std::to_string(row);
  }
  const auto& shown = store_.showIndexArray();
  if (row < 0 || row >= static_cast<int>(shown.size())) return {};
  const Value& message = store_.totalMessages()[static_cast<size_t>(shown[static_cast<size_t>(row)])];
  return "r" + std::to_string(message["id"].toInt(0));
}

// "s" identities only mean something in the sent list. Received identities are found by scanning
// every shown row, so two messages with the same id resolve to the first one. Returns -1 when
// nothing matches.
int MyMessage::rowOfIdentity(const std::string& identity) {
  if (identity.empty()) return -1;
  if (identity[0] == 's') {
    if (selectedItem_ != 3) return -1;
    int row = std::atoi(identity.c_str() + 1);
    return row < static_cast<int>(store_.sentMessages().size()) ? row : -1;
  }
  if (selectedItem_ == 3) return -1;
  const auto& shown = store_.showIndexArray();
  for (size_t row = 0; row < shown.size(); ++row) {
    if (rowIdentity(static_cast<int>(row)) == identity) return static_cast<int>(row);
  }
  return -1;
}

// Marks whose message has left the list are dropped for good. The rest are marked again without
// animation, at whatever row their message now holds.
void MyMessage::remark() {
  if (!tableView_ || !tableView_->isEditing()) return;
  std::vector<std::string> kept;
  for (const auto& identity : markedIds_) {
    int row = rowOfIdentity(identity);
    if (row < 0) continue;
    kept.push_back(identity);
    tableView_->markRowAtIndexPath(ui::IndexPath::forRow(row, 0), false);
  }
  markedIds_ = kept;
}

// Outside edit mode only Edit shows. In edit mode Clear, Delete and Cancel show instead.
// editingMessages_ follows the same state.
void MyMessage::showEditButtons(bool editing) {
  editingMessages_ = editing;
  for (int tag : {kTagClear, kTagDelete, kTagCancel})
    if (auto* v = toolView_->viewWithTag(tag)) v->setHidden(!editing);
  if (auto* v = toolView_->viewWithTag(kTagEdit)) v->setHidden(editing);
}

// withTable is false for a swipe on one row: the buttons switch, but the table is not put into
// multiple-selection editing.
void MyMessage::startEditMessage(bool withTable) {
  showEditButtons(true);
  if (withTable) {
    tableView_->setEditing(true, true);
    reloadMessageTable();
  }
}

// Returns before buildScreen. Marks are cleared only when the table itself leaves editing, so
// ending a swipe keeps them.
void MyMessage::endEditMessage(bool withTable) {
  if (!toolView_) return;
  showEditButtons(false);
  if (withTable) {
    markedIds_.clear();
    tableView_->setEditing(false, true);
    reloadMessageTable();
  }
}

void MyMessage::toolViewClicked(int tag) {
  switch (tag) {
    case kTagEdit:
      // Edit and Clear do nothing on an empty list, so edit mode never starts with no rows.
      if (listCount() == 0) return;
      markedIds_.clear();
      startEditMessage(true);
      return;
    case kTagClear:
      if (listCount() == 0) return;
      // The alert's tag decides in alertViewClickedButtonAtIndex whether all received messages or
      // only the sent ones are cleared.
      ShowAlert(selectedItem_ == 3 ? "您要删除所有已发消息吗？" : "您要删除所有消息吗？", "",
                {"确定", "取消"}, selectedItem_ == 3 ? kAlertClearSent : kAlertClearAll,
                weakAs<ui::AlertViewDelegate>());
      return;
    case kTagCancel:
      markedIds_.clear();
      endEditMessage(true);
      return;
    case kTagDelete:
      deleteSomeMessage();
      return;
    default:
      return;
  }
}

void MyMessage::deleteSomeMessage() {
  // Marks whose message has vanished since marking are skipped. Rows go from highest to lowest,
  // the order the table's deletion is given.
  if (markedIds_.empty()) return;
  // The marks name messages; remove exactly those, wherever the poll has moved them.
  std::vector<int> rows;
  for (const auto& identity : markedIds_) {
    int row = rowOfIdentity(identity);
    if (row >= 0) rows.push_back(row);
  }
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  std::vector<ui::IndexPath> paths;
  for (int row : rows) paths.push_back(ui::IndexPath::forRow(row, 0));
  markedIds_.clear();
  // Written at once, sent list included: deleted mails must not come back after a crash.
  if (!removeRows(rows)) foundation::logError("!!!!!!! deleted messages not saved");
  tableView_->deleteRowsAtIndexPaths(paths, ui::TableViewRowAnimation::Fade);
}

// Rows are erased from highest to lowest so that no erase shifts a row still to come. Received
// rows are first mapped to positions in totalMessages, which are sorted and erased the same way:
// rows {0,1} showing [4,9] erase 9, then 4.
bool MyMessage::removeRows(std::vector<int> rows) {
  std::sort(rows.begin(), rows.end(), std::greater<int>());
  if (selectedItem_ == 3) {
    auto& sent = store_.sentMessages();
    for (int row : rows) sent.erase(sent.begin() + row);
  } else {
    std::vector<int> indexes;
    for (int row : rows) indexes.push_back(store_.showIndexArray()[static_cast<size_t>(row)]);
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    auto& total = store_.totalMessages();
    for (int index : indexes) total.erase(total.begin() + index);
    // The shown list holds positions in totalMessages, so it must be rebuilt after any erase
    // there.
    store_.updateShowingMessageList();
  }
  // The count label follows the deletion in every list, the sent one included.
  store_.updateUnreadMessageCount();
  // The save's result is what deleteSomeMessage logs on failure. messagesChanged is sent after the
  // file is written.
  const bool saved = store_.saveMessageToFile();
  store_.messagesChanged();
  return saved;
}

void MyMessage::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) {
  // Only the first button ("确定") acts. Cancel leaves everything and stays in edit mode.
  if (buttonIndex != 0) return;
  if (alert.tag() == kAlertClearAll) {
    // Emptying "未读消息" removes only the unread messages it shows; "全部消息" / "收件箱" all
    // received ones and, for an investor, the sent ones too.
    auto& total = store_.totalMessages();
    // Only shown positions still inside totalMessages are erased, highest first, so the erases do
    // not shift one another.
    std::vector<int> indexes(store_.showIndexArray().begin(), store_.showIndexArray().end());
    std::sort(indexes.begin(), indexes.end(), std::greater<int>());
    for (int index : indexes)
      if (index >= 0 && index < static_cast<int>(total.size())) total.erase(total.begin() + index);
    // Sent messages go too for an investor, except when clearing item 1.
    if (!IsAdviserLogin() && selectedItem_ != 1) store_.sentMessages().clear();
    store_.updateShowingMessageList();
    store_.updateUnreadMessageCount();
    store_.saveMessageToFile();
    store_.messagesChanged();
    endEditMessage(true);
  } else if (alert.tag() == kAlertClearSent) {
    store_.sentMessages().clear();
    store_.saveMessageToFile();
    store_.messagesChanged();
    store_.updateUnreadMessageCount();
    endEditMessage(true);
  }
}

// --- tables ---------------------------------------------------------------------------------

int MyMessage::tableViewNumberOfRowsInSection(ui::TableView& table, int section) {
  // An investor's adviser list is the flat broker array. An adviser's list is split into
  // brokerSections_.
  if (&table == tableView_.get()) return listCount();
  if (&table == brokerListTableView_.get()) {
    if (!IsAdviserLogin()) return static_cast<int>(store_.brokerListArray().size());
    return brokerSections_.rowCount(section);
  }
  if (&table == tagDetailTableView_.get()) return tagSections_.rowCount(section);
  return 0;
}

double MyMessage::tableViewHeightForRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) {
  // 43 matches the row height both adviser tables were built with.
  return &table == tableView_.get() ? MyMessageCell::kRowHeight : 43;
}

std::shared_ptr<ui::TableViewCell> MyMessage::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  // Both adviser tables use the same indexed cell. A position outside its array leaves the cell
  // configured but empty.
  if (&table != tableView_.get()) {
    const bool tags = &table == tagDetailTableView_.get();
    const foundation::Array& rows = tags ? currentTagListArray_ : store_.brokerListArray();
    const int position = tags ? getIntFromIndexPath_TagList(path) : getIntFromIndexPath(path);
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    if (!cell) cell = IndexedRowCell::create(ui::TableViewCellStyle::Default, kCellIdentifier);
    configCell(*cell);
    if (position >= 0 && position < static_cast<int>(rows.size()))
      updateCell(*cell, rows[static_cast<size_t>(position)], IndexedRowCell::RowWidth(table));
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<MyMessageCell>(table.dequeueReusableCellWithIdentifier(kCellIdentifier));
  if (!cell) {
    cell = MyMessageCell::create(kCellIdentifier);
    // The selected background is clear, so a tapped row shows no highlight.
    cell->setSelectedBackgroundView(ui::View::create(gfx::Rect(0, 0, table.bounds().width(), 30)));
    cell->selectedBackgroundView()->setBackgroundColor(gfx::Color::clear());
  }
  if (selectedItem_ == 3) {
    const auto& sent = store_.sentMessages();
    // A row past the sent list gets the cell back unfilled.
    if (path.row < static_cast<int>(sent.size())) {
      const Value& m = sent[static_cast<size_t>(path.row)];
      cell->dateLabel()->setText(m["sendMessageKey_date"].toString());
      cell->titleLabel()->setText(m["sendMessageKey_title"].toString());
      cell->senderLabel()->setText("收件人:" + m["sendMessageKey_showRecivers"].toString());
      // The state drawn is sending, failed, or sent for any other value.
      const std::string state = SentRecordState(m);
      if (state == sentmail::kSending)
        cell->setMessageSending();
      else if (state == sentmail::kFailed)
        cell->setMessageFailed();
      else
        cell->setMessageSended();
    }
    return cell;
  }
  const auto& shown = store_.showIndexArray();
  if (path.row < static_cast<int>(shown.size())) {
    const Value& m = store_.totalMessages()[static_cast<size_t>(shown[static_cast<size_t>(path.row)])];
    cell->dateLabel()->setText(m["date"].toString());
    cell->titleLabel()->setText(m["title"].toString());
    cell->senderLabel()->setText("发件人:" + m["sender"].toString());
    cell->setMessageUnread(IsMessageUnread(m));
    cell->revertCell();
  }
  return cell;
}

void MyMessage::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
  if (&table == brokerListTableView_.get()) {
    // The tapped row's ground switches to the selected picture before its card slides in.
    currentSelect_ = getIntFromIndexPath(path);
    if (auto* cell = table.cellForRowAtIndexPath(path))
      if (auto* ground = dynamic_cast<ui::ImageView*>(cell->contentView()->viewWithTag(kTagRowGround)))
        ground->setImage(gfx::Image::named("bg(经济人列表栏选中）.png"));
    table.deselectRowAtIndexPath(path, false);
    showBrokerDetail(currentSelect_);
    return;
  }
  if (&table == tagDetailTableView_.get()) {
    navigationItem().setLeftBarButtonItem(nullptr);
    table.deselectRowAtIndexPath(path, false);
    const int n = getIntFromIndexPath_TagList(path);
    // A path outside the tag array is logged and ignored.
    if (n < 0 || n >= static_cast<int>(currentTagListArray_.size())) {
      foundation::logError("ERROR: nRow >= [_currentTagListArray count]");
      return;
    }
    slideInBrokerCard(currentTagListArray_[static_cast<size_t>(n)]);
    return;
  }
  if (&table != tableView_.get()) return;
  // In edit mode a tap marks the row's message by identity, at most once. A row with no identity
  // is not marked.
  if (table.isEditing()) {
    std::string identity = rowIdentity(path.row);
    if (!identity.empty() && std::find(markedIds_.begin(), markedIds_.end(), identity) == markedIds_.end())
      markedIds_.push_back(identity);
    return;
  }
  if (path.row >= listCount()) return;
  // When Extend cannot make the detail screen, the tap does nothing.
  auto detail = Extend::produceObject<MyMessageDetailController>("MyMessageDetailController");
  if (!detail) return;
  if (selectedItem_ == 3) detail->setMessageBeSent(true);
  // The rows the detail screen steps through are those of now, whatever the poll adds.
  detailIds_.clear();
  for (int row = 0; row < listCount(); ++row) detailIds_.push_back(rowIdentity(row));
  openDetail_ = detail;
  if (auto* nav = navigationController()) nav->pushViewController(detail, true);
  // The delegate must be set before updateCurrentView, which reads the message through it.
  detail->setDelegate(weakAs<MyMessageDetailDelegate>());
  detail->updateCurrentView(path.row);
  table.deselectRowAtIndexPath(path, false);
}

void MyMessage::tableViewDidDeselectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
  if (&table != tableView_.get() || !table.isEditing()) return;
  // Every copy of the row's identity is removed from the marks.
  std::erase(markedIds_, rowIdentity(path.row));
}

bool MyMessage::tableViewCanEditRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) {
  return &table == tableView_.get();
}

ui::TableViewCellEditingStyle MyMessage::tableViewEditingStyleForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath&) {
  // Edit mode marks rows; outside it a swipe offers the delete button.
  return table.isEditing() ? ui::TableViewCellEditingStyle::MultipleSelect
                           : ui::TableViewCellEditingStyle::Delete;
}

void MyMessage::tableViewCommitEditingStyle(ui::TableView& table, ui::TableViewCellEditingStyle style,
                                            const ui::IndexPath& path) {
  // Only a swipe's Delete on the message table removes anything, and only for a row still in
  // range.
  if (&table != tableView_.get() || style != ui::TableViewCellEditingStyle::Delete) return;
  if (path.row < 0 || path.row >= listCount()) return;
  removeRows({path.row});
  table.deleteRowsAtIndexPaths({path}, ui::TableViewRowAnimation::Fade);
  // The reload brings the count cells and any marks back in line after the removal.
  reloadMessageTable();
}

// A swipe switches the tool buttons into edit mode without the table's multiple selection.
void MyMessage::tableViewWillBeginEditingRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) {
  if (&table == tableView_.get()) startEditMessage(false);
}

void MyMessage::tableViewDidEndEditingRowAtIndexPath(ui::TableView& table, const ui::IndexPath&) {
  if (&table == tableView_.get()) endEditMessage(false);
}

// --- detail delegate --------------------------------------------------------------------------

int MyMessage::resolveDetailRow(int row) {
  // With no detail open, rows are taken as they are. Otherwise the snapshot's identity is looked
  // up again, and -1 comes back when the row is outside the snapshot or its message is gone.
  if (openDetail_.expired()) return row;
  if (row < 0 || row >= static_cast<int>(detailIds_.size())) return -1;
  return rowOfIdentity(detailIds_[static_cast<size_t>(row)]);
}

Value MyMessage::currentMyMessage(int row) {
  int current = resolveDetailRow(row);
  // Sent messages are returned as they are, with no unread handling.
  if (selectedItem_ == 3) {
    const auto& sent = store_.sentMessages();
    if (current < 0 || current >= static_cast<int>(sent.size())) return Value();
    return sent[static_cast<size_t>(current)];
  }
  // A message read in item 1 leaves the shown list only at the next rebuild, so the shown
  // positions stay valid here.
  const auto& shown = store_.showIndexArray();
  if (current < 0 || current >= static_cast<int>(shown.size())) return Value();
  const size_t index = static_cast<size_t>(shown[static_cast<size_t>(current)]);
  Value& message = store_.totalMessages()[index];
  // Opening an unread message marks it read. For an investor it also sends a request built from
  // the message's brokerID and messagesource, and its messageProductType and messageExt1 when not
  // empty; empty ones go as null.
  if (IsMessageUnread(message)) {
    if (!IsAdviserLogin()) {
      std::string to = message["brokerID"].toString();
      std::string source = message["messagesource"].toString();
      std::string product = message["messageProductType"].toString();
      std::string ext1 = message["messageExt1"].toString();
      MakeRequest_MessageSendXml(GlobalDataRequest(), 0, NextRequestCode(GlobalDataRequest()),
                                 nullptr, to.c_str(), nullptr, nullptr, 1, source.c_str(), nullptr,
                                 product.empty() ? nullptr : product.c_str(),
                                 ext1.empty() ? nullptr : ext1.c_str(), kPageId);
    }
    // The store's counts, file and listeners follow the change, and the table is redrawn with its
    // marks laid back on.
    message["unread"] = Value(0);
    store_.updateUnreadMessageCount();
    store_.saveMessageToFile();
    store_.messagesChanged();
    if (tableView_) {
      tableView_->reloadData();
      remark();
    }
  }
  // The caller gets the message as a Value of its own, the read mark included.
  return message;
}

int MyMessage::totalMyMessage() {
  // While a detail is open, the count is the snapshot's size, so stepping stays within the rows of
  // when it opened.
  if (!openDetail_.expired()) return static_cast<int>(detailIds_.size());
  return listCount();
}

// Sent messages are never changed here. A received message is written and saved only when the
// value differs; no messagesChanged is sent and no table reload is done.
void MyMessage::currentMessageChanged(int row, const std::string& key, const Value& value) {
  if (selectedItem_ == 3) return;
  int current = resolveDetailRow(row);
  const auto& shown = store_.showIndexArray();
  if (current < 0 || current >= static_cast<int>(shown.size())) return;
  Value& message = store_.totalMessages()[static_cast<size_t>(shown[static_cast<size_t>(current)])];
  if (message[key] == value) return;
  message[key] = value;
  store_.saveMessageToFile();
}

// --- writing, the card, the tag table, stock search -------------------------------------------

void MyMessage::Action_WriteMessageBtn() {
  // When Extend cannot make the compose screen, nothing happens. Otherwise its view takes the
  // keyboard and gets the receivers from BuildBrokerList.
  auto compose = Extend::produceObject<SendMessageViewController>("SendMessageViewController");
  if (!compose) return;
  presentModalViewController(compose, true);
  compose->sendMessageView()->setDefaultFirstResponder();
  compose->sendMessageView()->setReceiverArray(BuildBrokerList());
}

void MyMessage::showBrokerDetail(int row) {
  const auto& rows = store_.brokerListArray();
  if (row < 0 || row >= static_cast<int>(rows.size())) return;
  const Value& broker = rows[static_cast<size_t>(row)];
  // A negative broker_index marks a group row. It opens the tag table of its members when there
  // are any, and never opens a card.
  if (broker["broker_index"].toInt(0) < 0) {
    refreshTagListArray(broker);
    if (!currentTagListArray_.empty()) showTagDetailTable(true);
    return;
  }
  slideInBrokerCard(broker);
}

// The card of one adviser or client comes in from the right while the list leaves to the left.
void MyMessage::slideInBrokerCard(const Value& broker) {
  // The card is set at x = w, just off the right edge, and both views then move left by w: with w
  // = 320 the card goes 320 → 0 and the list 0 → -320.
  const gfx::Rect list = brokerListTableView_->frame();
  const double w = list.width();
  brokerDetail_->updateBrokerDetailView(broker);
  // The card's switch follows the server's list as it is now (asked again, the switch set when
  // the answer comes).
  server_->requestOnOff();
  view()->bringSubviewToFront(brokerDetail_.get());
  brokerDetail_->setFrame(gfx::Rect(w, list.y(), w, list.height()));
  brokerDetail_->setHidden(false);
  // The animation block holds its own shared pointers to the card and the list.
  auto card = brokerDetail_;
  auto listView = brokerListTableView_;
  const double y = list.y();
  const double height = list.height();
  ui::View::animate(kSlide, [card, listView, w, y, height] {
    card->setFrame(gfx::Rect(0, y, w, height));
    listView->setFrame(gfx::Rect(-w, y, w, height));
  });
}

void MyMessage::hiddenBrokerDetail(int mode) {
  if (!brokerListTableView_) return;
  // Changed switches are uploaded. Otherwise the server side's pending switch state is settled.
  if (IsOffMessageBrokersChanged())
    server_->requestUploadOnOff();
  else
    server_->settleSwitches();  // switched back as it was: nothing of the user's to lay on later
  // While the tag table shows in the view, mode 1 is forced: the card jumps back and hides, with
  // no slide.
  if (tagDetailTableView_ && !tagDetailTableView_->isHidden() && tagDetailTableView_->superview()) mode = 1;
  gfx::Rect list = brokerListTableView_->frame();
  const double w = list.width();
  const double y = list.y();
  const double height = list.height();
  auto card = brokerDetail_;
  auto listView = brokerListTableView_;
  // Mode 0 slides the card off to the right and leaves it unhidden. A mode other than 0 or 1 moves
  // nothing and only reloads the list.
  if (mode == 0) {
    brokerListTableView_->setHidden(false);
    ui::View::animate(kSlide, [card, listView, w, y, height] {
      card->setFrame(gfx::Rect(w, y, w, height));
      listView->setFrame(gfx::Rect(0, y, w, height));
    });
  } else if (mode == 1) {
    card->setFrame(gfx::Rect(w, y, w, height));
    listView->setFrame(gfx::Rect(0, y, w, height));
    card->setHidden(true);
  }
  brokerListTableView_->reloadData();
}

void MyMessage::showTagDetailTable(bool show) {
  if (!tagDetailTableView_) return;
  const gfx::Rect list = brokerListTableView_->frame();
  const double y = list.y();
  const double w = list.width();
  const double height = list.height();
  auto tags = tagDetailTableView_;
  if (show) {
    // The back button closes the tag table and reloads the adviser list. It is cleared again when
    // the table closes or a tag row is tapped.
    navigationItem().setLeftBarButtonItem(ui::BarButtonItem::withTitle(
        "返回", ui::BarButtonItemStyle::Plain, ui::WhileAlive(this, [](MyMessage& me) {
          me.showTagDetailTable(false);
          me.reloadBrokerListTableView();
        })));
    // The table is added the first time, scrolled to the top, and slides in from x = 320 to 0.
    if (!tags->superview()) view()->addSubview(tags);
    tags->setContentOffset(gfx::Point(0, 0));
    tags->setFrame(gfx::Rect(320, y, w, height));
    tags->setHidden(false);
    ui::View::animate(kSlide, [tags, y, w, height] { tags->setFrame(gfx::Rect(0, y, w, height)); });
    tags->reloadData();
    return;
  }
  // Closing always drops the tag rows and their sections. The slide out and the hiding in its
  // completion happen only when the table is in the view and showing.
  currentTagListArray_.clear();
  tagSections_ = Sections{};
  navigationItem().setLeftBarButtonItem(nullptr);
  if (tags->superview() && !tags->isHidden()) {
    ui::View::animate(kSlide, [tags, y, w, height] { tags->setFrame(gfx::Rect(320, y, w, height)); },
                      [tags](bool) { tags->setHidden(true); });
  }
}

// The searched stock opens in the stock detail screen. The name is not used, and market and
// stockType are cast to uint8_t.
void MyMessage::SearchDone(const char* code, uint16_t market, const std::string&, uint16_t stockType) {
  OpenStockDetail(*this, code, static_cast<uint8_t>(market), static_cast<uint8_t>(stockType));
}
