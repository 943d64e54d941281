// What the server keeps of its users between runs (--data DIR): one property list per user
// ("user-<name in hex>.plist") with the mailbox, the next mail id, the switched-off advisers,
// the watch list and the price-alert settings, and "mail-ids.plist" with every user's last mail
// id, so that even a user file that no longer reads never gives an id again. Everything here
// runs on the server thread.
#include <algorithm>
#include <filesystem>
#include <system_error>

#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"
#include "testserver/ServerCore.h"

namespace testserver {

namespace {

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;

constexpr int kStoreVersion = 1;
constexpr char kIdsFile[] = "mail-ids.plist";
constexpr char kUserPrefix[] = "user-";
constexpr char kUserSuffix[] = ".plist";
// A longer name would not make a file name every file system takes.
constexpr size_t kMaxStoredName = 100;

// A text goes as a string where the property list keeps it byte for byte (UTF-8 without control
// characters an XML list would change), otherwise as data.
Value Text(const std::string& text) {
  const bool plain =
      foundation::isValidUtf8(text) && std::none_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t';
      });
  return plain ? Value(text) : Value::data(text.data(), text.size());
}

// Reads a text written by Text(); false (the target unchanged) for any other value.
bool ReadText(const Value& v, std::string& out) {
  if (v.isString()) {
    out = v.asString();
    return true;
  }
  if (v.isData()) {
    out.assign(v.asData().begin(), v.asData().end());
    return true;
  }
  return false;
}

bool ReadInt(const Value& v, int64_t& out) {
  if (!v.isInteger()) return false;
  out = v.toInt();
  return true;
}

bool ReadInt32(const Value& v, int32_t& out) {
  int64_t wide = 0;
  if (!ReadInt(v, wide) || wide < INT32_MIN || wide > INT32_MAX) return false;
  out = static_cast<int32_t>(wide);
  return true;
}

bool ReadBool(const Value& v, bool& out) {
  if (!v.isBool()) return false;
  out = v.toBool();
  return true;
}

Value MessageValue(const Message& m) {
  Dictionary d;
  d.set("id", Value(static_cast<long long>(m.id)));
  d.set("oid", Value(static_cast<long long>(m.oid)));
  d.set("from", Text(m.from));
  d.set("to", Text(m.to));
  d.set("title", Text(m.title));
  d.set("content", Text(m.content));
  d.set("date", Value(m.date));
  d.set("time", Value(m.time));
  d.set("kind", Value(m.kind));
  d.set("read", Value(m.read));
  d.set("fromName", Text(m.fromName));
  d.set("goldcode", Text(m.goldcode));
  d.set("producttype", Text(m.producttype));
  d.set("ext1", Text(m.ext1));
  d.set("taskid", Text(m.taskid));
  d.set("taskstatus", Text(m.taskstatus));
  d.set("rawContent", Text(m.rawContent));
  d.set("withId", Value(m.withId));
  return Value(std::move(d));
}

// A message reads whole or not at all: one that lost a field is not delivered half.
bool ReadMessage(const Value& v, Message& m) {
  if (!v.isDictionary()) return false;
  return ReadInt(v["id"], m.id) && m.id > 0 && ReadInt(v["oid"], m.oid) &&
         ReadText(v["from"], m.from) && ReadText(v["to"], m.to) && ReadText(v["title"], m.title) &&
         ReadText(v["content"], m.content) && ReadInt32(v["date"], m.date) &&
         ReadInt32(v["time"], m.time) && ReadInt32(v["kind"], m.kind) &&
         ReadBool(v["read"], m.read) && ReadText(v["fromName"], m.fromName) &&
         ReadText(v["goldcode"], m.goldcode) && ReadText(v["producttype"], m.producttype) &&
         ReadText(v["ext1"], m.ext1) && ReadText(v["taskid"], m.taskid) &&
         ReadText(v["taskstatus"], m.taskstatus) && ReadText(v["rawContent"], m.rawContent) &&
         ReadBool(v["withId"], m.withId);
}

