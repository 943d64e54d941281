// A page that asks the same question again (its refresh, a return, asked again by itself) against
// a server that answers every request within 15 s is never judged unfilled ("fills"): whatever
// the refreshes, it holds an answer, or has asked its current question for less than the
// server's lateness. And a server that drops the answers is still caught.
#include <string>
#include <vector>

#include "BarsTestSupport.h"
#include "core/PacketHeader.h"
#include "widgets/RenewingRequest.h"
#include "widgets/StaleCheck.h"

namespace {

// A page of one question; every request is answered `late` seconds after it went out, unless the
// server drops the answers of requests sent from `silentFrom` on.
struct RefreshedPage {
  RenewingRequest live;
  uint16_t counter = 700;
  struct Sent {
    uint16_t code;
    double at;
    bool answered;
  };
  std::vector<Sent> sent;
  RefreshedPage() {
    live.setAsk([this] { ask(); });
  }
  void ask() {
    live.begin("沪深A股 page 1");
    sent.push_back({live.expect(NextRequestCode(counter)), foundation::Clock::now(), false});
  }
  void serve(double late, double silentFrom) {
    for (Sent& s : sent) {
      if (s.answered || foundation::Clock::now() < s.at + late) continue;
      s.answered = true;
      if (s.at >= silentFrom) continue;
      if (live.takes(s.code, "沪深A股 page 1")) live.answered(s.code);
    }
  }
};

class RefreshFillsTest : public barstest::BarsTest {};

TEST_F(RefreshFillsTest, ARefreshAfterTheAnswerAsksFromThenOn) {
  struct Case {
    const char* name;
    double late;
    std::vector<double> refreshes;  // seconds after the first ask the page asks the same again
    double silentFrom;              // the server answers nothing sent from then on
    double stopAt;                  // the page goes out of sight then (and back 2 s later)
    bool caught;                    // the judge reports the page
  };
  constexpr double kNever = 1e9;
  const Case cases[] = {
      // The regression: a refresh of a page that held its answer kept counting from the first
      // ask, and was judged unfilled a moment after it asked.
      {"refreshed every 15 s", 12, {15, 30, 45, 60, 75}, kNever, kNever, false},
      {"refreshed long after its answer", 8, {40}, kNever, kNever, false},
      {"refreshed twice while waiting, then after", 15, {3, 6, 30, 31}, kNever, kNever, false},
      {"at the server's lateness", 15, {16, 32, 48, 64}, kNever, kNever, false},
      {"left and come back", 10, {20}, kNever, 25, false},
      // Never filled: the judge still sees it, after an answer held and without one.
      {"answers dropped after a refresh", 10, {40}, 39, kNever, true},
      {"no answer at all", 10, {5, 20}, 0, kNever, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RefreshedPage page;
    const double opened = foundation::Clock::now();
    page.ask();
    size_t next = 0;
    bool stopped = false;
    std::string caught;
    for (double t = 0; t < 90 && caught.empty(); t += 0.25) {
      const double now = foundation::Clock::now();
      if (next < c.refreshes.size() && now - opened >= c.refreshes[next]) {
        ++next;
        if (!stopped) page.ask();
      }
      if (!stopped && now - opened >= c.stopAt && now - opened < c.stopAt + 2) {
        page.live.stop();
        stopped = true;
      } else if (stopped && now - opened >= c.stopAt + 2) {
        stopped = false;
        page.ask();
      }
      page.serve(c.late, opened + c.silentFrom);
      if (!stopped) caught = JudgeFills(FreshnessOf(page.live), now, 15);
      advance(0.25);
    }
    EXPECT_EQ(!caught.empty(), c.caught) << caught;
    page.live.stop();
  }
}

}  // namespace
