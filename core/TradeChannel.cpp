/*
 * Tracks the trade connection's key exchange and the socket each step of it happened on, under one
 * lock shared by the threads that build requests and those that run send turns.
 * NoteTradeExchangeQueued records the exchange's code and clears any agreement;
 * NoteTradeTurnSending marks it sent on the carrying socket; TakeTradeAnswer applies only the
 * answer with that code; NoteTradeKeyAgreed binds the agreement to the live socket. Sockets are
 * held as weak pointers and compared with the live one, so a reconnect voids both a sent exchange
 * and an agreement.
 */
#include "core/TradeChannel.h"

#include <cstring>
#include <mutex>

#include "core/CDataCenter.h"
#include "core/CSocket.h"
#include "core/MessageTypes.h"
#include "core/NetworkThreads.h"
#include "core/PacketHeader.h"
#include "core/ReceiveRecord.h"
#include "core/TradeRequests.h"
#include "platform/foundation/Log.h"

namespace {

struct Channel {
  std::mutex lock;  // the members below (the builders and the send turns run on two threads)
  std::weak_ptr<net::Socket> agreedOn;
  bool agreed = false;
  // -1 while no exchange is awaited; an int keeps it apart from every 16-bit code.
  int exchangeCode = -1;
  std::weak_ptr<net::Socket> exchangeSentOn;
  bool exchangeSent = false;
};

Channel& TheChannel() {
  static Channel channel;
  return channel;
}

bool IsExchangeHeader(const uint8_t* header) {
  return header[12] == kMainTypeTrade && header[13] == TradeChild::kSessionKey;
}

uint16_t Serial(const uint8_t* header) {
  return RequestSerialOf(header, kPacketHeaderSize);
}

net::SocketPtr LiveTradeSocket() {
  return GetCoreSocket(CoreConnection::Trade).GetCFSocket();
}

}  // namespace

void NoteTradeExchangeQueued(uint16_t code) {
  Channel& c = TheChannel();
  std::lock_guard<std::mutex> hold(c.lock);
  c.agreed = false;
  c.agreedOn.reset();
  c.exchangeCode = code;
  c.exchangeSent = false;
  c.exchangeSentOn.reset();
}

void NoteTradeKeyAgreed() {
  const net::SocketPtr live = LiveTradeSocket();
  Channel& c = TheChannel();
  std::lock_guard<std::mutex> hold(c.lock);
  // With no live socket the key is not taken as agreed; code -1 makes later answers to this
  // exchange be ignored.
  c.agreed = live != nullptr;
  c.agreedOn = live;
  c.exchangeCode = -1;
}

bool IsTradeKeyAgreed() {
  const net::SocketPtr live = LiveTradeSocket();
  Channel& c = TheChannel();
  std::lock_guard<std::mutex> hold(c.lock);
  // A reconnect replaces the socket, so the stored weak pointer no longer locks to the live one,
  // or locks to null once the old one is gone.
  return c.agreed && live && c.agreedOn.lock() == live;
}

bool IsTradeExchangeUnderWay(uint16_t code) {
  CSocket& connection = GetCoreSocket(CoreConnection::Trade);
  const uint16_t serial = RequestSerial(code);
  // Under way while a matching exchange waits in the queue, or once it went out on the socket
  // still live.
  if (connection.CountQueuedIf([serial](const uint8_t* header) {
        return IsExchangeHeader(header) && Serial(header) == serial;
      }) > 0)
    return true;
  const net::SocketPtr live = connection.GetCFSocket();
  Channel& c = TheChannel();
  std::lock_guard<std::mutex> hold(c.lock);
  return c.exchangeCode == static_cast<int>(serial) && c.exchangeSent && live &&
         c.exchangeSentOn.lock() == live;
}

void ForgetTradeChannel() {
  Channel& c = TheChannel();
  std::lock_guard<std::mutex> hold(c.lock);
  c.agreed = false;
  c.agreedOn.reset();
  c.exchangeCode = -1;
  c.exchangeSent = false;
  c.exchangeSentOn.reset();
}

