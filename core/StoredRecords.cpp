/*
 * Reads stored property-list arrays of dictionaries so that damage costs only the damaged records,
 * and prepares files and values for rewriting. ParseStoredRecords first tries the whole document:
 * a UTF-16 text is re-encoded by FromUtf16, and a document that fails to parse goes to Recover,
 * which cuts out each dictionary and parses it alone. Every departure from a clean read goes
 * through Note, which marks the result not whole and appends its reason. Before such a file is
 * overwritten, KeepStoredFileAside saves it under the first free .damaged name, and
 * XmlStorableValue strips what XML cannot hold from what will be written.
 */
#include "core/StoredRecords.h"

#include <filesystem>
#include <string>
#include <vector>

#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"

using foundation::Array;
using foundation::Value;

namespace {

// Searched for literally: "<dict/>" does not contain "<dict>", so an empty dictionary is never
// taken as an opening and a nested one never changes the depth.
constexpr std::string_view kOpenDict = "<dict>";
constexpr std::string_view kCloseDict = "</dict>";
constexpr std::string_view kEmptyDict = "<dict/>";
// Wrapped around each dictionary cut out by Recover, so that it parses as a document of its own.
constexpr std::string_view kPlistHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n";
constexpr std::string_view kPlistTail = "\n</plist>\n";

// Reasons are joined with ", ", e.g. "UTF-16, holds no list".
void Note(StoredRecords& read, const std::string& why) {
  read.whole = false;
  if (!read.damage.empty()) read.damage += ", ";
  read.damage += why;
}

// The UTF-8 form of a UTF-16 text (with its byte-order mark, or told by its zero bytes), with
// its declaration naming UTF-8; nothing for any other text.
std::optional<std::string> FromUtf16(std::string_view bytes) {
  if (bytes.size() < 4) return std::nullopt;
  bool little;
  size_t skip = 2;
  const auto b0 = static_cast<unsigned char>(bytes[0]);
  const auto b1 = static_cast<unsigned char>(bytes[1]);
  // A byte-order mark FF FE (little-endian) or FE FF (big-endian) is skipped; without one, a
  // leading '<' paired with a zero byte gives the order and nothing is skipped.
  if (b0 == 0xFF && b1 == 0xFE) {
    little = true;
  } else if (b0 == 0xFE && b1 == 0xFF) {
    little = false;
  } else if (b0 == '<' && b1 == 0) {
    little = true;
    skip = 0;
  } else if (b0 == 0 && b1 == '<') {
    little = false;
    skip = 0;
  } else {
    return std::nullopt;
  }
  std::u16string units;
  units.reserve((bytes.size() - skip) / 2);
  // Two bytes make one unit, and an odd trailing byte is dropped; little-endian 3C 00 gives
  // U+003C.
  for (size_t i = skip; i + 1 < bytes.size(); i += 2) {
    const auto lo = static_cast<unsigned char>(bytes[little ? i : i + 1]);
    const auto hi = static_cast<unsigned char>(bytes[little ? i + 1 : i]);
    units.push_back(static_cast<char16_t>(hi << 8 | lo));
  }
  std::string text = foundation::utf16ToUtf8(units);
  // Only the first matching name within the first 100 bytes is rewritten; the closing quote keeps
  // "UTF-16" from matching inside "UTF-16LE".
  for (const char* name : {"UTF-16LE", "UTF-16BE", "UTF-16", "utf-16le", "utf-16be", "utf-16"}) {
    const std::string from = std::string("encoding=\"") + name + "\"";
    if (size_t at = text.find(from); at != std::string::npos && at < 100) {
      text.replace(at, from.size(), "encoding=\"UTF-8\"");
      break;
    }
  }
  return text;
}

// Each top-level dictionary of the document's outermost array, parsed on its own: what lies
// between them (a cut record, garbage) is skipped.
void Recover(std::string_view text, const StoredRecordCheck& check, StoredRecords& read) {
  // The array is looked for after "<plist" when that is present, else from the start; the
  // dictionary search then runs to the end of the text.
  const size_t plist = text.find("<plist");
  const size_t start = text.find("<array>", plist == std::string_view::npos ? 0 : plist);
  if (start == std::string_view::npos) {
    Note(read, "no list");
    return;
  }
  size_t at = start + 7;
  int skipped = 0;
  while (true) {
    const size_t open = text.find(kOpenDict, at);
    const size_t empty = text.find(kEmptyDict, at);
    if (open == std::string_view::npos && empty == std::string_view::npos) break;
    // npos is the largest value, so an empty dictionary with no opening after it also takes this
    // branch.
    if (empty < open) {
      ++skipped;  // a record without a field
      at = empty + kEmptyDict.size();
      continue;
    }
    // Its end: the close that balances the dictionaries opened inside it.
    int depth = 1;
    size_t scan = open + kOpenDict.size();
    size_t end = std::string_view::npos;
    while (depth > 0) {
      const size_t nextOpen = text.find(kOpenDict, scan);
      const size_t nextClose = text.find(kCloseDict, scan);
      if (nextClose == std::string_view::npos) break;
      if (nextOpen < nextClose) {
        ++depth;
        scan = nextOpen + kOpenDict.size();
      } else {
        --depth;
        scan = nextClose + kCloseDict.size();
        if (depth == 0) end = scan;
      }
    }
    // With no close left, no later dictionary can balance either, so the search ends here.
    if (end == std::string_view::npos) {
      ++skipped;  // cut before its end
      break;
    }
    std::string one;
    one.reserve(kPlistHead.size() + (end - open) + kPlistTail.size());
    one.append(kPlistHead).append(text.substr(open, end - open)).append(kPlistTail);
    foundation::PropertyListResult parsed = foundation::PropertyList::parse(one);
    if (parsed.ok() && parsed.value.isDictionary() && (!check || check(parsed.value))) {
      read.records.push_back(std::move(parsed.value));
      at = end;
    } else {
      // A garbled record: what follows its opening may still hold whole ones.
      ++skipped;
      // The search resumes just after this opening, so a dictionary nested in a garbled record can
      // itself be read as a record if check accepts it.
      at = open + kOpenDict.size();
    }
  }
  // Reached on every way out of the loop: a recovered list is never whole, even when every
  // dictionary in it was read.
  Note(read, "the list does not parse whole (" + std::to_string(read.records.size()) +
                 " records read, " + std::to_string(skipped) + " left out)");
}

}  // namespace

