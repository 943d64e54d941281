// The order views are drawn in: a view is drawn after the views before it among its siblings
// and after the view holding it.
#pragma once

namespace ui {

class View;

// `over` is drawn after `under`, so over it where they meet: `over` lies inside `under`, or
// beneath their nearest common ancestor `over`'s branch comes later than `under`'s. False for a
// view holding the other, for views of different windows or trees, and for a view and itself.
bool DrawnOver(const View& over, const View& under);

}  // namespace ui
