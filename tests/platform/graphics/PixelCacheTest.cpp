#include "platform/graphics/PixelCache.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/graphics/RecordingContext.h"
#include "tests/platform/graphics/PixelTestSupport.h"

namespace gfx {
namespace {

using Outcome = PixelCache::Outcome;

// A little picture with antialiased edges, so that drawing it twice over itself or over another
// background would show.
void Picture(Context& ctx, double shift) {
  ctx.setStrokeColor(Color::rgb(0.9, 0.4, 0.1, 0.8));
  ctx.setLineWidth(1.5);
  ctx.beginPath();
  ctx.moveTo(2 + shift, 3);
  ctx.lineTo(17, 11 + shift);
  ctx.lineTo(5, 18);
  ctx.strokePath();
  ctx.setFillColor(Color::rgb(0.1, 0.5, 0.9, 0.6));
  ctx.fillEllipse(Rect(6, 4, 9, 7));
}

bool SamePixels(const Image& a, const Image& b) {
  return a.differingPixels(b) == 0;
}

// A frame of a screen: a background, then the view at (4, 2) drawn through the cache.
struct Screen {
  ImageContext ic{Size(28, 26), 2};
  PixelCache cache;
  int drawn = 0;

  Outcome frame(const std::string& key, double shift, const Color& background) {
    Context& ctx = ic.context();
    ctx.clearRect(Rect(0, 0, 28, 26));
    ctx.setFillColor(background);
    ctx.fillRect(Rect(0, 0, 28, 13));
    StateSaver saver(ctx);
    ctx.translate(4, 2);
    return cache.draw(ctx, Rect(0, 0, 20, 20), key, [&](Context& c) {
      ++drawn;
      Picture(c, shift);
    });
  }
};

// The same frame drawn without a cache.
Image Direct(double shift, const Color& background) {
  ImageContext ic(Size(28, 26), 2);
  Context& ctx = ic.context();
  ctx.setFillColor(background);
  ctx.fillRect(Rect(0, 0, 28, 13));
  ctx.translate(4, 2);
  Picture(ctx, shift);
  return ic.image();
}

TEST(PixelCacheTest, KeptPixelsAreReusedOnlyForTheSamePictureOnTheSameBackground) {
  Screen s;
  const Color grey = Color::grey(0.3, 0.7);
  EXPECT_EQ(s.frame("a", 0, grey), Outcome::Drawn);
  EXPECT_EQ(s.frame("a", 0, grey), Outcome::Drawn);  // drawn twice: now kept
  EXPECT_EQ(s.frame("a", 0, grey), Outcome::Reused);
  EXPECT_EQ(s.frame("a", 0, grey), Outcome::Reused);
  EXPECT_EQ(s.drawn, 2);
  EXPECT_TRUE(SamePixels(s.ic.image(), Direct(0, grey)));

  // A new key draws; the picture it draws is the new one.
  EXPECT_EQ(s.frame("b", 1, grey), Outcome::Drawn);
  EXPECT_TRUE(SamePixels(s.ic.image(), Direct(1, grey)));
  EXPECT_EQ(s.drawn, 3);

  // Another background under the view: the kept pixels would be wrong, so it draws.
  s.frame("b", 1, grey);
  EXPECT_EQ(s.frame("b", 1, grey), Outcome::Reused);
  const Color blue = Color::rgb(0, 0, 1, 0.5);
  EXPECT_EQ(s.frame("b", 1, blue), Outcome::Drawn);
  EXPECT_TRUE(SamePixels(s.ic.image(), Direct(1, blue)));
}

TEST(PixelCacheTest, AnotherTransformClipOrStateDrawsAgain) {
  Screen s;
  const Color grey = Color::grey(0.3, 0.7);
  s.frame("a", 0, grey);
  s.frame("a", 0, grey);
  ASSERT_EQ(s.frame("a", 0, grey), Outcome::Reused);
  Context& ctx = s.ic.context();
  auto again = [&](const std::function<void()>& change) {
    StateSaver saver(ctx);
    change();
    return s.cache.draw(ctx, Rect(0, 0, 20, 20), "a", [&](Context& c) {
      ++s.drawn;
      Picture(c, 0);
    });
  };
  EXPECT_EQ(again([&] { ctx.translate(1, 0); }), Outcome::Drawn);
  EXPECT_EQ(again([&] { ctx.setAlpha(0.5); }), Outcome::Drawn);
  EXPECT_EQ(again([&] { ctx.clipToRect(Rect(0, 0, 10, 10)); }), Outcome::Drawn);
  EXPECT_EQ(again([&] { ctx.setFillColor(Color::white()); }), Outcome::Drawn);
}

TEST(PixelCacheTest, TextsOfAKeptFrameAreCollectedAgain) {
  // The screen checks of scripts read the texts a frame draws.
  ImageContext ic(Size(60, 20), 2);
  PixelCache cache;
  auto frame = [&] {
    DrawnTextCollector collector;
    ic.context().clearRect(Rect(0, 0, 60, 20));
    cache.draw(ic.context(), Rect(0, 0, 60, 20), "k", [](Context& c) {
      c.setFillColor(Color::white());
      c.drawText("12.34", Rect(0, 0, 60, 20), TextStyle(Font::systemFont(10)));
    });
    return collector.texts();
  };
  for (int i = 0; i < 4; ++i) EXPECT_EQ(frame(), std::vector<std::string>{"12.34"}) << i;
  EXPECT_EQ(cache.lastOutcome(), Outcome::Reused);
}

TEST(PixelCacheTest, RecordingsAndUnusableTransformsAlwaysDraw) {
  PixelCache cache;
  RecordingContext rec(Size(20, 20));
  int drawn = 0;
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(cache.draw(rec, Rect(0, 0, 20, 20), "a",
                         [&](Context& c) {
                           ++drawn;
                           Picture(c, 0);
                         }),
              Outcome::Drawn);
  EXPECT_EQ(drawn, 3);
  EXPECT_EQ(rec.count("strokePath"), 3u);

  // Turned a quarter, the pixels do not lie on the view's grid any more.
  ImageContext ic(Size(20, 20));
  ic.context().translate(20, 0);
  ic.context().rotate(kPi / 2);
  for (int i = 0; i < 3; ++i)
    cache.draw(ic.context(), Rect(0, 0, 20, 20), "a", [&](Context& c) {
      ++drawn;
      Picture(c, 0);
    });
  EXPECT_EQ(drawn, 6);
}

}  // namespace
}  // namespace gfx

