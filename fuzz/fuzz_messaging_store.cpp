// Arbitrary bytes as a user's received and sent message files: loading, the shown list of each
// menu item, one adviser's conversation and counts, and the adviser ordering must never crash,
// whatever the files hold (wrong value types, missing keys, damaged lists). A new message and a
// sent one stored after loading write no less than was read: what was read reads back, with the
// new ones first, and a file that did not read whole is kept aside as it was. Sent mails left on
// their way (code, state, what sends them again) read as such whatever their parts hold. The
// received bytes are also read as the adviser switches kept pending.
// Input: a 2-byte little-endian length n, n bytes of the received file, the rest the sent file.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <filesystem>
#include <string>

#include "core/StoredRecords.h"
#include "fuzz/MessagingFuzzSupport.h"
#include "messaging/BrokerDirectory.h"
#include "messaging/MessageStore.h"
#include "messaging/MessagingSession.h"
#include "messaging/SentMailAnswers.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/UserDefaults.h"

namespace {

class MenuOwner : public MessageStoreOwner {
 public:
  int item = 2;
  int selectedMenuItem() const override { return item; }
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzzsupport::StartAsMessageUser();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string received = fuzzsupport::ScratchPath("myMessageOV_fuzz.plist");
  const std::string sentFile = fuzzsupport::ScratchPath("myMessageOV_fuzz_sendMessage.plist");
  std::error_code ec;
  for (const std::string& file : {received, sentFile})
    for (const std::string& copy : StoredFileCopiesAside(file))
      std::filesystem::remove_all(copy, ec);
  if (!fuzzsupport::WriteMessageFiles(data, size)) return 0;
  std::string receivedBytes, sentBytes;
  foundation::readWholeFile(received, receivedBytes);
  foundation::readWholeFile(sentFile, sentBytes);
  foundation::UserDefaults::standard().remove("fuzz-startID");
  // The received bytes read as this device's pending adviser switches (as the user defaults keep
  // them): only whole entries, with ids a list can hold, and what is written reads back the same.
  {
    auto parsed = foundation::PropertyList::parse(receivedBytes);
    const auto pending = ReadPendingSwitches(parsed.ok() ? parsed.value : foundation::Value());
    if (pending.size() > kMaxPendingSwitches) std::abort();
    for (const auto& [id, entry] : pending)
      if (id.empty() || id.find(';') != std::string::npos || !std::isfinite(entry.at)) std::abort();
    const auto back = ReadPendingSwitches(PendingSwitchesValue(pending));
    if (back.size() != pending.size()) std::abort();
    for (const auto& [id, entry] : pending) {
      auto it = back.find(id);
      if (it == back.end() || it->second.off != entry.off || it->second.at != entry.at) std::abort();
    }
  }
  MessagingSession::shared().reset();
  MenuOwner owner;
  MyMessageStore store(&owner);
  store.initMessageFromFile();
  const foundation::Array& total = store.totalMessages();
  if (total.size() > 100000) std::abort();
  for (int item = 0; item < 4; ++item) {
    owner.item = item;
    store.updateShowingMessageList();
    store.updateUnreadMessageCount();
    for (int index : store.showIndexArray()) {
      if (index < 0 || static_cast<size_t>(index) >= total.size()) std::abort();
    }
  }
  // Mails left on their way: what sends each again is read from whatever the record holds, and
  // each is found again under its code to be settled.
  for (const UnsettledMail& mail : UnsettledMails(store.sentMessages())) {
    if (mail.code == 0 || mail.code != RequestSerial(mail.code)) std::abort();
    if (SentRecordState(mail.record) != sentmail::kSending) std::abort();
    if (UnsettledSentIndex(store.sentMessages(), mail.record) < 0) std::abort();
    if (!SettledSentRecord(mail.record)[sentmail::kCode].isNull()) std::abort();
  }
  // Adviser rows named after the senders and receivers the files hold.
  foundation::Array rows;
  for (const auto& message : total) {
    rows.push_back(foundation::Value(
        foundation::Dictionary{{"broker_id", foundation::Value(message["brokerID"].toString())},
                               {"broker_name", foundation::Value("x")}}));
    if (rows.size() >= 50) break;
  }
  for (const auto& sent : store.sentMessages()) {
    rows.push_back(foundation::Value(foundation::Dictionary{
        {"broker_id", foundation::Value(sent["sendMessageKey_recivers"].toString())}}));
    if (rows.size() >= 100) break;
  }
  rows.push_back(foundation::Value(7));
  for (const auto& row : rows) {
    foundation::Dictionary summary;
    store.getAllMessageWithIndex(row, &summary);
    store.getAllMessageWithIndex(row, nullptr);
  }
  store.brokerListArray() = rows;
  store.sortBrokerList();
  if (store.brokerListArray().size() != rows.size()) std::abort();
  KeepSortedBrokerList({});
  fuzzsupport::DrainMainLoop();

