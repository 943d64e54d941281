// The texts of the values a chart's scale labels: a grid line's price, a volume axis's top, a
// percentage beside the price area. Each comes in several forms, from the fullest to the
// shortest (fewer decimals, a larger unit); a chart shows the first its box holds whole, so a
// label is never drawn cut. A scale's value is a number whatever it is (0 reads "0.00", never
// the empty mark) and is computed and printed in 64 bits: the lines of a scale around an int32
// price may stand beyond the int32 range.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace scaletext {

// A price in 1/10000 with `decimals` places (capped by its size as a quote's price is: from 100
// on 3 at most, from 1000 on 2, from 10000 on 1), then each fewer place down to none,
// then in 万 and 亿 of it with 2, 1 and no places.
std::vector<std::string> PriceTexts(int64_t price, int decimals);

// A number with `places` places, then each fewer place down to none, then in 万, 亿 and 万亿 of
// it with 2, 1 and no places (an indicator's value on its axis).
std::vector<std::string> NumberTexts(double value, int places);

// A volume (shares; Hong Kong's as they come, the others' in lots of `unit`) as the quote
// formatter shows it 6 wide, then in the larger units (万, 亿, 万亿, 亿亿; Hong Kong's K, M, B,
// T) with 2, 1 and no places.
std::vector<std::string> VolumeTexts(uint8_t market, int64_t value, int unit);

// `change` against `reference` as a percentage with 2 places ("-66.67%"), then 1, then none.
// A reference of 0 reads 0.00%. Nothing when the percentage is beyond what a label shows.
std::vector<std::string> PercentTexts(int64_t change, int64_t reference);

// The places (from `decimals` up to 4, the prices' own resolution) at which the labels of grid
// lines `step` apart (in 1/10000) read evenly spaced: the step is a whole number of the last
// place's units, or at least 5 of them (a unit's rounding then moves a label by at most a
// fifth of the step). At 3 places 0.085, 0.086, 0.088, 0.089 read unevenly for lines 0.00133
// apart; at 4, 0.0850, 0.0863, 0.0877, 0.0890 do not. A quote in whole units (0 places) keeps
// them: its prices have no fractions.
int EvenDecimals(double step, int decimals);

}  // namespace scaletext
