// Arbitrary bytes as a user file of the test server's data folder: reading must never crash,
// and what was read must write and read back to the same stored state, whole.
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
  std::string name;
  if (testserver::StoredUserName(std::string(bytes), name) &&
      testserver::StoredUserFile(name) != bytes)
    std::abort();
  const auto parsed = foundation::PropertyList::parse(bytes);
  if (!parsed.ok()) return 0;
  testserver::UserState read;
  if (testserver::ReadStoredUser(parsed.value, read) < 0) return 0;
  const foundation::Value stored = testserver::StoredUser(read);
  std::string written;
  if (!foundation::PropertyList::serialize(stored, foundation::PropertyListFormat::Xml, written))
    std::abort();
  const auto again = foundation::PropertyList::parse(written);
  testserver::UserState back;
  if (!again.ok() || testserver::ReadStoredUser(again.value, back) != 0 ||
      testserver::StoredUser(back) != stored)
    std::abort();
  return 0;
}