  // A guest's store (no user in the session) stores nothing.
  if (store.messageFileName().empty()) return 0;
  // Stored after loading: nothing read is lost, and a file not kept whole is kept aside as it was.
  const foundation::Array readTotal = store.totalMessages();
  const foundation::Array readSent = store.sentMessages();
  const int64_t freshId = INT64_MAX;
  const bool held = std::any_of(readTotal.begin(), readTotal.end(), [](const foundation::Value& m) {
    return m["id"].toInt(0) == INT64_MAX && !m["id"].isNull();
  });
  foundation::Value fresh(foundation::Dictionary{{"id", foundation::Value(freshId)},
                                                 {"title", foundation::Value("t\x01")}});
  if (!store.addNewMessage(fresh)) std::abort();
  foundation::NotificationCenter::defaultCenter().post(
      "notification_saveSendMessage", nullptr,
      foundation::Value(foundation::Dictionary{{"sendMessageKey_title", foundation::Value("s")}}));
  if (store.listStartId("fuzz") == 0) std::abort();  // a list from the start was answered
  MessagingSession::shared().reset();
  store.initMessageFromFile();
  // What was read comes back (the oldest pushed out at the cap), the new one first.
  auto same = [](const foundation::Array& back, const foundation::Array& read, size_t added) {
    const size_t kept = std::min(read.size(), kMaxStoredMessages - added);
    if (back.size() != kept + added) return false;
    // Record by record, by what the lists show (reals and dates of a binary file are stored
    // as XML keeps them).
    auto text = [](const foundation::Value& v) {
      return v.isString() ? foundation::Value(XmlStorableText(v.asString()))
                          : foundation::Value(v.toInt(0));
    };
    for (size_t i = 0; i < kept; ++i) {
      const foundation::Value& a = back[i + added];
      const foundation::Value b = XmlStorableValue(read[i]);
      if (a.asDictionary().size() > b.asDictionary().size()) return false;
      for (const char* key :
           {"id", "title", "content", "sendMessageKey_title", "sendMessageKey_content"})
        if (text(a[key]) != text(b[key])) return false;
    }
    return true;
  };
  if (!held && !same(store.totalMessages(), readTotal, 1)) std::abort();
  if (!held && store.totalMessages()[0]["title"].toString() != "t") std::abort();
  if (!same(store.sentMessages(), readSent, 1)) std::abort();
  // Every entry of the file was read, or the file is kept aside as it was.
  auto noLess = [](const std::string& file, const std::string& bytes, size_t read) {
    auto parsed = foundation::PropertyList::parse(bytes);
    if (parsed.ok() && parsed.value.isArray() && parsed.value.asArray().size() == read) return true;
    for (const std::string& copy : StoredFileCopiesAside(file)) {
      std::string kept;
      if (foundation::readWholeFile(copy, kept) && kept == bytes) return true;
    }
    return false;
  };
  if (!noLess(received, receivedBytes, readTotal.size())) std::abort();
  if (!noLess(sentFile, sentBytes, readSent.size())) std::abort();
  return 0;
}
