/*
 * Turns a fetched body into a page of paragraphs and lays it out as positioned text fragments,
 * which a scrolling content view draws and hit-tests for links. A load runs start, then the
 * delegate's veto, then net::httpGet on the main run loop, readWebAnswer (status, media type,
 * charset, binary check), parseWebPage, and finally finished, show and layoutPage. Failures and
 * stops all go through failed. generation_ is bumped by every start and stop, so a response
 * belonging to an older load is dropped. finished moves history_, followed_ and index_ together,
 * and layoutText rebuilds fragments_ whenever the page or its width changes.
 */
#include "platform/ui/WebView.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/foundation/Log.h"
#include "platform/foundation/RunLoop.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Text.h"
#include "platform/net/Http.h"
#include "platform/net/HttpText.h"
#include "platform/ui/Button.h"
#include "platform/ui/Touch.h"

namespace ui {

namespace {

// Kept on every side of the text. Text starts this far in and this far down, and the width used
// for text is the bounds width less twice this.
constexpr double kWebMargin = 8;
// Handed to net::httpGet as each request's timeout.
constexpr double kTimeout = 30;

// Lowercases ASCII letters only. The unsigned char cast keeps bytes of 0x80 and above in the range
// std::tolower accepts.
std::string lower(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// rfind starting at 0 can only match at position 0, so this is a prefix test.
bool startsWith(const std::string& s, const char* prefix) {
  return s.rfind(prefix, 0) == 0;
}

// Bytes that are not UTF-8 become '?', so drawing never sees broken text.
std::string sanitize(const std::string& text) {
  // Valid text is returned whole. Only broken text is rebuilt byte by byte.
  if (foundation::isValidUtf8(text)) return text;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The sequence length follows from the lead byte. For example, 0xE4 >> 4 == 14 gives 3. A
    // continuation byte or 0xF8 and above gives 0, which becomes '?'.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // A sequence cut off by the end of the text, or one whose bytes do not form valid UTF-8,
    // yields one '?' for its lead byte. Reading then resumes at the next byte.
    if (n > 0 && i + n <= text.size() && foundation::isValidUtf8(text.substr(i, n))) {
      out += text.substr(i, n);
      i += n;
    } else {
      out += '?';
      ++i;
    }
  }
  return out;
}

std::string encodeUtf8(unsigned long cp) {
  // Zero, values beyond U+10FFFF and surrogate code points become "?" rather than text that could
  // not be encoded.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return "?";
  std::u16string units;
  // Code points above the BMP become a surrogate pair. For example, 0x1F600 - 0x10000 = 0xF600
  // gives 0xD800 + 0x3D = 0xD83D and 0xDC00 + 0x200 = 0xDE00.
  if (cp >= 0x10000) {
    cp -= 0x10000;
    units += static_cast<char16_t>(0xD800 + (cp >> 10));
    units += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    units += static_cast<char16_t>(cp);
  }
  return foundation::utf16ToUtf8(units);
}

// Replaces the named entities listed below and decimal or hex numeric references. Anything else
// keeps its '&' literally, and reading resumes at the next character, so the rest is copied
// unchanged.
std::string decodeEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '&') {
      out += text[i];
      continue;
    }
    // Names are short: the ';' is looked for only that far (a text of many '&' stays linear).
    size_t semi = text.substr(i, 11).find(';');
    if (semi == std::string_view::npos) {
      out += '&';
      continue;
    }
    semi += i;
    std::string name(text.substr(i + 1, semi - i - 1));
    std::string value;
    if (name == "amp")
      value = "&";
    else if (name == "lt")
      value = "<";
    else if (name == "gt")
      value = ">";
    else if (name == "quot")
      value = "\"";
    else if (name == "apos")
      value = "'";
    else if (name == "nbsp")
      value = " ";
    else if (name == "middot")
      value = "·";
    else if (name == "copy")
      value = "©";
    else if (!name.empty() && name[0] == '#') {
      bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
      std::string digits = name.substr(hex ? 2 : 1);
      char* end = nullptr;
      unsigned long cp = std::strtoul(digits.c_str(), &end, hex ? 16 : 10);
      // The whole digit string must be consumed. So "&#12a;" and "&#x;" stay literal, while "&#0;"
      // turns into "?".
      if (!digits.empty() && end && *end == 0) value = encodeUtf8(cp);
    }
    if (value.empty()) {
      out += '&';
      continue;
    }
    out += value;
    // The loop's ++i then steps past the ';'.
    i = semi;
  }
  return out;
}

// The value of attribute `name` inside a tag's text ("a href=\"x\" ...").
std::string attribute(std::string_view tag, const char* name) {
  // The lowercased copy only finds the key regardless of case. The value is cut from the original
  // tag, so its case is kept.
  std::string l = lower(std::string(tag));
  std::string key = std::string(name) + "=";
  size_t at = 0;
  while ((at = l.find(key, at)) != std::string::npos) {
    // The key has to follow a blank. This way "data-href=" is not taken for "href=".
    if (at > 0 && !std::isspace(static_cast<unsigned char>(l[at - 1]))) {
      at += key.size();
      continue;
    }
    size_t v = at + key.size();
    // A key at the very end of the tag, with no value, gives an empty string.
    if (v >= tag.size()) return {};
    char quote = tag[v];
    if (quote == '"' || quote == '\'') {
      // A quote that is never closed takes the rest of the tag as the value.
      size_t end = tag.find(quote, v + 1);
      return std::string(
          tag.substr(v + 1, end == std::string_view::npos ? std::string_view::npos : end - v - 1));
    }
    // An unquoted value runs up to a blank or '>'.
    size_t end = v;
    while (end < tag.size() && !std::isspace(static_cast<unsigned char>(tag[end])) &&
           tag[end] != '>')
      ++end;
    return std::string(tag.substr(v, end - v));
  }
  return {};
}

