/*
 * Keeps the two configuration files and the six server address lists as function-local statics,
 * each built on first use. InitCoreConfig runs first: it loads both files, fills the
 * authentication, info and trade lists from them, and passes the stored login, K-line index type,
 * device token and trade settings on to the core state and data center. Later,
 * SetServerAddressList replaces lists from a server's address string. It cuts that string into
 * groups, reads their fields with GetKeyValue, and writes the authentication list back to
 * "save.cfg".
 */
#include "core/CoreConfig.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/CDataCenter.h"
#include "core/CoreState.h"
#include "core/CoreText.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Paths.h"

namespace {

// One list per ServerListType number. In this file, only SetServerAddressList fills the message
// and price-alert lists.
struct ServerLists {
  CDataIP quote, trade, info, message, auth, priceAlert;
};

ServerLists& Lists() {
  static ServerLists lists;
  return lists;
}

// Reads "ip1".."ipN" of a section until the first empty value or a full list.
void ReadAddresses(MIniFile& ini, const char* section, int count, CDataIP& list) {
  // Stops after `count` keys, at a full list, or at the first empty value. For example, with count
  // 10 and only ip1 and ip2 set, two addresses are added.
  for (int i = 1; i <= count && list.GetCount() < CDataIP::kMaxAddresses; ++i) {
    char key[16];
    char value[CDataIP::kAddressSize];
    std::snprintf(key, sizeof key, "ip%d", i);
    ini.GetStringLocked(section, key, "", value, sizeof value);
    // An empty value ends the read, so with ip2 empty and ip3 set, ip3 is never read.
    if (!value[0]) break;
    list.AddIP(value);
  }
}

}  // namespace

MIniFileExt& GetMainConfig() {
  static MIniFileExt config;
  return config;
}

MIniFileExt& GetSaveConfig() {
  static MIniFileExt config;
  return config;
}

// Numbers 4, 0 and anything above 7 give null, so callers holding a number taken from outside must
// check, as SetServerAddressList does.
CDataIP* GetServerList(int type) {
  ServerLists& lists = Lists();
  switch (type) {
    case kServerListQuote:
      return &lists.quote;
    case kServerListTrade:
      return &lists.trade;
    case kServerListInfo:
      return &lists.info;
    case kServerListMessage:
      return &lists.message;
    case kServerListAuth:
      return &lists.auth;
    case kServerListPriceAlert:
      return &lists.priceAlert;
    default:
      return nullptr;
  }
}

void ClearServerLists() {
  for (int type : {kServerListQuote, kServerListTrade, kServerListInfo, kServerListMessage,
                   kServerListAuth, kServerListPriceAlert}) {
    // Every number in this set maps to a list, so the pointer is never null here.
    GetServerList(type)->Clear();
  }
}

bool IsStoredLoginName(std::string_view name) {
  // For example, "abc123" passes, while "ab_c", an empty name or a 50-character name fails.
  if (name.empty() || name.size() > kStoredLoginMaxLength) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  });
}

// An empty password passes, since all_of over no characters is true.
bool IsStoredLoginPassword(std::string_view password) {
  // Cut to the session's 49 characters by the login that stored it, or longer as typed.
  return std::all_of(password.begin(), password.end(),
                     [](char c) { return c >= 0x20 && c <= 0x7E; });
}

