/*
 * Composes and sends a message from a modal sheet that holds a receiver picker slid over the form,
 * subject and content fields, and Send and Close buttons. build must run once after construction
 * to create every subview, the wait box and the keyboard observers; createWithDefaultXib does
 * this. Picker choices are kept as decimal strings of flat indexes into receivers_: chooseArray_
 * is the working selection and oldChooseArray_ the committed one that Cancel restores. button_Send
 * checks the form, builds the mail dictionary, sends it under a request code held by waiter_ and
 * keeps a sending record. recvmsg, handleTimeoutRequest and sentLate settle that code, and a click
 * on the sent alert closes the sheet through remove.
 */
#include "messaging/MySendMessageView.h"

#include "platform/foundation/Text.h"

#include <algorithm>
#include <cmath>

#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/MDBF.h"
#include "core/MessageRequests.h"
#include "core/MessageTypes.h"
#include "core/ReceiveRecord.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MessageCells.h"
#include "messaging/MessageDateFormatter.h"
#include "messaging/SentMailAnswers.h"
#include "platform/foundation/Dates.h"
#include "platform/ui/Application.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/WhileAlive.h"
#include "shell/ShellAlerts.h"
#include "widgets/ScreenParts.h"

using foundation::Value;

namespace {

// Drops only the space character, not tabs or other whitespace, so " a1" and "a1" count as one id
// when receiverIds removes duplicates.
std::string WithoutBlanks(std::string text) {
  std::erase(text, ' ');
  return text;
}

}  // namespace

// Makes a bare view. Members such as realView_ and tableView_ stay unset until build runs.
MySendMessageView::MySendMessageView(const gfx::Rect& frame) : ui::View(frame) {}

// Sized to the main screen's application frame and built at once, so callers get a sheet with
// every subview in place.
std::shared_ptr<MySendMessageView> MySendMessageView::createWithDefaultXib() {
  auto sheet = std::make_shared<MySendMessageView>(ui::Screen::main().applicationFrame());
  sheet->build();
  return sheet;
}

