#include "platform/net/HttpAnswer.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace net {

namespace {

// Strips only spaces and tabs, the blanks allowed around field names and values; other whitespace
// is kept.
std::string_view blanksTrimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// ASCII case-insensitive equality, used for field names, coding names and the URL scheme.
bool sameFieldName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// A decimal count of at most 18 digits (no sign, no blanks inside); nullopt otherwise.
std::optional<uint64_t> decimalCount(std::string_view s) {
  // Eighteen digits at most keep the value below 10^18, well inside uint64_t, so the loop cannot
  // overflow.
  if (s.empty() || s.size() > 18) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    v = v * 10 + uint64_t(c - '0');
  }
  return v;
}

}  // namespace

// Clearing the body means a failed answer never exposes a partial body.
HttpAnswerReader::State HttpAnswerReader::fail(std::string why) {
  state_ = State::Failed;
  failure_ = std::move(why);
  body_.clear();
  return state_;
}

HttpAnswerReader::State HttpAnswerReader::feed(const char* data, size_t size) {
  // Stops at the first byte after Done or Failed, so bytes past the end of the answer are left
  // unread.
  while (size > 0 && state_ == State::Reading) {
    if (phase_ == Phase::Body || phase_ == Phase::ChunkData) {
      takeBody(data, size);
      continue;
    }
    const char* newline = static_cast<const char*>(std::memchr(data, '\n', size));
    const size_t take = newline ? size_t(newline - data) + 1 : size;
    // The limit counts the whole line, newline included, across every feed call that brought
    // pieces of it.
    if (partial_.size() + take > kMaxLine) return fail("a line of the answer is too long");
    partial_.append(data, take);
    data += take;
    size -= take;
    if (!newline) break;
    // Only head and trailer lines count toward kMaxHead; chunk-size and chunk-end lines do not.
    if (phase_ == Phase::StatusLine || phase_ == Phase::Fields || phase_ == Phase::Trailers) {
      headBytes_ += partial_.size();
      if (headBytes_ > kMaxHead) return fail("the answer's head is too long");
    }
    std::string text = std::move(partial_);
    partial_.clear();
    // Drops the '\n' and then an optional '\r', so both LF and CR LF line ends are accepted.
    text.pop_back();
    if (!text.empty() && text.back() == '\r') text.pop_back();
    // The returned state is not needed here: the loop condition rereads state_, and line() may
    // also switch phase_ to a body phase for the next pass.
    line(text);
  }
  return state_;
}

HttpAnswerReader::State HttpAnswerReader::line(std::string_view text) {
  switch (phase_) {
    case Phase::StatusLine: {
      if (text.empty()) return state_;  // blank lines before an answer are allowed
      // "HTTP/1.1 200 OK": the version, a blank, three digits, then a blank or nothing.
      const size_t blank = text.find(' ');
      if (text.substr(0, 5) != "HTTP/" || blank == std::string_view::npos)
        return fail("the server's answer is not HTTP");
      std::string_view code = text.substr(blank + 1);
      while (!code.empty() && code.front() == ' ') code.remove_prefix(1);
      // After the blank, "200 OK" and "200" pass, "2000" and "20" fail; a code under 100 such as
      // "099" fails below.
      if (code.size() < 3 || (code.size() > 3 && code[3] != ' ')) return fail("malformed status line");
      const auto value = decimalCount(code.substr(0, 3));
      if (!value || *value < 100) return fail("malformed status line");
      status_ = long(*value);
      // Fields left over from an interim answer never mix with those of the next one.
      headers_.clear();
      phase_ = Phase::Fields;
      return state_;
    }
    case Phase::Fields: {
      if (text.empty()) return endOfFields();
      // A leading blank joins the line to the previous value with one space; before any field it
      // is treated as a field line instead.
      if ((text.front() == ' ' || text.front() == '\t') && !headers_.empty()) {
        // An old-style continuation of the field above.
        std::string& value = headers_.back().second;
        value += ' ';
        value += blanksTrimmed(text);
        return state_;
      }
      const size_t colon = text.find(':');
      // A line without a colon, or with one first, is skipped rather than failing the answer.
      if (colon == std::string_view::npos || colon == 0) return state_;  // not a field: ignored
      if (headers_.size() >= kMaxFields) return fail("the answer has too many header fields");
      headers_.emplace_back(std::string(blanksTrimmed(text.substr(0, colon))),
                            std::string(blanksTrimmed(text.substr(colon + 1))));
      return state_;
    }
    case Phase::ChunkSize: {
      // Chunk extensions after ';' are dropped; 15 hex digits at most keeps the size under 2^60.
      std::string_view size = blanksTrimmed(text.substr(0, text.find(';')));
      if (size.empty() || size.size() > 15) return fail("malformed chunk size");
      uint64_t v = 0;
      static const char kHexDigits[] = "0123456789abcdef";
      for (char c : size) {
        // OR-ing 0x20 folds 'A'-'F' to lowercase and leaves digits unchanged; the index into
        // kHexDigits is the digit's value.
        const char* digit = std::strchr(kHexDigits, c | 0x20);
        if (!digit || !*digit) return fail("malformed chunk size");
        v = v * 16 + uint64_t(digit - kHexDigits);
      }
      // A zero-size chunk ends the data; trailer lines follow until a blank line ends the answer.
      if (v == 0) {
        phase_ = Phase::Trailers;
      } else {
        remaining_ = v;
        phase_ = Phase::ChunkData;
      }
      return state_;
    }
    case Phase::ChunkEnd:
      if (!text.empty()) return fail("malformed chunk");
      phase_ = Phase::ChunkSize;
      return state_;
    case Phase::Trailers:
      if (text.empty()) state_ = State::Done;
      return state_;
    case Phase::Body:
    case Phase::ChunkData:
      break;
  }
  return state_;
}

