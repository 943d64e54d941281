// The pager opened while its security's answer is on its way and its pushes come meanwhile: a
// push carries no price scale, so a record made by pushes alone holds prices of no known scale.
// No page shows a figure of it (never one read at the wrong scale, never a zero); the answer
// shows its figures, and pushes after it follow at its scale.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "panels/DetailView.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/RecordingContext.h"
#include "platform/ui/Renderer.h"
#include "tests/detail/DetailTestSupport.h"

namespace detailtest {
namespace pushbeforeanswer {

// What the shown page was last handed.
const tagLocalStockData* Handed(TrendlineController& pager, int page) {
  switch (page) {
    case kPageTrend:
      if (auto* p = dynamic_cast<PublicView*>(pager.pageView(kTagTrendPage)))
        return &p->shownQuote();
      return nullptr;
    case kPageHK10:
      if (auto* p = dynamic_cast<PublicView*>(pager.pageView(kTagHK10Page)))
        return &p->shownQuote();
      return nullptr;
    case kPageMainForce:
      if (auto* p = dynamic_cast<DetailView*>(pager.pageView(kTagDetailPage)))
        return &p->stockInfo();
      return nullptr;
    default:
      if (auto* p = dynamic_cast<RecordingKLinePage*>(pager.pageView(kTagKLinePage)))
        return &p->log.quote;
      return nullptr;
  }
}

struct Case {
  const char* what;
  int page;
  const char* code;
  uint8_t market;
  uint8_t pricedot;
  int32_t yesterday;     // wire: 10^-pricedot
  int32_t now[2];        // wire: of the answer, then of the push after it
  const char* shown[2];  // the price as the page reads it, at the answer's scale
};

// A price read at no decimals is 100 or 1000 times too large (a Hong Kong one wraps past 32 bits).
constexpr Case kCases[] = {
    {"trend page", kPageTrend, "600000", 1, 2, 1200, {1234, 1240}, {"12.34", "12.40"}},
    {"main force", kPageMainForce, "600000", 1, 2, 1200, {1234, 1240}, {"12.34", "12.40"}},
    {"K-line page", kPageKLine, "600000", 1, 2, 1200, {1234, 1240}, {"12.34", "12.40"}},
    {"ten levels", kPageHK10, "00700", 3, 3, 387000, {387800, 388200}, {"387.800", "388.200"}},
};

class PushBeforeAnswerTest : public DetailTest {
 protected:
  // One child-10 record: market, code, [scale], yesterday, now, as the quote connection merges
  // it (an answer carries the scale, a push does not).
  static std::vector<uint8_t> Record(const Case& c, int32_t now, bool scaled) {
    std::vector<uint8_t> body =
        scaled ? std::vector<uint8_t>{5, 9, 10, 19, 1, 5} : std::vector<uint8_t>{4, 9, 10, 1, 5};
    body.push_back(c.market);
    char code[8] = {};
    std::memcpy(code, c.code, std::strlen(c.code));
    body.insert(body.end(), code, code + 8);
    if (scaled) {
      for (uint8_t b : {c.pricedot, uint8_t{100}, uint8_t{0}}) body.push_back(b);
    }
    for (int32_t v : {c.yesterday, now}) {
      uint8_t word[4];
      WriteLE32(word, static_cast<uint32_t>(v));
      body.insert(body.end(), word, word + 4);
    }
    return body;
  }
  // Merged as the connection does, then posted to the pager under its round's code.
  void Arrive(const Case& c, int32_t now, bool answer) {
    const std::vector<uint8_t> body = Record(c, now, answer);
    ASSERT_GT(QuoteCache_MergeOne(body.data(), body.size()), 0);
    Quote(10, kSlotQuote, body, answer ? kQuoteFlagReply : kQuoteFlagPush);
    for (int turn = 0; turn < 4; ++turn) {  // the pages' coalesced refreshes
      foundation::Clock::advance(0.05);
      foundation::RunLoop::current()->runOnce();
    }
  }
  std::vector<std::string> Drawn() const {
    gfx::RecordingContext drawn(pager->view()->bounds().size);
    ui::Renderer::drawTree(*pager->view(), drawn);
    std::vector<std::string> texts;
    for (const auto& op : drawn.ops("drawText")) texts.push_back(op.text);
    return texts;
  }
};

TEST_F(PushBeforeAnswerTest, APushBeforeTheAnswerShowsNoFigureAndTheAnswerShowsItsOwn) {
  ParseRightsList("30,31,32");  // 32: Hong Kong's ten levels
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    QuoteCache_Init();
    Open(c.code, c.market, 2);
    pager->changeUIToSubPage(c.page);
    pager->updateDataForSubPage(c.page);
    ASSERT_EQ(pager->selectedPage(), c.page);
    const tagLocalStockData* handed = Handed(*pager, c.page);
    ASSERT_NE(handed, nullptr);
    const std::vector<std::string> before = Drawn();

    Arrive(c, c.now[1], false);
    EXPECT_EQ(handed->now, 0);
    EXPECT_EQ(handed->yesterday, 0);
    EXPECT_EQ(Drawn(), before);

    Arrive(c, c.now[0], true);
    const int32_t scale = PriceDotToScale(c.pricedot);
    EXPECT_EQ(handed->now, c.now[0] * scale);
    EXPECT_EQ(handed->yesterday, c.yesterday * scale);
    EXPECT_EQ(handed->pricedot, c.pricedot);
    const std::vector<std::string> answered = Drawn();
    if (c.page != kPageKLine)  // the K-line page is a stand-in here: it draws nothing
      EXPECT_NE(std::find(answered.begin(), answered.end(), c.shown[0]), answered.end());

    Arrive(c, c.now[1], false);
    EXPECT_EQ(handed->now, c.now[1] * scale);
    const std::vector<std::string> pushed = Drawn();
    if (c.page != kPageKLine)
      EXPECT_NE(std::find(pushed.begin(), pushed.end(), c.shown[1]), pushed.end());
    navigation.reset();
    pager.reset();
  }
}

}  // namespace pushbeforeanswer
}  // namespace detailtest
