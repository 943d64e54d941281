/*
 * Runs the conversation screen. build creates the background, the table and the reply bar, and
 * registers for refreshes and message answers. Rows arrive through responseUpdateView, are put in
 * order by ConversationOrder and kept in rows_, each with a height measured once. The table
 * callbacks read rows_ and give each cell one reused CommunionLabel. A reply typed in the bar goes
 * to the adviser of the newest received row under a request code; recvmsg finds its answer by that
 * code in sending_, appends the record on success, and puts the text back in the bar on failure or
 * time-out. currentSelect_ links a touched bubble to the menu action that follows, and deleteRows_
 * collects marks while editing.
 */
#include "messaging/CommunionView.h"

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <optional>

#include "core/DataRequest.h"
#include "core/MessageRequests.h"
#include "core/MessageTypes.h"
#include "core/ReceiveRecord.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MessageDateFormatter.h"
#include "messaging/SendMessageViewController.h"
#include "messaging/SentMailAnswers.h"
#include "platform/foundation/Dates.h"
#include "platform/foundation/Log.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Pasteboard.h"
#include "platform/ui/WhileAlive.h"
#include "shell/Extend.h"
#include "shell/ShellAlerts.h"
#include "widgets/ScreenParts.h"

using foundation::Value;

namespace {

// The notification that carries network answers; recvmsg keeps only the answers to message sends.
constexpr const char* kNotification = "MyMessage";
// The "MyMessage" observation, apart from "notification_update", which stays for the view's life.
const void* MessageOwner(const CommunionView* view) {
  // The address one byte past the view serves only as a second observer key, so removeObservers
  // can drop this observation and leave the one registered under the view itself.
  return reinterpret_cast<const char*>(view) + 1;
}

}  // namespace

CommunionView::CommunionView(const gfx::Rect& frame)
    : ui::View(frame), textFont_(gfx::Font::systemFont(13)) {}

CommunionView::~CommunionView() {
  auto& center = foundation::NotificationCenter::defaultCenter();
  // Both observer keys are removed and the pending scroll timer is stopped, so no callback is
  // aimed at the destroyed view.
  center.removeObserversOf(this);
  center.removeObserversOf(MessageOwner(this));
  if (scrollTimer_) scrollTimer_->invalidate();
}

std::shared_ptr<CommunionView> CommunionView::create(const gfx::Rect& frame) {
  auto view = std::make_shared<CommunionView>(frame);
  // build runs after construction, once the view is owned by a shared_ptr, because build hands out
  // weak references to the view (weakAs).
  view->build();
  return view;
}

void CommunionView::build() {
  const double w = bounds().width();
  const double h = bounds().height();
  background_ = ui::ImageView::create(gfx::Rect(0, 0, w, h));
  background_->setImage(gfx::Image::named("bg（经济人）.png"));
  addSubview(background_);
  // The table stops above the reply bar, which takes the bottom SendMessageTabbar::kHeight of the
  // view.
  tableView_ = ui::TableView::create(gfx::Rect(0, 0, w, h - SendMessageTabbar::kHeight));
  ServeTable(*tableView_, *this);
  tableView_->setAllowsSelection(false);
  tableView_->setAllowsSelectionDuringEditing(true);
  tableView_->setBackgroundColor(gfx::Color::clear());
  tableView_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  // The top inset keeps kMenuRoom free above the first bubble so that its menu has space.
  tableView_->setContentInset(gfx::EdgeInsets(kMenuRoom, 0, 0, 0));
  addSubview(tableView_);
  sendMessageTabbar_ = SendMessageTabbar::create(
      gfx::Rect(0, h - SendMessageTabbar::kHeight, w, SendMessageTabbar::kHeight));
  sendMessageTabbar_->setSendMessageDelegate(weakAs<SendMessageTabbarDelegate>());
  addSubview(sendMessageTabbar_);
  // The request box is placed at h / 2 - 65, which is 175 for a view 480 high.
  waiter_.attach(*this, RequestWaiter::BoxFrame(h / 2 - 65), weakAs<AlertViewDelegate>(),
                 kRequestTimeoutSeconds, kRequestSendingText);
  waiter_.setLateAnswersKept(true);
  // This observation is registered under the view itself, so removeObservers leaves it and only
  // the destructor drops it.
  ui::Observe(this, "notification_update", &CommunionView::responseUpdateView);
  addObservers();
}

