/*
 * Builds the mail-service requests: message list, content and delete, broker list, grant, XML mail
 * and the on/off settings. Most requests fill an MDBF field table, which SendTable serialises
 * behind the packet header, enciphers with request key 1, frames with BuildPacket and hands to the
 * request's message queue. The on/off requests take the same path through a key/value body and
 * SendTextPairs. XML mail is cut into numbered parts with a pause after each, and the pause can be
 * swapped through SetMailPartPause under a shared lock. Callers get -1 without a request object
 * and -2 when serialising, enciphering or the XML fails.
 */
#include "core/MessageRequests.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "core/CXMLMake.h"
#include "core/CoreState.h"
#include "core/DataEncrypt.h"
#include "core/DataRequest.h"
#include "core/MDBF.h"
#include "core/MThread.h"
#include "core/MessageTypes.h"
#include "core/PacketHeader.h"
#include "core/RequestBody.h"
#include "platform/foundation/Log.h"

namespace {

// Function-local statics are built on first use, so the lock and the slot exist before any caller,
// whatever the order of static initialisation.
std::mutex& PauseLock() {
  static std::mutex lock;
  return lock;
}
MailPartPause& PauseSlot() {
  static MailPartPause pause;
  return pause;
}

// Copies the hook under the lock and calls it outside, so a long pause never blocks
// SetMailPartPause; an empty hook falls back to a plain sleep of the same length.
void PauseBetweenParts() {
  MailPartPause pause;
  {
    std::lock_guard<std::mutex> guard(PauseLock());
    pause = PauseSlot();
  }
  if (pause) {
    pause(kMailPartPauseMilliseconds);
  } else {
    MThread::Sleep(kMailPartPauseMilliseconds);
  }
}

// Serialise into a zeroed buffer of bufferSize bytes, encipher with request key 1, frame and
// hand to the message queue.
int SendTable(const char* name, CDataRequest* request, MDBF& table, uint8_t child, uint8_t pageId,
              uint16_t code, int bufferSize) {
  if (!request) {
    foundation::logError("%s: no request object", name);
    return -1;
  }
  // The buffer starts zeroed, and the body may fill only what follows the header: with 512 bytes,
  // that is 512 minus kPacketHeaderSize.
  std::vector<uint8_t> packet(static_cast<size_t>(bufferSize), 0);
  const int area = bufferSize - kPacketHeaderSize;
  int body = SerializeRequestBody(table, packet.data() + kPacketHeaderSize, area, name);
  if (body < 0) return -2;
  // Enciphering rewrites the body in place and returns its new length, bounded by the same area.
  body = EncipherRequestBody(packet.data() + kPacketHeaderSize, body, area, kRequestKey1, name);
  if (body < 0) return -2;
  // The header goes into the first kPacketHeaderSize bytes; the returned length covers header and
  // body, and that is what is queued.
  int length = BuildPacket(kMainTypeLogin, child, pageId, 0, code, packet.data(), body, 1);
  request->SendMessageData(packet.data(), length);
  return 0;
}

// Copy a key/value body behind the header of a 1024-byte buffer, encipher, frame and queue.
int SendTextPairs(const char* name, CDataRequest* request, CLineStep& pairs, uint8_t child,
                  uint16_t code) {
  // The buffer is a fixed 1024 bytes, and the page id is always 1, unlike SendTable.
  if (!request) {
    foundation::logError("%s: no request object", name);
    return -1;
  }
  uint8_t packet[1024] = {};
  const int area = static_cast<int>(sizeof(packet)) - kPacketHeaderSize;
  int body = KVBody_CopyText(pairs, packet + kPacketHeaderSize, area);
  body = EncipherRequestBody(packet + kPacketHeaderSize, body, area, kRequestKey1, name);
  if (body < 0) return -2;
  int length = BuildPacket(kMainTypeLogin, child, 1, 0, code, packet, body, 1);
  request->SendMessageData(packet, length);
  return 0;
}

// A missing text counts as 0 bytes, so the logged size works when title or content is null.
size_t TextBytes(const char* text) {
  return text ? std::strlen(text) : 0;
}

// Each id becomes one byte of the string; the returned pointer is only valid while holder is
// unchanged.
const char* WantedFields(std::string& holder, std::initializer_list<uint8_t> ids) {
  // Byte by byte: assign() from the unsigned range trips GCC 12's -Wrestrict in optimised builds.
  holder.clear();
  for (uint8_t id : ids) holder += static_cast<char>(id);
  return holder.c_str();
}

}  // namespace