// Where `needle` (lowercase) starts in `s` from `from`, case aside; npos when nowhere.
size_t findFolded(std::string_view s, std::string_view needle, size_t from) {
  // `needle` must already be lowercase, because only `s` is folded. The scan starts at `from` and
  // never looks before it.
  if (needle.empty() || s.size() < needle.size()) return std::string_view::npos;
  const char first = needle[0];
  for (size_t i = from; i + needle.size() <= s.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) != first) continue;
    size_t k = 1;
    while (k < needle.size() && std::tolower(static_cast<unsigned char>(s[i + k])) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// Text without the control characters no page shows (they would be drawn as boxes): C0 but for
// the blanks, DEL, and C1 (U+0080-U+009F). `text` is valid UTF-8.
std::string visibleText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') continue;
    if (c == 0x7F) continue;
    // In valid UTF-8 the C1 controls are exactly 0xC2 followed by 0x80-0x9F. Both bytes are
    // dropped together, and 0xC2 0xA0 (no-break space) is kept.
    if (c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) < 0xA0) {
      ++i;
      continue;
    }
    out += static_cast<char>(c);
  }
  return out;
}

// The page kept beyond its text: a paragraph counts this much more.
constexpr size_t kParagraphCost = 32;
// In bytes. The title stops growing once it reaches this length.
constexpr size_t kTitleLimit = 256;
// Columns of a table row laid out side by side; the cells past them join the last.
constexpr int kMaxCells = 8;

// Tags that end the current paragraph, whether opening or closing. Inside a table row they only
// add a blank.
bool isBlockTag(const std::string& name) {
  static const char* blocks[] = {"p",          "div", "br",      "h1",      "h2",     "h3",
                                 "h4",         "h5",  "h6",      "li",      "tr",     "table",
                                 "ul",         "ol",  "section", "article", "header", "footer",
                                 "blockquote", "pre", "hr",      "dt",      "dd",     "form"};
  for (const char* b : blocks)
    if (name == b) return true;
  return false;
}

// What a failed transfer was, in the platform's error numbers.
WebError transferError(const net::HttpResponse& response) {
  // The checks run in order and the first match decides. An error text holding both "resolve" and
  // "connect" counts as CannotFindHost, and one matching nothing counts as NetworkConnectionLost.
  const std::string& text = response.errorText;
  const std::string t = lower(text);
  const auto has = [&](const char* part) { return t.find(part) != std::string::npos; };
  int code = WebErrorCode::NetworkConnectionLost;
  if (response.error == -2)
    code = WebErrorCode::TimedOut;
  else if (has("too large"))
    code = WebErrorCode::DataLengthExceedsMaximum;
  else if (has("redirects followed"))
    code = WebErrorCode::TooManyRedirects;
  else if (has("resolve"))
    code = WebErrorCode::CannotFindHost;
  else if (has("connect"))
    code = WebErrorCode::CannotConnectToHost;
  else if (has("redirect to a protocol") || has("not supported") || has("disabled") ||
           has("unsupported protocol"))
    code = WebErrorCode::RedirectToNonExistentLocation;  // led out of the web (file:, ftp:)
  else if (has("url"))
    code = WebErrorCode::BadURL;
  // The HTTP status is carried along so failed and webErrorPasses can look at it.
  return {code, text, response.status};
}

}  // namespace

// --- parsing ----------------------------------------------------------------------------------

std::string WebPage::plainText() const {
  // Joins paragraphs with newlines. Inside a table row, a tab goes wherever the cell number
  // changes between consecutive runs.
  std::string out;
  for (const auto& p : paragraphs) {
    if (!out.empty()) out += "\n";
    // The tracked cell starts as the first run's cell, so no row begins with a tab.
    int cell = p.runs.empty() ? 0 : p.runs.front().cell;
    for (const auto& r : p.runs) {
      if (p.cells > 0 && r.cell != cell) out += "\t";
      cell = r.cell;
      out += r.text;
    }
  }
  return out;
}