void CommunionView::addObservers() {
  // Removing first means that a second call to addObservers does not register the message observer
  // a second time.
  removeObservers();
  sendMessageTabbar_->addObservers();
  foundation::NotificationCenter::defaultCenter().addObserver(
      MessageOwner(this), kNotification, ui::WhileAlive(this, &CommunionView::recvmsg));
}

void CommunionView::removeObservers() {
  sendMessageTabbar_->removeObservers();
  foundation::NotificationCenter::defaultCenter().removeObserversOf(MessageOwner(this));
}

void CommunionView::setSuperViewController(ui::ViewController* controller) {
  // Held weakly: a controller that has gone reads back as null in superViewController, and passing
  // null clears it.
  superViewController_ = controller ? controller->weakAs<ui::ViewController>() : std::weak_ptr<ui::ViewController>();
}

// --- rows ---------------------------------------------------------------------------------------

void CommunionView::responseUpdateView(const foundation::Notification& notification) {
  // Each refresh replaces the whole list. The rows and the selection go, then a non-empty array is
  // appended in conversation order; a payload that is not an array, or is empty, leaves the
  // conversation empty.
  clearAllContents();
  if (notification.userInfo.isArray() && !notification.userInfo.asArray().empty())
    addContents(notification.userInfo.asArray());
  updateCommunionView();
}

void CommunionView::addContents(const foundation::Array& rows) {
  // Each row starts with height -1 and is measured on its first display.
  for (size_t i : ConversationOrder(rows)) rows_.push_back({rows[i], -1});
}

std::vector<size_t> CommunionView::ConversationOrder(const foundation::Array& rows) {
  // Each date is parsed once. Rows whose date does not parse come first, then by date. (A
  // comparison treating an unparsable date as equal to everything is no ordering at all, and
  // sorting with it is undefined.)
  struct Keyed {
    std::optional<double> when;
    size_t index;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(rows.size());
  for (size_t i = 0; i < rows.size(); ++i) {
    auto date = MessageDateFormatter::parse(rows[i]["communion_date"].toString());
    keyed.push_back({date ? std::optional<double>(date->secondsSince1970) : std::nullopt, i});
  }
  // Example: dates of 10:00:05, an unparsable one and 10:00:01 come out as unparsable, 10:00:01,
  // 10:00:05.
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    // With a date missing on either side, a comes first only when a has none and b has one; two
    // missing dates compare equal, so the stable sort keeps their input order.
    if (!a.when || !b.when) return !a.when && b.when;
    return *a.when < *b.when;
  });
  // Rows of one second keep the order they were sent in. Each stored list holds its newest
  // first, so of two received (or two sent) rows the one further down its list came first;
  // between a received and a sent row, an answer ("回复: " and the other's subject) follows
  // what it answers, whichever side wrote it.
  auto position = [&rows](size_t i) {
    const std::string text = rows[i]["communion_index"].toString();
    long long value = -1;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // An index that is not a whole decimal number, such as "12a" or an empty text, gives -1, which
    // sorts last on its side.
    return error == std::errc() && end == text.data() + text.size() ? value : -1;
  };
  auto answers = [&rows](size_t answer, size_t question) {
    // The answer's title must equal exactly the reply prefix followed by the question's title.
    return rows[answer]["communion_title"].toString() == "回复: " + rows[question]["communion_title"].toString();
  };
  std::vector<size_t> order;
  order.reserve(rows.size());
  // Each run gathers neighbouring rows of one parsed second. A row without a date is always a run
  // of its own, because the loop needs both dates.
  for (size_t run = 0; run < keyed.size();) {
    size_t next = run + 1;
    while (next < keyed.size() && keyed[next].when && keyed[run].when && *keyed[next].when == *keyed[run].when)
      ++next;
    if (next - run == 1 || !keyed[run].when) {
      for (size_t k = run; k < next; ++k) order.push_back(keyed[k].index);
      run = next;
      continue;
    }
    std::vector<size_t> sides[2];
    for (size_t k = run; k < next; ++k)
      sides[rows[keyed[k].index]["communion_type"].toString() == "1" ? 1 : 0].push_back(keyed[k].index);
    for (auto& side : sides)
      std::stable_sort(side.begin(), side.end(), [&position](size_t a, size_t b) { return position(a) > position(b); });
    size_t head[2] = {0, 0};
    // Whether the head of `side` answers any row of the other side that has not been placed yet.
    auto answersAnyLeft = [&](int side) {
      const int other = 1 - side;
      for (size_t k = head[other]; k < sides[other].size(); ++k)
        if (answers(sides[side][head[side]], sides[other][k])) return true;
      return false;
    };
    while (head[0] < sides[0].size() || head[1] < sides[1].size()) {
      int take = head[0] < sides[0].size() ? 0 : 1;
      // Received rows go first unless the received head answers a waiting sent row and the sent
      // head answers no waiting received row. Example: a received "reply prefix + A" and a sent
      // "A" in one second give the sent A first, then its answer. When the two heads answer each
      // other, the received head goes first.
      if (take == 0 && head[1] < sides[1].size() && answersAnyLeft(0) && !answersAnyLeft(1)) take = 1;
      order.push_back(sides[take][head[take]++]);
    }
    run = next;
  }
  return order;
}

