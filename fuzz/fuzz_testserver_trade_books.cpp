// Arbitrary bytes as the trade books file of the test server's data folder: reading must never
// crash, and what was read must write and read back to the same books, whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"  // drops log lines
#include "platform/foundation/Log.h"
#include "platform/foundation/PropertyList.h"
#include "testserver/ServerCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    foundation::setLogSink([](foundation::LogLevel, const std::string&) {});
    return true;
  }();
  (void)quiet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const auto parsed = foundation::PropertyList::parse(bytes);
  if (!parsed.ok()) return 0;
  testserver::TradeBooksByAccount read;
  if (testserver::ReadTradeBooks(parsed.value, read) < 0) return 0;
  const foundation::Value stored = testserver::StoredTradeBooks(read);
  std::string written;
  if (!foundation::PropertyList::serialize(stored, foundation::PropertyListFormat::Xml, written))
    std::abort();
  const auto again = foundation::PropertyList::parse(written);
  testserver::TradeBooksByAccount back;
  if (!again.ok() || testserver::ReadTradeBooks(again.value, back) != 0 ||
      testserver::StoredTradeBooks(back) != stored)
    std::abort();
  return 0;
}
