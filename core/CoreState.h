// Who is logged in, what the servers granted and a few session values. The login answers write
// them on a network thread while the screens read them on the main thread: the numbers are
// atomic and the texts sit behind one lock, handed out as copies.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

// Texts are cut to their stored widths: user name and password 49, QSID 9, device string 1023,
// device token 99 characters.
void SetLoginInfo(const char* name, const char* password);
std::string GetLoginUserName();
std::string GetLoginPassword();
int IsLoginUserNameEmpty();

void SetQSID(const char* text);
std::string GetQSID();
void SetDeviceString(const char* text);
std::string GetDeviceString();
// With save set, also writes "hq"/"devicetoken" of "save.cfg" and saves it.
void SetDeviceToken(const char* text, int save);
std::string GetDeviceToken();

// Setting the flag (and ParseRightsList) makes the login user the session's user.
void SetLoggedIn(int flag);
int IsLoggedIn();
// The user of the login last accepted: the session in force, which a login under way does not
// end ("" the guest, or none before any).
std::string GetSessionUserName();
// The password of that login (the session's relogin on a reopened connection names it).
std::string GetSessionPassword();
// A user's data may be shown and asked for: the login last accepted named a user, and no
// login of the guest is under way (a user's login under way is nobody's until it is accepted).
bool IsUserSession();
// The session is in force and no other login is under way: what is asked for its user goes out
// and is answered under its own login.
bool IsSessionSettled();
void SetGuestLogin(int flag);
int IsGuestLogin();
// A login chain's quote login has been asked (after a good authentication answer) and has had no
// answer yet. A new quote connection then puts that login in front again, whatever else was
// queued, so that a login answer the connection lost is asked again. Cleared by its answer
// (either way), by a failure to connect that answered it, and by ResetAllCoreState.
void SetQuoteLoginAsked(int flag);
int IsQuoteLoginAsked();

// The rights list of the quote login: decimal numbers separated by ','; at most ten items are
// read and an empty or non-numeric item ends the scan. Sets the logged-in flag; the login user
// becomes the session's user, unless the answer is the session's own relogin (`relogin`), which
// leaves the session's user as it is (another user's login may be under way meanwhile).
void ParseRightsList(const char* text, bool relogin = false);
int GetQuoteLevelRight();  // 0 none, 1 (right 31), 2 (right 32)
int HasRight49();
int LacksRight30();

void SetKLineIndexType(int type);
int GetKLineIndexType();
void SetMsgUserType(int type);
int GetMsgUserType();

// -1 while not yet known; 1 grants the price-alert screens.
void SetPriceNotifyRight(int8_t right);
int8_t GetPriceNotifyRight();
// Keeps at most 30 UTF-16 units.
void StorePriceNotifyText(std::u16string_view text);
std::u16string GetPriceNotifyText();

// The two "adviser table loaded" flags of the messaging screens (index 0 or 1).
void SetBrokerTableLoaded(int index, int loaded);
int IsBrokerTableLoaded(int index);
// The messaging subsystem clears its adviser tables and kept broker list here.
void SetBrokerTablesResetHandler(std::function<void()> handler);
void ResetBrokerTables();

// Logout or forced re-login: closes the authentication, quote, message and price-alert
// connections, clears the rights (not the logged-in flag), the QSID and an asked quote login
// (both were the ended login's), restarts the hand-out position of the
// quote, info, trade, message and price-alert lists, resets the broker tables, the message user
// type (0) and the price-alert right (-1).
void ResetAllCoreState();
