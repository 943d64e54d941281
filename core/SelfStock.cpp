#include "core/SelfStock.h"

#include <strings.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "core/CoreText.h"
#include "core/MIniFile.h"
#include "platform/foundation/Log.h"

namespace {

constexpr const char* kFileName = "selfblk.cfg";

// A list put aside when another user logged in, for when its owner logs in again.
struct KeptList {
  std::vector<tagCodeItem> items;
  int64_t listTime = 0;
  bool unconfirmed = false;  // edits the server has not confirmed
  bool offered = false;      // an offer the server had not yet settled
  bool partial = false;      // what a file that did not read whole held (never uploaded)
};

struct SelfStockList {
  TListBuffer items{50, sizeof(tagCodeItem), 50};
  uint8_t uploadState = 0;
  int32_t updateFlag = 0;
  uint8_t dirty = 0;
  uint8_t offered = 0;
  // One byte beyond the 30 characters keeps both names terminated.
  char owner[kSelfStockNameSize + 1] = {};
  char loginUser[kSelfStockNameSize + 1] = {};
  int64_t listTime = 0;
  double serverOffset = 0;
  std::function<double()> clock;
  std::map<std::string, KeptList> kept;  // by owner ("" the device's guest)
  // What the server holds as the login user's list, once an answer said so.
  std::vector<tagCodeItem> confirmed;
  bool confirmedKnown = false;
  // The list holds what the file did when it read whole, or what the user has made of it since.
  // A list read in part (a damaged file) is not the user's list: it never replaces the server's.
  bool whole = true;
};

SelfStockList& List() {
  static SelfStockList list;
  return list;
}

std::string FilePath() {
  char path[1024];
  MakeFullPath(path, sizeof path, kFileName);
  return path;
}

double Now() {
  const auto& clock = List().clock;
  if (clock) return clock();
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}

int Find(int market, const char* code) {
  if (!code) return -1;
  TListBuffer& items = List().items;
  for (int i = 0; i < items.GetCount(); ++i) {
    auto* item = reinterpret_cast<const tagCodeItem*>(items.GetAt(i));
    if (item->market == market && std::strncmp(item->code, code, sizeof item->code) == 0) return i;
  }
  return -1;
}

tagCodeItem MakeItem(int market, int type, const char* code) {
  tagCodeItem item{};
  item.market = static_cast<uint8_t>(market);
  item.zqlb = static_cast<uint8_t>(type);
  if (code) StrCopyUntil(item.code, code, 9, 0);
  return item;
}

void SetName(char (&member)[kSelfStockNameSize + 1], const char* text) {
  std::memset(member, 0, sizeof member);
  if (text) StrCopyUntil(member, text, sizeof member, 0);
}

// Date in the high 32 bits, time in the low ones; wraps rather than overflows on absurd input.
int64_t MakeListTime(int date, int time) {
  return static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(date)) << 32) +
                              static_cast<uint64_t>(int64_t{time}));
}

// The list time one second on (the calendar's own carry, whatever the time zone).
int64_t SecondAfter(int64_t listTime) {
  const int date = static_cast<int>(listTime >> 32);
  const int time = static_cast<int>(listTime & 0xFFFFFFFF);
  std::tm tm{};
  tm.tm_year = date / 10000 - 1900;
  tm.tm_mon = date % 10000 / 100 - 1;
  tm.tm_mday = date % 100;
  tm.tm_hour = time / 10000;
  tm.tm_min = time % 10000 / 100;
  tm.tm_sec = time % 100 + 1;
  const std::time_t t = timegm(&tm);
  std::tm next{};
  if (t == static_cast<std::time_t>(-1) || !gmtime_r(&t, &next)) return listTime + 1;
  return MakeListTime((next.tm_year + 1900) * 10000 + (next.tm_mon + 1) * 100 + next.tm_mday,
                      next.tm_hour * 10000 + next.tm_min * 100 + next.tm_sec);
}

