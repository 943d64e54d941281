/*
 * Runs a one-stock price-alert editor page. A grouped table shows two sections: the first has a
 * header with name, price and change, plus the ladder-alert switch; the second has three
 * switch-and-field rows for rise price, fall price and change. Every appearance asks the server
 * for the stored setting through startExchange, which shows the waiting box and records the
 * request code in pending_. recvmsg matches each reply to its slot and fills the rows through
 * updateViewWithData, which leaves rows the user already edited alone. 完成 validates the rows, then
 * deletes or uploads the setting, but only once a stored setting was read. A separate quote
 * request refreshes the header from the quote cache, and the keyboard handlers shrink and scroll
 * the page so the edited field stays above the pad.
 */
#include "alerts/PriceNotificationSetting.h"

#include <algorithm>
#include <cstring>

#include "alerts/PriceAlertPage.h"
#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/NetworkThreads.h"
#include "core/PriceAlertReplies.h"
#include "core/PriceAlertRequests.h"
#include "core/QuoteCache.h"
#include "core/QuoteFormat.h"
#include "core/QuoteRequests.h"
#include "core/ReceiveRecord.h"
#include "core/SendQueues.h"
#include "core/ValueMath.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Font.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextInput.h"
#include "platform/ui/WhileAlive.h"
#include "shell/Extend.h"
#include "shell/ListBottom.h"
#include "shell/ScreenMetrics.h"
#include "shell/SharedTool.h"
#include "shell/ShellAlerts.h"
#include "widgets/ScreenParts.h"
#include "widgets/TableCell.h"

namespace {

// The notice under the threshold rows, used both as section 1's footer title and as the text of
// its custom footer view.
constexpr char kFooter[] =
    "Ostravin【价格】提醒为您提供实时股价、Trevane买卖点提醒服务，该服务依赖于网络及推送系统，"
    "可能会出现延迟情况，提醒消息仅作参考，不作为买卖依据，请注意风险。";
// One reuse identifier serves all four rows, so any cell can come back for any row;
// tableViewCellForRowAtIndexPath clears what the previous row left in it.
constexpr char kSettingCellId[] = "priceNotificationSettingCell";
// Height of every table row, and also of each edit view placed inside a row.
constexpr double kSettingRowHeight = 40;

// Header labels are found again by tag in refreshHeader, so each one gets a distinct tag here.
std::shared_ptr<ui::Label> HeaderLabel(const gfx::Rect& frame, int tag, gfx::TextAlignment align) {
  auto label = MakeClearLabel(frame, gfx::Font::boldSystemFont(16));
  label->setTag(tag);
  label->setTextAlignment(align);
  return label;
}

}  // namespace

// The table's data source and delegate are cleared so the table no longer calls back into this
// page once it is gone.
PriceNotificationSetting::~PriceNotificationSetting() {
  removeLoginObserver();
  if (_tableView) {
    _tableView->setDataSource({});
    _tableView->setDelegate({});
  }
}

