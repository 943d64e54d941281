// The watch list against a server whose answers come late while its pushes come on time: pushes
// of the rows' stocks before the page's answer carry no price scale and no name, and the rows
// show no figure from them; the answer's figures come with it, and later pushes follow at the
// answer's scale (a Hong Kong price of three decimals included).
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteOrder.h"
#include "core/PacketHeader.h"
#include "core/QuoteCache.h"
#include "core/ReceiveRecord.h"
#include "core/SelfStock.h"
#include "core/SendQueues.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/Paths.h"
#include "platform/foundation/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "testserver/MarketParts.h"
#include "testserver/QuoteEncoder.h"
#include "testserver/Wire.h"
#include "tests/watchlist/ScreenWorld.h"
#include "watchlist/SelfStockController.h"
#include "widgets/CustomLabels.h"
#include "widgets/ListCells.h"

namespace pushbeforeanswer {

using Bytes = std::vector<uint8_t>;

// The page request's lists as the screen sends them (the answer carries both, a push the second).
constexpr uint8_t kList1[] = {7, 30, 10, 9, 11, 1, 20, 19};
constexpr uint8_t kList2[] = {25, 13, 9,  10, 17, 2,  3,  4,  5,  31, 23, 6,  7,
                              24, 15, 14, 40, 16, 25, 18, 72, 73, 75, 62, 26, 21};

struct Stock {
  uint8_t market;
  const char* code;
  uint8_t pricedot;
  int32_t yesterday;  // 1/10000
};
// An A share of two decimals and a Hong Kong share of three, whose price read at no decimals
// wraps past the 32-bit range.
constexpr Stock kStocks[] = {{1, "600000", 2, 230000}, {3, "00700", 3, 3878000}};

tagLocalStockData QuoteOf(const Stock& s, int minuteOfDay, int32_t now, int64_t volume) {
  tagLocalStockData q = MakeEmptyStockData();
  q.market = s.market;
  std::memcpy(q.code, s.code, std::strlen(s.code));
  const char16_t name[] = u"样本";
  std::memcpy(q.name, name, sizeof name);
  q.zqlb = 2;
  q.pricedot = s.pricedot;
  q.unit = 100;
  q.yesterday = s.yesterday;
  q.now = now;
  q.open = s.yesterday;
  q.high = now;
  q.low = s.yesterday;
  q.zd = now - s.yesterday;
  q.volume = volume;
  q.datetime = testserver::MakeDateMin(20261209, minuteOfDay);
  return q;
}

Bytes Packet(uint8_t child, uint16_t code, const Bytes& body, uint8_t dataFlag = 0) {
  return watchlisttest::QuoteRecord(SelfStockController::kPageId, child, code, body, 0, dataFlag);
}

// Each stock's price: the answer made at 10:30, the pushes of 10:31 and 10:32 around it.
struct Moment {
  int minute;
  int32_t now[2];
  int64_t volume;
};

class PushBeforeAnswer : public watchlisttest::ScreenWorldTest {
 protected:
  void SetUp() override {
    ScreenWorldTest::SetUp();
    screen_ = std::make_shared<SelfStockController>();
    ASSERT_NE(screen_->view(), nullptr);
    // Stocks the device lists: the rows are theirs at once, and the page is asked.
    for (const Stock& s : kStocks) SelfStock_Add(s.market, s.code, 2);
    SelfStock_SetUploadState(1);
    screen_->doSomeWhenWillAppear();
    drain();
  }
  // The page request's code: the newest asked.
  uint16_t pageCode() const {
    const Bytes* page = lastSent(QuoteChild::kSort);
    if (!page) return 0;
    PacketHeader h;
    PacketHeader::Read(page->data(), static_cast<int>(page->size()), &h);
    return h.RequestCode;
  }

  // The page's push as the network thread hands it on: merged into the cache, then posted.
  void push(const Moment& m) {
    const std::vector<uint8_t> ids = testserver::FilterQuoteFields({std::begin(kList2), std::end(kList2)});
    testserver::ByteWriter w;
    w.u16(2);
    w.u8(static_cast<uint8_t>(ids.size()));
    w.raw(ids.data(), ids.size());
    for (int k = 0; k < 2; ++k)
      testserver::EncodeQuoteRecord(QuoteOf(kStocks[k], m.minute, m.now[k], m.volume), ids, w);
    const Bytes body = w.take();
    UpdateQuotes(body.data(), body.size());
    const Bytes rec = Packet(QuoteChild::kStockList, pageCode(), body, kDataFlagPush);
    screen_->takeRecord(rec.data(), static_cast<int>(rec.size()));
    foundation::Clock::advance(0.2);
    drain();
  }
  void answer(const Moment& m) {
    std::vector<uint8_t> ids(std::begin(kList1), std::end(kList1));
    ids.insert(ids.end(), std::begin(kList2), std::end(kList2));
    ids = testserver::FilterQuoteFields(ids);
    testserver::ByteWriter w;
    const uint8_t block[3] = {101, 1, 0};
    w.raw(block, 3);
    w.u32(2);
    w.u16(2);
    w.u8(static_cast<uint8_t>(ids.size()));
    w.raw(ids.data(), ids.size());
    for (int k = 0; k < 2; ++k)
      testserver::EncodeQuoteRecord(QuoteOf(kStocks[k], m.minute, m.now[k], m.volume), ids, w);
    const Bytes rec = Packet(QuoteChild::kSort, pageCode(), w.take());
    screen_->takeRecord(rec.data(), static_cast<int>(rec.size()));
    drain();
  }

