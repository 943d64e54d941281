#include "core/ScaleText.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "core/QuoteFormat.h"
#include "core/ValueMath.h"

namespace {

using Texts = std::vector<std::string>;
constexpr int32_t kScaleMax32 = std::numeric_limits<int32_t>::max();
constexpr int64_t kScaleMax64 = std::numeric_limits<int64_t>::max();

TEST(ScaleText, APriceComesFullestFirstAndItsFirstFormIsTheQuotesOwn) {
  // The first form is what every other price text reads, for ordinary prices.
  for (int32_t price : {1, 999, 123456, 1234567, 12345678, 123456789, kScaleMax32, -98765})
    for (int decimals : {0, 2, 3, 4})
      EXPECT_EQ(scaletext::PriceTexts(price, decimals).front(),
                FormatPriceString(price, 8, decimals, price))
          << price << " " << decimals;
  EXPECT_EQ(scaletext::PriceTexts(3579139405, 4),
            (Texts{"357913.9", "357914", "35.79万", "35.8万", "36万"}));
  EXPECT_EQ(scaletext::PriceTexts(-715827884, 4),
            (Texts{"-71582.8", "-71583", "-7.16万", "-7.2万", "-7万"}));
  // Zero on a scale is a value, never the empty mark; nor is a tiny negative "-0.00".
  EXPECT_EQ(scaletext::PriceTexts(0, 2).front(), "0.00");
  EXPECT_EQ(scaletext::PriceTexts(-3, 2).front(), "0.00");
  // The int64 ends print (no overflow, no cut figure).
  const Texts top = scaletext::PriceTexts(kScaleMax64, 4);
  EXPECT_EQ(top.front(), "922337203685477.6");
  EXPECT_EQ(top.back(), "922万亿");
  EXPECT_EQ(scaletext::PriceTexts(std::numeric_limits<int64_t>::min(), 4).back(), "-922万亿");
}

TEST(ScaleText, AVolumeGoesToLargerUnitsUpToTheInt64End) {
  EXPECT_EQ(scaletext::VolumeTexts(1, 123400, 100).front(), FormatVolumeString(1, 123400, 100, 6));
  const Texts cn = scaletext::VolumeTexts(1, kScaleMax64, 100);  // 92233720368547758 lots
  EXPECT_EQ(cn.front(), "922337204亿");
  EXPECT_NE(std::find(cn.begin(), cn.end(), "9.22亿亿"), cn.end());
  EXPECT_EQ(cn.back(), "9亿亿");
  const Texts hk = scaletext::VolumeTexts(3, kScaleMax64, 100);
  EXPECT_EQ(hk.back(), "9223372T");
  EXPECT_EQ(scaletext::VolumeTexts(1, 0, 100), (Texts{"----"}));
  EXPECT_EQ(scaletext::VolumeTexts(1, vmath::kEmpty64, 100), (Texts{"----"}));
}

TEST(ScaleText, PercentagesAreOverTheWholeInt64Range) {
  // Lines 2t above a close at the int32 end: beyond the int32 range, no clamp.
  EXPECT_EQ(scaletext::PercentTexts(2863311526, kScaleMax32 - 5),
            (Texts{"133.33%", "133.3%", "133%"}));
  EXPECT_EQ(scaletext::PercentTexts(-1431655763, kScaleMax32 - 5).front(), "-66.67%");
  EXPECT_EQ(scaletext::PercentTexts(5, 0), (Texts{"0.00%"}));
  EXPECT_TRUE(scaletext::PercentTexts(kScaleMax64, 1).empty());
}

TEST(ScaleText, EvenDecimalsKeepEvenlySpacedLinesEvenlyLabelled) {
  EXPECT_EQ(scaletext::EvenDecimals(13.33, 3), 4);      // the warrant: 1.33 units at 3 places
  EXPECT_EQ(scaletext::EvenDecimals(666.7, 2), 2);      // 6.67 units
  EXPECT_EQ(scaletext::EvenDecimals(100, 2), 2);        // one whole unit
  EXPECT_EQ(scaletext::EvenDecimals(100.0 / 3, 2), 4);  // a flat day's band
  EXPECT_EQ(scaletext::EvenDecimals(2.3, 3), 4);        // no finer than the prices
  EXPECT_EQ(scaletext::EvenDecimals(2.3, 0), 0);        // whole units stay whole
  EXPECT_EQ(scaletext::EvenDecimals(0, 2), 2);
}

TEST(ScaleText, GridValuesBeyondTheInt32RangeAreExact) {
  const double t = 4294967289.0 / 3;
  EXPECT_EQ(vmath::GridValue(kScaleMax32 - 5, t, 3), 6442450931);
  EXPECT_EQ(vmath::GridValue(kScaleMax32 - 5, -t, 2), -715827883);  // trunc(v + 0.5)
  EXPECT_EQ(vmath::GridValue(1e300, 1, 0), kScaleMax64);
}

}  // namespace
