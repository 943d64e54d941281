/*
 * Builds the request packets of the quote family. Most builders check that the caller's buffer
 * holds a 16-byte header, write the body straight after it with BodyWriter, and pass the body
 * length to FramePacked, which frames it with MakeRequest or returns -2 when the body overflowed.
 * MakeRequest_HKJJSInfo and MakeRequest_53 instead build the whole packet in a local area and then
 * copy it into the caller's buffer. The Pack* functions return -1 for a bad item count and -2 for
 * a body that does not fit.
 */
#include "core/QuoteRequests.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/ByteOrder.h"
#include "core/CXMLMake.h"
#include "core/ClientVersion.h"
#include "core/CoreState.h"
#include "core/LineStep.h"
#include "core/MDBF.h"
#include "core/MessageTypes.h"
#include "core/PacketHeader.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Text.h"

namespace {

// Appends body pieces within a fixed area; any piece that does not fit spoils the whole body.
class BodyWriter {
 public:
  // A null out gives a size of 0 and a negative size is clamped to 0, so any write of one or more
  // bytes then spoils the body.
  BodyWriter(uint8_t* out, int size) : out_(out), size_(out ? std::max(size, 0) : 0) {}

  void Bytes(const void* data, int n) {
    // A negative n writes nothing and leaves the body unspoilt. A zero n still goes through Room,
    // so it reports failure once the body is spoilt.
    if (n < 0 || !Room(n)) return;
    // memcpy is skipped for n == 0, so an empty item list may pass a null data pointer.
    if (n > 0) std::memcpy(out_ + used_, data, static_cast<size_t>(n));
    used_ += n;
  }
  void U8(uint8_t v) { Bytes(&v, 1); }
  void U16(uint16_t v) {
    uint8_t b[2];
    WriteLE16(b, v);
    Bytes(b, 2);
  }
  void U32(uint32_t v) {
    uint8_t b[4];
    WriteLE32(b, v);
    Bytes(b, 4);
  }
  void Code(const char* code) {
    uint8_t b[kStockCodeWidth] = {};
    // At most 8 characters are copied and the rest stays zero. For example, "600000" gives 6 bytes
    // and 2 zeros, and a longer code is cut at 8 with no terminator.
    if (code) std::memcpy(b, code, strnlen(code, kStockCodeWidth));
    Bytes(b, kStockCodeWidth);
  }
  // A field list in wire form: its count byte and that many ids. A null list counts as empty.
  void List(const uint8_t* list) {
    if (!list) {
      U8(0);
      return;
    }
    // The count byte plus list[0] ids: {3, 1, 2, 4} writes 4 bytes.
    Bytes(list, 1 + list[0]);
  }
  // -2 if any piece was refused, otherwise the bytes written so far.
  int Result() const { return failed_ ? -2 : used_; }

 private:
  bool Room(int n) {
    // Comparing n with size_ - used_ rather than used_ + n with size_ cannot overflow. Once
    // failed_ is set, every later piece is refused too.
    if (failed_ || n > size_ - used_) {
      failed_ = true;
      return false;
    }
    return true;
  }
  uint8_t* out_;
  int size_;
  int used_ = 0;
  bool failed_ = false;
};

int ListBytes(const uint8_t* list) {
  // The wire size of a list: its count byte plus its ids, or 1 for a null list, which List writes
  // as a lone zero count.
  return list ? 1 + list[0] : 1;
}

// Frames a packed body written at buffer + 16; the body length is what the packer returned.
int FramePacked(const char* name, uint8_t child, uint8_t pageId, int32_t value, uint16_t code,
                uint8_t* buffer, int bodyLength) {
  // Takes both the writer's -2 and the -2 that MakeRequest_StockList maps from -1, logs it, and
  // frames nothing.
  if (bodyLength < 0) {
    foundation::logError("%s: body does not fit the packet buffer", name);
    return -2;
  }
  return MakeRequest(kMainTypeQuote, child, pageId, value, code, buffer, bodyLength);
}

bool BufferUsable(const char* name, const uint8_t* buffer, int size) {
  // The buffer must at least hold the header. The log shows 0 bytes for a null buffer.
  if (buffer && size >= kPacketHeaderSize) return true;
  foundation::logError("%s: packet buffer of %d bytes", name, buffer ? size : 0);
  return false;
}

// The row index is (withField16 ? 0 : 2) + (withField3 ? 0 : 1). Row 0 has both ids 3 and 16, row
// 1 lacks 3, row 2 lacks 16 and row 3 lacks both. Trailing zeros are padding that kSearchCounts
// leaves out.
const uint8_t kSearchSets[4][10] = {
    {1, 2, 3, 4, 5, 6, 7, 9, 10, 16},
    {1, 2, 4, 5, 6, 7, 9, 10, 16, 0},
    {1, 2, 3, 4, 5, 6, 7, 9, 10, 0},
    {1, 2, 4, 5, 6, 7, 9, 10, 0, 0},
};
const uint8_t kSearchCounts[4] = {10, 9, 9, 8};

}  // namespace

