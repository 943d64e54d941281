// A line stroked with a soft shadow, again and again as its last points move (a chart's newest
// minute): the line's coverage and its blurred copy are kept, and a stroke whose coverage
// changed only in places blurs only around those places again. The pixels are those of
// Context::strokePath with the same state.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/graphics/Blur.h"
#include "platform/graphics/Context.h"

namespace gfx {

class KeptShadowStroke {
 public:
  // Strokes the current path with the state's shadow, pixel for pixel as ctx.strokePath() would,
  // when ctx draws with Cairo and the stroke is one opaque plain colour with a shadow, in normal
  // blending and an opaque state; otherwise draws nothing, keeps the path and returns false.
  bool stroke(Context& ctx);
  // Forgets the kept coverage.
  void clear();
  // Rows blurred by the last stroke (a whole blur: every row of the shadow's box).
  int lastBlurredRows() const { return blurredRows_; }

 private:
  // The coverage's box on the device, its row stride, and the blur that made the kept copy.
  int box_[4] = {};
  int stride_ = 0;
  int radius_ = -1;
  std::vector<uint8_t> coverage_, blurred_, scratch_;
  detail::BlurBuffers buffers_;
  int blurredRows_ = 0;
};

}  // namespace gfx