void PriceNotificationSetting::viewDidLoad() {
  ArScrollViewController::viewDidLoad();
  Extend::resizeClientViewForiOS7(*this);
  setTitle("提醒设置");
  setHeightToBottomScreen(49);
  // The page is laid out at a fixed width of 320; the header, edit rows and footer frames are all
  // sized against that width.
  const gfx::Rect frame(0, 0, 320, ScreenContentHeight());
  mView()->setFrame(frame);
  mView()->setContentSize(frame.size);
  setScrollViewFrame(frame);

  // The table fills the scroll view, and this page serves both as its data source and as its
  // delegate.
  _tableView = ui::TableView::create(mView()->bounds(), ui::TableViewStyle::Grouped);
  ServeTable(*_tableView, *this);
  _tableView->setBackgroundColor(gfx::Color::clear());
  mView()->addSubview(_tableView);

  navigationItem().setRightBarButtonItem(PriceAlertToolBarItem(
      "完成", ui::WhileAlive(this, &PriceNotificationSetting::settingDone), nullptr));

  // buildHeader must come before the closing refreshHeader, which returns early while _codeView is
  // null. The edit views must exist before any switch handler runs, or field() finds nothing.
  buildHeader();
  buildEditViews();
  // Index 0 is the ladder alert and 1 to 3 are rise, fall and change; the tags come out as 0, 10,
  // 11 and 12 (for example, i = 2 gives 11). Every switch starts off until updateViewWithData sets
  // it.
  for (int i = 0; i < 4; ++i) {
    auto onOff = ui::Switch::create();
    onOff->setTag(i == 0 ? 0 : 10 + (i - 1));
    onOff->setOn(false);
    onOff->addTarget(ui::WhileAlive(this,
                                    [](PriceNotificationSetting& me, ui::Control& sender) {
                                      // The control event hands over a generic control; only a
                                      // switch is passed on, so any other sender is ignored.
                                      if (auto* flipped = dynamic_cast<ui::Switch*>(&sender))
                                        me.swtichValueChanged(*flipped);
                                    }),
                     ui::ControlEvent::ValueChanged, this);
    // The page owns the switches; the table cells only borrow them as accessory views.
    switches_[static_cast<size_t>(i)] = onOff;
  }

  // requestSetting returns early until the waiter is attached, so this must precede the first
  // request made in viewWillAppear.
  waiter_.attach(*view(), RequestWaiter::BoxFrame(200), weakAs<::AlertViewDelegate>());

  // The digits pad has no return key and covers the change row and the notice: a tap beside the
  // fields puts it away, keeping what was typed unsaved until "完成".
  std::weak_ptr<ui::View> weakView = viewShared();
  // The recognizer holds the page view weakly and does nothing once the view is gone.
  auto tap = ui::TapGestureRecognizer::create([weakView](ui::GestureRecognizer& recognizer) {
    auto page = weakView.lock();
    if (!page) return;
    const gfx::Point at = recognizer.locationInView(page.get());
    // The walk runs from the touched view up to the page; any enabled text input along the way
    // counts as a tap on a field.
    for (ui::View* hit = page->hitTest(at, nullptr); hit && hit != page.get();
         hit = hit->superview()) {
      // A field that takes the tap keeps the pad; a switched-off one is beside the fields.
      auto* control = dynamic_cast<ui::Control*>(hit);
      if (dynamic_cast<ui::TextInputClient*>(hit) && (!control || control->isEnabled())) return;
    }
    page->endEditing(true);
  });
  // Touches still reach the switches and fields, because the recognizer only watches them.
  tap->setCancelsTouchesInView(false);
  view()->addGestureRecognizer(tap);

  // Registers the handlers for price-alert replies (recvmsg) and quote updates (recvUpdataStock).
  addLoginObserver();
  // The address of keyboardHideOwner_ is the observer key, the same one keyboardHideObservers_ is
  // built with.
  foundation::NotificationCenter::defaultCenter().addObserver(
      &keyboardHideOwner_, ui::kKeyboardWillHideNotification,
      [this](const foundation::Notification&) { keyboardWillHide(); });
  // The header shows the handed record at once; the fresh quote replaces it when it comes.
  refreshHeader();
}

// The header is 320 by 40, matching the 40-point height that section 0's header is given. The name
// fills 14 to 134, the price 134 to 214 and the change 216 to 306.
void PriceNotificationSetting::buildHeader() {
  _codeView = ui::View::create(gfx::Rect(0, 0, 320, 40));
  _codeView->setBackgroundColor(gfx::Color::clear());
  auto name = HeaderLabel(gfx::Rect(14, 0, 120, 40), kNameTag, gfx::TextAlignment::Left);
  name->setTextColor(gfx::Color::black());
  _codeView->addSubview(name);
  _codeView->addSubview(
      HeaderLabel(gfx::Rect(134, 0, 80, 40), kPriceTag, gfx::TextAlignment::Right));
  _codeView->addSubview(
      HeaderLabel(gfx::Rect(216, 0, 90, 40), kChangeTag, gfx::TextAlignment::Right));
}

