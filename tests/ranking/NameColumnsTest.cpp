// Every security name of the test market fits every list's name column at every scale the
// client draws at, measured with the real fonts as each list draws its rows: the watch list,
// the ranking lists and the market tab's lists (one name column), the search list, the
// watch-list editor and the price-alert lists. A long name shrinks a step or more but never below
// the smallest step, and nothing of it is cut at the column's edge or cut short with an ellipsis.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "alerts/MainSettings.h"
#include "alerts/PriceNotificationList.h"
#include "platform/foundation/Text.h"
#include "platform/graphics/CairoContext.h"
#include "platform/graphics/Context.h"
#include "platform/graphics/Text.h"
#include "platform/ui/Label.h"
#include "platform/ui/Renderer.h"
#include "ranking/StockSort.h"
#include "testserver/Market.h"
#include "testserver/TestServer.h"
#include "watchlist/SelfStockController.h"
#include "watchlist/Setting.h"
#include "widgets/NameColumn.h"
#include "widgets/SettingCell.h"

namespace {

// The scales the client draws at (ui::Screen).
constexpr double kClientScales[] = {1, 2};

std::vector<std::string> MarketNames() {
  const auto options = testserver::ServerOptions::Ephemeral();
  const testserver::Market market(options.seed, 20261209, 1400);
  std::vector<std::string> names;
  for (const testserver::Security& s : market.securities()) {
    const char16_t* end = std::find(s.q.name, s.q.name + 16, u'\0');
    names.push_back(foundation::utf16ToUtf8(std::u16string(s.q.name, end)));
  }
  return names;
}

// A list's row part that shows a name: the view drawn, and the label the name goes into.
struct NameRow {
  std::shared_ptr<ui::View> view;
  ui::Label* name;
};

struct ListColumn {
  const char* list;
  std::function<NameRow()> make;
};

std::vector<ListColumn> Lists() {
  return {
      {"watch list",
       [] {
         auto v = SelfStockController::makeNameColumn(46);
         return NameRow{v, v->titleLabel(1)};
       }},
      {"ranking and market tab lists",
       [] {
         auto v = StockSort::makeNameColumn(44);
         return NameRow{v, v->titleLabel(1)};
       }},
      {"search list",
       [] {
         auto v = SettingCell::create(gfx::Rect(0, 0, 320, 36));
         return NameRow{v, v->NameLabel()};
       }},
      {"watch-list editor",
       [] {
         auto v = Setting::makeRowView(true, 44);
         return NameRow{v, v->NameLabel()};
       }},
      {"price-alert stocks",
       [] {
         auto v = SettingsCell::create(gfx::Rect(0, 0, 320, MainSettings::kRowHeight));
         return NameRow{v, v->nameLabel()};
       }},
      {"price alerts received",
       [] {
         auto v =
             std::make_shared<PriceNotificationListCell>(ui::TableViewCellStyle::Default, "names");
         v->setFrame(gfx::Rect(0, 0, 320, 48));
         return NameRow{v, v->nameLabel()};
       }},
  };
}

// What went wrong drawing `name` in the row at `scale`; empty when it fits whole.
std::string Misfit(const NameRow& row, const std::string& name, double scale) {
  row.name->setText(name);
  const gfx::Rect bounds = row.view->bounds();
  const gfx::Rect label = row.name->convertRectToView(row.name->bounds(), row.view.get());
  // The label itself lies inside the row part that clips it.
  if (label.minX() < bounds.minX() || label.maxX() > bounds.maxX())
    return "its label reaches past the column";
  const double width = row.name->bounds().width();
  const gfx::TextStyle style = row.name->textStyle();
  const double size = gfx::fittingFontSize(name, style, width);
  if (size < widgets::kSmallestNameFont) return "shrinks below the smallest step";
  if (gfx::measureText(name, style.font.withSize(size)).width > width)
    return "too wide even at " + std::to_string(size) + " pt";
  gfx::ImageContext image(bounds.size, scale);
  gfx::DrawnTextCollector collector;
  ui::Renderer::drawTree(*row.view, image.context());
  int drawn = 0;
  const gfx::Rect column(0, 0, bounds.width() * scale, bounds.height() * scale);
  const gfx::Rect own(label.x() * scale, label.y() * scale, label.width() * scale,
                      label.height() * scale);
  for (const gfx::DrawnText& t : collector.drawn()) {
    if (t.image || t.text != name) continue;
    ++drawn;
    for (const gfx::Rect& line : t.lines) {
      if (line.minX() < column.minX() || line.maxX() > column.maxX() || line.minX() < own.minX() ||
          line.maxX() > own.maxX())
        return "drawn " + std::to_string(line.width()) + " px wide from x " +
               std::to_string(line.minX()) + " in a label of " + std::to_string(own.width()) +
               " px";
      if (!t.clip.isNull() && (line.minX() < t.clip.minX() || line.maxX() > t.clip.maxX()))
        return "cut by its clip";
    }
  }
  return drawn == 1 ? std::string() : "drawn " + std::to_string(drawn) + " times";
}

TEST(NameColumns, EveryNameOfTheMarketFitsEveryListAtEveryScale) {
  const std::vector<std::string> names = MarketNames();
  ASSERT_GT(names.size(), 100u);
  // The market's longest names are what the columns are measured against.
  ASSERT_NE(std::find(names.begin(), names.end(), "五年国债1603"), names.end());
  for (const ListColumn& list : Lists()) {
    const NameRow row = list.make();
    ASSERT_NE(row.name, nullptr) << list.list;
    int misfits = 0;
    for (double scale : kClientScales) {
      for (const std::string& name : names) {
        const std::string why = Misfit(row, name, scale);
        if (why.empty()) continue;
        if (++misfits <= 5)
          ADD_FAILURE() << list.list << " at scale " << scale << ": '" << name << "' " << why;
      }
    }
    EXPECT_EQ(misfits, 0) << list.list;
  }
}

// The step down is kept for names that need it: a short name keeps the list's font, and a name
// too long for any step shows at the smallest (the check above would then name it).
TEST(NameColumns, OnlyALongNameShrinks) {
  const NameRow row{SelfStockController::makeNameColumn(46), nullptr};
  ui::Label* name = static_cast<CustomLabels*>(row.view.get())->titleLabel(1);
  ASSERT_NE(name, nullptr);
  const double width = name->bounds().width();
  const gfx::TextStyle style = name->textStyle();
  EXPECT_EQ(gfx::fittingFontSize("浦发银行", style, width), name->font().pointSize());
  const double longSize = gfx::fittingFontSize("五年国债1603", style, width);
  EXPECT_LT(longSize, name->font().pointSize());
  EXPECT_GE(longSize, widgets::kSmallestNameFont);
  EXPECT_EQ(gfx::fittingFontSize("一二三四五六七八九十一二三四五六", style, width),
            widgets::kSmallestNameFont);
}

}  // namespace
