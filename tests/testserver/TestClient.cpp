/*
 * A test client that talks to the test server over a loopback TCP socket: it sends raw request
 * packets and cuts replies out of the byte stream with CutPacket and the request key. receiveReply
 * sets aside server pushes in pushes_ and returns the first answer that is not a push. askAll
 * marks the end of a batch of answers with a trailing heartbeat. QueueCapture swaps the send-queue
 * sink for one that collects packets into a shared map, so a test can build requests with the core
 * request builders and send them through a TestClient. The login helpers combine these steps.
 */
#include "tests/testserver/TestClient.h"

#include <chrono>
#include <map>
#include <mutex>
#include <thread>

#include "core/CDataCenter.h"
#include "core/DataEncrypt.h"
#include "core/DataRequest.h"
#include "core/LZW.h"
#include "core/LoginRequests.h"
#include "core/TradeRequests.h"
#include "platform/foundation/Text.h"
#include "tests/SessionSupport.h"
#include "testserver/TestServer.h"

namespace {

// Shared by every QueueCapture. Constructing one clears what an earlier one still holds.
std::mutex gCaptureMutex;
std::map<int, std::vector<std::vector<uint8_t>>> gCaptured;

}  // namespace

std::string Reply::errorText() const {
  // Halving the size counts UTF-16 code units, so an odd trailing byte is dropped.
  return foundation::utf16ToUtf8(foundation::utf16FromLittleEndian(body.data(), body.size() / 2));
}

TestClient::TestClient(uint16_t port, const char* key) : key_(key ? key : kRequestKey1) {
  socket_ = net::Socket::create();
  // connected_ stays false if the socket cannot be made or the connect fails within five seconds;
  // every send then returns false.
  connected_ = socket_ && socket_->connect("127.0.0.1", port, 5.0) == net::kSocketOk;
}

TestClient::~TestClient() {
  if (socket_) socket_->close();
}

bool TestClient::send(const std::vector<uint8_t>& packet) {
  return send(packet.data(), static_cast<int>(packet.size()));
}

bool TestClient::send(const uint8_t* packet, int length) {
  return connected_ && length > 0 &&
         socket_->sendAll(packet, static_cast<size_t>(length), 5.0) == net::kSocketOk;
}

Reply TestClient::receive(double seconds) {
  Reply r;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  // One work area per thread, reused by every client and every call on that thread.
  static thread_local LzwWorkArea work;
  std::vector<uint8_t>& body = body_;
  body.resize(65535);
  for (;;) {
    // Buffered bytes are cut before any read, so a second packet that arrived in the same read is
    // returned without waiting.
    if (!in_.empty()) {
      int bodyLen = 0, consumed = 0;
      CutResult cut =
          CutPacket(in_.data(), static_cast<int>(in_.size()), maxPacket_, key_.c_str(), &work,
                    &r.header, body.data(), static_cast<int>(body.size()), &bodyLen, &consumed);
      lastCut_ = static_cast<int>(cut);
      // A bad cut returns a Reply with ok false; lastCut_ keeps the result for the caller to
      // inspect.
      if (cut == CutResult::Bad) return r;
      if (cut == CutResult::Complete) {
        r.wire.assign(in_.begin(), in_.begin() + consumed);
        in_.erase(in_.begin(), in_.begin() + consumed);
        r.body.assign(body.begin(), body.begin() + bodyLen);
        r.ok = true;
        return r;
      }
    }
    // An ended or timed-out connection still gets its buffered bytes cut first, because the check
    // comes after the cut.
    if (ended_ || !connected_ || std::chrono::steady_clock::now() > deadline) return r;
    uint8_t buf[16384];
    // A read of -2 means no data yet and costs a 1 ms sleep; zero or any other negative value ends
    // the connection.
    long n = socket_->read(buf, sizeof buf);
    if (n > 0) {
      in_.insert(in_.end(), buf, buf + n);
      // received_ keeps every byte read here, while in_ loses each packet once it is consumed.
      received_.insert(received_.end(), buf, buf + n);
    } else if (n == -2) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    } else {
      ended_ = true;
    }
  }
}

