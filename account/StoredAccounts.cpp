/*
 * Keeps the saved accounts in a property-list file and the last login in the save config. Loading
 * makes an existing file owner-only, then reads it record by record and keeps only the
 * dictionaries that hold a user name. Saving blanks the password of every record that does not
 * remember, sets aside a file that no longer reads whole, and writes atomically with mode 0600.
 * AddStoredAccount and SetStoredAccountRemembers edit the caller's array in memory; the second
 * also saves it and, for the last login, rewrites the save config. DropUnaskedLoginPassword checks
 * the save config's password against its mark and the array.
 */
#include "account/StoredAccounts.h"

#include <filesystem>

#include "core/CoreConfig.h"
#include "core/CoreState.h"
#include "core/StoredRecords.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

namespace {

// A dictionary without a user name would be a blank row under 历史.
bool IsAccountRecord(const foundation::Value& record) {
  // A record counts only when its user field is a non-empty string; a number or an empty string
  // under that key is dropped on load.
  return !AccountUser(record).empty();
}

}  // namespace

std::string StoredAccountsPath() {
  return foundation::documentsDir() + "/" + kStoredAccountsFile;
}

foundation::Array LoadStoredAccounts(const std::string& path) {
  std::error_code ec;
  // A missing file gives an empty list. So does a failing existence check, which sets `ec` and
  // returns false.
  if (!std::filesystem::exists(path, ec)) return {};
  // Written readable by others before passwords were kept private: closed at once.
  const auto perms = std::filesystem::status(path, ec).permissions();
  // Any group or other bit resets the file to exactly owner read and write, so 0644 becomes 0600.
  // If `status` fails, `ec` is set and the check is skipped.
  if (!ec && (perms & (std::filesystem::perms::group_all | std::filesystem::perms::others_all)) !=
                 std::filesystem::perms::none) {
    std::filesystem::permissions(
        path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write, ec);
    if (ec) foundation::logError("cannot make the stored accounts owner-only");
  }
  // Record by record: the accounts that read whole are kept, whatever else the file holds.
  StoredRecords read = ReadStoredRecords(path, IsAccountRecord);
  // A partial read is logged with the number of records kept, and those records are still
  // returned.
  if (!read.whole) {
    foundation::logError("!!!!!!! the stored accounts read in part (%s): %zu kept",
                         read.damage.c_str(), read.records.size());
  }
  return std::move(read.records);
}

bool SaveStoredAccounts(const foundation::Array& accounts, const std::string& path) {
  // A password is kept only where the user asked for it, also in records of older files.
  foundation::Array kept = accounts;
  // The edit works on a copy, so the caller's array keeps its passwords. Entries that are not
  // dictionaries are written unchanged.
  for (foundation::Value& record : kept) {
    if (record.isDictionary() && !AccountRemembers(record) && !AccountPassword(record).empty())
      record[kAccountPassword] = std::string();
  }
  // A file that does not read whole (damaged since it was loaded, or loaded so) is kept aside
  // first: the list written may hold less than it did.
  if (!ReadStoredRecords(path, IsAccountRecord).whole && !KeepStoredFileAside(path)) {
    foundation::logError("cannot write the stored accounts");
    return false;
  }
  foundation::AtomicWriteOptions options;
  // 0600 gives owner read and write only, matching what loading enforces.
  options.mode = 0600;
  if (foundation::PropertyList::writeFile(path, foundation::Value(std::move(kept)),
                                          foundation::PropertyListFormat::Xml, options))
    return true;
  foundation::logError("cannot write the stored accounts");
  return false;
}

std::string AccountUser(const foundation::Value& record) {
  const foundation::Value& user = record[kAccountUser];
  // A missing key or a value of another type reads as "".
  return user.isString() ? user.asString() : std::string();
}

std::string AccountPassword(const foundation::Value& record) {
  const foundation::Value& password = record[kAccountPassword];
  return password.isString() ? password.asString() : std::string();
}