void FillStockItem(uint8_t* item, uint8_t market, const char* code) {
  if (!item) return;
  // Zeroing first pads short codes. A null code leaves the eight code bytes zero.
  std::memset(item, 0, kStockItemSize);
  item[0] = market;
  if (code) std::memcpy(item + 1, code, strnlen(code, kStockCodeWidth));
}

int PackStockData(uint8_t* out, int out_size, uint8_t market, const char* code,
                  const uint8_t* list1, const uint8_t* list2) {
  // Body: market byte, 8-byte code, two lists. With lists of 2 ids each it is 1 + 8 + 3 + 3 = 15
  // bytes.
  BodyWriter w(out, out_size);
  w.U8(market);
  w.Code(code);
  w.List(list1);
  w.List(list2);
  return w.Result();
}

int PackStockList(uint8_t* out, int out_size, const uint8_t* items, int count, const uint8_t* list1,
                  const uint8_t* list2) {
  // Rejected with -1 before anything is written. The cap of 0xFFFF is what the 16-bit count can
  // hold, and it keeps count * 9 well inside int.
  if (count < 0 || count > 0xFFFF || (count > 0 && !items)) return -1;
  BodyWriter w(out, out_size);
  w.U16(static_cast<uint16_t>(count));
  w.Bytes(items, count * kStockItemSize);
  w.List(list1);
  w.List(list2);
  return w.Result();
}

int PackCappedStockList(const uint8_t* items, int count, const uint8_t* list, uint8_t* out,
                        int out_size) {
  if (count < 0 || (count > 0 && !items)) return -1;
  // Leaves room for the 2-byte count and the list. With out_size 100 and a 4-id list, room = 100 -
  // 3 - 4 = 93 and fit = 10, so a count of 12 sends 9 items and a count of 5 sends 5.
  int room = out_size - 3 - (ListBytes(list) - 1);
  int fit = room > 0 ? room / kStockItemSize : 0;
  // Keep the count when it is below fit, else send fit - 1; never below 0 (a buffer too
  // small for one item sends none rather than a wrapped count).
  int c = count < fit ? count : std::max(fit - 1, 0);
  // Keeps c within the 16-bit count written next.
  c = std::min(c, 0xFFFF);
  BodyWriter w(out, out_size);
  w.U16(static_cast<uint16_t>(c));
  w.Bytes(items, c * kStockItemSize);
  w.List(list);
  return w.Result();
}

int MakeRequest_HKJJSInfo(int32_t value, uint16_t code, uint8_t pageId, const char* text,
                          uint8_t* buffer, int size) {
  if (!BufferUsable("MakeRequest_HKJJSInfo", buffer, size)) return -2;
  // The table is serialized into a fixed 1024-byte area. Only min(size, length) bytes reach the
  // caller's buffer, and that copied length is what is returned.
  uint8_t local[1024] = {};
  MDBF table;
  // The text goes in field 26. A null text leaves the table empty.
  if (text) table.SetString(26, text);
  int written = 0;
  int body =
      table.SerializeAll(local + kPacketHeaderSize, sizeof(local) - kPacketHeaderSize, &written);
  // A negative result from SerializeAll means the table did not fit the local area.
  if (body < 0) {
    foundation::logError("MakeRequest_HKJJSInfo: body does not fit (%d)", body);
    return -2;
  }
  int length =
      BuildPacket(kMainTypeQuote, QuoteChild::kHKJJSInfo, pageId, value, code, local, body, 0);
  int copied = std::min(size, length);
  std::memcpy(buffer, local, static_cast<size_t>(copied));
  return copied;
}

int MakeRequest_StockData(int32_t value, uint16_t code, uint8_t pageId, uint8_t market,
                          const char* stockCode, const uint8_t* list1, const uint8_t* list2,
                          uint8_t* buffer, int size) {
  if (!BufferUsable("MakeRequest_StockData", buffer, size)) return -2;
  // The body starts right after the header, in the caller's buffer, with size minus 16 bytes of
  // room.
  int body = PackStockData(buffer + kPacketHeaderSize, size - kPacketHeaderSize, market, stockCode,
                           list1, list2);
  return FramePacked("MakeRequest_StockData", QuoteChild::kStockData, pageId, value, code, buffer,
                     body);
}