Value AlertValue(const PriceAlertSetting& a) {
  Dictionary d;
  d.set("market", Value(a.market));
  d.set("code", Text(a.code));
  d.set("name", Text(a.name));
  d.set("notify", Value(a.notify));
  d.set("kind", Value(a.kind));
  d.set("upper", Value(a.upper));
  d.set("lower", Value(a.lower));
  d.set("change", Value(a.change));
  d.set("since", Value(static_cast<long long>(a.since)));
  d.set("lookedTo", Value(static_cast<long long>(a.lookedTo)));
  return Value(std::move(d));
}

bool ReadAlert(const Value& v, PriceAlertSetting& a) {
  if (!v.isDictionary()) return false;
  return ReadInt32(v["market"], a.market) && ReadText(v["code"], a.code) &&
         ReadText(v["name"], a.name) && ReadInt32(v["notify"], a.notify) &&
         ReadInt32(v["kind"], a.kind) && ReadInt32(v["upper"], a.upper) &&
         ReadInt32(v["lower"], a.lower) && ReadInt32(v["change"], a.change) &&
         ReadInt(v["since"], a.since) &&
         // (a file of an older server has none: the setting looks again from its start)
         (v["lookedTo"].isNull() || ReadInt(v["lookedTo"], a.lookedTo));
}

Value KeptAlertValue(const KeptAlert& k) {
  Dictionary d;
  d.set("at", Value(static_cast<long long>(k.at)));
  d.set("date", Value(k.date));
  d.set("minute", Value(k.minute));
  d.set("type", Value(k.type));
  d.set("text", Text(k.text));
  d.set("market", Value(k.market));
  d.set("code", Text(k.code));
  d.set("name", Text(k.name));
  d.set("zqlb", Value(int{k.zqlb}));
  return Value(std::move(d));
}

bool ReadKeptAlert(const Value& v, KeptAlert& k) {
  if (!v.isDictionary()) return false;
  int32_t minute = 0, zqlb = 0;
  const bool ok = ReadInt(v["at"], k.at) && ReadInt32(v["date"], k.date) &&
                  ReadInt32(v["minute"], minute) && ReadInt32(v["type"], k.type) &&
                  ReadText(v["text"], k.text) && ReadInt32(v["market"], k.market) &&
                  ReadText(v["code"], k.code) && ReadText(v["name"], k.name) &&
                  ReadInt32(v["zqlb"], zqlb) && zqlb >= 0 && zqlb <= 255;
  k.minute = minute;
  k.zqlb = static_cast<uint8_t>(zqlb);
  return ok;
}

// Reads the entries of a list that read; counts those that do not.
template <typename T, typename Reader>
void ReadList(const Value& v, std::vector<T>& out, Reader read, int& damaged) {
  if (v.isNull()) return;
  if (!v.isArray()) {
    ++damaged;
    return;
  }
  for (const Value& entry : v.asArray()) {
    T item{};
    if (read(entry, item)) {
      out.push_back(std::move(item));
    } else {
      ++damaged;
    }
  }
}

