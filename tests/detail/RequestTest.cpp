// What each page of the detail pager asks the quote server for.
#include "tests/detail/DetailTestSupport.h"

#include "core/CoreConfig.h"

namespace detailtest {
namespace {

// Takes a by value, so the caller's list stays as it was and the returned copy has b appended.
std::vector<uint8_t> Cat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The body of a quote request: key, list 1, list 2.
std::vector<uint8_t> QuoteBody(uint8_t market, const char* code, const std::vector<uint8_t>& l1,
                               const std::vector<uint8_t>& l2) {
  // The two id lists are joined before Keyed wraps them, so list 2 follows list 1 with nothing
  // between them.
  return Keyed(market, code, Cat(l1, l2));
}

// Trend, tick and past-day trend bodies put a u16 (or u8 + u32) between key and list.
std::vector<uint8_t> CountedBody(uint8_t market, const char* code, uint16_t value,
                                 const std::vector<uint8_t>& list) {
  // The value goes low byte first: 20 becomes {20, 0} and the trend's 0 becomes {0, 0}, placed
  // before the id list.
  return Keyed(market, code,
               Cat({static_cast<uint8_t>(value & 0xff), static_cast<uint8_t>(value >> 8)}, list));
}

// Every request of the detail pager carries PageID 13; the body check names the child type so a
// failing packet can be told apart among several.
void ExpectPacket(const Packet& packet, uint8_t child, int32_t slotCode,
                  const std::vector<uint8_t>& body) {
  EXPECT_EQ(packet.header.MainType, kMainTypeQuote);
  EXPECT_EQ(packet.header.ChildType, child);
  EXPECT_EQ(packet.header.PageID, 13);
  EXPECT_EQ(packet.header.RequestCode, slotCode);
  EXPECT_EQ(packet.body, body) << "child " << int(child);
}

using RequestTest = DetailTest;

// A single push carries all requests of one page: three packets for a stock with right 30 (quote
// 10, trend 33 from point 0, ticks 14 of 20).
TEST_F(RequestTest, TrendPageOfAStockAnIndexAndAFuturesContractInOnePush) {
  // A Shanghai stock with right 30: quote, trend and ticks.
  Open("600000", 1, 2);
  auto sent = CenterPushes();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].packets.size(), 3u);
  // List 1 is the same for the stock and the index; only list 2 and the trend list differ between
  // them.
  const auto l1 = Ids({30, 11, 19, 1, 20, 70, 71, 47});
  ExpectPacket(
      sent[0].packets[0], 10, pager->requestCode(kSlotQuote),
      QuoteBody(1, "600000", l1, Ids({10, 9,  2,  3,  4,  5,  17, 6,  8,  18, 74,  16,  7,  14,
                                      21, 75, 62, 27, 80, 83, 87, 93, 40, 77, 99, 100, 102, 108})));
  ExpectPacket(sent[0].packets[1], 33, pager->requestCode(kSlotTrend),
               CountedBody(1, "600000", 0, Ids({6, 7, 9, 10, 8, 20, 14, 15, 16, 17, 18, 19})));
  ExpectPacket(sent[0].packets[2], 14, pager->requestCode(kSlotTicks),
               CountedBody(1, "600000", 20, Ids({1, 2, 3, 4})));
  // Quote and trend replies come back under their own slot codes, so the two slots must never
  // share one.
  EXPECT_NE(pager->requestCode(kSlotQuote), pager->requestCode(kSlotTrend));

  // A Shenzhen index without right 30: no ticks, index ids, no main-force ids.
  ParseRightsList("31");
  Open("399001", 2, 1);
  sent = CenterPushes();
  ASSERT_EQ(sent.size(), 1u);
  // Without right 30 the ticks packet is left out, so the index's push holds only quote and trend.
  ASSERT_EQ(sent[0].packets.size(), 2u);
  ExpectPacket(
      sent[0].packets[0], 10, pager->requestCode(kSlotQuote),
      QuoteBody(2, "399001", l1, Ids({10, 9,  2,  3,  4,  5,  17, 6,  8,  18, 74, 16, 7,
                                      14, 21, 75, 62, 27, 40, 41, 42, 43, 44, 84, 85, 47})));
  ExpectPacket(sent[0].packets[1], 33, pager->requestCode(kSlotTrend),
               CountedBody(2, "399001", 0, Ids({6, 7, 9, 10, 8, 20, 21})));

  // A futures contract: futures ids in quote and trend lists.
  Open("IF2612", 6, 0);
  sent = CenterPushes();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].packets.size(), 3u);
  // Only the last id of the futures quote list is checked here.
  EXPECT_EQ(sent[0].packets[0].body.back(), 163);
  ExpectPacket(sent[0].packets[1], 33, pager->requestCode(kSlotTrend),
               CountedBody(6, "IF2612", 0, Ids({6, 7, 9, 10, 8, 20, 22, 23, 24})));
}

