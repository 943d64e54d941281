// The pure readings of the price-alert screens: the editor's check and input filter, the display
// of a stored setting, lists gathered over packets, and the received alerts grouped by day.
#include <gtest/gtest.h>

#include <algorithm>

#include <climits>

#include "core/MDBF.h"
#include "core/PriceAlertReplies.h"
#include "testserver/Table.h"

namespace {

using testserver::TableWriter;

// Serialises the writer's table and parses it into t. A positive return from Parse counts as
// success. A failed parse is recorded but does not stop the test, so the caller's checks still run
// on whatever t holds.
void Parse(const TableWriter& w, MDBF& t) {
  const std::vector<uint8_t> body = w.build();
  EXPECT_GT(t.Parse(body.data(), static_cast<int>(body.size())), 0);
}

// Prices travel as ten-thousandths ("10.5" becomes 105000) and the change as hundredths ("10"
// becomes 1000). An accepted input whose change switch is off uploads change 10000. A rise is
// compared with now, or with yesterday's close when now is 0, or must simply be above 0 when
// neither is known.
TEST(PriceAlertCheck, EveryEdgeCaseOfTheThresholds) {
  // Built once before the table, so the cases can hold their c_str() pointers for the whole loop.
  // The second argument is the decimals the message allows: four for the two prices, two for the
  // change.
  const std::string badRise = PriceAlertBadNumberText("涨价", 4);
  const std::string badFall = PriceAlertBadNumberText("跌价", 4);
  const std::string badChange = PriceAlertBadNumberText("涨跌幅", 2);
  // An empty message means the input is accepted and the up fields give the expected upload;
  // remove is the expected delete flag.
  struct Case {
    const char* what;
    bool rise, fall, change;
    const char *riseText, *fallText, *changeText;
    int32_t now, yesterday;
    const char* message;  // "" accepted
    int32_t upRise, upFall, upChange;
    bool remove;
  };
  // Worked limits: "214748.3647" times 10000 is exactly INT32_MAX, while "214749" gives 2147490000
  // and is refused. An oversized change gets the range message, not the bad-number one. INT32_MIN
  // in now and yesterday counts as no price, so a fall of "1" is refused as it would be with no
  // price known.
  const Case cases[] = {
      {"rise above now", true, false, false, "10.5", "", "", 100000, 90000, "", 105000, 0, 10000,
       false},
      {"rise equal to now", true, false, false, "10", "", "", 100000, 0, kPriceAlertRiseLow, 0, 0,
       0, false},
      {"rise against the previous close when now is 0", true, false, false, "9.5", "", "", 0, 90000,
       "", 95000, 0, 10000, false},
      {"rise equal to the previous close", true, false, false, "9", "", "", 0, 90000,
       kPriceAlertRiseLow, 0, 0, 0, false},
      {"rise with no price known must be above 0", true, false, false, "0", "", "", 0, 0,
       kPriceAlertRiseLow, 0, 0, 0, false},
      {"rise 0.01 with no price known", true, false, false, "0.01", "", "", 0, 0, "", 100, 0, 10000,
       false},
      {"empty rise", true, false, false, "", "", "", 100000, 0, kPriceAlertNoRise, 0, 0, 0, false},
      {"fall below now", false, true, false, "", "9.5", "", 100000, 0, "", 0, 95000, 10000, false},
      {"fall equal to now", false, true, false, "", "10", "", 100000, 0, kPriceAlertFallHigh, 0, 0,
       0, false},
      {"fall with no price known", false, true, false, "", "0.01", "", 0, 0, kPriceAlertFallHigh, 0,
       0, 0, false},
      {"fall against the previous close", false, true, false, "", "8.99", "", 0, 90000, "", 0,
       89900, 10000, false},
      {"empty fall", false, true, false, "", "", "", 100000, 0, kPriceAlertNoFall, 0, 0, 0, false},
      // A fall price of 0 is what the server stores as "no fall alert": refused, never "set".
      {"fall of 0 is refused", false, true, false, "", "0", "", 100000, 0, kPriceAlertFallZero, 0,
       0, 0, false},
      {"fall of 0.00 is refused", false, true, false, "", "0.00", "", 100000, 0,
       kPriceAlertFallZero, 0, 0, 0, false},
      {"fall of 0 against the previous close", false, true, false, "", "0", "", 0, 90000,
       kPriceAlertFallZero, 0, 0, 0, false},
      {"change of 10 is the limit", false, false, true, "", "", "10", 100000, 0, "", 0, 0, 1000,
       false},
      {"change of 10.01 is refused", false, false, true, "", "", "10.01", 100000, 0,
       kPriceAlertChangeHigh, 0, 0, 0, false},
      {"change of 0 is a valid threshold", false, false, true, "", "", "0", 100000, 0, "", 0, 0, 0,
       false},
      {"empty change", false, false, true, "", "", "", 100000, 0, kPriceAlertNoChangeText, 0, 0, 0,
       false},
      {"every alert off deletes", false, false, false, "", "", "", 100000, 0, "", 0, 0, 10000,
       true},
      // Exact decimals: single precision made 104, 209 and 3899 of these.
      {"1.05 percent", false, false, true, "", "", "1.05", 100000, 0, "", 0, 0, 105, false},
      {"2.10 percent", false, false, true, "", "", "2.10", 100000, 0, "", 0, 0, 210, false},
      {"0.39 as a price", true, false, false, "0.39", "", "", 1000, 0, "", 3900, 0, 10000, false},
      {"digits beyond four decimals are refused", true, false, false, "12.345678", "", "", 100000,
       0, badRise.c_str(), 0, 0, 0, false},
      {"digits beyond two decimals of the change are refused", false, false, true, "", "", "1.059",
       0, 0, badChange.c_str(), 0, 0, 0, false},
      {"a second point is refused", true, false, false, "12.5.3", "", "", 100000, 0,
       badRise.c_str(), 0, 0, 0, false},
      // Values beyond the 32-bit field get the field's input message.
      {"rise beyond 32 bits", true, false, false, "214749", "", "", 100000, 0, badRise.c_str(), 0,
       0, 0, false},
      {"rise just within 32 bits", true, false, false, "214748.3647", "", "", 100000, 0, "",
       INT32_MAX, 0, 10000, false},
      {"fall beyond 32 bits", false, true, false, "", "99999999999999999999", "", 100000, 0,
       badFall.c_str(), 0, 0, 0, false},
      {"change beyond 32 bits", false, false, true, "", "", "99999999999", 100000, 0,
       kPriceAlertChangeHigh, 0, 0, 0, false},
      {"the no-value mark is no price", false, true, false, "", "1", "", INT32_MIN, INT32_MIN,
       kPriceAlertFallHigh, 0, 0, 0, false},
  };
  // Each case fills a fresh input. Switches left false and texts left empty are what the case
  // means by an unused field.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PriceAlertInput in;
    in.riseOn = c.rise;
    in.fallOn = c.fall;
    in.changeOn = c.change;
    in.riseText = c.riseText;
    in.fallText = c.fallText;
    in.changeText = c.changeText;
    in.now = c.now;
    in.yesterday = c.yesterday;
    PriceAlertUpload up;
    // A sentinel that no valid upload produces. It shows whether a refused check wrote anything.
    up.rise = -7;  // must stay untouched when refused
    EXPECT_EQ(CheckPriceAlertInput(in, &up), c.message);
    // A non-empty message is a refusal. Only the untouched sentinel is checked, and the upload
    // comparison is skipped.
    if (*c.message) {
      EXPECT_EQ(up.rise, -7);
      continue;
    }
    // On acceptance every upload field is compared, including the 10000 change of a switched-off
    // change and the remove flag.
    EXPECT_EQ(up.rise, c.upRise);
    EXPECT_EQ(up.fall, c.upFall);
    EXPECT_EQ(up.change, c.upChange);
    EXPECT_EQ(up.remove, c.remove);
  }
}

