// The detail pager's requests: what each page asks the quote server for, and the F10 address.
// Every page's request is one round of the pager's renewing request, named by what it asks, so
// that a page whose answer failed or never came asks again by itself, and a page asked again
// before a slow server's answer came still takes that answer.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "core/ByteOrder.h"
#include "core/CoreConfig.h"
#include "core/CDataIP.h"
#include "core/MDBF.h"
#include "core/PriceAlertRequests.h"
#include "core/QuoteCache.h"
#include "core/QuoteRequests.h"
#include "core/SendQueues.h"
#include "core/ValueMath.h"
#include "detail/TrendlineController.h"
#include "detail/TrendlineParts.h"
#include "platform/foundation/Log.h"
#include "platform/ui/Application.h"
#include "platform/ui/Reached.h"

using namespace trendline;

// Gives the cached quote scaled for display; `found` may be null, and is set to whether the cache
// answered with a positive count.
tagLocalStockData TrendlineController::cachedQuote(bool* found) const {
  tagLocalStockData quote{};
  // A record pushes made before any answer holds prices of no known scale: it reads as none.
  const bool hit =
      QuoteCache_GetScaledQuote(quote, static_cast<uint8_t>(MarketType), StockCode) > 0;
  // None held names a security but knows none of its figures: the main-force classes are not
  // known, not a day without a single order.
  if (!hit) {
    // Every one of the eight classes takes the mark rather than zero, so readers that test with
    // vmath's mark checks show them as unknown.
    for (int k = 0; k < 8; ++k) {
      quote.BuySellGold[k] = vmath::kEmpty32;
      quote.VolumeGold[k] = vmath::kEmpty64;
      quote.AmountGold[k] = vmath::kEmpty64;
    }
  }
  if (found) *found = hit;
  return quote;
}

// A null page is ignored. With onlyWhenFound false, the page gets the quote even when the cache
// had none: a blank record with only its main-force classes marked.
void TrendlineController::showCachedQuote(QuotePage* target, bool onlyWhenFound) {
  if (!target) return;
  bool found = false;
  const tagLocalStockData quote = cachedQuote(&found);
  if (found || !onlyWhenFound) target->SetDataInfo(quote, kQuoteFlagReply);
}

// A round's packets go out as one block through the push-centre queue. An empty round sends
// nothing and leaves the activity indicator alone.
void TrendlineController::sendPackets(const std::vector<uint8_t>& packets, bool indicator) {
  if (packets.empty()) return;
  PushCenterSendQueue(packets.data(), static_cast<int>(packets.size()));
  if (indicator) ui::Application::shared().setNetworkActivityIndicatorVisible(true);
}

// Starts a round's question with the security type. addPart then appends each packet's own
// question, so two rounds asking the same thing of the same type are the same question.
TrendlineController::Round TrendlineController::newRound() const {
  Round round;
  // The type too: the same code and market as another kind of security is another question.
  round.question.push_back(static_cast<char>(StockType));
  return round;
}

// The code is taken before the packet is built, so a failed build still uses up a code. The
// round's slots are not written here: only takeParts writes them. A false return makes every
// caller drop the whole round unsent.
bool TrendlineController::addPart(Round& round, int slot, const char* what,
                                  const PartBuilder& build) {
  const uint16_t code = NextCode();
  uint8_t buffer[kPacketBuffer];
  const int n = build(code, buffer, static_cast<int>(sizeof buffer));
  if (n <= 0) {
    foundation::logError("TrendlineController: %s request not built (%d)", what, n);
    return false;
  }
  round.packets.insert(round.packets.end(), buffer, buffer + n);
  round.parts.emplace_back(slot, code);
  // The part is recorded as slot and code, and its question joins the round's. The buffer is
  // copied out, so the stack buffer can go when this returns.
  round.question += RenewingRequest::QuestionOf(buffer, n);
  return true;
}

// Writes each part's code into its slot and has the pager expect that code, so an answer carrying
// it is taken.
void TrendlineController::takeParts(const Round& round) {
  for (const auto& [slot, code] : round.parts) {
    mRequestFlagCount[static_cast<size_t>(slot)] = code;
    pageRequest_.expect(code);
  }
}