// Each row view is 210 wide, with the caption at x = 10, the field from 68 to 178 and the unit at
// 182. Fields get the tags 511, 512 and 513 in row order. They start disabled, and a switch turned
// on enables its field.
void PriceNotificationSetting::buildEditViews() {
  static const char* const kCaptions[] = {"涨价", "跌价", "涨跌幅"};
  static const char* const kUnits[] = {"元", "元", "%"};
  std::weak_ptr<ui::TextFieldDelegate> delegate = sharedAs<ui::TextFieldDelegate>();
  for (int i = 0; i < 3; ++i) {
    auto edit = ui::View::create(gfx::Rect(0, 0, 210, kSettingRowHeight));
    edit->setBackgroundColor(gfx::Color::clear());
    edit->addSubview(MakeClearLabel(gfx::Rect(10, 0, 56, kSettingRowHeight),
                                    gfx::Font::systemFont(16), gfx::Color::black(), kCaptions[i]));
    auto field = ui::TextField::create(gfx::Rect(68, 6, 110, 28));
    field->setTag(kRiseFieldTag + i);
    field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
    field->setFont(gfx::Font::systemFont(16));
    field->setKeyboardType(ui::KeyboardType::DecimalPad);
    field->setEnabled(false);
    field->setDelegate(delegate);
    edit->addSubview(field);
    edit->addSubview(MakeClearLabel(gfx::Rect(182, 0, 26, kSettingRowHeight),
                                    gfx::Font::systemFont(14), gfx::Color::black(), kUnits[i]));
    editViews_[static_cast<size_t>(i)] = edit;
  }
}

// Maps a tag to its row by offset; for example, 512 gives row 1. Tags outside 511 to 513, or a row
// not yet built, give null; otherwise the field is looked up inside that row's view.
ui::TextField* PriceNotificationSetting::field(int tag) const {
  const int i = tag - kRiseFieldTag;
  if (i < 0 || i > 2 || !editViews_[static_cast<size_t>(i)]) return nullptr;
  return dynamic_cast<ui::TextField*>(editViews_[static_cast<size_t>(i)]->viewWithTag(tag));
}

void PriceNotificationSetting::viewWillAppear(bool animated) {
  ArScrollViewController::viewWillAppear(animated);
  Extend::setNavigationBarColorForiOS7(*this);
  if (auto* navigation = navigationController()) navigation->setNavigationBarHidden(false, false);
  // The stored setting is asked for on every appearance, not just the first.
  requestSetting();
}

// The table ends above the tab strip (and the ticker, shown): their place is known once the
// screen is in the window.
void PriceNotificationSetting::viewDidAppear(bool animated) {
  ArScrollViewController::viewDidAppear(animated);
  if (_tableView) FitListAboveBars(*_tableView);
}

// --- The stock ------------------------------------------------------------------------------

void PriceNotificationSetting::setStockData(const tagLocalStockData* data) {
  // A null record is ignored. The whole record is copied, then code is terminated at its last byte
  // and name at index 16, so the later string conversions stop inside the arrays.
  if (!data) return;
  std::memcpy(static_cast<void*>(&m_stockdata), data, sizeof m_stockdata);
  m_stockdata.code[sizeof m_stockdata.code - 1] = 0;
  m_stockdata.name[16] = 0;
  refreshHeader();
}

void PriceNotificationSetting::refreshHeader() {
  // Before viewDidLoad builds the header this only returns; the record stays stored, and
  // viewDidLoad shows it.
  if (!_codeView) return;
  auto* name = dynamic_cast<ui::Label*>(_codeView->viewWithTag(kNameTag));
  auto* price = dynamic_cast<ui::Label*>(_codeView->viewWithTag(kPriceTag));
  auto* change = dynamic_cast<ui::Label*>(_codeView->viewWithTag(kChangeTag));
  if (!name || !price || !change) return;
  name->setText(foundation::utf16ToUtf8(std::u16string(m_stockdata.name)));
  // A price with no value shows as "----" instead of a formatted number.
  price->setText(vmath::IsEmpty(m_stockdata.now)
                     ? std::string("----")
                     : FormatPriceString(m_stockdata.now, 0, m_stockdata.pricedot, 0));
  change->setText(FormatValueString(m_stockdata.zd, m_stockdata.yesterday, m_stockdata.now));
  // The header lies on the light page: an unchanged (or unknown) price is drawn dark like the
  // name, where the quote screens' white for it would vanish.
  const gfx::Color colour = vmath::IsEmpty(m_stockdata.zd)
                                ? gfx::Color::black()
                                : SharedTool::CheckPriceColor(m_stockdata.zd);
  price->setTextColor(colour);
  change->setTextColor(colour);
}

