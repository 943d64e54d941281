#include "platform/net/Http.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/net/HttpAnswer.h"
#include "platform/net/Socket.h"

namespace net {

struct HttpRequest::Private {};

HttpRequest::HttpRequest(const Private&) {}

struct HttpAccess {
  static bool isCancelled(HttpRequest& r) {
    std::lock_guard<std::mutex> lock(r.mutex_);
    return r.cancelled_;
  }
  static void markEnded(HttpRequest& r) {
    std::lock_guard<std::mutex> lock(r.mutex_);
    r.ended_ = true;
  }
  static bool beginDelivery(HttpRequest& r) {
    std::lock_guard<std::mutex> lock(r.mutex_);
    if (r.cancelled_) return false;
    r.delivering_ = true;
    r.deliveringThread_ = std::this_thread::get_id();
    return true;
  }
  static void endDelivery(HttpRequest& r) {
    std::lock_guard<std::mutex> lock(r.mutex_);
    r.delivering_ = false;
    r.cancelled_ = true;  // it ran: a later cancel() has nothing left to stop
    r.idle_.notify_all();
  }
};

namespace {

std::atomic<int> transfersInFlight{0};

// Counts a transfer from its start until both the transfer and its queued completion are gone.
struct InFlight {
  InFlight() { ++transfersInFlight; }
  ~InFlight() { --transfersInFlight; }
  InFlight(const InFlight&) = delete;
  InFlight& operator=(const InFlight&) = delete;
};

struct Transfer {
  std::string url;
  double timeoutSeconds = 0;
  std::shared_ptr<HttpRequest> request;
  std::shared_ptr<foundation::RunLoop> loop;
  HttpCompletion completion;
  HttpResponse response;
  bool bodyTooLarge = false;
  char errorBuffer[CURL_ERROR_SIZE] = {};
  std::shared_ptr<InFlight> inFlight = std::make_shared<InFlight>();
};

// libcurl is opened by the first transfer rather than linked: with its TLS and protocol libraries
// it holds several megabytes resident, and most sessions never fetch a web page.
#define VERDAN_CURL_FUNCTIONS(X)                                                                 \
  X(global_init) X(easy_init) X(easy_setopt) X(easy_getinfo) X(easy_perform) X(easy_cleanup)     \
  X(easy_strerror) X(multi_init) X(multi_cleanup) X(multi_add_handle) X(multi_remove_handle)     \
  X(multi_perform) X(multi_info_read) X(multi_poll) X(multi_wakeup)

struct Curl {
#define VERDAN_CURL_POINTER(name) decltype(&curl_##name) name = nullptr;
  VERDAN_CURL_FUNCTIONS(VERDAN_CURL_POINTER)
#undef VERDAN_CURL_POINTER
  std::string failure;  // why the library could not be used; empty once it can
};

const Curl& curl() {
  static const Curl loaded = [] {
    Curl c;
    void* library = nullptr;
    for (const char* name : {"libcurl.so.4", "libcurl-gnutls.so.4", "libcurl.so"})
      if ((library = dlopen(name, RTLD_NOW | RTLD_LOCAL))) break;
    if (!library) {
      const char* why = dlerror();
      c.failure = std::string("libcurl cannot be loaded: ") + (why ? why : "not found");
      foundation::logError("HTTP: %s", c.failure.c_str());
      return c;
    }
#define VERDAN_CURL_BIND(name)                                                                 \
  c.name = reinterpret_cast<decltype(c.name)>(dlsym(library, "curl_" #name));                 \
  if (!c.name && c.failure.empty()) c.failure = "libcurl lacks curl_" #name;
    VERDAN_CURL_FUNCTIONS(VERDAN_CURL_BIND)
#undef VERDAN_CURL_BIND
    if (c.failure.empty() && c.global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK)
      c.failure = "libcurl did not start";
    if (!c.failure.empty()) foundation::logError("HTTP: %s", c.failure.c_str());
    return c;
  }();
  return loaded;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  if (t->response.body.size() + n > kHttpMaxBody) {
    t->bodyTooLarge = true;
    return 0;  // makes curl fail the transfer
  }
  t->response.body.append(data, n);
  return n;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  size_t n = size * count;
  std::string_view line = trimmed(std::string_view(data, n));
  // Each answer of a redirect chain starts with its status line; keep only the last answer.
  if (line.substr(0, 5) == "HTTP/") {
    t->response.headers.clear();
    return n;
  }
  size_t colon = line.find(':');
  if (colon != std::string_view::npos && colon > 0)
    t->response.headers.emplace_back(std::string(trimmed(line.substr(0, colon))),
                                     std::string(trimmed(line.substr(colon + 1))));
  return n;
}

CURL* makeEasy(Transfer& t) {
  const Curl& api = curl();
  if (!api.failure.empty()) return nullptr;
  CURL* easy = api.easy_init();
  if (!easy) return nullptr;
  long ms = t.timeoutSeconds > 0 ? std::max(1L, long(t.timeoutSeconds * 1000.0)) : 0L;
  api.easy_setopt(easy, CURLOPT_URL, t.url.c_str());
  // Only web pages: never local files or other schemes, not even through a redirect.
  api.easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  api.easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  api.easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  api.easy_setopt(easy, CURLOPT_MAXREDIRS, 5L);
  api.easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  api.easy_setopt(easy, CURLOPT_TIMEOUT_MS, ms);
  api.easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, ms);
  // A proxy from the environment must not capture loopback servers.
  api.easy_setopt(easy, CURLOPT_NOPROXY, "localhost,127.0.0.1");
  api.easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  api.easy_setopt(easy, CURLOPT_USERAGENT, "Verdan/0.1");
  api.easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
  api.easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  api.easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  api.easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  api.easy_setopt(easy, CURLOPT_ERRORBUFFER, t.errorBuffer);
  api.easy_setopt(easy, CURLOPT_PRIVATE, &t);
  return easy;
}

void finish(Transfer& t, CURL* easy, CURLcode rc) {
  HttpResponse& r = t.response;
  const Curl& api = curl();
  long status = 0;
  if (easy) api.easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  r.status = status;
  if (rc == CURLE_OK) {
    r.error = 0;
    return;
  }
  r.error = rc == CURLE_OPERATION_TIMEDOUT ? -2 : -1;
  if (t.bodyTooLarge)
    r.errorText = "body too large";
  else
    r.errorText = t.errorBuffer[0]        ? t.errorBuffer
                  : !api.failure.empty() ? api.failure
                                         : api.easy_strerror(rc);
  r.body.clear();
  foundation::logError("HTTP GET %s: %s", t.url.c_str(), r.errorText.c_str());
}

void deliver(const std::shared_ptr<Transfer>& t) {
  auto request = t->request;
  if (!HttpAccess::isCancelled(*request)) {
    auto task = [request, completion = std::move(t->completion),
                 response = std::move(t->response), inFlight = t->inFlight] {
      if (!HttpAccess::beginDelivery(*request)) return;  // cancelled while queued
      completion(response);
      HttpAccess::endDelivery(*request);
    };
    if (!t->loop->perform(std::move(task)))
      foundation::logError("HTTP GET %s: the completion's run loop has ended", t->url.c_str());
  }
  HttpAccess::markEnded(*request);
}

// One thread drives every transfer through a curl multi handle. A shutdown ends the session;
// the next transfer starts a new one, so an old thread never sees the new session's state.
class Worker {
 public:
  ~Worker() { shutdown(); }

  void add(std::shared_ptr<Transfer> t) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!session_) {
      auto s = std::make_shared<Session>();
      s->multi = curl().failure.empty() ? curl().multi_init() : nullptr;
      if (!s->multi) {
        finish(*t, nullptr, CURLE_FAILED_INIT);
        deliver(t);
        return;
      }
      s->thread = std::thread([s] { run(*s); });
      session_ = std::move(s);
    }
    {
      std::lock_guard<std::mutex> sessionLock(session_->mutex);
      session_->incoming.push_back(std::move(t));
    }
    curl().multi_wakeup(session_->multi);
  }

