// Arbitrary bytes as the stored watch list ("selfblk.cfg"): loading and reading every item,
// the owner, the list time and the lists kept for other users must never crash, no list ever
// exceeds what may be added, and a list that did not read whole is never taken for a whole one. The
// bytes are also read as the body of a kept list's section, so the kept lists' reading is reached
// without a seed that holds one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/CoreText.h"
#include "core/SelfStock.h"
#include "fuzz/FuzzSupport.h"
#include "platform/foundation/Paths.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  foundation::setDocumentsDir(fuzzsupport::ScratchDir());
  InitDocumentPath(nullptr, 0);
  return 0;
}

namespace {

void CheckList() {
  const int count = SelfStock_GetCount();
  if (count < 0 || count > kSelfStockMaxItems) std::abort();
  for (int i = 0; i < count; ++i) {
    const tagCodeItem* item = SelfStock_GetItem(i);
    if (!item) std::abort();
    SelfStock_Contains(item->market, item->code);
  }
}

void LoadAndRead(const uint8_t* data, size_t size) {
  fuzzsupport::WriteBytes(fuzzsupport::ScratchPath("selfblk.cfg"), data, size);
  int count = SelfStock_Load();
  if (count < 0 || count > kSelfStockMaxItems || count != SelfStock_GetCount()) std::abort();
  CheckList();
  char name[kSelfStockNameSize + 1];
  SelfStock_GetUserName(name, sizeof name);
  SelfStock_IsOwner(name);
  SelfStock_GetListTime();
  TListBuffer copy;
  SelfStock_CopyList(copy);
  // A list that did not read whole stays marked through a save (a change of user, an import):
  // it never becomes the user's list by being written back; a whole one stays whole.
  const bool whole = SelfStock_MayReplaceServerList();
  if (SelfStock_Save() >= 0) {
    SelfStock_Load();
    if (SelfStock_MayReplaceServerList() != whole) std::abort();
  }
  // Each kept list back at its owner's login (which saves the file as the lists then stand).
  const std::vector<std::string> kept = SelfStock_KeptUsers();
  if (kept.size() > 32) std::abort();
  for (const std::string& user : kept) {
    if (user.size() > static_cast<size_t>(kSelfStockNameSize) || !SelfStock_HasKept(user.c_str()))
      std::abort();
    SelfStock_SetLoginUser(user.c_str());
    CheckList();
  }
  // What those logins saved loads again within the limits.
  if (!kept.empty()) {
    SelfStock_Load();
    CheckList();
    if (SelfStock_KeptUsers().size() > 32) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  LoadAndRead(data, size);
  std::string section = "[kept1]\n";
  section.append(reinterpret_cast<const char*>(data), size);
  LoadAndRead(reinterpret_cast<const uint8_t*>(section.data()), section.size());
  return 0;
}