int LeadingInt(const std::string& text) {
  return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// The lists kept for other users are stored beside the list in sections of their own, numbered
// from 1 (the names may hold any character, so they never name a section or a key):
//   [kept1]
//   owner=<the user's name, each byte as two hex digits; empty for the device's guest>
//   count=<stocks>            (a section without it holds no list)
//   date=YYYYMMDD  time=hhmmss  unconfirmed=0|1  offered=0|1
//   1=market,type,code market,type,code ...   (50 stocks a line, then 2=, 3= ...)
// At most this many are stored: a file of them all, full, stays well within what a load reads.
constexpr int kKeptStored = 32;
constexpr int kKeptPerLine = 50;
constexpr int kKeptValueSize = MIniFile::kMaxWrittenLine + 1;

std::string KeptSection(int index) {
  return "kept" + std::to_string(index);
}

std::string HexName(const std::string& name) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string hex;
  for (unsigned char c : name) {
    hex += kDigits[c >> 4];
    hex += kDigits[c & 0xF];
  }
  return hex;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// False when the text is not a name as HexName writes one (at most 30 bytes, none of them NUL).
bool NameFromHex(const char* hex, std::string& name) {
  const size_t length = std::strlen(hex);
  if (length % 2 != 0 || length > 2 * kSelfStockNameSize) return false;
  name.clear();
  for (size_t i = 0; i < length; i += 2) {
    const int high = HexDigit(hex[i]);
    const int low = HexDigit(hex[i + 1]);
    if (high < 0 || low < 0 || (high == 0 && low == 0)) return false;
    name += static_cast<char>(high * 16 + low);
  }
  return true;
}

// The whole number the text holds, or false.
bool WholeNumber(const char* text, long& value) {
  if (!text[0]) return false;
  char* end = nullptr;
  errno = 0;
  value = std::strtol(text, &end, 10);
  return errno == 0 && end && *end == '\0';
}

bool SameKey(const std::string& a, const std::string& b) {
  return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}

// Empties every key of the section other than `keep`: what an earlier save wrote there (a longer
// list, a user's list since taken back or forgotten) does not stay on the device.
void BlankOtherKeys(MIniFile& ini, const std::string& section,
                    const std::vector<std::string>& keep) {
  const std::string bracketed = "[" + section + "]";
  int line = 0;
  const int lines = ini.GetLineCount();
  while (line < lines &&
         !(ini.IsSectionLine(line) &&
           strncasecmp(ini.GetLineText(line), bracketed.c_str(), bracketed.size()) == 0))
    ++line;
  for (++line; line < lines && !ini.IsSectionLine(line); ++line) {
    std::string text = ini.GetLineText(line);
    const size_t equals = text.find('=');
    if (equals == std::string::npos) continue;
    std::string key = text.substr(0, equals);
    while (!key.empty() && key.back() == ' ') key.pop_back();
    if (std::any_of(keep.begin(), keep.end(),
                    [&](const std::string& kept) { return SameKey(kept, key); }))
      continue;
    ini.ReplaceLine(line, (key + "=").c_str());
  }
}

// Writes stocks as the kept lists hold them (50 a line under keys 1, 2, ...), adding the keys to
// `keys`; false when a line was refused.
bool WriteStockLines(MIniFile& ini, const std::string& section,
                     const std::vector<tagCodeItem>& items, std::vector<std::string>& keys) {
  bool whole = true;
  for (size_t first = 0; first < items.size(); first += kKeptPerLine) {
    std::string value;
    for (size_t i = first; i < std::min(first + kKeptPerLine, items.size()); ++i) {
      char item[32];
      std::snprintf(item, sizeof item, "%s%d,%d,%.8s", value.empty() ? "" : " ", items[i].market,
                    items[i].zqlb, items[i].code);
      value += item;
    }
    const std::string key = std::to_string(first / kKeptPerLine + 1);
    if (ini.WriteString(section.c_str(), key.c_str(), value.c_str()) == 0) whole = false;
    keys.push_back(key);
  }
  return whole;
}

// Reads `count` stocks written by WriteStockLines (the base's, a kept list's); false unless
// exactly that many were there.
bool ReadStockLines(MIniFile& ini, const std::string& section, long count,
                    std::vector<tagCodeItem>& items) {
  std::vector<char> value(kKeptValueSize);
  const long lines = (count + kKeptPerLine - 1) / kKeptPerLine;
  for (long n = 1; n <= lines && static_cast<long>(items.size()) <= count; ++n) {
    ini.GetString(section.c_str(), std::to_string(n).c_str(), "", value.data(), kKeptValueSize);
    const char* at = value.data();
    while (*at && static_cast<long>(items.size()) <= count) {
      while (*at == ' ') ++at;
      if (!*at) break;
      const char* end = std::strchr(at, ' ');
      const std::string token(at, end ? static_cast<size_t>(end - at) : std::strlen(at));
      at = end ? end : at + token.size();
      char code[9];
      GetField(token.c_str(), code, sizeof code, 3, ',', 0);
      items.push_back(MakeItem(GetFieldInt(token.c_str(), 1, ',', 0),
                               GetFieldInt(token.c_str(), 2, ',', 0), code));
    }
  }
  return static_cast<long>(items.size()) == count;
}

// The list the server was last known to hold (the one the list's edits were made on), in the
// section "[base]": count=<stocks>, then the stocks as the kept lists hold them. A device ended
// with edits not yet uploaded still joins them to another device's at its next start.
constexpr const char* kBaseSection = "base";

bool WriteBase(MIniFile& ini, bool known, const std::vector<tagCodeItem>& items) {
  std::vector<std::string> keys;
  bool whole = true;
  if (known) {
    keys.push_back("count");
    if (ini.WriteString(kBaseSection, "count", std::to_string(items.size()).c_str()) == 0)
      whole = false;
    whole = WriteStockLines(ini, kBaseSection, items, keys) && whole;
  }
  BlankOtherKeys(ini, kBaseSection, keys);
  return whole;
}

bool ReadBase(MIniFile& ini, std::vector<tagCodeItem>& items) {
  std::vector<char> value(kKeptValueSize);
  ini.GetString(kBaseSection, "count", "", value.data(), kKeptValueSize);
  long count = 0;
  if (!WholeNumber(value.data(), count) || count < 0 || count > kSelfStockMaxItems) return false;
  items.clear();
  if (ReadStockLines(ini, kBaseSection, count, items)) return true;
  foundation::logError("SelfStock_Load: the server's list in [base] is cut: not loaded");
  items.clear();
  return false;
}

// Writes the kept lists into the file's sections; false when a line was refused (the file must
// then not be written, or a list would come back cut).
bool WriteKept(MIniFile& ini, const std::map<std::string, KeptList>& kept) {
  bool whole = true;
  int index = 0;
  for (const auto& [owner, held] : kept) {
    if (index == kKeptStored) {
      foundation::logError("SelfStock_Save: %d lists kept for other users, only %d stored",
                           static_cast<int>(kept.size()), kKeptStored);
      break;
    }
    const std::string section = KeptSection(++index);
    std::vector<std::string> keys;
    auto write = [&](const std::string& key, const std::string& value) {
      if (ini.WriteString(section.c_str(), key.c_str(), value.c_str()) == 0) whole = false;
      keys.push_back(key);
    };
    write("owner", HexName(owner));
    write("count", std::to_string(held.items.size()));
    write("date", std::to_string(static_cast<int>(held.listTime >> 32)));
    write("time", std::to_string(static_cast<int>(held.listTime & 0xFFFFFFFF)));
    write("unconfirmed", held.unconfirmed ? "1" : "0");
    write("offered", held.offered ? "1" : "0");
    if (held.partial) write("partial", "1");
    if (!WriteStockLines(ini, section, held.items, keys)) whole = false;
    BlankOtherKeys(ini, section, keys);
  }
  for (int stale = index + 1; stale <= kKeptStored; ++stale)
    BlankOtherKeys(ini, KeptSection(stale), {});
  return whole;
}

// The list kept in section `index`, added to `kept` when the section holds one whole: a section
// cut short or garbled holds none (a part of a list must never be taken for the user's list).
void ReadKept(MIniFile& ini, int index, std::map<std::string, KeptList>& kept) {
  const std::string section = KeptSection(index);
  std::vector<char> value(kKeptValueSize);
  ini.GetString(section.c_str(), "count", "", value.data(), kKeptValueSize);
  if (!value[0]) return;
  long count = 0;
  std::string owner;
  const bool counted =
      WholeNumber(value.data(), count) && count >= 0 && count <= kSelfStockMaxItems;
  ini.GetString(section.c_str(), "owner", "", value.data(), kKeptValueSize);
  if (!counted || !NameFromHex(value.data(), owner) || kept.count(owner) != 0) {
    foundation::logError("SelfStock_Load: [%s] holds no list of its own: not loaded",
                         section.c_str());
    return;
  }
  KeptList list;
  list.listTime =
      MakeListTime(ini.GetInt(section.c_str(), "date", 0), ini.GetInt(section.c_str(), "time", 0));
  list.unconfirmed = ini.GetInt(section.c_str(), "unconfirmed", 0) != 0;
  list.offered = ini.GetInt(section.c_str(), "offered", 0) != 0;
  list.partial = ini.GetInt(section.c_str(), "partial", 0) != 0;
  if (!ReadStockLines(ini, section, count, list.items)) {
    foundation::logError("SelfStock_Load: the list kept in [%s] holds %d of %ld stocks: not loaded",
                         section.c_str(), static_cast<int>(list.items.size()), count);
    return;
  }
  kept.emplace(std::move(owner), std::move(list));
}

}  // namespace

