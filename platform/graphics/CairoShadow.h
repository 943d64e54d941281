// Internal: the coverage a shadow is blurred from on a Cairo context, shared by the context's own
// shadows and KeptShadowStroke (which must make the same pixels).
#pragma once

#include <cairo.h>

#include <functional>

#include "platform/graphics/Context.h"

namespace gfx::detail {

// The blur's radius in device pixels at `scale`, and how far its coverage box reaches past the
// shape: three box passes of about half the radius spread a pixel less far than that.
struct ShadowReach {
  int radius = 0;
  int pad = 0;
};
ShadowReach ShadowReachOf(const Shadow& shadow, double scale);

// The device box a shape's shadow coverage is drawn over: the shape's user bounds on the device,
// widened by the pad, and no farther than is seen within the clip: the clip's box and the box the
// shadow's offset brings into it, widened by the pad (the coverage past that reaches no pixel of
// the clip through the blur). Null when nothing of it is seen.
Rect ShadowBox(const GraphicsState& state, const Rect& userBounds, double scale, int pad);

// A shape's coverage in an alpha group over a device box, drawn by `draw` (which paints the
// current path) with the clip reset to the box: the shadow stands an offset away from the shape
// and may show inside the clip where the shape lies outside it.
struct ShadowCoverage {
  cairo_pattern_t* mask = nullptr;  // the group: the caller destroys it
  cairo_path_t* path = nullptr;     // the current path as it was: the caller destroys it
  cairo_matrix_t toDevice{};        // the mask's matrix for painting it at the identity transform
  cairo_matrix_t shifted{};         // the same, an offset (in device pixels) away
};
ShadowCoverage DrawShadowCoverage(cairo_t* cr, const Rect& box, Size deviceOffset,
                                  const std::function<void()>& draw);

}  // namespace gfx::detail
