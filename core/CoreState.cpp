/*
 * Keeps the process-wide login, rights and session values: the numbers sit in atomics, and the
 * texts plus the broker reset handler sit in one mutex-guarded struct and are handed out as
 * copies. A login first stores the wanted user with SetLoginInfo. Once the login is accepted,
 * SetLoggedIn or ParseRightsList copies that user and password into the session pair, and
 * IsSessionSettled compares the two. ResetAllCoreState closes the connections through the
 * registered CoreConnectionControl and clears the rights and the per-login values, but leaves the
 * logged-in and guest flags and the login texts alone.
 */
#include "core/CoreState.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/CoreConfig.h"
#include "core/CoreConnectionControl.h"
#include "core/CoreText.h"
#include "core/SessionState.h"

namespace {

// Every field, including brokerReset, is read and written only while `mutex` is held.
struct StateTexts {
  std::mutex mutex;
  std::string userName;
  std::string sessionUser;  // of the login last accepted
  std::string sessionPassword;
  std::string password;
  std::string qsid;
  std::string deviceString;
  std::string deviceToken;
  std::u16string priceNotifyText;
  std::function<void()> brokerReset;
};

// A function-local static is built on first use, and that build is thread-safe, so any thread may
// be the first caller.
StateTexts& Texts() {
  static StateTexts texts;
  return texts;
}

std::atomic<int> g_loggedIn{0};
std::atomic<int> g_quoteLevel{0};
std::atomic<int> g_right49{0};
std::atomic<int> g_right30{0};
std::atomic<int> g_kLineIndexType{0};
std::atomic<int> g_guest{0};
std::atomic<int> g_quoteLoginAsked{0};
std::atomic<int> g_msgUserType{0};
std::atomic<int> g_brokerTableLoaded[2] = {0, 0};
// Starts at -1, the same value ResetAllCoreState stores back.
std::atomic<int8_t> g_priceNotifyRight{-1};
std::atomic<CoreConnectionControl*> g_connections{nullptr};

// Reads at most `width` bytes and stops at the first NUL, so the text needs no terminator within
// that width; for example "abcdef" with width 3 gives "abc", and null gives "".
std::string Cut(const char* text, size_t width) {
  if (!text) return {};
  return std::string(text, strnlen(text, width));
}

// The cut copy is made before the lock is taken, so the lock only covers the move.
void SetText(std::string StateTexts::*member, const char* text, size_t width) {
  std::string value = Cut(text, width);
  StateTexts& texts = Texts();
  std::lock_guard<std::mutex> hold(texts.mutex);
  texts.*member = std::move(value);
}

std::string GetText(std::string StateTexts::*member) {
  StateTexts& texts = Texts();
  std::lock_guard<std::mutex> hold(texts.mutex);
  return texts.*member;
}

// Does nothing while no control is registered; the pointer is loaded once, so a concurrent
// SetCoreConnectionControl cannot change it between the test and the call.
void Close(CoreConnection which) {
  if (CoreConnectionControl* control = g_connections.load()) control->CloseConnection(which);
}

}  // namespace

void SetCoreConnectionControl(CoreConnectionControl* control) {
  g_connections.store(control);
}
CoreConnectionControl* GetCoreConnectionControl() {
  return g_connections.load();
}

// Each text takes the lock on its own, and NoteSessionMaybeChanged runs only after both are
// stored.
void SetLoginInfo(const char* name, const char* password) {
  SetText(&StateTexts::userName, name, 49);
  SetText(&StateTexts::password, password, 49);
  NoteSessionMaybeChanged();
}
std::string GetLoginUserName() {
  return GetText(&StateTexts::userName);
}
std::string GetLoginPassword() {
  return GetText(&StateTexts::password);
}
int IsLoginUserNameEmpty() {
  return GetLoginUserName().empty() ? 1 : 0;
}

void SetQSID(const char* text) {
  SetText(&StateTexts::qsid, text, 9);
}
std::string GetQSID() {
  return GetText(&StateTexts::qsid);
}
void SetDeviceString(const char* text) {
  SetText(&StateTexts::deviceString, text, 1023);
}
std::string GetDeviceString() {
  return GetText(&StateTexts::deviceString);
}

void SetDeviceToken(const char* text, int save) {
  SetText(&StateTexts::deviceToken, text, 99);
  if (!save) return;
  MIniFileExt& config = GetSaveConfig();
  config.WriteStringLocked("hq", "devicetoken", GetDeviceToken().c_str());
  config.Save();
}
std::string GetDeviceToken() {
  return GetText(&StateTexts::deviceToken);
}

namespace {
// Both texts are copied under one lock hold, so the session user and password always come from the
// same stored pair.
void NoteSessionUser() {
  StateTexts& texts = Texts();
  std::lock_guard<std::mutex> hold(texts.mutex);
  texts.sessionUser = texts.userName;
  texts.sessionPassword = texts.password;
}
}  // namespace

std::string GetSessionUserName() {
  return GetText(&StateTexts::sessionUser);
}
std::string GetSessionPassword() {
  return GetText(&StateTexts::sessionPassword);
}
bool IsSessionSettled() {
  return IsLoggedIn() != 0 && GetLoginUserName() == GetSessionUserName();
}
bool IsUserSession() {
  return !GetSessionUserName().empty() && !GetLoginUserName().empty();
}