// Eight malformed texts go into each of the three fields in turn. With two price decimals,
// "40.505" is one decimal too many for a price and for the change alike. Every refusal must carry
// its own field's message.
TEST(PriceAlertCheck, TyposAreRefusedInEveryFieldAndNothingIsTaken) {
  // A stock priced with two decimals.
  for (const char* typo : {"401..5", "1.2.3", ".", "-1", "40.505", "4 0", "1e3", "+5"}) {
    SCOPED_TRACE(typo);
    for (int field = 0; field < 3; ++field) {
      PriceAlertInput in;
      in.now = 350000;
      in.priceDecimals = 2;
      (field == 0 ? in.riseOn : field == 1 ? in.fallOn : in.changeOn) = true;
      (field == 0 ? in.riseText : field == 1 ? in.fallText : in.changeText) = typo;
      PriceAlertUpload up;
      // The fall field is not checked after a refusal here; only rise and change must keep the
      // sentinel.
      up.rise = up.fall = up.change = -7;
      const std::string message = CheckPriceAlertInput(in, &up);
      EXPECT_EQ(message, field == 0   ? PriceAlertBadNumberText("涨价", 2)
                         : field == 1 ? PriceAlertBadNumberText("跌价", 2)
                                      : PriceAlertBadNumberText("涨跌幅", 2));
      EXPECT_EQ(up.rise, -7);
      EXPECT_EQ(up.change, -7);
    }
  }
  // Single-field checks after the typo loop: an empty rise with its switch on is refused before
  // anything else is read.
  PriceAlertInput in;
  in.now = 350000;
  in.priceDecimals = 2;
  in.riseOn = true;
  in.riseText = "";
  PriceAlertUpload up;
  EXPECT_EQ(CheckPriceAlertInput(in, &up), kPriceAlertNoRise);
  // All three fields valid together. "40.5" gives 405000, above now at 350000; "0.01" gives 100;
  // ".5" is accepted as 50 hundredths, although "." alone was refused above.
  in.riseText = "40.5";
  in.fallOn = true;
  in.fallText = "0.01";
  in.changeOn = true;
  in.changeText = ".5";
  EXPECT_EQ(CheckPriceAlertInput(in, &up), "");
  EXPECT_EQ(up.rise, 405000);
  EXPECT_EQ(up.fall, 100);
  EXPECT_EQ(up.change, 50);
  // A Hong Kong price with three decimals takes the third.
  in.priceDecimals = 3;
  in.riseText = "40.505";
  EXPECT_EQ(CheckPriceAlertInput(in, &up), "");
  EXPECT_EQ(up.rise, 405050);
}

