#include "platform/graphics/WrappedText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/graphics/PangoSupport.h"

namespace gfx {
namespace {

// Bytes laid out at a time: some fifteen lines of Chinese at a phone's width, so that a key costs
// a few lines' layout while a window still holds more lines than the ones it must give up.
constexpr size_t kWindow = 768;
// The last lines of a window cut before the text's end may differ from the whole text's: the
// cut word may fit where the whole would not, and the line after decides whether a closing
// punctuation mark pulls the character before it down.
constexpr size_t kSpareLines = 2;
constexpr size_t kNone = std::numeric_limits<size_t>::max();
// A line this short (in bytes) may have its start decided by what follows it.
constexpr size_t kShortLine = 24;

size_t characterStart(std::string_view text, size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return at;
}

}  // namespace

double WrappedLine::topPoints() const {
  return static_cast<double>(top) / PANGO_SCALE;
}

double WrappedLine::heightPoints() const {
  return static_cast<double>(height) / PANGO_SCALE;
}

void WrappedText::setStyle(const TextStyle& style, double width) {
  if (valid_ && style == style_ && width == width_) return;
  style_ = style;
  width_ = width;
  valid_ = false;
}

template <typename Stop>
size_t WrappedText::wrapFrom(std::string_view text, size_t start, int64_t top,
                             std::vector<WrappedLine>& out, Stop stop) {
  // Unlimited height: every line of the window; the width the view gives.
  const TextStyle style = style_;
  const Size box(width_, std::numeric_limits<double>::infinity());
  size_t window = kWindow;
  bool grown = false;  // the window was made longer at this position: no halving it again
  size_t pos = start;
  int64_t y = top;
  while (pos < text.size()) {
    size_t end = std::min(text.size(), pos + window);
    end = characterStart(text, end);
    if (end <= pos) end = std::min(text.size(), pos + window);
    const bool toEnd = end == text.size();
    detail::TextLayout laid(detail::measureContext(), text.substr(pos, end - pos), style, box,
                            false);
    bytesLaidOut_ += end - pos;
    const auto& lines = laid.lines();
    if (!toEnd && !laid.breaksSettled() && window > 64 && !grown) {
      window /= 2;  // more closing marks than the layout moves down in one go
      continue;
    }
    const size_t keep = toEnd                        ? lines.size()
                        : lines.size() > kSpareLines ? lines.size() - kSpareLines
                                                     : 0;
    if (keep == 0) {
      // Lines too long for the window (a run of blanks, marks on one character): a longer one.
      window *= 2;
      grown = true;
      continue;
    }
    for (size_t i = 0; i < keep; ++i) {
      const size_t lineStart = pos + lines[i].start;
      if (!out.empty() || lineStart != start)
        if (size_t known = stop(lineStart); known != kNone) {
          reachedTop_ = y;
          return known;
        }
      if (!out.empty()) out.back().end = lineStart;
      WrappedLine line;
      line.start = lineStart;
      line.end = i + 1 < lines.size() ? pos + lines[i + 1].start : end;
      line.top = y;
      line.height = static_cast<int32_t>(std::llround(lines[i].height * PANGO_SCALE));
      line.width = lines[i].width;
      y += line.height;
      out.push_back(line);
    }
    if (toEnd) break;
    pos += lines[keep].start;
    window = kWindow;
    grown = false;
  }
  reachedTop_ = y;
  return kNone;
}

void WrappedText::layout(std::string_view text) {
  bytesLaidOut_ = 0;
  lines_.clear();
  wrapFrom(text, 0, 0, lines_, [](size_t) { return kNone; });
  valid_ = true;
}

void WrappedText::edit(std::string_view text, size_t at, size_t removed, size_t inserted) {
  if (!valid_ || lines_.empty() || at > text.size()) {
    layout(text);
    return;
  }
  bytesLaidOut_ = 0;
  // From the line the edit begins in, or the line before it: a word shortened or one put at a
  // line's start may go back up to the line before. Only text added at the very end leaves that
  // line where it was (what comes after a line's start never makes a word fit before it). A
  // short line goes too: the break before it looks a few characters on, maybe into the edit.
  auto after = std::upper_bound(lines_.begin(), lines_.end(), at,
                                [](size_t v, const WrappedLine& l) { return v < l.start; });
  size_t first = after == lines_.begin() ? 0 : static_cast<size_t>(after - lines_.begin()) - 1;
  const bool appended = removed == 0 && at + inserted == text.size();
  if (!appended && first > 0) --first;
  while (first > 0 && lines_[first].end - lines_[first].start < kShortLine) --first;
  const size_t editEnd = at + inserted;  // in the new text
  const size_t oldEditEnd = at + removed;
  std::vector<WrappedLine> fresh;
  const size_t known =
      wrapFrom(text, lines_[first].start, lines_[first].top, fresh, [&](size_t lineStart) {
        // A line starting past the edit (and past the character just before it, which the
        // break looks at) where an old line started: the old lines hold from there on.
        if (lineStart <= editEnd) return kNone;
        const size_t old = lineStart - inserted + removed;
        if (old <= oldEditEnd) return kNone;
        auto it =
            std::lower_bound(lines_.begin() + static_cast<std::ptrdiff_t>(first) + 1, lines_.end(),
                             old, [](const WrappedLine& l, size_t v) { return l.start < v; });
        if (it == lines_.end() || it->start != old) return kNone;
        return static_cast<size_t>(it - lines_.begin());
      });
  if (known == kNone) {
    lines_.resize(first);
    lines_.insert(lines_.end(), fresh.begin(), fresh.end());
    return;
  }
  const int64_t shiftTop = reachedTop_ - lines_[known].top;
  for (size_t i = known; i < lines_.size(); ++i) {
    WrappedLine& l = lines_[i];
    l.start = l.start - removed + inserted;
    l.end = l.end - removed + inserted;
    l.top += shiftTop;
  }
  if (!fresh.empty()) fresh.back().end = lines_[known].start;
  lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(first),
               lines_.begin() + static_cast<std::ptrdiff_t>(known));
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(first), fresh.begin(), fresh.end());
}

double WrappedText::height() const {
  if (lines_.empty()) return 0;
  const WrappedLine& last = lines_.back();
  return std::ceil(static_cast<double>(last.top + last.height) / PANGO_SCALE - 1e-9);
}

double WrappedText::widestLine() const {
  double widest = 0;
  for (const WrappedLine& l : lines_) widest = std::max(widest, l.width);
  return widest;
}

size_t WrappedText::firstLineBelow(double y) const {
  const double units = y * PANGO_SCALE;
  auto it = std::upper_bound(
      lines_.begin(), lines_.end(), units,
      [](double v, const WrappedLine& l) { return v < static_cast<double>(l.top + l.height); });
  return static_cast<size_t>(it - lines_.begin());
}

}  // namespace gfx