namespace {

// A stored entry "market,type,code" as Save writes it; false for anything else (the parts that
// read are still given, as the entry was read before).
bool ReadEntry(const char* value, tagCodeItem& item) {
  char code[9];
  GetField(value, code, sizeof code, 3, ',', 0);
  item = MakeItem(GetFieldInt(value, 1, ',', 0), GetFieldInt(value, 2, ',', 0), code);
  long market = 0;
  long type = 0;
  const std::string text(value);
  const size_t first = text.find(',');
  const size_t second = first == std::string::npos ? first : text.find(',', first + 1);
  if (second == std::string::npos) return false;
  const std::string codeText = text.substr(second + 1);
  if (!WholeNumber(text.substr(0, first).c_str(), market) ||
      !WholeNumber(text.substr(first + 1, second - first - 1).c_str(), type) || market <= 0 ||
      market > 255 || type < 0 || type > 255 || codeText.empty() || codeText.size() > 8)
    return false;
  // Any code a stock may have is printable text without the fields' comma; a cut or garbled line
  // is not.
  return std::all_of(codeText.begin(), codeText.end(),
                     [](char c) { return c > ' ' && c < 127 && c != ','; });
}

// The list time as Save prints it ("%d%d": the date, then the time without leading zeros).
bool ReadListTime(const std::string& text, int64_t& listTime) {
  if (text.empty() || text.size() > 14 ||
      !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  // A date is eight digits: one led by a zero is printed again shorter, as another time or none.
  if (text != "00" && text[0] == '0') return false;
  const int date = LeadingInt(text.substr(0, 8));
  const int time = text.size() > 8 ? LeadingInt(text.substr(8, 6)) : 0;
  listTime = MakeListTime(date, time);
  return text.size() >= 9 || text == "00";
}

}  // namespace

int SelfStock_Load() {
  SelfStockList& list = List();
  std::string path = FilePath();
  foundation::logInfo("%s", path.c_str());
  list.items.Clear();
  MIniFile ini;
  // Missing: every read below takes its empty default, a fresh device's list. A file that is
  // there but does not load is not read whole.
  const bool loaded = ini.Load(path.c_str()) == 0;
  std::vector<std::string> damage;
  if (!loaded && SelfStock_FileExists()) damage.push_back("the file does not load");

  char user[kSelfStockNameSize + 1];
  ini.GetString("info", "username", "", user, sizeof user);
  SetName(list.loginUser, user);
  SetName(list.owner, user);
  list.offered = 0;
  // The device's state as stored: the lists kept for other users are the file's, not those of
  // this process's earlier logins.
  list.kept.clear();
  list.confirmedKnown = ReadBase(ini, list.confirmed);

  char stamp[101];
  ini.GetString("info", "serverdate", "", stamp, sizeof stamp);
  list.listTime = 0;
  if (!ReadListTime(stamp, list.listTime) && loaded) damage.push_back("no list time");
  // What an earlier run kept of a damaged file is still not the user's list.
  if (ini.GetInt("info", "partial", 0) != 0) damage.push_back("kept from a damaged file");

  // As many as may be added, so a load-then-save never drops the tail of a full list. Save ends
  // the list with an empty key: a list without it was cut.
  constexpr const char* kAbsent = "\x7f";
  bool ended = false;
  int bad = 0;
  for (int n = 1; n <= kSelfStockMaxItems + 1; ++n) {
    char key[16];
    char value[256];
    std::snprintf(key, sizeof key, "%d", n);
    ini.GetString("main", key, kAbsent, value, sizeof value);
    if (!value[0]) {
      ended = true;
      break;
    }
    if (std::strcmp(value, kAbsent) == 0 || n > kSelfStockMaxItems) break;
    // An odd entry stays as read (the list is then not whole, and never uploaded).
    tagCodeItem item{};
    if (!ReadEntry(value, item)) ++bad;
    list.items.Append(&item, 1);
  }
  if (loaded && !ended) damage.push_back("the list is cut");
  if (bad > 0) damage.push_back(std::to_string(bad) + " bad entries");
  list.whole = damage.empty();
  if (!list.whole) {
    std::string why;
    for (const std::string& part : damage) why += (why.empty() ? "" : ", ") + part;
    foundation::logInfo(
        "SelfStock_Load: %s read in part (%s): %d stocks kept on this device, "
        "never uploaded as the list",
        path.c_str(), why.c_str(), list.items.GetCount());
  }
  for (int index = 1; index <= kKeptStored; ++index) ReadKept(ini, index, list.kept);
  return list.items.GetCount();
}

int SelfStock_Save() {
  SelfStockList& list = List();
  std::string path = FilePath();
  MIniFile ini;
  ini.Load(path.c_str());  // keeps whatever else the file holds

  std::memcpy(list.owner, list.loginUser, sizeof list.owner);
  ini.WriteString("info", "username", list.loginUser);
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%d%d", static_cast<int>(list.listTime >> 32),
                static_cast<int>(list.listTime & 0xFFFFFFFF));
  ini.WriteString("info", "serverdate", stamp);
  // Written only while it says something, so a whole list's file stays as it always was.
  char partial[4];
  ini.GetString("info", "partial", "", partial, sizeof partial);
  if (!list.whole || partial[0]) ini.WriteString("info", "partial", list.whole ? "" : "1");

