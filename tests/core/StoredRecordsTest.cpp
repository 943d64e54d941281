// Stored lists of records read record by record: whatever damage a file took, every record that
// is whole in it is read, nothing else is, and the file is kept aside before less is written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/MIniFile.h"
#include "core/StoredRecords.h"
#include "platform/foundation/PropertyList.h"
#include "platform/foundation/Text.h"
#include "tests/core/ConfigTestSupport.h"

namespace {

using foundation::Array;
using foundation::Dictionary;
using foundation::Value;

// Record builds one dictionary that ParseStoredRecords accepts, and its text mixes CJK characters
// with the XML-special <, & and >, so every case also checks that escaping and UTF-8 text come
// back unchanged.
Value Record(const std::string& name, int n) {
  return Value(Dictionary{{"name", Value(name)}, {"n", Value(n)}, {"text", Value("文 <&> 字")}});
}

// A failed serialization is recorded through EXPECT_TRUE, but the test goes on with whatever
// string results.
std::string Xml(const Array& list) {
  std::string out;
  EXPECT_TRUE(
      foundation::PropertyList::serialize(Value(list), foundation::PropertyListFormat::Xml, out));
  return out;
}

// Each UTF-16 unit is split into its low and high byte and written in the chosen order; for
// example 'a' (0x0061) becomes 61 00 little-endian or 00 61 big-endian. With mark set, the byte
// order mark FF FE or FE FF goes first.
std::string Utf16(const std::string& utf8, bool little, bool mark) {
  std::u16string units = foundation::utf8ToUtf16(utf8);
  std::string out;
  if (mark) out += little ? "\xFF\xFE" : "\xFE\xFF";
  for (char16_t u : units) {
    const char lo = static_cast<char>(u & 0xFF);
    const char hi = static_cast<char>(u >> 8);
    out += little ? std::string{lo, hi} : std::string{hi, lo};
  }
  return out;
}

// Named is the predicate that decides what counts as a record: only an entry whose "name" is a
// non-empty string. That is why the integer, the empty dictionary and the dictionary holding only
// "n" are dropped in the last case.
bool Named(const Value& record) {
  return record["name"].isString() && !record["name"].asString().empty();
}

// The names keep the order in which the records were read, so each case checks both which records
// were kept and their order.
std::vector<std::string> Names(const StoredRecords& read) {
  std::vector<std::string> names;
  for (const Value& r : read.records) names.push_back(r["name"].toString());
  return names;
}

TEST(StoredRecords, EveryWholeRecordAndNothingElseIsRead) {
  const Array three = {Record("a", 1), Record("b", 2), Record("c", 3)};
  const std::string whole = Xml(three);
  // This finds the "</dict>" that closes record b by searching after b's name. Cutting 20
  // characters past it leaves a and b whole and the third record begun but unfinished.
  const size_t secondEnd = whole.find("</dict>", whole.find("<string>b</string>"));
  // The outer record holds another record as a value. Only the outer one is a list entry, so the
  // file reads as the single record n.
  std::string nested = Xml({Value(Dictionary{{"name", Value("n")}, {"inner", Record("x", 0)}})});
  std::string binary;
  ASSERT_TRUE(foundation::PropertyList::serialize(Value(three),
                                                  foundation::PropertyListFormat::Binary, binary));
  // This is a well-formed property list whose top level is one record rather than a list. It must
  // read as no records and not whole.
  std::string dictDocument;
  ASSERT_TRUE(foundation::PropertyList::serialize(
      Record("a", 1), foundation::PropertyListFormat::Xml, dictDocument));
  std::string garbledMiddle = whole;
  // The 18-character "<string>b</string>" is replaced by a closing tag that lacks its last
  // characters. Record b becomes unreadable, while a before it and c after it must still be read.
  garbledMiddle.replace(garbledMiddle.find("<string>b</string>"), 18, "<string>b</strin");
  const struct {
    const char* what;
    std::string bytes;
    std::vector<std::string> names;
    bool whole;
  } cases[] = {
      {"whole", whole, {"a", "b", "c"}, true},
      {"binary", binary, {"a", "b", "c"}, true},
      {"nested record", nested, {"n"}, true},
      {"cut in the third", whole.substr(0, secondEnd + 20), {"a", "b"}, false},
      {"cut in the first", whole.substr(0, whole.size() / 5), {}, false},
      {"the second garbled", garbledMiddle, {"a", "c"}, false},
      {"empty", "", {}, false},
      {"garbage", std::string("\x00\x01garbage<array><dict>\xff", 24), {}, false},
      {"no list", dictDocument, {}, false},
      {"UTF-16 LE", Utf16(whole, true, true), {"a", "b", "c"}, false},
      {"UTF-16 BE, no mark", Utf16(whole, false, false), {"a", "b", "c"}, false},
      {"UTF-16 cut", Utf16(whole.substr(0, secondEnd + 20), true, true), {"a", "b"}, false},
      {"entries that are no records",
       Xml({Value(7), Record("a", 1), Value(Dictionary{}), Value(Dictionary{{"n", Value(1)}})}),
       {"a"},
       false},
  };
  // For every case, read.damage is non-empty exactly when the file is not whole, and it is printed
  // when whole differs. A file in UTF-16, with or without a mark, gives all its whole records back
  // but is still reported as not whole.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    StoredRecords read = ParseStoredRecords(c.bytes, Named);
    EXPECT_EQ(Names(read), c.names);
    EXPECT_EQ(read.whole, c.whole) << read.damage;
    EXPECT_EQ(read.damage.empty(), c.whole);
    for (const Value& r : read.records) {
      // The outer record of the nested case has no "text", so it is the only one skipped here.
      if (r["name"].toString() != "n") EXPECT_EQ(r["text"].toString(), "文 <&> 字");
    }
  }
}