void MySendMessageView::build() {
  const double screenHeight = ui::Screen::main().bounds().height();
  setBackgroundColor(gfx::Color(0, 0, 0, 0.4));
  setClipsToBounds(true);
  // The visible card is inset 5 points on each side, and its width is fixed at 310 whatever the
  // screen. The outer view's translucent black dims whatever lies behind it.
  realView_ = ui::View::create(gfx::Rect(5, 5, 310, bounds().height() - 10));
  realView_->setBackgroundColor(gfx::Color::rgb255(246, 244, 238));
  realView_->layer().setCornerRadius(8);
  realView_->setClipsToBounds(true);
  addSubview(realView_);

  // Starts as tall as the card. fitContentAboveKeyboard and fitContentToSheet change only its
  // height.
  sendContentView_ = ui::ScrollView::create(gfx::Rect(0, 0, 310, realView_->bounds().height()));
  realView_->addSubview(sendContentView_);
  auto caption = [](const gfx::Rect& frame, const char* text) {
    auto label = ui::Label::create(frame);
    label->setText(text);
    label->setBackgroundColor(gfx::Color::clear());
    label->setFont(gfx::Font::systemFont(14));
    label->setTextColor(gfx::Color::grey(0.4));
    return label;
  };
  sendContentView_->addSubview(caption(gfx::Rect(6, 5, 56, 20), "收件人:"));
  // Never shown or touched by the user. It only carries the chosen names as text, while
  // senderTextView_ takes its frame and shows them as tokens.
  editReceiver_ = ui::TextField::create(gfx::Rect(62, 0, 205, 30));
  editReceiver_->setUserInteractionEnabled(false);
  editReceiver_->setHidden(true);
  sendContentView_->addSubview(editReceiver_);
  senderTextView_ = SenderTextView::create(editReceiver_->frame());
  senderTextView_->setSenderTextViewDelegate(weakAs<SenderTextViewDelegate>());
  sendContentView_->addSubview(senderTextView_);
  btnSelectReceiver_ = MakeTextButton(gfx::Rect(272, 2, 32, 26), "+", gfx::Font::boldSystemFont(20),
                                      gfx::Color::rgb255(40, 110, 170));
  btnSelectReceiver_->addTarget(ui::WhileAlive(this, &MySendMessageView::button_SelectReceiver),
                                ui::ControlEvent::TouchUpInside);
  sendContentView_->addSubview(btnSelectReceiver_);

  // Screen height less 20, 44, 216 and 35 points. A 480-point screen gives 165, and any screen
  // under 435 points is held to 120.
  const double bodyHeight = screenHeight - 20 - 44 - 216 - 35;
  sendBackView_ = ui::View::create(gfx::Rect(0, 35, 310, std::max(120.0, bodyHeight)));
  sendContentView_->addSubview(sendBackView_);
  sendBackView_->addSubview(caption(gfx::Rect(6, 5, 56, 24), "主题:"));
  editSubject_ = ui::TextField::create(gfx::Rect(62, 2, 240, 30));
  editSubject_->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  editSubject_->setDelegate(weakAs<ui::TextFieldDelegate>());
  sendBackView_->addSubview(editSubject_);
  const double contentTop = 40;
  // The content box fills the body below y 40 and leaves 61 points for the buttons. A 165-point
  // body gives 165 - 40 - 25 - 36 = 64, and the box is never under 40.
  textViewContent_ = ui::TextView::create(
      gfx::Rect(6, contentTop, 296, std::max(40.0, sendBackView_->bounds().height() - contentTop - 25 - 36)));
  textViewContent_->setFont(gfx::Font::systemFont(15));
  sendBackView_->addSubview(textViewContent_);
  // Buttons sit 34 points above the body's bottom. Their tags are how setSending finds them again.
  auto makeButton = [&](int tag, const char* title, double x, auto action) {
    auto button = ui::Button::create(ui::ButtonType::Custom,
                                     gfx::Rect(x, sendBackView_->bounds().height() - 34, 90, 30));
    button->setTag(tag);
    button->setTitle(title);
    button->setTitleColor(gfx::Color::white());
    button->setTitleColor(gfx::Color::grey(0.7), ui::ControlState::Disabled);
    button->setBackgroundColor(gfx::Color::rgb255(176, 120, 60));
    button->layer().setCornerRadius(5);
    button->addTarget(ui::WhileAlive(this, action), ui::ControlEvent::TouchUpInside);
    sendBackView_->addSubview(button);
  };
  makeButton(kTagSend, "发送", 50, &MySendMessageView::button_Send);
  makeButton(kTagClose, "关闭", 170, &MySendMessageView::button_Close);
  // The content size ends at the body's bottom so the scroll view can reach the buttons. With the
  // 165-point body this is 35 + 165 = 200.
  sendContentView_->setContentSize(gfx::Size(310, sendBackView_->frame().maxY()));

  // The picker panel starts hidden. button_SelectReceiver slides it up from the sheet's bottom
  // edge, and closePicker slides it back down.
  selectView_ = ui::View::create(gfx::Rect(0, 0, bounds().width(), screenHeight - 20));
  selectView_->setBackgroundColor(gfx::Color::white());
  selectView_->setHidden(true);
  auto bar = ui::View::create(gfx::Rect(0, 0, bounds().width(), 44));
  bar->setBackgroundColor(gfx::Color::rgb255(30, 34, 42));
  auto barButton = [&](const char* title, double x, auto action) {
    auto button = ui::Button::create(ui::ButtonType::Custom, gfx::Rect(x, 7, 60, 30));
    button->setTitle(title);
    button->setTitleColor(gfx::Color::white());
    button->addTarget(ui::WhileAlive(this, action), ui::ControlEvent::TouchUpInside);
    bar->addSubview(button);
  };
  barButton("取消", 8, &MySendMessageView::button_Cancel);
  barButton("完成", bounds().width() - 68, &MySendMessageView::buttonAction_Done);
  selectView_->addSubview(bar);
  const double tableHeight = selectView_->bounds().height() - 44;
  tableView_ = ui::TableView::create(gfx::Rect(0, 44, 320, tableHeight));
  tableView_->setBackgroundColor(gfx::Color::white());
  // One eighth of the table, floored. On a 480-point screen the table is 460 - 44 = 416 tall, so
  // each row is 52.
  tableView_->setRowHeight(std::floor(tableHeight / 8));
  ServeTable(*tableView_, *this);
  selectView_->addSubview(tableView_);
  addSubview(selectView_);

  // The wait box is centred on the card: its origin is half the card's width less 70 and half its
  // height less 32, for a 140 by 65 box.
  waiter_.attach(*realView_,
                 gfx::Rect(realView_->bounds().width() / 2 - 70,
                           realView_->bounds().height() / 2 - 32, 140, 65),
                 weakAs<::AlertViewDelegate>(), kTimeoutSeconds, kRequestSendingText);
  waiter_.setLateAnswersKept(true);
  // An empty dictionary until a send, or a late answer, fills it.
  sendMessage_ = Value(foundation::Dictionary{});
  // tableView_ already exists here, so this also reloads the table.
  setReceiverArray(BuildBrokerList());

  // Only the keyboard observers are set up in build. The "MyMessage" observer waits for the first
  // send (observe).
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.addObserver(&keyboardOwner_, ui::kKeyboardWillShowNotification,
                     ui::WhileAlive(this, &MySendMessageView::fitContentAboveKeyboard));
  center.addObserver(&keyboardOwner_, ui::kKeyboardWillHideNotification,
                     ui::WhileAlive(this, &MySendMessageView::fitContentToSheet));
}

