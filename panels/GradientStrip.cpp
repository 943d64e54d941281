/*
 * Draws a one-column vertical gradient at the main screen's scale and returns it as a repeating
 * pattern colour.
 */
#include "panels/GradientStrip.h"

#include "platform/graphics/CairoContext.h"
#include "platform/ui/Screen.h"

namespace panels {

gfx::Color VerticalGradient(gfx::Size size, const gfx::Color& top, const gfx::Color& bottom) {
  if (!(size.width > 0 && size.height > 0)) return gfx::Color::clear();
  // Only the height matters: a 320×480 size draws a 1×480 strip.
  const gfx::Size strip(1, size.height);
  gfx::ImageContext image(strip, ui::Screen::main().scale());
  if (!image.isValid()) return gfx::Color::clear();
  image.context().drawLinearGradient(gfx::Gradient::linear(top, bottom), {0, 0}, {0, size.height});
  return gfx::Color::pattern(image.image());
}

}  // namespace panels