  int count = list.items.GetCount();
  for (int i = 0; i < count; ++i) {
    auto* item = reinterpret_cast<const tagCodeItem*>(list.items.GetAt(i));
    char key[16];
    char value[64];
    std::snprintf(key, sizeof key, "%d", i + 1);
    std::snprintf(value, sizeof value, "%d,%d,%.8s", item->market, item->zqlb, item->code);
    ini.WriteString("main", key, value);
  }
  char end[16];
  std::snprintf(end, sizeof end, "%d", count + 1);
  ini.WriteString("main", end, "");
  if (!WriteBase(ini, list.confirmedKnown, list.confirmed) || !WriteKept(ini, list.kept)) {
    foundation::logError("SelfStock_Save: %s not written (no room for the kept lists)",
                         path.c_str());
    return -1;
  }
  if (ini.Save() != 0) {
    foundation::logError("SelfStock_Save: %s not written", path.c_str());
    return -1;
  }
  return count;
}

bool SelfStock_FileExists() {
  FILE* file = std::fopen(FilePath().c_str(), "r");
  if (!file) return false;
  std::fclose(file);
  return true;
}

int SelfStock_GetCount() {
  return List().items.GetCount();
}

bool SelfStock_Contains(int market, const char* code) {
  return Find(market, code) >= 0;
}

