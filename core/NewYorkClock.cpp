/*
 * Converts between Beijing's clock and exchange clocks using minutes of the day and yyyymmdd
 * integers, with no time-zone library. Small Gregorian helpers (leap years, month lengths,
 * weekday, n-th or last Sunday, stepping a date) let daylight-saving rules be worked out per date:
 * New York's from its Sunday rules, Europe's for London and Frankfurt, Chicago as New York plus an
 * hour, and Tokyo fixed. ExchangeClockAt chooses the offset for the exchange's own date and
 * carries the result across midnight.
 */
#include "core/NewYorkClock.h"

namespace {

bool IsLeapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int DaysInMonth(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeapYear(y) ? 29 : kDays[m - 1];
}

// 0 Sunday .. 6 Saturday (Sakamoto's rule, Gregorian calendar).
int Weekday(int y, int m, int d) {
  static constexpr int kOffset[12] = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  // January and February are counted as months of the previous year, so a leap day falls at the
  // end of the counted year.
  if (m < 3) y -= 1;
  return (y + y / 4 - y / 100 + y / 400 + kOffset[m - 1] + d) % 7;
}

// Day of month of the n-th Sunday of a month (n 1..4), or of its last Sunday (n 0).
int SundayOf(int y, int m, int n) {
  if (n > 0) {
    // March 2024 starts on a Friday (5), so its first Sunday is 1 + (7 - 5) % 7 = 3 and its second
    // Sunday is 10.
    const int first = 1 + (7 - Weekday(y, m, 1)) % 7;
    return first + 7 * (n - 1);
  }
  const int last = DaysInMonth(y, m);
  // October 2024 ends on Thursday the 31st (4), so its last Sunday is 31 - 4 = 27.
  return last - Weekday(y, m, last);
}

// The date `days` days after (before, when negative) `yyyymmdd`.
int32_t DateAfter(int32_t yyyymmdd, int days) {
  int y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  // Steps one day at a time, so the cost grows with |days|; months and years roll over in both
  // directions.
  for (; days > 0; --days)
    if (++d > DaysInMonth(y, m)) {
      d = 1;
      if (++m > 12) m = 1, ++y;
    }
  for (; days < 0; ++days)
    if (--d < 1) {
      if (--m < 1) m = 12, --y;
      d = DaysInMonth(y, m);
    }
  return y * 10000 + m * 100 + d;
}

// Europe keeps summer time from the last Sunday of March to the last Sunday of October.
bool EuropeanSummer(int32_t yyyymmdd) {
  const int y = yyyymmdd / 10000, md = yyyymmdd % 10000;
  // Compares month*100+day, so summer in 2024 runs from 331 up to, but not including, 1027.
  return md >= 300 + SundayOf(y, 3, 0) && md < 1000 + SundayOf(y, 10, 0);
}

}  // namespace

int BeijingAheadOf(markets::Exchange exchange, int32_t yyyymmdd) {
  switch (exchange) {
    case markets::Exchange::kNewYork: {
      const int ahead = BeijingAheadOfNewYork(yyyymmdd);
      // An invalid date gives 0 from BeijingAheadOfNewYork, and 720 is used in that case.
      return ahead > 0 ? ahead : 12 * 60;
    }
    case markets::Exchange::kLondon:
      return EuropeanSummer(yyyymmdd) ? 7 * 60 : 8 * 60;
    case markets::Exchange::kFrankfurt:
      return EuropeanSummer(yyyymmdd) ? 6 * 60 : 7 * 60;
    case markets::Exchange::kTokyo:
      return -60;
    case markets::Exchange::kChicago:
      return BeijingAheadOf(markets::Exchange::kNewYork, yyyymmdd) + 60;
    default:
      return 0;
  }
}

int64_t ExchangeClockAt(markets::Exchange exchange, int64_t beijing) {
  const auto date = static_cast<int32_t>(beijing / 10000);
  const int y = date / 10000, m = date / 100 % 100, d = date % 100;
  // Shanghai, and dates that are not real calendar dates, are returned unchanged.
  if (exchange == markets::Exchange::kShanghai || y < 1900 || y > 9999 || m < 1 || m > 12 ||
      d < 1 || d > DaysInMonth(y, m))
    return beijing;
  const int minute = static_cast<int>(beijing % 10000 / 100 * 60 + beijing % 100);
  int ahead = BeijingAheadOf(exchange, date);
  // For Beijing 202401150900, minute 540 is less than 780, so it is still the 14th in New York,
  // and the 14th's offset is used: 540 - 780 = -240, which is 1200 on the day before, giving
  // 202401142000.
  if (minute < ahead) ahead = BeijingAheadOf(exchange, DateAfter(date, -1));
  int local = minute - ahead, day = 0;
  // Moves whole days until local is within 0..1439, counting the date shift.
  for (; local < 0; local += 1440) --day;
  for (; local >= 1440; local -= 1440) ++day;
  return static_cast<int64_t>(DateAfter(date, day)) * 10000 + local / 60 * 100 + local % 60;
}

int BeijingAheadOfNewYork(int32_t yyyymmdd) {
  const int y = yyyymmdd / 10000, m = yyyymmdd / 100 % 100, d = yyyymmdd % 100;
  if (yyyymmdd <= 0 || y < 1900 || y > 9999 || m < 1 || m > 12 || d < 1 || d > DaysInMonth(y, m))
    return 0;
  const int startMonth = y >= 2007 ? 3 : 4, endMonth = y >= 2007 ? 11 : 10;
  const int startDay = SundayOf(y, startMonth, y >= 2007 ? 2 : 1);
  const int endDay = SundayOf(y, endMonth, y >= 2007 ? 1 : 0);
  // Sessions fall on weekdays: a switch that happens early on a Sunday is whole for them.
  const int md = m * 100 + d;
  // For 2024, the Sundays are March 10 and November 3, so summer covers md 310 up to, but not
  // including, 1103.
  const bool summer = md >= startMonth * 100 + startDay && md < endMonth * 100 + endDay;
  return summer ? 12 * 60 : 13 * 60;
}

int NewYorkMinuteInBeijing(int minute, int32_t yyyymmdd) {
  const int ahead = BeijingAheadOfNewYork(yyyymmdd);
  if (ahead == 0) return -1;
  // % keeps the sign of a negative minute, so the result is moved back into 0..1439.
  const int m = (minute + ahead) % 1440;
  return m < 0 ? m + 1440 : m;
}