// The builder captures by reference but runs inside addPart, before the lists it points to go out
// of scope.
bool TrendlineController::appendQuote(Round& round, const uint8_t* list1, const uint8_t* list2) {
  return addPart(round, kSlotQuote, "quote", [&](uint16_t code, uint8_t* buffer, int size) {
    return MakeRequest_StockData(SessionValue(), code, kDetailPageId,
                                 static_cast<uint8_t>(MarketType), StockCode, list1, list2, buffer,
                                 size);
  });
}

bool TrendlineController::appendTicks(Round& round, int slot, const uint8_t* list) {
  return addPart(round, slot, "tick", [&](uint16_t code, uint8_t* buffer, int size) {
    return MakeRequest_DealDetail(SessionValue(), code, kDetailPageId,
                                  static_cast<uint8_t>(MarketType), StockCode, kTickCount, list,
                                  buffer, size);
  });
}

// A full day: the trend is asked from its first point.
void TrendlineController::RequestDataTrendline() {
  requestTrend(0);
}

// `from` goes only into the trend part. The renewal registered below calls RequestDataTrendline,
// so a repeated round always asks from point 0.
void TrendlineController::requestTrend(int from) {
  const auto market = static_cast<uint8_t>(MarketType);
  const auto type = static_cast<uint8_t>(StockType);
  const bool index = IsStockIndex(type, market);
  const bool futures = IsStockQH(type, market);
  const bool right30 = HoldsRight30();
  const List list1 = WireList({{30, 11, 19, 1, 20, 70, 71, 47}});
  // A share's rows show 委比 (40) beside the five levels (74) it is made of: both come in the
  // same answer, or the rows would show a list's older figure (or none) against today's book.
  List list2 = WireList({{10, 9, 2, 3, 4, 5, 17, 6, 8, 18, 74, 16, 7, 14, 21, 75, 62, 27},
                         futures ? std::initializer_list<uint8_t>{160, 161, 162, 163}
                         : index ? std::initializer_list<uint8_t>{40, 41, 42, 43, 44, 84, 85, 47}
                                 : std::initializer_list<uint8_t>{80, 83, 87, 93, 40},
                         right30 ? std::initializer_list<uint8_t>{77, 99, 100, 102, 108}
                                 : std::initializer_list<uint8_t>{}});
  // Today's trend fields. Type 1 adds 21, futures add 22 to 24, and a right30 holder adds 14 to
  // 19. The same rule builds the history request's list in RequestHistTrendline.
  const List trendList = WireList(
      {{6, 7, 9, 10, 8, 20},
       type == 1 ? std::initializer_list<uint8_t>{21} : std::initializer_list<uint8_t>{},
       futures ? std::initializer_list<uint8_t>{22, 23, 24} : std::initializer_list<uint8_t>{},
       right30 ? std::initializer_list<uint8_t>{14, 15, 16, 17, 18, 19}
               : std::initializer_list<uint8_t>{}});
  Round round = newRound();
  if (!appendQuote(round, list1.data(), list2.data())) return;
  if (!addPart(round, kSlotTrend, "trend", [&](uint16_t code, uint8_t* buffer, int size) {
        return MakeRequest_Trendline(SessionValue(), code, kDetailPageId, market, StockCode,
                                     static_cast<uint16_t>(from), trendList.data(), buffer, size);
      }))
    return;
  // An index gets no tick part, so its round is quote and trend only.
  if (!index) {
    const List ticks = WireList({{1, 2, 3, 4}});
    if (!appendTicks(round, kSlotTicks, ticks.data())) return;
  }
  // The views are set to await their points before the cached quote is handed to them below. The
  // send comes after both.
  beginRound([](TrendlineController& me) { me.RequestDataTrendline(); }, round);
  if (auto* trend = trendPage(); trend && trend->trendlineView())
    trend->trendlineView()->awaitPoints();
  heldForCatchUp_ = false;
  if (auto* land = IsLandscapeKline ? landscape() : nullptr; land && land->trendlineView())
    land->trendlineView()->awaitPoints();
  sendPackets(round.packets, true);
  bool found = false;
  const tagLocalStockData quote = cachedQuote(&found);
  // The history requests made by TrendlineReqPeriodRange use this date. It is set even when
  // nothing is cached, and then comes from the blank quote.
  _iDateReqHist = QuoteDate(quote);
  if (found) {
    if (auto* trend = trendPage()) trend->SetDataInfo(quote, kQuoteFlagReply);
    if (auto* land = IsLandscapeKline ? landscape() : nullptr)
      land->SetDataInfo(quote, kQuoteFlagReply);
  }
  // The trend page awaits the quote's answer whether or not a cached one was shown.
  if (auto* trend = trendPage()) trend->awaitQuote();
}

