/*
 * Tests the per-user message store, which reads each user's received and sent message lists from
 * property-list files in the documents folder, keeps them in memory and reports changes to the
 * screen that owns it. Most tests write fixture files with writeList, log a user in through
 * sessiontest, call initMessageFromFile, and then check the store's arrays, the RecordingOwner's
 * counters, user defaults and the files read back from disk. Notifications posted on the default
 * NotificationCenter save sent messages and mark messages read. Every file lives in the temporary
 * documents folder that MessagingTest::SetUp creates for each test.
 */
#include <fstream>

#include "messaging/MessageDateFormatter.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "tests/messaging/MessagingTestSupport.h"
#include "tests/SessionSupport.h"

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;
using messagingtest::PeopleTable;

namespace {

// Records what the store asks of its screen.
class RecordingOwner : public MessageStoreOwner {
 public:
  // Returned as the selected menu item. With the default 2, showIndexArray lists every position.
  // With 1 it lists only the unread positions. With 3, a saved sent message reloads the table.
  int item = 2;
  // Each counter is bumped by its callback, so tests compare a value taken before an action with
  // the value after it.
  int brokerUpdates = 0;
  int countUpdates = 0;
  int shownUpdates = 0;
  int tableReloads = 0;
  int brokerReloads = 0;
  // The indices passed to selectBrokerRow, in call order.
  std::vector<int> selectedRows;
  int selectedMenuItem() const override { return item; }
  void updateAllList_BrokerAccount() override { ++brokerUpdates; }
  void unreadCountChanged() override { ++countUpdates; }
  void showingMessageListUpdated() override { ++shownUpdates; }
  void reloadMessageTable() override { ++tableReloads; }
  void reloadBrokerListTableView() override { ++brokerReloads; }
  void selectBrokerRow(int index) override { selectedRows.push_back(index); }
};

// Builds one received message. Title and content come from the id, so id 3 gives "t3" and "c3".
// brokerID and sender both carry `from`. unread defaults to 1.
Value Message(int64_t id, const std::string& from, int unread = 1,
              const std::string& date = "2026-12-01 09:00:00") {
  return Value(Dictionary{{"id", Value(id)},
                          {"unread", Value(unread)},
                          {"title", Value("t" + std::to_string(id))},
                          {"date", Value(date)},
                          {"brokerID", Value(from)},
                          {"sender", Value(from)},
                          {"content", Value("c" + std::to_string(id))}});
}

// Builds one sent message. `to` goes into both receiver keys, and a list such as "x;z" names two
// receivers.
Value Sent(const std::string& to, const std::string& date, const std::string& needUpdate = "") {
  Dictionary d{{"sendMessageKey_recivers", Value(to)},
               {"sendMessageKey_showRecivers", Value(to)},
               {"sendMessageKey_date", Value(date)},
               {"sendMessageKey_title", Value("s")},
               {"sendMessageKey_content", Value("body")}};
  // The needUpdate key is left out entirely when no value is given.
  if (!needUpdate.empty()) d.set("sendMessageKey_needUpdate", Value(needUpdate));
  return Value(std::move(d));
}

class MessageStoreTest : public messagingtest::MessagingTest {
 protected:
  // Resolves the name under the documents folder that SetUp points at a fresh temporary directory.
  std::string path(const std::string& name) { return foundation::documentsPath(name); }
  Array readList(const std::string& name) {
    // Takes the parsed value as an array, so the test sees the list the store saved.
    auto r = foundation::PropertyList::readFile(path(name));
    return r.value.asArray();
  }
  void writeList(const std::string& name, const Array& list) {
    ASSERT_TRUE(foundation::PropertyList::writeFile(path(name), Value(list)));
  }
};

// Mailbox A holds two received messages (one unread) and one sent message. Mailbox B holds one
// received message and no sent file.
TEST_F(MessageStoreTest, LoadsPerUserAndReloadsOnlyOnUserChange) {
  writeList("myMessageOV_A.plist", {Message(5, "9001"), Message(4, "9001", 0)});
  writeList("myMessageOV_A_sendMessage.plist", {Sent("9001", "2026-12-01 10:00:00")});
  writeList("myMessageOV_B.plist", {Message(9, "9002")});
  RecordingOwner owner;
  MyMessageStore store(&owner);

  sessiontest::AcceptedLogin("A", "p");
  store.initMessageFromFile();
  EXPECT_EQ(store.totalMessages().size(), 2u);
  EXPECT_EQ(store.sentMessages().size(), 1u);
  EXPECT_EQ(GetSentMessageCount(), 1u);
  // Item 2 shows every position.
  EXPECT_EQ(store.showIndexArray(), (std::vector<int>{0, 1}));
  // Message 4 was written with unread 0, so only message 5 counts.
  EXPECT_EQ(store.unreadCount(), 1);
  EXPECT_EQ(store.messageFileName(), "myMessageOV_A.plist");
  EXPECT_EQ(store.sendMessageFileName(), "myMessageOV_A_sendMessage.plist");
  EXPECT_EQ(foundation::UserDefaults::standard().string("A-startID"), "5")
      << "a missing start id is seeded from the newest message";

  // The list is emptied only in memory. If a second load with the same user read the file again,
  // the list would be refilled.
  store.totalMessages().clear();  // in memory only: a second load must not read the file
  int brokerUpdates = owner.brokerUpdates;
  store.initMessageFromFile();
  EXPECT_TRUE(store.totalMessages().empty());
  EXPECT_EQ(owner.brokerUpdates, brokerUpdates + 1) << "the directory copies are refreshed";

  // A different user makes the store read B's files. B has no sent file, so the sent list is
  // empty.
  sessiontest::AcceptedLogin("B", "p");
  store.initMessageFromFile();
  ASSERT_EQ(store.totalMessages().size(), 1u);
  EXPECT_EQ(store.totalMessages()[0]["id"].toInt(), 9);
  EXPECT_TRUE(store.sentMessages().empty());

  sessiontest::AcceptedLogin("A", "p");
  store.initMessageFromFile();
  EXPECT_EQ(store.totalMessages().size(), 2u) << "A's files are read again";

  // A guest gets files named "guest". Adding a message is refused, no guest file is written, and
  // A's file keeps both messages.
  sessiontest::NoLogin();
  store.initMessageFromFile();
  EXPECT_TRUE(store.totalMessages().empty()) << "a guest sees nothing";
  EXPECT_TRUE(store.showIndexArray().empty());
  EXPECT_EQ(store.sysMessageFileName(), "myMessageOV_guest.plist");
  EXPECT_FALSE(store.addNewMessage(Message(1, "9001")));
  EXPECT_FALSE(std::filesystem::exists(path("myMessageOV_guest.plist")));
  EXPECT_EQ(readList("myMessageOV_A.plist").size(), 2u);
}

// Unread flags alternate 0, 1, 0, 1 over ids 7 to 4, so item 1 shows positions 1 and 3 (ids 6 and
// 4). A stored start id of "0" is treated like a missing one and is seeded with the newest id, 7.
TEST_F(MessageStoreTest, StartIdOfZeroIsSeededAndUnreadItemShowsUnreadPositions) {
  writeList("myMessageOV_A.plist", {Message(7, "1", 0), Message(6, "1", 1), Message(5, "1", 0),
                                    Message(4, "1", 1)});
  foundation::UserDefaults::standard().set("A-startID", Value("0"));
  RecordingOwner owner;
  owner.item = 1;
  MyMessageStore store(&owner);
  sessiontest::AcceptedLogin("A", "p");
  store.initMessageFromFile();
  EXPECT_EQ(store.showIndexArray(), (std::vector<int>{1, 3}));
  EXPECT_EQ(store.unreadCount(), 2);
  EXPECT_EQ(foundation::UserDefaults::standard().string("A-startID"), "7");
  foundation::UserDefaults::standard().set("A-startID", Value("3"));
  // Resetting the shared session makes the next load for the same user read again, so the start-id
  // logic runs a second time.
  MessagingSession::shared().reset();
  store.initMessageFromFile();
  EXPECT_EQ(foundation::UserDefaults::standard().string("A-startID"), "3")
      << "a set start id is kept";
}

// The received file holds ids 1000 down to 1, newest first. The sent file holds 999 copies of one
// message.
TEST_F(MessageStoreTest, CapsKeepNewestAndSameIdIsStoredOnce) {
  Array many;
  for (int i = 1000; i >= 1; --i) many.push_back(Message(i, "1"));
  writeList("myMessageOV_A.plist", many);
  Array sent(999, Sent("9", "2026-11-01 10:00:00"));
  writeList("myMessageOV_A_sendMessage.plist", sent);
  RecordingOwner owner;
  MyMessageStore store(&owner);
  sessiontest::AcceptedLogin("A", "p");
  store.initMessageFromFile();
  ASSERT_EQ(store.totalMessages().size(), 1000u);
  // The new id 1001 goes to the front and the oldest, id 1, is dropped, so the list stays at 1000
  // and ends at id 2.
  EXPECT_TRUE(store.addNewMessage(Message(1001, "1")));
  EXPECT_EQ(store.totalMessages().size(), 1000u);
  EXPECT_EQ(store.totalMessages().front()["id"].toInt(), 1001);
  EXPECT_EQ(store.totalMessages().back()["id"].toInt(), 2) << "the oldest is pushed out";
  // The duplicate is accepted (true) but not inserted: position 1 still holds 1000.
  EXPECT_TRUE(store.addNewMessage(Message(1001, "1")));
  EXPECT_EQ(store.totalMessages()[1]["id"].toInt(), 1000) << "a held id is not stored again";
  Array onDisk = readList("myMessageOV_A.plist");
  EXPECT_EQ(onDisk.size(), 1000u);
  // An empty value and a non-dictionary value are both refused.
  EXPECT_FALSE(store.addNewMessage(Value()));
  EXPECT_FALSE(store.addNewMessage(Value("text")));

  // Three posts would bring 999 to 1002. The cap keeps 1000 in memory, in the file and in
  // GetSentMessageCount.
  for (int i = 0; i < 3; ++i) {
    foundation::NotificationCenter::defaultCenter().post(
        "notification_saveSendMessage", nullptr, Sent("9", "2026-12-01 10:00:00"));
  }
  EXPECT_EQ(store.sentMessages().size(), 1000u);
  EXPECT_EQ(readList("myMessageOV_A_sendMessage.plist").size(), 1000u);
  EXPECT_EQ(GetSentMessageCount(), 1000u);
}

// Two of the three messages come from "x" (ids 3 and 1). One comes from "y" (id 2).
TEST_F(MessageStoreTest, ReadMarksAndNotifications) {
  writeList("myMessageOV_A.plist", {Message(3, "x"), Message(2, "y"), Message(1, "x")});
  RecordingOwner owner;
  MyMessageStore store(&owner);
  sessiontest::AcceptedLogin("A", "p");
  store.initMessageFromFile();
  // The file's modification time, used to show that a null argument leaves the received file
  // untouched.
  auto stamp = std::filesystem::last_write_time(path("myMessageOV_A.plist"));

  store.changeAllToRead(Value());
  EXPECT_FALSE(std::filesystem::exists(path("myMessageOV_A_sendMessage.plist")))
      << "nil writes nothing";
  EXPECT_EQ(std::filesystem::last_write_time(path("myMessageOV_A.plist")), stamp);
  // Marking x's messages read clears ids 3 and 1 on disk. Only y's id 2 stays unread, so the count
  // drops to 1.
  foundation::NotificationCenter::defaultCenter().post("notification_allToRead", nullptr,
                                                       Value("x"));
  EXPECT_EQ(store.unreadCount(), 1);
  Array disk = readList("myMessageOV_A.plist");
  EXPECT_EQ(disk[0]["unread"].toInt(), 0);
  EXPECT_EQ(disk[1]["unread"].toInt(), 1);
  EXPECT_EQ(disk[2]["unread"].toInt(), 0);

  // Neither a remove post nor a non-dictionary sent post may change the received list or add a
  // sent record.
  Array before = store.totalMessages();
  foundation::NotificationCenter::defaultCenter().post("notification_removeSaveMessage");
  foundation::NotificationCenter::defaultCenter().post("notification_saveSendMessage", nullptr,
                                                       Value("not a dictionary"));
  EXPECT_EQ(store.totalMessages(), before);
  EXPECT_TRUE(store.sentMessages().empty());

  // A staff table with x named 甲 and y named 乙, so the broker list built from it has both
  // advisers.
  MDBF staff;
  PeopleTable(staff, {{"x", "甲", "J", 1}, {"y", "乙", "Y", 1}});
  LoadStaffTable(staff);
  store.brokerListArray() = BuildBrokerList();
  std::vector<Value> updates;
  // Collects each notification_update payload. The observer is removed before the checks so that
  // later posts cannot add entries.
  auto id = foundation::NotificationCenter::defaultCenter().addObserver(
      this, "notification_update",
      [&](const foundation::Notification& n) { updates.push_back(n.userInfo); });
  owner.item = 3;
  int reloads = owner.tableReloads;
  // A message to x and z flagged for x: with item 3 it reloads the table once, posts one update
  // for x's exchange and selects broker row 0.
  foundation::NotificationCenter::defaultCenter().post(
      "notification_saveSendMessage", nullptr, Sent("x;z", "2026-12-02 10:00:00", "x"));
  foundation::NotificationCenter::defaultCenter().removeObserver(id);
  EXPECT_EQ(owner.tableReloads, reloads + 1) << "item 3 reloads the table";
  ASSERT_EQ(updates.size(), 1u);
  ASSERT_EQ(owner.selectedRows, (std::vector<int>{0}));
  // Received rows have type "0" and content made of the date, a newline and the text. The sent row
  // has type "1" and the staff name 甲.
  const Array& rows = updates[0].asArray();
  ASSERT_EQ(rows.size(), 3u) << "two received from x, then the sent one";
  EXPECT_EQ(rows[0]["communion_type"].toString(), "0");
  EXPECT_EQ(rows[0]["comunion_content"].toString(), "2026-12-01 09:00:00\nc3");
  EXPECT_EQ(rows[1]["communion_index"].toString(), "2");
  EXPECT_EQ(rows[1]["communion_allindex"].toString(), "3");
  EXPECT_EQ(rows[2]["communion_type"].toString(), "1");
  EXPECT_EQ(rows[2]["communion_brokerName"].toString(), "甲");
  EXPECT_EQ(readList("myMessageOV_A_sendMessage.plist").size(), 1u);
}

TEST_F(MessageStoreTest, AdviserRowsOrderNewestExchangeFirstThenById) {
  // Adviser b has two messages: id 3 unread, dated 12-03, and id 1 read, with an unparseable date.
  // Adviser c has id 2, dated 11-01. The sent message to c and a is the newest, dated 12-05.
  writeList("myMessageOV_A.plist",
            {Message(3, "b", 1, "2026-12-03 08:00:00"), Message(2, "c", 0, "2026-11-01 08:00:00"),
             Message(1, "b", 0, "garbage")});
  writeList("myMessageOV_A_sendMessage.plist", {Sent("c;a", "2026-12-05 08:00:00")});
  MDBF staff;
  PeopleTable(staff, {{"e", "E", "E", 1}, {"d", "D", "D", 1}, {"c", "C", "C", 1},
                            {"b", "B", "B", 1}, {"a", "A", "A", 1}});
  LoadStaffTable(staff);
  RecordingOwner owner;
  MyMessageStore store(&owner);
  sessiontest::AcceptedLogin("A", "p");
  store.initMessageFromFile();
  store.brokerListArray() = BuildBrokerList();
  // Sorts and annotates the store's copy of the broker list and reloads the owner's broker table
  // once.
  store.initBrokerListArray_NoBroker();
  EXPECT_EQ(owner.brokerReloads, 1);
  std::vector<std::string> order;
  for (const auto& row : store.brokerListArray()) order.push_back(row["broker_id"].toString());
  // a and c share the newest date (the sent message); b next; d and e have none.
  EXPECT_EQ((std::vector<std::string>(order.begin() + 2, order.end())),
            (std::vector<std::string>{"b", "d", "e"}));
  // b's counts: 2 messages, 1 unread, with LASTDATE taken from id 3. Adviser e has no messages, so
  // its row has TOTAL "0" and no LASTDATE key.
  const Value& b = store.brokerListArray()[2];
  EXPECT_EQ(b["TOTAL"].toString(), "2");
  EXPECT_EQ(b["UNREAD"].toString(), "1");
  EXPECT_EQ(b["LASTDATE"].toString(), "2026-12-03 08:00:00");
  const Value& e = store.brokerListArray()[4];
  EXPECT_EQ(e["TOTAL"].toString(), "0");
  EXPECT_FALSE(e.asDictionary().contains("LASTDATE"));
  // The directory still yields its own five rows in its own order; the store's sorting changed
  // only its copy.
  EXPECT_EQ(BuildBrokerList().size(), 5u);
  EXPECT_EQ(BuildBrokerList()[2]["broker_id"].toString(), "b") << "kept as the directory's rows";

  Dictionary summary;
  // An unknown broker name gives no result and leaves the summary empty.
  auto none = store.getAllMessageWithIndex(Value(Dictionary{{"broker_name", Value("x")}}), &summary);
  EXPECT_FALSE(none);
  EXPECT_TRUE(summary.empty());
  // Row 0 is a or c. Its list is empty, but the summary's LASTDATE is the 12-05 sent date.
  auto withSummary = store.getAllMessageWithIndex(store.brokerListArray()[0], &summary);
  ASSERT_TRUE(withSummary);
  EXPECT_TRUE(withSummary->empty());
  EXPECT_EQ(summary.get("LASTDATE").toString(), "2026-12-05 08:00:00")
      << "a message to two advisers counts for both";
}

// 30 December 2024 falls in ISO week 1 of 2025, so a week-based year would print 2025. The
// formatter must write the calendar year, 2024.
TEST_F(MessageStoreTest, CalendarYearAtTheTurnOfTheYear) {
  foundation::DateComponents c;
  c.year = 2024;
  c.month = 12;
  c.day = 30;
  c.hour = 9;
  // The components are read in local time, which SetUp fixes to Asia/Shanghai, so the round trip
  // gives back the same seconds.
  foundation::Date date = foundation::dateFromLocalComponents(c);
  EXPECT_EQ(MessageDateFormatter::format(date), "2024-12-30 09:00:00");
  auto back = MessageDateFormatter::parse("2024-12-30 09:00:00");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->secondsSince1970, date.secondsSince1970);
  // Text that is not in "yyyy-MM-dd HH:mm:ss" form gives an empty result.
  EXPECT_FALSE(MessageDateFormatter::parse("yesterday"));
}