bool SelfStock_Add(int market, const char* code, int type) {
  SelfStockList& list = List();
  if (market == 0 || list.items.GetCount() >= kSelfStockMaxItems) return false;
  tagCodeItem item = MakeItem(market, type, code);
  list.items.Append(&item, 1);
  SelfStock_Save();
  return true;
}

SelfStockAdd SelfStock_TryAdd(int market, const char* code, int type) {
  const size_t length = code ? strnlen(code, 9) : 0;
  if (market <= 0 || market > 255 || length == 0 || length > 8 ||
      !std::all_of(code, code + length, [](char c) { return c > ' ' && c < 127; }))
    return SelfStockAdd::NoStock;
  if (Find(market, code) >= 0) return SelfStockAdd::AlreadyHeld;
  if (List().items.GetCount() >= kSelfStockMaxItems) return SelfStockAdd::Full;
  return SelfStock_Add(market, code, type) ? SelfStockAdd::Added : SelfStockAdd::Full;
}

bool SelfStock_AddItems(const tagCodeItem* items, int count) {
  // The stored list never grows past its limit; what does not fit is refused, not kept.
  int refused = 0;
  for (int i = 0; items && i < count; ++i) {
    tagCodeItem item = items[i];
    item.code[8] = '\0';
    if (Find(item.market, item.code) >= 0) continue;
    if (List().items.GetCount() >= kSelfStockMaxItems) {
      ++refused;
      continue;
    }
    List().items.Append(&item, 1);
  }
  if (refused > 0)
    foundation::logError("!!!!!!!SelfStock: list full (%d), %d stocks refused", kSelfStockMaxItems,
                         refused);
  SelfStock_Save();
  return refused == 0;
}