// Periods 1 to 7 are named from the table, and any other is noted by number. For example, period 4
// reads index 3 and notes "5分钟".
void TrendlineController::RequestKlineData(uint8_t period) {
  ui::noteReached("kline period", period >= 1 && period <= 7
                                      ? std::string(std::array<const char*, 7>{
                                            "日线", "周线", "月线", "5分钟", "60分钟", "15分钟",
                                            "30分钟"}[period - 1])
                                      : "period " + std::to_string(period));
  const auto market = static_cast<uint8_t>(MarketType);
  const bool futures = IsStockQH(static_cast<uint8_t>(StockType), market);
  const List list1 = WireList({{30, 11, 19, 1, 20}});
  const List list2 = WireList({{10, 9, 5, 31, 17, 6, 8, 21, 2, 3, 4, 7}});
  const List bars =
      WireList({{11, 12, 13, 14, 15, 16, 17},
                futures ? std::initializer_list<uint8_t>{28, 29} : std::initializer_list<uint8_t>{},
                HoldsRight30() ? std::initializer_list<uint8_t>{10, 20, 24, 22, 23}
                               : std::initializer_list<uint8_t>{}});
  // Only period 1 asks the extra list. Any other period passes a one-element list holding 0.
  const List weights = period == 1 ? WireList({{1, 2, 3, 4, 5, 6, 7, 10}}) : List{0};
  Round round = newRound();
  if (!appendQuote(round, list1.data(), list2.data())) return;
  // A 21-byte block: market at 0, the code in the next 8 bytes, 1 at 9, the period at 10, then
  // little-endian values at 11, 15 and 19. A code of 8 characters fills its field with no
  // terminator. A shorter one is zero-padded, because the block starts zeroed.
  uint8_t block[21] = {};
  block[0] = market;
  std::strncpy(reinterpret_cast<char*>(block + 1), StockCode, 8);
  block[9] = 1;
  block[10] = period;
  WriteLE32(block + 11, 0);
  WriteLE32(block + 15, 99991231);
  WriteLE16(block + 19, 196);
  if (!addPart(round, kSlotKLine, "K-line", [&](uint16_t code, uint8_t* buffer, int size) {
        // The session value is narrowed to 16 bits for this builder. The bar list goes in twice.
        return MakeRequest_KLine(static_cast<int16_t>(SessionValue()), code, kDetailPageId, block,
                                 bars.data(), bars.data(), weights.data(), buffer, size);
      }))
    return;
  // The renewal captures the period, so a repeated round asks the same bars.
  beginRound([period](TrendlineController& me) { me.RequestKlineData(period); }, round);
  KLineFeedRole* chart = klineChart();
  showCachedQuote(chart, false);
  if (chart) chart->awaitBars();
  sendPackets(round.packets, true);
}

