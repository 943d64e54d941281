/*
 * Tests the asynchronous and blocking HTTP GET against a local server that runs on its own thread.
 * TinyHttpServer takes one connection at a time, records the request head, writes whatever its
 * callback returns, then waits until the client closes and sets clientGone_. Outcome holds one
 * completion's response and whether it ran on the given thread. flush posts a task to a thread and
 * spins until it has run, and the tests use it as a barrier behind earlier work. The cases cover
 * the completion thread, errors as values (-1 failure, -2 timeout), cancel, shutdown, redirects,
 * chunks and the count of transfers in flight.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Thread.h"
#include "platform/net/Http.h"
#include "tests/platform/net/LoopbackListener.h"

using namespace net;
using foundation::RunLoop;
using nettest::LoopbackListener;

namespace {

// Serves one connection at a time on 127.0.0.1. `answer` maps the request head to what is
// written back; an empty answer holds the connection open until the client gives up.
class TinyHttpServer {
 public:
  // thread_ is declared last, so it starts only after listener_, answer_, stop_, m_ and cv_ are
  // constructed and serve() sees them ready.
  explicit TinyHttpServer(std::function<std::string(const std::string&)> answer)
      : answer_(std::move(answer)), thread_([this] { serve(); }) {}
  // Both loops in serve() recheck stop_ between their 50 ms waits, so the join returns soon after.
  ~TinyHttpServer() {
    stop_ = true;
    thread_.join();
  }
  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(listener_.port()) + path;
  }
  std::string lastRequest() {
    std::lock_guard<std::mutex> lock(m_);
    return last_;
  }
  // Waits until a client has closed a held connection.
  bool waitClientGone() {
    std::unique_lock<std::mutex> lock(m_);
    return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return clientGone_; });
  }

 private:
  void serve() {
    while (!stop_) {
      // A negative result means no connection this round, and the loop goes back to check stop_.
      int c = listener_.accept(50);
      if (c < 0) continue;
      std::string head = nettest::readRequestHead(c);
      {
        std::lock_guard<std::mutex> lock(m_);
        last_ = head;
      }
      // The answer is built outside the lock, so lastRequest() is not held up by the callback.
      std::string reply = answer_(head);
      // An empty reply writes nothing and leaves the write side open, so the client never sees an
      // answer. The timeout, cancel and shutdown tests rely on this.
      if (!reply.empty()) {
        nettest::writeAll(c, reply);
        ::shutdown(c, SHUT_WR);
      }
      // Wait for the client to close (or the server to stop).
      char buf[1024];
      while (!stop_) {
        pollfd p{c, POLLIN, 0};
        // A recv of 0 or less marks the client gone. Readable data is just drained, and the wait
        // goes on.
        if (::poll(&p, 1, 50) > 0 && ::recv(c, buf, sizeof buf, 0) <= 0) {
          std::lock_guard<std::mutex> lock(m_);
          clientGone_ = true;
          cv_.notify_all();
          break;
        }
      }
    }
  }

  LoopbackListener listener_;
  std::function<std::string(const std::string&)> answer_;
  std::atomic<bool> stop_{false};
  std::mutex m_;
  std::condition_variable cv_;
  std::string last_;
  bool clientGone_ = false;
  std::thread thread_;
};

using nettest::httpReply;

// Collects one completion and the thread it ran on.
struct Outcome {
  std::mutex m;
  std::condition_variable cv;
  std::optional<HttpResponse> response;
  bool onLoopThread = false;
  int calls = 0;

  // The lambda captures this and t by reference, so the Outcome and the Thread must outlive the
  // request.
  HttpCompletion completion(foundation::Thread& t) {
    return [this, &t](const HttpResponse& r) {
      std::lock_guard<std::mutex> lock(m);
      response = r;
      onLoopThread = t.isCurrent();
      ++calls;
      cv.notify_all();
    };
  }
  bool wait() {
    std::unique_lock<std::mutex> lock(m);
    // Gives up after 20 seconds and returns false if no completion arrived.
    return cv.wait_for(lock, std::chrono::seconds(20), [&] { return response.has_value(); });
  }
};

// done lives on this stack frame, so the spin must not end before the posted task has run.
void flush(foundation::Thread& t) {
  std::atomic<bool> done{false};
  t.perform([&] { done = true; });
  while (!done.load()) std::this_thread::yield();
}

}  // namespace

TEST(HttpGet, CompletesOnTheGivenLoopWithStatusHeadersAndBody) {
  // A body of over 200000 bytes with UTF-8 text, compared byte for byte.
  const std::string page = "<html><body>上证指数 " + std::string(200000, 'x') + "</body></html>";
  TinyHttpServer server(
      [&](const std::string&) { return httpReply(200, page, "X-Test: yes\r\n"); });
  auto thread = foundation::Thread::start("http-test");
  Outcome out;
  httpGet(server.url("/f10/test.htm"), 10.0, thread->runLoop(), out.completion(*thread));
  ASSERT_TRUE(out.wait());
  EXPECT_TRUE(out.onLoopThread);
  EXPECT_EQ(out.response->error, 0);
  EXPECT_EQ(out.response->status, 200);
  EXPECT_TRUE(out.response->ok());
  EXPECT_TRUE(out.response->body == page);
  // The header is found under a different case than the one it was written in, so the lookup
  // ignores case.
  EXPECT_EQ(out.response->header("x-test"), "yes");
  EXPECT_EQ(out.response->header("CONTENT-TYPE"), "text/html; charset=utf-8");
  // rfind with position 0 is a starts-with test on the request line.
  EXPECT_EQ(server.lastRequest().rfind("GET /f10/test.htm HTTP/1.1\r\n", 0), 0u);
  thread->stopAndJoin();
}

TEST(HttpGet, WithoutALoopCompletesOnTheCallingThreadsLoop) {
  TinyHttpServer server([](const std::string&) { return httpReply(200, "here"); });
  auto loop = RunLoop::current();
  std::optional<HttpResponse> got;
  auto caller = std::this_thread::get_id();
  bool sameThread = false;
  // A null loop sends the completion to the calling thread's loop. runUntilCondition runs that
  // loop for up to 20 seconds.
  httpGet(server.url("/"), 10.0, nullptr, [&](const HttpResponse& r) {
    got = r;
    sameThread = std::this_thread::get_id() == caller;
  });
  ASSERT_TRUE(loop->runUntilCondition([&] { return got.has_value(); }, 20));
  EXPECT_TRUE(sameThread);
  EXPECT_EQ(got->body, "here");
}

TEST(HttpGet, OutcomesAsValues) {
  TinyHttpServer notFound([](const std::string&) { return httpReply(404, "missing"); });
  TinyHttpServer redirect([&](const std::string& head) {
    if (head.rfind("GET /old", 0) == 0)
      return std::string(
          "HTTP/1.1 302 Found\r\nLocation: /new\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    return httpReply(200, "moved here");
  });
  // closedPort supplies the port of the case expected to fail to connect with -1.
  LoopbackListener closedPort(false);
  struct Case {
    std::string url;
    int error;
    long status;
    std::string body;
  } cases[] = {
      {notFound.url("/x"), 0, 404, "missing"},
      {redirect.url("/old"), 0, 200, "moved here"},
      {"http://127.0.0.1:" + std::to_string(closedPort.port()) + "/", -1, 0, ""},
      {"file:///etc/hostname", -1, 0, ""},
      {"", -1, 0, ""},
      {"not a url", -1, 0, ""},
  };
  auto thread = foundation::Thread::start("http-cases");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    Outcome out;
    httpGet(c.url, 10.0, thread->runLoop(), out.completion(*thread));
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.response->error, c.error);
    EXPECT_EQ(out.response->status, c.status);
    EXPECT_EQ(out.response->body, c.body);
    if (c.error) {
      EXPECT_FALSE(out.response->errorText.empty());
    }
    // The blocking call must agree with the asynchronous one on error and body.
    HttpResponse sync = httpGetSync(c.url, 10.0);
    EXPECT_EQ(sync.error, c.error);
    EXPECT_EQ(sync.body, c.body);
  }
  thread->stopAndJoin();
}

TEST(HttpGet, ServerThatNeverAnswersTimesOut) {
  TinyHttpServer silent([](const std::string&) { return std::string(); });
  auto thread = foundation::Thread::start("http-timeout");
  Outcome out;
  // A 0.3-second timeout against a server that never answers must give -2 and no status.
  httpGet(silent.url("/"), 0.3, thread->runLoop(), out.completion(*thread));
  ASSERT_TRUE(out.wait());
  EXPECT_EQ(out.response->error, -2);
  EXPECT_EQ(out.response->status, 0);
  EXPECT_EQ(httpGetSync(silent.url("/"), 0.3).error, -2);
  thread->stopAndJoin();
}

TEST(HttpGet, CancelAbandonsTheTransferAndDropsTheCompletion) {
  auto thread = foundation::Thread::start("http-cancel");
  {
    // Cancelled in flight: the connection is dropped and nothing completes.
    TinyHttpServer silent([](const std::string&) { return std::string(); });
    Outcome out;
    auto request = httpGet(silent.url("/"), 30.0, thread->runLoop(), out.completion(*thread));
    while (silent.lastRequest().empty()) std::this_thread::yield();
    request->cancel();
    // The server saw the connection close, so the cancel dropped it.
    EXPECT_TRUE(silent.waitClientGone());
    flush(*thread);
    EXPECT_EQ(out.calls, 0);
  }
  {
    // Cancelled while its completion waits behind a busy loop: dropped.
    TinyHttpServer fine([](const std::string&) { return httpReply(200, "late"); });
    Outcome out;
    std::atomic<bool> release{false};
    // Blocks the loop thread so the completion, once posted, has to wait behind this task.
    thread->perform([&] {
      while (!release.load()) std::this_thread::yield();
    });
    auto request = httpGet(fine.url("/"), 10.0, thread->runLoop(), out.completion(*thread));
    while (!request->transferEnded()) std::this_thread::yield();
    request->cancel();
    release = true;
    flush(*thread);
    EXPECT_EQ(out.calls, 0);
  }
  thread->stopAndJoin();
}

TEST(HttpGet, ShutdownAbandonsTransfersAndALaterGetStartsAgain) {
  TinyHttpServer silent([](const std::string&) { return std::string(); });
  TinyHttpServer fine([](const std::string&) { return httpReply(200, "again"); });
  auto thread = foundation::Thread::start("http-shutdown");
  Outcome first;
  httpGet(silent.url("/"), 30.0, thread->runLoop(), first.completion(*thread));
  while (silent.lastRequest().empty()) std::this_thread::yield();
  // Called with a transfer still open; its completion must never run, and the next httpGet must
  // still work.
  shutdownHttp();
  flush(*thread);
  EXPECT_EQ(first.calls, 0);
  Outcome second;
  httpGet(fine.url("/"), 10.0, thread->runLoop(), second.completion(*thread));
  ASSERT_TRUE(second.wait());
  EXPECT_EQ(second.response->body, "again");
  thread->stopAndJoin();
}

// The client's own plain-HTTP path against answers libcurl used to take: chunks, a connection
// cut mid-body, endless and relative redirects, a redirect out to https (libcurl's), an address
// whose bytes must not end the request line.
TEST(HttpGet, PlainPagesInEveryShapeAnAnswerTakes) {
  // The server routes by path prefix, and any other path echoes its own request target.
  TinyHttpServer server([](const std::string& head) -> std::string {
    if (head.rfind("GET /chunked", 0) == 0)
      return "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n2\r\nde\r\n0\r\n\r\n";
    if (head.rfind("GET /cut", 0) == 0)
      return "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial";
    if (head.rfind("GET /loop", 0) == 0)
      return "HTTP/1.1 302 Found\r\nLocation: loop\r\nContent-Length: 0\r\n\r\n";
    if (head.rfind("GET /dir/up", 0) == 0)
      return "HTTP/1.1 301 Moved\r\nLocation: ../landed?x=1\r\nContent-Length: 0\r\n\r\n";
    if (head.rfind("GET /secure", 0) == 0)
      return "HTTP/1.1 302 Found\r\nLocation: https://127.0.0.1:1/\r\nContent-Length: 0\r\n\r\n";
    const size_t end = head.find(" HTTP/1.1");
    // The target lies between "GET " (4 bytes) and " HTTP/1.1".
    return httpReply(200, head.substr(4, end - 4));  // echoes the target
  });
  struct Case {
    std::string path;
    int error;
    std::string body;
  } cases[] = {
      {"/chunked", 0, "abcde"},
      {"/cut", -1, ""},
      {"/loop", -1, ""},
      {"/dir/up", 0, "/landed?x=1"},
      {"/secure", -1, ""},
      {"/a b\r\nX-Injected: 1", 0, "/a%20b%0D%0AX-Injected:%201"},
  };
  auto thread = foundation::Thread::start("http-plain");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    Outcome out;
    httpGet(server.url(c.path), 10.0, thread->runLoop(), out.completion(*thread));
    ASSERT_TRUE(out.wait());
    EXPECT_EQ(out.response->error, c.error);
    EXPECT_EQ(out.response->body, c.body);
    if (c.error) EXPECT_FALSE(out.response->errorText.empty());
    HttpResponse sync = httpGetSync(server.url(c.path), 10.0);
    EXPECT_EQ(sync.error, c.error);
    EXPECT_EQ(sync.body, c.body);
  }
  // The CR and LF were percent-encoded, so no injected field starts a line of the request head.
  EXPECT_EQ(server.lastRequest().find("\nX-Injected"), std::string::npos);
  thread->stopAndJoin();
  // Each transfer leaves the count once its thread has let go of it, just after its completion.
  for (int i = 0; i < 5000 && httpTransfersInFlight() != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // The loop above polls for up to about 5 seconds before this check.
  EXPECT_EQ(httpTransfersInFlight(), 0);
}