void CommunionView::clearAllContents() {
  rows_.clear();
  // Row positions change with the list, so the selection is dropped with it.
  currentSelect_ = -1;
}

void CommunionView::updateCommunionView() {
  tableView_->reloadData();
  // Any scroll still pending is cancelled, so a burst of updates scrolls once, kScrollDelay after
  // the last one.
  if (scrollTimer_) scrollTimer_->invalidate();
  scrollTimer_ = foundation::Timer::schedule(kScrollDelay, false,
                                             ui::WhileAlive(this, &CommunionView::scrollToLastRow));
}

void CommunionView::scrollToLastRow() {
  // An empty list has nothing to scroll to; otherwise row rows_.size() - 1 is brought to the
  // bottom with no animation.
  if (rows_.empty()) return;
  tableView_->scrollToRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(rows_.size()) - 1, 0),
                                     ui::TableViewScrollPosition::Bottom, false);
}

void CommunionView::reloadRow(int row) {
  // The table's own count is checked as well, because it lags rows_ until the next reloadData; a
  // row the table does not know yet is skipped.
  if (!inList(row) || row >= tableView_->numberOfRowsInSection(0)) return;
  tableView_->reloadRowsAtIndexPaths({ui::IndexPath::forRow(row, 0)}, ui::TableViewRowAnimation::None);
}

// Despite its name this returns a height: the wrapped text's height at `width`, capped at 1024,
// plus 15. A text measuring 32 high gives 47.
double CommunionView::textWidth(const std::string& text, double width) const {
  if (text.empty()) return 5.0;
  // Counted only when a text is really measured, so measuredCount shows whether reloads used the
  // kept heights.
  ++measured_;
  return gfx::measureText(text, textFont_, gfx::Size(width, 1024), gfx::LineBreakMode::WordWrap).height + 15.0;
}

// --- editing ------------------------------------------------------------------------------------

void CommunionView::setTableEdit(bool editing) {
  // Marks from earlier are dropped whenever editing starts or stops.
  deleteRows_.clear();
  for (ui::TableViewCell* cell : tableView_->visibleCells())
    if (ui::View* bubble = cell->contentView()->viewWithTag(kTagBubble)) bubble->setUserInteractionEnabled(!editing);
  tableView_->setEditing(editing, true);
  // The reload makes updateCell run again for every row, which applies the new touch setting.
  tableView_->reloadData();
  sendMessageTabbar_->setHidden(editing);
  if (editing) sendMessageTabbar_->sendContent()->resignFirstResponder();
}

std::vector<int> CommunionView::markedIndexes() const {
  std::vector<int> marked;
  // allIndex is stored as text. A mark without a readable number becomes -1, which inList filters
  // out later; after sorting, each row appears once.
  for (const Value& mark : deleteRows_) marked.push_back(static_cast<int>(mark["allIndex"].toInt(-1)));
  std::sort(marked.begin(), marked.end());
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  return marked;
}

