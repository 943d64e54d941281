/*
 * Tests for the messaging cells and the adviser card, each driven through its public calls in a
 * test window. A plain table reports the state transitions its cells receive, in order, for a
 * swipe and for editing. The message cell's line frames are checked fresh, after read, unread and
 * sent marks, while a delete button shows, and after revertCell. The sender cell and the adviser
 * card are pressed button by button, and their delegates record the action numbers that come back.
 * The last test lays out a four-row list and the card and writes both as PNG pictures under the
 * build directory.
 */
#include <filesystem>

#include "messaging/BrokerDetail.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MessageCells.h"
#include "messaging/MessagingClasses.h"
#include "platform/ui/AnimationEngine.h"
#include "platform/ui/TableView.h"
#include "shell/Extend.h"
#include "tests/widgets/WidgetTestSupport.h"

namespace {

using foundation::Dictionary;
using foundation::Value;

::testing::AssertionResult Near(const gfx::Rect& a, const gfx::Rect& b) {
  // Frames carry fractional heights such as 27.2 and sums such as 27.2 + 13.6, so each side is
  // compared within 1e-6 rather than exactly.
  auto close = [](double x, double y) { return std::abs(x - y) < 1e-6; };
  if (close(a.x(), b.x()) && close(a.y(), b.y()) && close(a.width(), b.width()) &&
      close(a.height(), b.height()))
    return ::testing::AssertionSuccess();
  // The failure message prints both rectangles, so a broken layout shows the frame it actually
  // got.
  return ::testing::AssertionFailure()
         << ::testing::PrintToString(a) << " is not " << ::testing::PrintToString(b);
}

class MessageCellsTest : public widgettest::WindowTest {
 protected:
  void SetUp() override {
    // The ThreadSanitizer skip comes after WindowTest::SetUp, so a skipped test still has a window
    // for TearDown to remove.
    WindowTest::SetUp();
#if defined(VERDAN_TSAN)
    // Laid-out text goes through the font library, which the race detector cannot see into.
    GTEST_SKIP() << "text layout: not under ThreadSanitizer";
#endif
    RegisterMessagingClasses();
    // The off-message broker list is shared state. It is cleared here and in TearDown so a list
    // set by one test, such as "9002;9001", does not reach the next.
    ClearOffMessageBrokers();
  }
  void TearDown() override {
    ClearOffMessageBrokers();
    // AdviserCardFillsAndReports switches the screen to 568 points for the tall layout; this puts
    // back the 480-point height the other tests lay out against.
    ui::Screen::main().setHeight(480);
    WindowTest::TearDown();
  }
};

// A cell that records the transitions the table sends.
class RecordingCell : public ui::TableViewCell {
 public:
  using ui::TableViewCell::TableViewCell;
  // Each transition is stored as "will N" or "did N", so a test can compare the exact order of
  // calls as one list of strings.
  void willTransitionToState(unsigned state) override {
    calls.push_back("will " + std::to_string(state));
  }
  void didTransitionToState(unsigned state) override {
    calls.push_back("did " + std::to_string(state));
  }
  std::vector<std::string> calls;
};

// Supplies three editable rows whose commit does nothing. Every cell it makes is kept in cells, so
// tests can reach the first row's cell after reloadData.
class RowsSource : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 3; }
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                    const ui::IndexPath&) override {
    auto cell = std::make_shared<RecordingCell>(ui::TableViewCellStyle::Default, "r");
    cells.push_back(cell);
    return cell;
  }
  bool tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
    return true;
  }
  void tableViewCommitEditingStyle(ui::TableView&, ui::TableViewCellEditingStyle,
                                   const ui::IndexPath&) override {}
  std::vector<std::shared_ptr<RecordingCell>> cells;
};

TEST_F(MessageCellsTest, TableSendsStateTransitionsForSwipeAndEditing) {
  auto table = ui::TableView::create(gfx::Rect(0, 0, 320, 400));
  auto source = std::make_shared<RowsSource>();
  table->setDataSource(source);
  table->setDelegate(source);
  window->addSubview(table);
  table->reloadData();
  drain();
  ASSERT_FALSE(source->cells.empty());
  RecordingCell& first = *source->cells[0];
  // Showing and then hiding the swipe's delete confirmation gives state 2 and then 0. Each state
  // has a will call followed by a did call.
  table->toggleDeleteConfirmation(first);
  table->toggleDeleteConfirmation(first);
  EXPECT_EQ(first.calls, (std::vector<std::string>{"will 2", "did 2", "will 0", "did 0"}));
  first.calls.clear();
  // Editing without animation reports state 1 and then 0 at once, with both the will and did calls
  // made before setEditing returns.
  table->setEditing(true, false);
  table->setEditing(false, false);
  EXPECT_EQ(first.calls, (std::vector<std::string>{"will 1", "did 1", "will 0", "did 0"}));
  first.calls.clear();
  // With animation only the will call comes at once; the did call waits until settle(0.5) has run
  // the animation to its end.
  table->setEditing(true, true);
  EXPECT_EQ(first.calls, (std::vector<std::string>{"will 1"}));
  settle(0.5);
  EXPECT_EQ(first.calls, (std::vector<std::string>{"will 1", "did 1"}))
      << "did when the animation has ended";
}