// `html` false treats each line as a paragraph. Otherwise tags are read in one forward pass. The
// text kept is bounded by kWebPageTextLimit plus kParagraphCost for each paragraph, and a cut page
// ends with a kWebPageCutText paragraph.
WebPage parseWebPage(const std::string& rawBody, bool html) {
  WebPage page;
  const std::string body = sanitize(rawBody);
  // What the page keeps is bounded: its text (and a little for each paragraph) up to the limit,
  // the rest is told as cut. So is the work: every search below goes forward from where the
  // reading stands, never back over what was read.
  size_t kept = 0;
  // Used as a loop condition. Passing the limit also records that the page was cut.
  auto full = [&] {
    if (kept <= kWebPageTextLimit) return false;
    page.cut = true;
    return true;
  };
  if (!html) {
    size_t start = 0;
    // The `<=` lets a body ending in '\n' give one more empty line, which is then dropped as
    // empty.
    while (start <= body.size() && !full()) {
      size_t nl = body.find('\n', start);
      std::string line = visibleText(std::string_view(body).substr(
          start, nl == std::string::npos ? std::string::npos : nl - start));
      // visibleText keeps '\r'. A CRLF ending is stripped here, and any other tab, CR or form feed
      // becomes a blank.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      for (auto& c : line)
        if (c == '\t' || c == '\r' || c == '\f') c = ' ';
      // For example, with kept = limit - 10 and a 30-byte line, a prefix of at most 10 bytes is
      // taken. kept is then pushed past the limit so the next full() marks the page cut.
      if (kept + line.size() > kWebPageTextLimit) {
        // A line past the limit keeps what fits.
        line = foundation::utf8Prefix(line, kWebPageTextLimit - std::min(kept, kWebPageTextLimit));
        kept = kWebPageTextLimit + 1;
      }
      if (!line.empty()) {
        kept += line.size() + kParagraphCost;
        // One paragraph holding a single run without a link, not a heading. Empty lines never make
        // a paragraph.
        page.paragraphs.push_back({{{std::move(line), ""}}, false});
      }
      if (nl == std::string::npos) break;
      start = nl + 1;
    }
    // Catches a limit passed by the last line, which the loop condition never saw.
    full();
    if (page.cut) page.paragraphs.push_back({{{kWebPageCutText, ""}}, false});
    return page;
  }
  WebPage::Paragraph current;
  std::string href;
  bool inTitle = false;
  // Whitespace collapses into this flag. A single blank is written only before the next visible
  // character, and never at the start of a paragraph.
  bool pendingSpace = false;
  // Inside a table row: its cells become the paragraph's columns.
  bool inRow = false;
  // The index of the current cell in the row; -1 before the row's first td or th.
  int cell = -1;
  auto endParagraph = [&] {
    // Trailing blanks go; empty paragraphs are dropped.
    while (!current.runs.empty()) {
      auto& last = current.runs.back().text;
      while (!last.empty() && last.back() == ' ') last.pop_back();
      if (!last.empty()) break;
      current.runs.pop_back();
    }
    if (!current.runs.empty()) {
      // A row with three cells leaves cell = 2, giving cells = 3. A tr holding text but no cells
      // still counts as one column.
      if (inRow) current.cells = std::max(1, cell + 1);
      kept += kParagraphCost;
      page.paragraphs.push_back(std::move(current));
    }
    // The next paragraph starts outside any row and with no pending blank.
    current = {};
    pendingSpace = false;
    inRow = false;
    cell = -1;
  };
  auto addText = [&](std::string_view raw) {
    // Entities and blanks only shorten a text: what the page has room for is in this much of it.
    const size_t room = kWebPageTextLimit - std::min(kept, kWebPageTextLimit);
    // When the raw text is longer than room + 16 bytes, only that prefix is decoded. Its tail is
    // never read, so the page counts as full below even if the decoded text fits.
    const bool past = raw.size() > room + 16;
    std::string text;
    const std::string decoded =
        visibleText(decodeEntities(past ? foundation::utf8Prefix(raw, room + 16) : raw));
    for (char c : decoded) {
      bool space = c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f';
      if (space) {
        pendingSpace = true;
        continue;
      }
      // A blank is written only after something in this paragraph, which drops leading whitespace.
      if (pendingSpace && (!text.empty() || !current.runs.empty())) text += ' ';
      pendingSpace = false;
      text += c;
    }
    if (text.empty()) return;
    if (inTitle) {
      // A title is one line of the bar: what no bar shows is not kept.
      if (page.title.size() < kTitleLimit) page.title = foundation::utf8Prefix(page.title + text, kTitleLimit);
      return;
    }
    // Text that overflows is cut to the room left and marks the page full, so the main loop stops
    // after this text.
    if (text.size() > room) {
      text = foundation::utf8Prefix(text, room);
      kept = kWebPageTextLimit + 1;
    } else {
      kept += text.size();
      if (past) kept = kWebPageTextLimit + 1;
    }
    if (text.empty()) return;
    // Outside a row every run is cell 0. Text in a row before its first cell also goes to cell 0.
    const int in = inRow ? std::max(cell, 0) : 0;
    // Consecutive text with the same link and cell extends one run instead of adding another.
    if (!current.runs.empty() && current.runs.back().href == href &&
        current.runs.back().cell == in)
      current.runs.back().text += text;
    else
      current.runs.push_back({std::move(text), href, in});
  };
  const std::string_view all(body);
  size_t i = 0;
  while (i < body.size() && !full()) {
    // Text runs up to the next '<' or to the end of the body.
    if (body[i] != '<') {
      size_t next = body.find('<', i);
      addText(all.substr(i, next == std::string::npos ? std::string::npos : next - i));
      i = next == std::string::npos ? body.size() : next;
      continue;
    }
    // A comment is skipped whole. One that is never closed swallows the rest of the body.
    if (body.compare(i, 4, "<!--") == 0) {
      size_t end = body.find("-->", i + 4);
      i = end == std::string::npos ? body.size() : end + 3;
      continue;
    }
    size_t close = body.find('>', i);
    if (close == std::string::npos) break;  // a tag cut off at the end is dropped
    const std::string_view tag = all.substr(i + 1, close - i - 1);
    i = close + 1;
    bool closing = !tag.empty() && tag[0] == '/';
    const std::string_view nameText = closing ? tag.substr(1) : tag;
    // The name is at most 16 letters or digits. "<br/>" reads as "br", while "<!DOCTYPE ...>"
    // gives an empty name that no branch below acts on.
    size_t nameEnd = 0;
    while (nameEnd < nameText.size() && nameEnd < 16 &&
           std::isalnum(static_cast<unsigned char>(nameText[nameEnd])))
      ++nameEnd;
    std::string name = lower(std::string(nameText.substr(0, nameEnd)));
    // Only opening tags skip ahead. A stray closing tag of these names falls through and is
    // ignored.
    if (!closing && (name == "script" || name == "style" || name == "head")) {
      if (name == "head") {
        // The head only gives the title.
        size_t end = findFolded(all, "</head>", i);
        const std::string_view head =
            all.substr(i, end == std::string::npos ? std::string::npos : end - i);
        size_t t = findFolded(head, "<title>", 0);
        if (t != std::string::npos) {
          size_t te = findFolded(head, "</title>", t);
          inTitle = true;
          addText(head.substr(t + 7, te == std::string::npos ? std::string::npos : te - t - 7));
          inTitle = false;
        }
        i = end == std::string::npos ? body.size() : end + 7;
        continue;
      }
      // Their text is no page text: on past their end tag.
      size_t end = findFolded(all, "</" + name, i);
      size_t after = end == std::string::npos ? std::string::npos : body.find('>', end);
      i = after == std::string::npos ? body.size() : after + 1;
      continue;
    }
    // A title outside the head sends the text between its tags to page.title.
    if (name == "title") {
      inTitle = !closing;
      continue;
    }
    if (name == "a") {
      // A link start without an href leaves href empty, so its text is drawn as plain text.
      href = closing ? std::string() : attribute(tag, "href");
      // A blank before a link would otherwise open the link's own run and be underlined with it.
      // So it goes to the end of the previous run instead.
      if (!closing && !href.empty() && pendingSpace && !current.runs.empty()) {
        current.runs.back().text += ' ';
        pendingSpace = false;
      }
      continue;
    }
    if (name == "td" || name == "th") {
      if (closing) continue;
      // A cell outside a row starts one.
      if (!inRow) {
        // endParagraph clears inRow and cell, so the row starts at cell -1.
        endParagraph();
        inRow = true;
      }
      // Once kMaxCells columns are in use (cell == 7), each further cell stays in the last column
      // behind a blank. A new column starts with no pending blank.
      const bool joins = cell + 1 >= kMaxCells;
      if (!joins) ++cell;
      pendingSpace = joins;
      continue;
    }
    // Inside a row, only tr and table can end the paragraph. Closing td and th tags were already
    // skipped above.
    if (inRow && name != "tr" && name != "table") {
      // Breaks inside a cell keep to the cell.
      if (isBlockTag(name)) pendingSpace = true;
      continue;
    }
    if (isBlockTag(name)) {
      endParagraph();
      // The opening tr makes the following cells one paragraph. Its closing tag ends that
      // paragraph through endParagraph.
      if (!closing && name == "tr") inRow = true;
      // Only h1 to h6 count as headings; a name like "hr" fails the digit test.
      bool heading = name.size() == 2 && name[0] == 'h' && name[1] >= '1' && name[1] <= '6';
      if (!closing && heading) current.heading = true;
      // The bullet goes in as its own run with no link.
      if (!closing && name == "li") current.runs.push_back({"• ", ""});
    }
  }
  // Flushes the last paragraph, which may end without any block tag.
  endParagraph();
  full();
  if (page.cut) page.paragraphs.push_back({{{kWebPageCutText, ""}}, false});
  return page;
}

