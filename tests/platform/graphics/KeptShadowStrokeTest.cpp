// A line with a soft shadow stroked again and again as its last points move, its blur kept and
// worked out again only around the changed coverage: every stroke must give the pixels of the
// context's own stroke of the same path, to the last one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/KeptShadowStroke.h"

namespace {

using gfx::Color;
using gfx::Context;
using gfx::ImageContext;
using gfx::Size;

struct Case {
  const char* name;
  double scale;
  double blur;
  int points;
  int shape;  // 0 a walk, 1 a full swing every point, 2 spikes anywhere
};

long Differences(const gfx::Image& a, const gfx::Image& b) {
  return a.differingPixels(b);
}

// A background of every colour, so that a wrong coverage shows in the blend.
void Background(Context& ctx, const Size& size) {
  for (int band = 0; band < 12; ++band) {
    ctx.setFillColor(Color::rgb255(20 * band, 255 - 17 * band, 90 + 13 * band, 0.4 + band * 0.05));
    ctx.fillRect(gfx::Rect(0, size.height * band / 12, size.width, size.height / 12 + 1));
  }
}

TEST(KeptShadowStroke, MovedEndsGiveTheContextsOwnStroke) {
  const Case cases[] = {
      {"walk at 1", 1, 1, 241, 0},
      {"walk at 2", 2, 1, 241, 0},
      {"long walk at 2", 2, 1, 1450, 0},
      {"swings at 2", 2, 1, 241, 1},
      {"long swings at 2", 2, 1, 1450, 1},
      {"spikes, a wide blur", 2, 4, 241, 2},
      {"spikes, a tiny blur", 1, 0.5, 241, 2},
  };
  const Size size(320, 200);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(static_cast<unsigned>(c.points + c.shape * 7 + c.scale * 3));
    auto uniform = [&](int lo, int hi) { return lo + static_cast<int>(rng() % (hi - lo + 1)); };
    std::vector<double> ys(static_cast<size_t>(c.points));
    double y = 100;
    for (int i = 0; i < c.points; ++i) {
      if (c.shape == 0) y = std::clamp(y + uniform(-3, 3), 30.0, 170.0);
      if (c.shape == 1) y = i % 2 ? 25 + uniform(0, 5) : 175 - uniform(0, 5);
      if (c.shape == 2) y = uniform(0, 9) == 0 ? uniform(20, 180) : 100;
      ys[static_cast<size_t>(i)] = y + 0.25;
    }
    gfx::KeptShadowStroke kept;
    ImageContext mine(size, c.scale);
    int partial = 0;
    int count = c.points * 2 / 3;
    for (int frame = 0; frame < 24; ++frame) {
      // Mostly the newest point moves; now and then a point is added, or it leaves the range
      // (the shadow's box grows).
      const int what = uniform(0, 9);
      if (what == 0 && count < c.points) ++count;
      double& last = ys[static_cast<size_t>(count - 1)];
      last = what == 1 ? (uniform(0, 1) ? 5 : 195) : uniform(20, 180) + 0.5;
      auto path = [&](Context& ctx) {
        Background(ctx, size);
        ctx.setLineWidth(1);
        ctx.setStrokeColor(Color::rgb255(238, 227, 217));
        ctx.setShadow(Size(2, -1), c.blur, Color::black());
        ctx.beginPath();
        for (int i = 0; i < count; ++i) {
          const double x = 10 + 300.0 * i / (c.points - 1);
          if (i == 0) {
            ctx.moveTo(x, ys[0]);
          } else {
            ctx.lineTo(x, ys[static_cast<size_t>(i)]);
          }
        }
      };
      ImageContext plain(size, c.scale);
      path(plain.context());
      plain.context().strokePath();
      Context& ctx = mine.context();
      ctx.clearRect(gfx::Rect(0, 0, size.width, size.height));
      {
        gfx::StateSaver saver(ctx);
        path(ctx);
        ASSERT_TRUE(kept.stroke(ctx));
      }
      ASSERT_EQ(Differences(mine.image(), plain.image()), 0) << "frame " << frame;
      partial += kept.lastBlurredRows() < static_cast<int>(size.height * c.scale);
    }
    // Most strokes blurred only around their change.
    EXPECT_GT(partial, 12);
  }
}