// Rights 30 and 32 give a Hong Kong stock its ten-level page, which the later requests in this
// test depend on.
TEST_F(RequestTest, KLineDetailTenLevelAndRadarPages) {
  ParseRightsList("30,32");
  Open("00700", 3, 2);
  ASSERT_TRUE(pager->hasPage(kPageHK10));

  pushes.clear();
  pager->updateDataForSubPage(kPageKLine);
  auto sent = CenterPushes();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].packets.size(), 2u);
  ExpectPacket(sent[0].packets[0], 10, pager->requestCode(kSlotQuote),
               QuoteBody(3, "00700", Ids({30, 11, 19, 1, 20}),
                         Ids({10, 9, 5, 31, 17, 6, 8, 21, 2, 3, 4, 7})));
  // The K-line body is built byte by byte: the key, six bytes {1, 1, 0, 0, 0, 0}, the end date
  // 99991231 as a little-endian u32, then 196 and 0, followed by the bar list twice and the
  // ex-rights list.
  std::vector<uint8_t> block = Keyed(3, "00700", {1, 1, 0, 0, 0, 0});
  uint8_t end[4];
  WriteLE32(end, 99991231);
  block.insert(block.end(), end, end + 4);
  block.push_back(196);
  block.push_back(0);
  const auto bars = Ids({11, 12, 13, 14, 15, 16, 17, 10, 20, 24, 22, 23});
  ExpectPacket(sent[0].packets[1], 32, pager->requestCode(kSlotKLine),
               Cat(Cat(Cat(block, bars), bars), Ids({1, 2, 3, 4, 5, 6, 7, 10})));

  // The landscape screen's period command: week carries an empty ex-rights list.
  pushes.clear();
  // Week resends the K-line request with byte 10 set to 2 and an empty ex-rights list, which
  // leaves 0 as the last byte.
  foundation::NotificationCenter::defaultCenter().post(
      "TrendCommand", nullptr, foundation::Dictionary{{"Command_ID", "Week"}});
  sent = CenterPushes();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].packets.size(), 2u);
  EXPECT_EQ(sent[0].packets[1].body[10], 2);
  EXPECT_EQ(sent[0].packets[1].body.back(), 0);
  pushes.clear();
  foundation::NotificationCenter::defaultCenter().post(
      "TrendCommand", nullptr, foundation::Dictionary{{"Command_ID", "Year"}});
  // The Year command asks nothing at all.
  EXPECT_TRUE(CenterPushes().empty());

  pager->updateDataForSubPage(kPageMainForce);
  sent = CenterPushes();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].packets.size(), 2u);
  ExpectPacket(
      sent[0].packets[0], 10, pager->requestCode(kSlotQuote),
      QuoteBody(3, "00700", Ids({19, 11, 30, 1}), Ids({9,  10, 2,  3,  4,  5,  31, 6,  8,  7,  17,
                                                       74, 21, 75, 62, 27, 95, 96, 97, 98, 110})));
  ExpectPacket(sent[0].packets[1], 14, pager->requestCode(kSlotTicks),
               CountedBody(3, "00700", 20, Ids({1, 2, 3, 4})));

  pushes.clear();
  pager->updateDataForSubPage(kPageHK10);
  sent = CenterPushes();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].packets.size(), 1u);
  ExpectPacket(sent[0].packets[0], 10, pager->requestCode(kSlotQuote),
               QuoteBody(3, "00700", Ids({30, 11, 19, 1, 20, 70, 71}),
                         Ids({10, 9, 2, 3, 4, 5, 31, 17, 6, 8, 7, 14, 21, 18, 76, 79})));

  pushes.clear();
  pager->updateDataForSubPage(kPageRadar);
  sent = CenterPushes();
  ASSERT_EQ(sent.size(), 1u);
  ASSERT_EQ(sent[0].packets.size(), 1u);
  const Packet& radar = sent[0].packets[0];
  EXPECT_EQ(radar.header.ChildType, 81);
  EXPECT_EQ(radar.header.RequestCode, pager->requestCode(kSlotRadar));
  // The radar body is a table; Parse returns a positive value when it reads, and Seek(0) places
  // the reader on the first record before fields are read.
  MDBF table;
  ASSERT_GT(table.Parse(radar.body.data(), static_cast<int>(radar.body.size())), 0);
  table.Seek(0);
  EXPECT_EQ(table.GetNSString(0), std::string("\x14\x15\x16\x17"));
  // Fields 26 to 29 hold the market (3), the code, 0 and 50.
  EXPECT_EQ(table.GetInt(26), 3);
  EXPECT_EQ(table.GetNSString(27), "00700");
  EXPECT_EQ(table.GetInt(28), 0);
  EXPECT_EQ(table.GetInt(29), 50);

  // Broker seats: an empty text asks nothing and keeps the slot.
  pushes.clear();
  // The seat slot code is kept so the test can see that an empty text leaves it untouched while a
  // real number takes a new code and sends child 8.
  const int32_t seatSlot = pager->requestCode(kSlotSeat);
  pager->RequestHKJJSInfo("");
  EXPECT_TRUE(CenterPushes().empty());
  EXPECT_EQ(pager->requestCode(kSlotSeat), seatSlot);
  pager->RequestHKJJSInfo("1234");
  ASSERT_EQ(CenterPushes().size(), 1u);
  EXPECT_EQ(CenterPushes()[0].packets[0].header.ChildType, 8);
  EXPECT_NE(pager->requestCode(kSlotSeat), seatSlot);
}

