// The figures a list row showed for its security (最新, 涨跌, 涨幅 and the minute of its quote),
// handed with the row's record to the detail screen opened from it, which declares that at the
// same minute it shows the same ones.
#pragma once

#include <cstdint>
#include <string>

#include "core/StockData.h"
#include "platform/foundation/Value.h"

namespace figures {

// Adds "now", "zd", "yesterday", "pricedot", "date" (YYYYMMDD) and "minute" (of the day) of the
// row's quote to a record that already names its security ("code", "market").
void AddRowFigures(foundation::Value& record, const tagLocalStockData& row);

// Empty while the row and the quote shown agree, or when they are not of the same security at
// the same minute; else what differs, in one line.
std::string RowAgreesWithDetail(const foundation::Value& record, const tagLocalStockData& shown);

// A list row's record as the row shows it: the cache merges each answer field by field, so a
// screen that asks for the change (涨跌) and not the percentage (涨幅) leaves a percentage of an
// earlier answer beside the change of its own. The row's percentage is made from its change and
// close where the record's own disagrees with them, so what the row shows is of one moment.
tagLocalStockData CoherentRow(const tagLocalStockData& rec);

// Empty when a row's 最新, 涨跌 and 涨幅 texts agree (涨幅 = 涨跌 / (最新 - 涨跌) within the
// rounding of the texts shown); else what disagrees. A text without a figure ("----") is not
// judged.
std::string RowTextsDisagree(const std::string& now, const std::string& change,
                             const std::string& percent);

// The main-force ranking's figures (主力资金, 买卖强度, the 5-, 10- and 20-day flows, 10日红柱,
// 主力连红: fields 101-107). Only the main-force pages ask for them; a record made by any other
// answer reads 0 there, which would pass for a figure: a row shows them ("----" until then) only
// once an answer that carried them was taken.
bool IsMainForceRankField(uint32_t fieldNo);

}  // namespace figures