void SetLoggedIn(int flag) {
  // The session user is copied before the flag is raised, so a reader that sees the flag set
  // already finds that user in place.
  if (flag) NoteSessionUser();
  g_loggedIn.store(flag);
  NoteSessionMaybeChanged();
}
int IsLoggedIn() {
  // Only the low byte counts: SetLoggedIn(0x100) reads back as 0.
  return g_loggedIn.load() & 0xFF;
}
void SetGuestLogin(int flag) {
  g_guest.store(flag);
}
int IsGuestLogin() {
  return g_guest.load() & 0xFF;
}
void SetQuoteLoginAsked(int flag) {
  g_quoteLoginAsked.store(flag ? 1 : 0);
}
int IsQuoteLoginAsked() {
  return g_quoteLoginAsked.load();
}

// Each item is parsed with strtol, so an empty or non-numeric item reads as 0 and ends the scan.
// Example: "31,49,0,30" gives level 1 and right49 1, while right30 stays 0 because the scan
// stopped at the 0. In "31,32" the later item wins, so the level is 2.
void ParseRightsList(const char* text, bool relogin) {
  char list[300] = {};
  if (text) StrCopyUntil(list, text, sizeof list, 0);
  int right30 = 0, level = 0, right49 = 0;
  for (int k = 1; k <= 10; ++k) {
    char item[30];
    GetField(list, item, sizeof item, k, ',', 0);
    int value = static_cast<int>(std::strtol(item, nullptr, 10));
    if (value == 0) break;
    switch (value) {
      case 30:
        right30 = 1;
        break;
      case 31:
        level = 1;
        break;
      case 32:
        level = 2;
        break;
      case 49:
        right49 = 1;
        break;
      default:
        break;
    }
  }
  // All three are stored even when unlisted, so rights that a previous login had and this list
  // omits drop back to 0.
  g_right30.store(right30);
  g_quoteLevel.store(level);
  g_right49.store(right49);
  if (!relogin) NoteSessionUser();
  g_loggedIn.store(1);
  NoteSessionMaybeChanged();
}

int GetQuoteLevelRight() {
  return g_quoteLevel.load();
}
int HasRight49() {
  return g_right49.load();
}
int LacksRight30() {
  return g_right30.load() ? 0 : 1;
}

void SetKLineIndexType(int type) {
  g_kLineIndexType.store(type);
}
int GetKLineIndexType() {
  return g_kLineIndexType.load();
}
void SetMsgUserType(int type) {
  g_msgUserType.store(type);
}
int GetMsgUserType() {
  return g_msgUserType.load();
}

void SetPriceNotifyRight(int8_t right) {
  g_priceNotifyRight.store(right);
}
int8_t GetPriceNotifyRight() {
  return g_priceNotifyRight.load();
}

void StorePriceNotifyText(std::u16string_view text) {
  std::u16string value(text.substr(0, 30));
  StateTexts& texts = Texts();
  std::lock_guard<std::mutex> hold(texts.mutex);
  texts.priceNotifyText = std::move(value);
}

std::u16string GetPriceNotifyText() {
  StateTexts& texts = Texts();
  std::lock_guard<std::mutex> hold(texts.mutex);
  return texts.priceNotifyText;
}

void SetBrokerTableLoaded(int index, int loaded) {
  // Any other index is ignored, and IsBrokerTableLoaded returns 0 for it.
  if (index == 0 || index == 1) g_brokerTableLoaded[index].store(loaded);
}
int IsBrokerTableLoaded(int index) {
  return (index == 0 || index == 1) ? g_brokerTableLoaded[index].load() : 0;
}

void SetBrokerTablesResetHandler(std::function<void()> handler) {
  StateTexts& texts = Texts();
  std::lock_guard<std::mutex> hold(texts.mutex);
  texts.brokerReset = std::move(handler);
}

// The handler is copied under the lock and called after the lock is released; since std::mutex is
// not recursive, this lets the handler call the text getters or replace itself without
// deadlocking.
void ResetBrokerTables() {
  g_brokerTableLoaded[0].store(0);
  g_brokerTableLoaded[1].store(0);
  std::function<void()> handler;
  {
    StateTexts& texts = Texts();
    std::lock_guard<std::mutex> hold(texts.mutex);
    handler = texts.brokerReset;
  }
  if (handler) handler();
}

// The connections are closed before the state is cleared.
void ResetAllCoreState() {
  Close(CoreConnection::Authentication);
  Close(CoreConnection::Quote);
  Close(CoreConnection::Message);
  Close(CoreConnection::PriceAlert);
  g_right30.store(0);
  g_quoteLevel.store(0);
  g_right49.store(0);
  g_quoteLoginAsked.store(0);
  // Passing "" through Cut stores an empty QSID.
  SetQSID("");
  for (int type : {kServerListQuote, kServerListInfo, kServerListTrade, kServerListMessage,
                   kServerListPriceAlert}) {
    GetServerList(type)->Reset();
  }
  ResetBrokerTables();
  g_msgUserType.store(0);
  g_priceNotifyRight.store(-1);
}