int MakeRequest_SearchStock(int32_t value, uint16_t code, uint8_t pageId, const char* text,
                            uint8_t* buffer, int size, bool withField3, bool withField16) {
  if (!BufferUsable("MakeRequest_SearchStock", buffer, size)) return -2;
  // For example, withField3 false and withField16 true select row 1, which has 9 ids and no id 3.
  int set = (withField16 ? 0 : 2) + (withField3 ? 0 : 1);
  uint8_t ids[64] = {};
  // The ids are copied into a zeroed 64-byte area, so the unused slots stay 0.
  std::memcpy(ids, kSearchSets[set], kSearchCounts[set]);
  BodyWriter w(buffer + kPacketHeaderSize, size - kPacketHeaderSize);
  w.Code(text);
  w.U8(1);
  w.U8(kSearchCounts[set]);
  // The full 64-byte area is always sent, whatever the count. With the 8-byte text and the two
  // bytes before it, the body is 74 bytes.
  w.Bytes(ids, sizeof(ids));
  return FramePacked("MakeRequest_SearchStock", QuoteChild::kSearchStock, pageId, value, code,
                     buffer, w.Result());
}

namespace {

// Body: market, stock code, a 16-bit count or value, a field list.
int FrameStockRequest(const char* name, uint8_t child, uint8_t pageId, int32_t value, uint16_t code,
                      uint8_t market, const char* stockCode, uint16_t number, const uint8_t* list,
                      uint8_t* buffer, int size) {
  if (!BufferUsable(name, buffer, size)) return -2;
  // Body: 1 + 8 + 2 bytes, then the list. The 16-bit number is whatever the caller's request
  // carries (a count or a trend value).
  BodyWriter w(buffer + kPacketHeaderSize, size - kPacketHeaderSize);
  w.U8(market);
  w.Code(stockCode);
  w.U16(number);
  w.List(list);
  return FramePacked(name, child, pageId, value, code, buffer, w.Result());
}

}  // namespace

int MakeRequest_StockList(int32_t value, uint16_t code, uint8_t pageId, const uint8_t* items,
                          int count, const uint8_t* list1, const uint8_t* list2, uint8_t* buffer,
                          int size) {
  if (!BufferUsable("MakeRequest_StockList", buffer, size)) return -2;
  int body = PackStockList(buffer + kPacketHeaderSize, size - kPacketHeaderSize, items, count,
                           list1, list2);
  // PackStockList's -1 for a bad count is turned into -2, so it is logged and the builder keeps
  // its -2 result.
  return FramePacked("MakeRequest_StockList", QuoteChild::kStockList, pageId, value, code, buffer,
                     body == -1 ? -2 : body);
}

int MakeRequest_DealDetail(int32_t value, uint16_t code, uint8_t pageId, uint8_t market,
                           const char* stockCode, uint16_t count, const uint8_t* list,
                           uint8_t* buffer, int size) {
  return FrameStockRequest("MakeRequest_DealDetail", QuoteChild::kDealDetail, pageId, value, code,
                           market, stockCode, count, list, buffer, size);
}

int MakeRequest_Sort(int32_t value, uint16_t code, uint8_t pageId, const uint8_t* block,
                     const uint8_t* list1, const uint8_t* list2, uint8_t* buffer, int size) {
  // A null block also returns -2, but without a log line.
  if (!BufferUsable("MakeRequest_Sort", buffer, size) || !block) return -2;
  BodyWriter w(buffer + kPacketHeaderSize, size - kPacketHeaderSize);
  // The 7 bytes are copied as the caller laid them out, with no reordering.
  w.Bytes(block, 7);
  w.List(list1);
  w.List(list2);
  return FramePacked("MakeRequest_Sort", QuoteChild::kSort, pageId, value, code, buffer,
                     w.Result());
}

int MakeRequest_BKSort(int32_t value, uint16_t code, uint8_t pageId, const uint8_t* block,
                       const uint8_t* list, uint8_t* buffer, int size) {
  if (!BufferUsable("MakeRequest_BKSort", buffer, size) || !block) return -2;
  BodyWriter w(buffer + kPacketHeaderSize, size - kPacketHeaderSize);
  // The 53-byte block goes out as given, followed by one list.
  w.Bytes(block, 53);
  w.List(list);
  return FramePacked("MakeRequest_BKSort", QuoteChild::kBoardSort, pageId, value, code, buffer,
                     w.Result());
}

int MakeRequest_KLine(int16_t value, uint16_t code, uint8_t pageId, const uint8_t* block,
                      const uint8_t* list1, const uint8_t* list2, const uint8_t* list3,
                      uint8_t* buffer, int size) {
  if (!BufferUsable("MakeRequest_KLine", buffer, size) || !block) return -2;
  BodyWriter w(buffer + kPacketHeaderSize, size - kPacketHeaderSize);
  // The 21-byte block is followed by three lists, each counted by its first byte.
  w.Bytes(block, 21);
  w.List(list1);
  w.List(list2);
  w.List(list3);
  // The value travels sign-extended: -1 sets all 24 bits of the header field.
  return FramePacked("MakeRequest_KLine", QuoteChild::kKLine, pageId, static_cast<int32_t>(value),
                     code, buffer, w.Result());
}

