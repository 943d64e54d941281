/*
 * Converts the indicator parameters between a fixed five-by-four integer table and property-list
 * values, and loads and saves them. ParamStore::load takes the bundle list (or the built-in table
 * when it does not read) as the defaults, then the user's file: a valid list is used as it stands,
 * otherwise each row that reads is kept and the bundle fills the rest. `whole` links load to
 * apply: after a partial read, apply first keeps the old file aside, and only then writes the full
 * list in XML. load must run before apply.
 */
#include "kline/TechIndexParams.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

namespace kline {

ParamTable BuiltInParams() {
  // The fourth value of each row is 0, and the CCI row fills only its first value.
  return {{{12, 26, 9, 0}, {9, 3, 3, 0}, {6, 12, 24, 0}, {6, 12, 24, 0}, {14, 0, 0, 0}}};
}

int ParamColumns(int row) {
  // Only the last row, CCI, uses a single column.
  return row == 4 ? 1 : 3;
}

foundation::Value CheckedParamList(const foundation::Value& list) {
  // Only the shape is checked: five entries that are dictionaries, whatever their keys hold;
  // anything else gives a null value.
  if (!list.isArray() || list.size() != kParamRows) return {};
  for (size_t i = 0; i < kParamRows; ++i)
    if (!list.at(i).isDictionary()) return {};
  return list;
}

ParamTable TableFromList(const foundation::Value& list, const ParamTable& fallback) {
  ParamTable out = fallback;
  if (!list.isArray()) return out;
  // Row by row: a row that is no dictionary (or missing) keeps the fallback, the others their
  // values.
  for (int i = 0; i < std::min<int>(kParamRows, static_cast<int>(list.size())); ++i) {
    // A row that is not a dictionary keeps all of fallback's values for that row.
    if (!list.at(static_cast<size_t>(i)).isDictionary()) continue;
    const foundation::Dictionary& d = list.at(static_cast<size_t>(i)).asDictionary();
    for (int j = 0; j < kParamColumns; ++j) {
      const foundation::Value* v = d.find(std::to_string(j));
      if (!v) continue;
      double x = 0;
      if (v->isNumber()) {
        x = v->toReal();
      } else if (v->isString()) {
        // A number written as text reads as one, as the list's integer reading does.
        const std::string& text = v->asString();
        char* end = nullptr;
        x = std::strtod(text.c_str(), &end);
        // strtod leaves `end` at the first unread character, so "12" reads as 12, while "12a" or
        // an empty text is skipped.
        if (text.empty() || *end != '\0') continue;
      } else {
        continue;
      }
      // Only whole numbers from 1 to 100 are kept: 12 is stored, while 12.5, 0 and 500 keep the
      // fallback. Key "3" is read even for rows that never write it.
      if (x >= kParamMin && x <= kParamMax && x == static_cast<int>(x))
        out[static_cast<size_t>(i)][static_cast<size_t>(j)] = static_cast<int32_t>(x);
    }
  }
  return out;
}

foundation::Value ListFromTable(const ParamTable& table) {
  foundation::Array rows;
  for (int i = 0; i < kParamRows; ++i) {
    foundation::Dictionary d;
    for (int j = 0; j < ParamColumns(i); ++j)
      d.set(std::to_string(j), table[static_cast<size_t>(i)][static_cast<size_t>(j)]);
    rows.emplace_back(std::move(d));
  }
  return foundation::Value(std::move(rows));
}

foundation::Value SalvageParamRows(std::string_view text) {
  // Our files are XML; a cut binary list has lost its table of offsets and holds no row.
  if (text.find("<array") == std::string_view::npos) return {};
  foundation::Array rows;
  size_t at = text.find("<array");
  while (rows.size() < kParamRows) {
    const size_t open = text.find("<dict", at);
    if (open == std::string_view::npos) break;
    // Adding 5 skips "<dict", so a self-closing "<dict/>" stands for an empty row.
    const size_t afterName = open + 5;
    if (text.substr(afterName, 2) == "/>") {
      rows.emplace_back(foundation::Dictionary{});
      at = afterName + 2;
      continue;
    }
    const size_t close = text.find("</dict>", afterName);
    const size_t next = text.find("<dict", afterName);
    // In "<dict>..<dict>..</dict>", the first row gets a null entry and the scan resumes at the
    // second "<dict".
    if (close == std::string_view::npos || (next != std::string_view::npos && next < close)) {
      // Cut or garbled: the row begun here does not end before the next one.
      rows.emplace_back();
      if (next == std::string_view::npos) break;
      at = next;
      continue;
    }
    // The single row is wrapped in a plist document so the parser reads it on its own; 7 is the
    // length of "</dict>".
    const std::string one = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\">" +
                            std::string(text.substr(open, close + 7 - open)) + "</plist>";
    foundation::Value row = foundation::PropertyList::parse(one).value;
    // A row that does not parse still takes a null entry, so later rows keep their positions.
    rows.emplace_back(row.isDictionary() ? std::move(row) : foundation::Value());
    at = close + 7;
  }
  if (rows.empty()) return {};
  return foundation::Value(std::move(rows));
}

std::string ParamStore::savedPath() {
  return foundation::documentsPath(kParamSavedFile);
}

void ParamStore::load() {
  const ParamTable builtIn = BuiltInParams();
  foundation::Value bundle = CheckedParamList(
      foundation::PropertyList::readFile(foundation::bundlePath(kParamBundleFile)).value);
  if (bundle.isNull()) {
    foundation::logError("%s unreadable: built-in indicator periods", kParamBundleFile);
    bundle = ListFromTable(builtIn);
  }
  defaults = TableFromList(bundle, builtIn);
  const std::string path = savedPath();
  std::error_code error;
  const bool exists =
      std::filesystem::symlink_status(path, error).type() != std::filesystem::file_type::not_found;
  std::string bytes;
  const bool readable = exists && foundation::readWholeFile(path, bytes);
  const foundation::Value read =
      readable ? foundation::PropertyList::parse(bytes).value : foundation::Value();
  const foundation::Value saved = CheckedParamList(read);
  // An absent file, a valid list or an empty file counts as whole. A non-empty file of another
  // shape does not, so it is kept aside before the first apply.
  whole = !exists || !saved.isNull() || (readable && bytes.empty());
  if (!saved.isNull()) {
    list = saved;
    table = TableFromList(list, defaults);
    return;
  }
  // A list of another shape, or the rows of a text cut or garbled part way: each row that reads
  // is the user's; the bundle's row stands in for the others.
  foundation::Value rows = read.isArray() ? read : SalvageParamRows(bytes);
  const bool fromFile = !rows.isNull();
  if (!fromFile) rows = bundle;
  foundation::Array fixed;
  int taken = 0;
  for (size_t i = 0; i < kParamRows; ++i) {
    const bool good = i < rows.size() && rows.at(i).isDictionary();
    taken += good ? 1 : 0;
    // bundle always holds five dictionaries here, whether it passed CheckedParamList or was built
    // by ListFromTable.
    fixed.push_back(good ? rows.at(i) : bundle.at(i));
  }
  list = foundation::Value(std::move(fixed));
  table = TableFromList(list, defaults);
  if (!whole)
    foundation::logError(
        "%s read in part: %d of %d rows kept; the file is kept aside before an apply "
        "writes over it",
        kParamSavedFile, fromFile ? taken : 0, kParamRows);
}

bool ParamStore::apply(int row, const int32_t* values, int count) {
  if (row < 0 || row >= kParamRows || !values) return false;
  // Values are stored as given here; the 1..100 rule applies only when they are read back through
  // TableFromList.
  count = std::clamp(count, 0, kParamColumns);
  // Rebuilding the list from the table guarantees that row index `row` exists and is a dictionary.
  if (CheckedParamList(list).isNull()) list = ListFromTable(table);
  foundation::Dictionary& d = list.mutableArray()[static_cast<size_t>(row)].mutableDictionary();
  for (int c = 0; c < count; ++c) {
    table[static_cast<size_t>(row)][static_cast<size_t>(c)] = values[c];
    d.set(std::to_string(c), values[c]);
  }
  const std::string path = savedPath();
  // After one successful write `whole` stays true, so the keep-aside happens at most once per
  // load.
  if (!whole && !foundation::keepAside(path)) {
    foundation::logError("%s not written over (cannot keep it aside)", kParamSavedFile);
    foundation::reportSaveFailure(path);
    return false;
  }
  // On a failed write the new values stay in `table` and `list`.
  if (!foundation::PropertyList::writeFile(path, list, foundation::PropertyListFormat::Xml))
    return false;
  whole = true;
  return true;
}

}  // namespace kline