bool SelfStock_ReplaceAll(const tagCodeItem* items, int count) {
  List().items.Clear();
  return SelfStock_AddItems(items, count);
}

bool SelfStock_Clear() {
  List().items.Clear();
  List().whole = true;  // nothing is left of what a damaged file held
  return true;
}

bool SelfStock_Remove(int market, const char* code) {
  int index = Find(market, code);
  if (index < 0) return false;
  List().items.DeleteAt(index, 1);
  SelfStock_Save();
  return true;
}

int SelfStock_CopyList(TListBuffer& out) {
  TListBuffer& items = List().items;
  out.SetItemSize(sizeof(tagCodeItem));
  if (items.GetCount() > 0) out.Append(items.GetData(), items.GetCount());
  return out.GetCount();
}

const tagCodeItem* SelfStock_GetItem(int index) {
  return reinterpret_cast<const tagCodeItem*>(List().items.GetAt(index));
}

int SelfStock_GetUserName(char* buffer, int size) {
  if (!buffer || size < 1) return 0;
  return StrCopyUntil(buffer, List().owner, size, 0);
}

void SelfStock_SetUserName(const char* text) {
  SetName(List().owner, text);
}

bool SelfStock_IsOwner(const char* name) {
  return name && std::strncmp(List().owner, name, kSelfStockNameSize) == 0;
}

namespace {

int64_t StampListNow(SelfStockList& list);

bool SameStocks(const std::vector<tagCodeItem>& a, const std::vector<tagCodeItem>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (a[i].market != b[i].market || std::strncmp(a[i].code, b[i].code, sizeof a[i].code) != 0)
      return false;
  }
  return true;
}