TEST_F(MessageStoreTest, DamagedFilesAndFailedSaves) {
  {
    // Truncated XML, so the received file cannot be parsed.
    std::ofstream damaged(path("myMessageOV_A.plist"));
    damaged << "<?xml version=\"1.0\"?><plist><array><dict><key>id";
  }
  writeList("myMessageOV_A_sendMessage.plist", {Sent("9", "2026-12-01 10:00:00")});
  std::string sentBefore;
  foundation::readWholeFile(path("myMessageOV_A_sendMessage.plist"), sentBefore);
  RecordingOwner owner;
  MyMessageStore store(&owner);
  sessiontest::AcceptedLogin("A", "p");
  // The damaged received file loads as empty while the sent file still loads, and the sent file's
  // bytes stay the same.
  store.initMessageFromFile();
  EXPECT_TRUE(store.totalMessages().empty());
  EXPECT_EQ(store.sentMessages().size(), 1u);
  std::string sentAfter;
  foundation::readWholeFile(path("myMessageOV_A_sendMessage.plist"), sentAfter);
  EXPECT_EQ(sentAfter, sentBefore) << "loading leaves the sent file alone";

  ASSERT_TRUE(store.addNewMessage(Message(1, "9")));
  // Injects ENOSPC at the sync step of the atomic write, so the next save fails and addNewMessage
  // returns false.
  foundation::setAtomicWriteFault(foundation::AtomicWriteStep::Sync, ENOSPC);
  EXPECT_FALSE(store.addNewMessage(Message(2, "9"))) << "a failed save is reported";
  foundation::setAtomicWriteFault(foundation::AtomicWriteStep::None, 0);
  Array disk = readList("myMessageOV_A.plist");
  ASSERT_EQ(disk.size(), 1u) << "the old file is kept";
  // With the fault cleared, adding id 2 again succeeds. The file then holds exactly ids 2 and 1,
  // newest first.
  EXPECT_TRUE(store.addNewMessage(Message(2, "9"))) << "fetched again, stored once";
  disk = readList("myMessageOV_A.plist");
  ASSERT_EQ(disk.size(), 2u);
  EXPECT_EQ(disk[0]["id"].toInt(), 2);
  EXPECT_EQ(disk[1]["id"].toInt(), 1);
}