// A missing file reads as whole but not present. Keeping a missing file aside succeeds and leaves
// no copy.
TEST(StoredRecords, AFileNotReadWholeIsKeptAsideBeforeItIsWrittenOver) {
  TempFolder dir;
  const std::string path = dir.file("list.plist");
  EXPECT_TRUE(ReadStoredRecords(path, Named).whole) << "missing: a fresh, empty list";
  EXPECT_FALSE(ReadStoredRecords(path, Named).present);
  EXPECT_TRUE(KeepStoredFileAside(path)) << "nothing to keep";
  EXPECT_TRUE(StoredFileCopiesAside(path).empty());

  // Each call adds a new copy and leaves the file in place, and StoredFileCopiesAside lists the
  // copies oldest first.
  WriteFileBytes(path, "first damage");
  ASSERT_TRUE(KeepStoredFileAside(path));
  EXPECT_EQ(ReadFileBytes(path), "first damage") << "copied, never moved";
  WriteFileBytes(path, "second damage");
  ASSERT_TRUE(KeepStoredFileAside(path));
  const auto copies = StoredFileCopiesAside(path);
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(ReadFileBytes(copies[0]), "first damage") << "an earlier copy is never replaced";
  EXPECT_EQ(ReadFileBytes(copies[1]), "second damage");

  // A folder in the file's place: it cannot be read, and goes aside whole.
  std::filesystem::remove(path);
  // With a directory standing at the path, the read reports it as present but not whole. Keeping
  // it aside moves the whole directory, so the path is gone and the directory's contents are found
  // under the newest copy.
  std::filesystem::create_directories(path + "/inside");
  WriteFileBytes(path + "/inside/x", "kept");
  StoredRecords read = ReadStoredRecords(path, Named);
  EXPECT_TRUE(read.present);
  EXPECT_FALSE(read.whole);
  ASSERT_TRUE(KeepStoredFileAside(path));
  EXPECT_FALSE(FileExists(path));
  EXPECT_EQ(ReadFileBytes(StoredFileCopiesAside(path).back() + "/inside/x"), "kept");
}

TEST(StoredRecords, WhatIsStoredReadsBackTheSameWithAnyXmlReader) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"plain 文字", "plain 文字"},
      {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
      {std::string("a\x01"
                   "b\x1f"
                   "c\x0b\x0c",
                   7),
       "abc"},
      {"x\xEF\xBF\xBEy\xEF\xBF\xBFz\xEF\xBF\xBD", "xyz\xEF\xBF\xBD"},
  };
  // XmlStorableText drops control characters that XML 1.0 cannot hold (0x01, 0x1f, 0x0b and 0x0c
  // here) and the noncharacters U+FFFE and U+FFFF. It keeps tab, LF, CR and U+FFFD.
  for (const auto& c : cases) {
    EXPECT_EQ(XmlStorableText(c.in), c.out);
    // The raw text is used as a dictionary key as well as in values and in a nested array, so the
    // cleaning must reach keys and nested elements. The integer 3 passes through unchanged.
    Value stored = XmlStorableValue(Value(Array{
        Value(Dictionary{{"title", Value(c.in)}, {c.in, Value(Array{Value(c.in), Value(3)})}})}));
    std::string xml;
    ASSERT_TRUE(
        foundation::PropertyList::serialize(stored, foundation::PropertyListFormat::Xml, xml));
    // Every byte of the produced XML is 0x20 or above, or is tab, LF or CR.
    for (unsigned char b : xml) EXPECT_TRUE(b >= 0x20 || b == '\t' || b == '\n' || b == '\r');
    auto back = foundation::PropertyList::parse(xml);
    ASSERT_TRUE(back.ok());
    EXPECT_EQ(back.value, stored);
    // The key is looked up under c.out because the key itself was cleaned.
    EXPECT_EQ(back.value.at(0)["title"].toString(), c.out);
    EXPECT_EQ(back.value.at(0)[c.out].at(0).toString(), c.out);
  }
}

