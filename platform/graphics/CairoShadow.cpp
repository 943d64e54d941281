#include "platform/graphics/CairoShadow.h"

#include <algorithm>
#include <cmath>

namespace gfx::detail {

ShadowReach ShadowReachOf(const Shadow& shadow, double scale) {
  // From this radius on, the first pass already averages every pixel of the largest image Cairo
  // makes down to clear, so larger ones draw the same (nothing) and need not overflow.
  constexpr double kMaxRadius = 1 << 20;
  ShadowReach r;
  r.radius = static_cast<int>(std::min(std::ceil(shadow.blur * scale / 2), kMaxRadius));
  r.pad = 3 * r.radius + 2;
  return r;
}

Rect ShadowBox(const GraphicsState& state, const Rect& userBounds, double scale, int pad) {
  const Rect shape = state.ctm.apply(userBounds).integral().inset(-pad, -pad);
  if (shape.isNull()) return shape;
  const Rect clip = state.deviceClipBounds;
  if (clip.isNull() || clip.isInfinite()) return shape;
  const Rect seen =
      clip.unionWith(clip.offset(-state.shadow.offset.width * scale,
                                 -state.shadow.offset.height * scale))
          .integral()
          .inset(-pad, -pad);
  return shape.intersection(seen);
}

ShadowCoverage DrawShadowCoverage(cairo_t* cr, const Rect& box, Size deviceOffset,
                                  const std::function<void()>& draw) {
  ShadowCoverage c;
  c.path = cairo_copy_path(cr);
  cairo_save(cr);
  cairo_matrix_t saved;
  cairo_get_matrix(cr, &saved);
  cairo_reset_clip(cr);
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  cairo_rectangle(cr, box.x(), box.y(), box.width(), box.height());
  cairo_clip(cr);
  cairo_set_matrix(cr, &saved);
  cairo_append_path(cr, c.path);
  cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  draw();
  c.mask = cairo_pop_group(cr);
  cairo_restore(cr);

  // The popped pattern maps user space of `saved`; expressed in device space, and shifted.
  cairo_matrix_t maskMatrix;
  cairo_pattern_get_matrix(c.mask, &maskMatrix);
  cairo_matrix_t deviceToUser = saved;
  cairo_matrix_invert(&deviceToUser);
  cairo_matrix_multiply(&c.toDevice, &deviceToUser, &maskMatrix);
  cairo_matrix_t shift;
  cairo_matrix_init_translate(&shift, -deviceOffset.width, -deviceOffset.height);
  cairo_matrix_multiply(&c.shifted, &shift, &c.toDevice);
  return c;
}

}  // namespace gfx::detail
