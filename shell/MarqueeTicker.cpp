#include "shell/MarqueeTicker.h"

#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Object.h"
#include "shell/ListBottom.h"
#include "shell/WaitingBox.h"

std::string TickerPlaceFailure(const gfx::Rect& place, const gfx::Rect& frame) {
  if (frame == place) return {};
  return foundation::format("the index ticker stands at (%g, %g, %g x %g), its place is (%g, %g, "
                            "%g x %g)",
                            frame.x(), frame.y(), frame.width(), frame.height(), place.x(),
                            place.y(), place.width(), place.height());
}

std::shared_ptr<MarqueeViewRole> CreateMarqueeView(const gfx::Rect& frame) {
  auto view = ui::ClassRegistry::shared().create<ui::View>(kMarqueeViewClassName);
  auto bar = std::dynamic_pointer_cast<MarqueeViewRole>(view);
  if (!bar) {
    foundation::logError("!!!!!!!CreateMarqueeView: no ticker class \"%s\"", kMarqueeViewClassName);
    return nullptr;
  }
  view->setFrame(frame);
  // Shown, it lies over the screens' bottom: their waiting boxes keep above it.
  AddBarOverScreens(view);
  // The bar keeps its place above the tab bar on every screen it shows on, from their first
  // frame on.
  ui::addScreenInvariant(*view, "index ticker", [weak = std::weak_ptr<ui::View>(view), frame] {
    auto shown = weak.lock();
    return shown ? TickerPlaceFailure(frame, shown->frame()) : std::string();
  });
  // A list under it ends above it: scrolled to its end, its last row stands whole.
  ui::addScreenInvariant(*view, "lists above the ticker", [weak = std::weak_ptr<ui::View>(view)] {
    auto shown = weak.lock();
    return shown ? ListsUnderBarFailure(*shown) : std::string();
  });
  return bar;
}

void RaiseTickerOverScreens(ui::View& window, const std::shared_ptr<ui::View>& ticker,
                            const ui::View* screens) {
  if (!ticker) return;
  if (screens && screens != ticker.get() && screens->superview() == &window) {
    window.insertSubviewAbove(ticker, screens);
    return;
  }
  if (ticker->superview() != &window) window.addSubview(ticker);
  window.bringSubviewToFront(ticker.get());
}
