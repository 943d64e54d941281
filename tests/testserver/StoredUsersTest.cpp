// What users stored outlives the server: a server started again with the same data folder (the
// next day) holds the mailboxes, the next mail ids, the switched-off advisers, the watch lists
// and the price-alert settings of the one before, and a damaged file costs what it held, never
// the start or an id given before. Mail is dated to the second by the market's clock, and an
// adviser an investor switched off writes to him no more.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/CoreState.h"
#include "core/DataRequest.h"
#include "core/LineStep.h"
#include "core/MDBF.h"
#include "core/MessageRequests.h"
#include "core/PriceAlertRequests.h"
#include "platform/foundation/Clock.h"
#include "tests/SessionSupport.h"
#include "tests/testserver/TestClient.h"
#include "testserver/TestServer.h"

namespace {

using testserver::Role;
namespace fs = std::filesystem;

class StoredUsers : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process's own folder: another run of the same program (a sanitizer's, a shard) may
    // play the same case at the same time.
    dir_ = ::testing::TempDir() + "stored-users-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir_);
  }
  void TearDown() override {
    server_.reset();
    sessiontest::NoLogin();
    SetQSID("");
    foundation::Clock::setReal();
    fs::remove_all(dir_);
  }

  // A server on the given day over the data folder ("" for none), the one before stopped.
  void day(int32_t date, int minute = 10 * 60 + 30, const std::string& data = "-") {
    server_.reset();
    auto o = testserver::ServerOptions::Ephemeral();
    o.date = date;
    o.minute = minute;
    o.dataDir = data == "-" ? dir_ : data;
    server_ = std::make_unique<testserver::TestServer>(o);
    ASSERT_TRUE(server_->start());
  }

  // Sends what `build` queues for a role's server as `user` and returns the answer.
  Reply ask(const std::string& user, Role role, SendQueueKind kind,
            const std::function<void()>& build) {
    ActAsSessionOf(*server_, user);
    QueueCapture capture;
    build();
    const auto packets = capture.take(kind);
    sessiontest::NoLogin();
    SetQSID("");
    TestClient client(server_->port(role));
    for (const auto& p : packets) EXPECT_TRUE(client.send(p));
    return client.receiveReply();
  }

  Reply mail(const std::string& from, const std::string& to, const std::string& title) {
    return ask(from, Role::Message, SendQueueKind::Message, [&] {
      MakeRequest_MessageSendXml(GlobalDataRequest(), 0, 41, from.c_str(), to.c_str(),
                                 title.c_str(), "正文", 0, nullptr, nullptr, nullptr, nullptr, 24);
    });
  }

  void switchOff(const std::string& user, const std::string& advisers) {
    const Reply r = ask(user, Role::Message, SendQueueKind::Message, [&] {
      MakeRequest_UploadOnOffMessage(GlobalDataRequest(), 0, 42, user.c_str(), "",
                                     advisers.c_str());
    });
    EXPECT_TRUE(r.ok && !r.error());
  }

  std::string switchedOff(const std::string& user) {
    const Reply r = ask(user, Role::Message, SendQueueKind::Message, [&] {
      MakeRequest_OnOffMessage(GlobalDataRequest(), 0, 43, user.c_str(), "", "21");
    });
    CLineStep in;
    in.Append(r.body.data(), static_cast<uint32_t>(r.body.size()));
    char text[1024] = {0};
    in.GetValue(21, text, sizeof text);
    return text;
  }

  std::vector<std::string> alertCodes(const std::string& user) {
    const Reply r = ask(user, Role::PriceAlert, SendQueueKind::PriceNotification, [] {
      MakeRequest_PriceNotificationSettingList(GlobalDataRequest(), 0, 44, 53);
    });
    MDBF t;
    std::vector<std::string> codes;
    if (t.Parse(r.body.data(), static_cast<int>(r.body.size())) < 0) return codes;
    for (int i = 0; i < t.GetRecordNum(); ++i) {
      t.Seek(i);
      codes.push_back(t.GetNSString(8));
    }
    std::sort(codes.begin(), codes.end());
    return codes;
  }

  std::vector<int64_t> ids(const std::string& user) {
    std::vector<int64_t> out;
    for (const auto& m : server_->mailbox(user)) out.push_back(m.id);
    return out;
  }

  std::string dir_;
  std::unique_ptr<testserver::TestServer> server_;
};

