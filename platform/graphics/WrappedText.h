// A long text wrapped within a width and kept line by line, so that an edit lays out again only
// the lines about it: a text view holding thousands of characters re-wraps on every key, and
// wrapping the whole text each time makes every key cost more than the one before.
//
// Lines are found by laying out a window of the text that starts at a line's start: where a line
// breaks depends only on the text from its own start on, so the lines of a window (all but its
// last ones, which its cut end may change) are the lines of the whole text. After an edit the
// lines are laid out again from a little before it until a line starts where an old one did,
// past the edit; from there on the old lines hold, moved by the edit's length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/graphics/Text.h"

namespace gfx {

struct WrappedLine {
  size_t start = 0;    // byte offset of its first character
  size_t end = 0;      // byte offset after its last, its line break included
  int64_t top = 0;     // from the text's top, in Pango units (exact sums)
  int32_t height = 0;  // Pango units
  double width = 0;    // points, without the line break

  double topPoints() const;
  double heightPoints() const;
};

class WrappedText {
 public:
  // The style and width the text is wrapped with; a change lays everything out again at the
  // next `layout`.
  void setStyle(const TextStyle& style, double width);
  // The whole text laid out from its start. The text is valid UTF-8 without NUL characters
  // (what the layout would otherwise clean changes the offsets).
  void layout(std::string_view text);
  // The text after an edit: `removed` bytes at `at` were replaced by `inserted` bytes (offsets
  // on character boundaries). Lays out only the lines about the edit.
  void edit(std::string_view text, size_t at, size_t removed, size_t inserted);

  // Laid out with the style and width set last.
  bool isLaidOut() const { return valid_; }
  const std::vector<WrappedLine>& lines() const { return lines_; }
  // Height of all the lines, rounded up to whole points (what measureText gives the text).
  double height() const;
  // Width of the widest line (not rounded).
  double widestLine() const;
  // Index of the first line whose box reaches below `y` (points from the text's top); the
  // number of lines when none does.
  size_t firstLineBelow(double y) const;
  // Bytes of text handed to the layout engine since the last `layout` or `edit` began: a key's
  // cost, told to the tests that check a key costs the same at any length.
  size_t bytesLaidOut() const { return bytesLaidOut_; }

 private:
  // Lays out from the line start `start` (at `top`) and appends the lines found to `out`,
  // stopping once `stop(lineStart)` says a line start is one the caller already knows (its
  // index is returned) or at the text's end (returns the largest size_t).
  template <typename Stop>
  size_t wrapFrom(std::string_view text, size_t start, int64_t top, std::vector<WrappedLine>& out,
                  Stop stop);

  TextStyle style_;
  double width_ = 0;
  bool valid_ = false;
  std::vector<WrappedLine> lines_;
  size_t bytesLaidOut_ = 0;
  int64_t reachedTop_ = 0;  // where the last wrapFrom stopped: the top of the line it stopped at
};

}  // namespace gfx
