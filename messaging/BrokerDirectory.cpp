/*
 * Keeps the process-wide adviser directory held by the messaging session: three record tables, a
 * cached display list, the confirmed and working switched-off lists, and this device's switches
 * not yet uploaded. BuildBrokerList turns the tables into dictionary rows sorted by initial and
 * caches them in the session's sorted array. Each table load and ClearBrokerDirectory empties that
 * cache, so the next call rebuilds it. GetBrokerRows expands a group row into its members, and
 * LetterSections and GroupBrokersByLetter split rows into "#", "A".."Z" sections.
 * ToggleBrokerOnOff edits only the working list and records each switch in switchedHere, which
 * RebaseOffMessageBrokers lays again on a fresh server list and ApplyOnOffUploadResult settles.
 */
#include "messaging/BrokerDirectory.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <vector>

#include "core/CoreState.h"
#include "messaging/MessagingSession.h"
#include "platform/foundation/RunLoop.h"

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;

namespace {

BrokerDirectoryState& Dir() {
  return MessagingSession::shared().directory();
}

// Reads the table's current record, so the caller must Seek(index) first; index is used only for
// the row's "broker_index".
Value DisplayRow(MDBF& table, int index) {
  using namespace brokerfield;
  Dictionary row{{"broker_name", Value(table.GetNSString(kName))},
                 {"broker_mphone", Value(table.GetNSString(kMobile))},
                 {"broker_phone", Value(table.GetNSString(kPhone))},
                 {"broker_job", Value(table.GetNSString(kJob))},
                 {"broker_address", Value(table.GetNSString(kAddress))},
                 {"broker_id", Value(table.GetNSString(kId))},
                 {"broker_firstABC", Value(table.GetNSString(kInitial))},
                 {"broker_index", Value(std::to_string(index))}};
  return Value(std::move(row));
}

// The "#" initial sorts group rows into the "#" section, and the negative index is what marks a
// row as a group.
Value GroupRow(const std::string& name, int index) {
  return Value(Dictionary{{"broker_name", Value(name)},
                          {"broker_firstABC", Value("#")},
                          {"broker_index", Value(std::to_string(index))}});
}

// Casting to unsigned char keeps bytes above 127 a valid argument for toupper.
std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Rows without an initial go last; two such rows are equal, so this stays a strict weak order.
bool InitialLess(const Value& a, const Value& b) {
  const Value* ia = a.asDictionary().find("broker_firstABC");
  const Value* ib = b.asDictionary().find("broker_firstABC");
  if (!ia) return false;
  if (!ib) return true;
  return Upper(ia->toString()) < Upper(ib->toString());
}

// A stable sort keeps rows with the same initial in insertion order, so the group rows keep their
// -1, -2, -3, tag order under "#".
void SortByInitial(Array& rows) {
  std::stable_sort(rows.begin(), rows.end(), InitialLess);
}

// {"a","b"} gives "a;b"; an empty vector gives "".
std::string JoinIds(const std::vector<std::string>& ids) {
  std::string out;
  for (const auto& id : ids) {
    if (!out.empty()) out += ';';
    out += id;
  }
  return out;
}

// Clearing first leaves the target holding only the source's records, which the header says are
// all copied.
void CopyTable(MDBF& table, MDBF& source) {
  table.Clear();
  table.CopyFrom(source, 0, -1);
}

// The client-tag table passes -1 and sets no flag. A table loaded empty leaves its flag as it was.
// Dropping the kept rows makes BuildBrokerList rebuild from the new records.
void LoadTable(MDBF& table, MDBF& source, int flag) {
  CopyTable(table, source);
  if (flag >= 0 && table.GetRecordNum() > 0) SetBrokerTableLoaded(flag, 1);
  Dir().sorted.clear();
}

// Staff are searched before clients and the first id match wins. Each Seek moves the table's
// cursor, so a caller relying on the current record must seek again.
std::string FindField(std::string_view id, int field) {
  if (id.empty()) return {};
  for (MDBF* table : {&Dir().staff, &Dir().clients}) {
    for (int i = 0; i < table->GetRecordNum(); ++i) {
      table->Seek(i);
      if (table->GetNSString(brokerfield::kId) == id) return table->GetNSString(field);
    }
  }
  return {};
}

}  // namespace