void TrendlineController::RequestDataDetail() {
  const List list1 = WireList({{19, 11, 30, 1}});
  const List list2 = WireList({{9, 10, 2, 3, 4, 5, 31, 6, 8, 7, 17, 74, 21, 75, 62, 27},
                               HoldsRight30() ? std::initializer_list<uint8_t>{95, 96, 97, 98, 110}
                                              : std::initializer_list<uint8_t>{}});
  const List ticks = WireList({{1, 2, 3, 4}});
  Round round = newRound();
  if (!appendQuote(round, list1.data(), list2.data())) return;
  if (!appendTicks(round, kSlotTicks, ticks.data())) return;
  beginRound([](TrendlineController& me) { me.RequestDataDetail(); }, round);
  showCachedQuote(page<DetailPageRole>(kTagDetailPage), false);
  sendPackets(round.packets, true);
}

// Ticks only, with two more fields and their own slot. No activity indicator is shown.
void TrendlineController::RequestFenBiDataDetail() {
  const List ticks = WireList({{1, 2, 3, 4, 7, 8}});
  Round round = newRound();
  if (!appendTicks(round, kSlotFuturesTicks, ticks.data())) return;
  beginRound([](TrendlineController& me) { me.RequestFenBiDataDetail(); }, round);
  sendPackets(round.packets, false);
}

// No round is begun: the codes only take their slots and are expected by the pager. This request
// is therefore not repeated on its own when its answer fails.
void TrendlineController::RequestMiniDataDetail() {
  const List ticks = WireList({{1, 2, 3, 4}});
  // A part of the round under way.
  Round round = newRound();
  if (!appendTicks(round, kSlotTicks, ticks.data())) return;
  takeParts(round);
  sendPackets(round.packets, false);
}

void TrendlineController::RequestRadar() {
  MDBF table;
  const char kind[5] = {20, 21, 22, 23, 0};
  table.AddStringField(0, kind);
  table.AddIntField(26, MarketType);
  table.AddStringField(27, StockCode);
  table.AddIntField(28, 0);
  table.AddIntField(29, 50);
  Round round = newRound();
  // The table is serialized into the body space after the header, and BuildPacket then writes the
  // header in front of it in the same buffer. A body length of 0 or less is passed back, so
  // addPart logs it and the radar round is dropped.
  if (!addPart(round, kSlotRadar, "radar", [&](uint16_t code, uint8_t* buffer, int size) {
        int records = 0;
        const int bodyLen =
            table.SerializeAll(buffer + kPacketHeaderSize, size - kPacketHeaderSize, &records);
        if (bodyLen <= 0) return bodyLen;
        return BuildPacket(kMainTypeQuote, QuoteChild::kRadarList, kDetailPageId, SessionValue(),
                           code, buffer, bodyLen, kCipherNone);
      }))
    return;
  beginRound([](TrendlineController& me) { me.RequestRadar(); }, round);
  sendPackets(round.packets, true);
}

void TrendlineController::RequestHK10Dang() {
  const List list1 = WireList({{30, 11, 19, 1, 20, 70, 71}});
  const List list2 = WireList({{10, 9, 2, 3, 4, 5, 31, 17, 6, 8, 7, 14, 21, 18, 76, 79}});
  Round round = newRound();
  if (!appendQuote(round, list1.data(), list2.data())) return;
  beginRound([](TrendlineController& me) { me.RequestHK10Dang(); }, round);
  sendPackets(round.packets, false);
  // The cached quote is shown after the send here, whether or not one was found.
  showCachedQuote(page<HK10PageRole>(kTagHK10Page), false);
}

// Outside any round: the seat request is never repeated by itself. An empty seat sends nothing and
// leaves the slot as it was.
void TrendlineController::RequestHKJJSInfo(const std::string& seat) {
  if (seat.empty()) return;
  const uint16_t code = NextCode();
  uint8_t buffer[kPacketBuffer];
  const int n = MakeRequest_HKJJSInfo(SessionValue(), code, kDetailPageId, seat.c_str(), buffer,
                                      sizeof buffer);
  if (n <= 0) {
    foundation::logError("TrendlineController: seat request not built (%d)", n);
    return;
  }
  mRequestFlagCount[kSlotSeat] = code;
  // The indicator is set here, since sendPackets is asked not to.
  ui::Application::shared().setNetworkActivityIndicatorVisible(true);
  sendPackets(std::vector<uint8_t>(buffer, buffer + n), false);
}