// The keyboard's top edge is converted into card coordinates, and the scroll view's height becomes
// that edge less its own top, clamped between 0 and the card height. With the scroll view at y 0
// and the keyboard top at 250, the form scrolls within 250 points.
void MySendMessageView::fitContentAboveKeyboard(const foundation::Notification& notification) {
  const gfx::Rect keyboard =
      ui::keyboardFrame(notification.userInfo, ui::kKeyboardFrameEndUserInfoKey);
  const double top = realView_->convertPointFromView(gfx::Point(0, keyboard.y()), nullptr).y;
  const gfx::Rect f = sendContentView_->frame();
  sendContentView_->setFrame(
      gfx::Rect(f.x(), f.y(), f.width(), std::clamp(top - f.y(), 0.0, realView_->bounds().height())));
}

// Gives the scroll view the card's full height again once the keyboard leaves.
void MySendMessageView::fitContentToSheet(const foundation::Notification&) {
  const gfx::Rect f = sendContentView_->frame();
  sendContentView_->setFrame(gfx::Rect(f.x(), f.y(), f.width(), realView_->bounds().height()));
}

// Safe to call on every send, because the flag lets the observer be added only once. sentLate also
// reads observing_ to tell whether the sheet is still open; remove clears it.
void MySendMessageView::observe() {
  if (observing_) return;
  observing_ = true;
  ui::Observe(this, "MyMessage", &MySendMessageView::recvmsg);
}

// --- set-up -------------------------------------------------------------------------------------

void MySendMessageView::setDefaultFirstResponder() {
  editSubject_->becomeFirstResponder();
}

void MySendMessageView::setReceiverArray(const foundation::Array& rows) {
  // Section order first, so that a flat index names the row shown at that place; rows without a
  // letter go under "#" after its own rows.
  receivers_.clear();
  // The positions start as indexes into rows. The loop copies each row into receivers_ in section
  // order and rewrites its position to the row's new flat index: a first section holding rows 4
  // and 1 fills receivers_[0] and [1] and then holds 0 and 1.
  sections_ = LetterSections::Of(rows);
  for (auto& section : sections_.positions) {
    for (int& position : section) {
      receivers_.push_back(rows[static_cast<size_t>(position)]);
      position = static_cast<int>(receivers_.size()) - 1;
    }
  }
  // In this case sections_ is still built but is never read, because flatIndex and pathOf use the
  // plain row.
  if (!IsAdviserLogin()) receivers_ = rows;  // one flat section in the directory's order
  if (tableView_) tableView_->reloadData();
}

