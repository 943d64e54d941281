// The detail pager opened and closed hundreds of times, as a user opens stocks from a list and
// goes back: what a closed pager leaves behind (objects, observers, timers, registrations, heap)
// must not grow with the number of visits.
#include <malloc.h>

#include <cstdio>
#include <string>

#include "kline/KLineClasses.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Invariants.h"
#include "platform/ui/Object.h"
#include "platform/ui/Orientation.h"
#include "tests/detail/DetailClientSupport.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CLOSED_PAGER_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CLOSED_PAGER_ASAN 1
#endif
#ifdef CLOSED_PAGER_ASAN
#include <sanitizer/allocator_interface.h>
#endif

namespace detailtest {
namespace {

// Heap bytes handed out and not yet freed.
size_t HeapInUse() {
#ifdef CLOSED_PAGER_ASAN
  return __sanitizer_get_current_allocated_bytes();
#else
  return mallinfo2().uordblks;
#endif
}

struct Kept {
  long objects = 0;
  size_t observers = 0;
  size_t timers = 0;
  size_t registrations = 0;
  size_t images = 0;
  size_t heap = 0;
};

std::string Describe(const Kept& k) {
  char text[200];
  std::snprintf(text, sizeof text,
                "%ld objects, %zu observers, %zu timers, %zu registrations, %zu named images, %zu "
                "heap bytes",
                k.objects, k.observers, k.timers, k.registrations, k.images, k.heap);
  return text;
}

class ClosedPagerTest : public DetailClientTest {
 protected:
  void SetUp() override {
    DetailClientTest::SetUp();
    // The real pages, not the recording stand-ins: what they keep is what is judged. (The next
    // case's set-up registers the stand-ins again.)
    RegisterDetailClasses();
    RegisterKLineClasses();
  }

  // Moves the clock on in quarter seconds and runs what came due, without waiting for anything
  // (the answers are waited for where they are needed).
  static void Pass(double seconds) {
    auto loop = foundation::RunLoop::main();
    for (double t = 0; t < seconds; t += 0.25) {
      foundation::Clock::advance(0.25);
      for (int pass = 0; pass < 100 && loop->runOnce(foundation::kDefaultRunLoopMode, 0); ++pass) {
      }
    }
  }

  // One visit: the pager opened on a stock, its answer shown, perhaps its K-line page or the
  // landscape chart, then 返回.
  void Visit(int n) {
    TrendlineController* pager = Open(n % 2 ? "600000" : "000001", n % 2 ? 1 : 2, 2);
    ASSERT_NE(pager, nullptr);
    const bool answered = WaitFor([&] {
      Pass(0.05);
      return pager->holdsCurrentAnswer();
    });
    ASSERT_TRUE(answered) << "visit " << n;
    if (n % 3 == 1) {
      pager->changeUIToSubPage(kPageKLine);
      pager->updateDataForSubPage(kPageKLine);
      Pass(0.5);
    }
    if (n % 10 == 5) {
      ui::Device::current().setOrientation(ui::DeviceOrientation::LandscapeRight);
      Pass(0.5);
      ui::Device::current().setOrientation(ui::DeviceOrientation::Portrait);
    }
    Pass(0.5);
    app->getTabBarNavigationController(SelectedTab())->popViewControllerAnimated(false);
    Pass(0.5);
    // The in-process server logs every request it took; that log is not the client's.
    server->clearReceivedRequests();
  }

  Kept Count() {
    Pass(1);
    Kept k;
    k.objects = ui::Object::liveCount();
    k.observers = foundation::NotificationCenter::defaultCenter().observerCount();
    k.timers = foundation::RunLoop::main()->validTimerCount();
    k.registrations = ui::declaredViewEntries();
    k.images = gfx::Image::namedCacheCount();
    k.heap = HeapInUse();
    return k;
  }
};

TEST_F(ClosedPagerTest, HundredsOfVisitsKeepNoMoreThanAFew) {
  server->setMinute(10 * 60 + 30);
  LoggedIn("30,31");
  int visit = 0;
  // The first visits fill what is kept once (the stock's cached quote, the fonts, the named
  // images); from then on a visit must give back all it took.
  for (; visit < 10; ++visit) ASSERT_NO_FATAL_FAILURE(Visit(visit));
  const Kept early = Count();
  for (; visit < 300; ++visit) ASSERT_NO_FATAL_FAILURE(Visit(visit));
  const Kept late = Count();
  SCOPED_TRACE("after 10 visits: " + Describe(early) + "; after 300: " + Describe(late));
  EXPECT_EQ(late.objects, early.objects);
  EXPECT_EQ(late.observers, early.observers);
  // The application's own one-shot timers (a heartbeat, an upload) may be waiting at one count
  // and not at the other; a visit's timer left behind would show 290 times.
  EXPECT_LE(late.timers, early.timers + 2);
  EXPECT_EQ(late.registrations, early.registrations);
  EXPECT_EQ(late.images, early.images);
  // A pager's pages take some hundreds of kilobytes; what a visit would leave, even a few hundred
  // bytes of it, shows over 290 visits. (The server's and the font library's own heap moves by
  // some tens of kilobytes either way.)
  EXPECT_LT(late.heap, early.heap + 128 * 1024);
}

}  // namespace
}  // namespace detailtest
