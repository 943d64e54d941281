/*
 * Keeps the search history in a binary stock-list file: a 24-byte header (format byte 1, then a
 * signed little-endian 16-bit count at bytes 2-3) followed by 29-byte records. CSearchHistory
 * keeps the records in a TListBuffer and a parallel vector of display entries, both guarded by
 * m_lock. Init fills them through LoadStockFile, Add puts new stocks in front, and Save writes
 * them back through SaveStockFile. A file that read only in part is kept aside before it is
 * replaced.
 */
#include "core/SearchHistory.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/ByteOrder.h"
#include "core/CoreText.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Log.h"

namespace {

// Only byte 0 (format) and bytes 2-3 (count) are read; SaveStockFile leaves the other header bytes
// zero.
constexpr int kHeaderSize = 24;
// 18 name bytes, 9 code bytes, then zqlb at byte 27 and market at byte 28: 18 + 9 + 2 = 29.
constexpr int kRecordSize = 29;
constexpr int kNameBytes = 18;  // the first 9 UTF-16 units of the name
constexpr uint8_t kFormat = 1;

const char* FileName(int kind) {
  return kind == kStockFileHistory ? "seacher_his.dat" : "sp_sv.dat";
}

std::string FullPath(const char* name) {
  char path[1024];
  MakeFullPath(path, sizeof path, name);
  return path;
}

// Only the first 9 name units are read; the memset zeroes the rest. Forcing code[8] to NUL keeps a
// code to at most 8 characters.
tagLocalStockData RecordFromFile(const uint8_t* bytes) {
  tagLocalStockData record;
  std::memset(&record, 0, sizeof record);
  for (int i = 0; i < kNameBytes / 2; ++i) record.name[i] = ReadLE16(bytes + 2 * i);
  std::memcpy(record.code, bytes + kNameBytes, 9);
  record.code[8] = '\0';
  record.zqlb = bytes[27];
  record.market = bytes[28];
  return record;
}

void RecordToFile(const tagLocalStockData& record, uint8_t* bytes) {
  std::memset(bytes, 0, kRecordSize);
  for (int i = 0; i < kNameBytes / 2; ++i) WriteLE16(bytes + 2 * i, record.name[i]);
  std::memcpy(bytes + kNameBytes, record.code, 9);
  bytes[27] = record.zqlb;
  bytes[28] = record.market;
}

// A record as the history writes it: a code of printable characters ended within its 9 bytes,
// a market, and a name without control characters (a garbled or zero-filled record has neither).
bool RecordReadsWhole(const tagLocalStockData& record) {
  // A code that fills all 9 bytes without a NUL counts as garbled, as does an empty one. For
  // example, "600000" (length 6) passes, and any space or control byte fails.
  const size_t length = strnlen(record.code, 9);
  if (length == 0 || length == 9 || record.market == 0) return false;
  for (size_t i = 0; i < length; ++i) {
    const unsigned char c = static_cast<unsigned char>(record.code[i]);
    if (c <= ' ' || c >= 0x7f) return false;
  }
  // The name check stops at the first zero unit, so a short name padded with zeros passes.
  for (int i = 0; i < kNameBytes / 2 && record.name[i]; ++i)
    if (record.name[i] < 0x20 || record.name[i] == 0x7f) return false;
  return true;
}

const tagLocalStockData& RecordAt(const TListBuffer& list, int i) {
  return *reinterpret_cast<const tagLocalStockData*>(list.GetAt(i));
}

}  // namespace

// m_records is sized for ten items up front, and the file is read at once. GetSearchHistory builds
// the single instance on its first call.
CSearchHistory::CSearchHistory() : m_records(kMaxItems, sizeof(tagLocalStockData), kMaxItems) {
  Init();
}

CSearchHistory& GetSearchHistory() {
  static CSearchHistory history;
  return history;
}

SearchHistoryEntry CSearchHistory::MakeEntry(const tagLocalStockData& record) {
  SearchHistoryEntry entry;
  for (int i = 0; i < 16 && record.name[i]; ++i) entry.StockName += record.name[i];
  entry.StockCode.assign(record.code, strnlen(record.code, sizeof record.code));
  entry.StockType = record.zqlb;
  entry.Market = record.market;
  return entry;
}