// Under a clip only the coverage the clip can show is drawn and blurred: the clip's own box and
// the one the shadow's offset brings into it, widened by the blur's reach. Inside the clip the
// pixels are the whole stroke's, the context's own stroke under the clip gives the same, and a
// strip of rows blurs no more rows than it shows and the blur reaches.
TEST(KeptShadowStroke, UnderAClipOnlyWhatTheClipShowsIsBlurred) {
  struct ClipCase {
    const char* name;
    gfx::Rect clip;  // points, on device pixels at scale 2
    Size offset;
    double blur;
  };
  const ClipCase cases[] = {
      {"a strip of rows", gfx::Rect(0, 80, 320, 20), Size(2, -1), 1},
      {"the newest columns", gfx::Rect(290.5, 0, 29.5, 200), Size(2, -1), 1},
      {"a wide blur, a far offset", gfx::Rect(100, 60, 40.5, 30), Size(12, 9), 4},
      {"only the shadow is seen", gfx::Rect(0, 196, 320, 4), Size(0, 8), 2},
  };
  const Size size(320, 200);
  const double scale = 2;
  for (const ClipCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto path = [&](Context& ctx) {
      Background(ctx, size);
      ctx.setLineWidth(1);
      ctx.setStrokeColor(Color::rgb255(238, 227, 217));
      ctx.setShadow(c.offset, c.blur, Color::black());
      ctx.beginPath();
      for (int i = 0; i < 241; ++i) {
        const double x = 10 + 300.0 * i / 240, y = 20 + (i * 37) % 160 + 0.25;
        if (i == 0) {
          ctx.moveTo(x, y);
        } else {
          ctx.lineTo(x, y);
        }
      }
    };
    ImageContext whole(size, scale);
    path(whole.context());
    whole.context().strokePath();
    ImageContext plain(size, scale);
    plain.context().clipToRect(c.clip);
    path(plain.context());
    plain.context().strokePath();
    ImageContext mine(size, scale);
    gfx::KeptShadowStroke kept;
    mine.context().clipToRect(c.clip);
    path(mine.context());
    ASSERT_TRUE(kept.stroke(mine.context()));
    EXPECT_EQ(Differences(mine.image(), plain.image()), 0);
    const gfx::Image a = mine.image(), b = whole.image();
    long inside = 0;
    for (int y = static_cast<int>(c.clip.minY() * scale); y < c.clip.maxY() * scale; ++y)
      for (int x = static_cast<int>(c.clip.minX() * scale); x < c.clip.maxX() * scale; ++x)
        inside += a.pixelArgb(x, y) != b.pixelArgb(x, y);
    EXPECT_EQ(inside, 0);
    const int reach = 3 * static_cast<int>(std::ceil(c.blur * scale / 2)) + 2;
    EXPECT_LE(kept.lastBlurredRows(),
              (c.clip.height() + std::fabs(c.offset.height)) * scale + 2 * reach + 1);
  }
}

TEST(KeptShadowStroke, LeavesWhatItDoesNotDrawToTheContext) {
  // No shadow; a translucent colour: nothing drawn, the path left for the context's own stroke.
  for (double alpha : {1.0, 0.5}) {
    SCOPED_TRACE(alpha);
    auto path = [&](Context& ctx) {
      ctx.setStrokeColor(Color::rgb255(10, 20, 30, alpha));
      if (alpha < 1) ctx.setShadow(Size(1, 1), 1, Color::black());
      ctx.beginPath();
      ctx.moveTo(1, 1);
      ctx.lineTo(18, 12);
    };
    gfx::KeptShadowStroke kept;
    ImageContext mine(Size(20, 20));
    path(mine.context());
    EXPECT_FALSE(kept.stroke(mine.context()));
    EXPECT_EQ(mine.image().pixelArgb(9, 6), 0u);
    mine.context().strokePath();
    ImageContext plain(Size(20, 20));
    path(plain.context());
    plain.context().strokePath();
    EXPECT_EQ(Differences(mine.image(), plain.image()), 0);
  }
}

}  // namespace
