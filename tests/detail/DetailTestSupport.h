// The detail pager without a server: every pushed packet is caught, and replies are built here
// and posted as the core posts them.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/ByteOrder.h"
#include "core/CoreState.h"
#include "core/MDBF.h"
#include "core/PacketHeader.h"
#include "core/QuoteCache.h"
#include "core/ReceiveRecord.h"
#include "core/SearchHistory.h"
#include "core/SendQueues.h"
#include "detail/TrendlineController.h"
#include "panels/DetailView.h"
#include "panels/F10View.h"
#include "panels/HK10DangView.h"
#include "platform/foundation/Clock.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/Paths.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Object.h"
#include "platform/ui/Orientation.h"
#include "platform/ui/Screen.h"
#include "shell/VerdanAppDelegate.h"
#include "tests/detail/KLinePageRecorder.h"
#include "tests/detail/LandscapeRecorder.h"
#include "tests/detail/TrendPageRecorder.h"

namespace detailtest {

// One packet cut out of a send-queue call: the header as PacketHeader::Read parses it, then
// exactly header.bodyLen bytes of body.
struct Packet {
  PacketHeader header;
  std::vector<uint8_t> body;
};

// One call of a send queue: the packets it carried.
struct Push {
  SendQueueKind kind;
  std::vector<Packet> packets;
};

// A radar page registered for the tests: keeps what it is handed.
class RadarStandIn : public ui::View, public RadarListRole {
 public:
  void setPageId(int id) override { pageId = id; }
  void updateNoItemsLabel(const std::string& text) override { noItems = text; }
  // A record that ReceiveRecordView::From cannot parse is dropped without touching content or
  // titles; a parsed one goes on to the body overload below.
  void SetRadarTitle(const foundation::Data& record) override {
    ReceiveRecordView view;
    if (!ReceiveRecordView::From(record.data(), static_cast<int>(record.size()), view)) return;
    SetRadarTitle(view.body, view.bodyLen);
  }
  int pageId = 0;
  std::string noItems;
  void setCurrentNavigationController(ui::NavigationController* navigation) override {
    navigation_ = navigation;
    ++navigations;
  }
  void SetRadarTitle(const uint8_t* body, int length) override {
    // A null body stores empty content whatever the length; content starts as the single byte 1,
    // so it differs from any empty body assigned here, and titles counts every assignment.
    content.assign(body, body + (body ? length : 0));
    ++titles;
  }
  std::vector<uint8_t> content{1};
  int titles = 0;
  int navigations = 0;

 private:
  ui::NavigationController* navigation_ = nullptr;
};

// A stock key followed by `rest`.
inline std::vector<uint8_t> Keyed(uint8_t market, const char* code, std::vector<uint8_t> rest) {
  // Nine bytes: the market, then the code zero-padded to eight bytes and cut at eight; "600000"
  // fills bytes 1 to 6 and leaves 7 and 8 zero.
  std::vector<uint8_t> out(9, 0);
  out[0] = market;
  std::memcpy(out.data() + 1, code, std::min<size_t>(std::strlen(code), 8));
  for (uint8_t b : rest) out.push_back(b);  // a range insert trips GCC 12 -O2 bounds checks
  return out;
}

// Merges a quote (market, code, now, date) into the cache as a child-10 reply would: with its
// price scale (now in 10^-pricedot, 100 shares a lot), as every answer to the pager carries it.
inline void CacheQuote(uint8_t market, const char* code, int32_t now, int date,
                       uint8_t pricedot = 2) {
  // After the leading bytes come the market, the eight-byte code, pricedot, the lot of 100, a zero
  // byte, now as little-endian 32 bits, and four bytes of stamp.
  std::vector<uint8_t> body{5, 9, 10, 19, 5, 21, market};
  char text[8] = {};
  std::memcpy(text, code, std::min<size_t>(std::strlen(code), 8));
  body.insert(body.end(), text, text + 8);
  body.push_back(pricedot);
  body.push_back(100);
  body.push_back(0);
  uint8_t word[4];
  WriteLE32(word, static_cast<uint32_t>(now));
  body.insert(body.end(), word, word + 4);
  // The date is split by its decimal digits: 20261214 gives Year 2026, Month 12, Day 14; the hour
  // is fixed at 10 and the rest of the stamp stays zero.
  tagDateMin stamp{};
  stamp.Year = static_cast<uint32_t>(date / 10000);
  stamp.Month = static_cast<uint32_t>(date / 100 % 100);
  stamp.Day = static_cast<uint32_t>(date % 100);
  stamp.Hour = 10;
  std::memcpy(word, &stamp, 4);
  body.insert(body.end(), word, word + 4);
  // An ASSERT here leaves only CacheQuote; a caller that must stop on a failed merge wraps the
  // call in ASSERT_NO_FATAL_FAILURE.
  ASSERT_GT(QuoteCache_MergeOne(body.data(), body.size()), 0);
}

class DetailTest : public ::testing::Test {
 protected:
  // The clock is manual, so timers fire only when a test advances it; the recording pages are
  // registered after RegisterDetailClasses, and ClosedPagerTest relies on a later registration
  // under a name replacing the earlier one.
  void SetUp() override {
    foundation::setBundleDir(VERDAN_SOURCE_DIR "/resources");
    foundation::Clock::setManual();
    ui::Screen::main().setHeight(480);
    ui::Device::current().reset();
    QuoteCache_Init();
    ParseRightsList("30,31");
    VerdanAppDelegate::registerClasses();
    RegisterDetailClasses();
    RegisterRecordingTrendPage();
    RegisterRecordingLandscape();
    RegisterRecordingKLinePage();
    ui::ClassRegistry::shared().registerClass<RadarStandIn>("RadarView");
    // Every send-queue call becomes one Push, even one with null data or no whole packet; the
    // previous sink is kept and restored in TearDown.
    previous_ = SetSendQueueSink([this](SendQueueKind kind, const uint8_t* data, int length) {
      Push push{kind, {}};
      int at = 0;
      while (data && at + kPacketHeaderSize <= length) {
        Packet packet;
        PacketHeader::Read(data + at, kPacketHeaderSize, &packet.header);
        // With the header at offset 0 and bodyLen 20, end is kPacketHeaderSize + 20; a body
        // running past length stops the split, keeping the packets already cut.
        const int end = at + kPacketHeaderSize + packet.header.bodyLen;
        if (end > length) break;
        packet.body.assign(data + at + kPacketHeaderSize, data + end);
        push.packets.push_back(std::move(packet));
        at = end;
      }
      pushes.push_back(std::move(push));
    });
  }
  void TearDown() override {
    // The navigation controller and the pager are released before the previous sink is restored,
    // so any sends they make while going still land in pushes.
    navigation.reset();
    pager.reset();
    SetSendQueueSink(previous_);
    ui::Device::current().reset();
    foundation::Clock::setReal();
  }

