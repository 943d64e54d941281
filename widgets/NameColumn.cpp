#include "widgets/NameColumn.h"

#include <algorithm>

namespace widgets {

void ShrinkLongNames(ui::Label& label) {
  label.setNumberOfLines(1);
  label.setAdjustsFontSizeToFitWidth(true);
  label.setMinimumFontSize(std::min(kSmallestNameFont, label.font().pointSize()));
}

std::shared_ptr<CustomLabels> MakeCodeNameColumn(const gfx::Rect& frame, double top,
                                                 const gfx::Font& font, bool showTitles) {
  // The titles are stacked by the class-wide orientation (any but side by side), which other
  // rows of the same list set to side by side: put back as it was.
  constexpr int kStacked = CustomLabels::kSideBySide - 1;
  const int orientation = CustomLabels::getCustomLabelsOrientation();
  CustomLabels::customLabelsOrientation(kStacked);
  auto labels = CustomLabels::create(frame, top, gfx::Size(frame.width(), 20), showTitles, 0,
                                     {"代码", "名字"});
  CustomLabels::customLabelsOrientation(orientation);
  labels->updateTitleFontWithIndex({0, 1}, 2, {font, font});
  if (ui::Label* name = labels->titleLabel(1)) ShrinkLongNames(*name);
  labels->setDrawBackground(false);
  labels->setUserInteractionEnabled(false);
  labels->setBackgroundColor(gfx::Color::clear());
  return labels;
}

}  // namespace widgets
