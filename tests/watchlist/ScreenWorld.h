// A watch-list screen tested without a server: the process-wide state each case starts from,
// the packets the screen sends and the records handed to it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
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
#include "watchlist/SelfStockController.h"
#include "widgets/CustomLabels.h"

namespace watchlisttest {

// A documents folder of its own (its path returned), the bundle, the manual clock, a 480-point
// screen, no named image kept, an empty list and quote cache.
inline std::string FreshScreenWorld(const char* prefix) {
  std::string tmpl =
      (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  std::string documents = ::mkdtemp(tmpl.data());
  foundation::setDocumentsDir(documents);
  foundation::setBundleDir(VERDAN_SOURCE_DIR "/resources");
  foundation::Clock::setManual();
  ui::Screen::main().setHeight(480);
  gfx::Image::clearNamedCache();
  SelfStock_Clear();
  QuoteCache_Init();
  return documents;
}

using Bytes = std::vector<uint8_t>;

// A quote packet of page `page` as the reader hands it on.
inline Bytes QuoteRecord(uint8_t page, uint8_t child, uint16_t code, const Bytes& body,
                         uint8_t flags = 0, uint8_t dataFlag = 0) {
  Bytes rec(kReceiveRecordSize, 0);
  WriteLE32(rec.data(), kReceiveStatusPacket);
  PacketHeader h;
  h.flags = flags;
  h.bodyLen = static_cast<uint16_t>(body.size());
  h.PageID = page;
  h.MainType = kMainTypeQuote;
  h.ChildType = child;
  h.RequestCode = code;
  h.DataFlag = dataFlag;
  h.Write(rec.data() + kReceiveRecordHeaderOffset);
  std::copy(body.begin(), body.end(), rec.begin() + kReceiveRecordBodyOffset);
  return rec;
}

// The watch list's screen in that world: what it sends to the quote server is kept in sent_.
class ScreenWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    documents_ = FreshScreenWorld("verdan-watch");
    SetSendQueueSink([this](SendQueueKind kind, const uint8_t* p, int n) {
      if (kind == SendQueueKind::Center && p && n > 0) sent_.emplace_back(p, p + n);
    });
  }
  void TearDown() override {
    screen_.reset();
    cell_.reset();
    drain();
    SetSendQueueSink({});
    SelfStock_Clear();
    QuoteCache_Init();
    std::error_code ec;
    std::filesystem::remove_all(documents_, ec);
  }

  static void drain() {
    auto loop = foundation::RunLoop::main();
    for (int i = 0; i < 1000 && loop->runOnce(foundation::kDefaultRunLoopMode, 0); ++i) {
    }
  }

  static bool IsOf(const Bytes& packet, uint8_t child) {
    return packet.size() > kPacketHeaderSize && packet[13] == child;
  }
  // The newest packet of `child` sent (null when none), and how many went.
  const Bytes* lastSent(uint8_t child) const {
    auto it = std::find_if(sent_.rbegin(), sent_.rend(),
                           [child](const Bytes& b) { return IsOf(b, child); });
    return it == sent_.rend() ? nullptr : &*it;
  }
  size_t sentOf(uint8_t child) const {
    return static_cast<size_t>(std::count_if(sent_.begin(), sent_.end(),
                                             [child](const Bytes& b) { return IsOf(b, child); }));
  }

  // The labels of the row's cell on one side of the table as the screen fills it (the cell is
  // kept until the next call).
  CustomLabels* cellLabels(bool right, int row) {
    Table_TableView& table = *screen_->tableView();
    ui::TableView& side = right ? *table.rightTableView() : *table.leftTableView();
    const int tag = right ? Table_TableView::kRightTableTag : Table_TableView::kLeftTableTag;
    cell_ = ui::TableViewCell::create();
    const ui::IndexPath path = ui::IndexPath::forRow(row, 0);
    screen_->tableViewCellContent(*cell_, side, tag, path);
    screen_->updateCellContent(*cell_, side, tag, path);
    return dynamic_cast<CustomLabels*>(
        cell_->contentView()->viewWithTag(SelfStockController::kCellLabelsTag));
  }

  std::string documents_;
  std::vector<Bytes> sent_;
  std::shared_ptr<SelfStockController> screen_;
  std::shared_ptr<ui::TableViewCell> cell_;
};

}  // namespace watchlisttest