// Finds the first single-broker row with the id. A negative broker_index marks a group row, and a
// missing one reads as 0, so it counts as single. Returns -1 when no row matches.
int MySendMessageView::receiverPosition(const std::string& brokerId) const {
  for (size_t i = 0; i < receivers_.size(); ++i) {
    const Value& row = receivers_[i];
    if (row["broker_index"].toInt(0) >= 0 && row["broker_id"].toString() == brokerId) return static_cast<int>(i);
  }
  return -1;
}

// -1 clears the preset. Any other value is taken only while initSelect_ is -1, so the -2 left by
// opening the picker or deleting a token also blocks it. Both lists are set so that Cancel keeps
// the preset.
void MySendMessageView::setInitSelect(int index) {
  if (index == -1) {
    initSelect_ = -1;
    return;
  }
  if (initSelect_ != -1) return;
  initSelect_ = index;
  chooseArray_ = {std::to_string(index)};
  oldChooseArray_ = chooseArray_;
}

// A disabled receiver fixes the name: the "+" button is hidden and the tokens can no longer be
// edited. A non-empty name is shown as a single token.
void MySendMessageView::setInitReceiverData(const std::string& name, bool disabled) {
  editReceiver_->setText(name);
  if (disabled) {
    editReceiver_->setEnabled(false);
    btnSelectReceiver_->setHidden(true);
    senderTextView_->disableEdit();
  } else {
    editReceiver_->setEnabled(true);
    btnSelectReceiver_->setHidden(false);
  }
  if (!name.empty()) senderTextView_->updateSenders({name});
}

// A non-empty subject marks a reply: the subject and receiver are fixed, and typing starts in the
// content box. Otherwise the subject is cleared and takes the focus.
void MySendMessageView::setInitDataWhenRepay(const std::string& name, const std::string& subject) {
  if (!subject.empty()) {
    editSubject_->setText(subject);
    editSubject_->setEnabled(false);
    btnSelectReceiver_->setHidden(true);
    senderTextView_->disableEdit();
    textViewContent_->becomeFirstResponder();
  } else {
    editSubject_->setText("");
    btnSelectReceiver_->setHidden(false);
    editSubject_->becomeFirstResponder();
  }
  if (!name.empty()) senderTextView_->updateSenders({name});
}

void MySendMessageView::setInitContent(const std::string& content, const std::string& subject) {
  textViewContent_->setText(content);
  editSubject_->setText(subject);
}

// Both values are read by button_Send to fill MailResend. Type 7 also adds gold and task fields,
// and makes a click on the sent alert pop the screen.
void MySendMessageView::setMessageInfo(int type, const Value& source) {
  messageType_ = type;
  sourceMessage_ = source;
}

// --- picker -------------------------------------------------------------------------------------

int MySendMessageView::flatIndex(const ui::IndexPath& path) const {
  // A table path is turned into an index into receivers_. With sections this goes through
  // sections_; without them it is the row number.
  return IsAdviserLogin() ? sections_.positionAt(path) : path.row;
}

ui::IndexPath MySendMessageView::pathOf(int flat) const {
  // The inverse of flatIndex, used to mark chosen rows when the picker opens.
  return IsAdviserLogin() ? sections_.pathOf(flat) : ui::IndexPath::forRow(flat, 0);
}

int MySendMessageView::numberOfSectionsInTableView(ui::TableView&) {
  return IsAdviserLogin() ? static_cast<int>(sections_.keys.size()) : 1;
}

int MySendMessageView::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  return IsAdviserLogin() ? sections_.rowCount(section) : static_cast<int>(receivers_.size());
}