void CommunionView::clearDeleteRows() {
  if (deleteRows_.empty()) return;
  const std::vector<int> marked = markedIndexes();
  // Rows are erased from the highest index down, so an erase never shifts an index still waiting.
  // For marks 1 and 3, row 3 goes first and row 1 stays where it was.
  for (auto row = marked.rbegin(); row != marked.rend(); ++row)
    if (inList(*row)) rows_.erase(rows_.begin() + *row);
  deleteRows_.clear();
  currentSelect_ = -1;
  // The kept heights travel with their rows, so this reload does not measure again.
  tableView_->reloadData();
}

foundation::Array CommunionView::markedRows() const {
  foundation::Array out;
  for (int row : markedIndexes())
    if (inList(row)) out.push_back(rows_[static_cast<size_t>(row)].row);
  return out;
}

// --- sending ------------------------------------------------------------------------------------

void CommunionView::sendMessageTabbarDidSendMessageWithText(SendMessageTabbar&, const std::string& text) {
  // Walks back from the newest row to the latest received one (type "0"). The reply goes to that
  // row's adviser, and its title is the reply prefix followed by the row's title.
  for (auto it = rows_.rbegin(); it != rows_.rend(); ++it) {
    if (it->row["communion_type"].toString() != "0") continue;
    setBrokerID(it->row["communion_readBrokerID"].toString());
    sendMessage("回复: " + it->row["communion_title"].toString(), text);
    return;
  }
  // With no received row there is nothing to answer: the text goes back to the bar and an alert
  // explains why.
  giveBack(text);
  ShowMessageAlert("没有可回复的主题！");
}

// Puts text back ahead of what is typed, unless the bar already contains it. Giving back "hi"
// while "ok" is typed leaves "hi\nok".
void CommunionView::giveBack(const std::string& text) {
  if (text.empty()) return;
  ui::TextView& box = *sendMessageTabbar_->sendContent();
  const std::string typed = box.text();
  if (typed.find(text) != std::string::npos) return;
  box.setText(typed.empty() ? text : text + "\n" + typed);
}

void CommunionView::handleTimeoutRequest() {
  // The user reads that the replies on their way failed (requests still queued for a
  // connection never go out) and finds them in the bar to send again. The server may still
  // take them: LateMailSends stores a reply whose answer comes late and tells this view.
  waiter_.timedOut();
  std::string texts;
  // Each pending reply goes to LateMailSends under its code, and its body is collected; the bodies
  // are joined with line feeds in send order and given back in one piece.
  for (Reply& reply : sending_) {
    const std::string body = reply.record["sendMessageKey_content"].toString();
    texts += (texts.empty() ? "" : "\n") + body;
    LateMailSends::shared().timedOut(static_cast<uint16_t>(reply.code), std::move(reply.record),
                                     ui::WhileAlive(this, &CommunionView::replyTakenLate));
  }
  // With sending_ empty, answers that come after this find no match in recvmsg and are handled
  // only through LateMailSends.
  sending_.clear();
  giveBack(texts);
}

void CommunionView::replyTakenLate(const Value& record, const std::string&, uint8_t) {
  if (!window()) return;  // the conversation was left: the reply is stored all the same
  waiter_.withdrawTimeOut();
  // What went back to the bar went after all: out of the bar, so that it is not sent again.
  ui::TextView& box = *sendMessageTabbar_->sendContent();
  const std::string body = record["sendMessageKey_content"].toString();
  const std::string typed = box.text();
  // The body is removed only when the bar holds exactly that body or starts with it and a line
  // feed, which is the shape giveBack leaves. Text placed around it in any other way stays.
  if (typed == body)
    box.setText("");
  else if (typed.rfind(body + "\n", 0) == 0)
    box.setText(typed.substr(body.size() + 1));
  ShowMessageAlert("消息已发送");
  // The row is appended only when the conversation on screen is still with the reply's recipient.
  if (record["sendMessageKey_recivers"].toString() == brokerId_) addLast(record);
}