HttpAnswerReader::State HttpAnswerReader::endOfFields() {
  // 1xx answers other than 101 are interim: status and fields reset and a new status line is
  // expected.
  if (status_ < 200) {
    if (status_ == 101) return fail("the server switched protocols");
    // An interim answer: the real one follows.
    status_ = 0;
    headers_.clear();
    phase_ = Phase::StatusLine;
    return state_;
  }
  // These codes end the answer at the blank line whatever length fields say.
  if (status_ == 204 || status_ == 304) return state_ = State::Done;
  const std::string* encoding = nullptr;
  std::optional<uint64_t> length;
  for (const auto& [name, value] : headers_) {
    if (sameFieldName(name, "Transfer-Encoding")) encoding = &value;
    if (sameFieldName(name, "Content-Length")) {
      const auto v = decimalCount(value);
      // Repeated Content-Length fields must agree; a later Transfer-Encoding field replaces an
      // earlier one.
      if (!v || (length && *length != *v)) return fail("malformed Content-Length");
      length = v;
    }
  }
  if (encoding) {
    std::string_view last = *encoding;
    // Only the last coding counts: "gzip, chunked" gives "chunked", while "chunked, gzip" reads to
    // the end of the connection.
    last = blanksTrimmed(last.substr(last.rfind(',') == std::string_view::npos ? 0 : last.rfind(',') + 1));
    if (sameFieldName(last, "chunked")) {
      phase_ = Phase::ChunkSize;
      return state_;
    }
    // Another coding last: the body is what comes until the connection ends.
    length.reset();
  }
  phase_ = Phase::Body;
  if (!length) {
    toEnd_ = true;
    return state_;
  }
  // Failing before reserve keeps an announced huge length from allocating anything.
  if (*length > maxBody_) {
    bodyTooLarge_ = true;
    return fail("body too large");
  }
  remaining_ = *length;
  body_.reserve(size_t(*length));
  if (remaining_ == 0) state_ = State::Done;
  return state_;
}

HttpAnswerReader::State HttpAnswerReader::takeBody(const char*& data, size_t& size) {
  // With a known length, only the bytes of this body or chunk are taken, leaving the rest of the
  // buffer to the next framing line.
  const size_t n = toEnd_ ? size : size_t(std::min<uint64_t>(size, remaining_));
  // body_ accumulates across chunks, so maxBody_ bounds the total, not each chunk.
  if (body_.size() + n > maxBody_) {
    bodyTooLarge_ = true;
    return fail("body too large");
  }
  body_.append(data, n);
  data += n;
  size -= n;
  if (toEnd_) return state_;
  remaining_ -= n;
  // After a chunk's data the next line must be the empty one that ends it.
  if (remaining_ == 0) {
    if (phase_ == Phase::Body)
      state_ = State::Done;
    else
      phase_ = Phase::ChunkEnd;
  }
  return state_;
}

HttpAnswerReader::State HttpAnswerReader::end() {
  if (state_ != State::Reading) return state_;
  // Only a body without length or chunking can end with the connection; every other phase fails.
  if (phase_ == Phase::Body && toEnd_) return state_ = State::Done;
  // Nothing at all arrived: no pending bytes and no finished line, not even a blank one.
  if (phase_ == Phase::StatusLine && status_ == 0 && partial_.empty() && headBytes_ == 0)
    return fail("empty reply from server");
  return fail("the answer was cut short");
}