int MakeRequest_Trendline(int32_t value, uint16_t code, uint8_t pageId, uint8_t market,
                          const char* stockCode, uint16_t trendValue, const uint8_t* list,
                          uint8_t* buffer, int size) {
  return FrameStockRequest("MakeRequest_Trendline", QuoteChild::kTrendline, pageId, value, code,
                           market, stockCode, trendValue, list, buffer, size);
}

int MakeRequest_HistTrendline(int32_t value, uint16_t code, uint8_t pageId, uint8_t market,
                              const char* stockCode, uint8_t dayValue, uint32_t date,
                              const uint8_t* list, uint8_t* buffer, int size) {
  if (!BufferUsable("MakeRequest_HistTrendline", buffer, size)) return -2;
  BodyWriter w(buffer + kPacketHeaderSize, size - kPacketHeaderSize);
  w.U8(market);
  w.Code(stockCode);
  w.U8(dayValue);
  // The date goes out as 4 little-endian bytes after the day byte, so the body is 1 + 8 + 1 + 4
  // bytes plus the list.
  w.U32(date);
  w.List(list);
  return FramePacked("MakeRequest_HistTrendline", QuoteChild::kHistTrendline, pageId, value, code,
                     buffer, w.Result());
}

int MakeRequest_53(int32_t value, uint16_t code, uint8_t pageId, const char* userName, uint8_t flag,
                   const char* listText, int64_t listTime, uint8_t* buffer, int size,
                   const char* baseText) {
  if (!BufferUsable("MakeRequest_53", buffer, size)) return -2;
  // Shifting as unsigned avoids sign extension. A listTime of 0x0000000500000007 gives date 5 and
  // time 7.
  const int32_t date = static_cast<int32_t>(static_cast<uint64_t>(listTime) >> 32);
  const int32_t time = static_cast<int32_t>(static_cast<uint64_t>(listTime) & 0xFFFFFFFFu);
  std::string qsid = GetQSID();
  CLineStep body;
  // Key-value fields 1 to 9, without key 5. Keys 10 and 11 are added only when baseText is given.
  KVBody_AddInt(body, 1, flag);
  KVBody_AddString(body, 2, userName);
  AppendStockTimeRecord(body, 3, date, time);
  KVBody_AddString(body, 4, listText);
  KVBody_AddString(body, 6, kClientVersionText);
  KVBody_AddInt(body, 7, 4);
  KVBody_AddInt(body, 8, 0);
  KVBody_AddString(body, 9, qsid.c_str());
  if (baseText) {
    KVBody_AddInt(body, 10, 1);
    KVBody_AddString(body, 11, baseText);
  }
  foundation::logInfo("MakeRequest_53: UserName:%s QSID:%s DateTime:%lld", userName ? userName : "",
                      qsid.c_str(), static_cast<long long>(listTime));

  // The whole body or no request: a list cut to fit would be taken as the user's whole list.
  const size_t needed = kPacketHeaderSize + body.GetSize() + 1;
  // The size is checked against kMaxBodyLen before any allocation. The check counts one byte past
  // the body's size, the same extra byte that sizes the local area.
  if (body.GetSize() + 1 > static_cast<size_t>(kMaxBodyLen)) {
    foundation::logError("MakeRequest_53: a list of %zu bytes does not fit a packet", needed);
    return -2;
  }
  // The area is sized exactly for the header and the body, zero-filled.
  std::vector<uint8_t> local(needed, 0);
  int bodyLength = KVBody_CopyText(body, local.data() + kPacketHeaderSize,
                                   static_cast<int>(needed) - kPacketHeaderSize);
  int length = BuildPacket(kMainTypeQuote, QuoteChild::kSelfStockUpload, pageId, value, code,
                           local.data(), bodyLength, 0);
  // Unlike MakeRequest_HKJJSInfo, a packet larger than the caller's buffer is not copied at all. A
  // framing result of zero or less is refused as well.
  if (length <= 0 || length > size) {
    foundation::logError("MakeRequest_53: the request needs %d bytes, %d given", length, size);
    return -2;
  }
  std::memcpy(buffer, local.data(), static_cast<size_t>(length));
  return length;
}

// Markets 1, 2 and 3 map to "SH", "SZ" and "HK". Any other value gives two blanks, which keeps the
// text two characters wide.
const char* MarketText(uint8_t market) {
  switch (market) {
    case 1:
      return "SH";
    case 2:
      return "SZ";
    case 3:
      return "HK";
    default:
      return "  ";
  }
}