// Using <= lets an empty text or a trailing ";" yield a final empty id. For example, "a;b" pushes
// "a" (start becomes 2), then "b" (start becomes 4, past the size 3), and the loop stops; "a;;b"
// gives {"a","","b"}.
std::vector<std::string> SplitIds(const std::string& list) {
  std::vector<std::string> ids;
  size_t start = 0;
  while (start <= list.size()) {
    size_t end = list.find(';', start);
    if (end == std::string::npos) end = list.size();
    ids.push_back(list.substr(start, end - start));
    start = end + 1;
  }
  return ids;
}

void LoadStaffTable(MDBF& source) {
  LoadTable(Dir().staff, source, 0);
}
void LoadClientTable(MDBF& source) {
  LoadTable(Dir().clients, source, 1);
}
void LoadClientTagTable(MDBF& source) {
  LoadTable(Dir().clientTags, source, -1);
}

int AreBrokerTablesLoaded() {
  // 1 when either the staff or the client table has loaded records.
  return (IsBrokerTableLoaded(0) || IsBrokerTableLoaded(1)) ? 1 : 0;
}

void CopyStaffTable(MDBF& target) {
  CopyTable(target, Dir().staff);
}
void CopyClientTable(MDBF& target) {
  CopyTable(target, Dir().clients);
}
void CopyClientTagTable(MDBF& target) {
  CopyTable(target, Dir().clientTags);
}

int IsAdviserLogin() {
  return GetMsgUserType() == 1 ? 1 : 0;
}

void KeepSortedBrokerList(const Array& rows) {
  Dir().sorted = rows;
}

void ClearBrokerDirectory() {
  SetBrokerTableLoaded(0, 0);
  SetBrokerTableLoaded(1, 0);
  BrokerDirectoryState& dir = Dir();
  dir.staff.Clear();
  dir.clients.Clear();
  dir.clientTags.Clear();
  dir.sorted.clear();
}

void InstallBrokerDirectoryResetHandler() {
  // Runs on whatever thread calls the core's reset, hence the hop below.
  SetBrokerTablesResetHandler([] {
    // The relogin and forced-logout answers reset on the network thread while the screens read
    // the directory on the main thread: clear it there, queued ahead of the "relogin" post.
    foundation::performOnMain([] { ClearBrokerDirectory(); });
  });
}

Array BuildBrokerList() {
  BrokerDirectoryState& dir = Dir();
  // The cache is returned as it stands, including rows set through KeepSortedBrokerList; an empty
  // build is not cached, so it is rebuilt on every call.
  if (!dir.sorted.empty()) return dir.sorted;
  using namespace brokerfield;
  Array rows;
  // Records without an initial are left out. With dropEqual, an earlier row equal in every key,
  // broker_index included, is removed so it appears only once.
  auto addRowsWithInitial = [&rows](MDBF& table, bool dropEqual) {
    for (int i = 0; i < table.GetRecordNum(); ++i) {
      table.Seek(i);
      if (table.GetNSString(kInitial).empty()) continue;
      Value row = DisplayRow(table, i);
      if (dropEqual) std::erase(rows, row);
      rows.push_back(std::move(row));
    }
  };
  // Advisers see the three fixed group rows (-1, -2, -3), then one group row per tag record, then
  // clients and staff. Other users see staff only.
  if (IsAdviserLogin()) {
    rows.push_back(GroupRow("所有投顾", -1));
    rows.push_back(GroupRow("所有营销", -2));
    rows.push_back(GroupRow("所有股民", -3));
    for (int i = 0; i < dir.clientTags.GetRecordNum(); ++i) {
      dir.clientTags.Seek(i);
      if (dir.clientTags.GetInt(kTagMark) != 1) continue;
      std::string name = dir.clientTags.GetNSString(kName);
      if (name.empty()) continue;
      // The tag at record i gets -(i + 4); for example, record 2 gives -6. GetBrokerRows finds the
      // tag by its "broker_id", not by this number.
      Value row = GroupRow(name, -(i + 4));
      row["broker_id"] = Value(dir.clientTags.GetNSString(kId));
      rows.push_back(std::move(row));
    }
    addRowsWithInitial(dir.clients, false);
    addRowsWithInitial(dir.staff, true);
  } else {
    addRowsWithInitial(dir.staff, false);
  }
  SortByInitial(rows);
  dir.sorted = rows;
  return rows;
}