// The list held now, put aside for its owner.
void KeepForOwner(SelfStockList& list) {
  KeptList& kept = list.kept[list.owner];
  kept.items.resize(static_cast<size_t>(list.items.GetCount()));
  if (!kept.items.empty()) list.items.CopyOut(0, kept.items.data(), list.items.GetCount());
  kept.listTime = list.listTime;
  const bool unseen = !list.confirmedKnown || !SameStocks(kept.items, list.confirmed);
  kept.unconfirmed = list.dirty != 0 || list.uploadState == 0 || unseen;
  kept.offered = list.offered != 0;
  // A list read in part holds no edits of its owner: when it comes back it is still only what
  // could be read, and the server's copy, where there is one, takes its place.
  kept.partial = !list.whole;
  if (kept.partial) {
    kept.unconfirmed = false;
    kept.offered = true;
  }
  // An edit that was stored but not yet marked for upload is as new as now: the server keeps the
  // newer of its list and an upload.
  if (kept.unconfirmed && unseen && list.dirty == 0 && list.uploadState != 0) {
    kept.listTime = StampListNow(list);
    list.listTime = kept.listTime;
  }
  list.confirmedKnown = false;
}

// The list kept for the login user comes back. Unconfirmed edits go to the server as the user's
// own list (changed since the last upload); a confirmed list is offered, so the server's copy,
// newer where another device changed it, takes its place.
void TakeKept(SelfStockList& list, KeptList kept) {
  list.items.Clear();
  if (!kept.items.empty())
    list.items.Append(kept.items.data(), static_cast<int>(kept.items.size()));
  list.listTime = kept.listTime;
  list.offered = kept.offered || !kept.unconfirmed;
  list.whole = !kept.partial;
  if (kept.unconfirmed) list.dirty = 1;
  std::memcpy(list.owner, list.loginUser, sizeof list.owner);
}

}  // namespace

namespace {
int64_t StampListNow(SelfStockList& list) {
  std::time_t t = static_cast<std::time_t>(std::floor(Now() + list.serverOffset));
  std::tm tm{};
  localtime_r(&t, &tm);
  int date = (tm.tm_year + 1900) * 10000 + (tm.tm_mon + 1) * 100 + tm.tm_mday;
  int time = tm.tm_hour * 10000 + tm.tm_min * 100 + tm.tm_sec;
  const int64_t now = MakeListTime(date, time);
  // An edit is never older than the list it changes: the server keeps the newer of its list and
  // an upload, so a clock behind the one that stamped the stored list (a phone's clock put back,
  // a market clock of another session) would have the edit reverted. It then takes the second
  // after the list's stamp.
  list.listTime = now > list.listTime ? now : SecondAfter(list.listTime);
  return list.listTime;
}
}  // namespace

void SelfStock_SetLoginUser(const char* text) {
  SelfStockList& list = List();
  SetName(list.loginUser, text);
  // The owner's own list stays (an offer not yet settled stays one).
  if (std::strncmp(list.owner, list.loginUser, kSelfStockNameSize) == 0) return;
  const auto kept = list.kept.find(list.loginUser);
  const bool guest = !list.loginUser[0];
  // A guest takes the device's list as it stands (it is the device's own) unless a list of the
  // guest's own is kept.
  if (guest && kept == list.kept.end()) {
    list.offered = 0;
    return;
  }
  KeepForOwner(list);
  if (kept != list.kept.end()) {
    foundation::logInfo("SelfStock: the list kept for %s is back (%d stocks%s)",
                        guest ? "the guest" : list.loginUser,
                        static_cast<int>(kept->second.items.size()),
                        kept->second.unconfirmed ? ", edits to upload" : "");
    KeptList back = std::move(kept->second);
    list.kept.erase(kept);
    TakeKept(list, std::move(back));
    // The file holds the lists as the process does: a restart changes nothing of whose is whose.
    SelfStock_Save();
    return;
  }
  if (list.owner[0]) {
    foundation::logInfo("SelfStock: the stored list belongs to %s, not to %s: not taken over",
                        list.owner, list.loginUser);
    list.items.Clear();
    list.whole = true;  // nothing is left of what it held
  }
  std::memcpy(list.owner, list.loginUser, sizeof list.owner);
  list.listTime = 0;
  list.offered = 1;
  list.confirmedKnown = false;
  SelfStock_Save();
}