std::string MySendMessageView::tableViewTitleForHeaderInSection(ui::TableView&, int section) {
  return IsAdviserLogin() ? sections_.key(section) : std::string();
}

std::vector<std::string> MySendMessageView::sectionIndexTitlesForTableView(ui::TableView&) {
  return IsAdviserLogin() ? sections_.keys : std::vector<std::string>{};
}

std::shared_ptr<ui::TableViewCell> MySendMessageView::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifier("cell-identifier");
  if (!cell) {
    cell = IndexedRowCell::create(ui::TableViewCellStyle::Value1, "cell-identifier");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::Gray);
  }
  const int flat = flatIndex(path);
  // An index outside receivers_ gives a blank label instead of a read past the end.
  cell->textLabel()->setText(flat >= 0 && flat < static_cast<int>(receivers_.size())
                                 ? receivers_[static_cast<size_t>(flat)]["broker_name"].toString()
                                 : "");
  return cell;
}

void MySendMessageView::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // Stored as a decimal string, and an index already chosen is not added twice.
  const std::string text = std::to_string(flatIndex(path));
  if (std::find(chooseArray_.begin(), chooseArray_.end(), text) == chooseArray_.end())
    chooseArray_.push_back(text);
}

void MySendMessageView::tableViewDidDeselectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // Removes every entry equal to the row's index string.
  std::erase(chooseArray_, std::to_string(flatIndex(path)));
}

void MySendMessageView::button_SelectReceiver() {
  // Every field gives up the keyboard so it does not sit over the picker. The panel is then placed
  // at the sheet's bottom edge and animated to the top over 0.4 seconds.
  senderTextView_->senderTextViewResignFirstResponder();
  textViewContent_->resignFirstResponder();
  editSubject_->resignFirstResponder();
  selectView_->setFrame(gfx::Rect(0, bounds().height(), selectView_->frame().width(),
                                  selectView_->frame().height()));
  selectView_->setHidden(false);
  bringSubviewToFront(selectView_.get());
  auto panel = selectView_;
  ui::View::animate(0.4, [panel] {
    panel->setFrame(gfx::Rect(0, 0, panel->frame().width(), panel->frame().height()));
  });
  tableView_->setEditing(true, true);
  tableView_->reloadData();
  const int count = static_cast<int>(receivers_.size());
  // The preset row is marked only when it is in range, at most one receiver has been committed,
  // and the working list is exactly that preset. Otherwise the working list is rebuilt from the
  // committed one, so picks left uncommitted from an earlier opening are dropped, and so are
  // indexes past the list.
  if (initSelect_ >= 0 && initSelect_ < count && oldChooseArray_.size() <= 1 &&
      chooseArray_ == std::vector<std::string>{std::to_string(initSelect_)}) {
    tableView_->markRowAtIndexPath(pathOf(initSelect_), true);
  } else {
    chooseArray_.clear();
    for (const auto& text : oldChooseArray_) {
      const int flat = std::atoi(text.c_str());
      if (flat < 0 || flat >= count) continue;
      tableView_->markRowAtIndexPath(pathOf(flat), false);
      chooseArray_.push_back(text);
    }
  }
  // -2 keeps this preset path and setInitSelect from running again for this sheet.
  initSelect_ = -2;
}

// Names are joined with commas in list order, and indexes outside receivers_ are skipped.
std::string MySendMessageView::namesOf(const std::vector<std::string>& indexes) const {
  std::string names;
  for (const auto& text : indexes) {
    const int flat = std::atoi(text.c_str());
    if (flat < 0 || flat >= static_cast<int>(receivers_.size())) continue;
    if (!names.empty()) names += ",";
    names += receivers_[static_cast<size_t>(flat)]["broker_name"].toString();
  }
  return names;
}