void CommunionView::sendMessage(const std::string& title, const std::string& body) {
  Value mail(foundation::Dictionary{
      {"sendMessageKey_recivers", Value(brokerId_)},
      {"sendMessageKey_showRecivers", Value(FindBrokerName(brokerId_))},
      {"sendMessageKey_title", Value(title)},
      {"sendMessageKey_content", Value(body)},
      {"sendMessageKey_needUpdate", Value(brokerId_)},
      {"sendMessageKey_date",
       Value(MessageDateFormatter::format(MessageDateFormatter::marketNow()))}});
  // The same reply sent before and timed out: taken by the server since, it is not sent again;
  // still unanswered, it goes again under its first code, and either answer is taken once.
  const LateMailSends::Earlier earlier = LateMailSends::shared().takeEarlier(mail);
  if (earlier.state == LateMailSends::Earlier::State::TakenLate) {
    foundation::logInfo("CommunionView: a reply the server took after its time-out, not sent again");
    ShowMessageAlert("消息已发送");
    return;
  }
  waiter_.show();
  // Cleared first, so a request refused below leaves no record for addLast() to append.
  sendMessage_ = Value(foundation::Dictionary{});
  int code;
  // A reply that timed out and is still unanswered reuses its first code, so whichever answer
  // arrives is matched once; a new reply takes a fresh code from the waiter.
  if (earlier.state == LateMailSends::Earlier::State::Unanswered) {
    code = earlier.code;
    waiter_.expect(earlier.code);
  } else {
    code = waiter_.send(GlobalDataRequest());
  }
  const int result = MakeRequest_MessageSendXml(GlobalDataRequest(), 0, static_cast<uint16_t>(code), nullptr,
                                                brokerId_.c_str(), title.c_str(), body.c_str(), 0, nullptr,
                                                nullptr, nullptr, nullptr, kPageId);
  if (result < 0) {
    // Refused by the builder (too long): nothing went out, and no answer will come.
    if (sending_.empty()) waiter_.hide();
    giveBack(body);
    ShowMessageAlert("内容过长，无法发送！");
    return;
  }
  requestCode_ = code;
  // On the device's record from now on: a client closed before the answer keeps it.
  sendMessage_ = SendingRecord(std::move(mail), static_cast<uint16_t>(code), MailResend{});
  KeepMailSending(sendMessage_);
  // When kMaxPendingSends replies are already tracked, the oldest is dropped, and its answer will
  // then find no match in recvmsg.
  if (sending_.size() >= kMaxPendingSends) sending_.erase(sending_.begin());
  sending_.push_back({code, sendMessage_});
}

void CommunionView::recvmsg(const foundation::Notification& notification) {
  ReceiveRecordView view;
  if (!ReceiveRecordView::From(notification, view)) return;
  // Only packets of the login main type with a message-send child type can answer a reply.
  if (view.status != kReceiveStatusPacket || view.header.MainType != kMainTypeLogin) return;
  if (view.header.ChildType != LoginChild::kMessageSend &&
      view.header.ChildType != LoginChild::kMessageSendXml)
    return;
  // The answer is matched to a pending reply by request code. Other codes, and answers the waiter
  // no longer takes, are ignored.
  const int code = view.requestCode();
  auto found = std::find_if(sending_.begin(), sending_.end(),
                            [code](const Reply& reply) { return reply.code == code; });
  if (found == sending_.end()) return;
  if (!waiter_.takes(static_cast<uint16_t>(code))) return;
  const Value record = found->record;
  sending_.erase(found);
  // The box ends or fails only with the last pending reply; while others are still on their way,
  // it stays.
  const bool last = sending_.empty();
  if (view.header.isError()) {
    if (last) waiter_.failed();
    // Nothing was sent: the reply goes back to the bar to be sent again.
    ForgetMailSending(record);
    giveBack(record["sendMessageKey_content"].toString());
    ShowErrorText(view);
    return;
  }
  if (last) waiter_.end();
  // The record is stamped with data from the answer before it is shown and posted.
  replySent(StampedBySendAnswer(record, view));
}

void CommunionView::replySent(const Value& record) {
  sendMessage_ = record;
  ShowMessageAlert("消息已发送");
  addLast(record);
  // Posted as notification_saveSendMessage once the row is on screen.
  foundation::NotificationCenter::defaultCenter().post("notification_saveSendMessage", nullptr, record);
}

