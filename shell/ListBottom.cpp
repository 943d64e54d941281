#include "shell/ListBottom.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewOrder.h"
#include "shell/WaitingBox.h"

namespace {

bool SeenView(const ui::View& view) {
  if (!view.window()) return false;
  for (const ui::View* v = &view; v; v = v->superview())
    if (v->isHidden() || v->alpha() <= 0.01) return false;
  return true;
}

void VisitSeen(const ui::View& view, const std::function<void(const ui::View&)>& visit) {
  if (view.isHidden() || view.alpha() <= 0.01) return;
  visit(view);
  for (const auto& sub : view.subviews()) VisitSeen(*sub, visit);
}

}  // namespace

std::string ListsUnderBarFailure(const ui::View& bar) {
  if (!SeenView(bar)) return {};
  const ui::View* window = bar.window();
  const gfx::Rect barRect = bar.convertRectToView(bar.bounds(), nullptr);
  std::string failure;
  VisitSeen(*window, [&](const ui::View& view) {
    if (!failure.empty()) return;
    auto* list = dynamic_cast<const ui::ScrollView*>(&view);
    if (!list || !ui::DrawnOver(bar, view)) return;
    const gfx::Rect frame = view.convertRectToView(view.bounds(), nullptr);
    if (frame.maxX() <= barRect.x() || frame.x() >= barRect.maxX()) return;
    // What moves across: a list of rows (a page that only pages sideways holds lists of its own).
    // A list that scrolls down: a view that holds still (a form, a page that only pages
    // sideways) shows what it holds where it lies, judged as that.
    const gfx::EdgeInsets inset = list->contentInset();
    const double content = list->contentSize().height;
    if (content <= view.bounds().height() - inset.top - inset.bottom + 0.5) return;
    // The end of its content, scrolled to the end.
    const double end = frame.maxY() - inset.bottom;
    if (end <= barRect.y() + 1 || frame.y() >= barRect.y()) return;
    char text[200];
    std::snprintf(text, sizeof text,
                  "a list (%s at y %.0f) ends %.0f pt under the bar at y %.0f: its last row is "
                  "cut",
                  view.describe().substr(0, 40).c_str(), frame.y(), end - barRect.y(),
                  barRect.y());
    failure = text;
  });
  return failure;
}

double ListBottomAbove(const ui::View& view) {
  double bottom = view.bounds().height();
  if (!view.window()) return bottom;
  for (const auto& bar : BarsOverScreens()) {
    if (!SeenView(*bar) || !ui::DrawnOver(*bar, view)) continue;
    const gfx::Rect r = view.convertRectFromView(bar->bounds(), bar.get());
    if (r.maxX() <= 0 || r.x() >= view.bounds().width()) continue;
    if (r.y() > 0 && r.y() < bottom) bottom = r.y();
  }
  return bottom;
}

void FitListAboveBars(ui::View& list) {
  ui::View* holder = list.superview();
  if (!holder || !list.window()) return;
  gfx::Rect frame = list.frame();
  frame.size.height = std::max(0.0, ListBottomAbove(*holder) - frame.y());
  if (frame != list.frame()) list.setFrame(frame);
}
