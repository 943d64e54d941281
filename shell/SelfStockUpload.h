// The watch-list upload to the quote server and its answer: the item text, the request, and the
// joining of the answer's parts (which may replace the local list when the server's is newer).
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "core/LineStep.h"
#include "core/StockData.h"

inline constexpr int kSelfStockUploadMaxItems = 1000;
// An item of the upload text: two characters of market, at most six of code, and its comma.
inline constexpr int kSelfStockUploadItemBytes = 9;
// The upload request holds the whole list and the list its edits were made on (each at most
// 1000 items) and its other fields: a list is never cut to fit, which the server would take as
// the user's list.
inline constexpr int kSelfStockUploadPacketSize = 32 * 1024;
static_assert(2 * kSelfStockUploadMaxItems * kSelfStockUploadItemBytes + 1024 <=
                  kSelfStockUploadPacketSize,
              "an edit of a full list goes beside the full list it was made on");

// "01600000,02000001": per key the market as "%02d" of the signed byte (first two characters
// kept) and the code (at most 6 characters); every item of the first 1000.
std::string MakeSelfStockUploadText(const tagCodeItem* items, int count);
// Keys of a server list text: parts split at ",", at most 1000 parts; a part of three or more
// characters is market (two digits) and code (up to 7 characters), type 0; shorter parts are
// skipped. Returns the keys written (at most max).
int ParseSelfStockListText(const std::string& text, tagCodeItem* out, int max);

// Edits made on two devices are joined, never one list put over the other. `mine` is this
// device's list, made from `base` (the server's list it last knew); `server` is the server's list
// now, changed meanwhile by another device. The result is the server's list without the stocks
// this device deleted from `base`, followed by the stocks it added (in its order) that the server
// does not hold: the other device's additions and deletions stay, and so do this device's. A
// server that holds `base` still gets `mine` as it is.
// Where this device moved rows (the stocks of `base` it kept are in another order in `mine`),
// its order stands instead: the stocks of `mine` the result holds in that order, each stock only
// the server holds after the one it follows on the server (first when none does).
std::vector<tagCodeItem> MergeSelfStockEdits(const std::vector<tagCodeItem>& base,
                                             const std::vector<tagCodeItem>& mine,
                                             const std::vector<tagCodeItem>& server);

// The upload's one-byte field: the user's own list (the server keeps the newer of its list and
// this one), or a list offered after a change of user (the server keeps the user's list where it
// holds one, and takes this one only where it holds none).
inline constexpr uint8_t kSelfStockUploadOwn = 1;
inline constexpr uint8_t kSelfStockUploadOffer = 2;

// Sends the list when it changed since the last upload: clean, upload state 0, then the 145/53
// request on the quote queue. True when a request was queued. Main thread.
bool UploadSelfStock();

// While one is alive, an upload of the list the server holds already (the answer to the last
// upload said so), or of the list an upload still unanswered carries, is not sent: the dirty mark
// is cleared instead. For a hand-over that may change nothing (the editor's "完成" after the
// list went up from the search screen opened over it). Main thread.
class UnchangedListNotUploaded {
 public:
  UnchangedListNotUploaded();
  ~UnchangedListNotUploaded();
  UnchangedListNotUploaded(const UnchangedListNotUploaded&) = delete;
  UnchangedListNotUploaded& operator=(const UnchangedListNotUploaded&) = delete;
  static bool active();
};

// Asks the server for the user's list when no edit of this device waits to go up (none
// changed, none sent and unanswered, none to be sent again): the list shown is then the device's
// own, so that the editor and the rows' colours act on the list the user sees. The answer is
// taken as an upload's (ApplySelfStockUploadAnswer). True when a request was queued. Main thread.
bool AskSelfStockList();

// A failed upload (an error answer, or a request its connection lost before the answer came) is
// never the end of it: the list is marked changed again and sent again after a back-off (doubling
// from the first step to the longest), until an answer is taken or a newer upload replaces it.
// The server's error text is shown once for a run of failures. An upload whose answer is late is
// not failed: its answer is awaited as long as its connection holds; after `timeout` (then twice
// as long, up to four times) the same request also goes again beside it, and the first answer to
// either is taken. So a slow server gets one upload per edit.
struct SelfStockUploadTiming {
  double timeout = 30;
  double firstRetry = 1;
  double longestRetry = 30;
};
void SetSelfStockUploadTiming(const SelfStockUploadTiming& timing);
// The room the request is built in (tests: 0 for kSelfStockUploadPacketSize). A request that
// cannot be built keeps the list changed, is told once for a run of failures and is tried again
// after the same back-off as a failed upload.
void SetSelfStockUploadPacketSize(int bytes);
// The awaited upload failed (main thread); `text` is the server's error text (empty for a
// time-out). An earlier upload's failure changes nothing.
void SelfStockUploadFailed(uint16_t code, const std::u16string& text);
// Uploads sent again after failures since the last answer taken.
int SelfStockUploadRetries();
// The serial of the latest upload (0 before any): only its answer is taken. An earlier upload's
// answer, late, would put back the server's list as it was before the newer upload.
uint16_t SelfStockUploadAwaited();
void SetSelfStockUploadAwaited(uint16_t code);

// The whole answer holds at most 1000 keys and a few fields: far below this.
inline constexpr size_t kSelfStockUploadAnswerLimit = 64 * 1024;

// The upload answer's parts, joined. Any thread (the quote connection's thread calls it).
class SelfStockUploadAnswer {
 public:
  // Adds one part (a 9020-byte receive record). 1 when it was the last part: `joined` then holds
  // the whole answer; 0 while parts are missing; -1 for another answer or an error answer
  // (whose text is shown, and which is sent again, see SelfStockUploadFailed). Parts must come in
  // order 0 .. count-1 under one count, and the whole answer within kSelfStockUploadAnswerLimit;
  // any other part is an impossible sequence: it is logged and the answer so far dropped (-1).
  // `code`, when given, takes the answer's request code with a whole answer.
  int join(const uint8_t* record, int size, std::string& joined, uint16_t* code = nullptr);

 private:
  void dropLocked(const char* why, int partNo, int partCount);

  std::mutex mutex_;
  CLineStep data_;
  int partCount_ = 0;  // the count of the answer being joined; 0 when none
  int nextPart_ = 0;
};

// Posted (main thread, no object) when an answer changed the stored list: the server's list, or
// this device's edits joined to it, in place of the list held before.
inline constexpr char kSelfStockListTakenNotification[] = "SelfStockListTaken";

// Stores what a whole answer says (main thread): upload state 1, the update flag, and with flag
// 2 the server's list and time in place of the local ones; then saves the list.
// `code` (0: not known) is the answer's request code: an answer joined on the network thread
// whose request a newer upload has replaced by the time it is applied is dropped, as it would
// have been on arrival (it would be taken for the newer request's answer).
void ApplySelfStockUploadAnswer(const std::string& joined, uint16_t code = 0);