std::string Hex(const std::string& bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

bool Unhex(const std::string& hex, std::string& out) {
  auto digit = [](char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  if (hex.size() % 2 != 0) return false;
  out.clear();
  for (size_t i = 0; i < hex.size(); i += 2) {
    const int hi = digit(hex[i]), lo = digit(hex[i + 1]);
    if (hi < 0 || lo < 0) return false;
    out += static_cast<char>(hi * 16 + lo);
  }
  return true;
}

}  // namespace

Value StoredUser(const UserState& u) {
  Dictionary d;
  d.set("version", Value(kStoreVersion));
  Array messages;
  for (const Message& m : u.messages) messages.push_back(MessageValue(m));
  d.set("messages", Value(std::move(messages)));
  d.set("messagesSeeded", Value(u.messagesSeeded));
  d.set("lastMessageId", Value(static_cast<long long>(u.lastMessageId)));
  d.set("onOff", Text(u.onOff));
  d.set("hasWatchList", Value(u.hasWatchList));
  d.set("watchList", Text(u.watchList));
  d.set("watchListTime", Value(static_cast<long long>(u.watchListTime)));
  Array alerts;
  for (const PriceAlertSetting& a : u.alerts) alerts.push_back(AlertValue(a));
  d.set("alerts", Value(std::move(alerts)));
  d.set("alertsSeeded", Value(u.alertsSeeded));
  d.set("priceAlertRight", Value(u.priceAlertRight));
  d.set("alertListCleared", Value(static_cast<long long>(u.alertListCleared)));
  Array kept;
  for (const KeptAlert& k : u.keptAlerts) kept.push_back(KeptAlertValue(k));
  d.set("keptAlerts", Value(std::move(kept)));
  return Value(std::move(d));
}

int ReadStoredUser(const Value& v, UserState& u) {
  if (!v.isDictionary()) return -1;
  int damaged = 0;
  // Each part reads on its own: what a damaged part held is lost, never the rest.
  auto part = [&damaged, &v](const char* key, auto read) {
    const Value& value = v[key];
    if (value.isNull()) return;  // not kept (an older file): the part as a new user has it
    if (!read(value)) ++damaged;
  };
  ReadList(v["messages"], u.messages, ReadMessage, damaged);
  part("messagesSeeded", [&u](const Value& x) { return ReadBool(x, u.messagesSeeded); });
  part("lastMessageId", [&u](const Value& x) { return ReadInt(x, u.lastMessageId); });
  part("onOff", [&u](const Value& x) { return ReadText(x, u.onOff); });
  part("hasWatchList", [&u](const Value& x) { return ReadBool(x, u.hasWatchList); });
  part("watchList", [&u](const Value& x) { return ReadText(x, u.watchList); });
  part("watchListTime", [&u](const Value& x) { return ReadInt(x, u.watchListTime); });
  ReadList(v["alerts"], u.alerts, ReadAlert, damaged);
  part("alertsSeeded", [&u](const Value& x) { return ReadBool(x, u.alertsSeeded); });
  part("priceAlertRight", [&u](const Value& x) { return ReadInt32(x, u.priceAlertRight); });
  part("alertListCleared", [&u](const Value& x) { return ReadInt(x, u.alertListCleared); });
  ReadList(v["keptAlerts"], u.keptAlerts, ReadKeptAlert, damaged);
  // Ids only grow: never below a message still held, whatever the stored number said.
  for (const Message& m : u.messages) u.lastMessageId = std::max(u.lastMessageId, m.id);
  // A mailbox that ever gave an id was seeded: seeded again, it would give its ids again.
  if (u.lastMessageId > 0) u.messagesSeeded = true;
  if (!u.alerts.empty()) u.alertsSeeded = true;
  return damaged;
}

std::string StoredUserFile(const std::string& name) {
  return name.size() > kMaxStoredName ? std::string() : kUserPrefix + Hex(name) + kUserSuffix;
}

bool StoredUserName(const std::string& file, std::string& name) {
  const std::string prefix = kUserPrefix, suffix = kUserSuffix;
  if (file.size() < prefix.size() + suffix.size() || file.compare(0, prefix.size(), prefix) != 0 ||
      file.compare(file.size() - suffix.size(), suffix.size(), suffix) != 0)
    return false;
  return Unhex(file.substr(prefix.size(), file.size() - prefix.size() - suffix.size()), name) &&
         name.size() <= kMaxStoredName;
}

void ServerCore::loadStored() {
  const std::string& dir = options_.dataDir;
  if (dir.empty()) return;
  if (!foundation::makeDirectories(dir)) {
    foundation::logError("testserver data: cannot make the folder %s; nothing is kept",
                         dir.c_str());
    return;
  }
  // Set aside, not overwritten by the next save: what did not read stays for a person to see.
  auto setAside = [](const std::filesystem::path& path) {
    std::error_code ec;
    std::filesystem::rename(path, path.string() + ".damaged", ec);
  };
  std::map<std::string, int64_t> ids;
  const std::filesystem::path idsPath = std::filesystem::path(dir) / kIdsFile;
  if (std::filesystem::exists(idsPath)) {
    const auto read = foundation::PropertyList::readFile(idsPath.string());
    if (!read.ok() || !read.value.isDictionary()) {
      foundation::logError(
          "testserver data: %s does not read (%s); the users' own files tell "
          "their mail ids",
          idsPath.c_str(), read.error.c_str());
      setAside(idsPath);
    } else {
      std::string name;
      for (const auto& [key, id] : read.value.asDictionary())
        if (id.isInteger() && Unhex(key, name)) ids[name] = id.toInt();
    }
  }
  std::error_code ec;
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.is_regular_file(ec)) files.push_back(entry.path());
  }
  if (ec)
    foundation::logError("testserver data: cannot list %s: %s", dir.c_str(), ec.message().c_str());
  std::sort(files.begin(), files.end());
  size_t loaded = 0;
  for (const auto& path : files) {
    std::string name;
    if (!StoredUserName(path.filename().string(), name)) continue;
    if (users_.size() >= kMaxUsers) {
      foundation::logError("testserver data: more than %zu users kept; %s not read", kMaxUsers,
                           path.c_str());
      continue;
    }
    const auto read = foundation::PropertyList::readFile(path.string());
    UserState state;
    const int damaged = read.ok() ? ReadStoredUser(read.value, state) : -1;
    if (damaged < 0) {
      foundation::logError("testserver data: %s does not read (%s); that user starts anew",
                           path.c_str(), read.ok() ? "not a dictionary" : read.error.c_str());
      setAside(path);
      state = UserState{};
    } else if (damaged > 0) {
      foundation::logError("testserver data: %d damaged entries of %s left out", damaged,
                           path.c_str());
    }
    if (auto it = ids.find(name); it != ids.end() && it->second > state.lastMessageId) {
      state.lastMessageId = it->second;
      state.messagesSeeded = true;
    }
    UserState& u = user(name);
    const std::string qsid = u.qsid;  // a session of this run's own
    const std::string rights = u.rights;
    u = std::move(state);
    u.qsid = qsid;
    u.rights = rights;
    if (u.hasWatchList) publishWatchList(name, u.watchList);
    // As read: a save follows only a change.
    kept_[name] = StoredUser(u);
    ++loaded;
  }
  // Users whose file did not read keep their ids from the ids file, and get a file again.
  touched_.clear();
  for (const auto& [name, id] : ids) {
    if (users_.count(name) || users_.size() >= kMaxUsers) continue;
    UserState& u = user(name);
    u.lastMessageId = id;
    u.messagesSeeded = true;
  }
  for (const auto& [name, id] : ids)
    if (!kept_.count(name)) touched_.insert(name);
  keptIds_ = std::move(ids);
  foundation::logInfo("testserver data: %zu users read from %s", loaded, dir.c_str());
}

