// Stored lists of records (a property-list array of dictionaries: the mail files, the stored
// accounts) read record by record, so that a damaged file still gives every record that is whole
// in it, and is never replaced by less than it held without a copy of it kept aside.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/foundation/Value.h"

struct StoredRecords {
  foundation::Array records;  // what read whole, in file order
  bool present = false;       // something is stored under the path (a file, or a folder)
  bool whole = true;          // every byte read as records: nothing of the file is left unread
  std::string damage;         // why not whole, for the log
};

// A record the caller may use; any other dictionary is left out and the file is not whole.
using StoredRecordCheck = std::function<bool(const foundation::Value&)>;

// Reads `bytes` as a property-list array. A list that does not parse whole is searched for its
// top-level dictionaries, each parsed on its own; a UTF-16 text is read as its UTF-8 form.
// Entries other than dictionaries are left out (the list is then not whole).
StoredRecords ParseStoredRecords(std::string_view bytes, const StoredRecordCheck& check);
// The same for the file at `path`; a missing file is a whole, empty list.
StoredRecords ReadStoredRecords(const std::string& path, const StoredRecordCheck& check);

// Before a file that did not read whole is written over: keeps what is stored under `path` aside
// ("<path>.damaged", or ".damaged2" ... when earlier copies are there). False when no copy could
// be made: the file must then not be written.
bool KeepStoredFileAside(const std::string& path);
// The copies KeepStoredFileAside made of `path`.
std::vector<std::string> StoredFileCopiesAside(const std::string& path);

// The text with what an XML 1.0 document cannot hold (control characters other than tab, line
// feed and carriage return; U+FFFE and U+FFFF) left out, and every string of a value so: what a
// list stores must read back the same with any XML reader.
std::string XmlStorableText(std::string_view utf8);
foundation::Value XmlStorableValue(foundation::Value value);
