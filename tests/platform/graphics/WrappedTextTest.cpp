// A wrapped text edited line by line keeps exactly the lines the whole text has when laid out at
// once, whatever the edit: in the middle, line breaks, Chinese with its punctuation, emoji and
// other characters of several bytes, a long paste, a new width.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/graphics/PangoSupport.h"
#include "platform/graphics/WrappedText.h"

namespace {

gfx::TextStyle Style(double size = 15) {
  return gfx::TextStyle(gfx::Font::systemFont(size), gfx::TextAlignment::Left,
                        gfx::LineBreakMode::WordWrap);
}

// The lines of the whole text laid out at once; false when the layout left closing marks at
// lines' starts (it moves a bounded number down).
bool WholeLines(const std::string& text, const gfx::TextStyle& style, double width,
                std::vector<gfx::WrappedLine>* out) {
  gfx::detail::TextLayout whole(gfx::detail::measureContext(), text, style,
                                gfx::Size(width, std::numeric_limits<double>::infinity()));
  out->clear();
  for (const auto& l : whole.lines()) {
    gfx::WrappedLine w;
    w.start = l.start;
    w.top = std::llround(l.top * PANGO_SCALE);
    w.height = static_cast<int32_t>(std::llround(l.height * PANGO_SCALE));
    w.width = l.width;
    out->push_back(w);
  }
  return whole.breaksSettled();
}

std::string Describe(const std::string& text, const std::vector<gfx::WrappedLine>& lines) {
  std::ostringstream s;
  for (const auto& l : lines)
    s << "[" << l.start << " y" << l.top << " h" << l.height << " w" << l.width << "] \""
      << text.substr(l.start, std::min(l.end, text.size()) - std::min(l.start, text.size()))
      << "\"\n";
  return s.str();
}

// The edited lines against the same text laid out afresh (every field) and against the whole
// text's layout (where each line starts, its top, height and width).
void ExpectSameLines(const std::string& text, const gfx::WrappedText& edited,
                     const gfx::TextStyle& style, double width, const std::string& what) {
  gfx::WrappedText fresh;
  fresh.setStyle(style, width);
  fresh.layout(text);
  const auto& a = edited.lines();
  const auto& b = fresh.lines();
  bool same = a.size() == b.size();
  for (size_t i = 0; same && i < a.size(); ++i)
    same = a[i].start == b[i].start && a[i].end == b[i].end && a[i].top == b[i].top &&
           a[i].height == b[i].height && a[i].width == b[i].width;
  ASSERT_TRUE(same) << what << "\nedited:\n"
                    << Describe(text, a) << "laid out afresh:\n"
                    << Describe(text, b);
  if (!a.empty()) {
    EXPECT_EQ(a.front().start, 0u) << what;
    EXPECT_EQ(a.back().end, text.size()) << what;
  }
  for (size_t i = 1; i < a.size(); ++i) ASSERT_EQ(a[i - 1].end, a[i].start) << what;

  std::vector<gfx::WrappedLine> whole;
  if (!WholeLines(text, style, width, &whole)) return;  // the whole layout gave up, not us
  same = a.size() == whole.size();
  for (size_t i = 0; same && i < a.size(); ++i)
    same = a[i].start == whole[i].start && a[i].top == whole[i].top &&
           a[i].height == whole[i].height && a[i].width == whole[i].width;
  ASSERT_TRUE(same) << what << "\nedited:\n"
                    << Describe(text, a) << "whole text:\n"
                    << Describe(text, whole);
  EXPECT_EQ(edited.height(), gfx::measureText(text, style, gfx::Size(width, 1e6)).height) << what;
}

// A byte offset on a character's first byte.
size_t CharacterStart(const std::string& text, size_t at) {
  while (at > 0 && at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) --at;
  return std::min(at, text.size());
}

const char* const kPieces[] = {
    "The quick brown fox jumps over the lazy dog. ",
    "龙丰水泥（000001）今日发布分红方案：每10股派发现金红利2元（含税），",
    "股权登记日为本月15日；敬请投资者关注！是否参与？「公告」已发布、详见附件。",
    "好的，谢谢提醒。",
    "\n",
    "\n\n",
    "😀👍🏽",
    "é̃ 𝄞 ",
    "12.50 99999999999999999999 ",
    "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa",
    "     ",
    "上证",
    "，",
    "。",
    "mid  dle",
    "https://example.com/a/very/long/path/that/does/not/break/easily?x=1&y=2 ",
};

std::string RandomText(std::mt19937& rng, size_t bytes) {
  std::string out;
  while (out.size() < bytes) out += kPieces[rng() % std::size(kPieces)];
  return out;
}

TEST(WrappedText, EditsKeepTheLinesOfTheWholeText) {
  struct Case {
    unsigned seed;
    double width;
    double fontSize;
    size_t startBytes;
  };
  const Case cases[] = {
      {1, 312, 15, 0}, {2, 222, 17, 1200}, {3, 60, 15, 500}, {4, 150, 13, 900}, {5, 31, 17, 300},
  };
  for (const Case& c : cases) {
    std::mt19937 rng(c.seed);
    const gfx::TextStyle style = Style(c.fontSize);
    double width = c.width;
    std::string text = RandomText(rng, c.startBytes);
    gfx::WrappedText wrapped;
    wrapped.setStyle(style, width);
    wrapped.layout(text);
    ExpectSameLines(text, wrapped, style, width, "start");
    for (int step = 0; step < 25; ++step) {
      const int kind = static_cast<int>(rng() % 10);
      size_t at = CharacterStart(text, text.empty() ? 0 : rng() % (text.size() + 1));
      size_t removed = 0;
      std::string inserted;
      std::string what;
      switch (kind) {
        case 0:  // typed at the end, ten at a time
          at = text.size();
          inserted = RandomText(rng, 10);
          what = "typed at the end";
          break;
        case 1:  // a character deleted at the end
          at = CharacterStart(text, text.empty() ? 0 : text.size() - 1);
          removed = text.size() - at;
          what = "deleted at the end";
          break;
        case 2:
          inserted = kPieces[rng() % std::size(kPieces)];
          what = "inserted in the middle";
          break;
        case 3: {
          const size_t end = CharacterStart(text, std::min(text.size(), at + rng() % 200));
          removed = end > at ? end - at : 0;
          what = "deleted in the middle";
          break;
        }
        case 4:
          inserted = "\n";
          what = "a line break";
          break;
        case 5:
          inserted = RandomText(rng, 700);
          what = "a long paste";
          break;
        case 6: {
          const size_t end = CharacterStart(text, std::min(text.size(), at + rng() % 60));
          removed = end > at ? end - at : 0;
          inserted = kPieces[rng() % std::size(kPieces)];
          what = "replaced in the middle";
          break;
        }
        case 7:
          inserted = "，";  // may pull the character before it down to its line
          what = "a closing mark";
          break;
        case 8:
          at = 0;
          inserted = kPieces[rng() % std::size(kPieces)];
          what = "inserted at the start";
          break;
        default:
          width = 20 + static_cast<double>(rng() % 300);
          wrapped.setStyle(style, width);
          wrapped.layout(text);
          ExpectSameLines(text, wrapped, style, width,
                          "seed " + std::to_string(c.seed) + " step " + std::to_string(step) +
                              ": width " + std::to_string(width));
          continue;
      }
      text.replace(at, removed, inserted);
      wrapped.edit(text, at, removed, inserted.size());
      ExpectSameLines(text, wrapped, style, width,
                      "seed " + std::to_string(c.seed) + " step " + std::to_string(step) + ": " +
                          what + " at " + std::to_string(at) + " (-" + std::to_string(removed) +
                          " +" + std::to_string(inserted.size()) + ")");
      if (HasFatalFailure()) return;
    }
  }
}

// What an edit lays out does not grow with the text: typing at the end of a long text and in the
// middle of it costs a few lines, where the whole text's layout costs the whole text.
TEST(WrappedText, AnEditLaysOutOnlyTheLinesAboutIt) {
  std::mt19937 rng(7);
  const std::string start = RandomText(rng, 15000);
  struct Case {
    const char* what;
    size_t at;  // from the start
    size_t removed;
    const char* inserted;
  };
  const Case cases[] = {
      {"typed at the end", start.size(), 0, "0123456789"},
      {"typed in the middle", CharacterStart(start, 7000), 0, "谢谢"},
      {"a line break in the middle", CharacterStart(start, 9000), 0, "\n"},
      {"deleted in the middle", CharacterStart(start, 4000), 3, ""},
  };
  for (const Case& c : cases) {
    std::string text = start;
    gfx::WrappedText wrapped;
    wrapped.setStyle(Style(), 312);
    wrapped.layout(text);
    EXPECT_GE(wrapped.bytesLaidOut(), text.size());
    size_t removed = CharacterStart(text, c.at + c.removed) - c.at;
    text.replace(c.at, removed, c.inserted);
    wrapped.edit(text, c.at, removed, std::string(c.inserted).size());
    EXPECT_LT(wrapped.bytesLaidOut(), 4000u) << c.what;
    ExpectSameLines(text, wrapped, Style(), 312, c.what);
  }
}

}  // namespace