void SelfStock_NoteConfirmed(const tagCodeItem* items, int count) {
  SelfStockList& list = List();
  list.confirmed.assign(items, items + std::max(count, 0));
  list.confirmedKnown = true;
}

bool SelfStock_GetConfirmed(std::vector<tagCodeItem>& out) {
  const SelfStockList& list = List();
  if (!list.confirmedKnown) return false;
  out = list.confirmed;
  return true;
}

std::string SelfStock_GetLoginUser() {
  return List().loginUser;
}

bool SelfStock_HasKept(const char* user) {
  return List().kept.count(user ? user : "") != 0;
}

void SelfStock_ForgetKept(const char* user) {
  auto& kept = List().kept;
  const size_t held = kept.size();
  if (user)
    kept.erase(user);
  else
    kept.clear();
  // Off the device as well: a copy forgotten never comes back at a restart.
  if (kept.size() != held && SelfStock_FileExists()) SelfStock_Save();
}

std::vector<std::string> SelfStock_KeptUsers() {
  std::vector<std::string> users;
  for (const auto& entry : List().kept) users.push_back(entry.first);
  return users;
}

int SelfStock_IsOffered() {
  return List().offered;
}

void SelfStock_SetOffered(int offered) {
  List().offered = static_cast<uint8_t>(offered != 0);
}

int64_t SelfStock_GetListTime() {
  return List().listTime;
}

void SelfStock_SetListTime(int time, int date) {
  List().listTime = MakeListTime(date, time);
}

void SetServerTimeOffset(int time, int date) {
  std::tm tm{};
  tm.tm_year = date / 10000 - 1900;
  tm.tm_mon = date % 10000 / 100 - 1;
  tm.tm_mday = date % 100;
  tm.tm_hour = time / 10000;
  tm.tm_min = time % 10000 / 100;
  tm.tm_sec = time % 100;
  tm.tm_isdst = -1;
  std::time_t server = std::mktime(&tm);
  if (server == static_cast<std::time_t>(-1)) {
    foundation::logError("SetServerTimeOffset: bad server time %d %d", date, time);
    return;
  }
  List().serverOffset = static_cast<double>(server) - Now();
}

double SelfStock_GetServerTimeOffset() {
  return List().serverOffset;
}

int64_t SelfStock_StampNow() {
  SelfStockList& list = List();
  const int64_t stamp = StampListNow(list);
  // The user's edit: the list is the user's own from now on, whatever it was read from.
  list.whole = true;
  // Stored at once with the list it stamps: a client ended before the upload still sends the
  // edit as newer than the server's copy at its next start.
  SelfStock_Save();
  return stamp;
}

bool SelfStock_MayReplaceServerList() {
  return List().whole;
}

void SelfStock_TookServerList() {
  List().whole = true;
}

int SelfStock_GetUploadState() {
  return List().uploadState;
}
void SelfStock_SetUploadState(int state) {
  List().uploadState = static_cast<uint8_t>(state);
  if (state == 0) List().updateFlag = 0;
}
int SelfStock_GetUpdateFlag() {
  return List().updateFlag;
}
void SelfStock_SetUpdateFlag(int flag) {
  List().updateFlag = flag;
}
int SelfStock_IsDirty() {
  return List().dirty;
}
void SelfStock_SetDirty(int dirty) {
  List().dirty = static_cast<uint8_t>(dirty);
}

void SelfStock_SetClock(std::function<double()> now) {
  List().clock = std::move(now);
}
