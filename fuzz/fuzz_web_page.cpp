// Web pages of the information server (the news page, the F10 page): the platform's reading of
// an answer (its status, the charset its header or markup names, GBK and the other legacy sets
// through iconv, a body that is no text) into paragraphs and links, and the resolution of link
// targets. Input: one byte (bit 0: HTML; bits 1-3: the Content-Type's charset; bits 4-5: the
// status), then the body; a first line of the body is also tried as a base address for the rest.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"  // drops log lines
#include "platform/net/HttpText.h"
#include "platform/ui/WebView.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 16 * 1024) return 0;
  const bool html = (data[0] & 1) != 0;
  const std::string body(reinterpret_cast<const char*>(data + 1), size - 1);
  const ui::WebPage page = ui::parseWebPage(body, html);
  if (page.plainText().size() > ui::kWebPageTextLimit + 4096) std::abort();
  const std::string base = "http://127.0.0.1:17007/hpf10/xltxt.aspx";
  for (const auto& paragraph : page.paragraphs) {
    for (const auto& run : paragraph.runs) {
      if (run.href.empty()) continue;
      // A path from the root stays on the page's server (other schemes pass unchanged).
      const std::string url = ui::resolveURL(base, run.href);
      const bool rooted = run.href[0] == '/' && (run.href.size() < 2 || run.href[1] != '/');
      if (rooted && url.rfind("http://127.0.0.1:17007/", 0) != 0) std::abort();
    }
  }
  (void)page.plainText();
  const size_t line = body.find('\n');
  if (line != std::string::npos) (void)ui::resolveURL(body.substr(0, line), body.substr(line + 1));
  (void)ui::resolveURL(body, body);

  // The whole answer, as the web view reads it.
  static const char* const charsets[] = {"",      "; charset=utf-8", "; charset=gbk",
                                         "; charset=GB2312", "; charset=gb18030",
                                         "; charset=big5", "; charset=iso-8859-1",
                                         "; charset=koi8-r"};
  static const long statuses[] = {200, 204, 404, 503};
  const std::string contentType =
      std::string(html ? "text/html" : "text/plain") + charsets[(data[0] >> 1) & 7];
  const long status = statuses[(data[0] >> 4) & 3];
  const ui::WebAnswer answer = ui::readWebAnswer(status, contentType, body);
  // An error status is never a page; a page read is valid UTF-8 with no control character.
  if (answer.ok && status >= 400) std::abort();
  if (answer.ok) {
    for (const char c : answer.page.plainText())
      if (static_cast<unsigned char>(c) < 0x20 && c != '\n' && c != '\t') std::abort();
  }
  const net::DecodedText text = net::decodeHttpText(body, net::httpCharset(contentType));
  if (text.malformed > body.size()) std::abort();
  (void)net::htmlDeclaredCharset(body);
  return 0;
}