// Returns the hook it replaces, so a caller can put it back later; passing an empty hook restores
// the plain sleep.
MailPartPause SetMailPartPause(MailPartPause pause) {
  std::lock_guard<std::mutex> guard(PauseLock());
  MailPartPause previous = std::move(PauseSlot());
  PauseSlot() = std::move(pause);
  return previous;
}

int MakeRequest_MessageList(CDataRequest* request, int /*tag*/, uint16_t code, int64_t startId,
                            int32_t count, uint8_t pageId) {
  std::string wanted;
  MDBF table;
  // Field 0 takes the id bytes; wanted is a local, so its text lives through the AddStringField
  // call.
  table.AddStringField(0, WantedFields(wanted, {20, 42, 21, 22, 23, 24, 25}));
  table.AddStringField(23, std::string(GetSessionUserName()).c_str());
  table.AddStringField(44, std::string(GetQSID()).c_str());
  table.AddInt64Field(20, startId);
  table.AddIntField(27, count);
  return SendTable("MakeRequest_MessageList", request, table, LoginChild::kMessageList, pageId,
                   code, 512);
}

int MakeRequest_MessageGetContent(CDataRequest* request, int /*tag*/, uint16_t code, int64_t id,
                                  int64_t oID, int32_t from, int32_t count, uint8_t pageId) {
  MDBF table;
  table.AddStringField(23, std::string(GetSessionUserName()).c_str());
  table.AddStringField(44, std::string(GetQSID()).c_str());
  table.AddInt64Field(20, id);
  table.AddInt64Field(42, oID);
  table.AddIntField(28, from);
  table.AddIntField(29, count);
  return SendTable("MakeRequest_MessageGetContent", request, table, LoginChild::kMessageContent,
                   pageId, code, 512);
}

int MakeRequest_MessageDelete(CDataRequest* request, int /*tag*/, uint16_t code, int64_t id,
                              uint8_t pageId) {
  std::string wanted;
  MDBF table;
  table.AddStringField(0, WantedFields(wanted, {20}));
  table.AddStringField(23, std::string(GetSessionUserName()).c_str());
  table.AddInt64Field(20, id);
  table.AddStringField(44, std::string(GetQSID()).c_str());
  return SendTable("MakeRequest_MessageDelete", request, table, LoginChild::kMessageDelete, pageId,
                   code, 512);
}

int MakeRequest_BrokerList(CDataRequest* request, int /*tag*/, uint16_t code, const char* userName,
                           const char* qsid, int32_t childType, uint8_t pageId) {
  MDBF table;
  AddTextField(table, 31, userName);
  AddTextField(table, 44, qsid);
  return SendTable("MakeRequest_BrokerList", request, table, static_cast<uint8_t>(childType),
                   pageId, code, 512);
}

// The sender goes into both fields 24 and 32, either the given from or the session user when from
// is null.
int Request_MessageFuQuan(CDataRequest* request, int /*tag*/, uint16_t code, const char* from,
                          const char* to, const char* title, const char* content, uint8_t kind,
                          const char* source, const char* goldcode, const char* producttype,
                          const char* ext1, const char* taskid, uint8_t pageId) {
  MDBF table;
  if (from) {
    AddAsciiField(table, 24, from);
    AddAsciiField(table, 32, from);
  } else {
    std::string user = GetSessionUserName();
    table.AddStringField(24, user.c_str());
    table.AddStringField(32, user.c_str());
  }
  AddAsciiField(table, 23, to);
  AddUtf16Field(table, 25, title);
  AddUtf16Field(table, 26, content);
  // Named by its task, sender and size: the texts are the user's and stay out of the log.
  foundation::logInfo("Request_MessageFuQuan task %s from %s: %zu bytes", taskid ? taskid : "-",
                      from ? from : GetSessionUserName().c_str(),
                      TextBytes(title) + TextBytes(content));
  table.AddStringField(44, std::string(GetQSID()).c_str());
  AddAsciiField(table, 51, source);
  AddUtf16Field(table, 54, goldcode);
  AddAsciiField(table, 55, producttype);
  AddAsciiField(table, 56, ext1);
  AddAsciiField(table, 58, taskid);
  // Kind 1 chooses the kGrant child and any other kind kGrantTask; the 8000-byte buffer gives room
  // for the UTF-16 title and content.
  return SendTable("Request_MessageFuQuan", request, table,
                   kind == 1 ? LoginChild::kGrant : LoginChild::kGrantTask, pageId, code, 8000);
}

