/*
 * Decides which of two views is drawn later by listing each view's chain of superviews up to its
 * root, then comparing the two branches just below their nearest shared ancestor.
 */
#include "platform/ui/ViewOrder.h"

#include <algorithm>
#include <vector>

#include "platform/ui/View.h"

namespace ui {

bool DrawnOver(const View& over, const View& under) {
  std::vector<const View*> a, b;
  for (const View* v = &over; v; v = v->superview()) a.push_back(v);
  for (const View* v = &under; v; v = v->superview()) b.push_back(v);
  if (a.back() != b.back()) return false;
  size_t i = a.size(), j = b.size();
  // Strips the shared top of both chains. Afterwards a[i] is the nearest common ancestor, and a[i
  // - 1] and b[j - 1] are its children leading to each view.
  while (i > 0 && j > 0 && a[i - 1] == b[j - 1]) {
    --i;
    --j;
  }
  if (i == 0) return false;  // `over` holds `under` (or is it)
  if (j == 0) return true;   // `over` lies inside `under`
  const auto& order = a[i]->subviews();
  auto at = [&](const View* v) {
    return std::find_if(order.begin(), order.end(), [v](const auto& s) { return s.get() == v; });
  };
  return at(a[i - 1]) > at(b[j - 1]);
}

}  // namespace ui
