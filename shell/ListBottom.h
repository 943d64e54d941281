// Lists end above the bars the shell lays over the screens (the index ticker, the tab strip):
// a list scrolled to its end shows its last row whole. The ticker declares it of the screens
// under it (the invariant "lists above the ticker"), and a screen sizes its list with
// ListBottomAbove.
#pragma once

#include <string>

namespace ui {
class View;
}

// The failure of the lists drawn under `bar` (empty when each ends above it): a scroll view that
// scrolls down and whose end, scrolled to it, lies more than a point under the bar's top.
std::string ListsUnderBarFailure(const ui::View& bar);

// The bottom, in `view`'s coordinates, above every bar over the screens that is seen and drawn
// over `view` (the view's height when none reaches into it). A list ends there.
double ListBottomAbove(const ui::View& view);

// Fits `list` to end at ListBottomAbove of the view holding it, its top where it is: a screen
// calls it as it appears (and as the bars over it come and go), when those bars are in place.
// Nothing changes while the list is in no window (the bars' place is not known yet).
void FitListAboveBars(ui::View& list);