// The quote request takes a fresh code for kSlotStockQuote, so recvUpdataStock accepts only the
// answer to the latest one; no waiting box is shown for it. The session value is cut to its low 24
// bits, or is 0 when there is no global request object. If building the request fails, this is
// logged and nothing is sent.
void PriceNotificationSetting::requestHQData(const char* code, int market) {
  if (!code) return;
  static const uint8_t kList1[] = {6, 10, 9, 30, 11, 19, 1};
  static const uint8_t kList2[] = {7, 10, 9, 30, 11, 5, 31, 17};
  const uint16_t requestCode = pending_.renew(GlobalDataRequest(), kSlotStockQuote);
  uint8_t buffer[1024];
  CDataRequest* request = GlobalDataRequest();
  const int32_t session = request ? static_cast<int32_t>(request->GetSessionValue() & 0xffffff) : 0;
  const int n = MakeRequest_StockData(session, requestCode, kPageId, static_cast<uint8_t>(market),
                                      code, kList1, kList2, buffer, sizeof buffer);
  if (n <= 0) {
    foundation::logError("!!!!!!!PriceNotificationSetting: quote request not built (%d)", n);
    return;
  }
  PushCenterSendQueue(buffer, n);
}

// --- Exchanges --------------------------------------------------------------------------------

uint16_t PriceNotificationSetting::startExchange(Slot slot) {
  // The order matters. The box shows, a new code replaces the slot's old one, and the waiter is
  // told to expect it, so that waiter_.takes accepts only this reply. The code is also kept for
  // the time-out report and given to sessions_ so a refused session can resend it.
  waiter_.show();
  const uint16_t code = pending_.renew(GlobalDataRequest(), slot);
  waiter_.expect(code);
  lastExchange_ = code;
  sessions_.sent(code);
  return code;
}

void PriceNotificationSetting::requestSetting() {
  // Skipped before the waiter is attached, while another exchange is in flight (unless sessions_
  // is repeating a refused one), and while the session has not settled.
  if (!waiter_.attached() || (waiter_.waiting() && !sessions_.asking()) || !IsSessionSettled())
    return;
  // Asked again (the screen shown again, the connection back): the fields still hold the setting
  // read before, with the user's edits. Only another login's fields are no edit of this one's.
  if (filledUser_ != GetSessionUserName()) settingRead_ = false;
  const uint16_t code = startExchange(kSlotGet);
  MakeRequest_PriceNotificationGetSetting(GlobalDataRequest(), 0, code, m_stockdata.market,
                                          m_stockdata.code, kPageId);
}

void PriceNotificationSetting::settingDone() {
  // The keypad goes first: the waiting box stands where the keypad rises.
  if (isViewLoaded()) view()->endEditing(true);
  uploadSetting();
}

// Gathers the four switches, the three texts and the price context for CheckPriceAlertInput. That
// function returns a message for bad input; otherwise it fills up with the values to send.
void PriceNotificationSetting::uploadSetting() {
  if (!isViewLoaded()) return;
  PriceAlertInput in;
  in.ladderOn = switches_[0]->isOn();
  in.riseOn = switches_[1]->isOn();
  in.fallOn = switches_[2]->isOn();
  in.changeOn = switches_[3]->isOn();
  in.riseText = field(kRiseFieldTag)->text();
  in.fallText = field(kFallFieldTag)->text();
  in.changeText = field(kChangeFieldTag)->text();
  in.now = m_stockdata.now;
  in.yesterday = m_stockdata.yesterday;
  in.priceDecimals = m_stockdata.pricedot;
  PriceAlertUpload up;
  const std::string message = CheckPriceAlertInput(in, &up);
  if (!message.empty()) {
    ShowMessageAlert(message);
    return;
  }
  // Validation runs first, so a bad entry is reported even while an exchange is pending; a valid
  // save is then dropped silently until that exchange ends, except when sessions_ is repeating it.
  if (waiter_.waiting() && !sessions_.asking()) return;
  // Fields that never held the stored setting (its answer failed or never came) are no edit of
  // it: saved, their blanks would delete the alert the user has. Asked again instead.
  if (!settingRead_) {
    ShowMessageAlert("价格提醒设置尚未读取，请稍后再试");
    requestSetting();
    return;
  }
  // When CheckPriceAlertInput decides the setting should be removed, a delete request goes out
  // with the stock code alone.
  if (up.remove) {
    const uint16_t code = startExchange(kSlotDelete);
    MakeRequest_PriceNotificationDeleteSetting(GlobalDataRequest(), 0, code, m_stockdata.code,
                                               kPageId);
    return;
  }
  const uint16_t code = startExchange(kSlotUpload);
  // The name is converted to UTF-8 for the upload request, just as the header does for display.
  const std::string name = foundation::utf16ToUtf8(std::u16string(m_stockdata.name));
  MakeRequest_PriceNotificationUploadSetting(GlobalDataRequest(), 0, code, m_stockdata.market,
                                             m_stockdata.code, name.c_str(), up.ladder, 3, up.rise,
                                             up.fall, up.change, kPageId);
}