TEST_F(MessageCellsTest, MessageCellLayoutReadMarksAndSwipe) {
  auto cell = MyMessageCell::create("info-cell-identifier");
  // The expected frames assume the default 320-point content width. The date and sender each take
  // half of 306 (320 − 14), which is 153: the date spans 1–154 and the sender 154–307. The title
  // runs from 60 to 306, a width of 246.
  ASSERT_EQ(cell->contentView()->bounds().width(), 320);
  EXPECT_TRUE(Near(cell->dateLabel()->frame(), gfx::Rect(1, 0, 153, 27.2)));
  EXPECT_TRUE(Near(cell->senderLabel()->frame(), gfx::Rect(154, 0, 153, 27.2)));
  EXPECT_EQ(cell->senderLabel()->textAlignment(), gfx::TextAlignment::Right);
  EXPECT_TRUE(Near(cell->titleLabel()->frame(), gfx::Rect(60, 27.2, 246, 27.2)));
  // The unread mark is centred on the second line: 27.2 + 13.6, half of that line's 27.2 height
  // below its top.
  EXPECT_DOUBLE_EQ(cell->unreadFlagImage()->frame().center().y, 27.2 + 13.6);

  for (auto [unread, word, image] : {std::tuple{true, "未读", "iphoneicon_unreadmail.png"},
                                     std::tuple{false, "已读", "iphoneicon_mailopen.png"}}) {
    // Both read states are checked against the same cell, so switching from unread back to read
    // must replace the word and the image, not just add to them.
    cell->setMessageUnread(unread);
    EXPECT_EQ(cell->unreadFlagLabel()->text(), word);
    EXPECT_EQ(cell->readMarkImageName(), image);
  }
  cell->setMessageSended();
  EXPECT_EQ(cell->unreadFlagLabel()->text(), "已发");
  EXPECT_EQ(cell->readMarkImageName(), "iphoneicon_sent.png");
  cell->setSenderLabelDisabled(true);
  EXPECT_NE(cell->senderLabel()->textColor(), gfx::Color::rgb255(49, 49, 49));
  cell->setSenderLabelDisabled(false);
  EXPECT_EQ(cell->senderLabel()->textColor(), gfx::Color::rgb255(49, 49, 49));

  const double w = 320 - 14;
  // With the delete button showing, the sender starts at w/2 = 153 and is 103 wide, and the title
  // narrows to 196. Both end 50 points short of where they normally end.
  cell->setShowingDeleteConfirmation(true);
  EXPECT_TRUE(Near(cell->senderLabel()->frame(), gfx::Rect(w / 2, 0, w / 2 - 50, 27.2)));
  EXPECT_TRUE(Near(cell->titleLabel()->frame(), gfx::Rect(60, 27.2, w - 110, 27.2)));
  cell->setShowingDeleteConfirmation(false);
  // Hiding the button gives back the normal frames: the sender at 154 with width 153, the title
  // 246 wide.
  EXPECT_TRUE(Near(cell->senderLabel()->frame(), gfx::Rect(w / 2 + 1, 0, w / 2, 27.2)));
  EXPECT_TRUE(Near(cell->titleLabel()->frame(), gfx::Rect(60, 27.2, w - 60, 27.2)));

  // A frame left over from editing: revertCell puts the sender back whole, so its right-aligned
  // text ends where every other row's does.
  cell->senderLabel()->setFrame(gfx::Rect(100, 0, 120, 27.2));
  // revertCell sets the sender's frame from the cell's normal layout instead of keeping the frame
  // it was given.
  cell->revertCell();
  EXPECT_TRUE(Near(cell->senderLabel()->frame(), gfx::Rect(154, 0, 153, 27.2)));
}