// Tokens are shown for in-range indexes only. The body then moves to sit under however many lines
// the tokens now take.
void MySendMessageView::updateSenders(const std::vector<std::string>& indexes) {
  std::vector<std::string> names;
  for (const auto& text : indexes) {
    const int flat = std::atoi(text.c_str());
    if (flat >= 0 && flat < static_cast<int>(receivers_.size()))
      names.push_back(receivers_[static_cast<size_t>(flat)]["broker_name"].toString());
  }
  senderTextView_->updateSenders(names);
  fitBodyUnderReceivers();
}

// The body's top follows the token view's bottom but never goes above 35; if the tokens grow to
// end at 62, the body starts at 62. The content size is refitted so the buttons stay reachable.
void MySendMessageView::fitBodyUnderReceivers() {
  gfx::Rect body = sendBackView_->frame();
  sendBackView_->setFrame(gfx::Rect(body.x(), std::max(35.0, senderTextView_->frame().maxY()),
                                    body.width(), body.height()));
  sendContentView_->setContentSize(gfx::Size(310, sendBackView_->frame().maxY()));
}

// Commits the working selection as the one Cancel will return to, then refreshes names and tokens.
void MySendMessageView::buttonAction_Done() {
  editReceiver_->setText(namesOf(chooseArray_));
  oldChooseArray_ = chooseArray_;
  updateSenders(chooseArray_);
  closePicker();
}

// Throws away this opening's picks and restores the committed list.
void MySendMessageView::button_Cancel() {
  editReceiver_->setText(namesOf(oldChooseArray_));
  chooseArray_ = oldChooseArray_;
  updateSenders(chooseArray_);
  closePicker();
}

void MySendMessageView::closePicker() {
  tableView_->setEditing(false, true);
  auto panel = selectView_;
  const double bottom = bounds().height();
  // Slides the panel below the sheet over 0.4 seconds and hides it only when the animation
  // completes.
  ui::View::animate(0.4, [panel, bottom] {
    panel->setFrame(gfx::Rect(0, bottom, panel->frame().width(), panel->frame().height()));
  }, [panel](bool) { panel->setHidden(true); });
}

// The deleted token's position removes the entry at that same position in both lists, since
// updateSenders builds tokens in list order. -2 stops the preset from coming back.
void MySendMessageView::senderTextViewDidDelete(SenderTextView&, int position) {
  if (position >= 0 && position < static_cast<int>(oldChooseArray_.size()))
    oldChooseArray_.erase(oldChooseArray_.begin() + position);
  if (position >= 0 && position < static_cast<int>(chooseArray_.size()))
    chooseArray_.erase(chooseArray_.begin() + position);
  initSelect_ = -2;
  fitBodyUnderReceivers();
}

// --- sending ------------------------------------------------------------------------------------

std::string MySendMessageView::receiverIds() const {
  // Builds the semicolon-separated id list that the mail is addressed to. A group row (negative
  // broker_index) adds the ids of its members from GetBrokerRows, and a single row adds its own.
  // Ids keep their first-seen order, with empty and repeated ones dropped: a chosen group of A and
  // B plus a single B gives "A;B".
  std::vector<std::string> ids;
  auto add = [&ids](const std::string& raw) {
    std::string id = WithoutBlanks(raw);
    if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  };
  for (const auto& text : chooseArray_) {
    const int flat = std::atoi(text.c_str());
    if (flat < 0 || flat >= static_cast<int>(receivers_.size())) continue;
    const Value& row = receivers_[static_cast<size_t>(flat)];
    if (row["broker_index"].toInt(0) < 0) {
      for (const Value& member : GetBrokerRows(row)) add(member["broker_id"].toString());
    } else {
      add(row["broker_id"].toString());
    }
  }
  std::string to;
  for (const auto& id : ids) to += (to.empty() ? "" : ";") + id;
  return to;
}

// Send and Close are both found by tag and switched off together, so the sheet can be neither
// resent nor closed while an answer is awaited.
void MySendMessageView::setSending(bool sending) {
  for (int tag : {kTagSend, kTagClose})
    if (auto* control = dynamic_cast<ui::Control*>(sendBackView_->viewWithTag(tag)))
      control->setEnabled(!sending);
}