TEST_F(StoredUsers, ANewDayHoldsWhatTheDayBeforeLeft) {
  day(20261208);
  server_->startMailboxEmpty("8002");
  ASSERT_TRUE(mail("9001", "8001;8002", "周一策略").ok);
  switchOff("8001", "9002");
  server_->storeWatchList("8001", "1,600000|2,000001", 20261208, 103000);
  const Reply upload = ask("8001", Role::PriceAlert, SendQueueKind::PriceNotification, [] {
    MakeRequest_PriceNotificationUploadSetting(GlobalDataRequest(), 0, 45, 1, "600036", "", 1, 3,
                                               500000, 0, 10000, 52);
  });
  ASSERT_TRUE(upload.ok && !upload.error());
  const std::vector<std::string> codes = alertCodes("8001");
  // The mail 8002 fetched and deleted: its id is gone from the mailbox, not from the ids given.
  const std::vector<int64_t> given = ids("8002");
  ASSERT_EQ(given.size(), 1u);
  ASSERT_TRUE(ask("8002", Role::Message, SendQueueKind::Message, [&] {
                MakeRequest_MessageDelete(GlobalDataRequest(), 0, 46, given[0], 24);
              }).ok);
  const auto mailbox = server_->mailbox("8001");

  day(20261209);
  const auto again = server_->mailbox("8001");
  ASSERT_EQ(again.size(), mailbox.size());
  for (size_t i = 0; i < again.size(); ++i) {
    EXPECT_EQ(again[i].id, mailbox[i].id);
    EXPECT_EQ(again[i].title, mailbox[i].title);
    EXPECT_EQ(again[i].from, mailbox[i].from);
    EXPECT_EQ(again[i].date, mailbox[i].date);
    EXPECT_EQ(again[i].time, mailbox[i].time);
    EXPECT_EQ(again[i].kind, mailbox[i].kind);
  }
  EXPECT_EQ(switchedOff("8001"), "9002");
  EXPECT_EQ(server_->watchListText("8001"), "1,600000|2,000001");
  EXPECT_EQ(alertCodes("8001"), codes);
  ASSERT_TRUE(mail("9001", "8002", "周二策略").ok);
  ASSERT_EQ(ids("8002").size(), 1u) << "a mailbox emptied is seeded again";
  EXPECT_GT(ids("8002")[0], given[0]) << "an id given the day before is given again";

  // Without a folder the server keeps nothing, as before.
  day(20261210, 10 * 60 + 30, "");
  EXPECT_EQ(switchedOff("8001"), "");
  ASSERT_TRUE(mail("9001", "8002", "周三策略").ok);
  EXPECT_EQ(ids("8002").size(), 5u) << "a new mailbox is seeded";
}