  void wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (session_) curl().multi_wakeup(session_->multi);
  }

  void shutdown() {
    std::shared_ptr<Session> s;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      s = std::move(session_);
    }
    if (!s) return;
    {
      std::lock_guard<std::mutex> sessionLock(s->mutex);
      s->stopping = true;
    }
    curl().multi_wakeup(s->multi);
    s->thread.join();
    curl().multi_cleanup(s->multi);
  }

 private:
  struct Session {
    CURLM* multi = nullptr;
    std::thread thread;
    std::mutex mutex;  // guards the two below
    bool stopping = false;
    std::vector<std::shared_ptr<Transfer>> incoming;
  };

  static void run(Session& s) {
    std::map<CURL*, std::shared_ptr<Transfer>> active;
    for (;;) {
      std::vector<std::shared_ptr<Transfer>> fresh;
      {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.stopping) break;
        fresh.swap(s.incoming);
      }
      for (auto& t : fresh) start(s.multi, active, t);
      reapCancelled(s.multi, active);
      int running = 0;
      curl().multi_perform(s.multi, &running);
      int left = 0;
      while (CURLMsg* msg = curl().multi_info_read(s.multi, &left)) {
        if (msg->msg != CURLMSG_DONE) continue;
        CURL* easy = msg->easy_handle;
        CURLcode rc = msg->data.result;
        auto it = active.find(easy);
        curl().multi_remove_handle(s.multi, easy);
        if (it != active.end()) {
          finish(*it->second, easy, rc);
          deliver(it->second);
          active.erase(it);
        }
        curl().easy_cleanup(easy);
      }
      // Sleeps until a socket is ready, curl's next time-out, or a wake-up.
      curl().multi_poll(s.multi, nullptr, 0, 1000, nullptr);
    }
    // Abandoned without completions.
    for (auto& [easy, t] : active) {
      curl().multi_remove_handle(s.multi, easy);
      curl().easy_cleanup(easy);
    }
  }

  static void start(CURLM* multi, std::map<CURL*, std::shared_ptr<Transfer>>& active,
                    const std::shared_ptr<Transfer>& t) {
    CURL* easy = makeEasy(*t);
    if (!easy || curl().multi_add_handle(multi, easy) != CURLM_OK) {
      if (easy) curl().easy_cleanup(easy);
      finish(*t, nullptr, CURLE_FAILED_INIT);
      deliver(t);
      return;
    }
    active[easy] = t;
  }

  static void reapCancelled(CURLM* multi, std::map<CURL*, std::shared_ptr<Transfer>>& active) {
    for (auto it = active.begin(); it != active.end();) {
      if (!HttpAccess::isCancelled(*it->second->request)) {
        ++it;
        continue;
      }
      curl().multi_remove_handle(multi, it->first);
      curl().easy_cleanup(it->first);
      it = active.erase(it);
    }
  }

  std::mutex mutex_;
  std::shared_ptr<Session> session_;
};

