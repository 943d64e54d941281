// "hq_privateInfo.plist" as the account screen reads it: records of any shape and value type.
// Reading, adding the screen's own record and writing back must not crash; the written list
// holds the new record first and each user name once, and no less than was read: every entry of
// the file was read, or the file is kept aside as it was.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "account/StoredAccounts.h"
#include "core/StoredRecords.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/PropertyList.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::ScratchPath(kStoredAccountsFile);
  std::error_code ec;
  for (const std::string& copy : StoredFileCopiesAside(path)) std::filesystem::remove_all(copy, ec);
  fuzzsupport::WriteBytes(path, data, size);
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  foundation::Array accounts = LoadStoredAccounts(path);
  const size_t read = accounts.size();
  for (const auto& record : accounts) {
    AccountUser(record);
    AccountPassword(record);
    AccountRemembers(record);
  }
  AddStoredAccount(accounts, MakeAccountRecord("fuzz", "pw", true, "", 0, "", 0));
  if (accounts.empty() || AccountUser(accounts[0]) != "fuzz") __builtin_trap();
  if (!SaveStoredAccounts(accounts, path)) return 0;
  foundation::Array again = LoadStoredAccounts(path);
  if (again.size() != accounts.size()) __builtin_trap();
  int named = 0;
  for (const auto& record : again) named += AccountUser(record) == "fuzz" ? 1 : 0;
  if (named != 1) __builtin_trap();
  auto parsed = foundation::PropertyList::parse(bytes);
  const bool readAll =
      parsed.ok() && parsed.value.isArray() && parsed.value.asArray().size() == read;
  bool kept = false;
  for (const std::string& copy : StoredFileCopiesAside(path)) {
    std::string held;
    kept = kept || (foundation::readWholeFile(copy, held) && held == bytes);
  }
  if (!readAll && !kept) __builtin_trap();
  return 0;
}
