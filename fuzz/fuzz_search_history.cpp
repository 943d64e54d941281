// Arbitrary bytes as "seacher_his.dat" read by the search history at start: every row shown is a
// stock (a printable code and a market), a save with nothing changed leaves a file read in part
// as it is, and a save after a change keeps what such a file held aside and writes back every
// row that read, never a zero-filled one.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "core/SearchHistory.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Paths.h"

namespace {

std::string ReadBack(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void CheckRows(const std::vector<SearchHistoryEntry>& rows) {
  if (rows.size() > CSearchHistory::kMaxItems) std::abort();
  for (const SearchHistoryEntry& row : rows) {
    if (row.StockCode.empty() || row.StockCode.size() > 8 || row.Market == 0) std::abort();
    for (char c : row.StockCode)
      if (c <= ' ' || c >= 0x7f) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  foundation::setDocumentsDir(fuzzsupport::ScratchDir());
  InitDocumentPath(nullptr, 0);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string path = fuzzsupport::ScratchPath("seacher_his.dat");
  const std::string aside = foundation::asideName(path);
  std::remove(aside.c_str());
  fuzzsupport::WriteBytes(path, data, size);
  const std::string input(reinterpret_cast<const char*>(data), size);

  CSearchHistory history;
  const std::vector<SearchHistoryEntry> read = history.GetArray();
  CheckRows(read);
  const bool whole = history.ReadWhole();
  // Nothing changed: a file read in part stays as it is.
  if (!history.Save()) std::abort();
  if (!whole && ReadBack(path) != input) std::abort();

  bool present = false;
  for (const SearchHistoryEntry& row : read)
    present = present || (row.Market == 1 && row.StockCode == "Z99999");
  tagLocalStockData record{};
  std::snprintf(record.code, sizeof record.code, "Z99999");
  record.market = 1;
  history.Add(record);
  if (!history.Save()) std::abort();
  // Held already: nothing changed, nothing written.
  if (present) return 0;
  if (!whole && ReadBack(aside) != input) std::abort();

  CSearchHistory again;
  const std::vector<SearchHistoryEntry> back = again.GetArray();
  CheckRows(back);
  if (!again.ReadWhole()) std::abort();
  // The new stock in front, then every row that read (but a tenth).
  if (back.size() != std::min<size_t>(read.size() + 1, CSearchHistory::kMaxItems)) std::abort();
  if (back[0].StockCode != "Z99999") std::abort();
  for (size_t i = 1; i < back.size(); ++i)
    if (back[i].StockCode != read[i - 1].StockCode || back[i].Market != read[i - 1].Market ||
        back[i].StockName.substr(0, 9) != read[i - 1].StockName.substr(0, 9))
      std::abort();
  return 0;
}
