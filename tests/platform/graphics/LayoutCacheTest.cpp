// The text layout cache keeps what the screens draw lately and no more: the texts of a frame are
// laid out once however often it is drawn, and visiting screen after screen (each with texts of
// its own) never takes it past its bound. Released (a settled window), the fonts and glyphs of
// every face seen go with the layouts, and what is drawn next is the same to the last pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/PangoSupport.h"
#include "platform/graphics/Text.h"

namespace {

using gfx::detail::cachedLayouts;
using gfx::detail::kLayoutGeneration;
using gfx::detail::layoutFor;
using gfx::detail::measureContext;

std::shared_ptr<const gfx::detail::TextLayout> Lay(const std::string& text) {
  return layoutFor(measureContext(), text, gfx::TextStyle(gfx::Font::systemFont(12)),
                   gfx::Size(200, 40));
}

// A screen's texts: `count` of them, its own.
std::vector<std::string> Screen(int screen, int count) {
  std::vector<std::string> texts;
  for (int i = 0; i < count; ++i)
    texts.push_back("屏" + std::to_string(screen) + " 行" + std::to_string(i) + " 12.34%");
  return texts;
}

TEST(LayoutCacheTest, AScreensTextsStayLaidOutFrameAfterFrame) {
  // Its texts, drawn frame after frame among other screens' passing ones: every frame finds them
  // (a frame of the busiest screen draws fewer than a generation).
  const std::vector<std::string> shown = Screen(0, 100);
  std::vector<std::shared_ptr<const gfx::detail::TextLayout>> first;
  for (const std::string& t : shown) first.push_back(Lay(t));
  for (int frame = 0; frame < 20; ++frame) {
    for (const std::string& t : Screen(1000 + frame, 20)) Lay(t);  // a passing text or two
    size_t same = 0;
    for (size_t i = 0; i < shown.size(); ++i) same += Lay(shown[i]) == first[i];
    EXPECT_EQ(same, shown.size()) << "frame " << frame;
  }
  const size_t before = gfx::detail::bytesLaidOut();
  for (const std::string& t : shown) Lay(t);
  EXPECT_EQ(gfx::detail::bytesLaidOut(), before) << "laid out again";
}

TEST(LayoutCacheTest, ScreenAfterScreenNeverTakesItPastItsBound) {
  size_t most = 0;
  for (int visit = 0; visit < 3; ++visit)
    for (int screen = 0; screen < 30; ++screen) {
      for (const std::string& t : Screen(screen, 80)) Lay(t);
      most = std::max(most, cachedLayouts());
    }
  EXPECT_LE(most, 2 * kLayoutGeneration);
  EXPECT_GE(most, kLayoutGeneration) << "the bound is used, not undercut";
  // What a long-gone screen showed has left: laid out again, it is a new layout.
  const size_t before = gfx::detail::bytesLaidOut();
  Lay(Screen(3, 80).front());
  EXPECT_GT(gfx::detail::bytesLaidOut(), before);
}

}  // namespace

namespace fontcaches {

// Texts of every size a screen draws, at the window's scale: what a client in use has seen.
gfx::Image DrawSizes(int first, int count) {
  gfx::ImageContext ic(gfx::Size(240, 40), 2);
  gfx::Context& c = ic.context();
  c.setFillColor(gfx::Color::white());
  for (int size = first; size < first + count; ++size) {
    c.fillRect(gfx::Rect(0, 0, 240, 40));
    c.setFillColor(gfx::Color::black());
    gfx::drawText(c, "上证指数 3245.67 +0.38% 成交", gfx::Rect(0, 0, 240, 40),
                  gfx::Font::systemFont(size * 0.5));
    c.setFillColor(gfx::Color::white());
  }
  return ic.image();
}

bool SamePixels(const gfx::Image& a, const gfx::Image& b) {
  if (a.stride() != b.stride() || a.pixelHeight() != b.pixelHeight()) return false;
  return std::equal(a.data(), a.data() + static_cast<size_t>(a.stride()) * a.pixelHeight(),
                    b.data());
}

// Set on a scaled font: cleared when Cairo finishes the font and frees its glyphs.
cairo_user_data_key_t kWatchKey;
void Finished(void* alive) {
  *static_cast<bool*>(alive) = false;
}

// Watches the scaled font Pango draws `font` with, holding no reference to it.
bool* WatchFont(const gfx::Font& font, double scale) {
  bool* alive = new bool(true);
  PangoContext* context = gfx::detail::drawContext();
  cairo_matrix_t m;
  cairo_matrix_init_scale(&m, scale, scale);
  PangoFontDescription* d = gfx::detail::describe(font, font.pointSize() * scale);
  PangoFont* pf = pango_font_map_load_font(pango_context_get_font_map(context), context, d);
  pango_font_description_free(d);
  cairo_scaled_font_t* sf = pf ? pango_cairo_font_get_scaled_font(PANGO_CAIRO_FONT(pf)) : nullptr;
  if (sf) cairo_scaled_font_set_user_data(sf, &kWatchKey, alive, Finished);
  if (pf) g_object_unref(pf);
  return alive;
}

}  // namespace fontcaches

TEST(FontCachesTest, ReleasedFontsAndGlyphsAreFreedAndTheirTextsDrawTheSame) {
  // Every half point from 8 to 24: more faces than a client ever shows.
  const gfx::Image before = fontcaches::DrawSizes(16, 32);
  bool* alive = fontcaches::WatchFont(gfx::Font::systemFont(13.5), 1);
  ASSERT_TRUE(*alive) << "kept until released";
  gfx::releaseFontCaches();
  EXPECT_EQ(cachedLayouts(), 0u);
  EXPECT_FALSE(*alive) << "the font and its glyphs are still held";
  // Drawn again, laid out and rasterized afresh: the same pixels.
  EXPECT_TRUE(fontcaches::SamePixels(fontcaches::DrawSizes(16, 32), before));
  delete alive;
}

TEST(FontCachesTest, VisitAfterVisitWithReleasesKeepsNothingOfThePast) {
  // Visits drawing faces of their own, the caches released after each (a settled window): the
  // faces of an earlier visit are gone, the layouts never pass their bound.
  for (int visit = 0; visit < 40; ++visit) {
    bool* alive = fontcaches::WatchFont(gfx::Font::boldSystemFont(10 + visit % 8), 1);
    fontcaches::DrawSizes(20 + visit % 8, 4);
    for (const std::string& t : Screen(visit, 80)) Lay(t);
    EXPECT_LE(cachedLayouts(), 2 * kLayoutGeneration);
    gfx::releaseFontCaches();
    EXPECT_FALSE(*alive) << "visit " << visit;
    delete alive;
  }
  // And text is still measured as before.
  EXPECT_GT(Lay("上证指数")->size().width, 0);
}
