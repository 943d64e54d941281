// A watch-list screen tested without a server: the process-wide state each case starts from.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "core/QuoteCache.h"
#include "core/SelfStock.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"

namespace watchlisttest {

// A documents folder of its own (its path returned), the bundle, the manual clock, a 480-point
// screen, no named image kept, an empty list and quote cache.
inline std::string FreshScreenWorld(const char* prefix) {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  std::string documents = ::mkdtemp(tmpl.data());
  foundation::setDocumentsDir(documents);
  foundation::setBundleDir(VERDAN_SOURCE_DIR "/resources");
  foundation::Clock::setManual();
  ui::Screen::main().setHeight(480);
  gfx::Image::clearNamedCache();
  SelfStock_Clear();
  QuoteCache_Init();
  return documents;
}

}  // namespace watchlisttest