void CommunionView::addLast(const Value& record) {
  if (!record.isDictionary()) return;
  // The current sent-message count becomes the new row's communion_index.
  const uint32_t count = GetSentMessageCount();
  const std::string content =
      record["sendMessageKey_date"].toString() + "\n" + record["sendMessageKey_content"].toString();
  // The new row is always a sent one, from "myself" to the current adviser, with height -1 so that
  // it is measured when it first shows.
  rows_.push_back({Value(foundation::Dictionary{{"comunion_content", Value(content)},
                                                {"communion_date", record["sendMessageKey_date"]},
                                                {"communion_type", Value("1")},
                                                {"communion_readBrokerID", Value(brokerId_)},
                                                {"communion_brokerName", Value("myself")},
                                                {"communion_title", record["sendMessageKey_title"]},
                                                {"communion_index", Value(std::to_string(count))}}),
                   -1});
  foundation::logInfo("CommunionView SendList(-%u-): to %s, %zu bytes", count, brokerId_.c_str(),
                      record["sendMessageKey_content"].toString().size());
  // Only a reload: this does not scroll to the new row.
  tableView_->reloadData();
}

void CommunionView::addLast() {
  // sendMessage_ is an empty dictionary while a send is being built and after a refused one, so
  // there is nothing to append then.
  if (sendMessage_.isDictionary() && !sendMessage_.asDictionary().empty()) addLast(sendMessage_);
}

void CommunionView::responseSaveSendMessage(const foundation::Notification& notification) {
  if (notification.userInfo.isDictionary()) addLast(notification.userInfo);
}

// --- table --------------------------------------------------------------------------------------

int CommunionView::tableViewNumberOfRowsInSection(ui::TableView&, int) {
  return static_cast<int>(rows_.size());
}

double CommunionView::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) {
  // A row outside the list gets 5, the same height as an empty text.
  if (!inList(path.row)) return 5.0;
  Row& row = rows_[static_cast<size_t>(path.row)];
  // Measured once per row and kept in rows_; later reloads reuse it.
  if (row.height < 0) row.height = textWidth(row.row["comunion_content"].toString(), kBubbleTextWidth);
  return row.height;
}

ui::TableViewCellEditingStyle CommunionView::tableViewEditingStyleForRowAtIndexPath(ui::TableView&,
                                                                                   const ui::IndexPath&) {
  // Every row can be marked for removal while editing.
  return ui::TableViewCellEditingStyle::MultipleSelect;
}

std::shared_ptr<ui::TableViewCell> CommunionView::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path) {
  // One identifier for all rows, so any reused cell can show any row.
  auto cell = table.dequeueReusableCellWithIdentifier("cellIdentify");
  if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Default, "cellIdentify");
  configCell(*cell, path);
  updateCell(*cell, path);
  return cell;
}

void CommunionView::configCell(ui::TableViewCell& cell, const ui::IndexPath& path) {
  // The bubble is built once per cell; a reused cell already holds the tagged bubble and only
  // updateCell runs on it.
  if (!inList(path.row) || cell.contentView()->viewWithTag(kTagBubble)) return;
  const double w = tableView_->bounds().width();
  auto selected = ui::View::create(gfx::Rect(0, 0, w, 30));
  selected->setBackgroundColor(gfx::Color::clear());
  cell.setSelectedBackgroundView(selected);
  auto bubble = CommunionLabel::create(gfx::Rect(0, 0, w, 30));
  // The text is shown by the bubble's inner label.
  bubble->needShowLabel();
  bubble->setTag(kTagBubble);
  bubble->setDelegate(weakAs<CommunionLabelDelegate>());
  bubble->setUserInteractionEnabled(true);
  bubble->setFont(textFont_);
  bubble->setIndexPath(path);
  bubble->setLineBreakMode(gfx::LineBreakMode::WordWrap);
  bubble->setBackgroundColor(gfx::Color::clear());
  // Follows the content view, which edit mode narrows to make room for the marks.
  bubble->setAutoresizingMask(ui::Autoresizing::FlexibleWidth);
  cell.contentView()->addSubview(bubble);
}

