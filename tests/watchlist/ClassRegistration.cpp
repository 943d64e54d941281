// The launched client makes its kit widgets and watch-list screens by class name; register them
// once for every test of this program, as the application does at start.
#include <gtest/gtest.h>

#include "watchlist/WatchlistClasses.h"
#include "widgets/WidgetClasses.h"

namespace {

class WatchlistProgramClasses : public ::testing::Environment {
 public:
  void SetUp() override {
    RegisterWidgetClasses();
    RegisterWatchlistClasses();
  }
};

const auto* const kWatchlistProgramClasses =
    ::testing::AddGlobalTestEnvironment(new WatchlistProgramClasses);

}  // namespace
