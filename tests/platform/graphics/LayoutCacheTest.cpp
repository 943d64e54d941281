// The text layout cache keeps what the screens draw lately and no more: the texts of a frame are
// laid out once however often it is drawn, and visiting screen after screen (each with texts of
// its own) never takes it past its bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/graphics/PangoSupport.h"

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
