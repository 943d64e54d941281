/*
 * Tests a search history capped at ten stocks, newest first, and the stock-list file behind it.
 * Each test points the documents folder at a fresh temporary folder, then drives CSearchHistory
 * and the LoadStockFile/SaveStockFile pair through adds, saves, restarts and hand-built byte
 * files. Codes reads the history's entries and checks that its record list holds the same codes in
 * the same order, so every check also shows the two views agree. FileHeader and FileRecord build
 * the 24-byte header and 29-byte records the loader reads, which lets the damaged-file cases cut,
 * zero or garble exact bytes.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/CoreText.h"
#include "core/SearchHistory.h"
#include "platform/foundation/DurableFile.h"
#include "platform/foundation/Paths.h"
#include "tests/core/ConfigTestSupport.h"

namespace {

// Starts from a zeroed record so unset fields compare equal; the name is copied one UTF-16 unit at
// a time and cut at 16 units, and zqlb is always 3, which the tests read back as StockType.
tagLocalStockData Stock(int market, const char* code, std::u16string name = u"股票") {
  tagLocalStockData record;
  std::memset(&record, 0, sizeof record);
  record.market = static_cast<uint8_t>(market);
  record.zqlb = 3;
  std::snprintf(record.code, sizeof record.code, "%s", code);
  for (size_t i = 0; i < name.size() && i < 16; ++i) record.name[i] = name[i];
  return record;
}

std::vector<std::string> Codes(const CSearchHistory& history) {
  std::vector<std::string> out;
  for (const SearchHistoryEntry& entry : history.GetArray()) out.push_back(entry.StockCode);
  // The records and the entries stay side by side.
  const TListBuffer& list = history.GetList();
  EXPECT_EQ(list.GetCount(), static_cast<int>(out.size()));
  // The bound also stops at the shorter of the two, so a count mismatch shows up as a failed check
  // instead of a read past the list.
  for (int i = 0; i < list.GetCount() && i < static_cast<int>(out.size()); ++i) {
    EXPECT_STREQ(reinterpret_cast<const tagLocalStockData*>(list.GetAt(i))->code, out[i].c_str());
  }
  return out;
}

using Codes_ = std::vector<std::string>;

class SearchHistoryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The documents folder must be set before InitDocumentPath so the path helpers resolve into
    // the temporary folder, and each test starts with no history file.
    foundation::setDocumentsDir(m_dir.path());
    InitDocumentPath(nullptr, 0);
  }
  std::string HistoryPath() const { return m_dir.file("seacher_his.dat"); }
  TempFolder m_dir;
};

TEST_F(SearchHistoryTest, AddKeepsTenNewestFirstWithoutMovingRepeats) {
  CSearchHistory history;
  EXPECT_EQ(history.GetCount(), 0);
  history.Add(Stock(1, "600000"));
  history.Add(Stock(2, "000001"));
  history.Add(Stock(1, "600000"));  // already there: stays in its old place
  history.Add(Stock(2, "600000"));  // other market, other stock
  EXPECT_EQ(Codes(history), (Codes_{"600000", "000001", "600000"}));

  // Nine more adds make twelve distinct stocks (600000 on market 1, 000001, 600000 on market 2,
  // then 100 to 108); the cap of ten drops the two oldest, leaving 108 first and the market-2
  // 600000 last.
  for (int i = 0; i < 9; ++i) history.Add(Stock(1, std::to_string(100 + i).c_str()));
  Codes_ codes = Codes(history);
  ASSERT_EQ(codes.size(), 10u);
  EXPECT_EQ(codes.front(), "108");
  EXPECT_EQ(codes.back(), "600000");  // the oldest two went
  EXPECT_EQ(history.GetArray().back().Market, 2);

  SearchHistoryEntry entry = history.GetArray()[0];
  EXPECT_EQ(entry.Market, 1);
  EXPECT_EQ(entry.StockType, 3);
  EXPECT_EQ(entry.StockName, u"股票");
}

TEST_F(SearchHistoryTest, SavedHistoryComesBackNewestFirstWithNineUnitNames) {
  {
    CSearchHistory history;
    history.Add(Stock(1, "600000", u"浦发银行"));
    history.Add(Stock(2, "000001", u"平安银行"));
    history.Add(Stock(1, "601398", u"一二三四五六七八九十十一十二"));  // 14 units
    ASSERT_TRUE(SaveStockFile(kStockFileHistory, history.GetList()));
  }
  // A 24-byte header plus 29 bytes for each of the three records: 24 + 87 = 111 bytes.
  EXPECT_EQ(std::filesystem::file_size(HistoryPath()), 24u + 3 * 29);
  CSearchHistory restarted;
  std::vector<SearchHistoryEntry> entries = restarted.GetArray();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].StockCode, "601398");
  // A record holds at most nine name units, so the 14-unit name comes back as its first nine.
  EXPECT_EQ(entries[0].StockName, u"一二三四五六七八九");
  EXPECT_EQ(entries[2].StockName, u"浦发银行");
  EXPECT_EQ(entries[1].Market, 2);
  EXPECT_EQ(entries[1].StockType, 3);
}

// One record as the file holds it (29 bytes): a name of up to 9 units, the code, type, market.
std::string FileRecord(const std::u16string& name, const std::string& code, int market) {
  // Bytes 0 to 17 hold the name as little-endian UTF-16, 18 to 26 the code, 27 a type byte of 1,
  // 28 the market; a nine-character code fills its field with no closing zero, which the "a code
  // without its end" case uses.
  std::string bytes(29, '\0');
  for (size_t i = 0; i < name.size() && i < 9; ++i) {
    bytes[2 * i] = static_cast<char>(name[i] & 0xff);
    bytes[2 * i + 1] = static_cast<char>(name[i] >> 8);
  }
  std::memcpy(bytes.data() + 18, code.data(), std::min<size_t>(code.size(), 9));
  bytes[27] = 1;
  bytes[28] = static_cast<char>(market);
  return bytes;
}

std::string FileHeader(int count) {
  // Byte 0 is 1 (a 2 there is the "wrong format" case), and bytes 2 and 3 hold the count
  // little-endian; the cases below put ff ff and ff 7f there for the negative and huge counts.
  std::string bytes(24, '\0');
  bytes[0] = 1;
  bytes[2] = static_cast<char>(count & 0xff);
  bytes[3] = static_cast<char>((count >> 8) & 0xff);
  return bytes;
}

TEST_F(SearchHistoryTest, DamagedFiles) {
  const std::string dl = FileRecord(u"东隆航空", "600000", 1);
  const std::string pa = FileRecord(u"平安银行", "000001", 2);
  // A text file in UTF-16 form, opened by a byte-order mark, which must be rejected as no stock
  // list at all.
  std::string utf16 = "\xff\xfe";
  for (char c : std::string("600000 东隆航空")) utf16 += std::string{c, '\0'};
  // loads is LoadStockFile's result, codes what the history shows, and whole what both ReadWhole
  // and LoadStockFile's out flag report.
  struct Case {
    const char* what;
    std::string bytes;
    bool loads;
    bool kept;  // the file still stands under its name
    Codes_ codes;
    bool whole;
  } cases[] = {
      {"whole", FileHeader(2) + dl + pa, true, true, {"600000", "000001"}, true},
      {"wrong format",
       std::string("\x02\x00\x01\x00", 4) + std::string(20 + 29, '\0'),
       false,
       false,
       {},
       true},
      {"UTF-16 text", utf16, false, false, {}, true},
      {"empty file", "", false, false, {}, true},
      {"short header", std::string("\x01\x00", 2), true, true, {}, false},
      // Cut inside its first entry: no code-less row, no blank rows for the count.
      {"cut inside the first entry", FileHeader(6) + dl.substr(0, 20), true, true, {}, false},
      {"shorter than its count",
       FileHeader(3) + dl + pa.substr(0, 22),
       true,
       true,
       {"600000"},
       false},
      {"zero-filled records",
       FileHeader(3) + dl + std::string(2 * 29, '\0'),
       true,
       true,
       {"600000"},
       false},
      {"a garbled record between whole ones",
       FileHeader(3) + dl + FileRecord(u"x\x01", std::string("60\x02") + "000", 1) + pa,
       true,
       true,
       {"600000", "000001"},
       false},
      {"a record without a market",
       FileHeader(2) + FileRecord(u"A", "600000", 0) + pa,
       true,
       true,
       {"000001"},
       false},
      {"a code without its end",
       FileHeader(1) + FileRecord(u"A", "123456789", 1),
       true,
       true,
       {},
       false},
      {"over-long", FileHeader(1) + dl + std::string(4096, 'x'), true, true, {"600000"}, false},
      {"negative count",
       std::string("\x01\x00\xff\xff", 4) + std::string(20, '\0'),
       true,
       true,
       {},
       false},
      {"huge count",
       std::string("\x01\x00\xff\x7f", 4) + std::string(20, '\0'),
       true,
       true,
       {},
       false},
  };
  // Each case is read twice: through CSearchHistory, which may move a rejected file aside, then
  // after rewriting the same bytes straight through LoadStockFile. Removing the old ".damaged"
  // copy first keeps one case's copy from passing the next case's check.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(HistoryPath() + ".damaged");
    WriteFileBytes(HistoryPath(), c.bytes);
    CSearchHistory history;
    EXPECT_EQ(Codes(history), c.codes);
    EXPECT_EQ(history.ReadWhole(), c.whole);
    EXPECT_EQ(FileExists(HistoryPath()), c.kept);
    // What is no stock list leaves its name but is not thrown away.
    if (!c.kept && !c.bytes.empty()) {
      EXPECT_EQ(ReadFileBytes(HistoryPath() + ".damaged"), c.bytes);
    }

    WriteFileBytes(HistoryPath(), c.bytes);
    TListBuffer list;
    // The flag starts as the opposite of the expected value, so the check shows LoadStockFile set
    // it rather than left it.
    bool whole = !c.whole;
    EXPECT_EQ(LoadStockFile(kStockFileHistory, list, 100, &whole), c.loads);
    EXPECT_EQ(whole, c.whole);
  }
  std::filesystem::remove(HistoryPath());
  TListBuffer list;
  // With no file at all the load reports failure.
  EXPECT_FALSE(LoadStockFile(kStockFileHistory, list));
}

// A file that did not read whole is never written over with less than it held: it stays as it
// is until the history changes, then it is kept aside, and the new file holds what read whole.
TEST_F(SearchHistoryTest, AFileReadInPartIsNeverWrittenOverWithLess) {
  // The header counts three, but the third record is cut to 19 bytes, so two records read and
  // ReadWhole is false.
  const std::string damaged = FileHeader(3) + FileRecord(u"东隆航空", "600000", 1) +
                              FileRecord(u"平安", "000001", 2) +
                              FileRecord(u"浦发", "6", 1).substr(0, 19);
  WriteFileBytes(HistoryPath(), damaged);
  CSearchHistory history;
  ASSERT_EQ(Codes(history), (Codes_{"600000", "000001"}));
  EXPECT_FALSE(history.ReadWhole());

  // The application going to the background saves with nothing changed: the file stays.
  EXPECT_TRUE(history.Save());
  EXPECT_EQ(ReadFileBytes(HistoryPath()), damaged);
  EXPECT_FALSE(FileExists(HistoryPath() + ".damaged"));
  history.Add(Stock(1, "600000"));  // held already: no change
  EXPECT_TRUE(history.Save());
  EXPECT_EQ(ReadFileBytes(HistoryPath()), damaged);

  // A folder that cannot take the copy: the file is not written over.
  {
    history.Add(Stock(1, "601398"));
    // Taking away the owner's write bit on the folder stops the copy aside from being made; the
    // bit is given back before any check so a failed expectation cannot leave the folder
    // unwritable.
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::remove);
    const bool saved = history.Save();
    std::filesystem::permissions(m_dir.path(), std::filesystem::perms::owner_write,
                                 std::filesystem::perm_options::add);
    if (::geteuid() != 0) {  // root writes anywhere
      EXPECT_FALSE(saved);
      EXPECT_EQ(ReadFileBytes(HistoryPath()), damaged);
      EXPECT_FALSE(history.ReadWhole());
    }
  }
  // With the folder writable again, a real change keeps the old bytes aside, writes the new list
  // and makes ReadWhole true.
  history.Add(Stock(2, "000002"));
  EXPECT_TRUE(history.Save());
  EXPECT_EQ(ReadFileBytes(HistoryPath() + ".damaged"), damaged);
  EXPECT_TRUE(history.ReadWhole());
  CSearchHistory restarted;
  // Newest first: the two adds, then the two records that read whole.
  EXPECT_EQ(Codes(restarted), (Codes_{"000002", "601398", "600000", "000001"}));
  EXPECT_TRUE(restarted.ReadWhole());
  // Never zero-filled: every record written reads whole.
  EXPECT_EQ(std::filesystem::file_size(HistoryPath()), 24u + 4 * 29);
}

// A folder where the file should be: nothing is shown, nothing removed, a save fails.
TEST_F(SearchHistoryTest, AFolderInPlaceOfTheFile) {
  std::filesystem::create_directory(HistoryPath());
  CSearchHistory history;
  EXPECT_EQ(history.GetCount(), 0);
  EXPECT_FALSE(history.ReadWhole());
  EXPECT_TRUE(std::filesystem::is_directory(HistoryPath()));
  history.Add(Stock(1, "600000"));
  EXPECT_FALSE(history.Save());
  EXPECT_TRUE(std::filesystem::is_directory(HistoryPath()));
}

TEST_F(SearchHistoryTest, SaveKeepsTheOldFileWhenItCannotWrite) {
  TListBuffer list(4, sizeof(tagLocalStockData), 4);
  tagLocalStockData one = Stock(1, "600000");
  list.Append(&one, 1);
  ASSERT_TRUE(SaveStockFile(kStockFileSpSv, list));
  std::string before = ReadFileBytes(m_dir.file("sp_sv.dat"));

  // A second record makes the new content differ, so an unchanged file after each fault shows the
  // write was abandoned.
  list.Append(&one, 1);
  for (auto step : {foundation::AtomicWriteStep::Write, foundation::AtomicWriteStep::Sync,
                    foundation::AtomicWriteStep::Rename}) {
    // Each of the write, sync and rename steps is made to fail with ENOSPC in turn, and the old
    // bytes must survive every one.
    foundation::setAtomicWriteFault(step, ENOSPC);
    EXPECT_FALSE(SaveStockFile(kStockFileSpSv, list));
    EXPECT_EQ(ReadFileBytes(m_dir.file("sp_sv.dat")), before);
  }
  // Clearing the fault keeps it from reaching later tests.
  foundation::setAtomicWriteFault(foundation::AtomicWriteStep::None, 0);

  TListBuffer back;
  EXPECT_TRUE(LoadStockFile(kStockFileSpSv, back));
  // Only the one record saved before the faults comes back.
  ASSERT_EQ(back.GetCount(), 1);
  EXPECT_EQ(back.GetItemSize(), static_cast<int>(sizeof(tagLocalStockData)));
}

TEST_F(SearchHistoryTest, DocumentFileHelpers) {
  EXPECT_EQ(GetDocumentsPath(), m_dir.path() + "/");
  EXPECT_FALSE(IsDocFileExists("x.dat"));
  EXPECT_EQ(GetDocFilePath("x.dat"), m_dir.file("x.dat"));
  EXPECT_TRUE(IsDocFileExists("x.dat"));  // created empty
  EXPECT_EQ(ReadFileBytes(m_dir.file("x.dat")), "");
  EXPECT_TRUE(DeleteDocFile("x.dat"));
  // A second delete reports false since the file is already gone, and a null name never counts as
  // existing.
  EXPECT_FALSE(DeleteDocFile("x.dat"));
  EXPECT_FALSE(IsDocFileExists(nullptr));
}

}  // namespace
