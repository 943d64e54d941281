// A web server on 127.0.0.1 that answers what a test tells it, right or wrong: each request takes
// the next of its answers (the last one stays for the rest), written as given, then the
// connection is closed. It counts the requests, so that a test can tell whether a page asked
// again.
#pragma once

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/platform/net/LoopbackListener.h"

namespace webtest {

// An answer of `status` with `body` (Content-Length set); `contentType` empty leaves the field out.
inline std::string Answer(int status, const std::string& body,
                          const std::string& contentType = "text/html; charset=utf-8",
                          const std::string& extra = "") {
  std::string head = "HTTP/1.1 " + std::to_string(status) + " X\r\n";
  if (!contentType.empty()) head += "Content-Type: " + contentType + "\r\n";
  return head + extra + "Content-Length: " + std::to_string(body.size()) +
         "\r\nConnection: close\r\n\r\n" + body;
}

class HostileWebServer {
 public:
  explicit HostileWebServer(std::vector<std::string> answers)
      : answers_(std::move(answers)), thread_([this] { serve(); }) {}
  ~HostileWebServer() {
    stop_ = true;
    thread_.join();
  }
  HostileWebServer(const HostileWebServer&) = delete;
  HostileWebServer& operator=(const HostileWebServer&) = delete;

  std::string url(const std::string& path = "/page") const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
  }
  int requests() const { return requests_.load(); }
  // The answers from the next request on.
  void answer(std::vector<std::string> answers) {
    std::lock_guard<std::mutex> lock(m_);
    answers_ = std::move(answers);
    next_ = 0;
  }

 private:
  void serve() {
    while (!stop_) {
      const int c = listener_.accept(20);
      if (c < 0) continue;
      nettest::readRequestHead(c);
      std::string reply;
      {
        std::lock_guard<std::mutex> lock(m_);
        if (!answers_.empty()) reply = answers_[std::min(next_++, answers_.size() - 1)];
      }
      ++requests_;
      nettest::writeAll(c, reply);
      ::shutdown(c, SHUT_WR);
      // Until the client has closed its end (or a moment has gone).
      char buf[512];
      pollfd p{c, POLLIN, 0};
      for (int i = 0; i < 40 && !stop_; ++i)
        if (::poll(&p, 1, 25) > 0 && ::recv(c, buf, sizeof buf, 0) <= 0) break;
    }
  }

  nettest::LoopbackListener listener_;
  std::mutex m_;
  std::vector<std::string> answers_;
  size_t next_ = 0;
  std::atomic<int> requests_{0};
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

}  // namespace webtest
