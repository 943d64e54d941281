// Arbitrary bytes as "TechIndexParamListSaved.plist" read through the landscape screen's loader:
// the table always holds five rows of periods 1..100, and an apply then writes a file that
// reads back as what was applied and as every row that read; a file read in part is kept aside
// before the apply writes over it.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "kline/TechIndexParams.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/PropertyList.h"

namespace {

void CheckTable(const kline::ParamTable& table) {
  for (int i = 0; i < kline::kParamRows; ++i)
    for (int j = 0; j < kline::ParamColumns(i); ++j) {
      const int32_t v = table[static_cast<size_t>(i)][static_cast<size_t>(j)];
      if (v < kline::kParamMin || v > kline::kParamMax) std::abort();
    }
}

}  // namespace

// The folders are set once the program's statics exist (not from another static's initialiser).
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  foundation::setDocumentsDir(fuzzsupport::ScratchDir());
  foundation::setBundleDir(fuzzsupport::ScratchDir());
  foundation::PropertyList::writeFile(fuzzsupport::ScratchPath(kline::kParamBundleFile),
                                      kline::ListFromTable(kline::BuiltInParams()));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string aside = foundation::asideName(kline::ParamStore::savedPath());
  std::remove(aside.c_str());
  fuzzsupport::WriteBytes(kline::ParamStore::savedPath(), data, size);
  kline::ParamStore store;
  store.load();
  CheckTable(store.table);
  const bool whole = store.whole;
  const kline::ParamTable read = store.table;
  const int row = size > 0 ? data[0] % kline::kParamRows : 0;
  const int32_t values[3] = {1 + (size > 1 ? data[1] % 100 : 0), 50, 100};
  if (!store.apply(row, values, kline::ParamColumns(row))) std::abort();
  if (!whole) {
    std::string kept;
    if (!foundation::readWholeFile(aside, kept) ||
        kept != std::string(reinterpret_cast<const char*>(data), size))
      std::abort();
  }
  kline::ParamStore again;
  again.load();
  CheckTable(again.table);
  if (!again.whole) std::abort();
  for (int i = 0; i < kline::kParamRows; ++i)
    if (i != row && again.table[static_cast<size_t>(i)] != read[static_cast<size_t>(i)])
      std::abort();
  for (int c = 0; c < kline::ParamColumns(row); ++c)
    if (again.table[static_cast<size_t>(row)][static_cast<size_t>(c)] != values[c]) std::abort();
  return 0;
}