Worker& worker() {
  static Worker w;
  return w;
}

// Plain http:// pages are fetched without libcurl, one thread a transfer: they are what this
// client asks for (the information pages), and libcurl with its libraries costs megabytes
// resident. An address it does not take (https, IPv6, a user name, a proxy set in the
// environment) goes to libcurl, as does a redirect to one.
std::optional<PlainHttpAddress> plainAddress(const std::string& url) {
  auto address = PlainHttpAddress::parse(url);
  if (!address || address->host == "localhost" || address->host == "127.0.0.1") return address;
  for (const char* proxy : {"http_proxy", "all_proxy", "ALL_PROXY"}) {
    const char* value = std::getenv(proxy);
    if (value && *value) return std::nullopt;
  }
  return address;
}

using SteadyClock = std::chrono::steady_clock;

// Seconds left before the transfer's deadline; -1 (no limit) without one, 0 once passed.
double secondsLeft(const std::optional<SteadyClock::time_point>& deadline) {
  if (!deadline) return -1;
  return std::max(0.0, std::chrono::duration<double>(*deadline - SteadyClock::now()).count());
}

void failed(Transfer& t, int error, const std::string& why) {
  t.response.error = error;
  t.response.errorText = why;
  t.response.body.clear();
  t.response.headers.clear();
  foundation::logError("HTTP GET %s: %s", t.url.c_str(), why.c_str());
}

// What a running transfer's thread shares with cancel and shutdown.
struct PlainRun {
  std::shared_ptr<Transfer> transfer;
  SocketPtr socket;          // the connection under way, closed to cut the transfer short
  bool abandoned = false;    // cancelled or shut down: no completion
  bool finished = false;     // the thread is done and can be joined
  std::thread thread;
};

// One GET of `t.url`, redirects followed. True when it ended here (answer or failure in
// t.response); false when a redirect leads where only libcurl goes (t.url is then the new
// address and t.timeoutSeconds what is left) or when `run` was abandoned (then nothing is told).
// `run` is null for a synchronous transfer.
bool runPlain(Transfer& t, PlainRun* run);

