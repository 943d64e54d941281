// An HTTP/1.x answer read as its bytes arrive, and the plain-HTTP addresses the client asks
// itself (without libcurl).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace net {

// Reads the status line, the header fields and the body (by Content-Length, in chunks, or up
// to the end of the connection). Interim answers (1xx) are skipped; 204 and 304 have no body.
// Every size is bounded: a line, the head and the body (`maxBody`); beyond them it fails.
class HttpAnswerReader {
 public:
  enum class State { Reading, Done, Failed };

  explicit HttpAnswerReader(size_t maxBody) : maxBody_(maxBody) {}

  // Takes the next bytes; bytes after the end of the answer are ignored.
  State feed(const char* data, size_t size);
  // The connection ended: an answer whose body runs to the end is done, one cut short fails.
  State end();

  State state() const { return state_; }
  long status() const { return status_; }
  // The final answer's fields, in the order received, names and values trimmed.
  const std::vector<std::pair<std::string, std::string>>& headers() const { return headers_; }
  std::string& body() { return body_; }
  // Why it failed; empty unless Failed.
  const std::string& failure() const { return failure_; }
  bool bodyTooLarge() const { return bodyTooLarge_; }

  static constexpr size_t kMaxLine = 16 * 1024;
  static constexpr size_t kMaxHead = 64 * 1024;
  static constexpr size_t kMaxFields = 256;

 private:
  enum class Phase { StatusLine, Fields, Body, ChunkSize, ChunkData, ChunkEnd, Trailers };

  State fail(std::string why);
  // One complete line of the head or of the chunk framing, without its CR LF.
  State line(std::string_view text);
  State endOfFields();
  State takeBody(const char*& data, size_t& size);

  size_t maxBody_;
  State state_ = State::Reading;
  Phase phase_ = Phase::StatusLine;
  std::string partial_;  // a line not yet ended
  size_t headBytes_ = 0;
  long status_ = 0;
  std::vector<std::pair<std::string, std::string>> headers_;
  std::string body_;
  std::string failure_;
  bool bodyTooLarge_ = false;
  bool toEnd_ = false;           // the body runs to the end of the connection
  uint64_t remaining_ = 0;       // bytes of the body (or of the chunk) still to come
};

// An http:// address split for a request. nullopt for anything else: another scheme, a user
// name, an IPv6 literal, a port that is not one, an empty host.
struct PlainHttpAddress {
  std::string host;
  uint16_t port = 80;
  std::string target;      // path and query, bytes a request line must not hold escaped
  std::string hostField;   // the Host field: the host, and the port unless it is 80

  static std::optional<PlainHttpAddress> parse(std::string_view url);
};

// Where a Location field leads from `base` (an absolute URL): absolute, scheme-relative,
// absolute-path and relative references. Empty when it cannot be resolved.
std::string resolveHttpLocation(std::string_view base, std::string_view location);

}  // namespace net
