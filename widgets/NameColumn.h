// A security's name in a list's column, as phone lists show it: at the list's font, or a step
// smaller where the name is too long for the column; never cut at the column's edge.
#pragma once

#include <memory>

#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/ui/Label.h"
#include "widgets/CustomLabels.h"

namespace widgets {

// The smallest step a long name shrinks to: still read at a glance on a phone.
inline constexpr double kSmallestNameFont = 9;

// `label` shows one name on one line, shrinking in steps down to kSmallestNameFont.
void ShrinkLongNames(ui::Label& label);

// A row's leading column, the code over the name, each label as wide as the column (a label
// wider than the column would be cut by it): `frame` is the column in the row's content, `top`
// where the code starts in it. Title 0 is the code, title 1 the name; both drawn in `font`, the
// name shrinking as ShrinkLongNames. `showTitles` writes "代码" and "名字" until rows fill them.
std::shared_ptr<CustomLabels> MakeCodeNameColumn(const gfx::Rect& frame, double top,
                                                 const gfx::Font& font, bool showTitles);

}  // namespace widgets
