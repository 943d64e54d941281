// The watch list's title while the list is not yet known: a device's list offered to a user the
// server has not answered for, or a page answer counting none before the server took the list,
// reads no page count ("我的自选", never "(0/0)" over rows nobody has); once the server has
// settled the list the title counts its pages, an empty list's "(0/0)" included.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "core/MessageTypes.h"
#include "core/SelfStock.h"
#include "tests/watchlist/ScreenWorld.h"
#include "tests/widgets/QuoteListFixture.h"
#include "watchlist/SelfStockController.h"

namespace titlebeforelist {

using watchlisttest::Bytes;

// A page answer of `count` rows of a list of `total`.
Bytes TitlePageAnswer(uint16_t code, int count, int total) {
  Bytes body = quotelist::SortReply(0, count);
  WriteLE32(body.data() + 3, static_cast<uint32_t>(total));
  return watchlisttest::QuoteRecord(12, QuoteChild::kSort, code, body);
}

class TitleBeforeList : public watchlisttest::ScreenWorldTest {
 protected:
  void TearDown() override {
    SelfStock_SetOffered(0);
    ScreenWorldTest::TearDown();
  }
  void take(const Bytes& record) {
    screen_->takeRecord(record.data(), static_cast<int>(record.size()));
    drain();
  }
  // The newest page request's code.
  uint16_t pageAsked() const {
    const Bytes* sent = lastSent(QuoteChild::kSort);
    EXPECT_NE(sent, nullptr);
    PacketHeader h;
    if (sent) PacketHeader::Read(sent->data(), static_cast<int>(sent->size()), &h);
    return sent ? h.RequestCode : 0;
  }
  static void StoreStocks(int count) {
    for (int i = 0; i < count; ++i) {
      char code[8];
      std::snprintf(code, sizeof code, "60%04d", i);
      SelfStock_Add(1, code, 2);
    }
  }
  static bool CountsPages(const std::string& title) { return title.find('(') != std::string::npos; }
};

TEST_F(TitleBeforeList, NoPageCountUntilTheServerSettlesTheList) {
  struct Case {
    const char* what;
    int onDevice;  // the device's list
    bool offered;  // to a user the server has not answered for yet
    int server;    // the list as the server's answers give it
    const char* settled;
  };
  const Case cases[] = {
      {"an empty list offered, none on the server", 0, true, 0, "我的自选(0/0)"},
      {"an empty list offered, five on the server", 0, true, 5, "我的自选(1/1)"},
      {"five offered, the server keeps five", 5, true, 5, "我的自选(1/1)"},
      // (the page answered before the server took the list)
      {"the device's own five", 5, false, 5, "我的自选(1/1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SelfStock_Clear();
    StoreStocks(c.onDevice);
    SelfStock_SetOffered(c.offered ? 1 : 0);
    screen_ = std::make_shared<SelfStockController>();
    ASSERT_NE(screen_->view(), nullptr);
    screen_->doSomeWhenWillAppear();
    drain();
    EXPECT_FALSE(CountsPages(screen_->title())) << "on appearing: " << screen_->title();
    // The page asked before the server took the list, counting none.
    take(TitlePageAnswer(pageAsked(), 0, 0));
    EXPECT_FALSE(CountsPages(screen_->title())) << "on an early answer: " << screen_->title();

    // The upload's answer: the list is the user's now (the server's own where it holds one).
    SelfStock_SetOffered(0);
    if (c.server != c.onDevice) {
      SelfStock_Clear();
      StoreStocks(c.server);
    }
    take(watchlisttest::QuoteRecord(12, QuoteChild::kSelfStockUpload, 999, {}));
    take(TitlePageAnswer(pageAsked(), c.server, c.server));
    EXPECT_EQ(screen_->title(), c.settled);
    EXPECT_EQ(screen_->pagesProblem(), "");
    screen_.reset();
    drain();
  }
}

}  // namespace titlebeforelist