bool AccountRemembers(const foundation::Value& record) {
  const foundation::Value& remember = record[kAccountRemember];
  // Only a nonzero number turns the flag on; a string such as "1" reads as off.
  return remember.isNumber() && remember.toInt() != 0;
}

bool AddStoredAccount(foundation::Array& accounts, foundation::Value record) {
  const std::string user = AccountUser(record);
  if (user.empty()) return false;
  // Only the first earlier record of the user is removed, which keeps one record per user when the
  // array already held one. Adding B' to [A, B, C] gives [B', A, C].
  for (auto it = accounts.begin(); it != accounts.end(); ++it) {
    if (AccountUser(*it) == user) {
      accounts.erase(it);
      break;
    }
  }
  accounts.insert(accounts.begin(), std::move(record));
  return true;
}

foundation::Value MakeAccountRecord(const std::string& user, const std::string& password,
                                    bool remember, const std::string& brokerName, int brokerCode,
                                    const std::string& branchName, int branchCode) {
  return foundation::Dictionary{{kAccountUser, user},
                                {kAccountPassword, password},
                                {kAccountRemember, remember ? 1 : 0},
                                {kAccountBrokerName, brokerName},
                                {kAccountBrokerCode, brokerCode},
                                {kAccountBranchName, branchName},
                                {kAccountBranchCode, branchCode}};
}

void WriteLastLogin(const std::string& user, const std::string& password) {
  MIniFileExt& save = GetSaveConfig();
  save.WriteStringLocked("hq", "loginname", user.c_str());
  save.WriteStringLocked("hq", "loginpwd", password.c_str());
  save.WriteInt("hq", kLoginPasswordKeptKey, password.empty() ? 0 : 1);
  save.Save();
}

std::string LastLoginUser() {
  char user[100] = {0};
  GetSaveConfig().GetStringLocked("hq", "loginname", "", user, sizeof user);
  return user;
}

bool SetStoredAccountRemembers(foundation::Array& accounts, const std::string& user, bool remember,
                               const std::string& sessionPassword) {
  if (user.empty()) return false;
  for (foundation::Value& record : accounts) {
    if (AccountUser(record) != user) continue;
    // Only the first record naming the user is changed.
    record[kAccountRemember] = foundation::Value(remember ? 1 : 0);
    // The session password is filled in only when the record holds none and the session has one.
    if (remember && AccountPassword(record).empty() && !sessionPassword.empty())
      record[kAccountPassword] = foundation::Value(sessionPassword);
    SaveStoredAccounts(accounts);
    // For the last login, the save config gets the record's password while remembering, and ""
    // (clearing it) when not.
    if (LastLoginUser() == user) WriteLastLogin(user, remember ? AccountPassword(record) : "");
    return true;
  }
  return false;
}

bool DropUnaskedLoginPassword(const foundation::Array& accounts) {
  MIniFileExt& save = GetSaveConfig();
  char user[100] = {0};
  char password[100] = {0};
  save.GetStringLocked("hq", "loginname", "", user, sizeof user);
  save.GetStringLocked("hq", "loginpwd", "", password, sizeof password);
  // There is nothing to check when no password is stored or the mark already says it was asked
  // for.
  if (!password[0] || save.GetInt("hq", kLoginPasswordKeptKey, 0) != 0) return false;
  for (const foundation::Value& record : accounts) {
    if (AccountUser(record) != user) continue;
    // The first record of the user decides. If it does not remember, the loop breaks and the
    // password is dropped; with no record of the user, the loop ends and the password is dropped
    // too.
    if (!AccountRemembers(record)) break;
    // Asked for on the account screen before the mark existed.
    save.WriteInt("hq", kLoginPasswordKeptKey, 1);
    save.Save();
    return false;
  }
  // An empty password clears the stored one and writes the mark as 0.
  WriteLastLogin(user, "");
  // The session's password is cleared only when the session is this same user and holds one.
  if (GetLoginUserName() == user && !GetLoginPassword().empty()) SetLoginInfo(user, "");
  foundation::logInfo("a login password kept without being asked for was dropped");
  return true;
}