std::string resolveURL(const std::string& base, const std::string& href) {
  std::string h = href;
  while (!h.empty() && std::isspace(static_cast<unsigned char>(h.front()))) h.erase(h.begin());
  while (!h.empty() && std::isspace(static_cast<unsigned char>(h.back()))) h.pop_back();
  // A blank href resolves to the base itself.
  if (h.empty()) return base;
  std::string lh = lower(h);
  if (startsWith(lh, "http://") || startsWith(lh, "https://")) return h;
  // A colon before the first '/' counts as a scheme, as does a colon anywhere when there is no '/'
  // at all. Such hrefs, for example "mailto:x", come back unchanged.
  if (h.find(':') != std::string::npos && h.find(':') < h.find('/')) return h;  // other schemes
  size_t schemeEnd = base.find("://");
  // A base without "://" cannot anchor a relative href, so the result is empty.
  if (schemeEnd == std::string::npos) return {};
  if (startsWith(h, "//")) return base.substr(0, schemeEnd + 1) + h;
  size_t pathStart = base.find('/', schemeEnd + 3);
  std::string origin = pathStart == std::string::npos ? base : base.substr(0, pathStart);
  std::string path = pathStart == std::string::npos ? "/" : base.substr(pathStart);
  // The base's own query and fragment never carry over to the result.
  size_t cut = path.find_first_of("?#");
  if (cut != std::string::npos) path.erase(cut);
  if (h[0] == '#') return origin + path + h;
  if (h[0] == '?') return origin + path + h;
  // A relative path joins the base's directory, so "/a/b.html" with "c.html" gives "/a/c.html".
  // Either way, joined starts with '/'.
  std::string joined = h[0] == '/' ? h : path.substr(0, path.rfind('/') + 1) + h;
  // Removes "." and ".." segments.
  std::string query;
  // The query and fragment are split off first, so dots inside them are left alone.
  size_t q = joined.find_first_of("?#");
  if (q != std::string::npos) {
    query = joined.substr(q);
    joined.erase(q);
  }
  std::vector<std::string> parts;
  // Starts at 1 to skip the leading '/'.
  size_t start = 1;
  while (start <= joined.size()) {
    size_t slash = joined.find('/', start);
    std::string part =
        joined.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    // A ".." above the root is dropped. "/a/b/../c" gives the parts a, c and so "/a/c".
    if (part == "..") {
      if (!parts.empty()) parts.pop_back();
    } else if (part != ".") {
      parts.push_back(part);
    }
    if (slash == std::string::npos) break;
    start = slash + 1;
  }
  std::string out;
  for (const auto& p : parts) out += "/" + p;
  if (out.empty()) out = "/";
  if (!joined.empty() && joined.back() == '/' && out.back() != '/') out += "/";
  return origin + out + query;
}

// True for a timeout, an unknown or unreachable host, a lost connection, and a server answer of
// 5xx, 408 or 429. Every other code, Cancelled included, gives false.
bool webErrorPasses(const WebError& error) {
  switch (error.code) {
    case WebErrorCode::TimedOut:
    case WebErrorCode::CannotFindHost:
    case WebErrorCode::CannotConnectToHost:
    case WebErrorCode::NetworkConnectionLost:
      return true;
    case WebErrorCode::BadServerResponse:
      return error.httpStatus >= 500 || error.httpStatus == 408 || error.httpStatus == 429;
    default:
      return false;
  }
}

