// The indicator period file damaged as a disk or another program may leave it: the rows that
// still read whole are kept, and an apply never writes over the file with less than it held.
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "kline/TechIndexParams.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyList.h"
#include "tests/kline/KLineTestSupport.h"

namespace {

using kline::ParamStore;

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class ParamFileDamage : public klinetest::ChartTest {
 protected:
  static void Write(const std::string& bytes) {
    std::ofstream(ParamStore::savedPath(), std::ios::binary | std::ios::trunc) << bytes;
  }
  // What the store writes for MACD 5,34,5, KDJ 20,4,4 and the bundle's other rows.
  static std::string Written() {
    kline::ParamTable t = kline::BuiltInParams();
    t[0] = {5, 34, 5, 0};
    t[1] = {20, 4, 4, 0};
    std::string bytes;
    EXPECT_TRUE(foundation::PropertyList::serialize(kline::ListFromTable(t),
                                                    foundation::PropertyListFormat::Xml, bytes));
    return bytes;
  }
  static size_t RowStart(const std::string& text, int row) {
    size_t at = 0;
    for (int i = 0; i <= row; ++i) at = text.find("<dict>", at + (i ? 1 : 0));
    return at;
  }
};

TEST_F(ParamFileDamage, RowsThatReadWholeAreKeptAndTheFileIsKeptAsideBeforeAnApply) {
  const std::string good = Written();
  const size_t kdj = RowStart(good, 1);
  const size_t rsi = RowStart(good, 2);
  std::string garbledKdj = good;
  garbledKdj.replace(kdj + 10, 12, "\x01\xff<int");
  std::string utf16 = "\xff\xfe";
  for (char c : good.substr(0, 200)) utf16 += std::string{c, '\0'};
  const std::array<int32_t, 3> macd{5, 34, 5};
  const std::array<int32_t, 3> kdjRow{20, 4, 4};
  const std::array<int32_t, 3> kdjDefault{9, 3, 3};
  struct Case {
    const char* what;
    std::string bytes;
    bool whole;
    std::array<int32_t, 3> macd;  // what the MACD row shows
    std::array<int32_t, 3> kdj;
  } cases[] = {
      {"whole", good, true, macd, kdjRow},
      {"cut inside the KDJ row", good.substr(0, kdj + 40), false, macd, kdjDefault},
      {"cut after the KDJ row", good.substr(0, rsi + 3), false, macd, kdjRow},
      {"KDJ garbled", garbledKdj, false, macd, kdjDefault},
      // The parser stops at the end of the list: what follows is no part of it.
      {"over-long", good + std::string(100000, 'x'), true, macd, kdjRow},
      {"cut inside the MACD row",
       good.substr(0, RowStart(good, 0) + 30),
       false,
       {12, 26, 9},
       kdjDefault},
      {"UTF-16", utf16, false, {12, 26, 9}, kdjDefault},
      {"garbage", std::string("\x00\x01\x02<dict>", 9), false, {12, 26, 9}, kdjDefault},
      {"empty", "", true, {12, 26, 9}, kdjDefault},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(foundation::asideName(ParamStore::savedPath()));
    Write(c.bytes);
    ParamStore store;
    store.load();
    EXPECT_EQ(store.whole, c.whole);
    for (int j = 0; j < 3; ++j) {
      EXPECT_EQ(store.table[0][static_cast<size_t>(j)], c.macd[static_cast<size_t>(j)]);
      EXPECT_EQ(store.table[1][static_cast<size_t>(j)], c.kdj[static_cast<size_t>(j)]);
    }
    // An apply of CCI: what was damaged stays aside, the new file holds every row that read.
    const int32_t cci[1] = {40};
    ASSERT_TRUE(store.apply(4, cci, 1));
    if (!c.whole) {
      EXPECT_TRUE(ReadAll(foundation::asideName(ParamStore::savedPath())) == c.bytes);
    }
    ParamStore again;
    again.load();
    EXPECT_TRUE(again.whole);
    EXPECT_EQ(again.table[0], store.table[0]);
    EXPECT_EQ(again.table[1], store.table[1]);
    EXPECT_EQ(again.table[4][0], 40);
  }
}

// A folder in the file's place: the apply reaches the chart, the file cannot be written and the
// failure is reported (once) for the user to be told.
TEST_F(ParamFileDamage, AFolderInPlaceOfTheFileIsReportedNotReplaced) {
  std::filesystem::create_directory(ParamStore::savedPath());
  std::vector<std::string> reported;
  foundation::NotificationCenter::defaultCenter().addObserver(
      this, foundation::kSaveFailedNotification, [&](const foundation::Notification& n) {
        reported.push_back(n.userInfo["path"].toString());
      });
  ParamStore store;
  store.load();
  EXPECT_FALSE(store.whole);
  EXPECT_EQ(store.table, kline::BuiltInParams());
  const int32_t values[3] = {5, 34, 5};
  EXPECT_FALSE(store.apply(0, values, 3));
  EXPECT_FALSE(store.apply(0, values, 3));
  EXPECT_EQ(store.table[0][1], 34);
  EXPECT_TRUE(std::filesystem::is_directory(ParamStore::savedPath()));
  EXPECT_EQ(reported, std::vector<std::string>{ParamStore::savedPath()});
  foundation::NotificationCenter::defaultCenter().removeObserversOf(this);
  std::filesystem::remove(ParamStore::savedPath());
  foundation::reportSaveSuccess(ParamStore::savedPath());
}

}  // namespace