TEST_F(StoredUsers, ADamagedFileCostsOnlyWhatItHeld) {
  struct Case {
    const char* name;
    // Damages the folder the first day left (the user file of 8001, the ids file).
    std::function<void(const fs::path& user, const fs::path& ids)> damage;
    size_t mailsKept;    // of 8001's mailbox (four seeded, three sent; none when never seeded)
    bool switchKept;     // 8001's switched-off list
    bool watchListKept;  // and his watch list
  };
  auto write = [](const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
  };
  // Replaces the first `from` after the key `key`.
  auto replace = [](const fs::path& path, const std::string& key, const std::string& from,
                    const std::string& to) {
    std::ifstream in(path, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t keyAt = text.find("<key>" + key + "</key>");
    ASSERT_NE(keyAt, std::string::npos) << key;
    const size_t at = text.find(from, keyAt);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
  };
  const Case cases[] = {
      {"nothing damaged", [](const fs::path&, const fs::path&) {}, 7, true, true},
      {"the user file is no property list",
       [&](const fs::path& user, const fs::path&) { write(user, "\x01\x02 not a list"); }, 0, false,
       false},
      {"the user file cut in half",
       [&](const fs::path& user, const fs::path&) {
         fs::resize_file(user, fs::file_size(user) / 2);
       },
       0, false, false},
      {"the user file an array",
       [&](const fs::path& user, const fs::path&) {
         write(user,
               "<?xml version=\"1.0\"?><plist version=\"1.0\"><array><integer>1</integer>"
               "</array></plist>");
       },
       0, false, false},
      {"one mail's id a text",
       [&](const fs::path& user, const fs::path&) {
         replace(user, "id", "<integer>1000</integer>", "<string>x</string>");
       },
       6, true, true},
      {"the switched-off list a number",
       [&](const fs::path& user, const fs::path&) {
         replace(user, "onOff", "<string>9002</string>", "<integer>9002</integer>");
       },
       7, false, true},
      {"the ids file is no property list",
       [&](const fs::path&, const fs::path& ids) { write(ids, "garbage"); }, 7, true, true},
      {"both gone",
       [](const fs::path& user, const fs::path& ids) {
         fs::remove(user);
         fs::remove(ids);
       },
       0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    day(20261208);
    for (const char* title : {"一", "二", "三"}) ASSERT_TRUE(mail("9001", "8001", title).ok);
    switchOff("8001", "9002");
    server_->storeWatchList("8001", "1,600000", 20261208, 103000);
    const std::vector<int64_t> before = ids("8001");
    ASSERT_EQ(before.size(), 7u);
    server_.reset();
    const fs::path user = fs::path(dir_) / "user-38303031.plist";
    ASSERT_TRUE(fs::exists(user));
    c.damage(user, fs::path(dir_) / "mail-ids.plist");

    day(20261209);
    // A file that does not read at all is set aside for a person to see, not overwritten.
    const bool unreadable = c.mailsKept == 0 && fs::exists(fs::path(dir_) / "mail-ids.plist");
    EXPECT_EQ(fs::exists(user.string() + ".damaged"), unreadable);
    EXPECT_EQ(server_->mailbox("8001").size(), c.mailsKept);
    EXPECT_EQ(switchedOff("8001"), c.switchKept ? "9002" : "");
    EXPECT_EQ(server_->watchListText("8001"), c.watchListKept ? "1,600000" : "");
    // Whatever was lost, a new mail never takes an id given before (unless nothing told of it).
    ASSERT_TRUE(mail("9001", "8001", "新").ok);
    const std::vector<int64_t> after = ids("8001");
    ASSERT_FALSE(after.empty());
    if (std::string(c.name) != "both gone") {
      EXPECT_GT(after.back(), before.back());
    }
    // The damaged file is set aside for a person to see, and the user has a sound file again.
    server_.reset();
    day(20261210);
    EXPECT_EQ(ids("8001"), after);
  }
}

TEST_F(StoredUsers, AFolderThatCannotBeMadeKeepsNothingYetServes) {
  fs::create_directories(dir_);
  std::ofstream(dir_ + "/file") << "a file, no folder";
  day(20261208, 10 * 60 + 30, dir_ + "/file/data");
  ASSERT_TRUE(mail("9001", "8001", "照常").ok);
  EXPECT_EQ(server_->mailbox("8001").size(), 5u);
  EXPECT_FALSE(fs::exists(dir_ + "/file/data"));
}

TEST_F(StoredUsers, MailIsDatedToTheSecondByTheMarketClock) {
  foundation::Clock::setManual();
  day(20261208, 10 * 60 + 30, "");
  server_->startMailboxEmpty("8001");
  struct Step {
    const char* name;
    std::function<void()> before;
    int32_t date, time;
  };
  const Step steps[] = {
      {"at the start of the held minute", [] {}, 20261208, 103000},
      {"eleven seconds on", [] { foundation::Clock::advance(11); }, 20261208, 103011},
      // The market holds its minute: mail is never dated after it.
      {"two minutes on", [] { foundation::Clock::advance(120); }, 20261208, 103059},
      {"the market moved a minute", [this] { server_->setMinute(10 * 60 + 31); }, 20261208, 103100},
      {"four seconds into it", [] { foundation::Clock::advance(4.5); }, 20261208, 103104},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    s.before();
    ASSERT_TRUE(mail("9001", "8001", s.name).ok);
    const auto box = server_->mailbox("8001");
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(box.back().date, s.date);
    EXPECT_EQ(box.back().time, s.time);
  }
}

TEST_F(StoredUsers, AnAdviserSwitchedOffWritesNoMore) {
  day(20261208);
  for (const char* user : {"8001", "8002", "9001"}) server_->startMailboxEmpty(user);
  struct Step {
    const char* name;
    const char* switched;  // 8001's list before the mail (nullptr: left as it is)
    const char* from;
    const char* to;
    size_t to8001, to8002;  // the mails each holds after it
  };
  const Step steps[] = {
      {"both switched on", nullptr, "9001", "8001;8002", 1, 1},
      {"王明 switched off: his group mail reaches 孙丽 only", "9001", "9001", "8001;8002", 1, 2},
      {"李华 still writes", nullptr, "9002", "8001", 2, 2},
      {"both off, in a list", "9002;9001", "9002", "8001", 2, 2},
      {"a list that only begins with the id", "90011;9002", "9001", "8001", 3, 2},
      {"switched on again", "", "9001", "8001", 4, 2},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.switched) switchOff("8001", s.switched);
    const Reply r = mail(s.from, s.to, s.name);
    ASSERT_TRUE(r.ok);
    EXPECT_FALSE(r.error());
    EXPECT_EQ(server_->mailbox("8001").size(), s.to8001);
    EXPECT_EQ(server_->mailbox("8002").size(), s.to8002);
  }
  // The adviser still hears his investor: the switch is the investor's.
  switchOff("8001", "9001");
  ASSERT_TRUE(mail("8001", "9001", "请教").ok);
  EXPECT_EQ(server_->mailbox("9001").size(), 1u);
}

}  // namespace
