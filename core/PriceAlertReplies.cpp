/*
 * Turns price-alert server replies and editor input into plain values, with no shared state. It
 * reads the permission answer and a stored setting out of MDBF record tables, and formats stored
 * prices (1/10000) and changes (1/100 of a percent) as editor text. It also checks typed
 * thresholds back into those same units for upload. A reply sent in several packets is collected
 * into one caller-held table by GatherPriceAlertTable, packet by packet; GroupPriceAlerts then
 * reads that table.
 */
#include "core/PriceAlertReplies.h"

#include <climits>
#include <cstring>
#include <unordered_map>

#include "core/CoreText.h"
#include "core/QuoteFormat.h"
#include "core/ValueMath.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

PriceAlertPermission ReadPriceAlertPermission(const uint8_t* body, int len) {
  MDBF table;
  PriceAlertPermission out;
  // A body that fails to parse returns value 0 and no text, so held() is false.
  if (table.Parse(body, len) < 0) return out;
  // The fields are read from the first record only.
  table.Seek(0);
  out.value = table.GetInt(16);
  out.text = table.GetNSString(28);
  return out;
}

std::string PriceAlertPriceText(int32_t value, int decimals) {
  // Decimals outside 1..4 fall back to two.
  decimals = decimals >= 1 && decimals <= 4 ? decimals : 2;
  // kUnits[d] is one unit of the d-th decimal in 1/10000, so decimals grow until the value divides
  // evenly. For example, 123450 with 2: 123450 % 100 = 50, so try 3: 123450 % 10 = 0, giving
  // "12.345".
  static constexpr int32_t kUnits[] = {10000, 1000, 100, 10, 1};
  while (decimals < 4 && value % kUnits[decimals] != 0) ++decimals;
  return FormatRateString(value, decimals);
}

PriceAlertShown ReadPriceAlertSetting(const MDBF& table, int priceDecimals) {
  PriceAlertShown shown;
  shown.ladder = table.GetInt(10) != 0;
  const int32_t rise = table.GetInt(12);
  // Only a positive price counts as set; 0 leaves the switch off and the text empty.
  if (rise >= 1) {
    shown.riseOn = true;
    shown.riseText = PriceAlertPriceText(rise, priceDecimals);
  }
  const int32_t fall = table.GetInt(13);
  if (fall >= 1) {
    shown.fallOn = true;
    shown.fallText = PriceAlertPriceText(fall, priceDecimals);
  }
  const int32_t change = table.GetLong(14);
  // Negatives and kPriceAlertNoChange mean no change alert, while 0 is a real change and shows as
  // "0".
  if (change >= 0 && change != kPriceAlertNoChange) {
    shown.changeOn = true;
    shown.changeText = PriceAlertChangeText(change);
  }
  return shown;
}

std::string PriceAlertChangeText(int64_t value) {
  if (value == 0) return "0";
  const bool negative = value < 0;
  // |INT64_MIN| does not fit; the change field is 32 bits, so this only guards the helper.
  const uint64_t magnitude =
      negative ? static_cast<uint64_t>(-(value + 1)) + 1 : static_cast<uint64_t>(value);
  // The magnitude splits into whole and hundredths, so -1234 gives "-12.34" and 5 gives "0.05".
  return foundation::format("%s%llu.%02llu", negative ? "-" : "",
                            static_cast<unsigned long long>(magnitude / 100),
                            static_cast<unsigned long long>(magnitude % 100));
}

std::string PriceAlertBadNumberText(const char* what, int decimals) {
  return foundation::format("请输入正确的%s（数字，最多%d位小数）！", what, decimals);
}