WebAnswer readWebAnswer(long status, const std::string& contentType, const std::string& body) {
  WebAnswer answer;
  // Any status outside 200-299 fails with the status carried in the error.
  if (status < 200 || status > 299) {
    // An error page is no page: an empty one would stand as a blank page, a full one as the
    // page asked for.
    answer.error = {WebErrorCode::BadServerResponse, "HTTP status " + std::to_string(status),
                    status};
    return answer;
  }
  const std::string media = net::httpMediaType(contentType);
  // A missing media type counts as HTML.
  const bool html = media.empty() || media.find("html") != std::string::npos;
  const bool textual = html || media.rfind("text/", 0) == 0 ||
                       media.find("xml") != std::string::npos || media == "application/json" ||
                       media == "application/javascript";
  if (!textual) {
    answer.error = {WebErrorCode::CannotDecodeContentData, "not a page: " + media, status};
    return answer;
  }
  std::string charset = net::httpCharset(contentType);
  // The header's charset wins. Only HTML without one is searched for a declared charset.
  if (charset.empty() && html) charset = net::htmlDeclaredCharset(body);
  net::DecodedText text = net::decodeHttpText(body, charset);
  if ((charset.empty() || !text.known) && text.malformed > 0) {
    // Undeclared and no UTF-8: the Chinese servers' own set, when it reads far more cleanly.
    net::DecodedText gb = net::decodeHttpText(body, "gb18030");
    // gb18030 replaces the first decoding only when it is at least 16 times cleaner. For example,
    // 160 malformed sequences before need at most 10 after.
    if (gb.malformed * 16 <= text.malformed) text = std::move(gb);
  }
  // Binary or garbage: NUL bytes, or control characters and broken sequences beyond what a
  // stray few in a text would be.
  size_t odd = text.malformed;
  bool nul = false;
  for (char ch : text.text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c == 0) nul = true;
    if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f') || c == 0x7F) ++odd;
  }
  // A single NUL byte rejects the body. Otherwise odd characters may make up at most 1/32 of the
  // text, so 1000 bytes tolerate 31.
  if (nul || odd * 32 > text.text.size()) {
    answer.error = {WebErrorCode::CannotDecodeContentData, "the body is no text", status};
    return answer;
  }
  answer.ok = true;
  answer.page = parseWebPage(text.text, html);
  return answer;
}

// --- the page's view --------------------------------------------------------------------------

namespace {

// Drawing and layout both take their font from here, so measured widths match what is drawn.
gfx::Font fragmentFont(bool heading) {
  return heading ? gfx::Font::boldSystemFont(19) : gfx::Font::systemFont(16);
}

// Draws the owner's fragments_ and maps touches onto their links. It reads the owner's state
// through a raw pointer and keeps none of its own beyond the pressed link.
class WebContentView : public View {
 public:
  WebContentView(WebView* owner) : owner_(owner) {}
  void drawRect(gfx::Context& ctx, const gfx::Rect& rect) override {
    for (const auto& f : owner_->fragments()) {
      // Only fragments meeting the dirty rect are drawn.
      if (!f.frame.intersects(rect)) continue;
      gfx::TextStyle style(fragmentFont(f.heading), gfx::TextAlignment::Left,
                           gfx::LineBreakMode::Clip);
      style.numberOfLines = 1;
      gfx::Color color = f.href.empty() ? textColor : gfx::Color::rgb255(40, 110, 235);
      ctx.setFillColor(color);
      // The draw rect is 2 points wider than the measured fragment, and Clip cuts whatever lies
      // beyond it on one line.
      ctx.drawText(f.text,
                   gfx::Rect(f.frame.x(), f.frame.y(), f.frame.width() + 2, f.frame.height()),
                   style);
      // The underline is 1 point high, 2 points above the fragment's bottom, in the fill color
      // already set.
      if (!f.href.empty())
        ctx.fillRect(gfx::Rect(f.frame.x(), f.frame.maxY() - 2, f.frame.width(), 1));
    }
  }
  void touchesBegan(const TouchSet& touches, const Event&) override {
    // Remembers the link under the first touch, or an empty string when the press misses every
    // link.
    pressed_ = touches.empty() ? std::string() : hrefAt(touches.front()->locationInView(this));
  }
  void touchesEnded(const TouchSet& touches, const Event&) override {
    // pressed_ is moved out, so each press can follow at most one link.
    if (touches.empty() || pressed_.empty()) return;
    std::string href = hrefAt(touches.front()->locationInView(this));
    std::string pressed = std::move(pressed_);
    // A link is followed only when the touch lifts over the same href it pressed.
    if (href == pressed) owner_->linkTapped(href);
  }
  void touchesCancelled(const TouchSet&, const Event&) override { pressed_.clear(); }
  gfx::Color textColor = gfx::Color::black();

 private:
  std::string hrefAt(gfx::Point p) const {
    for (const auto& f : owner_->fragments())
      if (!f.href.empty() && f.frame.inset(-4, -6).contains(p)) return f.href;
    return {};
  }
  WebView* owner_;
  std::string pressed_;
};

}  // namespace

// The scroll view fills the web view and resizes with it. The content view inside it is sized by
// layoutPage.
WebView::WebView(const gfx::Rect& frame) : View(frame) {
  setBackgroundColor(gfx::Color::white());
  scroll_ = ScrollView::create(bounds());
  scroll_->setAutoresizingMask(Autoresizing::FlexibleWidth | Autoresizing::FlexibleHeight);
  scroll_->setAlwaysBounceVertical(true);
  addSubview(scroll_);
  content_ = std::make_shared<WebContentView>(this);
  scroll_->addSubview(content_);
}

WebView::~WebView() {
  // The response callback also checks a weak pointer, so a callback already queued finds no view.
  if (request_) request_->cancel();
}

std::shared_ptr<WebView> WebView::create(const gfx::Rect& frame) {
  return std::make_shared<WebView>(frame);
}

void WebView::setBackgroundColor(const gfx::Color& color) {
  View::setBackgroundColor(color);
  // Text stays readable on dark pages.
  double luminance = 0.3 * color.r() + 0.59 * color.g() + 0.11 * color.b();
  textColor_ = color.a() > 0.5 && luminance < 0.5 ? gfx::Color::grey(0.92) : gfx::Color::black();
  // The constructor sets the background before content_ exists, hence the null check.
  if (content_) {
    static_cast<WebContentView*>(content_.get())->textColor = textColor_;
    content_->setNeedsDisplay();
  }
}

