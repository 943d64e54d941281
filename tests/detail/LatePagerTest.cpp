// The detail pager against a server slower than the pager asks again of itself: a page asked the
// same again (back in sight) still fills from the first answer to come, and an answer for the
// security left behind is never taken for the one shown.
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/RunLoop.h"
#include "tests/detail/DetailTestSupport.h"

namespace detailtest {
namespace {

// A page of the pager, shown for a security that has another of its market and type to step to.
struct LatePage {
  const char* name;
  int page;
  const char* rights;
  const char* code;
  const char* otherCode;  // another security of the same market and type
  uint8_t market;
  uint8_t type;
};

constexpr LatePage kLatePages[] = {
    {"trend", kPageTrend, "30,31", "600000", "600036", 1, 2},
    {"K-line", kPageKLine, "30,31", "000001", "000002", 2, 2},
    {"main force", kPageMainForce, "30,31", "600000", "600036", 1, 2},
    {"ten levels", kPageHK10, "30,32", "00700", "00005", 3, 2},
    {"radar", kPageRadar, "30,31", "600000", "600036", 1, 2},
};

class LatePagerTest : public DetailTest {
 protected:
  // What the server answers to a request of the pager: a body of the security the request names
  // that each page takes as its answer.
  static std::vector<uint8_t> AnswerTo(const Packet& request) {
    const std::vector<uint8_t> key(request.body.begin(),
                                   request.body.begin() + std::min<size_t>(9, request.body.size()));
    auto keyed = [&](std::vector<uint8_t> rest) {
      std::vector<uint8_t> body = key;
      body.insert(body.end(), rest.begin(), rest.end());
      return body;
    };
    switch (request.header.ChildType) {
      case 33:  // trend: from point 0, no points, no fields
        return keyed({0, 0, 0, 0, 0});
      case 14:  // ticks: none
        return keyed({0, 0});
      case 32:  // K-line: period, no bars, no fields
        return keyed({1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
      case 81:  // radar list
        return {5, 6, 7};
      default:  // the quote (its figures reach the cache by the core)
        return {};
    }
  }

  // How many answers the pages took: trend days, tick lists, K-line answers, radar lists.
  int Taken() const {
    int n = 0;
    if (auto* trend = Page<RecordingTrendPage>(kTagTrendPage))
      n += trend->chart.trendCalls + trend->log.tickCalls;
    if (auto* kline = Page<RecordingKLinePage>(kTagKLinePage))
      n += static_cast<int>(kline->kline.pushes.size());
    if (auto* radar = Page<RadarStandIn>(kTagRadarPage)) n += radar->titles;
    return n;
  }

  // A server whose every answer comes `late` seconds after its request went, for `seconds` of
  // the clock; steps[k] runs once at its second. `answered(request key)` is told of each answer
  // as it is delivered. Gives the second the pager first held its answer (-1: never).
  double AgainstLateServer(double late, double seconds,
                           std::vector<std::pair<double, std::function<void()>>> steps,
                           const std::function<void(const std::string&)>& answered = {}) {
    struct Sent {
      double at;
      Packet packet;
      bool answered = false;
    };
    std::vector<Sent> sent;
    size_t seen = 0;
    auto collect = [&](double now) {
      for (; seen < pushes.size(); ++seen) {
        if (pushes[seen].kind != SendQueueKind::Center) continue;
        for (const Packet& p : pushes[seen].packets)
          if (p.header.MainType == kMainTypeQuote) sent.push_back({now, p});
      }
    };
    const double opened = foundation::Clock::now();
    collect(0);
    double filledAt = pager->holdsCurrentAnswer() ? 0 : -1;
    auto loop = foundation::RunLoop::main();
    for (double t = 0; t < seconds; t += 0.25) {
      foundation::Clock::advance(0.25);
      for (int pass = 0; pass < 100 && loop->runOnce(foundation::kDefaultRunLoopMode, 0); ++pass) {
      }
      const double now = foundation::Clock::now() - opened;
      for (auto& [at, step] : steps) {
        if (!step || now < at) continue;
        auto once = std::move(step);
        step = nullptr;
        once();
      }
      collect(now);
      for (size_t k = 0; k < sent.size(); ++k) {
        if (sent[k].answered || now < sent[k].at + late) continue;
        sent[k].answered = true;                // each request is answered once
        const Packet request = sent[k].packet;  // (answering may send more)
        Post("TrendLine", kMainTypeQuote, request.header.ChildType,
             static_cast<uint16_t>(request.header.RequestCode), AnswerTo(request));
        if (answered)
          answered(std::string(request.body.begin() + 1,
                               request.body.begin() + std::min<size_t>(9, request.body.size())));
      }
      if (filledAt < 0 && pager->holdsCurrentAnswer()) filledAt = now;
    }
    return filledAt;
  }

  // Out of sight and back, as another screen pushed over the pager and closed again.
  void AwayAndBack() {
    pager->viewWillDisappear(false);
    pager->viewWillAppear(false);
  }

  void OpenOn(const LatePage& page) {
    ParseRightsList(page.rights);
    Open(page.code, page.market, page.type);
    ASSERT_TRUE(page.page == kPageTrend || pager->hasPage(page.page)) << page.name;
    if (page.page != kPageTrend) pager->updateDataForSubPage(page.page);
  }
};

// Asked again every 3 s (back in sight) against a server 8 or 20 s late, every page fills with the
// answer to its first request, one lateness after it; its late answers were not thrown away by
// each asking again, which would leave the page waiting as long as it is asked again.
TEST_F(LatePagerTest, EveryPageFillsFromItsFirstAnswerThoughAskedAgainMeanwhile) {
  for (const LatePage& page : kLatePages) {
    for (double late : {8.0, 20.0}) {
      SCOPED_TRACE(testing::Message() << page.name << ", answers " << late << " s late");
      OpenOn(page);
      ASSERT_FALSE(pager->holdsCurrentAnswer());
      std::vector<std::pair<double, std::function<void()>>> steps;
      for (double at = 3; at < late + 3; at += 3) steps.emplace_back(at, [this] { AwayAndBack(); });
      const int before = Taken();
      const double filled = AgainstLateServer(late, late + 1, steps);
      EXPECT_GE(filled, late - 1e-6);
      EXPECT_LE(filled, late + 0.5);
      if (page.page != kPageMainForce && page.page != kPageHK10) EXPECT_GT(Taken(), before);
      pager->viewWillDisappear(false);
    }
  }
}

// The security changed while its answers were on their way (asked again before that too): the
// late answers for the security left are not taken, however they match the page asked; the page
// fills with the answer to the security shown.
TEST_F(LatePagerTest, TheLateAnswersForTheSecurityLeftAreNotTaken) {
  constexpr double kLate = 10;
  for (const LatePage& page : kLatePages) {
    SCOPED_TRACE(page.name);
    OpenOn(page);
    const std::string left = page.code;
    int takenAtSwitch = -1, answersOfLeft = 0;
    const double filled =
        AgainstLateServer(kLate, kLate + 4,
                          {{1, [this] { AwayAndBack(); }},
                           {2,
                            [&] {
                              pager->UpdateStockInfo(page.otherCode, page.market, page.type);
                              takenAtSwitch = Taken();
                            }},
                           {4, [this] { AwayAndBack(); }}},
                          [&](const std::string& key) {
                            if (key.compare(0, left.size(), left) != 0) return;
                            // Delivered right before: whatever the page took of it shows now.
                            ++answersOfLeft;
                            EXPECT_FALSE(pager->holdsCurrentAnswer()) << "answer " << answersOfLeft;
                            EXPECT_EQ(Taken(), takenAtSwitch) << "answer " << answersOfLeft;
                          });
    EXPECT_GE(answersOfLeft, 2);
    EXPECT_STREQ(pager->stockCode(), page.otherCode);
    EXPECT_GE(filled, 2 + kLate - 1e-6);
    EXPECT_LE(filled, 2 + kLate + 0.5);
    pager->viewWillDisappear(false);
  }
}

}  // namespace
}  // namespace detailtest
