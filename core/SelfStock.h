// The user's watch list as the core keeps it: stock keys (16-byte code items) saved after every
// change to "selfblk.cfg" in the documents folder, with the user it belongs to, the server
// date-time of the list and the upload flags. Used on the main thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/ListBuffer.h"
#include "core/StockData.h"

inline constexpr int kSelfStockMaxItems = 1000;
inline constexpr int kSelfStockNameSize = 30;  // characters of the owner and login user

// A file that does not read whole (no "[main]" line, a list cut short or without its end,
// entries that are no stock, no list time, or what an earlier run kept of such a file) still
// gives what could be read, but the list is not the user's: see SelfStock_MayReplaceServerList.
int SelfStock_Load();
// The count saved, or -1 when the file could not be written (the old file then stays whole).
int SelfStock_Save();
bool SelfStock_FileExists();

int SelfStock_GetCount();
bool SelfStock_Contains(int market, const char* code);
// Refused when the market is 0 or the list holds 1000 items; does not look for duplicates.
bool SelfStock_Add(int market, const char* code, int type);
// What an add on the user's behalf came to; each refusal has its own reason to tell.
enum class SelfStockAdd {
  Added,
  AlreadyHeld,  // the list holds the stock (market and code) already
  NoStock,      // no market, or a code that is empty, longer than 8 or not printable
  Full,         // the list holds kSelfStockMaxItems
};
// Adds the stock once (saved at once) or says why not; the list is unchanged on refusal.
SelfStockAdd SelfStock_TryAdd(int market, const char* code, int type);
// Appends the items not yet present (market and code) while the list holds fewer than 1000,
// then saves; false when some were refused for lack of room (they are logged).
bool SelfStock_AddItems(const tagCodeItem* items, int count);
// The same on an emptied list: at most 1000 distinct stocks are stored.
bool SelfStock_ReplaceAll(const tagCodeItem* items, int count);
// Empties the list in memory only.
bool SelfStock_Clear();
// False (and nothing written) when absent.
bool SelfStock_Remove(int market, const char* code);
// The caller's list takes item size 16 and gets every item appended; returns the count.
int SelfStock_CopyList(TListBuffer& out);
// Item i, or null.
const tagCodeItem* SelfStock_GetItem(int index);

// The owner (the user the stored list belongs to): copies at most 30 characters and a NUL into
// buffer; returns the characters copied.
int SelfStock_GetUserName(char* buffer, int size);
void SelfStock_SetUserName(const char* text);
// True when the owner equals name (compared over at most 30 characters).
bool SelfStock_IsOwner(const char* name);
// The user of the login the quote server answered ("" for a guest). A named user other than the
// owner does not take over what the device holds: a list another named user owns is emptied
// (never shown or uploaded as this user's), and the guest's list of the device is only offered.
// Either way the list time goes back to 0 and the next upload is an offer (SelfStock_IsOffered).
// The list the login replaces is kept for its owner, in the file beside the list (saved at once,
// loaded by SelfStock_Load, so a restart changes nothing of whose list is whose); when that
// user logs in again it comes back: edits the server has not confirmed (a change not yet
// uploaded, an upload not yet answered) as the user's own list with the time of the edit, so the
// next upload takes them to the server under that user; a list the server holds as an offer, so
// the server's copy replaces it. A named user's list given back to the guest stays the guest's
// only while no list of the guest is kept (a logout hands the user's list to the device). The
// new user owns the list from then on, and the file says so at once.
void SelfStock_SetLoginUser(const char* text);
// The list the server holds now as the login user's (an upload answer: the list it took, or its
// own that replaced the local one). A list kept at a change of user that differs from it holds
// edits the server has not seen (made without an upload yet, such as the editor's before "完成").
void SelfStock_NoteConfirmed(const tagCodeItem* items, int count);
// The list the server was last known to hold as the login user's (see SelfStock_NoteConfirmed):
// the list the user's edits since were made on. False (out untouched) when no answer said it
// since the login user took the list.
bool SelfStock_GetConfirmed(std::vector<tagCodeItem>& out);
// The login user the list now belongs to (SelfStock_SetLoginUser, or the saved owner as loaded).
std::string SelfStock_GetLoginUser();
// Whether a list is kept for `user` (see SelfStock_SetLoginUser).
bool SelfStock_HasKept(const char* user);
// Forgets the list kept for `user`, or every kept list (tests; a user's data deleted), in the
// file as well when there is one.
void SelfStock_ForgetKept(const char* user = nullptr);
// The users a list is kept for ("" the device's guest), in order.
std::vector<std::string> SelfStock_KeptUsers();
// The list is not yet known to be the login user's own: its upload asks the server to keep the
// user's list where it holds one, and to take this one only where it holds none. A whole upload
// answer settles it (SelfStock_SetOffered 0).
int SelfStock_IsOffered();
void SelfStock_SetOffered(int offered);

// List time: date YYYYMMDD in the high 32 bits, time hhmmss in the low 32 bits.
int64_t SelfStock_GetListTime();
void SelfStock_SetListTime(int time, int date);
// Stamps the list with the server's clock (device clock plus the server time offset): the
// user's edit. The time is stored with the list at once, and the list is the user's own from
// then on (SelfStock_MayReplaceServerList).
int64_t SelfStock_StampNow();
// Whether the device's list may replace the server's copy: false while the list is what a
// stored file that did not read whole held and the user has not edited it since. Such a list is
// never uploaded; the server's list is asked for and takes its place (SelfStock_TookServerList),
// and what could be read stays on the device only while the server holds none.
bool SelfStock_MayReplaceServerList();
void SelfStock_TookServerList();
// Offset of the server clock from the device clock, from a server time hhmmss and date YYYYMMDD
// read in the local time zone.
void SetServerTimeOffset(int time, int date);
double SelfStock_GetServerTimeOffset();

int SelfStock_GetUploadState();
// Clearing the upload state also clears the update flag.
void SelfStock_SetUploadState(int state);
int SelfStock_GetUpdateFlag();
void SelfStock_SetUpdateFlag(int flag);
int SelfStock_IsDirty();
void SelfStock_SetDirty(int dirty);

// Seconds since the epoch; tests install a fixed clock, null restores the system clock.
void SelfStock_SetClock(std::function<double()> now);
