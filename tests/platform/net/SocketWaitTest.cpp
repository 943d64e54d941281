// Waiting for readiness and sending without waiting, for threads that serve a socket without
// a run loop.
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <string>
#include <thread>

#include "platform/net/Socket.h"
#include "tests/platform/net/LoopbackListener.h"

using namespace net;
using nettest::LoopbackListener;

namespace {

// Pairs a client Socket, connected over loopback, with the listener's accepted end. peer stays -1
// if create, connect or accept fails, so each test asserts it before use. The listener is declared
// first so its port exists when socket connects. It is destroyed last and closes peer itself.
struct WaitPair {
  LoopbackListener listener;
  SocketPtr socket = Socket::create();
  int peer = -1;
  WaitPair() {
    if (socket && socket->connect(Ipv4Address::loopback(), listener.port(), 5.0) == kSocketOk)
      peer = listener.accept();
  }
};

}  // namespace

TEST(SocketWait, ReportsReadableForDataAndEndOfStreamAndTimesOutOtherwise) {
  WaitPair p;
  ASSERT_GE(p.peer, 0);
  // Nothing is queued yet, so both limits end as kSocketTimedOut. A zero limit is a time-out, not
  // an error.
  EXPECT_EQ(p.socket->waitReadable(0.05), kSocketTimedOut);
  EXPECT_EQ(p.socket->waitReadable(0.0), kSocketTimedOut);
  // A fresh connection has room to write but nothing to read.
  EXPECT_EQ(p.socket->waitFor(kSocketReadable | kSocketWritable, 5.0), int(kSocketWritable));
  // An empty event mask is refused outright, whatever the limit.
  EXPECT_EQ(p.socket->waitFor(0, 1.0), kSocketError);

  ASSERT_TRUE(nettest::writeAll(p.peer, "abc"));
  EXPECT_EQ(p.socket->waitReadable(10.0), int(kSocketReadable));
  // A wait with no limit returns at once here, since the three bytes are still unread.
  EXPECT_EQ(p.socket->waitReadable(-1.0), int(kSocketReadable));  // level-triggered
  char buf[8];
  EXPECT_EQ(p.socket->read(buf, sizeof buf), 3);
  // The read drained all three bytes, so a zero-limit wait times out again.
  EXPECT_EQ(p.socket->waitReadable(0.0), kSocketTimedOut);

  ::shutdown(p.peer, SHUT_WR);
  // End of stream counts as readable; the read that follows returns 0.
  EXPECT_EQ(p.socket->waitReadable(10.0), int(kSocketReadable));
  EXPECT_EQ(p.socket->read(buf, sizeof buf), 0);
}

TEST(SocketWait, ResetByPeerIsAnExceptionAndTheReadTellsTheError) {
  WaitPair p;
  ASSERT_GE(p.peer, 0);
  linger hard{1, 0};  // close sends a reset instead of an orderly end
  ASSERT_EQ(::setsockopt(p.peer, SOL_SOCKET, SO_LINGER, &hard, sizeof hard), 0);
  // The listener's close(), not ::close, so the listener does not close this number again when it
  // ends.
  p.listener.close(p.peer);
  // The reset shows as both kSocketException and kSocketReadable. Only the read turns it into
  // kSocketError with ECONNRESET.
  int ready = p.socket->waitReadable(10.0);
  ASSERT_GT(ready, 0);
  EXPECT_TRUE(ready & kSocketException);
  EXPECT_TRUE(ready & kSocketReadable);
  char buf[8];
  EXPECT_EQ(p.socket->read(buf, sizeof buf), kSocketError);
  EXPECT_EQ(p.socket->lastError(), ECONNRESET);
}

TEST(SocketWait, CloseEndsAWaitWithoutLimitAndLaterWaitsFail) {
  for (bool fromOtherThread : {true, false}) {
    SCOPED_TRACE(fromOtherThread);
    WaitPair p;
    ASSERT_GE(p.peer, 0);
    if (fromOtherThread) {
      std::atomic<int> result{1};
      std::atomic<bool> started{false};
      std::thread waiter([&] {
        started = true;
        // started is set before the call, so the close may land before or during the wait; both
        // must end as kSocketError.
        result = p.socket->waitReadable(-1.0);  // only close ends it
      });
      while (!started) std::this_thread::yield();
      p.socket->close();
      waiter.join();
      EXPECT_EQ(result.load(), kSocketError);
    } else {
      p.socket->close();
    }
    // After close, waits and writes fail at once.
    EXPECT_EQ(p.socket->waitReadable(1.0), kSocketError);
    EXPECT_EQ(p.socket->waitFor(kSocketWritable, 1.0), kSocketError);
    char c = 'x';
    EXPECT_EQ(p.socket->write(&c, 1), kSocketError);
  }
}

TEST(SocketWrite, SendsWhatFitsThenWaitsForRoomAndKeepsTheOrder) {
  WaitPair p;
  ASSERT_GE(p.peer, 0);
  char c = 'x';
  // A zero-length write returns 0; a null buffer with a length is an error.
  EXPECT_EQ(p.socket->write(&c, 0), 0);
  EXPECT_EQ(p.socket->write(nullptr, 4), kSocketError);

  // Write until the buffers are full while the peer does not read.
  std::string data(8 << 20, '\0');
  for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 13 + i / 4093) & 0xFF);
  size_t sent = 0;
  long n = 0;
  // The loop stops on the first result that is not positive. Without a reader, this must be
  // kSocketTimedOut: write never waits for room.
  while (sent < data.size() && (n = p.socket->write(data.data() + sent, data.size() - sent)) > 0)
    sent += size_t(n);
  ASSERT_EQ(n, kSocketTimedOut) << "8 MiB fit into the socket buffers";
  EXPECT_EQ(p.socket->waitFor(kSocketWritable, 0.05), kSocketTimedOut);

  // Once the peer reads, room appears and every byte arrives in order.
  std::string received;
  std::thread reader([&] { received = nettest::readExactly(p.peer, data.size()); });
  // Each round waits for room, then writes what fits. A result that is not positive and not an
  // error adds nothing, and the loop waits again.
  while (sent < data.size()) {
    int ready = p.socket->waitFor(kSocketWritable, 10.0);
    ASSERT_EQ(ready, int(kSocketWritable));
    n = p.socket->write(data.data() + sent, data.size() - sent);
    ASSERT_NE(n, kSocketError);
    if (n > 0) sent += size_t(n);
  }
  reader.join();
  EXPECT_TRUE(received == data);
}

TEST(SocketWrite, PeerGoneIsAnErrorWithoutSigpipe) {
  WaitPair p;
  ASSERT_GE(p.peer, 0);
  p.listener.close(p.peer);
  const std::string chunk(4096, 'y');
  long n = 1;
  for (int i = 0; i < 100 && n != kSocketError; ++i) {
    n = p.socket->write(chunk.data(), chunk.size());
    // On a time-out, wait for room before the next try. Up to 100 chunks of 4096 bytes are sent
    // until the reset surfaces.
    if (n == kSocketTimedOut) p.socket->waitFor(kSocketWritable, 1.0);
  }
  EXPECT_EQ(n, kSocketError);
}
