/*
 * Makes waiting boxes by their registered class name and keeps one list of bars laid over the
 * screens, held weakly so a destroyed bar drops out; adding prunes and skips duplicates, reading
 * returns the live ones.
 */
#include "shell/WaitingBox.h"

#include <algorithm>

#include "platform/foundation/Log.h"
#include "platform/ui/Object.h"

std::shared_ptr<WaitingBoxRole> CreateWaitingBox(const gfx::Rect& frame) {
  auto view = ui::ClassRegistry::shared().create<ui::View>(kWaitingBoxClassName);
  // The registry yields a plain view; when the registered class is not also a WaitingBoxRole, the
  // cast gives null and so does this function.
  auto box = std::dynamic_pointer_cast<WaitingBoxRole>(view);
  if (!box) {
    foundation::logError("!!!!!!!CreateWaitingBox: no waiting box class \"%s\"",
                         kWaitingBoxClassName);
    return nullptr;
  }
  view->setFrame(frame);
  return box;
}

namespace {

std::vector<std::weak_ptr<ui::View>>& BarsList() {
  static std::vector<std::weak_ptr<ui::View>> bars;
  return bars;
}

}  // namespace

void AddBarOverScreens(const std::shared_ptr<ui::View>& bar) {
  if (!bar) return;
  auto& bars = BarsList();
  // Pruning on each add keeps the list from growing with bars already gone.
  std::erase_if(bars, [](const std::weak_ptr<ui::View>& b) { return b.expired(); });
  const bool known = std::any_of(bars.begin(), bars.end(),
                                 [&](const std::weak_ptr<ui::View>& b) { return b.lock() == bar; });
  if (!known) bars.push_back(bar);
}

std::vector<std::shared_ptr<ui::View>> BarsOverScreens() {
  std::vector<std::shared_ptr<ui::View>> alive;
  for (const auto& b : BarsList())
    if (auto bar = b.lock()) alive.push_back(std::move(bar));
  return alive;
}