void CommunionView::updateCell(ui::TableViewCell& cell, const ui::IndexPath& path) {
  if (!inList(path.row)) return;
  auto* bubble = dynamic_cast<CommunionLabel*>(cell.contentView()->viewWithTag(kTagBubble));
  if (!bubble) return;
  const Value& row = rows_[static_cast<size_t>(path.row)].row;
  bubble->setIndexPath(path);
  // The bubble keeps the width its content view gave it, and its height is the row's kept height.
  bubble->setFrame(gfx::Rect(0, 0, bubble->frame().width(), tableViewHeightForRowAtIndexPath(*tableView_, path)));
  const std::string type = row["communion_type"].toString();
  // A type other than "0" or "1" keeps whatever draw type the reused bubble had.
  if (type == "0") bubble->setDrawType(CommunionLabel::kTypeReceived);
  if (type == "1") bubble->setDrawType(CommunionLabel::kTypeSent);
  bubble->setText(row["comunion_content"].toString());
  // A reused bubble always loses its highlight; the selected row does not get it back here.
  bubble->updateBeSelect(false);
  bubble->setUserInteractionEnabled(!tableView_->isEditing());
  clearBackgrounds(cell);
}

void CommunionView::clearBackgrounds(ui::TableViewCell& cell) {
  ui::View* content = cell.contentView();
  content->setBackgroundColor(gfx::Color::clear());
  // Goes two levels deep: the bubble and the views inside it.
  for (const auto& sub : content->subviews()) {
    sub->setBackgroundColor(gfx::Color::clear());
    for (const auto& inner : sub->subviews()) inner->setBackgroundColor(gfx::Color::clear());
  }
  if (ui::View* selected = cell.selectedBackgroundView()) selected->setBackgroundColor(gfx::Color::clear());
  cell.setBackgroundColor(gfx::Color::clear());
}

void CommunionView::tableViewWillDisplayCell(ui::TableView&, ui::TableViewCell& cell, const ui::IndexPath&) {
  // The backgrounds are cleared again just before each display, as well as in updateCell.
  clearBackgrounds(cell);
}

void CommunionView::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
  // Marks only while editing. Each mark holds the row position as text, along with the message's
  // index, type and adviser.
  if (!table.isEditing() || !inList(path.row)) return;
  const Value& row = rows_[static_cast<size_t>(path.row)].row;
  deleteRows_.push_back(Value(foundation::Dictionary{{"allIndex", Value(std::to_string(path.row))},
                                                     {"messageIndex", row["communion_index"]},
                                                     {"messageType", row["communion_type"]},
                                                     {"broker_id", row["communion_readBrokerID"]}}));
  if (ui::TableViewCell* cell = table.cellForRowAtIndexPath(path)) clearBackgrounds(*cell);
}

void CommunionView::tableViewDidDeselectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) {
  if (!table.isEditing()) return;
  // Matches by row position text; only the first matching mark is removed.
  const std::string row = std::to_string(path.row);
  auto found = std::find_if(deleteRows_.begin(), deleteRows_.end(),
                            [&row](const Value& mark) { return mark["allIndex"].toString() == row; });
  if (found != deleteRows_.end()) deleteRows_.erase(found);
  if (ui::TableViewCell* cell = table.cellForRowAtIndexPath(path)) clearBackgrounds(*cell);
}

void CommunionView::scrollViewDidScroll(ui::ScrollView&) {
  // The first scroll after a touch clears the selection and reloads that row to drop its
  // highlight.
  if (tableView_->isEditing() || currentSelect_ < 0) return;
  const int row = currentSelect_;
  currentSelect_ = -1;
  reloadRow(row);
  // The menu would point at a bubble that moved away, and its items act on the selection.
  ui::MenuController::shared().setMenuVisible(false);
}

// --- bubbles ------------------------------------------------------------------------------------

void CommunionView::communionLabelWillTap(CommunionLabel&, const ui::IndexPath& path) {
  // Touching a different bubble reloads the previously selected row, which removes its highlight.
  if (currentSelect_ != path.row && inList(currentSelect_)) reloadRow(currentSelect_);
  if (!inList(path.row)) return;
  // The menu opens above the bubble: a bubble near the top comes down far enough for it.
  const gfx::Rect row = tableView_->rectForRowAtIndexPath(path);
  // Example: with kMenuRoom at 48, a row at y 100 wants offset 52. If the offset is 80 it moves to
  // 52; an offset that is already smaller is left alone, and the offset never goes below the
  // minimum.
  const double wanted = std::max(tableView_->minimumContentOffset().y, row.y() - kMenuRoom);
  if (wanted < tableView_->contentOffset().y) {
    tableView_->stopScrolling();
    tableView_->setContentOffset(gfx::Point(tableView_->contentOffset().x, wanted));
  }
}