namespace {

// A typed threshold in 1/10000 (prices) or 1/100 (percent) through the one typed-number reader;
// false when it is no such number or passes the 32-bit field.
bool ReadThreshold(const std::string& text, int decimals, int scale, int32_t* out) {
  int64_t value = 0;
  if (!ReadTypedDecimal(text, decimals, scale, &value) || value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

}  // namespace

bool PriceAlertInputAccepted(std::string_view replacement) {
  for (char c : replacement) {
    if (!((c >= '0' && c <= '9') || c == '.')) return false;
  }
  return true;
}

std::string CheckPriceAlertInput(const PriceAlertInput& in, PriceAlertUpload* out) {
  PriceAlertUpload up;
  up.ladder = in.ladderOn ? 1 : 0;
  // An empty price (0 or the no-value mark) is no price: the previous close stands in.
  const int32_t now = vmath::IsEmpty(in.now) ? 0 : in.now;
  const int32_t yesterday = vmath::IsEmpty(in.yesterday) ? 0 : in.yesterday;
  // With no current price the previous close is the reference; with both empty it is 0, so any
  // positive rise passes.
  const int32_t current = now != 0 ? now : yesterday;
  // Unknown decimals allow all four digits of the 1/10000 unit.
  const int decimals = in.priceDecimals >= 1 && in.priceDecimals <= 4 ? in.priceDecimals : 4;
  if (in.riseOn) {
    if (in.riseText.empty()) return kPriceAlertNoRise;
    if (!ReadThreshold(in.riseText, decimals, 4, &up.rise))
      return PriceAlertBadNumberText("涨价", decimals);
    // The rise must be strictly above the reference: at 10.50 (105000), a typed "10.50" reads as
    // 105000 and is refused.
    if (up.rise <= current) return kPriceAlertRiseLow;
  }
  if (in.fallOn) {
    if (in.fallText.empty()) return kPriceAlertNoFall;
    if (!ReadThreshold(in.fallText, decimals, 4, &up.fall))
      return PriceAlertBadNumberText("跌价", decimals);
    // Being above the price is checked before zero, so a zero fall against a zero reference
    // reports "higher than now".
    if (up.fall >= current) return kPriceAlertFallHigh;
    if (up.fall <= 0) return kPriceAlertFallZero;
  }
  if (in.changeOn) {
    if (in.changeText.empty()) return kPriceAlertNoChangeText;
    int64_t change = 0;
    // Read as hundredths of a percent with two decimals, so "5.5" becomes 550.
    if (!ReadTypedDecimal(in.changeText, 2, 2, &change))
      return PriceAlertBadNumberText("涨跌幅", 2);
    // kPriceAlertMaxChange (1000) is 10.00 %, and the bound is inclusive.
    if (change > kPriceAlertMaxChange) return kPriceAlertChangeHigh;
    up.change = static_cast<int32_t>(change);
  } else {
    up.change = kPriceAlertNoChange;
  }
  // Rise and fall stay 0 when their switches are off, so all switches off marks the setting for
  // removal.
  up.remove = up.ladder == 0 && up.rise == 0 && up.fall == 0 && up.change == kPriceAlertNoChange;
  // A null out only checks the input.
  if (out) *out = up;
  return {};
}

bool GatherPriceAlertTable(MDBF& table, const PacketHeader& header, const uint8_t* body, int len,
                           const char* what) {
  // Packet 0 starts the table anew; a failed parse or append is only logged, and the cap and
  // last-part answer still apply.
  if (header.PackageNo == 0) {
    if (table.Parse(body, len) < 0)
      foundation::logError("!!!!!!!%s: reply is no record table", what);
  } else if (table.AppendPacket(body, len) < 0) {
    foundation::logError("!!!!!!!%s: part %d not taken", what, header.PackageNo);
  }
  const int held = table.GetRecordNum();
  // Rows past the cap are deleted from the end, so the earliest received rows stay.
  if (held > kPriceAlertMaxRows) {
    foundation::logError("!!!!!!!%s: %d rows, the first %d kept", what, held, kPriceAlertMaxRows);
    while (table.GetRecordNum() > kPriceAlertMaxRows) table.DeleteRecord(table.GetRecordNum() - 1);
  }
  return header.isLastPart();
}

std::vector<std::string> SplitPriceAlertWhen(const std::string& text) {
  // The list starts with one empty piece, so "" gives one piece and "a  b" gives three.
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == ' ' || c == '\t') {
      pieces.emplace_back();
    } else {
      pieces.back().push_back(c);
    }
  }
  return pieces;
}

std::vector<PriceAlertDay> GroupPriceAlerts(MDBF& table) {
  std::vector<PriceAlertDay> days;
  std::unordered_map<std::string, size_t> index;
  const int count = table.GetRecordNum();
  // Pieces are kept per record so the second pass does not split again.
  std::vector<std::vector<std::string>> when(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    if (table.Seek(i) < 0) continue;
    auto& pieces = when[static_cast<size_t>(i)];
    pieces = SplitPriceAlertWhen(table.GetNSString(88));
    // Only a record with a day and a time opens a day, and this first pass fixes the order of
    // days.
    if (pieces.size() >= 2 && !pieces[0].empty() && !index.count(pieces[0])) {
      index.emplace(pieces[0], days.size());
      days.push_back({pieces[0], {}});
    }
  }
  for (int i = 0; i < count; ++i) {
    const auto& pieces = when[static_cast<size_t>(i)];
    if (pieces.empty()) continue;
    auto day = index.find(pieces[0]);
    // A record whose day opened no group, or whose seek fails, is skipped.
    if (day == index.end() || table.Seek(i) < 0) continue;
    PriceAlertRow row;
    row.time = pieces.size() >= 2 ? pieces[1] : std::string();
    std::string* needed[] = {&row.id, &row.type, &row.content, &row.code, &row.name};
    const int ids[] = {81, 82, 83, 8, 9};
    bool whole = true;
    // Reading stops at the first empty required field.
    for (size_t k = 0; k < 5 && whole; ++k) {
      *needed[k] = table.GetNSString(ids[k]);
      whole = !needed[k]->empty();
    }
    if (!whole) continue;
    row.market = table.GetNSString(18);
    row.zqlb = table.GetNSString(19);
    days[day->second].list.push_back(std::move(row));
  }
  // Days whose every row lacked a required field are dropped.
  std::erase_if(days, [](const PriceAlertDay& d) { return d.list.empty(); });
  return days;
}

int32_t PriceAlertIntValue(std::string_view text) {
  return foundation::leadingInt32(text);
}

PriceAlertStock ReadPriceAlertStock(const PriceAlertRow& row) {
  PriceAlertStock stock;
  // At most 9 bytes are copied into the zeroed 10-byte array, so the code stays terminated.
  std::memcpy(stock.code, row.code.data(), std::min<size_t>(row.code.size(), 9));
  // Only the low byte is kept and read as signed: 200 becomes -56.
  stock.market = static_cast<int8_t>(static_cast<uint8_t>(PriceAlertIntValue(row.market) & 0xff));
  stock.type = static_cast<int8_t>(static_cast<uint8_t>(PriceAlertIntValue(row.zqlb) & 0xff));
  stock.alertType = PriceAlertIntValue(row.type);
  return stock;
}