// Row r compares switch r-1 with filledOn_[r-1]. Rows 2 to 4 also compare their field with
// filledText_[r-2]; for example, row 4 checks tag 513 against filledText_[2]. Row 1 has no field,
// and a missing field counts as unedited.
bool PriceNotificationSetting::editedByUser(int row) const {
  if (row < 1 || row > 4) return false;
  const size_t i = static_cast<size_t>(row - 1);
  if (switches_[i]->isOn() != filledOn_[i]) return true;
  if (row == 1) return false;
  const ui::TextField* f = field(kRiseFieldTag + row - 2);
  return f && f->text() != filledText_[i - 1];
}

void PriceNotificationSetting::updateViewWithData(const MDBF& table) {
  if (!isViewLoaded()) return;
  const PriceAlertShown shown = ReadPriceAlertSetting(table, m_stockdata.pricedot);
  // Computed before filledUser_ is overwritten, so the comparison is against the login that filled
  // the rows last time.
  const bool anotherLogin = filledUser_ != GetSessionUserName();
  filledUser_ = GetSessionUserName();
  // What the user switched or typed stays: an answer to a query asked again (the connection
  // back, the screen shown again) would put the stored values over it, and 完成 would then save
  // those. Another login's rows are no edit of this one's setting.
  if (anotherLogin || !editedByUser(1)) switches_[0]->setOn(shown.ladder);
  filledOn_[0] = shown.ladder;
  // text refers into shown, which outlives the loop that reads rows.
  struct Row {
    bool on;
    const std::string& text;
    int tag;
    bool emptyWhenOff;
  };
  // Only the change row writes its text even when switched off, so a stored empty value clears it.
  // An off rise or fall field keeps what the same user typed.
  const Row rows[] = {{shown.riseOn, shown.riseText, kRiseFieldTag, false},
                      {shown.fallOn, shown.fallText, kFallFieldTag, false},
                      {shown.changeOn, shown.changeText, kChangeFieldTag, true}};
  for (size_t i = 0; i < 3; ++i) {
    ui::TextField* f = field(rows[i].tag);
    if (anotherLogin || !editedByUser(static_cast<int>(i) + 2)) {
      switches_[i + 1]->setOn(rows[i].on);
      f->setEnabled(rows[i].on);
      // Example: with the rise row stored off, the same login and no edit, the switch turns off
      // and the field is disabled, but its text stays.
      if (rows[i].on || rows[i].emptyWhenOff || anotherLogin) f->setText(rows[i].text);
    }
    // The row as this answer would leave it untouched: what an edit is told from.
    filledOn_[i + 1] = rows[i].on;
    // For an off rise or fall row, the field's current text is recorded, so editedByUser sees no
    // edit until the user types again.
    filledText_[i] = rows[i].on || rows[i].emptyWhenOff || anotherLogin ? rows[i].text : f->text();
  }
}

