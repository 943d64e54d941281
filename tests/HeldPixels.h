// The bytes of pixels a view and everything in it hold (pattern backgrounds and pictures, hidden
// views too): what tests of a screen's kept memory bound.
#pragma once

#include <cstddef>
#include <set>

#include "platform/graphics/Color.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

namespace heldpixels {

inline size_t ImageBytes(const gfx::Image& image) {
  return static_cast<size_t>(image.pixelWidth()) * static_cast<size_t>(image.pixelHeight()) * 4;
}

// Each picture counted once, however many views share it.
inline size_t HeldPixelBytes(const ui::View& view, std::set<const void*>& seen) {
  size_t sum = 0;
  auto add = [&](const gfx::Image& image) {
    if (!image.isEmpty() && seen.insert(image.cairoSurface()).second) sum += ImageBytes(image);
  };
  const gfx::Color background = view.backgroundColor();
  if (const auto& pattern = background.patternImage()) add(*pattern);
  if (const auto* image = dynamic_cast<const ui::ImageView*>(&view)) add(image->image());
  for (const auto& sub : view.subviews()) sum += HeldPixelBytes(*sub, seen);
  return sum;
}

inline size_t HeldPixelBytes(const ui::View& view) {
  std::set<const void*> seen;
  return HeldPixelBytes(view, seen);
}

}  // namespace heldpixels