// Makes real message cells that all carry the same sender text, so any row whose sender frame
// differs from the fresh one shows up in the checks.
class MessageCellSource : public RowsSource {
 public:
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&,
                                                                    const ui::IndexPath&) override {
    auto cell = MyMessageCell::create("m");
    cell->senderLabel()->setText("发件人:王明");
    made.push_back(cell);
    return cell;
  }
  std::vector<std::shared_ptr<MyMessageCell>> made;
};

TEST_F(MessageCellsTest, SenderLinesUpInEveryRowAfterEditingWithoutAnimation) {
  // Off screen the table changes editing without animation: the cells hear of it before their
  // content views have the new width.
  auto table = ui::TableView::create(gfx::Rect(0, 0, 320, 400));
  // The table is never added to the window, which is the off-screen case the comment above
  // describes.
  auto source = std::make_shared<MessageCellSource>();
  table->setDataSource(source);
  table->setDelegate(source);
  table->reloadData();
  table->layoutIfNeeded();
  ASSERT_FALSE(source->made.empty());
  MyMessageCell& cell = *source->made[0];
  const gfx::Rect fresh = cell.senderLabel()->frame();
  EXPECT_TRUE(Near(fresh, gfx::Rect(154, 0, 153, 27.2)));
  table->setEditing(true, false);
  table->layoutIfNeeded();
  const gfx::Rect editing = cell.senderLabel()->frame();
  // The sender's right edge is measured in the cell's own coordinates: its maxX plus the content
  // view's x offset must still equal the fresh right edge at 307.
  EXPECT_DOUBLE_EQ(editing.maxX() + cell.contentView()->frame().x(), fresh.maxX())
      << "the sender's right edge stays put while the marks show";
  table->setEditing(false, false);
  table->layoutIfNeeded();
  EXPECT_TRUE(Near(cell.senderLabel()->frame(), fresh));
  cell.revertCell();
  EXPECT_TRUE(Near(cell.senderLabel()->frame(), fresh));

  // A swipe's delete button and back: the same; while the button shows, neither line reaches
  // under it.
  table->toggleDeleteConfirmation(cell);
  table->layoutIfNeeded();
  ASSERT_NE(cell.deleteConfirmationButton(), nullptr);
  const double buttonX = cell.deleteConfirmationButton()->frame().x();
  for (ui::Label* label : {cell.senderLabel(), cell.titleLabel()}) {
    // Each line must end at or left of the delete button's x, and still keep more than 60 points
    // of width, so it is not simply shrunk to nothing.
    EXPECT_LE(cell.contentView()->frame().x() + label->frame().maxX(), buttonX) << label->text();
    EXPECT_GT(label->frame().width(), 60) << label->text();
  }
  table->toggleDeleteConfirmation(cell);
  table->layoutIfNeeded();
  EXPECT_TRUE(Near(cell.senderLabel()->frame(), fresh));
  EXPECT_TRUE(Near(cell.titleLabel()->frame(), gfx::Rect(60, 27.2, 246, 27.2)));
}

class SenderDelegate : public MessageSenderCellDelegate {
 public:
  void MessageSenderCellClicked(MessageSenderCell&, int action) override {
    actions.push_back(action);
  }
  std::vector<int> actions;
};

TEST_F(MessageCellsTest, SenderCellAreasAndActions) {
  auto cell = MessageSenderCell::create();
  cell->contentView()->setFrame(gfx::Rect(0, 0, 320, 44));
  // The frames checked below belong to this second cell, so they show the layout create() gives,
  // not one derived from the resized content view above.
  cell = MessageSenderCell::create();
  // The name, phone, SMS and contact areas run edge to edge: 3–55, 55–150, 150–215 and 215–320.
  EXPECT_EQ(cell->nameLabel()->frame().x(), 3);
  EXPECT_EQ(cell->nameLabel()->frame().maxX(), 55);
  EXPECT_EQ(cell->phoneBtn()->frame().x(), 55);
  EXPECT_EQ(cell->phoneBtn()->frame().maxX(), 150);
  EXPECT_EQ(cell->sendSMSBtn()->frame().x(), 150);
  EXPECT_EQ(cell->sendSMSBtn()->frame().maxX(), 215);
  EXPECT_EQ(cell->contactBtn()->frame().x(), 215);
  EXPECT_EQ(cell->contactBtn()->frame().maxX(), 320);
  cell->updateWithData("王明", "13800000001");
  EXPECT_EQ(cell->nameLabel()->text(), "王明");
  EXPECT_EQ(cell->phoneBtn()->title(ui::ControlState::Normal), "13800000001");

  // Presses with no delegate and with a base MessageSenderCellDelegate must not fail, and they add
  // nothing to the recording delegate's list.
  cell->phoneBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);  // no delegate
  auto silent = std::make_shared<MessageSenderCellDelegate>();
  cell->setDelegate(silent);
  cell->phoneBtn()->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  auto delegate = std::make_shared<SenderDelegate>();
  cell->setDelegate(delegate);
  for (ui::Button* b : {cell->phoneBtn(), cell->sendSMSBtn(), cell->contactBtn()})
    b->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  auto other = ui::Button::create(gfx::Rect(0, 0, 10, 10));
  other->setTag(4);
  // A button with tag 4 passed straight to ButtonAction adds no action: the list holds only 0, 1
  // and 2 from the three cell buttons.
  cell->ButtonAction(*other);
  EXPECT_EQ(delegate->actions, (std::vector<int>{0, 1, 2}));
}

