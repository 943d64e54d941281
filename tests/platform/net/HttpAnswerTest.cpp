/*
 * Tests an incremental HTTP answer reader, a splitter for plain http addresses and a resolver for
 * Location references. ReadWhole feeds a reader its bytes in pieces at given cut offsets,
 * optionally ends the stream, then takes a snapshot of state, status, body and fields. The table
 * test runs every case whole, split once at each interior byte and fed a byte at a time, and
 * requires one outcome from all of them. Further tests bound the number of head fields, fix which
 * URLs are accepted and how they are split and percent-encoded, and fix how references resolve
 * against a base.
 */
#include <gtest/gtest.h>

#include "platform/net/HttpAnswer.h"

using namespace net;
using State = HttpAnswerReader::State;

namespace {

// The fields are folded into one string so that their order and any duplicates are checked by a
// single equality.
struct Read {
  State state;
  long status = 0;
  std::string body;
  std::string fields;  // "name=value;" for each field
};

// The cuts must be ascending offsets within bytes. For 10 bytes and cuts {3, 7} the feeds cover
// [0,3), [3,7) and [7,10); with no cuts there is one feed of everything.
Read ReadWhole(const std::string& bytes, bool endOfStream, size_t maxBody,
               const std::vector<size_t>& cuts) {
  HttpAnswerReader reader(maxBody);
  size_t at = 0;
  for (size_t cut : cuts) {
    reader.feed(bytes.data() + at, cut - at);
    at = cut;
  }
  reader.feed(bytes.data() + at, bytes.size() - at);
  // end() is called only when the case closes the stream; without it "to the end, not yet" stays
  // Reading with the body it has so far.
  if (endOfStream) reader.end();
  Read r{reader.state(), reader.status(), reader.body(), ""};
  // For the "length" case this gives "Content-Length=5;X-A=b c;", with the value's outer spaces
  // trimmed.
  for (const auto& [name, value] : reader.headers()) r.fields += name + "=" + value + ";";
  return r;
}

}  // namespace

