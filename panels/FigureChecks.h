// What one security's figures must agree on wherever the detail screen shows them, as checks a
// screen declares with ui::addScreenInvariant (asked after every shot and walker step). Each
// answers an empty string while the figures agree, else one line saying what disagrees. They
// read only what the screen holds and shows, and judge nothing while a screen is still waiting
// for the figures of the security it names.
#pragma once

#include <string>

#include "core/ChartData.h"
#include "core/StockData.h"

class TrendlineView;
class DetailTable;

namespace figures {

// The trend's last point against the price panel of the same security: its price is the
// panel's 最新, as each is shown, and (for a security whose minute volumes are its trades, of a
// quote of that minute) its volume holds the panel's 现量, the newest of the minute's trades.
std::string TrendEndsAtThePanel(const TrendlineView& chart, const tagLocalStockData& panel);

// The quote rows of a share: 外盘 + 内盘 = 总量, and 委比 is what the five bid and ask levels'
// volumes make of it, (bid - ask) / (bid + ask), to the hundredth of a percent shown.
std::string QuoteRowsAddUp(const tagLocalStockData& q);

// The ticks list shows its newest trade (the last row) unless the user scrolled it away.
std::string TicksShowTheNewest(const DetailTable& table);

// Today's bar of a day chart is the quote's open, high, low, close (最新) and volume; on any
// other period the last bar closes at 最新. `period` is the chart's period code (1 the day).
std::string TodaysBarIsTheQuote(const tagLocalKData& bar, int period, const tagLocalStockData& q);

// In continuous trading the five levels are not crossed: the bids fall, the asks rise and the
// best ask is above the best bid. Levels not known or empty are not judged.
std::string BookNotCrossed(const tagLocalStockData& q);

// The Hong Kong ten levels as the page shows them: `shown` holds the price texts of its twenty
// rows (卖十 .. 卖一, 买一 .. 买十; empty for a row not laid out). Every level the record holds
// is shown; from the best outward no "----" stands between shown levels; and the book is not cut
// to its best prices (the nine beyond not known while the best is shown: two answers' book).
std::string TenLevelsWhole(const tagLocalStockData& q, const std::string (&shown)[20]);

// The main-force table's buy and sell volumes add up to 总量 of the record they came with.
std::string MainForceAddsUp(const tagLocalStockData& q);

// One security's 涨幅 as a quote cell shows it beside its 最新 and 涨跌: the change over the
// reference it was taken from (最新 less 涨跌), to the hundredth of a percent shown, allowing for
// the rounding of the shown prices. A 涨幅 over another day's reference (the 昨收 of the session
// before) breaks it. Texts that are no numbers ("--", "----") are not judged.
std::string ChangeRateOverItsReference(const std::string& now, const std::string& change,
                                       const std::string& rate);

}  // namespace figures