StoredRecords ParseStoredRecords(std::string_view bytes, const StoredRecordCheck& check) {
  StoredRecords read;
  // Bytes handed in count as something stored, even when they are empty.
  read.present = true;
  if (bytes.empty()) {
    Note(read, "empty");
    return read;
  }
  std::optional<std::string> utf8 = FromUtf16(bytes);
  if (utf8) {
    Note(read, "UTF-16");
    // bytes now views the text held by utf8, which lives until the function returns; the note
    // leaves the list not whole even when every record reads.
    bytes = *utf8;
  }
  foundation::PropertyListResult parsed = foundation::PropertyList::parse(bytes);
  if (!parsed.ok()) {
    Recover(bytes, check, read);
    return read;
  }
  if (!parsed.value.isArray()) {
    Note(read, "holds no list");
    return read;
  }
  // Entries that are no dictionary, or that check refuses, are counted and left out: three
  // dictionaries and one string give three records and "1 entries are no records".
  int left = 0;
  for (Value& entry : parsed.value.mutableArray()) {
    if (entry.isDictionary() && (!check || check(entry))) {
      read.records.push_back(std::move(entry));
    } else {
      ++left;
    }
  }
  if (left > 0) Note(read, std::to_string(left) + " entries are no records");
  return read;
}

StoredRecords ReadStoredRecords(const std::string& path, const StoredRecordCheck& check) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  // An error from the status query counts as nothing stored, like a missing path: not present,
  // whole, no records.
  if (ec || status.type() == std::filesystem::file_type::not_found) return {};
  std::string bytes;
  if (status.type() != std::filesystem::file_type::regular ||
      !foundation::readWholeFile(path, bytes)) {
    StoredRecords read;
    read.present = true;
    Note(read, "cannot be read");
    return read;
  }
  return ParseStoredRecords(bytes, check);
}

