// The loopback listener of the socket tests owns the connections it accepts. A connection a test
// ended early was closed again at the listener's end: by then its number was often another's (in
// the connection tests, the client's next socket or a run loop's wake-up descriptor), which then
// failed with EBADF far from the test that closed it.
#include <fcntl.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/platform/net/LoopbackListener.h"

namespace {

using nettest::LoopbackListener;

enum class Ending { kByTheListener, kBehindItsBack, kWithTheListener };

struct EndingCase {
  const char* name;
  Ending ending;
};

int ConnectTo(uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&sa), sizeof sa) != 0) {
    ::close(fd);
    return -1;
  }
  return fd;
}

class LoopbackListenerEnding : public ::testing::TestWithParam<EndingCase> {};

TEST_P(LoopbackListenerEnding, ClosesEachConnectionOnceAndNeverTheNumberReusedSince) {
  const Ending ending = GetParam().ending;
  int client = -1;
  int reused = -1;
  auto serve = [&] {
    LoopbackListener listener;
    client = ConnectTo(listener.port());
    ASSERT_GE(client, 0);
    const int peer = listener.accept();
    ASSERT_GE(peer, 0);
    if (ending == Ending::kWithTheListener) return;
    if (ending == Ending::kByTheListener)
      listener.close(peer);
    else
      ::close(peer);
    // The next descriptor opened anywhere in the process takes the number.
    const int other = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    ASSERT_GE(other, 0);
    if (other != peer) {
      ASSERT_EQ(::dup3(other, peer, O_CLOEXEC), peer);
      ::close(other);
    }
    reused = peer;
  };
  if (ending == Ending::kBehindItsBack)
    EXPECT_NONFATAL_FAILURE(serve(), "closed by another owner");
  else
    serve();
  if (reused >= 0) {
    EXPECT_NE(::fcntl(reused, F_GETFD), -1) << "the listener closed a number it no longer held";
    ::close(reused);
  }
  ASSERT_GE(client, 0);
  // However it ended, the connection is closed: the client reads its end.
  pollfd p{client, POLLIN, 0};
  EXPECT_EQ(::poll(&p, 1, 5000), 1);
  char byte = 0;
  EXPECT_EQ(::recv(client, &byte, 1, 0), 0);
  ::close(client);
}

INSTANTIATE_TEST_SUITE_P(Endings, LoopbackListenerEnding,
                         ::testing::Values(EndingCase{"ByTheListener", Ending::kByTheListener},
                                           EndingCase{"BehindItsBack", Ending::kBehindItsBack},
                                           EndingCase{"WithTheListener", Ending::kWithTheListener}),
                         [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
