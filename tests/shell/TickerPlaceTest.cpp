// The index ticker's invariant: it fails while the bar stands anywhere but its place.
#include <gtest/gtest.h>

#include "shell/MarqueeTicker.h"

namespace {

TEST(TickerPlaceTest, TheTickerStandsAtItsPlace) {
  const gfx::Rect place(0, 408, 320, 28);
  EXPECT_EQ(TickerPlaceFailure(place, place), "");
  EXPECT_EQ(TickerPlaceFailure(place, gfx::Rect(0, 418, 320, 28)),
            "the index ticker stands at (0, 418, 320 x 28), its place is (0, 408, 320 x 28)");
  EXPECT_NE(TickerPlaceFailure(place, gfx::Rect(0, 408, 320, 18)), "");
}

}  // namespace
