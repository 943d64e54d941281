// What a watch-list row shows of its record, and the checks the screen's invariants make: a
// row's 最新, 涨跌 and 涨幅 agree (whatever mix of answers the quote cache merged), and a page
// count names a page of the pages there are.
#include <gtest/gtest.h>

#include <string>

#include "core/QuoteFormat.h"
#include "core/StockData.h"
#include "core/ValueMath.h"
#include "watchlist/RowFigures.h"
#include "watchlist/SelfStockController.h"

namespace {

tagLocalStockData Quote(int32_t yesterday, int32_t now, int32_t zd, int32_t zf) {
  tagLocalStockData q = MakeEmptyStockData();
  q.pricedot = 2;
  q.yesterday = yesterday;
  q.now = now;
  q.zd = zd;
  q.zf = zf;
  return q;
}

struct RowCase {
  const char* name;
  tagLocalStockData record;
  int32_t shownZf;
};

class CoherentRowTest : public ::testing::TestWithParam<RowCase> {};

// The percentage shown is that of the record's change and close; the server's own stands where
// it agrees (its rounding), and a record without a close or change keeps what it holds.
TEST_P(CoherentRowTest, ThePercentageShownIsOfTheRowsChangeAndClose) {
  const RowCase& c = GetParam();
  const tagLocalStockData row = figures::CoherentRow(c.record);
  EXPECT_EQ(row.zf, c.shownZf);
  EXPECT_EQ(row.zd, c.record.zd);
  EXPECT_EQ(row.now, c.record.now);
  // What the row then shows agrees with itself.
  EXPECT_EQ(figures::RowTextsDisagree(FormatPriceString(row.now, 8, 2, row.now),
                                      FormatPriceString(row.zd, 8, 2, row.now),
                                      FormatPercentString(row.zf, row.now)),
            "");
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CoherentRowTest,
    ::testing::Values(
        RowCase{"Agrees", Quote(232700, 232300, -400, -17), -17},
        // Today's change beside yesterday's percentage (the repro's "23.23 ▼ -0.04 2.11%").
        RowCase{"StalePercentage", Quote(232700, 232300, -400, 211), -17},
        RowCase{"ServerRoundingStands", Quote(300000, 300100, 100, 3), 3},
        RowCase{"ServerRoundingAtHalfStands", Quote(400000, 400100, 100, 3), 3},
        // A hundredth of a percent off beside a large price is another change than the row's.
        RowCase{"OffByAHundredthOfALargePrice", Quote(294632000, 295154000, 522000, 17), 18},
        RowCase{"MarkedPercentage", Quote(100000, 101000, 1000, vmath::kEmpty32), 100},
        // Without a close, the close its price and change give.
        RowCase{"NoClose", Quote(0, 101000, 1000, 211), 100},
        RowCase{"NoCloseNoPrice", Quote(0, 0, 1000, 211), 211},
        RowCase{"MarkedChange", Quote(100000, 101000, vmath::kEmpty32, 211), 211},
        RowCase{"LimitDown", Quote(100000, 90000, -10000, 0), -1000}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return info.param.name; });

// The rows' invariant: texts of one moment pass, a percentage of another fails; the rounding of
// what is shown is allowed for, a text without a figure is not judged.
TEST(RowTexts, DisagreeOnlyWhenThePercentageIsNotOfTheChangeShown) {
  struct Case {
    const char* now;
    const char* change;
    const char* percent;
    bool wrong;
  };
  const Case cases[] = {
      {"23.23", "-0.04", "-0.17%", false}, {"23.23", "-0.04", "2.11%", true},  // the repro's row
      {"23.23", "-0.04", "-0.18%", false},  // within the rounding of 最新 and 涨跌
      {"23.23", "-0.04", "-0.21%", true},  {"2.01", "0.01", "0.50%", false},
      {"2.01", "0.01", "0.62%", false},  // 0.01 may stand for 0.005 to 0.015
      {"2.01", "0.01", "0.80%", true},     {"2.010", "0.010", "0.50%", false},  // three decimals
      {"10.00", "0.00", "0.00%", false},   {"10.00", "0.00", "0.10%", true},
      {"11.00", "1.00", "10.00%", false},  {"----", "0.00", "---- ", false},
      {"10.00", "----", "1.00%", false},   {"", "", "", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!figures::RowTextsDisagree(c.now, c.change, c.percent).empty(), c.wrong)
        << c.now << " " << c.change << " " << c.percent;
}

// A list with no page reads "0/0", a list of pages its page among them; the pages' invariant
// fails on a page of no pages ("1/0") or past the last.
TEST(WatchListPageCount, ReadsNoPageForAnEmptyListAndFlagsAPageOfNoPages) {
  EXPECT_EQ(WatchListPages::titleWithPages("我的自选(1/1)", 0, 0), "我的自选(0/0)");
  EXPECT_EQ(WatchListPages::pageText(0, 0), "当前0页/一共0页");
  EXPECT_EQ(WatchListPages::titleWithPages("我的自选", 1, 26), "我的自选(2/2)");
  EXPECT_EQ(WatchListPages::pageText(0, 26), "当前1页/一共2页");
  struct Case {
    const char* text;
    bool wrong;
  };
  const Case cases[] = {
      {"我的自选(0/0)", false},  {"我的自选(1/0)", true},    {"我的自选(1/2)", false},
      {"我的自选(3/2)", true},   {"我的自选(0/2)", true},    {"当前0页/一共0页", false},
      {"当前1页/一共0页", true}, {"当前2页/一共2页", false}, {"我的自选", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(!WatchListPages::pageCountProblem(c.text).empty(), c.wrong) << c.text;
}

}  // namespace