Array GetBrokerRows(const Value& row) {
  using namespace brokerfield;
  BrokerDirectoryState& dir = Dir();
  Array rows;
  // A missing index reads as 0, and any index of 0 or more yields no rows.
  int64_t n = row["broker_index"].toInt(0);
  if (n == -1 || n == -2) {
    // Groups -1 and -2 take the staff whose kind field equals 1 or 2.
    for (int i = 0; i < dir.staff.GetRecordNum(); ++i) {
      dir.staff.Seek(i);
      if (dir.staff.GetInt(kKind) == -n) rows.push_back(DisplayRow(dir.staff, i));
    }
  } else if (n == -3) {
    for (int i = 0; i < dir.clients.GetRecordNum(); ++i) {
      dir.clients.Seek(i);
      if (!dir.clients.GetNSString(kInitial).empty()) rows.push_back(DisplayRow(dir.clients, i));
    }
  } else if (n < -3) {
    std::string tagId = row["broker_id"].toString();
    bool inGroup = false;
    // Tag records open a group, and the non-tag records after the matching tag, up to the next
    // tag, are its members. Each member is looked up in the client table by id and gets its
    // tag-table position as "broker_index".
    for (int i = 0; i < dir.clientTags.GetRecordNum(); ++i) {
      dir.clientTags.Seek(i);
      bool isTag = dir.clientTags.GetInt(kTagMark) == 1;
      std::string id = dir.clientTags.GetNSString(kId);
      if (isTag) {
        if (inGroup) break;
        inGroup = id == tagId;
        continue;
      }
      if (!inGroup) continue;
      for (int c = 0; c < dir.clients.GetRecordNum(); ++c) {
        dir.clients.Seek(c);
        if (dir.clients.GetNSString(kId) != id) continue;
        Value member = DisplayRow(dir.clients, c);
        member["broker_index"] = Value(std::to_string(i));
        rows.push_back(std::move(member));
        break;
      }
    }
  }
  SortByInitial(rows);
  return rows;
}

// Rows whose initial is not "#" or a single letter are left out here, unlike in LetterSections.
Value GroupBrokersByLetter(const Array& rows) {
  if (rows.empty()) return Value();
  Dictionary sections;
  std::string keys = "#ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (char key : keys) {
    std::string k(1, key);
    Array section;
    for (const Value& row : rows) {
      if (Upper(row["broker_firstABC"].toString()) == k) section.push_back(row);
    }
    if (!section.empty()) sections.set(k, Value(std::move(section)));
  }
  return Value(std::move(sections));
}