class PlainTransfers {
 public:
  ~PlainTransfers() { shutdown(); }

  void add(std::shared_ptr<Transfer> t) {
    auto r = std::make_shared<PlainRun>();
    r->transfer = std::move(t);
    std::lock_guard<std::mutex> lock(mutex_);
    reapLocked();
    runs_.push_back(r);
    r->thread = std::thread([this, r] { serve(r); });
  }

  // Cuts the connections of cancelled transfers.
  void wake() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& r : runs_) {
      if (r->finished || !HttpAccess::isCancelled(*r->transfer->request)) continue;
      r->abandoned = true;
      if (r->socket) r->socket->close();
    }
  }

  void shutdown() {
    std::list<std::shared_ptr<PlainRun>> runs;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      for (const auto& r : runs_) {
        r->abandoned = true;
        if (r->socket) r->socket->close();
      }
      runs.swap(runs_);
    }
    for (const auto& r : runs)
      if (r->thread.joinable()) r->thread.join();
  }

  // Under the lock: the connection a run uses now; false when it was abandoned meanwhile.
  bool use(PlainRun& r, SocketPtr socket) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (r.abandoned) return false;
    r.socket = std::move(socket);
    return true;
  }
  bool abandoned(PlainRun& r) {
    std::lock_guard<std::mutex> lock(mutex_);
    return r.abandoned;
  }

 private:
  void serve(const std::shared_ptr<PlainRun>& r) {
    std::shared_ptr<Transfer> t = r->transfer;
    const bool ended = runPlain(*t, r.get());
    std::lock_guard<std::mutex> lock(mutex_);
    if (!r->abandoned) {
      if (ended)
        deliver(t);
      else
        worker().add(t);  // on to libcurl, with its completion and its place in the count
    }
    if (r->socket) r->socket->close();
    r->socket.reset();
    // The transfer goes now, not when the thread is joined: it counts as in flight until then.
    r->transfer.reset();
    r->finished = true;
  }

  void reapLocked() {
    for (auto it = runs_.begin(); it != runs_.end();) {
      if (!(*it)->finished) {
        ++it;
        continue;
      }
      (*it)->thread.join();
      it = runs_.erase(it);
    }
  }

  std::mutex mutex_;
  std::list<std::shared_ptr<PlainRun>> runs_;
};

PlainTransfers& plain() {
  static PlainTransfers p;
  return p;
}

