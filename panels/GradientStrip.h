// A vertical gradient as a view's background colour.
#pragma once

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

namespace panels {

// `top` at the top of a view of `size`, `bottom` at its foot: a pattern one point wide that the
// fill repeats across the view. Every column of a vertical gradient is the same, so the strip
// draws the very pixels an image of the whole view would, for a width's fraction of its memory
// (a page kept off screen holds its background too). Clear when the size is empty.
gfx::Color VerticalGradient(gfx::Size size, const gfx::Color& top, const gfx::Color& bottom);

}  // namespace panels
