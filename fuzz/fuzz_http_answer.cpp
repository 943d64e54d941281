// Arbitrary bytes as a web server's answer, cut where the input's first byte says: the reader
// must end in a state, keep the body within its bound, and read the same whole or in two parts.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/net/HttpAnswer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const size_t cut = data[0] % size;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  const size_t n = size - 1;
  constexpr size_t kBound = 4096;
  net::HttpAnswerReader whole(kBound), parts(kBound);
  whole.feed(bytes, n);
  whole.end();
  parts.feed(bytes, cut > n ? n : cut);
  parts.feed(bytes + (cut > n ? n : cut), n - (cut > n ? n : cut));
  parts.end();
  if (whole.state() == net::HttpAnswerReader::State::Reading) std::abort();
  if (whole.body().size() > kBound) std::abort();
  if (whole.state() != parts.state() || whole.body() != parts.body() ||
      whole.status() != parts.status() || whole.headers() != parts.headers())
    std::abort();
  // Locations an answer names are resolved against any base without reading out of bounds.
  const std::string text(bytes, n);
  (void)net::resolveHttpLocation("http://h/a/b?c", text);
  (void)net::PlainHttpAddress::parse(text);
  return 0;
}