// The ladder switch alone is a valid setting: it uploads ladder 1 and does not request a delete,
// unlike the case with every switch off.
TEST(PriceAlertCheck, LadderAloneIsUploadedAndCheckedFieldsComeInOrder) {
  PriceAlertInput in;
  in.ladderOn = true;
  PriceAlertUpload up;
  EXPECT_EQ(CheckPriceAlertInput(in, &up), "");
  EXPECT_EQ(up.ladder, 1);
  EXPECT_FALSE(up.remove);
  // Both rise and fall wrong: the rise is reported first.
  in.riseOn = in.fallOn = true;
  // Rise "1" (10000) is not above now (100000), and fall "20" (200000) is not below it. Both fail,
  // and only the rise message is returned.
  in.now = 100000;
  in.riseText = "1";
  in.fallText = "20";
  EXPECT_EQ(CheckPriceAlertInput(in, &up), kPriceAlertRiseLow);
}

// Only ASCII digits and the point pass the keystroke filter. An empty text passes; a sign, a
// blank, a letter and a full-width digit do not.
TEST(PriceAlertCheck, InputFilterTakesDigitsAndThePointOnly) {
  EXPECT_TRUE(PriceAlertInputAccepted(""));
  EXPECT_TRUE(PriceAlertInputAccepted("7"));
  EXPECT_TRUE(PriceAlertInputAccepted("12.5"));
  EXPECT_FALSE(PriceAlertInputAccepted("a"));
  EXPECT_FALSE(PriceAlertInputAccepted("-"));
  EXPECT_FALSE(PriceAlertInputAccepted("1 2"));
  EXPECT_FALSE(PriceAlertInputAccepted("１"));
}