void PriceNotificationSetting::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView reply;
  // Only price-alert replies addressed to this page's id get past this point.
  if (!ReadPriceAlertReply(notification, kPageId, reply)) return;
  // Only the answer the box waits for: after its time-out was shown, a late "saved" would say
  // the setting the user believes lost was kept.
  if (!waiter_.takes(reply.requestCode())) return;
  // A refusal of the session before its relogin: the setting is read again, and a save the user
  // made (refused, so not carried out) goes again once under the session in force.
  const Slot* refused = pending_.find(reply.requestCode());
  // When the reply is a session refusal, askedAgain takes over and later runs the callback. The
  // callback frees the slot, then asks for the setting again or repeats the save, which reads the
  // rows afresh.
  if (refused && sessions_.askedAgain(reply, waiter_, [this, slot = *refused] {
        pending_.forget(slot);
        if (slot == kSlotGet) requestSetting();
        if (slot == kSlotUpload || slot == kSlotDelete) uploadSetting();
      }))
    return;
  // An error reply ends the wait as a failure and shows the server's error; the slot stays
  // recorded.
  if (reply.header.isError()) {
    waiter_.failed();
    ShowReplyError(reply);
    return;
  }
  const uint8_t child = reply.header.ChildType;
  // The detail pager asks for the stored setting on this page too, with codes of its own.
  const Slot* slot = pending_.find(reply.requestCode());
  auto matches = [slot](Slot s) { return slot && *slot == s; };
  // Both the child type and the slot of the code must agree; replies carrying codes this page
  // never issued fall through and are ignored.
  if (child == PriceAlertChild::kGetSetting && matches(kSlotGet)) {
    waiter_.end();
    pending_.forget(kSlotGet);
    MDBF table;
    // A parse failure is only logged; the rows are still filled from table, and the setting still
    // counts as read.
    if (table.Parse(reply.body, reply.bodyLen) < 0)
      foundation::logError("!!!!!!!PriceNotificationSetting: stored setting is no record table");
    updateViewWithData(table);
    // Set only after the rows are filled, so from here 完成 may save or delete.
    settingRead_ = true;
    _tableView->reloadData();
    return;
  }
  if ((child == PriceAlertChild::kUploadSetting && matches(kSlotUpload)) ||
      (child == PriceAlertChild::kDeleteSetting && matches(kSlotDelete))) {
    waiter_.end();
    pending_.forget(*slot);
    MDBF table;
    table.Parse(reply.body, reply.bodyLen);
    // The reply table's field 15 becomes the alert message. The alert's tag makes its button close
    // the page.
    ShowAlert(table.GetNSString(15), "", {"确定"}, kAnswerAlertTag,
              sharedAs<ui::AlertViewDelegate>());
    return;
  }
}

void PriceNotificationSetting::recvUpdataStock(const foundation::Notification& notification) {
  ReceiveRecordView reply;
  // Only quote stock-data packets go further; error replies of that kind are shown before the code
  // is matched.
  if (!ReceiveRecordView::From(notification, reply) || reply.status != kReceiveStatusPacket) return;
  if (reply.header.MainType != kMainTypeQuote || reply.header.ChildType != QuoteChild::kStockData)
    return;
  if (reply.header.isError()) {
    ShowReplyError(reply);
    return;
  }
  const Slot* slot = pending_.find(reply.requestCode());
  // The page accepts only the answer to its latest quote request, then reads the quote from the
  // cache rather than from the reply body.
  if (!slot || *slot != kSlotStockQuote) return;
  tagLocalStockData quote{};
  QuoteCache_GetQuote(quote, m_stockdata.market, m_stockdata.code);
  setStockData(&quote);
}

// Only switches 1 to 3 have a field, at tag 511 + i - 1, so the ladder switch does nothing here.
// Turning a row off empties its field, dismisses its keyboard and disables it.
void PriceNotificationSetting::swtichValueChanged(ui::Switch& sender) {
  for (int i = 1; i < 4; ++i) {
    if (switches_[static_cast<size_t>(i)].get() != &sender) continue;
    ui::TextField* f = field(kRiseFieldTag + i - 1);
    if (!f) return;
    if (sender.isOn()) {
      f->setEnabled(true);
    } else {
      f->setText("");
      f->resignFirstResponder();
      f->setEnabled(false);
    }
  }
}

bool PriceNotificationSetting::textFieldShouldChangeCharactersInRange(ui::TextField& f,
                                                                      ui::TextRange,
                                                                      const std::string& string) {
  // Fields other than the three thresholds accept any change; the thresholds pass only what
  // PriceAlertInputAccepted allows in the replacement text.
  if (f.tag() < kRiseFieldTag || f.tag() > kChangeFieldTag) return true;
  return PriceAlertInputAccepted(string);
}

void PriceNotificationSetting::handleTimeoutRequest() {
  // The time-out is reported for the exchange the box stands for.
  PriceAlertRequestTimedOut(waiter_, lastExchange_);
}