void CommunionView::communionLabelDidTap(CommunionLabel&, const ui::IndexPath& path) {
  // The menu actions that follow read their row from here, not from the path they are given.
  currentSelect_ = path.row;
}

void CommunionView::communionLabelCopy(CommunionLabel&, const ui::IndexPath&) {
  // Copying needs nothing from the view; the selection just ends.
  currentSelect_ = -1;
}

void CommunionView::communionLabelSharedTo(CommunionLabel&, const ui::IndexPath&) {
  displayComposerSheetWithIndex(currentSelect_);
}

void CommunionView::displayComposerSheetWithIndex(int row) {
  if (!inList(row)) return;
  ui::ViewController* host = superViewController();
  // Without mail set up, or without a host controller, only the alert is shown and the selection
  // stays.
  if (!ui::MailComposer::canSendMail() || !host) {
    ShowMessageAlert("请先设置您的邮箱！");
    return;
  }
  auto composer = ui::MailComposer::create();
  composer->setMailComposeDelegate(weakAs<ui::MailComposeDelegate>());
  composer->setSubject(kShareSubject);
  // The body is the bubble's text as plain text, including the date line.
  composer->setMessageBody(rows_[static_cast<size_t>(row)].row["comunion_content"].toString(), false);
  host->presentModalViewController(composer, true);
  currentSelect_ = -1;
}

void CommunionView::mailComposeControllerDidFinishWithResult(ui::MailComposer& composer,
                                                             ui::MailComposeResult, int) {
  const int row = currentSelect_;
  currentSelect_ = -1;
  reloadRow(row);
  composer.dismissModalViewControllerAnimated(true);
}

void CommunionView::communionLabelReplay(CommunionLabel&, const ui::IndexPath&) {
  ui::ViewController* host = superViewController();
  if (!host || !inList(currentSelect_)) return;
  const Value row = rows_[static_cast<size_t>(currentSelect_)].row;
  // The compose screen is made by name; when none can be made, nothing happens.
  auto compose = Extend::produceObject<SendMessageViewController>("SendMessageViewController");
  if (!compose) return;
  host->presentModalViewController(compose, true);
  MySendMessageView* sheet = compose->sendMessageView();
  // The adviser's place in the picker, found by id: the picker orders the directory by initial
  // for an adviser's login, so the directory position would name someone else there.
  sheet->setInitSelect(sheet->receiverPosition(row["communion_readBrokerID"].toString()));
  sheet->setInitDataWhenRepay(row["communion_brokerName"].toString(),
                              "回复: " + row["communion_title"].toString());
  // Passes the adviser's id as the conversation to update.
  sheet->setConversationToUpdate(row["communion_readBrokerID"].toString());
  currentSelect_ = -1;
}

// --- reply bar ----------------------------------------------------------------------------------

void CommunionView::sendMessageTabbarWillChangeCenter(SendMessageTabbar& bar, gfx::Point center) {
  const gfx::Rect now = tableView_->frame();
  // A conversation read to its end stays at its end: the newest bubbles remain above the bar.
  const bool atEnd = tableView_->contentOffset().y >= tableView_->maximumContentOffset().y - 1;
  // The table now reaches down to the bar's top edge. A centre y of 400 with a bar 44 high gives a
  // table 378 high.
  tableView_->setFrame(gfx::Rect(now.x(), now.y(), now.width(), center.y - bar.frame().height() / 2));
  // The room kept above the first bubble counts too: a short conversation scrolls as well.
  if (atEnd && !rows_.empty()) {
    // Taking the larger of the two offsets keeps a short conversation, whose maximum offset is
    // below its minimum, from being pushed off the top.
    const double end = std::max(tableView_->minimumContentOffset().y, tableView_->maximumContentOffset().y);
    tableView_->setContentOffset(gfx::Point(tableView_->contentOffset().x, end));
  }
}