class CardDelegate : public BrokerDetailDelegate {
 public:
  void brokerDetailWithActionID(BrokerDetail&, int action) override { actions.push_back(action); }
  std::vector<int> actions;
};

// Builds the card's input dictionary. Only the id, job and mobile vary; the name, office phone and
// address stay fixed so their fields can be checked.
Value Adviser(const std::string& id, const std::string& job, const std::string& mobile) {
  return Value(Dictionary{{"broker_name", Value("王明")},
                          {"broker_job", Value(job)},
                          {"broker_mphone", Value(mobile)},
                          {"broker_phone", Value("021-55550001")},
                          {"broker_address", Value("上海市浦东新区")},
                          {"broker_id", Value(id)},
                          {"broker_index", Value("0")}});
}

TEST_F(MessageCellsTest, AdviserCardFillsAndReports) {
  // The card is made by class name through Extend. Its default is the short layout, with the
  // message switch on.
  auto card = Extend::produceObject<BrokerDetail>("BrokerDetail");
  ASSERT_NE(card, nullptr);
  EXPECT_FALSE(card->isTallLayout());
  EXPECT_TRUE(card->switchMessage()->isOn());
  auto label = [&](int tag) {
    return dynamic_cast<ui::Label*>(card->readyView()->viewWithTag(tag))->text();
  };
  auto button = [&](int tag) {
    return dynamic_cast<ui::Button*>(card->readyView()->viewWithTag(tag));
  };
  card->updateBrokerDetailView(Adviser("9001", "投资顾问", "13800000001"));
  // The job is shown in brackets after the name. The next update shows that a one-character job is
  // dropped.
  EXPECT_EQ(label(10), "王明(投资顾问)");
  EXPECT_EQ(label(13), "上海市浦东新区");
  EXPECT_EQ(button(11)->title(ui::ControlState::Normal), "13800000001");
  EXPECT_EQ(button(12)->title(ui::ControlState::Normal), "021-55550001");
  EXPECT_EQ(card->readyView()->center(), card->bounds().center());
  card->updateBrokerDetailView(Adviser("9001", "顾", "1234"));
  EXPECT_EQ(label(10), "王明") << "a one-character job is left out";

  // The off list is a semicolon-separated string of ids. 9001 is in it, so its switch shows off.
  // 9003 is added through ToggleBrokerOnOff with true and shows on.
  SetOffMessageBrokers("9002;9001");
  ToggleBrokerOnOff("9003", true);
  card->updateBrokerDetailView(Adviser("9001", "", "1"));
  EXPECT_FALSE(card->switchMessage()->isOn());
  card->updateBrokerDetailView(Adviser("9003", "", "1"));
  EXPECT_TRUE(card->switchMessage()->isOn()) << "only in the working list";

  // No delegate: the marked actions still send removeBrokerDetail.
  card->updateBrokerDetailView(Adviser("9003", "", "1234"));
  button(11)->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  // With the mobile number "1234", pressing the phone button adds no removal request. The write
  // button does add one, even with no delegate set.
  EXPECT_EQ(card->removeRequests(), 0) << "a short number does nothing";
  button(BrokerDetail::kTagWrite)->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  EXPECT_EQ(card->removeRequests(), 1);

  auto delegate = std::make_shared<CardDelegate>();
  card->setBrokerDetailDelegate(delegate);
  card->updateBrokerDetailView(Adviser("9003", "", "13800000001"));
  for (int tag : {11, 12, BrokerDetail::kTagWrite, BrokerDetail::kTagAddContact,
                  BrokerDetail::kTagConversation, BrokerDetail::kTagClose})
    button(tag)->sendActionsForControlEvents(ui::ControlEvent::TouchUpInside);
  card->switchMessage()->setOn(false);
  card->switchMessage()->sendActionsForControlEvents(ui::ControlEvent::ValueChanged);
  // Seven controls are pressed but six actions are expected, in press order. The close button
  // sends no action; the switch's ValueChanged sends 6.
  EXPECT_EQ(delegate->actions, (std::vector<int>{3, 4, 2, 1, 5, 6}));
  // Five of those presses ask for removal: both phone buttons, write, add-contact and close. The
  // conversation button and the switch do not.
  EXPECT_EQ(card->removeRequests(), 1 + 5) << "calls, write, add and close";

  window->addSubview(card);
  const int before = card->removeRequests();
  gfx::Rect panel = card->readyView()->frame();
  // This tap lands 5 points in from the panel's left edge and 4 points above its bottom, inside
  // the panel, so no removal is asked for. The tap at (5, 5) is outside it.
  tap(panel.x() + 5, panel.maxY() - 4);
  EXPECT_EQ(card->removeRequests(), before) << "inside the panel";
  tap(5, 5);
  EXPECT_EQ(card->removeRequests(), before + 1) << "outside the panel";

  // At a 568-point screen height, both the iP5 loader and load() give the tall layout. TearDown
  // sets the height back to 480.
  ui::Screen::main().setHeight(568);
  auto tall = std::dynamic_pointer_cast<BrokerDetail>(Extend::defaultUsingXIB_iP5("BrokerDetail"));
  ASSERT_NE(tall, nullptr);
  EXPECT_TRUE(tall->isTallLayout());
  EXPECT_TRUE(BrokerDetail::load()->isTallLayout());
}

