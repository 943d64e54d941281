#include "platform/graphics/KeptShadowStroke.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/graphics/CairoContext.h"
#include "platform/graphics/CairoShadow.h"

namespace gfx {

void KeptShadowStroke::clear() {
  radius_ = -1;
  coverage_ = {};
  blurred_ = {};
  scratch_ = {};
}

bool KeptShadowStroke::stroke(Context& ctx) {
  auto* cairoContext = dynamic_cast<CairoContext*>(&ctx);
  const GraphicsState& s = ctx.state();
  const Color& colour = s.strokeColor;
  const Shadow& sh = s.shadow;
  if (!cairoContext || !sh.isVisible() || colour.isPattern() || colour.a() != 1 || s.alpha != 1 ||
      s.blendMode != BlendMode::Normal)
    return false;
  cairo_t* cr = cairoContext->cairo();
  const double scale = cairoContext->baseScale();

  // The shadow's box as the context's own stroke makes it: the path's extents, widened by how far
  // a stroke reaches past its path (its miters, a square cap's corner) and by the blur's reach,
  // and no farther than is seen within the clip.
  double x0, y0, x1, y1;
  cairo_path_extents(cr, &x0, &y0, &x1, &y1);
  const double stretch = std::max(s.lineJoin == LineJoin::Miter ? s.miterLimit : 1.0,
                                  s.lineCap == LineCap::Square ? std::sqrt(2.0) : 1.0);
  const double reach = s.lineWidth / 2 * stretch;
  const Rect bounds = Rect(x0, y0, x1 - x0, y1 - y0).inset(-reach, -reach);
  const detail::ShadowReach blur = detail::ShadowReachOf(sh, scale);
  const int radius = blur.radius;
  const Rect box = detail::ShadowBox(s, bounds, scale, blur.pad);
  if (box.isNull()) return false;

  // The line's coverage in an alpha group over the box.
  const detail::ShadowCoverage coverage = detail::DrawShadowCoverage(
      cr, box, Size(sh.offset.width * scale, sh.offset.height * scale), [&] {
        cairo_set_source_rgba(cr, colour.r(), colour.g(), colour.b(), 1);
        cairo_stroke_preserve(cr);
      });
  cairo_pattern_t* mask = coverage.mask;
  cairo_path_t* path = coverage.path;
  const cairo_matrix_t& toDevice = coverage.toDevice;
  const cairo_matrix_t& shifted = coverage.shifted;

  cairo_surface_t* surface = nullptr;
  const bool image = cairo_pattern_get_surface(mask, &surface) == CAIRO_STATUS_SUCCESS &&
                     cairo_surface_get_type(surface) == CAIRO_SURFACE_TYPE_IMAGE;
  const cairo_format_t format =
      image ? cairo_image_surface_get_format(surface) : CAIRO_FORMAT_INVALID;
  cairo_pattern_t* soft = nullptr;
  blurredRows_ = 0;
  if (radius > 0 && (format == CAIRO_FORMAT_A8 || format == CAIRO_FORMAT_ARGB32)) {
    cairo_surface_flush(surface);
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    double ox, oy;
    cairo_surface_get_device_offset(surface, &ox, &oy);
    const int place[4] = {static_cast<int>(ox), static_cast<int>(oy), width, height};
    // Three box passes come close to a Gaussian of the blur's size.
    const int half = radius / 2;
    const int radii[3] = {std::max(1, half + radius % 2), std::max(1, half), std::max(1, half)};
    const int spread = radii[0] + radii[1] + radii[2];
    const size_t bytes = static_cast<size_t>(stride) * height;
    const int channels = format == CAIRO_FORMAT_A8 ? 1 : 4;
    // Only an alpha coverage (what an alpha group is on an image surface) is kept.
    const bool keeps = channels == 1;
    const bool kept = keeps && radius == radius_ && stride == stride_ &&
                      std::equal(place, place + 4, box_) && coverage_.size() == bytes &&
                      blurred_.size() == bytes;
    if (kept) {
      // Where the coverage changed: a blurred pixel takes its value from the coverage within the
      // passes' spread of it, so only those within the spread of a change are blurred again.
      // Blurred from a part reaching twice the spread around the change, they come out as from
      // the whole (past the box's edges the coverage counts as clear either way).
      int top = height, bottom = -1, left = width, right = -1;
      for (int row = 0; row < height; ++row) {
        const uint8_t* now = data + static_cast<size_t>(row) * stride;
        const uint8_t* was = coverage_.data() + static_cast<size_t>(row) * stride;
        if (std::memcmp(now, was, static_cast<size_t>(width)) == 0) continue;
        top = std::min(top, row);
        bottom = row;
        int i = 0;
        while (now[i] == was[i]) ++i;
        int j = width - 1;
        while (now[j] == was[j]) --j;
        left = std::min(left, i);
        right = std::max(right, j);
      }
      if (bottom >= 0) {
        const int r0 = std::max(0, top - 2 * spread),
                  r1 = std::min(height, bottom + 1 + 2 * spread);
        const int c0 = std::max(0, left - 2 * spread), c1 = std::min(width, right + 1 + 2 * spread);
        scratch_.resize(bytes);
        const size_t at = static_cast<size_t>(r0) * stride + static_cast<size_t>(c0);
        detail::boxBlur(data + at, scratch_.data() + at, c1 - c0, r1 - r0, stride, 1, radii,
                        buffers_);
        const int i0 = std::max(0, top - spread), i1 = std::min(height, bottom + 1 + spread);
        const int k0 = std::max(0, left - spread), k1 = std::min(width, right + 1 + spread);
        for (int row = i0; row < i1; ++row) {
          const size_t from = static_cast<size_t>(row) * stride + static_cast<size_t>(k0);
          std::memcpy(blurred_.data() + from, scratch_.data() + from, static_cast<size_t>(k1 - k0));
          std::memcpy(coverage_.data() + static_cast<size_t>(row) * stride,
                      data + static_cast<size_t>(row) * stride, static_cast<size_t>(width));
        }
        blurredRows_ = r1 - r0;
      }
    } else {
      blurred_.resize(bytes);
      detail::boxBlur(data, blurred_.data(), width, height, stride, channels, radii, buffers_);
      if (keeps) {
        coverage_.assign(data, data + bytes);
      } else {
        coverage_.clear();
      }
      std::copy(place, place + 4, box_);
      stride_ = stride;
      radius_ = radius;
      blurredRows_ = height;
    }
    cairo_surface_t* copy =
        cairo_image_surface_create_for_data(blurred_.data(), format, width, height, stride);
    double x, y;
    cairo_surface_set_device_offset(copy, ox, oy);
    cairo_surface_get_device_scale(surface, &x, &y);
    cairo_surface_set_device_scale(copy, x, y);
    soft = cairo_pattern_create_for_surface(copy);
    cairo_surface_destroy(copy);
  } else {
    clear();
  }

  // The shadow: the (blurred) coverage in the shadow's colour, an offset away.
  cairo_save(cr);
  cairo_new_path(cr);
  cairo_pattern_t* shadow = soft ? soft : mask;
  cairo_identity_matrix(cr);
  cairo_pattern_set_matrix(shadow, &shifted);
  cairo_set_source_rgba(cr, sh.color.r(), sh.color.g(), sh.color.b(), sh.color.a());
  cairo_mask(cr, shadow);
  cairo_restore(cr);
  if (soft) cairo_pattern_destroy(soft);

  // The line itself through its coverage (the same pixels as stroked straight).
  cairo_new_path(cr);
  cairo_append_path(cr, path);
  cairo_path_destroy(path);
  if (image) {
    cairo_pattern_set_matrix(mask, &toDevice);
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_rgb(cr, colour.r(), colour.g(), colour.b());
    cairo_mask(cr, mask);
    cairo_restore(cr);
  } else {
    cairo_set_source_rgba(cr, colour.r(), colour.g(), colour.b(), 1);
    cairo_stroke_preserve(cr);
  }
  cairo_pattern_destroy(mask);
  cairo_new_path(cr);
  return true;
}

}  // namespace gfx