// Every answer is read whole, cut in two at every byte and fed a byte at a time: the outcome
// must not depend on how the bytes arrive.
TEST(HttpAnswerReader, ReadsTheSameHoweverTheBytesArrive) {
  // At 5000 bytes this case is past the 600-byte limit below, so it is only fed whole.
  const std::string big(5000, 'z');
  struct Case {
    const char* name;
    std::string bytes;
    bool endOfStream;
    State state;
    long status;
    std::string body;
    std::string fields;
    // One MiB unless a case passes 10 to reach the body bound.
    size_t maxBody = 1 << 20;
  } cases[] = {
      {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nX-A:  b c \r\n\r\nhello", false,
       State::Done, 200, "hello", "Content-Length=5;X-A=b c;"},
      {"bytes after the body ignored", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhiJUNK", false,
       State::Done, 200, "hi", "Content-Length=2;"},
      {"chunks, extensions, trailers",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4;ext=1\r\nWiki\r\nA\r\npedia in c\r\n"
       "0\r\nTrailer: x\r\n\r\n",
       false, State::Done, 200, "Wikipedia in c", "Transfer-Encoding=chunked;"},
      {"chunked wins over a length",
       "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: gzip, chunked\r\n\r\n"
       "3\r\nabc\r\n0\r\n\r\n",
       false, State::Done, 200, "abc", "Content-Length=99;Transfer-Encoding=gzip, chunked;"},
      {"interim answers skipped",
       "HTTP/1.1 100 Continue\r\nA: 1\r\n\r\nHTTP/1.1 103 Early\r\n\r\nHTTP/1.1 404 No\r\n"
       "Content-Length: 1\r\n\r\nx",
       false, State::Done, 404, "x", "Content-Length=1;"},
      {"no body", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", false, State::Done, 204,
       "", "Content-Length=7;"},
      {"to the end", "HTTP/1.0 200\nA: 1\n\n" + big, true, State::Done, 200, big, "A=1;"},
      {"to the end, not yet", "HTTP/1.0 200\r\n\r\nabc", false, State::Reading, 200, "abc", ""},
      {"blank lines first, folded field", "\r\n\r\nHTTP/1.1 301 Moved\r\nLocation: /a\r\n b\r\n\r\n",
       true, State::Done, 301, "", "Location=/a b;"},
      {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabc", true, State::Failed, 200,
       "", "Content-Length=10;"},
      {"cut in the head", "HTTP/1.1 200 OK\r\nContent-Le", true, State::Failed, 200, "", ""},
      {"nothing", "", true, State::Failed, 0, "", ""},
      {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n", false, State::Failed, 0, "", ""},
      {"bad status", "HTTP/1.1 2x0 OK\r\n\r\n", false, State::Failed, 0, "", ""},
      {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\nab", false,
       State::Failed, 200, "", "Content-Length=1;Content-Length=2;"},
      {"signed length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", false, State::Failed, 200,
       "", "Content-Length=-1;"},
      {"length over the bound", "HTTP/1.1 200 OK\r\nContent-Length: 11\r\n\r\n", false,
       State::Failed, 200, "", "Content-Length=11;", 10},
      {"chunks over the bound",
       "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n6\r\n123456\r\n6\r\n123456\r\n0\r\n\r\n",
       false, State::Failed, 200, "", "Transfer-Encoding=chunked;", 10},
      {"to the end over the bound", "HTTP/1.1 200 OK\r\n\r\n" + std::string(11, 'q'), true,
       State::Failed, 200, "", "", 10},
      {"huge chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nffffffffffffffff\r\n",
       false, State::Failed, 200, "", "Transfer-Encoding=chunked;"},
      {"chunk without its end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\nab\r\n",
       false, State::Failed, 200, "", "Transfer-Encoding=chunked;"},
      {"line over the bound", "HTTP/1.1 200 OK\r\nA: " + std::string(20000, 'a') + "\r\n\r\n", false,
       State::Failed, 200, "", ""},
      {"switching protocols", "HTTP/1.1 101 Switching\r\nUpgrade: x\r\n\r\n", false, State::Failed,
       101, "", "Upgrade=x;"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The first way is an empty cut list, which is a single feed of the whole input.
    std::vector<std::vector<size_t>> ways = {{}};
    std::vector<size_t> bytewise;
    // Under 600 bytes each interior offset i adds a way split once at i and joins bytewise. A
    // 20-byte input then gives 1 + 19 + 1 = 21 ways, the last one fed a byte at a time.
    for (size_t i = 1; i < c.bytes.size() && c.bytes.size() < 600; ++i) {
      ways.push_back({i});
      bytewise.push_back(i);
    }
    ways.push_back(bytewise);
    for (const auto& cuts : ways) {
      const Read r = ReadWhole(c.bytes, c.endOfStream, c.maxBody, cuts);
      ASSERT_EQ(r.state, c.state) << cuts.size() << " cuts, first at " << (cuts.empty() ? 0 : cuts[0]);
      ASSERT_EQ(r.body, c.body);
      // A failed case with status 0 leaves the status unchecked, and one with no fields leaves the
      // fields unchecked, so such cases fix only the state and the body.
      if (c.state != State::Failed || c.status) ASSERT_EQ(r.status, c.status);
      if (c.state != State::Failed || !c.fields.empty()) ASSERT_EQ(r.fields, c.fields);
    }
  }
}

TEST(HttpAnswerReader, AHeadOfEndlessFieldsIsRefused) {
  HttpAnswerReader reader(1 << 20);
  // 17 is the length of the status line, CRLF included.
  reader.feed("HTTP/1.1 200 OK\r\n", 17);
  // Each field is 110 bytes; 2000 of them would be 220000 bytes. The loop stops feeding as soon as
  // the reader leaves Reading.
  const std::string field = "X-Many: " + std::string(100, 'm') + "\r\n";
  for (int i = 0; i < 2000 && reader.state() == State::Reading; ++i)
    reader.feed(field.data(), field.size());
  EXPECT_EQ(reader.state(), State::Failed);
  EXPECT_LE(reader.headers().size(), HttpAnswerReader::kMaxFields);
}

TEST(PlainHttpAddress, SplitsWhatItTakesAndLeavesTheRest) {
  struct Case {
    const char* url;
    bool taken;
    const char* host = "";
    uint16_t port = 0;
    const char* target = "";
    const char* hostField = "";
  } cases[] = {
      {"http://127.0.0.1:17007/f10/a.htm?code=600000#top", true, "127.0.0.1", 17007,
       "/f10/a.htm?code=600000", "127.0.0.1:17007"},
      {"HTTP://News.Example.com", true, "News.Example.com", 80, "/", "News.Example.com"},
      {"http://h?x=1", true, "h", 80, "/?x=1", "h"},
      {"http://h:80/a b\r\nX: y", true, "h", 80, "/a%20b%0D%0AX:%20y", "h"},
      {"http://h/\xe4\xb8\x8a", true, "h", 80, "/%E4%B8%8A", "h"},
      {"https://h/", false},
      {"http://user:pw@h/", false},
      {"http://[::1]:80/", false},
      {"http://h:0/", false},
      {"http://h:65536/", false},
      {"http://h:/", false},
      {"http:///path", false},
      {"http://h%41/", false},
      {"ftp://h/", false},
      {"", false},
  };
  // Accepted addresses get port 80 when none is given and drop the fragment. Spaces, CR, LF and
  // UTF-8 bytes in the target are percent-encoded. The host field carries the port in the 17007
  // case but not for an explicit :80.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    const auto a = PlainHttpAddress::parse(c.url);
    ASSERT_EQ(a.has_value(), c.taken);
    if (!a) continue;
    EXPECT_EQ(a->host, c.host);
    EXPECT_EQ(a->port, c.port);
    EXPECT_EQ(a->target, c.target);
    EXPECT_EQ(a->hostField, c.hostField);
  }
}

// Absolute references are kept whatever their scheme, and "//" takes the base's scheme. Dot
// segments resolve but stop at the root, so "../../../../up" from /a/b/ lands on /up. Base
// fragments are dropped and surrounding spaces trimmed, while an empty reference gives an empty
// result.
TEST(ResolveHttpLocation, FollowsEveryKindOfReference) {
  const std::string base = "http://h:8/a/b/c.htm?q=1#f";
  struct Case {
    const char* location;
    const char* resolved;
  } cases[] = {
      {"https://other/x", "https://other/x"},
      {"FTP://other/x", "FTP://other/x"},
      {"//other/x", "http://other/x"},
      {"/root?z", "http://h:8/root?z"},
      {"d.htm", "http://h:8/a/b/d.htm"},
      {"./d/../e/", "http://h:8/a/b/e/"},
      {"../../../../up", "http://h:8/up"},
      {"?p=2", "http://h:8/a/b/c.htm?p=2"},
      {"#g", "http://h:8/a/b/c.htm?q=1"},
      {"  /trimmed  ", "http://h:8/trimmed"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(resolveHttpLocation(base, c.location), c.resolved) << c.location;
  // A base with no path resolves against "/".
  EXPECT_EQ(resolveHttpLocation("http://h", "x"), "http://h/x");
  EXPECT_EQ(resolveHttpLocation("not absolute", "x"), "");
}
