// Arbitrary bytes as a user file of the test server's data folder: reading must never crash,
// and what was read must write and read back to the same stored state, whole.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz/FuzzSupport.h"
#include "testserver/ServerCore.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::string name;
  if (testserver::StoredUserName(std::string(bytes), name) &&
      testserver::StoredUserFile(name) != bytes)
    std::abort();
  fuzzsupport::CheckStoredRoundTrip<testserver::UserState>(bytes, testserver::ReadStoredUser,
                                                           testserver::StoredUser);
  return 0;
}