void MySendMessageView::button_Send() {
  // Nothing chosen at all. The check below covers choices that yield no id.
  if (chooseArray_.empty()) {
    ShowMessageAlert("请选择收件人");
    return;
  }
  const std::string to = receiverIds();
  // Chosen groups without members (a client list that failed to come) reach nobody: a mail to
  // nobody would be told sent and stored as sent.
  if (to.empty()) {
    ShowMessageAlert("请选择收件人");
    return;
  }
  const std::string subject = editSubject_->text();
  const std::string content = textViewContent_->text();
  // Spaces alone are no subject or content either.
  if (foundation::isBlank(subject)) {
    ShowMessageAlert("请输入标题");
    return;
  }
  if (foundation::isBlank(content)) {
    ShowMessageAlert("请输入内容");
    return;
  }
  // The receivers the mail went to, not the text field (a deleted token stays in it). Dated now
  // until the server's answer gives its stamp.
  Value mail(foundation::Dictionary{
      {"sendMessageKey_recivers", Value(to)},
      {"sendMessageKey_showRecivers", Value(namesOf(chooseArray_))},
      {"sendMessageKey_title", Value(subject)},
      {"sendMessageKey_content", Value(content)},
      {"sendMessageKey_date",
       Value(MessageDateFormatter::format(MessageDateFormatter::marketNow()))}});
  // A reply written from a conversation joins it as soon as it is stored, as one from the bar.
  if (!conversationToUpdate_.empty())
    mail.mutableDictionary().set("sendMessageKey_needUpdate", Value(conversationToUpdate_));
  // Subscribed before the request goes out, so the answer's notification cannot arrive unheard.
  observe();
  // The same mail sent before and timed out: taken by the server since, it is not sent again;
  // still unanswered, it goes again under its first code, and either answer is taken once.
  const LateMailSends::Earlier earlier = LateMailSends::shared().takeEarlier(mail);
  // No request is made. The mail becomes sendMessage_ and the sent alert closes the sheet as after
  // a normal answer.
  if (earlier.state == LateMailSends::Earlier::State::TakenLate) {
    sendMessage_ = mail;
    ShowAlert("消息已发送", "", {"确定"}, kAlertSent, weakAs<ui::AlertViewDelegate>());
    return;
  }
  waiter_.show();
  setSending(true);
  // An unanswered earlier send reuses its code so that either answer matches. Otherwise waiter_
  // sends a fresh request and returns a new code.
  if (earlier.state == LateMailSends::Earlier::State::Unanswered) {
    requestCode_ = earlier.code;
    waiter_.expect(earlier.code);
  } else {
    requestCode_ = waiter_.send(GlobalDataRequest());
  }
  auto text = [this](const char* key) { return sourceMessage_[key].toString(); };
  MailResend how;
  how.type = messageType_;
  how.source = text("messagesource");
  how.product = text("messageProductType");
  how.ext1 = text("messageExt1");
  if (messageType_ == 7) {
    how.gold = text("goldcode");
    how.task = text("taskid");
  }
  // The request code is narrowed to 16 bits, the same width as in the sending record.
  if (!SendMailRequest(static_cast<uint16_t>(requestCode_), mail, how, kPageId)) {
    // The builder refused (too long): nothing went out, so say so now, not after a time-out.
    waiter_.hide();
    setSending(false);
    requestCode_ = -1;
    ShowMessageAlert("内容过长，无法发送！");
    return;
  }
  // On the device's record from now on: a client closed before the answer keeps it.
  sendMessage_ = SendingRecord(std::move(mail), static_cast<uint16_t>(requestCode_), how);
  KeepMailSending(sendMessage_);
}