// With initials ["B", "?", "#"], the result has key "#" with positions [2, 1] and key "B" with
// [0]. A multi-character or empty initial also counts as a leftover.
LetterSections LetterSections::Of(const Array& rows) {
  LetterSections sections;
  const std::string keys = "#ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  std::vector<std::string> initials;
  std::vector<int> leftovers;
  for (size_t i = 0; i < rows.size(); ++i) {
    initials.push_back(Upper(rows[i]["broker_firstABC"].toString()));
    const std::string& initial = initials.back();
    if (initial.size() != 1 || keys.find(initial[0]) == std::string::npos)
      leftovers.push_back(static_cast<int>(i));
  }
  for (char key : keys) {
    std::vector<int> positions;
    for (size_t i = 0; i < rows.size(); ++i)
      if (initials[i] == std::string(1, key)) positions.push_back(static_cast<int>(i));
    if (key == '#') positions.insert(positions.end(), leftovers.begin(), leftovers.end());
    if (positions.empty()) continue;
    sections.keys.emplace_back(1, key);
    sections.positions.push_back(std::move(positions));
  }
  return sections;
}

int LetterSections::positionAt(const ui::IndexPath& path) const {
  if (path.section < 0 || path.section >= static_cast<int>(positions.size())) return -1;
  const auto& rows = positions[static_cast<size_t>(path.section)];
  if (path.row < 0 || path.row >= static_cast<int>(rows.size())) return -1;
  return rows[static_cast<size_t>(path.row)];
}

// This is a linear search over every section.
ui::IndexPath LetterSections::pathOf(int position) const {
  for (size_t s = 0; s < positions.size(); ++s) {
    auto at = std::find(positions[s].begin(), positions[s].end(), position);
    if (at != positions[s].end())
      return ui::IndexPath::forRow(static_cast<int>(at - positions[s].begin()),
                                   static_cast<int>(s));
  }
  return ui::IndexPath::forRow(0, 0);
}

int LetterSections::rowCount(int section) const {
  return section >= 0 && section < static_cast<int>(positions.size())
             ? static_cast<int>(positions[static_cast<size_t>(section)].size())
             : 0;
}

std::string LetterSections::key(int section) const {
  return section >= 0 && section < static_cast<int>(keys.size())
             ? keys[static_cast<size_t>(section)]
             : std::string();
}

// Positions refer to BuildBrokerList, which may build and cache it. Tag group rows carry a
// "broker_id" too, so they can match.
int FindBrokerIndex(std::string_view id) {
  if (id.empty()) return -1;
  Array rows = BuildBrokerList();
  for (size_t i = 0; i < rows.size(); ++i) {
    const Value* rowId = rows[i].asDictionary().find("broker_id");
    if (rowId && rowId->toString() == id) return static_cast<int>(i);
  }
  return -1;
}

std::string FindBrokerName(std::string_view id) {
  return FindField(id, brokerfield::kName);
}
std::string FindBrokerMobile(std::string_view id) {
  return FindField(id, brokerfield::kMobile);
}
std::string FindBrokerPhone(std::string_view id) {
  return FindField(id, brokerfield::kPhone);
}

// Clearing switchedHere drops unuploaded switches; RebaseOffMessageBrokers is the path that keeps
// them.
void SetOffMessageBrokers(std::string_view text) {
  Dir().currentOff = std::string(text);
  Dir().newOff = std::string(text);
  Dir().switchedHere.clear();
}

void ClearOffMessageBrokers() {
  Dir().currentOff.reset();
  Dir().newOff.reset();
  Dir().switchedHere.clear();
  // Read again from the defaults when next wanted (they outlive the process).
  Dir().pendingSwitches.clear();
  Dir().pendingFor.reset();
}

std::string PendingSwitchesKey(std::string_view user) {
  return std::string(user) + "-offSwitchesPending";
}

// At most kMaxPendingSwitches entries are kept, taken in the stored dictionary's iteration order.
// "off" may be a number or a bool, and any nonzero value means off.
std::map<std::string, PendingSwitch> ReadPendingSwitches(const Value& stored) {
  std::map<std::string, PendingSwitch> out;
  if (!stored.isDictionary()) return out;
  for (const auto& [id, entry] : stored.asDictionary()) {
    if (out.size() >= kMaxPendingSwitches) break;
    // An id that would split or join list items is none the server's list can hold.
    if (id.empty() || id.find(';') != std::string::npos) continue;
    const Value& off = entry["off"];
    const Value& at = entry["at"];
    if (!off.isNumber() && !off.isBool()) continue;
    if (!at.isNumber()) continue;
    const double when = at.toReal(0);
    if (!std::isfinite(when)) continue;
    out[id] = PendingSwitch{off.toInt(0) != 0, when};
  }
  return out;
}