void InitCoreConfig() {
  SetPriceNotifyRight(-1);
  InitDocumentPath(nullptr, 0);

  MIniFileExt& main = GetMainConfig();
  MIniFileExt& save = GetSaveConfig();
  std::string mainPath = foundation::bundlePath("main.cfg");
  // A missing bundle file is only logged; start-up goes on.
  if (main.Load(mainPath.c_str()) != 0) {
    foundation::logError("InitCoreConfig: no bundle configuration %s", mainPath.c_str());
  }
  char savePath[1024];
  MakeFullPath(savePath, sizeof savePath, "save.cfg");
  save.SetOwnerOnly(true);  // it keeps the login password
  save.Load(savePath);      // missing before the first login: every key takes its default

  CDataIP* auth = GetServerList(kServerListAuth);
  auth->Clear();
  GetServerList(kServerListQuote)->Clear();
  // Saved addresses first, bundle defaults after; duplicates dropped, at most 10 in all.
  ReadAddresses(save, "hq", save.GetInt("hq", "num", 10), *auth);
  ReadAddresses(main, "hq", main.GetInt("hq", "num", 10), *auth);
  ReadAddresses(main, "info", 10, *GetServerList(kServerListInfo));
  ReadAddresses(main, "trade", 10, *GetServerList(kServerListTrade));

  char name[100];
  char password[100];
  save.GetStringLocked("hq", "loginname", "", name, sizeof name);
  save.GetStringLocked("hq", "loginpwd", "", password, sizeof password);
  // The check runs only when a name is stored. Name and password are cleared together, so no
  // password is kept without its name.
  if (name[0] && (!IsStoredLoginName(name) || !IsStoredLoginPassword(password))) {
    // Not what a login stores (a damaged file): never sent as the user; the file stays as it is
    // until the next login writes it.
    foundation::logError(
        "!!!!!!! save.cfg: the stored login is no user name the login takes: "
        "starting as the guest");
    name[0] = '\0';
    password[0] = '\0';
  }
  SetLoginInfo(name, password);
  SetKLineIndexType(save.GetInt("hq", "KLineIndexType", 0));
  char token[100];
  save.GetStringLocked("hq", "devicetoken", "", token, sizeof token);
  SetDeviceToken(token, 0);

  CDataCenter& center = GetDataCenter();
  center.SetTraderCode(main.GetInt("trade", "traderCode", 0));
  center.SetSmsSwitch(main.GetInt("trade", "issmscode", 0));
  char appleId[100];
  main.GetStringLocked("trade", "appleId", "0", appleId, sizeof appleId);
  center.SetAppleId(StrToInt64(appleId));
  center.SetDefPriceType(main.GetInt("trade", "defPriceType", 0));
}

// The output is zeroed first, so every early return hands back an empty string. For example, with
// text "type=6,addr1=a:1" and key "addr1", the match follows a ',' and "a:1" is copied up to the
// next ','. With "xtype=6" and key "type", the match follows 'x' and yields empty.
char* GetKeyValue(const char* text, char* out, int size, const char* key) {
  if (!out || size < 1) return out;
  std::memset(out, 0, static_cast<size_t>(size));
  if (!text || !key || !*key) return out;
  const char* at = std::strstr(text, key);
  if (!at) return out;
  if (at != text && at[-1] != ',') return out;
  const char* value = at + std::strlen(key);
  if (*value != '=') return out;
  StrCopyUntil(out, value + 1, size, ',');
  return out;
}

int GetKeyValueInt(const char* text, const char* key) {
  char value[50];
  GetKeyValue(text, value, sizeof value, key);
  // An empty or non-numeric value gives 0, which GetServerList rejects.
  return static_cast<int>(std::strtol(value, nullptr, 10));
}

void SetServerAddressList(const char* text) {
  if (!text) return;
  foundation::logInfo("Returned Address String: %s", text);
  MIniFileExt& save = GetSaveConfig();
  // At most six groups are looked at; the first empty group ends the loop.
  for (int k = 1; k <= 6; ++k) {
    char group[256];
    GetField(text, group, sizeof group, k, ';', 0);
    if (!group[0]) break;
    int type = GetKeyValueInt(group, "type");
    CDataIP* target = GetServerList(type);
    if (!target) continue;

    // Built aside and put in place whole, so a connecting thread never sees a half-filled list.
    CDataIP fresh;
    int written = 0;
    for (int j = 1; j <= CDataIP::kMaxAddresses; ++j) {
      char key[16];
      char address[100];
      std::snprintf(key, sizeof key, "addr%d", j);
      GetKeyValue(group, address, sizeof address, key);
      if (!address[0]) break;
      fresh.AddIP(address);
      // Only the authentication list is stored, as "ip1".."ipN" in section "hq". Older keys past N
      // stay in the file, but the "num" written below keeps ReadAddresses from reading them.
      if (type == kServerListAuth) {
        std::snprintf(key, sizeof key, "ip%d", j);
        save.WriteStringLocked("hq", key, address);
        ++written;
      }
    }
    *target = fresh;
    if (type == kServerListAuth) {
      save.WriteInt("hq", "num", written);
      save.Save();
    }
  }
}
