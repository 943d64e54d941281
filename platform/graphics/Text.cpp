#include "platform/graphics/Text.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

#include "platform/foundation/Text.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/PangoSupport.h"

#include <pango/pangofc-fontmap.h>

namespace gfx {
namespace detail {
namespace {

constexpr double kUnit = PANGO_SCALE;

bool finite(double v) {
  return std::isfinite(v) && v < 1e9;
}

std::string cleanText(std::string_view text) {
  if (foundation::isValidUtf8(text) && text.find('\0') == std::string_view::npos)
    return std::string(text);
  std::string out = foundation::utf16ToUtf8(foundation::utf8ToUtf16(text));
  out.erase(std::remove(out.begin(), out.end(), '\0'), out.end());
  return out;
}

bool truncating(LineBreakMode m) {
  return m == LineBreakMode::TruncateHead || m == LineBreakMode::TruncateMiddle ||
         m == LineBreakMode::TruncateTail;
}

// Natural width of a single-line layout of the text at `size`.
double naturalWidth(PangoContext* context, const std::string& text, const Font& font, double size) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* desc = describe(font, size);
  pango_layout_set_font_description(layout, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoRectangle logical;
  pango_layout_get_extents(layout, nullptr, &logical);
  g_object_unref(layout);
  return logical.width / kUnit;
}

double shrinkSize(PangoContext* context, const std::string& text, const TextStyle& style,
                  double width) {
  double size = style.font.pointSize();
  double factor = style.minimumScaleFactor;
  if (!(factor > 0 && factor < 1) || !finite(width) || width <= 0) return size;
  double natural = naturalWidth(context, text, style.font, size);
  if (natural <= width) return size;
  double minSize = size * factor;
  // Widths scale linearly without hinting; step down in half points to absorb rounding.
  double s = std::max(minSize, std::floor(size * width / natural * 2) / 2);
  while (s > minSize && naturalWidth(context, text, style.font, s) > width)
    s = std::max(minSize, s - 0.5);
  return s;
}

// Punctuation that closes what it follows: CJK typesetting never begins a line with it.
bool opensWithClosingPunctuation(std::string_view text) {
  static constexpr std::string_view kClosing[] = {"）", "」", "』", "】", "〕", "〉", "》", "〗",
                                                  "，", "。", "、", "：", "；", "！", "？"};
  for (std::string_view c : kClosing)
    if (text.substr(0, c.size()) == c) return true;
  return false;
}

// The wrap keeps closing punctuation off a line's start, except where a run too long for a line
// is cut anywhere: there the character before it goes down to the next line with it.
// Returns false when it stopped with marks left to move.
bool keepClosingPunctuationOnItsLine(PangoLayout* layout, std::string& text,
                                     std::vector<size_t>& added) {
  for (int round = 0; round < 32; ++round) {
    PangoLayoutIter* iter = pango_layout_get_iter(layout);
    int previousStart = -1, breakAt = -1;
    do {
      const PangoLayoutLine* line = pango_layout_iter_get_line_readonly(iter);
      const int start = line->start_index;
      if (previousStart >= 0 && start > 0 && start < static_cast<int>(text.size()) &&
          text[static_cast<size_t>(start) - 1] != '\n' &&
          opensWithClosingPunctuation(std::string_view(text).substr(static_cast<size_t>(start)))) {
        int before = start - 1;
        while (before > previousStart && (static_cast<uint8_t>(text[before]) & 0xC0) == 0x80)
          --before;
        if (before > previousStart) breakAt = before;  // a line of one character stays
      }
      previousStart = start;
    } while (breakAt < 0 && pango_layout_iter_next_line(iter));
    pango_layout_iter_free(iter);
    if (breakAt < 0) return true;
    text.insert(static_cast<size_t>(breakAt), "\n");
    bytesLaidOut() += text.size();
    for (size_t& at : added)
      if (at >= static_cast<size_t>(breakAt)) ++at;
    added.insert(std::upper_bound(added.begin(), added.end(), static_cast<size_t>(breakAt)),
                 static_cast<size_t>(breakAt));
    pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  }
  return false;
}

}  // namespace

size_t& bytesLaidOut() {
  thread_local size_t bytes = 0;
  return bytes;
}

TextLayout::TextLayout(PangoContext* context, std::string_view rawText, const TextStyle& style,
                       Size box, bool ink) {
  std::string text = cleanText(rawText);
  bytesLaidOut() += text.size();
  const bool widthLimited = finite(box.width) && box.width >= 0;
  const bool heightLimited = finite(box.height) && box.height >= 0;
  const LineBreakMode mode = style.lineBreak;

  fontSize_ = style.font.pointSize();
  bool singleLine = style.numberOfLines == 1;
  if (singleLine && widthLimited) fontSize_ = shrinkSize(context, text, style, box.width);

  serial_ = pango_context_get_serial(context);
  layout_ = pango_layout_new(context);
  PangoFontDescription* desc = describe(style.font, fontSize_);
  pango_layout_set_font_description(layout_, desc);
  pango_font_description_free(desc);
  pango_layout_set_text(layout_, text.data(), static_cast<int>(text.size()));
  if (text.empty()) return;
  std::vector<size_t> added;  // where breaks were put in, in the text as laid out

  double lineHeight = style.font.withSize(fontSize_).lineHeight();
  int maxLines = INT_MAX;
  if (style.numberOfLines > 0) maxLines = style.numberOfLines;
  if (heightLimited && lineHeight > 0) {
    // A line fits when its box does; the first line always shows (labels are often a little
    // shorter than the font's line height).
    int fit = static_cast<int>(std::floor(box.height / lineHeight + 1e-6));
    maxLines = std::min(maxLines, std::max(1, fit));
  }

  if (mode == LineBreakMode::Clip) {
    clip_ = widthLimited;
  } else if (widthLimited) {
    pango_layout_set_width(layout_, static_cast<int>(std::lround(box.width * kUnit)));
    pango_layout_set_wrap(
        layout_, mode == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    if (truncating(mode)) {
      pango_layout_set_ellipsize(layout_,
                                 mode == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
                                 : mode == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                         : PANGO_ELLIPSIZE_END);
      pango_layout_set_height(layout_, maxLines == INT_MAX ? INT_MAX : -maxLines);
    }
    settled_ = keepClosingPunctuationOnItsLine(layout_, text, added);
  }

  PangoLayoutIter* iter = pango_layout_get_iter(layout_);
  double widest = 0;
  do {
    if (static_cast<int>(lines_.size()) >= maxLines) {
      // A line left out that holds more than blanks: what is drawn is not the whole text.
      const size_t at = static_cast<size_t>(pango_layout_iter_get_line_readonly(iter)->start_index);
      const size_t from =
          at -
          static_cast<size_t>(std::lower_bound(added.begin(), added.end(), at) - added.begin());
      const std::string_view rest = std::string_view(text).substr(std::min(at, text.size()));
      if (rest.find_first_not_of(" \t\r\n") != std::string_view::npos) {
        dropped_ = true;
        shown_ = cleanText(rawText);
        shown_.resize(std::min(from, shown_.size()));
        while (!shown_.empty() && std::strchr(" \t\r\n", shown_.back())) shown_.pop_back();
      }
      break;
    }
    PangoRectangle inked{}, logical;
    pango_layout_iter_get_line_extents(iter, ink ? &inked : nullptr, &logical);
    LaidOutLine line;
    line.line = pango_layout_iter_get_line_readonly(iter);
    line.top = logical.y / kUnit;
    line.height = logical.height / kUnit;
    line.baseline = pango_layout_iter_get_baseline(iter) / kUnit;
    // Logical x can be non-zero for ellipsized or aligned lines; keep our own alignment.
    line.width = logical.width / kUnit;
    if (ink) {
      line.inkX = (inked.x - logical.x) / kUnit;
      line.inkY = inked.y / kUnit;
      line.inkWidth = inked.width / kUnit;
      line.inkHeight = inked.height / kUnit;
    }
    const size_t at = static_cast<size_t>(line.line->start_index);
    line.start =
        at - static_cast<size_t>(std::lower_bound(added.begin(), added.end(), at) - added.begin());
    widest = std::max(widest, line.width);
    lines_.push_back(line);
  } while (pango_layout_iter_next_line(iter));
  pango_layout_iter_free(iter);

  double alignWidth = widthLimited ? box.width : widest;
  double factor = style.alignment == TextAlignment::Center  ? 0.5
                  : style.alignment == TextAlignment::Right ? 1.0
                                                            : 0.0;
  double total = 0;
  for (LaidOutLine& l : lines_) {
    l.x = (alignWidth - l.width) * factor;
    // Clip mode keeps the text's start at the leading edge when it overflows.
    if (clip_ && l.width > alignWidth) l.x = 0;
    total = l.top + l.height;
  }
  double usedWidth = widthLimited ? std::min(widest, box.width) : widest;
  size_ = Size(std::ceil(usedWidth - 1e-9), std::ceil(total - 1e-9));
  if (style.centerVertically && heightLimited) blockOffset_ = (box.height - total) / 2;
}

TextLayout::~TextLayout() {
  if (layout_) g_object_unref(layout_);
}

namespace {

void appendNumber(std::string* key, double v) {
  char bytes[sizeof v];
  std::memcpy(bytes, &v, sizeof v);
  key->append(bytes, sizeof v);
}

// Two generations: a layout found in the older one moves to the newer, and once the newer holds
// a generation's worth the older goes whole. A frame's texts stay (the busiest screens show 60
// to 80: a watch list, a trend page, a board list), while those of screens no longer shown leave
// within a generation or two. At most 2 x kLayoutGeneration layouts are kept, about 5 KiB each
// (Pango's lines, runs and glyphs): some 1.2 MiB, where one list of 512 emptied only when full
// held 2.5 MiB once every screen had been seen.
struct LayoutCache {
  using Map = std::unordered_map<std::string, std::shared_ptr<const TextLayout>>;
  Map newer, older;
};

LayoutCache& ThreadLayouts() {
  thread_local LayoutCache cache;
  return cache;
}

// Cairo keeps the last 256 scaled fonts no one holds (with their glyphs) in case they come back;
// fonts created and dropped at that many other sizes push them out. The sizes are ones no screen
// draws at (fractions of a point), so no font in use is touched.
void flushHeldOverScaledFonts() {
  constexpr int kCairoHeldOver = 256;
  cairo_font_face_t* face =
      cairo_toy_font_face_create("sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_matrix_t ctm;
  cairo_matrix_init_identity(&ctm);
  for (int i = 0; i < kCairoHeldOver; ++i) {
    cairo_matrix_t size;
    cairo_matrix_init_scale(&size, 0.01 + i * 1e-4, 0.01 + i * 1e-4);
    cairo_scaled_font_destroy(cairo_scaled_font_create(face, &size, &ctm, options));
  }
  cairo_font_options_destroy(options);
  cairo_font_face_destroy(face);
}

}  // namespace

void releaseLayoutsAndFonts() {
  LayoutCache& cache = ThreadLayouts();
  cache.newer.clear();
  cache.older.clear();
  // The fontsets and fonts Pango keeps for every description seen; contexts see a new serial.
  PangoFontMap* map = pango_cairo_font_map_get_default();
  if (PANGO_IS_FC_FONT_MAP(map)) pango_fc_font_map_cache_clear(PANGO_FC_FONT_MAP(map));
  flushHeldOverScaledFonts();
}

size_t cachedLayouts() {
  const LayoutCache& cache = ThreadLayouts();
  return cache.newer.size() + cache.older.size();
}

std::shared_ptr<const TextLayout> layoutFor(PangoContext* context, std::string_view text,
                                            const TextStyle& style, Size box) {
  LayoutCache& cache = ThreadLayouts();
  std::string key;
  key.reserve(text.size() + 96);
  key.append(reinterpret_cast<const char*>(&context), sizeof context);
  key += style.font.toString();
  key += '\0';
  key += static_cast<char>(style.font.isBold() | style.font.isItalic() << 1 |
                           style.font.isMonospace() << 2 | style.centerVertically << 3);
  key += static_cast<char>(style.alignment);
  key += static_cast<char>(style.lineBreak);
  appendNumber(&key, style.numberOfLines);
  appendNumber(&key, style.minimumScaleFactor);
  appendNumber(&key, box.width);
  appendNumber(&key, box.height);
  key += text;
  const unsigned serial = pango_context_get_serial(context);
  if (auto it = cache.newer.find(key); it != cache.newer.end() && it->second->serial() == serial)
    return it->second;
  std::shared_ptr<const TextLayout> layout;
  if (auto it = cache.older.find(key); it != cache.older.end()) {
    if (it->second->serial() == serial) layout = std::move(it->second);
    cache.older.erase(it);
  }
  if (!layout) layout = std::make_shared<const TextLayout>(context, text, style, box);
  if (cache.newer.size() >= kLayoutGeneration) {
    cache.older = std::move(cache.newer);
    cache.newer = LayoutCache::Map();
  }
  cache.newer[key] = layout;
  return layout;
}

}  // namespace detail

namespace {

constexpr double kNoLimit = std::numeric_limits<double>::infinity();

}  // namespace

void releaseFontCaches() {
  detail::releaseLayoutsAndFonts();
}

Size measureText(std::string_view text, const Font& font) {
  return detail::layoutFor(detail::measureContext(), text, TextStyle(font),
                           Size(kNoLimit, kNoLimit))
      ->size();
}

Size measureText(std::string_view text, const Font& font, Size constraint, LineBreakMode mode) {
  TextStyle style(font, TextAlignment::Left, mode);
  return detail::layoutFor(detail::measureContext(), text, style, constraint)->size();
}

Size measureText(std::string_view text, const Font& font, double width, LineBreakMode mode) {
  TextStyle style(font, TextAlignment::Left, mode);
  style.numberOfLines = 1;
  return detail::layoutFor(detail::measureContext(), text, style, Size(width, kNoLimit))->size();
}

Size measureText(std::string_view text, const TextStyle& style, Size constraint) {
  return detail::layoutFor(detail::measureContext(), text, style, constraint)->size();
}

double fittingFontSize(std::string_view text, const TextStyle& style, double width) {
  TextStyle one = style;
  one.numberOfLines = 1;
  return detail::layoutFor(detail::measureContext(), text, one, Size(width, kNoLimit))->fontSize();
}

std::string firstFitting(const std::vector<std::string>& texts, const TextStyle& style,
                         double width) {
  if (!(width > 0)) return {};
  for (const std::string& text : texts) {
    if (text.empty() || text.find('\n') != std::string::npos) continue;
    const double size =
        style.numberOfLines == 1 ? fittingFontSize(text, style, width) : style.font.pointSize();
    auto layout = detail::layoutFor(detail::measureContext(), text,
                                    TextStyle(style.font.withSize(size)), Size(kNoLimit, kNoLimit));
    if (layout->lines().size() == 1 && layout->lines()[0].width <= width) return text;
  }
  return {};
}

Size drawText(Context& ctx, std::string_view text, Point point, const Font& font) {
  return ctx.drawText(text, Rect(point, Size(kNoLimit, kNoLimit)), TextStyle(font));
}

Size drawText(Context& ctx, std::string_view text, Point point, double width, const Font& font,
              LineBreakMode mode) {
  TextStyle style(font, TextAlignment::Left, mode);
  style.numberOfLines = 1;
  return ctx.drawText(text, Rect(point, Size(width, kNoLimit)), style);
}

Size drawText(Context& ctx, std::string_view text, const Rect& rect, const Font& font,
              LineBreakMode mode, TextAlignment alignment) {
  return ctx.drawText(text, rect, TextStyle(font, alignment, mode));
}

Size drawText(Context& ctx, std::string_view text, const Rect& rect, const TextStyle& style) {
  return ctx.drawText(text, rect, style);
}

}  // namespace gfx