void PriceNotificationSetting::alertViewClickedButtonAtIndex(ui::AlertView& alert, int) {
  // Only the save or delete answer alert closes the page; other alerts leave it open.
  if (alert.tag() != kAnswerAlertTag) return;
  if (auto* navigation = navigationController()) navigation->popViewControllerAnimated(true);
}

// --- Keyboard ---------------------------------------------------------------------------------

void PriceNotificationSetting::keyboardWasShown(const foundation::Notification& notification) {
  ui::ScrollView* scroll = mView();
  if (!scroll) return;
  const gfx::Rect begin = scroll->convertRectToView(
      ui::keyboardFrame(notification.userInfo, ui::kKeyboardFrameBeginUserInfoKey), nullptr);
  if (!keyboardIsShowing()) {
    gfx::Rect frame = scroll->frame();
    frame.size.height -= std::max(0.0, begin.height() - heightToBottomScreen());
    scroll->setFrame(frame);
    for (int row = 0; row < 3; ++row) {
      ui::TextField* editing = nullptr;
      for (const auto& sub : editViews_[static_cast<size_t>(row)]->subviews()) {
        auto* f = dynamic_cast<ui::TextField*>(sub.get());
        if (f && f->isEditing()) editing = f;
      }
      if (!editing) continue;
      fitAbovePad(ui::keyboardFrame(notification.userInfo, ui::kKeyboardFrameEndUserInfoKey).y());
      scrollFieldAbovePad(*editing);
      break;
    }
    commitEmptyAnimation();
    setKeyboardIsShowing(true);
    return;
  }
  // While the pad stays up, only a change in its height is applied. Example: a begin height of 216
  // and an end height of 252 shrink the frame by 36.
  const gfx::Rect end = scroll->convertRectToView(
      ui::keyboardFrame(notification.userInfo, ui::kKeyboardFrameEndUserInfoKey), nullptr);
  if (end.height() != begin.height()) {
    gfx::Rect frame = scroll->frame();
    frame.size.height += begin.height() - end.height();
    scroll->setFrame(frame);
  }
}

// Converts the scroll frame to screen points and cuts off what lies below padTop. Example: a
// bottom edge at 500 and padTop at 460 remove 40; the height never goes below 0.
void PriceNotificationSetting::fitAbovePad(double padTop) {
  ui::ScrollView* scroll = mView();
  if (!scroll || !scroll->superview()) return;
  const gfx::Rect onScreen = scroll->superview()->convertRectToView(scroll->frame(), nullptr);
  const double over = onScreen.maxY() - padTop;
  if (over <= 0) return;
  gfx::Rect frame = scroll->frame();
  frame.size.height = std::max(0.0, frame.height() - over);
  scroll->setFrame(frame);
}

void PriceNotificationSetting::scrollFieldAbovePad(ui::TextField& field) {
  ui::ScrollView* scroll = mView();
  if (!scroll) return;
  // The field's rect is taken in the scroll view's coordinates, so scrollRectToVisible moves the
  // content by the right amount.
  gfx::Rect shown = field.convertRectToView(field.bounds(), scroll);
  shown.size.height += 10;  // some air between the field's edge and the pad
  scroll->scrollRectToVisible(shown, true);
}

// Another field taken while the pad stays up: no keyboard notification comes, so the field is
// brought above the pad here.
void PriceNotificationSetting::textFieldDidBeginEditing(ui::TextField& field) {
  // With the pad not yet up, keyboardWasShown does this work when the pad's notification arrives.
  if (!keyboardIsShowing()) return;
  if (ui::Keyboard::shared().isVisible()) fitAbovePad(ui::Keyboard::shared().frame().y());
  scrollFieldAbovePad(field);
}

void PriceNotificationSetting::keyboardWillHide() {
  ui::ScrollView* scroll = mView();
  if (!scroll) return;
  // most is the largest offset the full-height frame allows. Example: content 600 tall and a
  // 500-point frame give 100, so an offset of 150 is pulled back to 100 with animation.
  const double most = std::max(0.0, scroll->contentSize().height - scrollViewFrame().height());
  gfx::Point offset = scroll->contentOffset();
  if (offset.y <= most) return;
  offset.y = most;
  scroll->setContentOffset(offset, true);
}