bool runPlain(Transfer& t, PlainRun* run) {
  std::optional<SteadyClock::time_point> deadline;
  if (t.timeoutSeconds > 0)
    deadline = SteadyClock::now() + std::chrono::duration_cast<SteadyClock::duration>(
                                        std::chrono::duration<double>(t.timeoutSeconds));
  const auto timedOut = [&] {
    failed(t, -2, "Operation timed out after " + std::to_string(int(t.timeoutSeconds * 1000)) +
                      " milliseconds");
    return true;
  };
  std::string url = t.url;
  for (int redirects = 0;; ++redirects) {
    const auto address = plainAddress(url);
    if (!address) {
      // Led where libcurl goes: it takes the rest of the time.
      t.url = url;
      if (deadline && secondsLeft(deadline) <= 0) return timedOut();
      t.timeoutSeconds = deadline ? secondsLeft(deadline) : 0;
      t.response = {};
      return false;
    }
    SocketPtr socket = Socket::create();
    if (!socket) {
      failed(t, -1, "no socket");
      return true;
    }
    socket->quietConnectFailures();
    if (run && !plain().use(*run, socket)) return false;
    Ipv4Address ip;
    if (lookupIPv4(address->host, ip) != 0) {
      failed(t, -1, "Could not resolve host: " + address->host);  // libcurl's words
      return true;
    }
    const int connected = socket->connect(ip, address->port, secondsLeft(deadline));
    if (run && plain().abandoned(*run)) return false;
    if (connected == kSocketTimedOut) return timedOut();
    if (connected != kSocketOk) {
      const int err = socket->lastError();
      failed(t, -1, "Failed to connect to " + address->host + " port " +
                        std::to_string(address->port) + ": " +
                        (err ? std::strerror(err) : "closed"));
      return true;
    }
    const std::string head = "GET " + address->target + " HTTP/1.1\r\nHost: " +
                             address->hostField +
                             "\r\nUser-Agent: Verdan/0.1\r\nAccept: */*\r\nConnection: close\r\n\r\n";
    const int sent = socket->sendAll(head.data(), head.size(), secondsLeft(deadline));
    if (run && plain().abandoned(*run)) return false;
    if (sent == kSocketTimedOut) return timedOut();
    if (sent != kSocketOk) {
      failed(t, -1, "Failure when sending the request");
      return true;
    }
    HttpAnswerReader reader(kHttpMaxBody);
    char buffer[16384];
    while (reader.state() == HttpAnswerReader::State::Reading) {
      const int ready = socket->waitReadable(secondsLeft(deadline));
      if (run && plain().abandoned(*run)) return false;
      if (ready == kSocketTimedOut || (ready > 0 && deadline && secondsLeft(deadline) <= 0))
        return timedOut();
      if (ready < 0) {
        failed(t, -1, "Recv failure");
        return true;
      }
      const long n = socket->read(buffer, sizeof buffer);
      if (n > 0)
        reader.feed(buffer, size_t(n));
      else if (n == 0)
        reader.end();
      else if (n == kSocketError)
        reader.end();  // a reset counts as the end: an answer read to the end still stands
    }
    socket->close();
    t.response.status = reader.status();
    if (reader.state() == HttpAnswerReader::State::Failed) {
      failed(t, -1, reader.failure());
      return true;
    }
    t.response.headers = reader.headers();
    const std::string location = t.response.header("Location");
    if (reader.status() >= 300 && reader.status() < 400 && !location.empty()) {
      if (redirects >= 5) {
        failed(t, -1, "Maximum (5) redirects followed");
        return true;
      }
      const std::string next = resolveHttpLocation(url, location);
      const bool web = next.size() >= 7 && (std::strncmp(next.c_str(), "http://", 7) == 0 ||
                                             std::strncmp(next.c_str(), "https://", 8) == 0);
      if (!web) {
        failed(t, -1, "Redirect to a protocol not allowed: " + location);
        return true;
      }
      url = next;
      continue;
    }
    t.response.error = 0;
    t.response.body = std::move(reader.body());
    return true;
  }
}

}  // namespace

std::string HttpResponse::header(std::string_view name) const {
  auto same = [](std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
             return std::tolower(static_cast<unsigned char>(x)) ==
                    std::tolower(static_cast<unsigned char>(y));
           });
  };
  for (const auto& [key, value] : headers)
    if (same(key, name)) return value;
  return {};
}

void HttpRequest::cancel() {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    cancelled_ = true;
    auto self = std::this_thread::get_id();
    idle_.wait(lock, [&] { return !delivering_ || deliveringThread_ == self; });
    if (ended_) return;
  }
  plain().wake();
  worker().wake();
}

bool HttpRequest::transferEnded() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return ended_;
}

std::shared_ptr<HttpRequest> httpGet(const std::string& url, double timeoutSeconds,
                                     std::shared_ptr<foundation::RunLoop> loop,
                                     HttpCompletion completion) {
  auto t = std::make_shared<Transfer>();
  t->url = url;
  t->timeoutSeconds = timeoutSeconds;
  t->request = std::make_shared<HttpRequest>(HttpRequest::Private{});
  t->loop = loop ? std::move(loop) : foundation::RunLoop::current();
  t->completion = completion ? std::move(completion) : [](const HttpResponse&) {};
  auto request = t->request;
  if (plainAddress(t->url))
    plain().add(std::move(t));
  else
    worker().add(std::move(t));
  return request;
}

int httpTransfersInFlight() {
  return transfersInFlight.load();
}

HttpResponse httpGetSync(const std::string& url, double timeoutSeconds) {
  Transfer t;
  t.url = url;
  t.timeoutSeconds = timeoutSeconds;
  if (plainAddress(url) && runPlain(t, nullptr)) return t.response;
  CURL* easy = makeEasy(t);
  if (!easy) {
    finish(t, nullptr, CURLE_FAILED_INIT);
    return t.response;
  }
  CURLcode rc = curl().easy_perform(easy);
  finish(t, easy, rc);
  curl().easy_cleanup(easy);
  return t.response;
}

void shutdownHttp() {
  plain().shutdown();
  worker().shutdown();
}

}  // namespace net
