// Loopback listeners and peers for the socket tests, written with plain system calls so the
// tests do not lean on the code under test.
#pragma once

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace nettest {

// A TCP socket bound to 127.0.0.1 on a free port; listening unless told otherwise.
// It owns the connections it accepts: a test ends one early with close(c), never ::close(c). A
// descriptor closed behind its back has a number the next socket or pipe opened (a client's
// reconnection, a run loop's wake-up) gets, and the listener's end would close that one.
class LoopbackListener {
 public:
  explicit LoopbackListener(bool listening = true, int backlog = 16) {
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in sa{};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&sa), sizeof sa);
    socklen_t len = sizeof sa;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&sa), &len);
    port_ = ntohs(sa.sin_port);
    if (listening) ::listen(fd_, backlog);
  }
  ~LoopbackListener() {
    for (const Accepted& a : accepted_) {
      if (!stillOurs(a)) {
        // Its number may be another's now: left alone, and the test told.
        ADD_FAILURE() << "connection " << a.fd
                      << " of the loopback listener was closed by another owner (end it with "
                         "the listener's close())";
        continue;
      }
      ::close(a.fd);
    }
    if (fd_ >= 0) ::close(fd_);
  }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  uint16_t port() const { return port_; }
  int fd() const { return fd_; }

  // Waits up to `ms` for a connection; the descriptor is the listener's, closed with it (or by
  // close()).
  int accept(int ms = 5000) {
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, ms) != 1) return -1;
    int c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    struct stat st {};
    if (c < 0) return -1;
    if (::fstat(c, &st) != 0) {
      ::close(c);
      return -1;
    }
    accepted_.push_back({c, st.st_dev, st.st_ino});
    return c;
  }
  // Closes an accepted connection now (the peer sees its end); the listener no longer holds it.
  void close(int c) {
    auto it = std::find_if(accepted_.begin(), accepted_.end(),
                           [c](const Accepted& a) { return a.fd == c; });
    ASSERT_NE(it, accepted_.end()) << "connection " << c << " is not the loopback listener's";
    const Accepted a = *it;
    accepted_.erase(it);
    ASSERT_TRUE(stillOurs(a)) << "connection " << c << " was closed by another owner";
    ::close(c);
  }

 private:
  // An accepted socket, known by its inode too: a number is reused, a live socket's inode not.
  struct Accepted {
    int fd;
    dev_t dev;
    ino_t ino;
  };
  static bool stillOurs(const Accepted& a) {
    struct stat st {};
    return ::fstat(a.fd, &st) == 0 && st.st_dev == a.dev && st.st_ino == a.ino;
  }

  int fd_ = -1;
  uint16_t port_ = 0;
  std::vector<Accepted> accepted_;
};

// Reads exactly n bytes (blocking); fewer when the peer closes first.
inline std::string readExactly(int fd, size_t n) {
  std::string out;
  out.resize(n);
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::recv(fd, out.data() + got, n - got, 0);
    if (r <= 0) break;
    got += size_t(r);
  }
  out.resize(got);
  return out;
}

inline bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = ::send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (w <= 0) return false;
    done += size_t(w);
  }
  return true;
}

// Reads an HTTP request head up to its blank line (less when the peer closes first).
inline std::string readRequestHead(int fd) {
  std::string head;
  char buf[1024];
  while (head.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::recv(fd, buf, sizeof buf, 0);
    if (n <= 0) break;
    head.append(buf, size_t(n));
  }
  return head;
}

// A complete HTML answer that closes the connection; `extra` is more header lines.
inline std::string httpReply(int status, const std::string& body, const std::string& extra = "") {
  return "HTTP/1.1 " + std::to_string(status) + " X\r\nContent-Type: text/html; charset=utf-8\r\n" +
         extra + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

}  // namespace nettest