void MySendMessageView::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView view;
  // Notifications that are not answers to a send are ignored.
  if (!ReceiveRecordView::From(notification, view) || !IsSendAnswer(view)) return;
  const uint8_t child = view.header.ChildType;
  // Only the answer to the mail the box waits for: one whose time-out was shown is taken by
  // LateMailSends, which tells this sheet (sentLate).
  if (!waiter_.takes(view.requestCode())) return;
  setSending(false);
  // On an error the record kept by KeepMailSending is dropped and the error is shown. The sheet
  // stays open with its buttons enabled again.
  if (view.header.isError()) {
    waiter_.failed();
    ForgetMailSending(sendMessage_);
    ShowErrorText(view);
    return;
  }
  waiter_.end();
  // The text shown comes from the answer's body, and the record is stamped from the answer before
  // it is posted for saving.
  const std::string text = SendAnswerText(view.body, view.bodyLen);
  sendMessage_ = StampedBySendAnswer(std::move(sendMessage_), view);
  foundation::NotificationCenter::defaultCenter().post("notification_saveSendMessage", nullptr,
                                                       sendMessage_);
  ShowAlert(text, "", {"确定"}, kAlertSent, weakAs<ui::AlertViewDelegate>());
  // The task callback runs only for a grant-task answer, and only when one was set.
  if (child == LoginChild::kGrantTask && taskAnswered_) taskAnswered_();
}

// Buttons come back at once. A code of 0 or less, such as the -1 left after a refused send, is not
// handed to LateMailSends.
void MySendMessageView::handleTimeoutRequest() {
  setSending(false);
  waiter_.timedOut();
  if (requestCode_ > 0)
    LateMailSends::shared().timedOut(static_cast<uint16_t>(requestCode_), sendMessage_,
                                     ui::WhileAlive(this, &MySendMessageView::sentLate));
}

// Called by LateMailSends when an answer arrives after the time-out. The mail was already taken by
// the server, so only what the user sees is decided here.
void MySendMessageView::sentLate(const Value& record, const std::string& text, uint8_t childType) {
  if (!observing_) return;  // closed: the mail is stored, nobody is here to read it
  waiter_.withdrawTimeOut();
  // Another mail under way, or the sheet holds another one now: told, and the sheet stays.
  const bool shown = !waiter_.waiting() &&
                     record["sendMessageKey_recivers"].toString() == receiverIds() &&
                     record["sendMessageKey_title"].toString() == editSubject_->text() &&
                     record["sendMessageKey_content"].toString() == textViewContent_->text();
  if (!shown) {
    ShowMessageAlert(text);
    return;
  }
  sendMessage_ = record;
  ShowAlert(text, "", {"确定"}, kAlertSent, weakAs<ui::AlertViewDelegate>());
  if (childType == LoginChild::kGrantTask && taskAnswered_) taskAnswered_();
}

// Only the sent alert closes the sheet. For type 7 the screen in needPopViewController_ is also
// popped without animation, if it still exists.
void MySendMessageView::alertViewClickedButtonAtIndex(ui::AlertView& alert, int) {
  if (alert.tag() != kAlertSent) return;
  remove();
  if (messageType_ != 7) return;
  if (auto screen = needPopViewController_.lock())
    if (auto* navigation = screen->navigationController()) navigation->popViewControllerAnimated(false);
}

// Clearing observing_ makes any later sentLate return at once. The network activity indicator is
// switched off before the modal controller is dismissed.
void MySendMessageView::remove() {
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  observing_ = false;
  waiter_.hide();
  ui::Application::shared().setNetworkActivityIndicatorVisible(false);
  if (superViewController_) superViewController_->dismissModalViewControllerAnimated(true);
}

// Reads field 19 of the first record in the answer's body as the text to show. A failed parse, a
// failed seek or an empty field all fall back to "消息已发送".
std::string SendAnswerText(const void* body, int length) {
  MDBF table;
  std::string text;
  if (table.Parse(body, length) >= 0 && table.Seek(0) == 0) text = table.GetNSString(19);
  return text.empty() ? "消息已发送" : text;
}