void CSearchHistory::Init() {
  // The file is read into a local buffer before m_lock is taken, so the disk read never holds the
  // lock.
  TListBuffer loaded(kMaxItems, sizeof(tagLocalStockData), kMaxItems);
  // A damaged count may claim thousands of records; the history holds ten.
  bool whole = true;
  LoadStockFile(kStockFileHistory, loaded, kMaxItems, &whole);
  std::lock_guard<std::mutex> hold(m_lock);
  m_whole = whole;
  m_changed = false;
  m_records.Clear();
  m_entries.clear();
  int count = std::min(loaded.GetCount(), kMaxItems);
  if (count > 0) m_records.Append(loaded.GetData(), count);
  for (int i = 0; i < count; ++i) m_entries.push_back(MakeEntry(RecordAt(m_records, i)));
}

bool CSearchHistory::Save() {
  {
    std::lock_guard<std::mutex> hold(m_lock);
    // A history that read whole is written on every Save. A partial one is written only after Add
    // changed it, and only once the old file is kept aside.
    if (!m_whole) {
      // What did not read stays in the file until the user's next stock replaces it.
      if (!m_changed) return true;
      const std::string path = FullPath(FileName(kStockFileHistory));
      if (!foundation::keepAside(path)) {
        foundation::logError("SearchHistory: %s not written over (cannot keep it aside)",
                             path.c_str());
        foundation::reportSaveFailure(path);
        return false;
      }
    }
  }
  // When the write fails, m_whole and m_changed stay as they were, so the next Save tries again
  // the same way.
  if (!SaveStockFile(kStockFileHistory, m_records)) return false;
  std::lock_guard<std::mutex> hold(m_lock);
  m_whole = true;
  m_changed = false;
  return true;
}

bool CSearchHistory::ReadWhole() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_whole;
}

void CSearchHistory::Add(const tagLocalStockData& record) {
  SearchHistoryEntry entry = MakeEntry(record);
  std::lock_guard<std::mutex> hold(m_lock);
  // A duplicate is matched on market and code. It is left where it is, and m_changed is not set.
  for (int i = 0; i < m_records.GetCount(); ++i) {
    const tagLocalStockData& held = RecordAt(m_records, i);
    if (held.market == record.market &&
        std::strncmp(held.code, record.code, sizeof held.code) == 0) {
      return;
    }
  }
  // Trimming to nine before the insert keeps the count at ten. For example, with 10 held, index 9
  // is deleted, the entries shrink to 9, and the insert brings both back to 10.
  if (m_records.GetCount() >= kMaxItems) {
    m_records.DeleteAt(kMaxItems - 1, m_records.GetCount() - (kMaxItems - 1));
    m_entries.resize(kMaxItems - 1);
  }
  m_records.InsertAt(0, &record, 1);
  m_entries.insert(m_entries.begin(), std::move(entry));
  m_changed = true;
}

std::vector<SearchHistoryEntry> CSearchHistory::GetArray() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_entries;
}

int CSearchHistory::GetCount() const {
  std::lock_guard<std::mutex> hold(m_lock);
  return m_records.GetCount();
}

