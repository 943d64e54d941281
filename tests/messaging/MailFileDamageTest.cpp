// A mail file that does not read whole: what is whole in it is shown, the file is never written
// over with less unless a copy is kept aside, and what the server still holds comes back.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/StoredRecords.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"
#include "tests/SessionSupport.h"
#include "tests/messaging/MessagingTestSupport.h"

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;

namespace {

// Builds a received message that is unread and dated; its content holds "<&>" so that writing it
// as XML needs escaping and reading it back shows whether the escaping held.
Value Mail(int64_t id) {
  return Value(Dictionary{{"id", Value(id)},
                          {"unread", Value(1)},
                          {"title", Value("标题" + std::to_string(id))},
                          {"date", Value("2026-12-01 09:00:00")},
                          {"brokerID", Value("9001")},
                          {"sender", Value("投顾")},
                          {"content", Value("正文 <&> " + std::to_string(id))}});
}

Value SentMail(const std::string& title) {
  return Value(Dictionary{{"sendMessageKey_recivers", Value("9001")},
                          {"sendMessageKey_showRecivers", Value("投顾")},
                          {"sendMessageKey_date", Value("2026-12-07 10:00:00")},
                          {"sendMessageKey_title", Value(title)},
                          {"sendMessageKey_content", Value("仓位")}});
}

// Serializes the list as an XML property list; a failure is recorded against the test, but
// whatever `out` holds is still returned.
std::string Xml(const Array& list) {
  std::string out;
  EXPECT_TRUE(
      foundation::PropertyList::serialize(Value(list), foundation::PropertyListFormat::Xml, out));
  return out;
}

// The list cut in the middle of its last record.
std::string CutInLast(const Array& list) {
  // Keeps the text up to 40 bytes past the last "<dict>", so every record but the last stays whole
  // and the last one ends mid-way.
  const std::string whole = Xml(list);
  return whole.substr(0, whole.rfind("<dict>") + 40);
}

std::string Utf16(const std::string& utf8) {
  // Writes a little-endian byte-order mark, then each UTF-16 unit with its low byte first: "A"
  // (U+0041) becomes 0x41 0x00.
  std::string out = "\xFF\xFE";
  for (char16_t u : foundation::utf8ToUtf16(utf8)) {
    out += static_cast<char>(u & 0xFF);
    out += static_cast<char>(u >> 8);
  }
  return out;
}

std::string Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream all;
  all << in.rdbuf();
  return all.str();
}

