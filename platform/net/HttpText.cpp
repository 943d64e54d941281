#include "platform/net/HttpText.h"

#include <iconv.h>

#include <algorithm>
#include <cctype>
#include <cerrno>

namespace net {

namespace {

char lowerChar(char c) {
  return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string_view trimmedText(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

std::string lowered(std::string_view s) {
  std::string out(s);
  for (auto& c : out) c = lowerChar(c);
  return out;
}

// Where `needle` (lowercase) starts in `s` from `from`, case aside; npos when nowhere.
size_t findFolded(std::string_view s, std::string_view needle, size_t from) {
  if (needle.empty() || s.size() < needle.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= s.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lowerChar(s[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// The value after "charset=" in `text` (a Content-Type or a meta tag's content), up to a quote,
// a blank, ';' or '>'.
std::string charsetAfter(std::string_view text) {
  const size_t at = findFolded(text, "charset", 0);
  if (at == std::string_view::npos) return {};
  size_t i = at + 7;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  if (i >= text.size() || text[i] != '=') return {};
  ++i;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '"' || text[i] == '\''))
    ++i;
  size_t end = i;
  while (end < text.size() && end - i < 40 &&
         (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-' ||
          text[end] == '_' || text[end] == '.' || text[end] == ':'))
    ++end;
  return lowered(text.substr(i, end - i));
}

// The length of the UTF-8 sequence at `i` when it is a valid one (no overlong forms, no
// surrogates, nothing past U+10FFFF); 0 otherwise.
size_t utf8SequenceAt(std::string_view s, size_t i) {
  const auto b = [&](size_t k) { return static_cast<unsigned char>(s[k]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  size_t n = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    if (c == 0xE0) lo = 0xA0;
    if (c == 0xED) hi = 0x9F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    if (c == 0xF0) lo = 0x90;
    if (c == 0xF4) hi = 0x8F;
  } else {
    return 0;
  }
  if (i + n > s.size()) return 0;
  if (b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (size_t k = 2; k < n; ++k)
    if (b(i + k) < 0x80 || b(i + k) > 0xBF) return 0;
  return n;
}

DecodedText readUtf8(std::string_view bytes) {
  DecodedText out;
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  out.text.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    // Runs of ASCII go whole.
    size_t ascii = i;
    while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80) ++ascii;
    out.text.append(bytes.data() + i, ascii - i);
    i = ascii;
    if (i >= bytes.size()) break;
    const size_t n = utf8SequenceAt(bytes, i);
    if (n == 0) {
      out.text += '?';
      ++out.malformed;
      ++i;
    } else {
      out.text.append(bytes.data() + i, n);
      i += n;
    }
  }
  return out;
}

// iconv's name for a charset read through it; null for UTF-8 and sets not read here. GB2312 and
// GBK pages are read as GB18030, which holds both (servers label GBK pages "gb2312" often).
const char* iconvName(const std::string& charset) {
  static const struct {
    const char* label;
    const char* name;
  } sets[] = {{"gbk", "GB18030"},          {"gb2312", "GB18030"},     {"gb18030", "GB18030"},
              {"x-gbk", "GB18030"},        {"cp936", "GB18030"},      {"euc-cn", "GB18030"},
              {"csgb2312", "GB18030"},     {"big5", "BIG5-HKSCS"},    {"big5-hkscs", "BIG5-HKSCS"},
              {"iso-8859-1", "WINDOWS-1252"}, {"latin1", "WINDOWS-1252"},
              {"windows-1252", "WINDOWS-1252"}};
  for (const auto& s : sets)
    if (charset == s.label) return s.name;
  return nullptr;
}

}  // namespace

std::string httpMediaType(std::string_view contentType) {
  return lowered(trimmedText(contentType.substr(0, contentType.find(';'))));
}

std::string httpCharset(std::string_view contentType) {
  const size_t semi = contentType.find(';');
  if (semi == std::string_view::npos) return {};
  return charsetAfter(contentType.substr(semi));
}

std::string htmlDeclaredCharset(std::string_view body) {
  // Where browsers look: the first kilobytes, tag by tag.
  const std::string_view head = body.substr(0, 4096);
  size_t at = 0;
  while ((at = findFolded(head, "<meta", at)) != std::string_view::npos) {
    const size_t end = head.find('>', at);
    const std::string_view tag = head.substr(at, end == std::string_view::npos ? head.npos : end - at);
    std::string charset = charsetAfter(tag);
    if (!charset.empty()) return charset;
    at += 5;
  }
  return {};
}

DecodedText decodeHttpText(std::string_view bytes, std::string_view charsetText) {
  const std::string charset = lowered(trimmedText(charsetText));
  if (charset.empty() || charset == "utf-8" || charset == "utf8" || charset == "us-ascii" ||
      charset == "ascii")
    return readUtf8(bytes);
  const char* name = iconvName(charset);
  iconv_t cd = name ? iconv_open("UTF-8", name) : reinterpret_cast<iconv_t>(-1);
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    DecodedText out = readUtf8(bytes);
    out.known = false;
    return out;
  }
  DecodedText out;
  out.text.reserve(bytes.size() + bytes.size() / 2);
  char buffer[16384];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    const size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.text.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (rc != static_cast<size_t>(-1)) continue;
    if (errno == E2BIG) continue;
    // A byte that starts no character of the set (EILSEQ), or a character cut off at the end
    // (EINVAL): one '?' for it, and on past one byte.
    out.text += '?';
    ++out.malformed;
    ++in;
    --inLeft;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
  }
  iconv_close(cd);
  return out;
}

}  // namespace net