bool LoadStockFile(int kind, TListBuffer& list, int maxRecords, bool* readWhole) {
  bool wholeSink = true;
  // With no readWhole given, the flag is written to a local sink, so every path below can set
  // `whole` the same way.
  bool& whole = readWhole ? *readWhole : wholeSink;
  whole = true;
  const char* name = FileName(kind);
  if (!IsDocFileExists(name)) return false;
  // A list of another item size is taken only while it is empty; it is then retyped to
  // tagLocalStockData.
  if (list.GetItemSize() != static_cast<int>(sizeof(tagLocalStockData))) {
    if (list.GetCount() > 0) {
      foundation::logError("LoadStockFile: list of %d-byte items", list.GetItemSize());
      return false;
    }
    list.SetItemSize(sizeof(tagLocalStockData));
  }
  std::string path = FullPath(name);
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    whole = false;
    foundation::logError("LoadStockFile: %s is no file", path.c_str());
    return false;
  }
  // A zero-length file is deleted, and `whole` stays true.
  if (info.st_size == 0) {
    // What a save that failed at once leaves: nothing is lost with it.
    std::remove(path.c_str());
    return false;
  }
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    whole = false;
    foundation::logError("LoadStockFile: cannot open %s", path.c_str());
    return false;
  }
  uint8_t header[kHeaderSize] = {};
  size_t got = std::fread(header, 1, sizeof header, file);
  // got < 1 means the file gave not even the format byte.
  if (got < 1 || header[0] != kFormat) {
    std::fclose(file);
    // Whatever it is, it is the user's: it leaves its name but is not thrown away.
    const bool kept = foundation::keepAside(path) && std::remove(path.c_str()) == 0;
    foundation::logError("LoadStockFile: %s is not a stock list (format %d), %s", name,
                         got ? header[0] : -1, kept ? "moved aside" : "left as it is");
    // If the unknown file was moved aside, nothing is lost, so the history counts as whole. If it
    // could not be moved, `whole` is false, and Save leaves the file alone until the history
    // changes.
    whole = kept;
    return false;
  }
  // Read as signed, so a count of 0x8000 or more comes out negative and is reported as damage.
  const int count = static_cast<int16_t>(ReadLE16(header + 2));
  const int before = list.GetCount();
  std::vector<std::string> damage;
  if (got < sizeof header) damage.push_back("its header is cut");
  if (count < 0) damage.push_back("a negative count");
  if (count > maxRecords) damage.push_back("more records than are kept");
  int bad = 0;
  int cut = 0;
  // For example, a count of 40 with maxRecords 10 reads 10 records and reports "more records than
  // are kept".
  const int toRead = std::clamp(count, 0, maxRecords);
  // A cut header skips the loop, so no records are taken from it.
  for (int i = 0; i < toRead && got == sizeof header; ++i) {
    uint8_t bytes[kRecordSize] = {};
    if (std::fread(bytes, 1, sizeof bytes, file) < sizeof bytes) {
      cut = toRead - i;
      break;
    }
    tagLocalStockData record = RecordFromFile(bytes);
    // The code's ninth byte is its end: a code that runs into it was garbled.
    if (bytes[kNameBytes + 8] != 0 || !RecordReadsWhole(record)) {
      ++bad;
      continue;
    }
    list.Append(&record, 1);
  }
  std::fclose(file);
  // The size the count implies. For example, a count of 3 gives 24 + 3 × 29 = 111 bytes. Anything
  // beyond that is trailing data.
  const long long expected = kHeaderSize + static_cast<long long>(kRecordSize) * std::max(count, 0);
  if (cut > 0) damage.push_back("cut inside record " + std::to_string(toRead - cut + 1));
  if (bad > 0) damage.push_back(std::to_string(bad) + " records without a stock");
  // Extra bytes are only judged when no record was cut short.
  if (cut == 0 && static_cast<long long>(info.st_size) > expected)
    damage.push_back("bytes after its records");
  if (!damage.empty()) {
    whole = false;
    std::string why;
    for (const std::string& part : damage) why += (why.empty() ? "" : ", ") + part;
    foundation::logError(
        "LoadStockFile: %s read in part (%s): %d of %d records kept; the file is kept "
        "aside before it is written over",
        name, why.c_str(), list.GetCount() - before, count);
  }
  // A file read in part still returns true with the records that passed; only `whole` reports the
  // damage.
  return true;
}

bool SaveStockFile(int kind, const TListBuffer& list) {
  const char* name = FileName(kind);
  // GetDocFilePath creates an empty file when none exists. If the write then fails, that empty
  // file is what LoadStockFile later deletes.
  std::string path = GetDocFilePath(name);
  // The cap keeps the count positive in the signed 16-bit field. A list of the wrong item size is
  // written as a header with no records.
  int count = std::min(list.GetCount(), 32767);
  if (list.GetItemSize() != static_cast<int>(sizeof(tagLocalStockData))) count = 0;

  std::vector<uint8_t> bytes(kHeaderSize + static_cast<size_t>(kRecordSize) * count, 0);
  bytes[0] = kFormat;
  WriteLE16(bytes.data() + 2, static_cast<uint16_t>(count));
  for (int i = 0; i < count; ++i) {
    RecordToFile(RecordAt(list, i), bytes.data() + kHeaderSize + kRecordSize * i);
  }

  // Replaced whole through a synced temporary file, so a failed save loses nothing stored.
  if (foundation::writeFileAtomically(
          path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())))
    return true;
  foundation::logError("SaveStockFile: cannot write %s", path.c_str());
  return false;
}

std::string GetDocumentsPath() {
  // The documents path is set up on first use when it is still empty.
  if (!GetDocumentPath()[0]) InitDocumentPath(nullptr, 0);
  return GetDocumentPath();
}

bool IsDocFileExists(const char* name) {
  if (!name) return false;
  return ::access(FullPath(name).c_str(), F_OK) == 0;
}

std::string GetDocFilePath(const char* name) {
  std::string path = FullPath(name ? name : "");
  if (name && ::access(path.c_str(), F_OK) != 0) {
    // Empty, and its owner's only from the start: the file is to hold the user's data.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd >= 0) ::close(fd);
  }
  return path;
}

bool DeleteDocFile(const char* name) {
  if (!name) return false;
  // True only when the file existed and was removed.
  return std::remove(FullPath(name).c_str()) == 0;
}