void WebView::layoutSubviews() {
  layoutPage();
}

void WebView::setShowsBackControl(bool shows) {
  showsBack_ = shows;
  layoutPage();
}

View* WebView::backControl() const {
  // The button inside the back strip, or null while the strip is hidden or was never made.
  return backStrip_ && !backStrip_->isHidden() && !backStrip_->subviews().empty()
             ? backStrip_->subviews().front().get()
             : nullptr;
}

std::string WebView::describe() const {
  return View::describe() + " url=" + url_ + (loading_ ? " loading" : "");
}

void WebView::loadRequest(const std::string& url) {
  // A history index of -1 means a finished load adds a new history entry.
  start(url, WebViewNavigationType::Other, -1);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseURL) {
  stopLoading();
  // Keeps the view alive while delegate callbacks run.
  auto hold = sharedView();
  auto d = delegate_.lock();
  if (d && !d->webViewShouldStartLoadWithRequest(*this, baseURL, WebViewNavigationType::Other))
    return;
  loading_ = true;
  loadingType_ = WebViewNavigationType::Other;
  if (d) d->webViewDidStartLoad(*this);
  // Parsed at once, without any request. An empty baseURL adds no history entry, and relative
  // links then resolve to empty strings.
  finished(baseURL, -1, parseWebPage(html, true));
}

void WebView::start(const std::string& url, WebViewNavigationType type, int historyIndex) {
  auto hold = sharedView();
  auto d = delegate_.lock();
  // The delegate is asked before the running load is stopped, so a vetoed load leaves the current
  // one running.
  if (d && !d->webViewShouldStartLoadWithRequest(*this, url, type)) return;
  // A new load replaces the running one, which fails as cancelled.
  if (loading_) stopLoading();
  std::string lowerURL = lower(url);
  loading_ = true;
  loadingURL_ = url;
  loadingType_ = type;
  int generation = ++generation_;
  if (d) d->webViewDidStartLoad(*this);
  if (generation != generation_) return;  // the delegate started another load
  // Only http and https are fetched. Other URLs go through failed, so the delegate still hears
  // start followed by failure.
  if (!startsWith(lowerURL, "http://") && !startsWith(lowerURL, "https://")) {
    failed(
        {url.find("://") == std::string::npos ? WebErrorCode::BadURL : WebErrorCode::UnsupportedURL,
         "unsupported URL: " + url});
    return;
  }
  // The callback holds only a weak pointer, so a pending request does not keep the view alive.
  std::weak_ptr<WebView> weak = sharedAs<WebView>();
  request_ = net::httpGet(
      url, kTimeout, foundation::RunLoop::main(),
      [weak, generation, url, historyIndex](const net::HttpResponse& response) {
        auto self = weak.lock();
        // A response from an older load, left behind by a stop or a newer start, is dropped.
        if (!self || generation != self->generation_) return;
        self->request_.reset();
        if (response.error != 0) {
          self->failed(transferError(response));
          return;
        }
        WebAnswer answer = readWebAnswer(response.status, response.header("Content-Type"),
                                         response.body);
        if (!answer.ok) {
          self->failed(answer.error);
          return;
        }
        self->finished(url, historyIndex, std::move(answer.page));
      });
}

void WebView::finished(const std::string& url, int historyIndex, WebPage page) {
  auto hold = sharedView();
  loading_ = false;
  loadingURL_.clear();
  show(url, std::move(page));
  // Back, forward and reload only move index_ within the existing history.
  if (historyIndex >= 0) {
    index_ = historyIndex;
  } else if (!url.empty() && (index_ < 0 || history_[index_] != url)) {
    // A new entry drops every forward entry. With [A, B, C] and index 0, loading D gives [A, D].
    // followed_ records whether each entry came from a tapped link.
    history_.resize(index_ + 1);
    history_.push_back(url);
    followed_.resize(index_ + 1);
    followed_.push_back(loadingType_ == WebViewNavigationType::LinkClicked);
    index_ = static_cast<int>(history_.size()) - 1;
  }
  if (showsBack_) layoutPage();  // the way back comes or goes with the history
  if (auto d = delegate_.lock()) d->webViewDidFinishLoad(*this);
}

void WebView::failed(const WebError& error) {
  auto hold = sharedView();
  loading_ = false;
  loadingURL_.clear();
  request_.reset();
  // A load stopped or replaced on purpose is no failure worth an error line, nor is the server's
  // own answer that it has no such page (a 4xx status: the screen tells it as such).
  if (error.code == WebErrorCode::Cancelled) {
    foundation::logInfo("WebView: load cancelled");
  } else if (error.httpStatus >= 400 && error.httpStatus < 500) {
    foundation::logInfo("WebView: the server answered %ld: %s", error.httpStatus,
                        error.description.c_str());
  } else {
    foundation::logError("WebView: load failed (%d): %s", error.code, error.description.c_str());
  }
  // The delegate hears cancellations too.
  if (auto d = delegate_.lock()) d->webViewDidFailLoadWithError(*this, error);
}

void WebView::stopLoading() {
  if (!loading_) return;
  // The generation bump comes first, so a response already queued for this load is ignored.
  ++generation_;
  if (request_) request_->cancel();
  request_.reset();
  failed({WebErrorCode::Cancelled, "cancelled"});
}

void WebView::reload() {
  if (index_ >= 0) start(history_[index_], WebViewNavigationType::Reload, index_);
}

bool WebView::canGoBack() const {
  return index_ > 0;
}

bool WebView::canGoForward() const {
  return index_ >= 0 && index_ + 1 < static_cast<int>(history_.size());
}

