#include "shell/ListBottom.h"

#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "shell/WaitingBox.h"

namespace {

// `over` comes later than `under` in their nearest common ancestor's order (or inside it).
bool BarDrawnOver(const ui::View& over, const ui::View& under) {
  std::vector<const ui::View*> a, b;
  for (const ui::View* v = &over; v; v = v->superview()) a.push_back(v);
  for (const ui::View* v = &under; v; v = v->superview()) b.push_back(v);
  if (a.back() != b.back()) return false;
  size_t i = a.size(), j = b.size();
  while (i > 0 && j > 0 && a[i - 1] == b[j - 1]) {
    --i;
    --j;
  }
  if (i == 0 || j == 0) return false;  // one holds the other
  const auto& order = a[i]->subviews();
  auto at = [&](const ui::View* v) {
    return std::find_if(order.begin(), order.end(), [v](const auto& s) { return s.get() == v; });
  };
  return at(a[i - 1]) > at(b[j - 1]);
}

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
    if (!list || !BarDrawnOver(bar, view)) return;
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
    if (!SeenView(*bar) || !BarDrawnOver(*bar, view)) continue;
    const gfx::Rect r = view.convertRectFromView(bar->bounds(), bar.get());
    if (r.maxX() <= 0 || r.x() >= view.bounds().width()) continue;
    if (r.y() > 0 && r.y() < bottom) bottom = r.y();
  }
  return bottom;
}