TEST_F(MessageStoreTest, UserNamesStayInsideTheDocumentsFolder) {
  // Received files are named "myMessageOV_" + user + ".plist", and sent files add "_sendMessage"
  // before the extension.
  EXPECT_EQ(ReceivedMessageFileName("alice"), "myMessageOV_alice.plist");
  EXPECT_EQ(SentMessageFileName("13800000000"), "myMessageOV_13800000000_sendMessage.plist");
  RecordingOwner owner;
  MyMessageStore store(&owner);
  // A user name containing "/" and ".." must still give a file name without a slash, inside the
  // documents folder, and nothing two levels above it.
  sessiontest::AcceptedLogin("a/../../x", "p");
  store.initMessageFromFile();
  ASSERT_TRUE(store.addNewMessage(Message(1, "9")));
  EXPECT_EQ(store.messageFileName().find('/'), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(path(store.messageFileName())));
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(documents_) / ".." / ".." / "x.plist"));
}

// Two stores with two owners. The second owner shows only unread messages (item 1).
TEST_F(MessageStoreTest, TwoCentresShareOneStore) {
  writeList("myMessageOV_A.plist", {Message(2, "9", 1), Message(1, "9", 0)});
  RecordingOwner tab;
  RecordingOwner more;
  more.item = 1;
  MyMessageStore tabStore(&tab);
  sessiontest::AcceptedLogin("A", "p");
  tabStore.initMessageFromFile();
  MyMessageStore moreStore(&more);
  moreStore.initMessageFromFile();
  // Only message 2 is unread, at position 0.
  EXPECT_EQ(moreStore.showIndexArray(), (std::vector<int>{0})) << "built from the shared arrays";

  int reloads = more.tableReloads;
  // Adding through one store updates the other: message 3 goes to the front, so the unread
  // positions become 0 and 1, and the second owner's table is reloaded.
  ASSERT_TRUE(tabStore.addNewMessage(Message(3, "9", 1)));
  EXPECT_EQ(moreStore.showIndexArray(), (std::vector<int>{0, 1}));
  EXPECT_EQ(moreStore.unreadCount(), 2);
  EXPECT_GT(more.tableReloads, reloads) << "the other centre is told";
  ASSERT_TRUE(moreStore.addNewMessage(Message(4, "9", 1)));
  EXPECT_EQ(tabStore.totalMessages().size(), 4u);
  EXPECT_EQ(tabStore.showIndexArray().size(), 4u);

  // Both stores observe this post, yet the sent record is stored once and the received file still
  // holds all four messages.
  foundation::NotificationCenter::defaultCenter().post(
      "notification_saveSendMessage", nullptr, Sent("9", "2026-12-01 10:00:00"));
  EXPECT_EQ(tabStore.sentMessages().size(), 1u) << "stored once for two centres";
  Array disk = readList("myMessageOV_A.plist");
  EXPECT_EQ(disk.size(), 4u) << "neither centre saved its own copy over the other's";
}

}  // namespace