// --- Table ------------------------------------------------------------------------------------

int PriceNotificationSetting::numberOfSectionsInTableView(ui::TableView&) {
  return 2;
}

int PriceNotificationSetting::tableViewNumberOfRowsInSection(ui::TableView&, int section) {
  // Section 0 holds the ladder-alert row and section 1 the three threshold rows; any other section
  // has none.
  return section == 0 ? 1 : section == 1 ? 3 : 0;
}

std::shared_ptr<ui::TableViewCell> PriceNotificationSetting::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  auto cell = table.dequeueReusableCellWithIdentifier(kSettingCellId);
  if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, kSettingCellId);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->textLabel()->setFont(gfx::Font::systemFont(16));
  // A reused cell may still hold another row's edit view.
  for (const auto& edit : editViews_) {
    if (edit && edit->superview() == cell->contentView()) edit->removeFromSuperview();
  }
  // The four switches move between reused cells: the cell that held one gives it up first, or
  // that cell would take it out of its new cell when it gets its own switch.
  auto giveSwitch = [&cell](const std::shared_ptr<ui::Switch>& onOff) {
    auto* holder = dynamic_cast<ui::TableViewCell*>(onOff->superview());
    if (holder && holder != cell.get()) holder->setAccessoryView(nullptr);
    cell->setAccessoryView(onOff);
  };
  if (path.section == 0) {
    cell->textLabel()->setText("Trevane提醒");
    giveSwitch(switches_[0]);
  } else if (path.row >= 0 && path.row < 3) {
    // The edit view draws its own caption, so the cell's label is left empty.
    cell->textLabel()->setText("");
    giveSwitch(switches_[static_cast<size_t>(path.row) + 1]);
    cell->contentView()->addSubview(editViews_[static_cast<size_t>(path.row)]);
  }
  return cell;
}

std::string PriceNotificationSetting::tableViewTitleForFooterInSection(ui::TableView&,
                                                                       int section) {
  return section == 1 ? kFooter : std::string();
}

double PriceNotificationSetting::tableViewHeightForRowAtIndexPath(ui::TableView&,
                                                                  const ui::IndexPath&) {
  return kSettingRowHeight;
}

double PriceNotificationSetting::tableViewHeightForFooterInSection(ui::TableView&, int section) {
  // 96 matches the height of the custom footer view; section 0 gets a 10-point gap.
  return section == 1 ? 96 : 10;
}

// The notice is several lines long; a label of its own wraps it.
std::shared_ptr<ui::View> PriceNotificationSetting::tableViewViewForFooterInSection(ui::TableView&,
                                                                                    int section) {
  if (section != 1) return nullptr;
  auto footer = ui::View::create(gfx::Rect(0, 0, 320, 96));
  footer->setBackgroundColor(gfx::Color::clear());
  auto text = MakeClearLabel(gfx::Rect(20, 4, 280, 88), gfx::Font::systemFont(13),
                             gfx::Color::rgb255(76, 86, 108), kFooter);
  text->setNumberOfLines(0);
  footer->addSubview(text);
  return footer;
}

double PriceNotificationSetting::tableViewHeightForHeaderInSection(ui::TableView&, int section) {
  // 40 matches the height of the header view; section 1 has no header.
  return section == 0 ? 40 : 0;
}

std::shared_ptr<ui::View> PriceNotificationSetting::tableViewViewForHeaderInSection(ui::TableView&,
                                                                                    int section) {
  return section == 0 ? _codeView : nullptr;
}

// --- Observers --------------------------------------------------------------------------------

void PriceNotificationSetting::addLoginObserver() {
  // Removing first means repeated calls never register twice; observing_ keeps removeLoginObserver
  // from acting when nothing is registered.
  removeLoginObserver();
  ui::Observe(this, "PriceNotification", &PriceNotificationSetting::recvmsg);
  ui::Observe(this, "NotificationName_UpdateStock", &PriceNotificationSetting::recvUpdataStock);
  observing_ = true;
}

void PriceNotificationSetting::removeLoginObserver() {
  if (!observing_) return;
  auto& center = foundation::NotificationCenter::defaultCenter();
  center.removeObserversOf(this, "PriceNotification");
  center.removeObserversOf(this, "NotificationName_UpdateStock");
  observing_ = false;
}