Value PendingSwitchesValue(const std::map<std::string, PendingSwitch>& pending) {
  Dictionary out;
  for (const auto& [id, entry] : pending)
    out.set(id, Value(Dictionary{{"off", Value(static_cast<int64_t>(entry.off ? 1 : 0))},
                                 {"at", Value(entry.at)}}));
  return Value(std::move(out));
}

void RebaseOffMessageBrokers(std::string_view text) {
  // This copies the map before SetOffMessageBrokers clears it. Each ToggleBrokerOnOff records the
  // switch again, so it stays pending. For example, server "a;b" with mine {a: false, c: true}
  // gives confirmed "a;b" and working "b;c".
  const std::map<std::string, bool> mine = Dir().switchedHere;
  SetOffMessageBrokers(text);
  for (const auto& [id, off] : mine) ToggleBrokerOnOff(id, off);
}

std::optional<std::string> GetOffMessageBrokersUTF8() {
  return Dir().newOff;
}

std::optional<std::string> GetCurrentOffMessageBrokers() {
  return Dir().currentOff;
}

// Any other code leaves both lists as they are but still forgets the user's switches.
void ApplyOnOffUploadResult(int code) {
  if (code == 0) {
    Dir().currentOff = Dir().newOff;
  } else if (code == 1) {
    Dir().newOff = Dir().currentOff;
  }
  Dir().switchedHere.clear();
}

int FindInOffMessageBrokers(std::string_view id, int which) {
  const std::optional<std::string>& list = which == 1 ? Dir().currentOff : Dir().newOff;
  // An absent list gives -1 even for an empty id.
  if (!list) return -1;
  if (id.empty()) return -1;
  if (*list == id) return 0;
  std::vector<std::string> ids = SplitIds(*list);
  auto at = std::find(ids.begin(), ids.end(), id);
  return at == ids.end() ? -1 : static_cast<int>(at - ids.begin());
}

void ToggleBrokerOnOff(std::string_view id, bool add) {
  if (id.empty()) return;
  // The switch is recorded even when the list already agrees, so a rebase reapplies it.
  Dir().switchedHere[std::string(id)] = add;
  std::optional<std::string>& list = Dir().newOff;
  std::string old = list.value_or("");
  bool present = FindInOffMessageBrokers(id, 0) >= 0;
  if (add) {
    if (present) return;
    // Adding to an absent or empty list gives just the id.
    list = old.empty() ? std::string(id) : old + ";" + std::string(id);
    return;
  }
  if (!present) return;
  std::vector<std::string> ids = SplitIds(old);
  std::erase(ids, std::string(id));
  // Drop empty items too, so no leading, trailing or doubled ";" is left behind.
  std::erase(ids, std::string());
  list = JoinIds(ids);
}

// The comparison ignores order, so "a;b" and "b;a" count as unchanged. Equal sizes are checked
// first as a quick way out.
int IsOffMessageBrokersChanged() {
  const auto& current = Dir().currentOff;
  const auto& working = Dir().newOff;
  if (!current && !working) return 0;
  if (!current || !working) return 1;
  if (current->size() != working->size()) return 1;
  std::vector<std::string> a = SplitIds(*current);
  std::vector<std::string> b = SplitIds(*working);
  if (a.size() != b.size()) return 1;
  for (const auto& id : b) {
    if (std::find(a.begin(), a.end(), id) == a.end()) return 1;
  }
  return 0;
}