void WebView::goBack() {
  // index_ moves only once the load finishes, so a failed load leaves the history position where
  // it was.
  if (canGoBack()) start(history_[index_ - 1], WebViewNavigationType::BackForward, index_ - 1);
}

void WebView::goForward() {
  if (canGoForward()) start(history_[index_ + 1], WebViewNavigationType::BackForward, index_ + 1);
}

void WebView::linkTapped(const std::string& href) {
  std::string lowerHref = lower(href);
  if (startsWith(lowerHref, "http://") || startsWith(lowerHref, "https://")) {
    start(href, WebViewNavigationType::LinkClicked, -1);
    return;
  }
  // Other schemes (tel:, mailto:) are only offered to the delegate.
  if (auto d = delegate_.lock())
    d->webViewShouldStartLoadWithRequest(*this, href, WebViewNavigationType::LinkClicked);
}

bool WebView::followLink(const std::string& text) {
  // Matches within one fragment only, so link text wrapped over two lines cannot be found whole.
  for (const auto& f : fragments_)
    if (!f.href.empty() && f.text.find(text) != std::string::npos) {
      // linkTapped reaches delegate callbacks that may load another page and clear fragments_. The
      // copy outlives that.
      std::string href = f.href;
      linkTapped(href);
      return true;
    }
  return false;
}

gfx::Rect WebView::frameOfLink(const std::string& text) const {
  for (const auto& f : fragments_)
    if (!f.href.empty() && f.text.find(text) != std::string::npos)
      return content_->convertRectToView(f.frame, this);
  return gfx::Rect();
}

void WebView::show(const std::string& url, WebPage page) {
  url_ = url;
  page_ = std::move(page);
  // Links are resolved once, against the URL the page came from.
  for (auto& p : page_.paragraphs)
    for (auto& r : p.runs)
      if (!r.href.empty()) r.href = resolveURL(url_, r.href);
  scroll_->setContentOffset(gfx::Point(0, 0));
  // Forces layoutText to rebuild even when the width has not changed.
  laidOutWidth_ = -1;
  layoutPage();
}

namespace {

// Punctuation that closes (a line never starts with it) or opens (a line never ends with it).
bool closesText(const std::string& ch) {
  static const char* closing[] = {"，", "。", "、", "；", "：", "？", "！", "）", "」", "』",
                                  "》", "〉", "】", "”", "’", "…", "·", "％"};
  for (const char* c : closing)
    if (ch == c) return true;
  return false;
}

bool opensText(const std::string& ch) {
  static const char* opening[] = {"（", "「", "『", "《", "〈", "【", "“", "‘"};
  for (const char* c : opening)
    if (ch == c) return true;
  return false;
}

// The units of wrapping: words (ASCII up to a blank) and single wide characters, a closing mark
// kept with what it closes and an opening mark with what it opens.
std::vector<std::string> wrapUnits(const std::string& text) {
  std::vector<std::string> tokens;
  std::string word;
  bool glueNext = false;
  // A token glues onto the one before it when that one opened or this one closes, unless the one
  // before is a lone blank. "你好，世界" gives the tokens "你", "好，", "世", "界".
  auto push = [&](std::string token, bool wide) {
    const bool opens = wide && opensText(token);
    const bool closes = wide && closesText(token);
    if (!tokens.empty() && tokens.back() != " " && (glueNext || closes))
      tokens.back() += token;
    else
      tokens.push_back(std::move(token));
    glueNext = opens;
  };
  for (size_t i = 0; i < text.size();) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    // The byte count is taken from the lead byte alone.
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    std::string ch = text.substr(i, n);
    i += n;
    if (n > 1) {
      if (!word.empty()) push(std::move(word), false);
      word.clear();
      push(ch, true);
    } else {
      word += ch;
      // A blank ends an ASCII word and stays at its end, so "ab cd" gives "ab " and "cd". A blank
      // right after a wide character becomes a lone " " token.
      if (c == ' ') {
        push(std::move(word), false);
        word.clear();
      }
    }
  }
  if (!word.empty()) push(word, false);
  return tokens;
}

