// Arbitrary bytes as the trade books file of the test server's data folder: reading must never
// crash, and what was read must write and read back to the same books, whole.
#include <cstdint>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "testserver/ServerCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzzsupport::CheckStoredRoundTrip<testserver::TradeBooksByAccount>(
      std::string_view(reinterpret_cast<const char*>(data), size), testserver::ReadTradeBooks,
      testserver::StoredTradeBooks);
  return 0;
}