// An INI file (save.cfg) that does not load whole is kept aside before a save writes less.
TEST(StoredRecords, AnIniFileNotLoadedWholeIsKeptAsideBeforeASave) {
  // This builds more key lines than MIniFile::kMaxLines allows, so the loginname placed after them
  // is never reached and reads as empty.
  std::string manyLines = "[hq]\n";
  for (int i = 0; i < MIniFile::kMaxLines + 5; ++i) manyLines += "k" + std::to_string(i) + "=1\n";
  // A last line without a newline and stray high bytes still count as a whole load. Lone CR line
  // ends, a NUL inside a line, a file over kMaxFileSize and too many lines do not; for the NUL,
  // the value before it is still read.
  const struct {
    const char* what;
    std::string bytes;
    bool whole;
    const char* login;  // what hq/loginname reads
  } cases[] = {
      {"sound, CRLF", "[hq]\r\nloginname=zhang3\r\n", true, "zhang3"},
      {"cut", "[hq]\nloginname=zhang3\nloginp", true, "zhang3"},
      {"odd bytes",
       "[hq]\nloginname=zh\xff"
       "ang3\n\xff\xfe\x01\n",
       true,
       "zh\xff"
       "ang3"},
      {"old Mac line ends", "[hq]\rloginname=zhang3\rloginpwd=1\r", false, ""},
      {"a NUL in a line", std::string("[hq]\nloginname=zhang3\0tail\nx=1\n", 31), false, "zhang3"},
      {"over-long", "[hq]\nloginname=zhang3\n" + std::string(MIniFile::kMaxFileSize, ';'), false,
       ""},
      {"too many lines", manyLines + "loginname=zhang3\n", false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder dir;
    const std::string path = dir.file("save.cfg");
    WriteFileBytes(path, c.bytes);
    MIniFile ini;
    ini.Load(path.c_str());
    EXPECT_EQ(ini.ReadInPart(), !c.whole);
    char out[64];
    EXPECT_STREQ(ini.GetStringLocked("hq", "loginname", "", out, sizeof out), c.login);
    // WriteInt returns 1 when it changes the file. The Save after it is what keeps a partly read
    // file aside: one copy holding the original bytes, and no copy for a whole file.
    ASSERT_EQ(ini.WriteInt("hq", "k5", 2), 1);
    ASSERT_EQ(ini.Save(), 0);
    const auto copies = StoredFileCopiesAside(path);
    if (c.whole) {
      EXPECT_TRUE(copies.empty());
    } else {
      ASSERT_EQ(copies.size(), 1u);
      EXPECT_EQ(ReadFileBytes(copies[0]), c.bytes);
    }
    // Saved again: the new file read whole, nothing more kept aside.
    MIniFile again;
    again.Load(path.c_str());
    EXPECT_FALSE(again.ReadInPart());
    EXPECT_EQ(again.GetInt("hq", "k5", 0), 2);
  }
  // A folder in the file's place is moved aside whole.
  TempFolder dir;
  const std::string path = dir.file("save.cfg");
  // A directory at the path makes the load read in part. The save moves the directory aside with
  // its contents and writes a new file holding only the key written since.
  std::filesystem::create_directories(path + "/x");
  MIniFile ini;
  ini.Load(path.c_str());
  EXPECT_TRUE(ini.ReadInPart());
  ASSERT_EQ(ini.WriteInt("hq", "num", 1), 1);
  ASSERT_EQ(ini.Save(), 0);
  EXPECT_TRUE(FileExists(StoredFileCopiesAside(path).at(0) + "/x"));
  EXPECT_EQ(ReadFileBytes(path), "[hq]\nnum=1\n");
}

}  // namespace
