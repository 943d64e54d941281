// The receive record: each packet a connection delivers is handed to the screens as a 9020-byte
// record posted on the main thread under a page name, with userInfo {"Data_ID": record bytes}.
//
//   0    u32 status (little-endian): 1 packet, 11 connection failed, 12 trade time-out
//   4    16-byte packet header, cipher and compression bits cleared, bytes 6-7 = body length
//   20   body, decoded (up to 9000 bytes)
//
// Screens observe their page name and keep only the replies whose main type, child type and
// request code match what they sent.
#pragma once

#include <cstdint>
#include <string>

#include "core/PacketHeader.h"
#include "platform/foundation/NotificationCenter.h"

inline constexpr int kReceiveRecordSize = 9020;
inline constexpr int kReceiveRecordHeaderOffset = 4;
inline constexpr int kReceiveRecordBodyOffset = 20;
inline constexpr int kReceiveRecordBodyCapacity = 9000;
inline constexpr const char* kReceiveRecordKey = "Data_ID";

inline constexpr int32_t kReceiveStatusPacket = 1;
inline constexpr int32_t kReceiveStatusConnectFailed = 11;
inline constexpr int32_t kReceiveStatusTradeTimeout = 12;
// The page byte of a status-11 record whose failed connect carried no login: a connection
// reopened in the background (a quote connection the server dropped). It answers no login, so
// it ends none; the screens tell it as the network's state. A status-11 record without it is
// the failure of the login that connect carried.
inline constexpr uint8_t kBackgroundConnectPage = 0xFF;

// A parsed view of a posted record; `body` points into the notification's data.
struct ReceiveRecordView {
  int32_t status = 0;
  PacketHeader header;
  const uint8_t* body = nullptr;
  int bodyLen = 0;

  // False when the notification carries no whole record under "Data_ID".
  static bool From(const foundation::Notification& notification, ReceiveRecordView& out);
  static bool From(const uint8_t* record, int size, ReceiveRecordView& out);

  // The request serial the reply answers: the low 14 bits of header bytes 14-15 (the packet
  // header splits the push bits off when it reads them). The one place a reply's serial is read;
  // screens compare it with the code they sent as it is.
  uint16_t requestCode() const { return header.RequestCode; }
  // A whole packet of that main and child type.
  bool isPacket(uint8_t mainType, uint8_t childType) const {
    return status == kReceiveStatusPacket && header.MainType == mainType &&
           header.ChildType == childType;
  }
  // A status-11 record that answers no login (see kBackgroundConnectPage).
  bool isBackgroundConnectFailure() const {
    return status == kReceiveStatusConnectFailed && header.PageID == kBackgroundConnectPage;
  }
  // A status-11 record that answers the login its connect carried.
  bool isLoginConnectFailure() const {
    return status == kReceiveStatusConnectFailed && header.PageID != kBackgroundConnectPage;
  }
  // An error reply whose header bytes 2-3 read 0xFF02 carries a text for the user.
  bool isServerText() const;
  // The UTF-16 text of an error reply, as UTF-8.
  std::string errorText() const;
};

// Queues the post of a record (copied) under `name` on the main thread; the object is the
// installed application hooks.
void PostReceiveRecord(const std::string& name, const uint8_t* record);
// A record holding only the status word (and `pageId` in its header's page byte), posted under
// `name`.
void PostReceiveStatus(const std::string& name, int32_t status, uint8_t pageId = 0);

// The session's own login on a reopened quote connection (its relogin) went out and has had no
// answer yet. Meanwhile an error answer of the message or price-alert server may be a refusal of
// the session that relogin renews (a restarted server forgot it, "登录已失效"): it says nothing
// of the session yet, so it is held, and handed on once a quote login is answered
// (ReleaseAnswersHeldForRelogin), when the screens judge it against the session that answer
// leaves: a request of the renewed session's past is asked again, and only a session truly
// gone is told as lost. Any thread.
void NoteReloginSent();
bool IsReloginUnderWay();
void ReleaseAnswersHeldForRelogin();
// The network stops: no relogin is under way, and what was held goes unposted.
void ForgetAnswersHeldForRelogin();