// `token` (one word, no blank) in pieces each no wider than `span`, split between characters:
// the widest run that fits, found by halving over at most a line's worth of characters.
std::vector<std::string> brokenToWidth(const std::string& token, const gfx::Font& font,
                                       double span) {
  constexpr size_t kLineMost = 256;  // more characters than any line holds
  // For example, "aé" gives ends 1 and 3.
  std::vector<size_t> ends;          // where each character ends
  for (size_t i = 0; i < token.size();) {
    unsigned char c = static_cast<unsigned char>(token[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    i = std::min(token.size(), i + n);
    ends.push_back(i);
  }
  std::vector<std::string> pieces;
  const std::string_view all(token);
  size_t from = 0;  // byte where the next piece starts
  size_t k = 0;     // its first character
  while (k < ends.size()) {
    const auto fits = [&](size_t j) {
      return gfx::measureText(all.substr(from, ends[j] - from), font).width <= span;
    };
    // The search looks at no more than kLineMost characters past k, so each measurement stays
    // bounded.
    size_t lo = k, hi = std::min(ends.size() - 1, k + kLineMost);
    // When all of the searched range fits, it becomes the piece, and the halving is skipped.
    if (fits(hi)) {
      lo = hi;
    } else {
      // At least one character a line, however narrow the page.
      while (lo < hi) {
        // Rounding mid up lets lo advance when hi == lo + 1. lo starts at k, so the first
        // character is taken even if it alone is wider than span.
        const size_t mid = (lo + hi + 1) / 2;
        if (fits(mid))
          lo = mid;
        else
          hi = mid - 1;
      }
    }
    pieces.emplace_back(all.substr(from, ends[lo] - from));
    from = ends[lo];
    k = lo + 1;
  }
  return pieces;
}

// Space left empty at the right of each table column.
constexpr double kCellGap = 8;
constexpr double kBackStripHeight = 32;

}  // namespace

bool WebView::layoutText(double width) {
  // An unchanged width keeps the current fragments_, and the return value tells layoutPage that
  // nothing was rebuilt.
  if (width == laidOutWidth_) return false;
  laidOutWidth_ = width;
  fragments_.clear();
  double y = kWebMargin;
  // Lays runs out from `left` within `span`, from line top `top`: the bottom of the last line.
  auto layRuns = [&](const std::vector<const WebPage::Run*>& runs, const gfx::Font& font,
                     bool heading, double left, double span, double top) {
    // A 16-point font gives ceil(23.2) = 24 and a 19-point heading gives ceil(27.55) = 28.
    const double lineHeight = std::ceil(font.pointSize() * 1.45);
    double x = 0;
    double line = top;
    auto place = [&](const std::string& token, double w, const std::string& href) {
      // A token that continues the last fragment's line exactly at its right edge, with the same
      // link, extends that fragment. "ab " followed by "cd" becomes one fragment.
      bool merge = !fragments_.empty() && fragments_.back().href == href &&
                   fragments_.back().frame.y() == line &&
                   std::abs(fragments_.back().frame.maxX() - (kWebMargin + left + x)) < 0.01;
      if (merge) {
        fragments_.back().text += token;
        fragments_.back().frame.size.width += w;
      } else {
        fragments_.push_back(
            {token, gfx::Rect(kWebMargin + left + x, line, w, lineHeight), href, heading});
      }
      x += w;
    };
    for (const WebPage::Run* run : runs) {
      for (const auto& token : wrapUnits(run->text)) {
        double w = gfx::measureText(token, font).width;
        // A token that would pass the right edge starts a new line. A lone blank that would start
        // a line is dropped.
        if (x > 0 && x + w > span) {
          if (token == " ") continue;
          x = 0;
          line += lineHeight;
        }
        if (w <= span) {
          place(token, w, run->href);
          continue;
        }
        // A word wider than the page (an address, a long number) breaks at the edge.
        for (const auto& piece : brokenToWidth(token, font, span)) {
          if (x > 0) {
            x = 0;
            line += lineHeight;
          }
          place(piece, gfx::measureText(piece, font).width, run->href);
        }
      }
    }
    // The bottom of the last line. Runs with no tokens still take one line's height.
    return line + lineHeight;
  };
  for (const auto& p : page_.paragraphs) {
    gfx::Font font = fragmentFont(p.heading);
    double bottom = y;
    if (p.cells > 0) {
      // A table row: its cells side by side, each wrapping in its own column.
      const int columns = std::min(p.cells, kMaxCells);
      // For example, a width of 304 split over 3 cells gives columns of about 101.3, each wrapping
      // within about 93.3 after the gap.
      const double column = width / columns;
      std::vector<std::vector<const WebPage::Run*>> byColumn(static_cast<size_t>(columns));
      for (const auto& run : p.runs)
        byColumn[static_cast<size_t>(std::clamp(run.cell, 0, columns - 1))].push_back(&run);
      for (int c = 0; c < columns; ++c) {
        const auto& runs = byColumn[static_cast<size_t>(c)];
        // An empty column still keeps its share of the width. The row is as tall as its tallest
        // column.
        if (runs.empty()) continue;
        bottom = std::max(bottom, layRuns(runs, font, p.heading, c * column,
                                          std::max(10.0, column - kCellGap), y));
      }
    } else {
      std::vector<const WebPage::Run*> runs;
      for (const auto& run : p.runs) runs.push_back(&run);
      bottom = layRuns(runs, font, p.heading, 0, width, y);
    }
    // Paragraphs are 6 points apart.
    y = bottom + 6;
  }
  laidOutHeight_ = y;
  return true;
}

void WebView::layoutPage() {
  // A bounds width of 320 gives 304 for the text.
  const double width = std::max(10.0, bounds().width() - 2 * kWebMargin);
  const bool relaid = layoutText(width);
  const double y = laidOutHeight_;
  // The way back from a followed link, above the page (never over its text).
  const bool back = showsBack_ && canGoBack() && index_ < static_cast<int>(followed_.size()) &&
                    followed_[static_cast<size_t>(index_)];
  // The strip is made once and then only hidden or shown.
  if (back && !backStrip_) {
    backStrip_ = View::create();
    backStrip_->setBackgroundColor(gfx::Color::grey(0.85));
    auto button = Button::create(gfx::Rect(4, 2, 80, kBackStripHeight - 4));
    button->setTitle("‹ 返回");
    button->setTitleColor(gfx::Color::rgb255(40, 110, 235));
    button->setFont(gfx::Font::boldSystemFont(15));
    std::weak_ptr<WebView> weak = sharedAs<WebView>();
    button->addTarget(
        [weak](Control&) {
          if (auto self = weak.lock()) self->goBack();
        },
        ControlEvent::TouchUpInside, this);
    backStrip_->addSubview(button);
    addSubview(backStrip_);
  }
  if (backStrip_) {
    backStrip_->setHidden(!back);
    backStrip_->setFrame(gfx::Rect(0, 0, bounds().width(), kBackStripHeight));
  }
  const double strip = back ? kBackStripHeight : 0;
  // The scroll view starts below the strip, so the strip never covers text.
  scroll_->setFrame(gfx::Rect(0, strip, bounds().width(), std::max(0.0, bounds().height() - strip)));
  // The content is at least as tall as the visible area.
  double height = std::max(y + kWebMargin, scroll_->bounds().height());
  const gfx::Rect content(0, 0, bounds().width(), height);
  // Laid out again on every layout pass: only a new text or size is drawn again.
  if (relaid || !(content_->frame() == content)) {
    content_->setFrame(content);
    scroll_->setContentSize(content.size);
    content_->setNeedsDisplay();
  }
}

}  // namespace ui