// Futures ticks ask six ids, not the stock's four, under their own slot.
TEST_F(RequestTest, FuturesTicksAndPastDayTrendsUseTheirOwnSlots) {
  Open("IF2612", 6, 0);
  pushes.clear();
  pager->RequestFenBiDataDetail();
  auto sent = CenterPushes();
  ASSERT_EQ(sent.size(), 1u);
  ExpectPacket(sent[0].packets[0], 14, pager->requestCode(kSlotFuturesTicks),
               CountedBody(6, "IF2612", 20, Ids({1, 2, 3, 4, 7, 8})));
  pushes.clear();
  // RequestDataTrendline takes the past-day date from the cached quote, so dateReqHist becomes
  // 20261207.
  CacheQuote(6, "IF2612", 40000, 20261207, 1);  // 4000.0
  pager->RequestDataTrendline();
  EXPECT_EQ(pager->dateReqHist(), 20261207);
  pushes.clear();
  // The period is sent negated after the key: 3 becomes the signed byte -3 at offset 9, followed
  // by the date as a little-endian u32 at offset 10.
  pager->TrendlineReqPeriodRange(3);
  sent = CenterPushes();
  ASSERT_EQ(sent.size(), 1u);
  const Packet& hist = sent[0].packets[0];
  EXPECT_EQ(hist.header.ChildType, 34);
  EXPECT_EQ(hist.header.RequestCode, pager->requestCode(kSlotHist3));
  EXPECT_EQ(static_cast<int8_t>(hist.body[9]), -3);
  EXPECT_EQ(ReadLE32(hist.body.data() + 10), 20261207u);
}

// Each viewWillAppear replaces the price-alert code with a new positive one, so an answer to an
// earlier appearance no longer matches.
TEST_F(RequestTest, EveryAppearanceAsksThePriceAlertSettingUnderAFreshCode) {
  Open("600000", 1, 2);
  const int32_t first = pager->requestCode(kSlotPriceAlert);
  EXPECT_GT(first, 0);
  pager->viewWillAppear(false);
  EXPECT_GT(pager->requestCode(kSlotPriceAlert), 0);
  EXPECT_NE(pager->requestCode(kSlotPriceAlert), first);
}

// Without right 32 a Hong Kong stock gets the delay note in its title and no ten-level page; with
// it the title is plain and the page is named 十档.
TEST_F(RequestTest, HongKongQuoteLevelsDecideTheDelayNoteAndTheTenLevelPage) {
  ParseRightsList("30,31");
  Open("00700", 3, 2);
  EXPECT_EQ(pager->title(), "走势图-延时15分钟");
  EXPECT_FALSE(pager->hasPage(kPageHK10));
  ParseRightsList("30,32");
  Open("00700", 3, 2);
  EXPECT_EQ(pager->title(), "走势图");
  EXPECT_TRUE(pager->hasPage(kPageHK10));
  EXPECT_EQ(pager->menuTitleOf(kPageHK10), "十档");
}

// With no servers listed the address is empty. After the path is configured and two servers are
// added, successive calls take the servers in turn, first, second, then first again, and the
// market becomes sz, hk or sh for markets 2, 3 and 1. The text after the bar is not part of the
// address.
TEST_F(RequestTest, F10AddressNamesTheMarketAndRotatesOverTheInformationServers) {
  Open("000001", 2, 2);
  CDataIP* servers = GetServerList(3);
  ASSERT_NE(servers, nullptr);
  servers->Clear();
  EXPECT_EQ(pager->getRequestPageAddr("000001", 2), "");
  GetMainConfig().WriteStringLocked("info", "F10_ip", "/f10/index.html");
  servers->AddIP("10.0.0.1:80|电信");
  servers->AddIP("10.0.0.2:80|联通");
  // After Reset the next call takes the first server, which fixes the order the three expectations
  // rely on.
  servers->Reset();
  const std::string a = pager->getRequestPageAddr("000001", 2);
  const std::string b = pager->getRequestPageAddr("00700", 3);
  const std::string c = pager->getRequestPageAddr("600000", 1);
  EXPECT_EQ(a, "http://10.0.0.1:80/f10/index.html?key=000001,sz");
  EXPECT_EQ(b, "http://10.0.0.2:80/f10/index.html?key=00700,hk");
  EXPECT_EQ(c, "http://10.0.0.1:80/f10/index.html?key=600000,sh");
  // The server list is emptied again so the tests that follow start without these entries.
  servers->Clear();
}

}  // namespace
}  // namespace detailtest