Reply TestClient::ask(const uint8_t* packet, int length, double seconds) {
  if (!send(packet, length)) return Reply{};
  return receiveReply(seconds);
}

std::vector<Reply> TestClient::askAll(const uint8_t* packet, int length, double seconds) {
  std::vector<Reply> out;
  uint8_t heartbeat[16];
  // The heartbeat has main type 0. The loop stops at the first reply whose header has MainType 0,
  // so it collects every answer sent before that one.
  MakeRequest(0, 0, 0, 0, 0, heartbeat, 0);
  if (!send(packet, length) || !send(heartbeat, 16)) return out;
  for (;;) {
    Reply r = receiveReply(seconds);
    if (!r.ok || r.header.MainType == 0) break;
    out.push_back(std::move(r));
  }
  return out;
}

Reply AskGuestAuthLogin(TestClient& auth) {
  uint8_t buf[2048];
  const int len = MakeRequest_RZLogin(0, 7, 0, "", "", buf, sizeof buf, 0);
  return auth.ask(buf, len);
}

void ActAsSessionOf(testserver::TestServer& server, const std::string& user,
                    const std::string& password) {
  sessiontest::AcceptedLogin(user.c_str(), password.c_str());
  SetQSID(server.qsidOf(user).c_str());
}

Reply AskGuestQuoteLogin(TestClient& quote) {
  uint8_t buf[2048];
  const int len = MakeRequest_HQLogin(0, 8, 1, "", "", buf, sizeof buf);
  return quote.ask(buf, len);
}

Reply TestClient::receiveReply(double seconds) {
  for (;;) {
    Reply r = receive(seconds);
    // Pushes are stored in order, and the wait goes on for a real answer.
    if (!r.ok || !r.header.isPush()) return r;
    pushes_.push_back(std::move(r));
  }
}

bool TestClient::closedByServer(double seconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!ended_ && std::chrono::steady_clock::now() < deadline) {
    uint8_t buf[4096];
    // Bytes read here go only to in_, not to received_.
    long n = socket_->read(buf, sizeof buf);
    if (n > 0)
      in_.insert(in_.end(), buf, buf + n);
    else if (n == -2)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    else
      ended_ = true;
  }
  return ended_;
}

QueueCapture::QueueCapture() {
  {
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    gCaptured.clear();
  }
  // The previous sink is kept so the destructor can restore it.
  previous_ = SetSendQueueSink([](SendQueueKind kind, const uint8_t* packet, int length) {
    if (!packet || length < 1) return;
    std::lock_guard<std::mutex> lock(gCaptureMutex);
    gCaptured[static_cast<int>(kind)].emplace_back(packet, packet + length);
  });
}

QueueCapture::~QueueCapture() {
  SetSendQueueSink(previous_);
}

std::vector<std::vector<uint8_t>> QueueCapture::take(SendQueueKind kind) {
  std::lock_guard<std::mutex> lock(gCaptureMutex);
  auto out = std::move(gCaptured[static_cast<int>(kind)]);
  gCaptured[static_cast<int>(kind)].clear();
  return out;
}

Reply AskTradeLogin(TestClient& trade, const char* account, const char* password) {
  QueueCapture capture;
  MakeRequest_TradeLogin(GlobalTradeRequest(), account, password);
  const auto packets = capture.take(SendQueueKind::Trade);
  // Exactly one queued trade packet is expected. Any other count returns an empty Reply.
  if (packets.size() != 1u || !trade.send(packets[0])) return Reply{};
  Reply r = trade.receiveReply();
  // The account and password are recorded only after a reply with no error.
  if (r.ok && !r.error()) {
    GetDataCenter().SetAccount(account);
    GetDataCenter().SetAssetPassword(password);
  }
  return r;
}