int MakeRequest_MessageSendXml(CDataRequest* request, int /*tag*/, uint16_t code, const char* from,
                               const char* to, const char* title, const char* content,
                               int32_t typeId, const char* sourcemail, const char* goldcode,
                               const char* producttype, const char* ext1, uint8_t pageId) {
  if (!request) {
    foundation::logError("MakeRequest_MessageSendXml: no request object");
    return -1;
  }
  // Held in locals, so the c_str pointers handed to the XML builder stay valid while it is filled.
  std::string user = GetSessionUserName();
  std::string qsid = GetQSID();
  CXMLMake xml;
  xml.AddNSString("from", from ? from : user.c_str());
  xml.AddNSString("to", to);
  xml.AddNSString("title", title);
  xml.AddNSString("content", content);
  xml.AddElement("qsid_4x", qsid.c_str());
  xml.AddInt("typeid", typeId);
  xml.AddNSString("sourcemail", sourcemail);
  xml.AddNSString("goldcode", goldcode);
  xml.AddInt("usertype", GetMsgUserType());
  xml.AddNSString("producttype", producttype);
  xml.AddNSString("ext1", ext1);

  // Two zeroed bytes beyond the reported XML length give GetXml room past the text.
  std::vector<char> text(static_cast<size_t>(xml.GetXmlLength()) + 2, 0);
  int length = xml.GetXml(text.data(), static_cast<int>(text.size()));
  // Nothing is sent when the XML comes back empty or failed.
  if (length <= 0) return -2;
  foundation::logInfo("xml mail %u from %s: %d bytes", static_cast<unsigned>(code),
                      from ? from : user.c_str(), length);

  // Rounds up: a text of exactly kMailPartSize bytes is one part, and one byte more makes two.
  const int parts = (length + kMailPartSize - 1) / kMailPartSize;
  // The part count and number are single header bytes: a longer mail could only go out
  // wrongly numbered.
  if (parts > kMailMaxParts) {
    foundation::logError("MakeRequest_MessageSendXml: mail of %d bytes needs %d parts, at most %d",
                         length, parts, kMailMaxParts);
    return -2;
  }
  // Each part goes out with the same request code; a failure midway returns -2 after the earlier
  // parts were already queued.
  for (int part = 0; part < parts; ++part) {
    const int offset = part * kMailPartSize;
    const int size = std::min(kMailPartSize, length - offset);
    // A fresh zeroed 8512-byte buffer per part, so no bytes of the previous part remain behind a
    // shorter last part.
    std::vector<uint8_t> packet(8512, 0);
    std::memcpy(packet.data() + kPacketHeaderSize, text.data() + offset, static_cast<size_t>(size));
    int body =
        EncipherRequestBody(packet.data() + kPacketHeaderSize, size, 8512 - kPacketHeaderSize,
                            kRequestKey1, "MakeRequest_MessageSendXml");
    if (body < 0) return -2;
    // BuildPacket2 stamps the part count and this part's index as single bytes, which is why the
    // count is checked against kMailMaxParts above.
    int packetLength =
        BuildPacket2(kMainTypeLogin, LoginChild::kMessageSendXml, pageId, 0, code, packet.data(),
                     body, 1, static_cast<uint8_t>(parts), static_cast<uint8_t>(part));
    request->SendMessageData(packet.data(), packetLength);
    // The pause follows every part, the last included.
    PauseBetweenParts();
  }
  return 0;
}

namespace {

// The switched-off advisers' query and upload: the fixed head, the one field of the exchange,
// the login and the QSID.
int SendOnOffPairs(const char* name, CDataRequest* request, uint8_t child, uint16_t code,
                   const char* userName, const char* password, int field, const char* value) {
  CLineStep pairs;
  // The two fixed head fields come first in every on/off request, before the one exchange field
  // and the login.
  KVBody_AddInt(pairs, 3, 4);
  KVBody_AddInt(pairs, 4, 0);
  KVBody_AddString(pairs, field, value);
  KVBody_AddString(pairs, 1, userName);
  KVBody_AddString(pairs, 2, password);
  KVBody_AddString(pairs, 24, std::string(GetQSID()).c_str());
  // The pairs go through the fixed 1024-byte buffer, so their text must fit beside the header.
  return SendTextPairs(name, request, pairs, child, code);
}

}  // namespace

int MakeRequest_OnOffMessage(CDataRequest* request, int /*tag*/, uint16_t code,
                             const char* userName, const char* password, const char* kind) {
  // The query carries its kind in field 5.
  return SendOnOffPairs("MakeRequest_OnOffMessage", request, LoginChild::kOnOffQuery, code,
                        userName, password, 5, kind);
}

int MakeRequest_UploadOnOffMessage(CDataRequest* request, int /*tag*/, uint16_t code,
                                   const char* userName, const char* password,
                                   const char* setting) {
  // The upload carries its setting in field 21, on its own child type.
  return SendOnOffPairs("MakeRequest_UploadOnOffMessage", request, LoginChild::kOnOffUpload, code,
                        userName, password, 21, setting);
}