namespace gfx {
namespace {

// A cursor-like overlay: a line and a dot crossing the picture.
void Overlay(Context& ctx, double x) {
  ctx.setStrokeColor(Color::rgb(0.2, 0.9, 0.3, 0.7));
  ctx.setLineWidth(1);
  ctx.beginPath();
  ctx.moveTo(x, 0);
  ctx.lineTo(x + 3, 20);
  ctx.strokePath();
  ctx.setFillColor(Color::white());
  ctx.fillEllipse(Rect(x - 2, 8, 4, 4));
}

struct OverlaidScreen {
  ImageContext ic{Size(28, 26), 2};
  PixelCache cache;
  int pictures = 0, overlays = 0;

  Outcome frame(const std::string& key, double shift, double cursor, const Color& background) {
    Context& ctx = ic.context();
    ctx.clearRect(Rect(0, 0, 28, 26));
    ctx.setFillColor(background);
    ctx.fillRect(Rect(0, 0, 28, 13));
    StateSaver saver(ctx);
    ctx.translate(4, 2);
    return cache.drawWithOverlay(
        ctx, Rect(0, 0, 20, 20), key,
        [&](Context& c) {
          ++pictures;
          Picture(c, shift);
        },
        std::to_string(cursor),
        [&](Context& c) {
          ++overlays;
          Overlay(c, cursor);
        });
  }
};

Image DirectWithOverlay(double shift, double cursor, const Color& background) {
  ImageContext ic(Size(28, 26), 2);
  Context& ctx = ic.context();
  ctx.setFillColor(background);
  ctx.fillRect(Rect(0, 0, 28, 13));
  ctx.translate(4, 2);
  Picture(ctx, shift);
  Overlay(ctx, cursor);
  return ic.image();
}

// The overlay is drawn over the kept picture whenever it moves, and the frame with it is put back
// while neither changes; every frame shows the picture then the overlay drawn straight.
TEST(PixelCacheTest, AnOverlayIsDrawnOverTheKeptPictureAndKeptWithIt) {
  PixelCache::setVerifying(true);
  const long differing = PixelCache::differingFrames();
  OverlaidScreen s;
  const Color grey = Color::grey(0.3, 0.7);
  s.frame("a", 0, 5, grey);
  s.frame("a", 0, 5, grey);
  EXPECT_EQ(s.pictures, 2);
  // Neither changed: the kept frame with its overlay.
  EXPECT_EQ(s.frame("a", 0, 5, grey), Outcome::Reused);
  EXPECT_TRUE(SamePixels(s.ic.image(), DirectWithOverlay(0, 5, grey)));
  const int pictures = s.pictures;
  // The overlay moves: the picture is put back, only the overlay drawn.
  for (double cursor : {6.0, 9.5, 14.25, 2.0}) {
    const int overlays = s.overlays;
    PixelCache::setVerifying(false);
    EXPECT_EQ(s.frame("a", 0, cursor, grey), Outcome::Reused);
    EXPECT_EQ(s.pictures, pictures);
    EXPECT_EQ(s.overlays, overlays + 1);
    PixelCache::setVerifying(true);
    EXPECT_TRUE(SamePixels(s.ic.image(), DirectWithOverlay(0, cursor, grey))) << cursor;
  }
  // The picture changes under a still overlay, then the background under both.
  s.frame("b", 1, 2, grey);
  EXPECT_TRUE(SamePixels(s.ic.image(), DirectWithOverlay(1, 2, grey)));
  s.frame("b", 1, 2, grey);
  EXPECT_EQ(s.frame("b", 1, 2, grey), Outcome::Reused);
  const Color blue = Color::rgb(0, 0, 1, 0.5);
  EXPECT_EQ(s.frame("b", 1, 2, blue), Outcome::Drawn);
  EXPECT_TRUE(SamePixels(s.ic.image(), DirectWithOverlay(1, 2, blue)));
  EXPECT_EQ(PixelCache::differingFrames(), differing);
  PixelCache::setVerifying(false);
}

// The overlay stays inside the view's box, as the kept frame does.
TEST(PixelCacheTest, AnOverlayIsClippedToTheViewsBox) {
  OverlaidScreen s;
  const Color grey = Color::grey(0.3, 0.7);
  // At x = 19 the line and the dot reach past the 20-point box.
  for (int i = 0; i < 3; ++i) s.frame("a", 0, 19, grey);
  const Image kept = s.ic.image();
  ImageContext ic(Size(28, 26), 2);
  Context& ctx = ic.context();
  ctx.setFillColor(grey);
  ctx.fillRect(Rect(0, 0, 28, 13));
  ctx.translate(4, 2);
  ctx.clipToRect(Rect(0, 0, 20, 20));
  Picture(ctx, 0);
  Overlay(ctx, 19);
  EXPECT_TRUE(SamePixels(kept, ic.image()));
}

// The frame with its overlay keeps only the pixels the overlay changed, and is put back exactly,
// the overlay touching the box's first and last columns and rows or lying inside it.
TEST(PixelCacheTest, AKeptOverlayKeepsOnlyWhatItChanged) {
  PixelCache::setVerifying(true);
  const long differing = PixelCache::differingFrames();
  const Color grey = Color::grey(0.3, 0.7);
  for (double cursor : {0.0, 0.5, 9.25, 17.0, 19.0}) {
    SCOPED_TRACE(cursor);
    PixelCache::frameShown();
    PixelCache::frameShown();  // every other cache forgets
    const size_t bytesBefore = PixelCache::keptBytes();
    OverlaidScreen s;
    for (int i = 0; i < 2; ++i) s.frame("a", 0, cursor, grey);
    EXPECT_EQ(s.frame("a", 0, cursor, grey), Outcome::Reused);  // compared whole
    PixelCache::setVerifying(false);
    const int overlays = s.overlays;
    EXPECT_EQ(s.frame("a", 0, cursor, grey), Outcome::Reused);
    EXPECT_EQ(s.overlays, overlays);  // put back, not drawn
    PixelCache::setVerifying(true);
    ImageContext direct(Size(28, 26), 2);
    Context& ctx = direct.context();
    ctx.setFillColor(grey);
    ctx.fillRect(Rect(0, 0, 28, 13));
    ctx.translate(4, 2);
    ctx.clipToRect(Rect(0, 0, 20, 20));  // the overlay stays in the box
    Picture(ctx, 0);
    Overlay(ctx, cursor);
    EXPECT_TRUE(SamePixels(s.ic.image(), direct.image()));
    // The picture's 40 x 40 device pixels are kept once; the overlay's few beside them.
    const size_t kept = PixelCache::keptBytes() - bytesBefore;
    EXPECT_GE(kept, 40u * 40 * 4);
    EXPECT_LE(kept, 40u * 40 * 4 + 40u * 40 * 4 / 2);
  }
  EXPECT_EQ(PixelCache::differingFrames(), differing);  // every kept frame checked whole
  PixelCache::setVerifying(false);
}

// After each frame shown, caches no drawing of it used forget their pixels (and tell their
// owner); those drawn stay kept. A forgotten cache draws whole and right next time, and a cache
// gone is no longer looked at.
TEST(PixelCacheTest, CachesNotDrawnInAFrameGiveBackTheirPixels) {
  PixelCache::frameShown();  // caches of earlier tests drew in no frame since
  const int before = PixelCache::cachesHoldingPixels();
  const size_t bytesBefore = PixelCache::keptBytes();
  Screen shown, hidden;
  int hiddenForgotten = 0;
  hidden.cache.setOnForgotten([&] { ++hiddenForgotten; });
  const Color blue = Color::rgb(0.2, 0.3, 0.8);
  for (Screen* s : {&shown, &hidden})  // drawn twice: then kept
    for (int i = 0; i < 2; ++i) EXPECT_EQ(s->frame("a", 0, blue), Outcome::Drawn);
  EXPECT_EQ(PixelCache::cachesHoldingPixels(), before + 2);
  const size_t both = PixelCache::keptBytes() - bytesBefore;
  EXPECT_GE(both, 2u * 40 * 40 * 4);       // each keeps at least its box of 40 x 40 device pixels
  EXPECT_EQ(PixelCache::frameShown(), 0);  // both drew in this frame
  EXPECT_EQ(shown.frame("a", 0, blue), Outcome::Reused);
  const size_t withHidden = PixelCache::keptBytes();
  EXPECT_EQ(PixelCache::frameShown(), 1);  // the hidden one did not
  EXPECT_EQ(hiddenForgotten, 1);
  EXPECT_EQ(PixelCache::cachesHoldingPixels(), before + 1);
  EXPECT_LE(PixelCache::keptBytes() + both / 2, withHidden);
  // Nothing to forget a second time; the one shown keeps its pixels while it is drawn.
  EXPECT_EQ(shown.frame("a", 0, blue), Outcome::Reused);
  EXPECT_EQ(PixelCache::frameShown(), 0);
  EXPECT_EQ(hiddenForgotten, 1);
  // Shown again: drawn whole, the same as drawn without a cache, then kept again.
  const int drawnBefore = hidden.drawn;
  EXPECT_EQ(hidden.frame("a", 0, blue), Outcome::Drawn);
  EXPECT_EQ(hidden.drawn, drawnBefore + 1);
  EXPECT_TRUE(SamePixels(hidden.ic.image(), Direct(0, blue)));
  EXPECT_EQ(hidden.frame("a", 0, blue), Outcome::Drawn);
  EXPECT_EQ(hidden.frame("a", 0, blue), Outcome::Reused);
  EXPECT_TRUE(SamePixels(hidden.ic.image(), Direct(0, blue)));
  {
    Screen gone;
    gone.frame("b", 1, blue);
    gone.frame("b", 1, blue);
    EXPECT_EQ(PixelCache::cachesHoldingPixels(), before + 3);
  }
  // The one shown was not drawn this time; the one gone is not looked at.
  EXPECT_EQ(PixelCache::frameShown(), 1);
  EXPECT_EQ(PixelCache::cachesHoldingPixels(), before + 1);
  // The one left, drawn but clipped away entirely (a page scrolled out of sight): drawn
  // straight, and its kept pixels go after the frame.
  for (int i = 0; i < 3; ++i) {
    Context& ctx = hidden.ic.context();
    StateSaver saver(ctx);
    ctx.clipToRect(Rect(25, 23, 3, 3));
    ctx.translate(4, 2);
    EXPECT_EQ(hidden.cache.draw(ctx, Rect(0, 0, 20, 20), "a", [](Context& c) { Picture(c, 0); }),
              Outcome::Drawn);
  }
  EXPECT_EQ(PixelCache::frameShown(), 1);
  EXPECT_EQ(hiddenForgotten, 2);
  EXPECT_EQ(PixelCache::cachesHoldingPixels(), before);
  EXPECT_EQ(PixelCache::keptBytes(), bytesBefore);
}

// A background of bands, grid lines and a border (what panels under charts are) is kept in a
// fraction of its pixels, noise in all of them; either way a background differing in a single
// pixel anywhere (a run's first or last, a row's last, a row kept as the one above it) is seen,
// and the frame drawn over it is the one drawn without a cache.
TEST(PixelCacheTest, BackgroundsAreKeptCompactlyAndComparedExactly) {
  constexpr int kW = 120, kH = 90;
  const Rect box(4, 3, 110, 80);  // device pixels 4..113 x 3..82
  auto paint = [](ImageContext& ic, bool noise, int pokeX, int pokeY) {
    uint32_t* px = nullptr;
    int stride = 0;
    ASSERT_TRUE(ic.context().devicePixels(0, 0, kW, kH, &px, &stride));
    uint32_t seed = 12345;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        seed = seed * 1103515245u + 12345u;
        uint32_t c = 0xff000000u | static_cast<uint32_t>(y / 4) * 0x030201u;  // bands
        if (x % 17 == 0 || y % 13 == 0) c = 0xff404040u;                      // grid
        if (x == 4 || y == 3) c = 0xff808080u;                                // border
        if (noise) c = 0xff000000u | (seed >> 8);
        if (x == pokeX && y == pokeY) c ^= 0x00010000u;
        px[static_cast<size_t>(y) * stride + x] = c;
      }
    ic.context().pixelsChanged(0, 0, kW, kH);
  };
  auto picture = [](Context& c) {
    StateSaver saver(c);
    c.translate(30, 20);
    Picture(c, 0.5);
  };
  for (bool noise : {false, true}) {
    SCOPED_TRACE(noise ? "noise" : "panel");
    PixelCache::frameShown();
    PixelCache::frameShown();  // every other cache forgets
    const size_t bytesBefore = PixelCache::keptBytes();
    ImageContext ic(Size(kW, kH), 1);
    PixelCache cache;
    auto frame = [&](int pokeX, int pokeY) {
      paint(ic, noise, pokeX, pokeY);
      return cache.draw(ic.context(), box, "k", picture);
    };
    auto direct = [&](int pokeX, int pokeY) {
      ImageContext d(Size(kW, kH), 1);
      paint(d, noise, pokeX, pokeY);
      picture(d.context());
      return d.image();
    };
    auto keep = [&] {
      for (int i = 0; i < 4 && frame(-1, -1) != Outcome::Reused; ++i) {
      }
      ASSERT_EQ(frame(-1, -1), Outcome::Reused);
      ASSERT_TRUE(SamePixels(ic.image(), direct(-1, -1)));
    };
    keep();
    const size_t picturePixels = 110u * 80u * 4u;
    const size_t kept = PixelCache::keptBytes() - bytesBefore;
    EXPECT_GE(kept, picturePixels);
    if (noise) {
      EXPECT_LE(kept, 2 * picturePixels + picturePixels / 8);
    } else {
      EXPECT_LE(kept, picturePixels + picturePixels / 8);  // the background in under an eighth
    }
    // The corners of the box, a grid line's ends, a band's row (kept once) and the border.
    const int pokes[][2] = {{4, 3},   {113, 3}, {4, 82},  {113, 82}, {17, 40}, {18, 40},
                            {16, 40}, {60, 9},  {60, 10}, {102, 78}, {5, 3},   {4, 50}};
    for (const auto& at : pokes) {
      SCOPED_TRACE(::testing::Message() << at[0] << "," << at[1]);
      keep();
      EXPECT_EQ(frame(at[0], at[1]), Outcome::Drawn);
      EXPECT_TRUE(SamePixels(ic.image(), direct(at[0], at[1])));
    }
    // Outside the box the background is not the view's: the kept frame still serves.
    keep();
    EXPECT_EQ(frame(2, 1), Outcome::Reused);
    EXPECT_TRUE(SamePixels(ic.image(), direct(2, 1)));
    cache.clear();
    EXPECT_EQ(PixelCache::keptBytes(), bytesBefore);
  }
}

// Backgrounds of every shape the kept background stores differently (one colour, runs, rows like
// the one above kept once, every pixel, runs given up half way), in boxes of awkward sizes: every
// change of one pixel inside the box (the first, the last, a row kept as the one above, a run's
// edge moved, a row shifted, only its alpha) draws again, one outside does not, and every frame
// is the one drawn without a cache.
TEST(PixelCacheTest, EveryChangedBackgroundPixelIsSeenWhateverItsShape) {
  using PixelAt = std::function<uint32_t(int x, int y, int w, int h)>;
  struct Shape {
    const char* name;
    PixelAt pixel;  // null: drawn by Cairo (antialiased lines)
    bool compact;   // kept in under an eighth of its pixels in the biggest box
  };
  auto noise = [](int x, int y) {
    uint32_t v = static_cast<uint32_t>(x) * 2654435761u ^ static_cast<uint32_t>(y) * 40503u;
    v ^= v >> 13;
    return 0xff000000u | (v * 2246822519u >> 8);
  };
  const Shape shapes[] = {
      {"one colour", [](int, int, int, int) { return 0xff336699u; }, true},
      {"clear", [](int, int, int, int) { return 0u; }, true},
      {"across",
       [](int x, int, int, int) { return 0xff000000u | static_cast<uint32_t>(x) * 0x020301u; },
       true},
      {"down",
       [](int, int y, int, int) { return 0xff000000u | static_cast<uint32_t>(y) * 0x010203u; },
       true},
      {"diagonal",
       [](int x, int y, int, int) {
         return 0xff000000u | static_cast<uint32_t>(x + y) * 0x010101u;
       },
       false},
      {"translucent",
       [](int x, int y, int w, int) {
         if (y % 4 == 0) return 0x00ff0000u;  // colour bits under no alpha
         return x < w / 2 ? 0u : 0x80402010u;
       },
       true},
      {"bands then noise",
       [&](int x, int y, int, int h) {
         return y < h / 2 ? 0xff202020u + static_cast<uint32_t>(y / 3) : noise(x, y);
       },
       false},
      {"noise", [&](int x, int y, int, int) { return noise(x, y); }, false},
      {"antialiased lines", nullptr, false},
  };
  const int sizes[][2] = {{1, 1}, {2, 3}, {7, 1}, {1, 9}, {33, 17}, {113, 50}};
  enum Kind { Flip, AlphaOnly, AsLeft, AsRight, ShiftRow };
  struct Poke {
    const char* name;
    Kind kind;
    int col, row;  // in the box; -1 is the column left of it
  };
  for (const Shape& shape : shapes) {
    for (const auto& size : sizes) {
      const int bw = size[0], bh = size[1], sw = bw + 7, sh = bh + 5;
      SCOPED_TRACE(::testing::Message() << shape.name << " " << bw << "x" << bh);
      const Rect box(3, 2, bw, bh);
      auto paint = [&](ImageContext& ic, const Poke* poke) {
        Context& ctx = ic.context();
        uint32_t* px = nullptr;
        int stride = 0;
        if (!shape.pixel) {
          ctx.clearRect(Rect(0, 0, sw, sh));
          ctx.setFillColor(Color::rgb(0.95, 0.9, 0.8));
          ctx.fillRect(Rect(0, 0, sw, sh / 2.0));
          ctx.setStrokeColor(Color::rgb(0.1, 0.3, 0.7, 0.6));
          ctx.setLineWidth(1.3);
          for (double from : {0.0, 5.5, 20.25}) {
            ctx.beginPath();
            ctx.moveTo(from, 0);
            ctx.lineTo(from + sw / 3.0, sh);
            ctx.strokePath();
          }
        }
        ASSERT_TRUE(ctx.devicePixels(0, 0, sw, sh, &px, &stride));
        if (shape.pixel)
          for (int y = 0; y < sh; ++y)
            for (int x = 0; x < sw; ++x)
              px[static_cast<size_t>(y) * stride + x] = shape.pixel(x - 3, y - 2, bw, bh);
        if (poke) {
          uint32_t* row = px + static_cast<size_t>(2 + poke->row) * stride + 3;
          uint32_t& p = row[poke->col];
          switch (poke->kind) {
            case Flip:
              p ^= 0x00000100u;
              break;
            case AlphaOnly:
              p ^= 0x01000000u;
              break;
            case AsLeft:
              p = row[poke->col - 1];
              break;
            case AsRight:
              p = row[poke->col + 1];
              break;
            case ShiftRow:
              std::rotate(row, row + 1, row + bw);
              break;
          }
        }
        ctx.pixelsChanged(0, 0, sw, sh);
      };
      // Translucent, so that the background shows through it.
      auto picture = [&](Context& c) {
        StateSaver saver(c);
        c.clipToRect(box);
        c.setStrokeColor(Color::rgb(0.9, 0.4, 0.1, 0.7));
        c.setLineWidth(1.5);
        c.beginPath();
        c.moveTo(3, 2);
        c.lineTo(3 + bw, 2 + bh * 0.7);
        c.strokePath();
        c.setFillColor(Color::rgb(0.1, 0.8, 0.3, 0.5));
        c.fillEllipse(Rect(3 + bw * 0.3, 2 + bh * 0.2, bw * 0.4 + 1, bh * 0.5 + 1));
      };
      auto direct = [&](const Poke* poke) {
        ImageContext d(Size(sw, sh), 1);
        paint(d, poke);
        picture(d.context());
        return d.image();
      };
      PixelCache::frameShown();
      PixelCache::frameShown();  // every other cache forgets
      const size_t bytesBefore = PixelCache::keptBytes();
      ImageContext ic(Size(sw, sh), 1);
      PixelCache cache;
      auto frame = [&](const Poke* poke) {
        paint(ic, poke);
        return cache.draw(ic.context(), box, "k", picture);
      };
      auto keep = [&] {
        for (int i = 0; i < 3 && frame(nullptr) != Outcome::Reused; ++i) {
        }
        ASSERT_EQ(frame(nullptr), Outcome::Reused);
        ASSERT_TRUE(SamePixels(ic.image(), direct(nullptr)));
      };
      keep();
      const size_t area = static_cast<size_t>(bw) * bh * 4;
      const size_t background = PixelCache::keptBytes() - bytesBefore - area;  // beside the picture
      EXPECT_LE(background, area);
      if (shape.compact && bw * bh > 1000) EXPECT_LE(background, area / 8);
      const Poke pokes[] = {
          {"first", Flip, 0, 0},
          {"last", Flip, bw - 1, bh - 1},
          {"first row's last", Flip, bw - 1, 0},
          {"second row's middle", Flip, bw / 2, std::min(1, bh - 1)},
          {"alpha only", AlphaOnly, bw / 3, bh - 1},
          {"as the left one", AsLeft, std::max(1, bw / 2), bh / 2},
          {"as the right one", AsRight, std::max(0, bw / 2 - 1), bh / 2},
          {"row shifted", ShiftRow, 0, bh / 2},
          {"outside", Flip, -1, bh / 2},
      };
      for (const Poke& poke : pokes) {
        if (poke.col >= bw || (poke.kind == AsRight && poke.col + 1 >= bw)) continue;
        SCOPED_TRACE(poke.name);
        keep();
        // Drawn again exactly when the box's background changed.
        ImageContext plain(Size(sw, sh), 1), poked(Size(sw, sh), 1);
        paint(plain, nullptr);
        paint(poked, &poke);
        uint32_t *a = nullptr, *b = nullptr;
        int strideA = 0, strideB = 0;
        ASSERT_TRUE(plain.context().devicePixels(3, 2, bw, bh, &a, &strideA));
        ASSERT_TRUE(poked.context().devicePixels(3, 2, bw, bh, &b, &strideB));
        bool changed = false;
        for (int y = 0; y < bh; ++y)
          changed |= !std::equal(a + static_cast<size_t>(y) * strideA,
                                 a + static_cast<size_t>(y) * strideA + bw,
                                 b + static_cast<size_t>(y) * strideB);
        EXPECT_EQ(frame(&poke), changed ? Outcome::Drawn : Outcome::Reused);
        EXPECT_TRUE(SamePixels(ic.image(), direct(&poke)));
      }
    }
  }
}

// Whatever happened to a cache between frames (its box resized and back, cleared, forgotten after
// a frame it did not draw in, drawn whole, clipped away, drawn without its overlay, another
// picture, background or overlay and back), every frame after is the one drawn without a cache,
// and the cache puts its frame back again within three frames.
TEST(PixelCacheTest, FramesAfterAnythingThatHappenedToTheCacheAreExact) {
  PixelCache::setVerifying(true);
  const long differing = PixelCache::differingFrames();
  ImageContext ic(Size(30, 26), 2);
  PixelCache cache;
  // Bands of a few colours under the view: its background is kept as runs.
  auto background = [](Context& ctx, int variant) {
    ctx.clearRect(Rect(0, 0, 30, 26));
    for (int band = 0; band < 6; ++band) {
      ctx.setFillColor(Color::grey(0.1 * band + 0.05 * variant, 0.6 + 0.05 * band));
      ctx.fillRect(Rect(0, band * 3.5, 30, 3.5));
    }
  };
  auto picture = [](Context& c, double width, double shift) {
    StateSaver saver(c);
    c.clipToRect(Rect(0, 0, width, 20));
    Picture(c, shift);
  };
  struct Look {
    double width = 20, shift = 0, cursor = 5;
    int variant = 0;
  };
  auto frame = [&](const Look& look) {
    Context& ctx = ic.context();
    background(ctx, look.variant);
    StateSaver saver(ctx);
    ctx.translate(4, 2);
    return cache.drawWithOverlay(
        ctx, Rect(0, 0, look.width, 20), std::to_string(look.shift),
        [&](Context& c) { picture(c, look.width, look.shift); }, std::to_string(look.cursor),
        [&](Context& c) { Overlay(c, look.cursor); });
  };
  auto direct = [&](const Look& look) {
    ImageContext d(Size(30, 26), 2);
    Context& ctx = d.context();
    background(ctx, look.variant);
    ctx.translate(4, 2);
    ctx.clipToRect(Rect(0, 0, look.width, 20));
    picture(ctx, look.width, look.shift);
    Overlay(ctx, look.cursor);
    return d.image();
  };
  auto plainDraw = [&](double shift, const Rect& clip) {
    Context& ctx = ic.context();
    background(ctx, 0);
    StateSaver saver(ctx);
    ctx.clipToRect(clip);
    ctx.translate(4, 2);
    cache.draw(ctx, Rect(0, 0, 20, 20), std::to_string(shift),
               [&](Context& c) { picture(c, 20, shift); });
  };
  Look narrow, other, otherBackground, moved;
  narrow.width = 13.5;
  other.shift = 1;
  otherBackground.variant = 1;
  moved.cursor = 9.5;
  auto times = [](int n, const std::function<void()>& what) {
    return [n, what] {
      for (int i = 0; i < n; ++i) what();
    };
  };
  const struct {
    const char* name;
    std::function<void()> between;
  } steps[] = {
      {"resized", times(3, [&] { frame(narrow); })},
      {"cleared", [&] { cache.clear(); }},
      {"forgotten", times(2, [] { PixelCache::frameShown(); })},
      {"drawn whole",
       [&] {
         Context& ctx = ic.context();
         StateSaver saver(ctx);
         ctx.translate(4, 2);
         cache.drawWhole(ctx, Rect(0, 0, 20, 20), [&](Context& c) { picture(c, 20, 0); });
       }},
      {"clipped away", times(2, [&] { plainDraw(0, Rect(28, 24, 2, 2)); })},
      {"drawn without its overlay", [&] { plainDraw(0, Rect(0, 0, 30, 26)); }},
      {"another picture without overlay", times(2, [&] { plainDraw(1, Rect(0, 0, 30, 26)); })},
      {"another picture", times(3, [&] { frame(other); })},
      {"another background", times(2, [&] { frame(otherBackground); })},
      {"the overlay moved", times(2, [&] { frame(moved); })},
  };
  const Look shown;
  for (const auto& step : steps) {
    SCOPED_TRACE(step.name);
    for (int i = 0; i < 3; ++i) frame(shown);
    ASSERT_EQ(frame(shown), Outcome::Reused);
    step.between();
    for (int i = 0; i < 3; ++i) {
      frame(shown);
      EXPECT_TRUE(SamePixels(ic.image(), direct(shown))) << i;
    }
    EXPECT_EQ(cache.lastOutcome(), Outcome::Reused);
    EXPECT_EQ(frame(moved), Outcome::Reused);  // the picture put back, the overlay drawn over it
    EXPECT_TRUE(SamePixels(ic.image(), direct(moved)));
  }
  EXPECT_EQ(PixelCache::differingFrames(), differing);
  PixelCache::setVerifying(false);
}

// The pixels a frame changed over a picture give that frame back over the picture exactly, and
// touch nothing beside the box, wherever the changes lie (a row's first or last pixel, both, every
// row, a row changed as the one above, a pixel made or left transparent) in rows of any width.
TEST(PixelChangesTest, PutOverThePictureTheyGiveTheFrameBack) {
  struct Change {
    int x, y, length;
    uint32_t to;  // 1: the picture's pixel with a bit flipped
  };
  const struct {
    const char* name;
    int w, h;
    std::vector<Change> changes;
  } cases[] = {
      {"nothing", 7, 5, {}},
      {"one pixel alone", 1, 1, {{0, 0, 1, 1}}},
      {"a row's first", 13, 4, {{0, 2, 1, 1}}},
      {"the last", 13, 4, {{12, 3, 1, 1}}},
      {"a row's first and last", 13, 4, {{0, 1, 1, 1}, {12, 1, 1, 1}}},
      {"all", 9, 3, {{0, 0, 9, 1}, {0, 1, 9, 1}, {0, 2, 9, 1}}},
      {"a column", 1, 6, {{0, 1, 1, 1}, {0, 2, 1, 1}, {0, 5, 1, 1}}},
      {"rows alike", 31, 5, {{4, 1, 6, 1}, {4, 2, 6, 1}, {4, 3, 6, 1}}},
      {"made transparent", 11, 3, {{2, 0, 3, 0u}, {10, 2, 1, 0u}}},
      {"over transparency", 11, 3, {{5, 1, 4, 0x80402010u}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int stride = c.w + 3;  // a surface wider than the box
    std::vector<uint32_t> picture(static_cast<size_t>(c.w) * c.h);
    for (size_t i = 0; i < picture.size(); ++i)
      picture[i] = i % 5 == 0 ? 0u : 0xff000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
    std::vector<uint32_t> frame(static_cast<size_t>(stride) * c.h, 0xdeadbeefu);
    for (int y = 0; y < c.h; ++y)
      std::copy_n(picture.begin() + y * c.w, c.w, frame.begin() + y * stride);
    size_t spanned = 0;
    for (const Change& ch : c.changes) {
      for (int i = 0; i < ch.length; ++i) {
        uint32_t& p = frame[static_cast<size_t>(ch.y) * stride + ch.x + i];
        p = ch.to == 1 ? p ^ 0x00010000u : ch.to;
      }
      spanned += static_cast<size_t>(ch.length);
    }
    PixelChanges changes;
    changes.keep(frame.data(), stride, picture.data(), c.w, c.h);
    EXPECT_LE(changes.bytes(), (2 * static_cast<size_t>(c.h) + c.w * c.h / 2 + spanned * 2) * 4);
    std::vector<uint32_t> to(static_cast<size_t>(stride) * c.h, 0xdeadbeefu);
    for (int y = 0; y < c.h; ++y)
      std::copy_n(picture.begin() + y * c.w, c.w, to.begin() + y * stride);
    changes.put(to.data(), stride, c.h);
    EXPECT_EQ(to, frame);
    // Forgotten, they put nothing back.
    const std::vector<uint32_t> was = to;
    changes.clear();
    EXPECT_EQ(changes.bytes(), 0u);
    changes.put(to.data(), stride, c.h);
    EXPECT_EQ(to, was);
  }
  // A small change kept after a whole frame changed gives back the memory the whole one took.
  constexpr int kW = 113, kH = 50;
  std::vector<uint32_t> picture(kW * kH, 0xff102030u), frame(kW * kH, 0xff405060u);
  PixelChanges changes;
  changes.keep(frame.data(), kW, picture.data(), kW, kH);
  EXPECT_GE(changes.bytes(), sizeof(uint32_t) * kW * kH);
  frame = picture;
  frame[kW * 20 + 7] = 0;
  changes.keep(frame.data(), kW, picture.data(), kW, kH);
  EXPECT_LE(changes.bytes(), sizeof(uint32_t) * (2 * kH + 2));
  std::vector<uint32_t> to = picture;
  changes.put(to.data(), kW, kH);
  EXPECT_EQ(to, frame);
}

}  // namespace
}  // namespace gfx