// All 99 names are checked, so copies after a gap are listed too; symlink_status counts a link
// even when its target is gone.
std::vector<std::string> StoredFileCopiesAside(const std::string& path) {
  std::vector<std::string> copies;
  std::error_code ec;
  for (int n = 1; n <= 99; ++n) {
    const std::string name = path + ".damaged" + (n == 1 ? "" : std::to_string(n));
    if (std::filesystem::symlink_status(name, ec).type() == std::filesystem::file_type::not_found)
      continue;
    copies.push_back(name);
  }
  return copies;
}

bool KeepStoredFileAside(const std::string& path) {
  std::error_code ec;
  const auto status = std::filesystem::symlink_status(path, ec);
  if (status.type() == std::filesystem::file_type::not_found) return true;
  std::string aside;
  // The first free name is taken: with .damaged and .damaged3 present, the copy goes to .damaged2.
  for (int n = 1; n <= 99 && aside.empty(); ++n) {
    const std::string name = path + ".damaged" + (n == 1 ? "" : std::to_string(n));
    if (std::filesystem::symlink_status(name, ec).type() == std::filesystem::file_type::not_found)
      aside = name;
  }
  if (aside.empty()) {
    foundation::logError("!!!!!!! %s: no room for another damaged copy: not written", path.c_str());
    return false;
  }
  // symlink_status does not follow links, so a symbolic link in the file's place is not regular
  // and is renamed.
  if (status.type() == std::filesystem::file_type::regular) {
    // Copied, never moved: until the new file is in place the old one stays where it was.
    std::string bytes;
    if (foundation::readWholeFile(path, bytes) && foundation::writeFileAtomically(aside, bytes)) {
      foundation::logInfo("%s did not read whole: kept as %s", path.c_str(), aside.c_str());
      return true;
    }
  } else {
    // A folder (or anything else) in the file's place: moved aside whole.
    std::filesystem::rename(path, aside, ec);
    if (!ec) {
      foundation::logInfo("%s is no file: moved to %s", path.c_str(), aside.c_str());
      return true;
    }
  }
  foundation::logError("!!!!!!! %s did not read whole and cannot be kept aside: not written",
                       path.c_str());
  return false;
}

std::string XmlStorableText(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Bytes of a multi-byte UTF-8 sequence are all 0x80 or above, so dropping bytes below 0x20 never
  // splits a character.
  for (size_t i = 0; i < utf8.size(); ++i) {
    const auto c = static_cast<unsigned char>(utf8[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    // U+FFFE and U+FFFF: EF BF BE / EF BF BF.
    if (c == 0xEF && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0xBF &&
        (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xBE) {
      // Masking with 0xFE matches both BE and BF as the third byte; all three bytes are skipped.
      i += 2;
      continue;
    }
    out.push_back(static_cast<char>(c));
  }
  return out;
}

Value XmlStorableValue(Value value) {
  if (value.isString()) {
    std::string text = XmlStorableText(value.asString());
    // The filter only removes bytes, so an unchanged size means unchanged text.
    if (text.size() != value.asString().size()) return Value(std::move(text));
    return value;
  }
  if (value.isArray()) {
    for (Value& entry : value.mutableArray()) entry = XmlStorableValue(std::move(entry));
    return value;
  }
  if (value.isDictionary()) {
    foundation::Dictionary& dict = value.mutableDictionary();
    for (const std::string& key : dict.keys()) {
      Value* entry = dict.find(key);
      *entry = XmlStorableValue(std::move(*entry));
    }
    // Keys are text too; one that cannot be stored is stored without what it cannot hold.
    for (const std::string& key : dict.keys()) {
      // Values were cleaned first, so a renamed key carries its cleaned value. When the cleaned
      // key already exists the moved value is dropped: keys "a" followed by 0x01 and "a" followed
      // by 0x02 both become "a", and only the first kept.
      std::string storable = XmlStorableText(key);
      if (storable == key) continue;
      Value moved = std::move(*dict.find(key));
      dict.remove(key);
      if (!dict.contains(storable)) dict.set(storable, std::move(moved));
    }
  }
  return value;
}