  // The row's code line, its name, and the price box's 最新, 涨跌, 涨幅, then the right-hand
  // columns' texts.
  struct Shown {
    std::string codeLine, name;
    std::vector<std::string> box, columns;
  };
  Shown shown(int row) {
    Shown out;
    if (auto* labels = cellLabels(false, row); labels && labels->labels().size() >= 2) {
      out.codeLine = labels->labels()[0]->text();
      out.name = labels->labels()[1]->text();
    }
    auto* labels = cellLabels(true, row);
    if (auto* box = dynamic_cast<ChangeDetailView2*>(
            cell_->contentView()->viewWithTag(SelfStockController::kPriceBoxTag)))
      out.box = {box->nowPriceLabel()->text(), box->priceLabel()->text(),
                 box->rangLabel()->text()};
    if (labels)
      for (const auto& label : labels->labels()) out.columns.push_back(label->text());
    return out;
  }
  int rowOf(const Stock& s) {
    for (int r = 0; r < screen_->stockNum(); ++r)
      if (screen_->row(r).market == s.market && std::strcmp(screen_->row(r).code, s.code) == 0)
        return r;
    return -1;
  }
};

bool HasDigit(const std::string& text) {
  for (char c : text)
    if (std::isdigit(static_cast<unsigned char>(c))) return true;
  return false;
}

TEST_F(PushBeforeAnswer, RowsShowNoFigureUntilTheAnswerThenFollowPushesAtItsScale) {
  ASSERT_NE(pageCode(), 0);
  ASSERT_EQ(screen_->stockNum(), 2);
  // Pushed of 10:31 and 10:32, while the answer made at 10:30 (less traded) is on its way.
  push({10 * 60 + 31, {234800, 3918000}, 2000000});
  push({10 * 60 + 32, {237800, 3950000}, 2100000});
  for (const Stock& s : kStocks) {
    SCOPED_TRACE(s.code);
    const int row = rowOf(s);
    ASSERT_GE(row, 0);
    const Shown before = shown(row);
    EXPECT_NE(before.codeLine.find(s.code), std::string::npos);
    ASSERT_EQ(before.box.size(), 3u);
    EXPECT_EQ(before.box[0], "----");
    for (const std::string& text : before.box) EXPECT_FALSE(HasDigit(text)) << text;
    for (const std::string& text : before.columns) EXPECT_FALSE(HasDigit(text)) << text;
    tagLocalStockData rec;
    EXPECT_EQ(QuoteCache_GetScaledQuote(rec, s.market, s.code), 0);
  }
  // The late answer: its name and figures, though the pushes held were of later minutes.
  answer({10 * 60 + 30, {231000, 3900000}, 1500000});
  // Then a push of 10:33: the figures follow, at each stock's own scale.
  const char* const kAnswered[2] = {"23.10", "390.000"};
  const char* const kPushed[2] = {"23.52", "392.500"};
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(kStocks[k].code);
    const Shown after = shown(rowOf(kStocks[k]));
    EXPECT_EQ(after.name, "样本");
    ASSERT_EQ(after.box.size(), 3u);
    EXPECT_EQ(after.box[0], kAnswered[k]);
  }
  push({10 * 60 + 33, {235200, 3925000}, 2200000});
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE(kStocks[k].code);
    const Shown later = shown(rowOf(kStocks[k]));
    ASSERT_EQ(later.box.size(), 3u);
    EXPECT_EQ(later.box[0], kPushed[k]);
    EXPECT_EQ(later.box[1].find('-'), std::string::npos) << later.box[1];  // both rose
    tagLocalStockData rec;
    ASSERT_EQ(QuoteCache_GetScaledQuote(rec, kStocks[k].market, kStocks[k].code), 1);
    EXPECT_EQ(rec.now, k == 0 ? 235200 : 3925000);
    EXPECT_EQ(rec.datetime.Minute, 33u);
  }
}

}  // namespace pushbeforeanswer
