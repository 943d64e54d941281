// The text of a web answer's body: the character set its header or its markup declares, and the
// body read in that set as UTF-8 (iconv does the legacy sets: GBK, GB2312, GB18030, Big5, Latin-1).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace net {

// The media type of a Content-Type field, lowercased, without its parameters ("text/html").
std::string httpMediaType(std::string_view contentType);
// The charset parameter of a Content-Type field, lowercased and unquoted; empty when none.
std::string httpCharset(std::string_view contentType);
// The charset an HTML page declares in a <meta> tag near its start (<meta charset=...> or the
// http-equiv form's content), lowercased; empty when none.
std::string htmlDeclaredCharset(std::string_view body);

struct DecodedText {
  std::string text;      // UTF-8; each malformed sequence became one '?'
  size_t malformed = 0;  // sequences that were not of the charset
  bool known = true;     // false: the charset was not one read here (the bytes were read as UTF-8)
};

// `bytes` in `charset` (as httpCharset gives it; empty: UTF-8) as UTF-8. A byte order mark of
// UTF-8 is dropped. Never fails: an unknown charset is read as UTF-8 and says so.
DecodedText decodeHttpText(std::string_view bytes, std::string_view charset);

}  // namespace net