  // A pager for the security, loaded inside a navigation controller and on screen.
  void Open(const char* code, uint8_t market, uint8_t type) {
    pager = ui::ClassRegistry::shared().create<TrendlineController>("TrendlineController");
    ASSERT_NE(pager, nullptr);
    pager->SetStockInfo(code, market, type);
    navigation = ui::NavigationController::create(pager);
    // Loading the view comes before the clear, so only what the pager sends from viewWillAppear
    // onward stays in pushes.
    pager->view();
    pushes.clear();
    pager->viewWillAppear(false);
    pager->viewDidAppear(false);
  }

  // The quote-connection pushes since the last clear.
  std::vector<Push> CenterPushes() const {
    std::vector<Push> out;
    for (const Push& p : pushes)
      if (p.kind == SendQueueKind::Center) out.push_back(p);
    return out;
  }

  template <class T>
  T* Page(int tag) const {
    return dynamic_cast<T*>(pager->pageView(tag));
  }

  // Posts a record as the quote connection does.
  static void Post(const char* name, uint8_t mainType, uint8_t child, uint16_t code,
                   const std::vector<uint8_t>& body, uint8_t dataFlag = 1, bool error = false,
                   uint8_t packageNo = 0, uint8_t packageCount = 1) {
    // The record holds the status at offset 0, the header at kReceiveRecordHeaderOffset and the
    // body at kReceiveRecordBodyOffset; the body is copied up to kReceiveRecordBodyCapacity while
    // bodyLen records body.size().
    foundation::Data record(kReceiveRecordSize, 0);
    const int32_t status = kReceiveStatusPacket;
    std::memcpy(record.data(), &status, 4);
    PacketHeader header;
    header.flags = error ? 0x40 : 0;
    header.PackageNo = packageNo;
    header.PackageNum = packageCount;
    header.bodyLen = static_cast<uint16_t>(body.size());
    header.PageID = 13;
    header.MainType = mainType;
    header.ChildType = child;
    header.RequestCode = code;
    header.DataFlag = dataFlag;
    header.Write(record.data() + kReceiveRecordHeaderOffset);
    if (!body.empty())
      std::memcpy(record.data() + kReceiveRecordBodyOffset, body.data(),
                  std::min<size_t>(body.size(), kReceiveRecordBodyCapacity));
    foundation::NotificationCenter::defaultCenter().post(
        name, nullptr, foundation::Dictionary{{kReceiveRecordKey, foundation::Value(record)}});
  }
  void Quote(uint8_t child, int slot, const std::vector<uint8_t>& body, uint8_t flag = 1,
             bool error = false, uint8_t packageNo = 0, uint8_t packageCount = 1) {
    // The request code the pager gave that slot is used, so the reply carries the code of the
    // pager's own request.
    Post("TrendLine", kMainTypeQuote, child, static_cast<uint16_t>(pager->requestCode(slot)), body,
         flag, error, packageNo, packageCount);
  }

  std::shared_ptr<TrendlineController> pager;
  std::shared_ptr<ui::NavigationController> navigation;
  std::vector<Push> pushes;

 private:
  SendQueueSink previous_;
};

// A field list in wire form.
inline std::vector<uint8_t> Ids(std::initializer_list<uint8_t> ids) {
  // The first byte is the count, then the ids: Ids({3, 5}) gives {2, 3, 5}; the count is cast to
  // uint8_t, so 256 ids would give a count of 0.
  std::vector<uint8_t> out{static_cast<uint8_t>(ids.size())};
  for (uint8_t id : ids) out.push_back(id);  // a range insert trips GCC 12 -O2 bounds checks
  return out;
}

}  // namespace detailtest