// Only offsets from -1 to -4 are asked. The slot is kSlotRadar minus the offset, so -2 uses
// kSlotRadar + 2. Cast to uint8_t, the offset goes on the wire as 256 plus its value; for example,
// -1 is sent as 255.
void TrendlineController::RequestHistTrendline(int8_t dayOffset, int32_t date) {
  if (dayOffset > -1 || dayOffset < -4) return;
  const auto market = static_cast<uint8_t>(MarketType);
  const auto type = static_cast<uint8_t>(StockType);
  const List trendList =
      WireList({{6, 7, 9, 10, 8, 20},
                type == 1 ? std::initializer_list<uint8_t>{21} : std::initializer_list<uint8_t>{},
                IsStockQH(type, market) ? std::initializer_list<uint8_t>{22, 23, 24}
                                        : std::initializer_list<uint8_t>{},
                HoldsRight30() ? std::initializer_list<uint8_t>{14, 15, 16, 17, 18, 19}
                               : std::initializer_list<uint8_t>{}});
  const uint16_t code = NextCode();
  // The slot takes the code before the packet is built. A build failure returns with the code
  // already in place and nothing sent.
  mRequestFlagCount[static_cast<size_t>(kSlotRadar - dayOffset)] = code;
  uint8_t buffer[kPacketBuffer];
  const int n = MakeRequest_HistTrendline(
      SessionValue(), code, kDetailPageId, market, StockCode, static_cast<uint8_t>(dayOffset),
      static_cast<uint32_t>(date), trendList.data(), buffer, sizeof buffer);
  if (n <= 0) return;
  sendPackets(std::vector<uint8_t>(buffer, buffer + n), false);
}

// Periods 1 to 4 map to offsets -1 to -4. Anything else leaves _iPeriod unchanged and asks
// nothing.
void TrendlineController::TrendlineReqPeriodRange(int n) {
  if (n < 1 || n > 4) return;
  _iPeriod = n;
  RequestHistTrendline(static_cast<int8_t>(-n), _iDateReqHist);
}

// The flag is cleared before asking. The request goes through GlobalDataRequest() rather than this
// file's sendPackets.
void TrendlineController::requestPriceNotificationSetting() {
  _bHasTrevane = 0;
  const uint16_t code = NextCode();
  mRequestFlagCount[kSlotPriceAlert] = code;
  MakeRequest_PriceNotificationGetSetting(GlobalDataRequest(), 0, code, MarketType, StockCode,
                                          kPriceAlertPageId);
}

// Market 3 gives "hk", market 2 gives "sz", and every other value gives "sh".
const char* TrendlineController::F10MarketType(int market) {
  if (market == 3) return "hk";
  if (market == 2) return "sz";
  return "sh";
}

std::string TrendlineController::getRequestPageAddr(const char* code, int market) {
  char path[101] = {};
  GetMainConfig().GetStringLocked("info", "F10_ip", "", path, sizeof path);
  CDataIP* servers = GetServerList(3);
  // No server list means no address: the empty string.
  if (!servers) return {};
  char address[CDataIP::kAddressSize] = {};
  // Up to one more pass than the list has entries. Each miss, meaning no further entry or an empty
  // address, resets the list before the next try. The loop ends early once the list is empty.
  const int tries = servers->GetCount() + 1;
  bool got = false;
  for (int i = 0; i < tries && servers->GetCount() > 0; ++i) {
    address[0] = '\0';
    const int more = servers->GetNextIP(address, sizeof address);
    if (more && address[0] != '\0') {
      got = true;
      break;
    }
    servers->Reset();
  }
  if (!got) return {};
  std::string host(address);
  // Only the part before the first '|' is the host. An address with no '|' is kept whole.
  host = host.substr(0, host.find('|'));
  char out[512];
  std::snprintf(out, sizeof out, "http://%s%s?key=%s,%s", host.c_str(), path, code ? code : "",
                F10MarketType(market));
  // snprintf cuts an address longer than 511 characters to fit the buffer.
  return out;
}