std::optional<PlainHttpAddress> PlainHttpAddress::parse(std::string_view url) {
  if (url.size() < 7 || !sameFieldName(url.substr(0, 7), "http://")) return std::nullopt;
  std::string_view rest = url.substr(7);
  const size_t authorityEnd = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, authorityEnd);
  std::string_view tail = authorityEnd == std::string_view::npos ? "" : rest.substr(authorityEnd);
  PlainHttpAddress a;
  // The last ':' is taken as the port separator; "host:" fails because an empty port is not a
  // decimal count.
  const size_t colon = authority.rfind(':');
  std::string_view host = authority.substr(0, colon);
  if (colon != std::string_view::npos) {
    const auto port = decimalCount(authority.substr(colon + 1));
    if (!port || *port == 0 || *port > 65535) return std::nullopt;
    a.port = uint16_t(*port);
  }
  // Names and dotted addresses only: user names, IPv6 literals and escapes are left to libcurl.
  if (host.empty() || host.size() > 253) return std::nullopt;
  // '@', '[' and '%' fall outside this set, which is how user names, IPv6 literals and escapes are
  // turned away.
  for (char c : host)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.' && c != '_')
      return std::nullopt;
  a.host = std::string(host);
  // Example: port 8080 gives "host:8080", while the default 80 gives just "host".
  a.hostField = a.port == 80 ? a.host : a.host + ":" + std::to_string(a.port);
  tail = tail.substr(0, tail.find('#'));
  if (tail.empty() || tail.front() == '?') a.target = "/";
  // Blanks, controls and bytes beyond ASCII go escaped: nothing can end the request line early.
  static const char kHex[] = "0123456789ABCDEF";
  for (char c : tail) {
    const auto byte = static_cast<unsigned char>(c);
    // Example: a space becomes "%20" and byte 0xC3 becomes "%C3"; '%' itself is kept as it is.
    if (byte <= 0x20 || byte >= 0x7f) {
      a.target += '%';
      a.target += kHex[byte >> 4];
      a.target += kHex[byte & 15];
    } else {
      a.target += c;
    }
  }
  return a;
}

namespace {

// RFC 3986's removal of "." and ".." segments from a path.
std::string withoutDotSegments(std::string_view path) {
  std::vector<std::string_view> kept;
  size_t at = 0;
  // The trailing slash is decided before splitting, since splitting loses it: "/a/b/" and
  // "/a/b/.." both end in a directory.
  const bool endsInDirectory = path.empty() || path.back() == '/' ||
                               (path.size() >= 2 && path.substr(path.size() - 2) == "/.") ||
                               (path.size() >= 3 && path.substr(path.size() - 3) == "/..");
  // The <= lets the segment after the last slash be read; at moves past the end and the loop
  // stops.
  while (at <= path.size()) {
    size_t slash = path.find('/', at);
    if (slash == std::string_view::npos) slash = path.size();
    std::string_view segment = path.substr(at, slash - at);
    if (segment == "..") {
      if (!kept.empty()) kept.pop_back();
    } else if (!segment.empty() && segment != ".") {
      kept.push_back(segment);
    }
    at = slash + 1;
  }
  std::string out;
  for (std::string_view segment : kept) {
    out += '/';
    out += segment;
  }
  // Example: "/a/b/../c" keeps a and c and gives "/a/c"; "/.." keeps nothing and gives "/".
  if (out.empty() || endsInDirectory) out += '/';
  return out;
}

}  // namespace

std::string resolveHttpLocation(std::string_view base, std::string_view location) {
  location = blanksTrimmed(location);
  if (location.empty()) return {};
  // An absolute reference: a scheme, then ':'.
  const size_t colon = location.find(':');
  // A scheme is a letter, then letters, digits, '+', '-' or '.', then ':'; such a location is
  // returned unchanged.
  if (colon != std::string_view::npos && colon > 0 &&
      std::isalpha(static_cast<unsigned char>(location.front())) &&
      std::all_of(location.begin(), location.begin() + colon, [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
      }))
    return std::string(location);
  const size_t schemeEnd = base.find("://");
  if (schemeEnd == std::string_view::npos) return {};
  if (location.substr(0, 2) == "//") return std::string(base.substr(0, schemeEnd + 1)) + std::string(location);
  const size_t pathStart = base.find_first_of("/?#", schemeEnd + 3);
  const std::string origin(base.substr(0, pathStart));
  // origin is the scheme and authority; basePath is the path alone, "/" when the base has none.
  std::string_view basePath = pathStart == std::string_view::npos ? "/" : base.substr(pathStart);
  basePath = basePath.substr(0, basePath.find_first_of("?#"));
  if (basePath.empty()) basePath = "/";
  if (location.front() == '#') return std::string(base.substr(0, base.find('#')));
  if (location.front() == '?') return origin + std::string(basePath) + std::string(location);
  const size_t queryAt = location.find_first_of("?#");
  const std::string_view path = location.substr(0, queryAt);
  const std::string_view query = queryAt == std::string_view::npos ? "" : location.substr(queryAt);
  std::string merged = path.front() == '/'
                           ? std::string(path)
                           : std::string(basePath.substr(0, basePath.rfind('/') + 1)) + std::string(path);
  return origin + withoutDotSegments(merged) + std::string(query);
}

}  // namespace net
