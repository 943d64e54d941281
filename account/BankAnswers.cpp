/*
 * Reads the linked banks out of a trade answer table, packs and unpacks the per-record password
 * flags, pages the asset table, converts money texts to and from hundredths, and judges a transfer
 * from two balances. ParseBankEntries walks the table twice and calls PasswordFlag on each record
 * it accepts. BankSideValue and FundSideValue later pull single nibbles back out of those flags
 * for a screen type. The paging and outcome arithmetic goes through the vmath Sat helpers and
 * Narrow32.
 */
#include "account/BankAnswers.h"

#include <cstdlib>

#include "core/CoreText.h"
#include "core/MDBF.h"
#include "core/ValueMath.h"
#include "platform/foundation/Text.h"

namespace {

// Reads the record the table is seeked to and keeps only the low four bits, so every result lies
// in 0..15: a value of 5 gives 5, 18 gives 2, and a missing field gives 15.
int Nibble(const MDBF& table, int id) {
  // A missing field reads as -1: all four bits set. Records of a table gathered over packets
  // share one layout, so a record without the value holds an empty text there.
  const tagFieldInfo* field = table.FindField(id);
  // When FindField returns null, only GetFieldData decides. A non-text field is missing only when
  // it has no data.
  const bool missing = !table.GetFieldData(id) ||
                       (field && field->type == kFieldText && table.GetNSString(id).empty());
  const int32_t value = missing ? -1 : table.GetInt(id);
  return value & 15;
}

}  // namespace

// Callers Seek to the record first. For example, fields 23..27 holding 1,2,3,4,5 pack to 0x12345,
// and a record with none of the five packs to 0xFFFFF.
int32_t PasswordFlag(const MDBF& table) {
  return (Nibble(table, 23) << 16) | (Nibble(table, 24) << 12) | (Nibble(table, 25) << 8) |
         (Nibble(table, 26) << 4) | Nibble(table, 27);
}

// With flag 0x12345, type 0 gives 5 (field 27), type 1 gives 3 (field 25), and any other type
// gives 1 (field 23).
int BankSideValue(int32_t flag, int type) {
  switch (type) {
    case 0:
      return flag & 15;
    case 1:
      return (flag >> 8) & 15;
    default:
      return (flag >> 16) & 15;
  }
}

// With flag 0x12345, type 0 gives 4 (field 26) and type 1 gives 2 (field 24). The -1 for other
// types lies outside the 0..15 range of real values.
int FundSideValue(int32_t flag, int type) {
  switch (type) {
    case 0:
      return (flag >> 4) & 15;
    case 1:
      return (flag >> 12) & 15;
    default:
      return -1;
  }
}

std::vector<BankEntry> ParseBankEntries(MDBF& table) {
  std::vector<BankEntry> banks;
  const int count = table.GetRecordNum();
  for (int i = 0; i < count; ++i) {
    table.Seek(i);
    const std::string name = table.GetNSString(21);
    if (name.empty()) continue;
    bool known = false;
    // Linear scan over the banks found so far. A repeated name keeps its first position.
    for (const auto& bank : banks) known = known || bank.name == name;
    if (!known) banks.push_back(BankEntry{name, {}, {}, {}, {}, {}, {}});
  }
  for (auto& bank : banks) {
    for (int i = 0; i < count; ++i) {
      table.Seek(i);
      if (table.GetNSString(21) != bank.name) continue;
      const std::string currency = table.GetNSString(6);
      const std::string currencyName = table.GetNSString(15);
      if (currency.empty() || currencyName.empty()) continue;
      // Only the first accepted record sets code and account. Later records add only to the
      // per-currency vectors, which stay the same length.
      if (bank.currencies.empty()) {
        bank.code = table.GetNSString(20);
        bank.account = table.GetNSString(22);
      }
      bank.currencies.push_back(currency);
      bank.currencyNames.push_back(currencyName);
      bank.flags.push_back(PasswordFlag(table));
      bank.accounts.push_back(table.GetNSString(22));
    }
  }
  // Leaves the cursor on the first record for whoever reads the table next. An empty table is not
  // seeked.
  if (count > 0) table.Seek(0);
  return banks;
}

// Example: start 20, held 10, total 45, pageSize 10 gives page 3, pages 5, next 30, previous 10.
// With start 40 and held 5, next is 45, which is not below 45, so it becomes -1. A pageSize of 0
// or less returns the defaults.
AssetPaging AssetPages(int32_t start, int32_t held, int32_t total, int32_t pageSize) {
  AssetPaging p;
  if (pageSize <= 0) return p;
  p.page = vmath::Narrow32(vmath::SatAdd(start / pageSize, 1));
  p.pages = vmath::Narrow32(vmath::SatAdd(total, pageSize - 1) / pageSize);
  const int64_t next = vmath::SatAdd(start, held);
  p.next = next < total ? vmath::Narrow32(next) : -1;
  const int64_t previous = vmath::SatSub(start, pageSize);
  p.previous = previous >= 0 ? vmath::Narrow32(previous) : -1;
  return p;
}

bool ParseAmountText(const std::string& text, double* value) {
  int64_t cents = 0;
  if (!ReadTypedDecimal(text, 2, 2, &cents)) return false;
  // On failure value is left untouched. With a null value the call only validates the text. For
  // example, 1234 cents becomes 12.34.
  if (value) *value = static_cast<double>(cents) / 100.0;
  return true;
}

bool ParseMoneyCents(const std::string& text, int64_t* cents) {
  return ReadTypedDecimal(text, 2, 2, cents);
}

std::string CentsText(int64_t cents) {
  // Negating in unsigned arithmetic keeps the most negative int64 representable. For example, -5
  // gives "-0.05" and 30000 gives "300.00".
  const uint64_t magnitude =
      cents < 0 ? 0 - static_cast<uint64_t>(cents) : static_cast<uint64_t>(cents);
  return foundation::format("%s%llu.%02llu", cents < 0 ? "-" : "",
                            static_cast<unsigned long long>(magnitude / 100),
                            static_cast<unsigned long long>(magnitude % 100));
}

TransferOutcome SettleTransfer(int type, int64_t cents, int64_t availableBefore,
                               int64_t availableAfter) {
  // Example: type 1, cents 500, before 10000, after 9500 gives moved -500, which equals -cents, so
  // the result is Done. A zero move is NotDone whatever cents is, and a non-positive cents can
  // never be Done.
  const int64_t moved = vmath::SatSub(availableAfter, availableBefore);
  if (moved == 0) return TransferOutcome::NotDone;
  if (cents > 0 && moved == (type == 0 ? cents : vmath::SatNeg(cents))) return TransferOutcome::Done;
  return TransferOutcome::Unclear;
}