bool DropTheKeyOfAClosedConnection() {
  const net::SocketPtr live = LiveTradeSocket();
  Channel& c = TheChannel();
  {
    std::lock_guard<std::mutex> hold(c.lock);
    // After one drop agreed is false, so the data-center key is reset only once per lost
    // connection.
    if (!c.agreed || (live && c.agreedOn.lock() == live)) return false;
    c.agreed = false;
    c.agreedOn.reset();
  }
  foundation::logInfo("tradeSocket: the key agreed went with its connection");
  GetDataCenter().SetSessionKey(CDataCenter::kRequestKey2);
  return true;
}

void TakeTradeAnswer(const ReceiveRecordView& answer) {
  if (answer.status != kReceiveStatusPacket || answer.header.MainType != kMainTypeTrade ||
      answer.header.ChildType != TradeChild::kSessionKey || answer.header.isError())
    return;
  {
    Channel& c = TheChannel();
    std::lock_guard<std::mutex> hold(c.lock);
    // An answer to a replaced exchange, or one arriving after agreement (code -1), is ignored.
    if (c.exchangeCode != static_cast<int>(answer.requestCode())) return;
  }
  ApplySessionKeyReply(nullptr, answer.body, answer.bodyLen);
}

int OpenFreshTradeConnection(CSocket& connection) {
  // The answers to what was queued before the last exchange would come under a key the client no
  // longer holds: only the last exchange opens the connection, and what follows it was built for
  // it.
  // Without an exchange queued what waits was built after the key went with its connection,
  // under request key 2, which the new connection reads (and answers, if only with a refusal).
  const int exchanges = connection.CountQueuedIf(IsExchangeHeader);
  if (exchanges == 0) return 0;
  int seen = 0;
  std::vector<PacketHeader> withdrawn;
  const int taken = connection.WithdrawQueuedIf([&](const uint8_t* header) {
    // Seen front to back, a queue A, X1, B, X2, C (X exchanges) gives 2 exchanges: A, X1 and B are
    // withdrawn, X2 and C stay, and 3 is returned.
    if (seen == exchanges) return false;
    if (IsExchangeHeader(header) && ++seen == exchanges) return false;
    PacketHeader h;
    PacketHeader::Read(header, kPacketHeaderSize, &h);
    withdrawn.push_back(h);
    return true;
  });
  for (PacketHeader h : withdrawn) {
    foundation::logInfo("%s: request %u [%d,%d] was queued for a connection that is gone, not sent",
                        connection.Name(), h.RequestCode, h.MainType, h.ChildType);
    // Each withdrawn request is posted under "money" as a connection-failed record with its header
    // and no body.
    uint8_t record[kReceiveRecordSize] = {0};
    const int32_t status = kReceiveStatusConnectFailed;
    std::memcpy(record, &status, 4);
    h.flags = 0;
    h.bodyLen = 0;
    h.Write(record + kReceiveRecordHeaderOffset);
    PostReceiveRecord("money", record);
  }
  return taken;
}

void NoteTradeTurnSending(const net::SocketPtr& socket, const std::vector<uint8_t>& turn,
                          size_t from, const std::vector<int>& lengths) {
  Channel& c = TheChannel();
  size_t offset = from;
  for (int length : lengths) {
    // A length shorter than a header or running past the buffer is not examined, but still
    // advances the offset so later packets stay aligned.
    if (length >= kPacketHeaderSize && offset + static_cast<size_t>(length) <= turn.size()) {
      const uint8_t* header = turn.data() + offset;
      if (IsExchangeHeader(header)) {
        std::lock_guard<std::mutex> hold(c.lock);
        if (c.exchangeCode == static_cast<int>(Serial(header))) {
          c.exchangeSent = true;
          c.exchangeSentOn = socket;
        }
      }
    }
    offset += static_cast<size_t>(length);
  }
}