// Message rows for the pictures: unread, read and sent.
class MessageRows : public ui::TableViewDataSource, public ui::TableViewDelegate {
 public:
  int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 4; }
  // Cells are reused by identifier. revertCell on received rows resets frames a reused cell may
  // bring from an earlier state.
  std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(
      ui::TableView& table, const ui::IndexPath& path) override {
    auto cell = std::dynamic_pointer_cast<MyMessageCell>(
        table.dequeueReusableCellWithIdentifier("info-cell-identifier"));
    if (!cell) cell = MyMessageCell::create("info-cell-identifier");
    static const char* kTitles[] = {"今日策略", "欢迎使用", "市场早报", "回复：仓位"};
    // The date's day counts down with the row, so each of the four rows shows a different time.
    cell->dateLabel()->setText("2026-12-0" + std::to_string(7 - path.row) + " 08:30:00");
    cell->titleLabel()->setText(kTitles[path.row]);
    // Rows 0–2 are received messages, and only row 0 is unread. Row 3 shows a recipient and the
    // sent mark.
    if (path.row < 3) {
      cell->senderLabel()->setText(path.row == 1 ? "发件人:李华" : "发件人:王明");
      cell->setMessageUnread(path.row == 0);
      cell->revertCell();
    } else {
      cell->senderLabel()->setText("收件人:王明");
      cell->setMessageSended();
    }
    return cell;
  }
  double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override {
    return MyMessageCell::kRowHeight;
  }
};

TEST_F(MessageCellsTest, PicturesOfTheListAndTheCard) {
  auto table = ui::TableView::create(gfx::Rect(0, 0, 320, 367));
  auto rows = std::make_shared<MessageRows>();
  table->setDataSource(rows);
  table->setDelegate(rows);
  window->addSubview(table);
  table->reloadData();
  drain();
  // The pictures are written under the build directory, and the folder is created first so
  // writePng has somewhere to write.
  const std::string folder = std::string(VERDAN_BINARY_DIR) + "/message-shots";
  ASSERT_TRUE(foundation::makeDirectories(folder));
  EXPECT_TRUE(ui::snapshotView(*table).writePng(folder + "/message-list.png"));

  auto card = BrokerDetail::load();
  card->updateBrokerDetailView(Adviser("9001", "投资顾问", "13800000001"));
  table->addSubview(card);
  drain();
  // Lays out the card and every view below it before the snapshot, so the picture shows laid-out
  // frames.
  std::function<void(ui::View&)> layOut = [&](ui::View& view) {
    view.layoutIfNeeded();
    for (auto& sub : view.subviews()) layOut(*sub);
  };
  layOut(*card);
  EXPECT_TRUE(ui::snapshotView(*table).writePng(folder + "/adviser-card.png"));
}

}  // namespace