// Fields 10, 12, 13 and 14 hold ladder, rise, fall and change. A rise or fall of 0, a change of
// 10000, a negative change and a missing field 14 all show as switched off. Change 250 shows
// "2.50", and INT32_MAX shows "21474836.47" without overflowing.
TEST(PriceAlertDisplay, StoredSettingToSwitchesAndTexts) {
  struct Case {
    const char* what;
    int32_t ladder, rise, fall, change;
    bool withChange;
    PriceAlertShown shown;
  };
  const Case cases[] = {
      {"rise 105000", 0, 105000, 0, 10000, true, {false, true, "10.50", false, "", false, ""}},
      {"change 250", 1, 0, 0, 250, true, {true, false, "", false, "", true, "2.50"}},
      {"change 0", 0, 0, 0, 0, true, {false, false, "", false, "", true, "0"}},
      {"change 10000 is none", 0, 0, 0, 10000, true, {}},
      {"change field missing", 0, 0, 95000, 0, false, {false, false, "", true, "9.50", false, ""}},
      {"negative change", 0, 0, 0, -5, true, {}},
      // 100 x value overflowed 32 bits here.
      {"change beyond 21474836",
       0,
       0,
       0,
       INT32_MAX,
       true,
       {false, false, "", false, "", true, "21474836.47"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableWriter w;
    w.i32(10, c.ladder);
    w.i32(12, c.rise);
    w.i32(13, c.fall);
    // Omitting field 14 checks that a missing change reads as off rather than as 0, which would
    // show as on.
    if (c.withChange) w.i32(14, c.change);
    MDBF t;
    Parse(w, t);
    const PriceAlertShown s = ReadPriceAlertSetting(t);
    EXPECT_EQ(s.ladder, c.shown.ladder);
    EXPECT_EQ(s.riseOn, c.shown.riseOn);
    EXPECT_EQ(s.riseText, c.shown.riseText);
    EXPECT_EQ(s.fallOn, c.shown.fallOn);
    EXPECT_EQ(s.fallText, c.shown.fallText);
    EXPECT_EQ(s.changeOn, c.shown.changeOn);
    EXPECT_EQ(s.changeText, c.shown.changeText);
  }
  // A reply without a record: every switch off.
  MDBF empty;
  const PriceAlertShown none = ReadPriceAlertSetting(empty);
  EXPECT_FALSE(none.ladder || none.riseOn || none.fallOn || none.changeOn);
}

// A stored price shows with its stock's decimals, and never rounded: "完成" on the fields as
// shown stores the very price again (00700's 285.005 came back as 285.00).
TEST(PriceAlertDisplay, StoredPricesReadBackExactly) {
  // pricedot is the quote's decimal count. The shown text has at least that many decimals, and
  // more when the stored value needs them: 105010 at two decimals shows "10.501", and 12345 with
  // no quote shows "1.2345".
  struct Case {
    const char* what;
    int32_t price;
    int pricedot;  // 0: the quote not yet known
    const char* text;
  };
  const Case cases[] = {
      {"Hong Kong, three decimals", 2850050, 3, "285.005"},
      {"Hong Kong, quote not yet known", 2850050, 0, "285.005"},
      {"Hong Kong, whole step", 2850000, 3, "285.000"},
      {"A share", 105000, 2, "10.50"},
      {"A share, stored finer than its step", 105010, 2, "10.501"},
      {"four decimals", 12345, 0, "1.2345"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TableWriter w;
    w.i32(10, 0);
    w.i32(12, c.price);
    w.i32(13, c.price);
    MDBF t;
    Parse(w, t);
    const PriceAlertShown shown = ReadPriceAlertSetting(t, c.pricedot);
    EXPECT_EQ(shown.riseText, c.text);
    EXPECT_EQ(shown.fallText, c.text);
    // Saved as shown: the same price goes back.
    PriceAlertInput in;
    in.riseOn = true;
    in.riseText = shown.riseText;
    // One below the price, so the rise passes the range check and the test covers only the text
    // round trip.
    in.now = c.price - 1;
    // The allowed decimals are widened to the digits after the shown point. For example, "285.005"
    // with pricedot 0 gives 3, so the shown text is not refused as too precise.
    in.priceDecimals = std::max(
        c.pricedot, static_cast<int>(shown.riseText.size() - shown.riseText.find('.') - 1));
    PriceAlertUpload up;
    ASSERT_EQ(CheckPriceAlertInput(in, &up), "");
    EXPECT_EQ(up.rise, c.price);
  }
}

// A header naming the packet count and this packet's index, as the gather function reads them.
PacketHeader Part(int num, int no) {
  PacketHeader h;
  h.PackageNum = static_cast<uint8_t>(num);
  h.PackageNo = static_cast<uint8_t>(no);
  return h;
}

// One row per code, each in field 8, the field CodesOf reads back.
std::vector<uint8_t> Codes(std::initializer_list<const char*> codes) {
  TableWriter w;
  for (const char* code : codes) {
    w.addRow();
    w.text(8, code);
  }
  return w.build();
}

std::vector<std::string> CodesOf(MDBF& t) {
  std::vector<std::string> out;
  for (int i = 0; i < t.GetRecordNum(); ++i) {
    t.Seek(i);
    out.push_back(t.GetNSString(8));
  }
  return out;
}

// True marks the last packet, index PackageNum minus one. Index 0 replaces the table, and later
// indices append.
TEST(PriceAlertGather, PacketsReplaceThenAppendAndTellTheLast) {
  MDBF t;
  auto a = Codes({"600000", "600003"});
  auto b = Codes({"000001"});
  auto c = Codes({"300001", "300005"});
  EXPECT_FALSE(GatherPriceAlertTable(t, Part(3, 0), a.data(), static_cast<int>(a.size()), "t"));
  EXPECT_FALSE(GatherPriceAlertTable(t, Part(3, 1), b.data(), static_cast<int>(b.size()), "t"));
  EXPECT_TRUE(GatherPriceAlertTable(t, Part(3, 2), c.data(), static_cast<int>(c.size()), "t"));
  EXPECT_EQ(CodesOf(t),
            (std::vector<std::string>{"600000", "600003", "000001", "300001", "300005"}));
  // A new first packet replaces; PackageNum 0 or 1 means the first is the last.
  EXPECT_TRUE(GatherPriceAlertTable(t, Part(0, 0), b.data(), static_cast<int>(b.size()), "t"));
  EXPECT_EQ(CodesOf(t), std::vector<std::string>{"000001"});
  EXPECT_TRUE(GatherPriceAlertTable(t, Part(1, 0), a.data(), static_cast<int>(a.size()), "t"));
  EXPECT_EQ(t.GetRecordNum(), 2);
  // A first packet that is no table empties the list; a bad later one changes nothing.
  const uint8_t junk[] = {1, 2, 3};
  EXPECT_FALSE(GatherPriceAlertTable(t, Part(2, 0), junk, 3, "t"));
  EXPECT_EQ(t.GetRecordNum(), 0);
  // The return value is ignored; this only reloads the two rows of a as the base for the bad later
  // packet.
  GatherPriceAlertTable(t, Part(2, 0), a.data(), static_cast<int>(a.size()), "t");
  EXPECT_TRUE(GatherPriceAlertTable(t, Part(2, 1), junk, 3, "t"));
  EXPECT_EQ(t.GetRecordNum(), 2);
}

// Two packets of 700 rows each, with field 18 numbering the rows 0 to 699 inside each packet.
TEST(PriceAlertGather, KeepsAtMostAThousandRows) {
  TableWriter w;
  for (int i = 0; i < 700; ++i) {
    w.addRow();
    w.i32(18, i);
  }
  const std::vector<uint8_t> body = w.build();
  MDBF t;
  GatherPriceAlertTable(t, Part(2, 0), body.data(), static_cast<int>(body.size()), "t");
  GatherPriceAlertTable(t, Part(2, 1), body.data(), static_cast<int>(body.size()), "t");
  ASSERT_EQ(t.GetRecordNum(), kPriceAlertMaxRows);
  // The cap keeps the earliest rows: all 700 of the first packet and the second's first 300, so
  // the last kept row holds 299.
  t.Seek(kPriceAlertMaxRows - 1);
  EXPECT_EQ(t.GetInt(18), 299);
}

// Defaults give a complete record. An empty string leaves that field out of the row, which is how
// the tests build incomplete records. when has no default and is always written.
struct StoredAlert {
  const char* when;
  const char* id = "1";
  const char* type = "0";
  const char* content = "text";
  const char* code = "600000";
  const char* name = "name";
  const char* market = "1";
};

// Field numbers: 88 time, 81 id, 82 type, 83 content, 8 code, 9 name, 18 market. Content and name
// are written as UTF-16, the others as plain text.
void Alerts(const std::vector<StoredAlert>& alerts, MDBF& t) {
  TableWriter w;
  for (const StoredAlert& a : alerts) {
    w.addRow();
    w.text(88, a.when);
    if (*a.id) w.text(81, a.id);
    if (*a.type) w.text(82, a.type);
    if (*a.content) w.utf16(83, a.content);
    if (*a.code) w.text(8, a.code);
    if (*a.name) w.utf16(9, a.name);
    if (*a.market) w.text(18, a.market);
  }
  Parse(w, t);
}

// The day is the part before the separator. Days follow their first appearance rather than date
// order, so the 17th comes before the 16th. Rows keep record order within a day.
TEST(PriceAlertDays, GroupsInFirstOccurrenceOrder) {
  MDBF t;
  Alerts({{"2015-12-17 09:31:00", "1"}, {"2015-12-16 15:00:00", "2"}, {"2015-12-17 10:00:00", "3"}},
         t);
  auto days = GroupPriceAlerts(t);
  ASSERT_EQ(days.size(), 2u);
  EXPECT_EQ(days[0].date, "2015-12-17");
  ASSERT_EQ(days[0].list.size(), 2u);
  EXPECT_EQ(days[0].list[0].time, "09:31:00");
  EXPECT_EQ(days[0].list[1].id, "3");
  EXPECT_EQ(days[1].date, "2015-12-16");
  ASSERT_EQ(days[1].list.size(), 1u);
  EXPECT_EQ(days[1].list[0].content, "text");
  EXPECT_EQ(days[1].list[0].market, "1");
  // No field for zqlb is written, so the row holds an empty text.
  EXPECT_EQ(days[1].list[0].zqlb, "");
}

TEST(PriceAlertDays, DayAloneBlanksAndIncompleteRecords) {
  MDBF t;
  Alerts(
      {
          {"2015-12-17", "1"},            // a day alone: joins the day below with no time
          {"2015-12-15", "2"},            // a day alone that no record makes a group: dropped
          {"2015-12-17  10:00:00", "3"},  // two blanks: an empty time
          {"2015-12-17\t11:00:00", "4"},  // a tab separates too
          {" 12:00:00", "5"},             // no day
          {"2015-12-17 12:00", ""},       // no id
          {"2015-12-17 12:00", "7", ""},  // no type
          {"2015-12-17 12:00", "8", "1", ""},
          {"2015-12-17 12:00", "9", "1", "x", ""},
          {"2015-12-17 12:00", "10", "1", "x", "600000", ""},
          {"2015-12-17 12:01", "11", "2", "x", "600000", "n", ""},  // no market: still shown
      },
      t);
  // Records missing id, type, content, code or name are left out, so ids 6 to 10 are absent. A
  // missing market still keeps the record. The time text is taken as given, so "12:01" stays
  // without seconds.
  auto days = GroupPriceAlerts(t);
  ASSERT_EQ(days.size(), 1u);
  std::vector<std::string> ids, times;
  for (const auto& row : days[0].list) {
    ids.push_back(row.id);
    times.push_back(row.time);
  }
  EXPECT_EQ(ids, (std::vector<std::string>{"1", "3", "4", "11"}));
  EXPECT_EQ(times, (std::vector<std::string>{"", "", "11:00:00", "12:01"}));
  EXPECT_EQ(days[0].list[3].market, "");
  // No records: no groups.
  MDBF empty;
  // With no records there are no groups.
  EXPECT_TRUE(GroupPriceAlerts(empty).empty());
}

// Tapping a stored alert reads the stock. The code is cut to nine characters. Numeric texts are
// read up to the first non-digit ("-3x" gives -3) and clamped to the int32 range ("99999999999"
// gives INT32_MAX). An empty market reads as 0.
TEST(PriceAlertDays, TappedAlertStock) {
  PriceAlertRow row;
  row.code = "1234567890AB";
  row.market = "1";
  row.zqlb = "130";
  row.type = "1";
  PriceAlertStock s = ReadPriceAlertStock(row);
  EXPECT_STREQ(s.code, "123456789");
  EXPECT_EQ(s.market, 1);
  // zqlb "130" is compared as the int8_t that 130 narrows to.
  EXPECT_EQ(s.type, static_cast<int8_t>(130));
  EXPECT_EQ(s.alertType, 1);
  row.market = "";
  row.zqlb = "-3x";
  row.type = "99999999999";
  s = ReadPriceAlertStock(row);
  EXPECT_EQ(s.market, 0);
  EXPECT_EQ(s.type, -3);
  EXPECT_EQ(s.alertType, INT32_MAX);
}

}  // namespace
