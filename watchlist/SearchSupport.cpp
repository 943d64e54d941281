/*
 * Helpers shared by the search screens. Typed text becomes an ASCII key for MakeUserSearchRequest,
 * which sends it with the user's market rights. SearchHitsOfRecord and SearchRowOfHit turn the
 * reply back into rows. AddSearchRowToWatchList stores a picked row and explains a refusal.
 */
#include "watchlist/SearchSupport.h"

#include <cstring>

#include "core/CoreState.h"
#include "core/PacketHeader.h"
#include "core/QuoteRequests.h"
#include "platform/foundation/Text.h"
#include "shell/ShellAlerts.h"

namespace {

bool IsSearchBlank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

std::string TrimSearchBlanks(const std::string& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && IsSearchBlank(text[begin])) ++begin;
  while (end > begin && IsSearchBlank(text[end - 1])) --end;
  return text.substr(begin, end - begin);
}

std::string SearchKeyText(const std::string& text) {
  std::string out;
  // Trimming comes first, so a leading non-ASCII character leaves blanks at the front once
  // dropped. For example, "中 600000" loses the three bytes of "中" and then the blank, giving
  // "600000".
  for (char c : TrimSearchBlanks(text)) {
    if (static_cast<unsigned char>(c) >= 0x80 || c == '\0') continue;
    if (out.empty() && IsSearchBlank(c)) continue;  // blanks that stood before dropped text
    out.push_back(c);
    if (out.size() == kSearchTextMax) break;
  }
  // Dropped characters or the 29-character cap can leave a trailing blank, as "ab 中" leaves "ab ",
  // so the result is trimmed again.
  return TrimSearchBlanks(out);
}

const char* SelfStockRefusalText(SelfStockAdd result) {
  switch (result) {
    case SelfStockAdd::Added:
      return nullptr;
    case SelfStockAdd::AlreadyHeld:
      return kSelfStockHeldText;
    case SelfStockAdd::NoStock:
      return kSelfStockNoStockText;
    case SelfStockAdd::Full:
      return kSelfStockFullText;
  }
  // A value outside the listed results reads as an invalid stock.
  return kSelfStockNoStockText;
}

SelfStockAdd AddSearchRowToWatchList(const SearchRow& row) {
  const SelfStockAdd result = SelfStock_TryAdd(row.Market, row.StockCode.c_str(), row.StockType);
  // The refusal alert is shown here, so callers only branch on the result.
  if (const char* refusal = SelfStockRefusalText(result)) ShowMessageAlert(refusal);
  return result;
}

int MakeUserSearchRequest(const std::string& key, uint16_t code, uint8_t pageId, uint8_t* buffer,
                          int size) {
  // Hong Kong (3) needs a quote-level right, the US market (16) right 49.
  return MakeRequest_SearchStock(0, code, pageId, key.c_str(), buffer, size,
                                 GetQuoteLevelRight() != 0, HasRight49() != 0);
}

int SearchHitsOfRecord(const ReceiveRecordView& record, tagSearchHit* hits) {
  if (record.header.MainType != kMainTypeQuote ||
      record.header.ChildType != QuoteChild::kSearchStock)
    return -1;
  // The hits are zeroed before the error check, so an error reply or a count-only body returns 0
  // with all hits empty.
  std::memset(static_cast<void*>(hits), 0, sizeof(tagSearchHit) * kSearchMaxHits);
  if (record.header.isError() || record.bodyLen == 2) return 0;
  // A negative body length becomes 0 before the size_t conversion, so it cannot turn into a huge
  // size.
  return DecodeSearchReply(record.body, static_cast<size_t>(std::max(record.bodyLen, 0)), hits,
                           kSearchMaxHits);
}

SearchRow SearchRowOfHit(const tagSearchHit& hit) {
  SearchRow row;
  row.StockName = SearchHitName(hit);
  row.StockCode = SearchHitCode(hit);
  row.StockType = hit.style;
  row.Market = hit.codeinfo.market;
  return row;
}

tagSearchHit SearchHitOfRow(const SearchRow& row, int maxNameUnits) {
  return MakeSearchHit(static_cast<uint8_t>(row.Market), row.StockCode.c_str(),
                       static_cast<uint8_t>(row.StockType), row.StockName, maxNameUnits);
}

std::string SearchRowCodeText(const SearchRow& row) {
  return std::string(MarketText(static_cast<uint8_t>(row.Market))) + row.StockCode;
}

std::string SearchRowNameText(const SearchRow& row) {
  return foundation::utf16ToUtf8(row.StockName);
}

// For example, "600000" passes, while "SH6000" (letter first) and "60000" (five characters) do
// not.
bool IsFullCodeText(const std::string& text) {
  return text.size() == 6 && text[0] >= '0' && text[0] <= '9';
}