void ServerCore::keepStored() const {
  // (nothing before the start has read the folder: a write then would lose what it holds)
  if (options_.dataDir.empty() || !running_ || touched_.empty()) {
    touched_.clear();
    return;
  }
  std::set<std::string> names;
  names.swap(touched_);
  bool idsChanged = false;
  for (const std::string& name : names) {
    auto it = users_.find(name);
    if (it == users_.end() || name.empty()) continue;  // "" is the tests' guest template
    const std::string file = StoredUserFile(name);
    if (file.empty()) continue;
    Value stored = StoredUser(it->second);
    auto kept = kept_.find(name);
    if (kept != kept_.end() && kept->second == stored) continue;
    const std::string path = (std::filesystem::path(options_.dataDir) / file).string();
    if (!foundation::PropertyList::writeFile(path, stored)) {
      foundation::logError("testserver data: %s not written", path.c_str());
      continue;
    }
    kept_[name] = std::move(stored);
    int64_t& id = keptIds_[name];
    if (it->second.lastMessageId > id) {
      id = it->second.lastMessageId;
      idsChanged = true;
    }
  }
  if (!idsChanged) return;
  Dictionary ids;
  for (const auto& [name, id] : keptIds_)
    if (id > 0) ids.set(Hex(name), Value(static_cast<long long>(id)));
  const std::string path = (std::filesystem::path(options_.dataDir) / kIdsFile).string();
  if (!foundation::PropertyList::writeFile(path, Value(std::move(ids))))
    foundation::logError("testserver data: %s not written", path.c_str());
}

}  // namespace testserver