void Put(const std::string& path, const std::string& bytes) {
  // The temporary stream truncates the file and flushes when the statement ends, so the bytes are
  // on disk before the next line reads them.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Returns the ids in list order, so comparing two results also checks the order.
std::vector<int64_t> Ids(const Array& list) {
  std::vector<int64_t> ids;
  for (const Value& m : list) ids.push_back(m["id"].toInt());
  return ids;
}

class MailFileDamageTest : public messagingtest::MessagingTest {
 protected:
  std::string path(const std::string& name) { return foundation::documentsPath(name); }
};

TEST_F(MailFileDamageTest, WhatReadsWholeIsShownAndNothingOfTheFileIsLost) {
  Array many;
  // Ids 2200 down to 1001 give 1200 records, newest first; the check further on expects loading to
  // cut these to kMaxStoredMessages.
  for (int64_t id = 2200; id > 1000; --id) many.push_back(Mail(id));
  const struct {
    const char* what;
    std::string bytes;  // "" with folder: a folder in the file's place
    bool folder;
    std::vector<int64_t> shown;
  } cases[] = {
      {"cut", CutInLast({Mail(1003), Mail(1002)}), false, {1003}},
      {"garbage", "\x01\x02 not a list \xff\xfe", false, {}},
      {"empty", "", false, {}},
      {"UTF-16", Utf16(Xml({Mail(1003), Mail(1002)})), false, {1003, 1002}},
      {"over-long", Xml(many), false, {}},
      {"folder", "", true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Resets the shared session before each case so messages held in memory from the previous case
    // cannot appear as loaded.
    MessagingSession::shared().reset();
    const std::string file = path(ReceivedMessageFileName("A"));
    std::filesystem::remove_all(file);
    // Removes the file and any copies set aside earlier, so each case counts only the copy it
    // makes itself.
    for (const std::string& copy : StoredFileCopiesAside(file)) std::filesystem::remove_all(copy);
    if (c.folder) {
      // Makes a folder with an entry inside it in the file's place, so the path exists but cannot
      // be read as a file.
      std::filesystem::create_directories(file + "/x");
    } else {
      Put(file, c.bytes);
    }
    foundation::UserDefaults::standard().set(StartIdKey("A"), Value("1003"));
    sessiontest::AcceptedLogin("A", "p");
    MyMessageStore store(nullptr);
    store.initMessageFromFile();
    std::vector<int64_t> shown = Ids(store.totalMessages());
    if (std::string(c.what) == "over-long") {
      ASSERT_EQ(shown.size(), kMaxStoredMessages);
      EXPECT_EQ(shown.front(), 2200) << "the newest are kept";
    } else {
      EXPECT_EQ(shown, c.shown);
    }
    // The start id was set to 1003 above; after a damaged load it must read 0, so that the server
    // sends its mail from the beginning.
    EXPECT_EQ(store.listStartId("A"), 0) << "the server is asked from the start";
    if (!c.folder) EXPECT_EQ(Bytes(file), c.bytes) << "loading writes nothing";

    // The server's mail comes back beside what was read, each once, newest first.
    const bool overLong = std::string(c.what) == "over-long";
    // The messages are added as 1000, 1003, 1002 but are expected as 1003, 1002, 1000: the list is
    // ordered newest first, and 1003, already read in the "cut" case, appears only once.
    std::vector<int64_t> expected = {1003, 1002, 1000};
    if (overLong) {
      EXPECT_TRUE(store.addNewMessage(Mail(2201)));
      expected = shown;
      expected.pop_back();
      // The list is already at its limit, so 2201 goes in first and the oldest record read from
      // the file drops off the end.
      expected.insert(expected.begin(), 2201);
    } else {
      EXPECT_TRUE(store.addNewMessage(Mail(1000)));
      EXPECT_TRUE(store.addNewMessage(Mail(1003)));
      EXPECT_TRUE(store.addNewMessage(Mail(1002)));
    }
    EXPECT_NE(store.listStartId("A"), 0) << "later lists start where this one ended";
    const auto copies = StoredFileCopiesAside(file);
    // The first write after a damaged load sets the original bytes aside. The folder case has no
    // bytes to compare, so only its count is checked.
    ASSERT_EQ(copies.size(), 1u) << "the damaged file is kept aside once";
    if (!c.folder) EXPECT_EQ(Bytes(copies[0]), c.bytes);
    EXPECT_EQ(Ids(store.totalMessages()), expected);
    // Read back whole from the file now.
    MessagingSession::shared().reset();
    // Loading again from the newly written file must show the same list, and the count of copies
    // set aside must stay at one.
    store.initMessageFromFile();
    EXPECT_EQ(Ids(store.totalMessages()), expected);
    EXPECT_NE(store.listStartId("A"), 0);
    EXPECT_EQ(StoredFileCopiesAside(file).size(), 1u);
  }
  // Forgetting the user must also remove the copies of the user's damaged file.
  ForgetStoredMessages("A");
  EXPECT_TRUE(StoredFileCopiesAside(path(ReceivedMessageFileName("A"))).empty())
      << "a forgotten user's damaged copies go too";
}

TEST_F(MailFileDamageTest, SentMailReadInPartIsKeptAsideAndAControlCharacterNeverSpoilsTheFile) {
  const std::string file = path(SentMessageFileName("A"));
  // The record "一" stays whole and "二" is cut, so only "一" loads.
  const std::string cut = CutInLast({SentMail("一"), SentMail("二")});
  Put(file, cut);
  sessiontest::AcceptedLogin("A", "p");
  MyMessageStore store(nullptr);
  store.initMessageFromFile();
  ASSERT_EQ(store.sentMessages().size(), 1u);
  EXPECT_EQ(store.sentMessages()[0]["sendMessageKey_title"].toString(), "一");
  EXPECT_EQ(GetSentMessageCount(), 1u);

  // A subject typed with control characters: stored without them, and the file stays XML that
  // any reader takes.
  foundation::NotificationCenter::defaultCenter().post("notification_saveSendMessage", nullptr,
                                                       SentMail("主\x01题\x1b[0m\t!"));
  // The store picks up the posted notification and puts the new mail first, at index 0.
  ASSERT_EQ(store.sentMessages().size(), 2u);
  // Only the bytes 0x01 and 0x1b are dropped; "[0m" stays because only the escape byte is a
  // control character, and the tab stays too.
  EXPECT_EQ(store.sentMessages()[0]["sendMessageKey_title"].toString(), "主题[0m\t!");
  // Every byte of UTF-8 text outside ASCII is 0x80 or above, so this checks only for control
  // characters in the written file.
  for (unsigned char b : Bytes(file)) EXPECT_TRUE(b >= 0x20 || b == '\t' || b == '\n' || b == '\r');
  auto back = foundation::PropertyList::readFile(file);
  ASSERT_TRUE(back.ok());
  EXPECT_EQ(back.value.asArray(), store.sentMessages()) << "reads back as held";
  ASSERT_EQ(StoredFileCopiesAside(file).size(), 1u);
  EXPECT_EQ(Bytes(StoredFileCopiesAside(file)[0]), cut);
}

// Against the test server: a user's received-mail file cut in half, one message still whole in
// it, and the start id of the newest. At start the whole one is shown, the rest comes back from
// the server, and the damaged file is kept aside.
class MailFileDamageAtStartTest : public messagingtest::MessageCentreTest {};

TEST_F(MailFileDamageAtStartTest, ACutMailFileBringsTheServersMailBack) {
  const std::string file = foundation::documentsPath(ReceivedMessageFileName("zhang"));
  const std::string cut = CutInLast({Mail(1003), Mail(1002)});
  Put(file, cut);
  // Stores a start id and synchronizes it, so the application opened next reads it from the
  // defaults.
  foundation::UserDefaults::standard().set(StartIdKey("zhang"), Value("1003"));
  foundation::UserDefaults::standard().synchronize();
  MyMessage* centre = OpenCentreTab("zhang", 4, false);
  ASSERT_NE(centre, nullptr);
  // 1003 comes from the file, and 1002, 1001 and 1000 come back from the server.
  EXPECT_EQ(Ids(centre->store().totalMessages()), (std::vector<int64_t>{1003, 1002, 1001, 1000}));
  EXPECT_EQ(centre->store().totalMessages()[0]["title"].toString(), "标题1003")
      << "the message read whole is the one read";
  // All four count as unread, since every record built by Mail has unread set to 1.
  EXPECT_EQ(centre->store().allUnreadCount(), 4);
  ASSERT_EQ(StoredFileCopiesAside(file).size(), 1u);
  EXPECT_EQ(Bytes(StoredFileCopiesAside(file)[0]), cut);
  auto onDisk = foundation::PropertyList::readFile(file);
  ASSERT_TRUE(onDisk.ok());
  // The file has been rewritten whole with all four messages, while the cut bytes are kept aside.
  EXPECT_EQ(Ids(onDisk.value.asArray()), (std::vector<int64_t>{1003, 1002, 1001, 1000}));
}

}  // namespace
