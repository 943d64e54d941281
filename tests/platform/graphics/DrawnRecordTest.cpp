// What a drawing pass records of a text is what it drew: a box that leaves lines of a text out
// records the lines drawn and the text as given, so the screen checks see it cut; a label given
// its forms shows the fullest its box holds, whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/Context.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/Text.h"

namespace gfx {
namespace {

constexpr double kRecordW = 160, kRecordH = 24;
const Rect kBox(1, 5, 40, 12);

struct Drawn {
  Image image;
  std::vector<DrawnText> record;
};

Drawn DrawOne(const std::string& text, const Rect& box, const TextStyle& style, double scale) {
  ImageContext ic(Size(kRecordW, kRecordH), scale);
  DrawnTextCollector collector;
  ic.context().setFillColor(Color::black());
  ic.context().drawText(text, box, style);
  return {ic.image(), collector.drawn()};
}

// Whether a line's glyphs reach beyond the clip it was drawn in (by more than a pixel).
bool BeyondClip(const DrawnText& t) {
  for (const Rect& line : t.lines)
    if (line.minX() < t.clip.minX() - 1 || line.maxX() > t.clip.maxX() + 1) return true;
  return false;
}

TEST(DrawnRecord, ABoxThatLeavesLinesOutRecordsWhatItDrewAndTheWholeText) {
  const TextStyle style(Font::systemFont(10), TextAlignment::Right);
  for (double scale : {1.0, 2.0, 3.0}) {
    SCOPED_TRACE(scale);
    const Drawn cut = DrawOne("922337204亿", kBox, style, scale);
    ASSERT_EQ(cut.record.size(), 1u);
    const DrawnText& t = cut.record[0];
    EXPECT_EQ(t.whole, "922337204亿");
    ASSERT_FALSE(t.text.empty());
    EXPECT_NE(t.text, t.whole);
    EXPECT_EQ(t.whole.rfind(t.text, 0), 0u) << t.text;  // the lines drawn begin the text
    // The text recorded, drawn in the same box, paints the same pixels: it is what was drawn.
    const Drawn again = DrawOne(t.text, kBox, style, scale);
    EXPECT_EQ(cut.image.differingPixels(again.image), 0);
    ASSERT_EQ(again.record.size(), 1u);
    EXPECT_TRUE(again.record[0].whole.empty());
    // The whole text on one line paints more.
    const Drawn whole = DrawOne(t.whole, Rect(1, 5, kRecordW, 12), style, scale);
    EXPECT_GT(cut.image.differingPixels(whole.image), 0);

    // A text the box holds is recorded as it is, not cut.
    const Drawn fits = DrawOne("9223亿", kBox, style, scale);
    ASSERT_EQ(fits.record.size(), 1u);
    EXPECT_EQ(fits.record[0].text, "9223亿");
    EXPECT_TRUE(fits.record[0].whole.empty());
    EXPECT_FALSE(BeyondClip(fits.record[0]));
    // Trailing blank lines left out are no cut.
    const Drawn blank = DrawOne("9223亿\n\n", kBox, style, scale);
    ASSERT_EQ(blank.record.size(), 1u);
    EXPECT_TRUE(blank.record[0].whole.empty());
  }
}

TEST(DrawnRecord, AClippedLineReachesBeyondItsRecordedClip) {
  TextStyle style(Font::systemFont(10), TextAlignment::Right, LineBreakMode::Clip);
  style.numberOfLines = 1;
  for (double scale : {1.0, 2.0, 3.0}) {
    const Drawn cut = DrawOne("-71582.7882", Rect(1, 5, 30, 12), style, scale);
    ASSERT_EQ(cut.record.size(), 1u);
    EXPECT_TRUE(BeyondClip(cut.record[0])) << scale;
    // No pixel of it beyond the box: the clip is where the text was cut.
    for (int y = 0; y < cut.image.pixelHeight(); ++y)
      for (int x = static_cast<int>(31 * scale) + 1; x < cut.image.pixelWidth(); ++x)
        ASSERT_EQ(cut.image.pixelArgb(x, y) >> 24, 0u) << x << "," << y << " at " << scale;
  }
}

TEST(DrawnRecord, ALabelShowsTheFullestFormItsBoxHoldsWhole) {
  const std::vector<std::string> forms = {
      "922337203685477.58", "922337203685477.6", "922337203685478", "92233.72亿",
      "92233.7亿",          "92234亿",           "0.92万亿",        "0.9万亿"};
  int chosenCount = 0;
  for (const TextStyle& style : {TextStyle(Font::systemFont(10), TextAlignment::Right), [] {
                                   TextStyle s(Font::systemFont(10), TextAlignment::Right,
                                               LineBreakMode::Clip);
                                   s.numberOfLines = 1;
                                   s.minimumScaleFactor = 0.5;
                                   return s;
                                 }()}) {
    for (double width : {24.0, 40.0, 60.0, 120.0}) {
      const std::string chosen = firstFitting(forms, style, width);
      if (chosen.empty()) {
        // None fits: the shortest would be drawn cut.
        const Drawn shortest = DrawOne(forms.back(), Rect(1, 5, width, 12), style, 2);
        EXPECT_TRUE(!shortest.record[0].whole.empty() || BeyondClip(shortest.record[0])) << width;
        continue;
      }
      ++chosenCount;
      const Drawn d = DrawOne(chosen, Rect(1, 5, width, 12), style, 2);
      ASSERT_EQ(d.record.size(), 1u);
      EXPECT_EQ(d.record[0].text, chosen);
      EXPECT_TRUE(d.record[0].whole.empty()) << chosen << " in " << width;
      EXPECT_FALSE(BeyondClip(d.record[0])) << chosen << " in " << width;
      // The form before it would not have fitted.
      const auto at = std::find(forms.begin(), forms.end(), chosen);
      if (at != forms.begin()) {
        const Drawn fuller = DrawOne(*(at - 1), Rect(1, 5, width, 12), style, 2);
        EXPECT_TRUE(!fuller.record[0].whole.empty() || BeyondClip(fuller.record[0]) ||
                    fuller.record[0].lines.empty())
            << *(at - 1) << " in " << width;
      }
    }
  }
  EXPECT_GE(chosenCount, 6);
  EXPECT_EQ(firstFitting(forms, TextStyle(Font::systemFont(10)), 3), "");
}

}  // namespace
}  // namespace gfx
