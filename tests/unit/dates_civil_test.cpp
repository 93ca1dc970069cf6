/*
 * Tests the civil calendar, where a day number counts from 1899/12/30 as day 0 and a DateTime
 * pairs a day number with seconds into that day. daysFromCivil and civilFromDays convert between
 * dates and day numbers, and dateSerial and timeSerial normalise out-of-range parts. parseDateTime
 * reads text against a given current year and reports whether a date, a time or both were present.
 * add moves a DateTime by an interval and fails outside the supported years, while diff counts the
 * interval boundaries between two DateTimes. The formatters are used to compare results as text.
 */
#include "library/dates_civil.h"

#include <gtest/gtest.h>

namespace tavomi::civil {
namespace {

// Builds a DateTime from a civil date and clock time; for example, at(2004, 1, 2, 9, 5, 7) is
// {daysFromCivil(2004, 1, 2), 32707}.
DateTime at(int64_t y, int m, int d, int h = 0, int mi = 0, int s = 0) {
    return {daysFromCivil(y, m, d), h * 3600 + mi * 60 + s};
}

// Walks every day from 1/1 of kMinYear to 31/12 of kMaxYear. Each day must be the calendar
// successor of the one before and must map back to its own number, so a skipped or repeated day
// anywhere in the range fails.
TEST(CivilDays, RoundTripsEveryDayOfTheSupportedYears) {
    int64_t first = daysFromCivil(kMinYear, 1, 1);
    int64_t last = daysFromCivil(kMaxYear, 12, 31);
    Ymd prev = civilFromDays(first);
    EXPECT_EQ(prev.year, kMinYear);
    EXPECT_EQ(prev.month, 1);
    EXPECT_EQ(prev.day, 1);
    for (int64_t d = first + 1; d <= last; ++d) {
        Ymd cur = civilFromDays(d);
        // Each day follows the previous one: next day of the month, or the 1st after the last.
        bool nextDay = cur.year == prev.year && cur.month == prev.month && cur.day == prev.day + 1;
        // A month may only change right after its last day, and a year only from December to
        // January.
        bool nextMonth = cur.day == 1 && prev.day == daysInMonth(prev.year, prev.month) &&
                         ((cur.year == prev.year && cur.month == prev.month + 1) ||
                          (cur.year == prev.year + 1 && cur.month == 1 && prev.month == 12));
        ASSERT_TRUE(nextDay || nextMonth) << d;
        ASSERT_EQ(daysFromCivil(cur.year, cur.month, cur.day), d);
        prev = cur;
    }
    // The walk must end in kMaxYear, which with the start check pins both ends of the range.
    EXPECT_EQ(prev.year, kMaxYear);
}

// Day 0 is 1899/12/30. 1900 is not a leap year, as a century year not divisible by 400, but 2000
// is. weekday counts from 1 for Sunday to 7 for Saturday, so 1899/12/30, a Saturday, gives 7.
// weekdayName gives an empty text for 0.
TEST(CivilDays, KnownDaysAndWeekdays) {
    EXPECT_EQ(daysFromCivil(1899, 12, 30), 0);
    EXPECT_EQ(daysFromCivil(2004, 1, 1), 37987);
    EXPECT_EQ(daysInMonth(2004, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    struct Case {
        DateTime t;
        int weekday;
    };
    const Case cases[] = {
        {at(2004, 1, 1), 5}, {at(1899, 12, 30), 7}, {at(1899, 12, 31), 1}, {at(2000, 1, 1), 7},
        {at(100, 1, 1), 6},  {at(9999, 12, 31), 6}, {at(2024, 2, 29), 5},  {at(1970, 1, 1), 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(formatDate(c.t)));
        EXPECT_EQ(weekday(c.t), c.weekday);
    }
    EXPECT_EQ(weekdayName(1), u"日曜日");
    EXPECT_EQ(weekdayName(7), u"土曜日");
    EXPECT_EQ(weekdayName(0), u"");
}

// dateSerial carries extra months into years, treats day 0 as the last day of the previous month,
// and moves negative days backwards. For example, 2004/1/-30 becomes 2003/12/31 minus 30 days,
// which is 2003/12/01. Years 0–29 become 20xx and 30–99 become 19xx, and any result outside years
// 100–9999 gives no date. That is why 100/0/1, which steps back to December of year 99, fails.
TEST(DateSerial, RollsOverAndWidensTwoDigitYears) {
    struct Case {
        int64_t y, m, d;
        const char16_t* expected; // empty: no date
    };
    const Case cases[] = {
        {2004, 13, 1, u"2005/01/01"},
        {2004, 2, 30, u"2004/03/01"},
        {2004, 3, 0, u"2004/02/29"},
        {2003, 3, 0, u"2003/02/28"},
        {2004, 0, 1, u"2003/12/01"},
        {2004, -1, 1, u"2003/11/01"},
        {2004, 1, -30, u"2003/12/01"},
        {2004, 1, 366, u"2004/12/31"},
        {2004, 25, 1, u"2006/01/01"},
        {4, 1, 2, u"2004/01/02"},
        {29, 1, 1, u"2029/01/01"},
        {30, 1, 1, u"1930/01/01"},
        {99, 12, 31, u"1999/12/31"},
        {100, 1, 1, u"0100/01/01"},
        {9999, 12, 31, u"9999/12/31"},
        {9999, 12, 32, u""},
        {10000, 1, 1, u""},
        {100, 0, 1, u""},
        {-1, 1, 1, u""},
        {32767, 32767, 32767, u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.y << "/" << c.m << "/" << c.d);
        auto r = dateSerial(c.y, c.m, c.d);
        EXPECT_EQ(r ? formatDate(*r) : Text(), c.expected);
    }
}

// timeSerial reduces the total to one day and wraps negatives from midnight. For example, 32767
// hours mod 24 is 7, and INT32_MAX minutes mod 1440 is 127, giving 2:07. The last case is −8 hours
// plus −128 minutes, which wraps to 13:52 and shows that no overflow occurs.
TEST(TimeSerial, CarriesAndWrapsAroundTheDay) {
    struct Case {
        int64_t h, m, s;
        const char16_t* expected;
    };
    const Case cases[] = {
        {0, 0, 3725, u"1:02:05"},       {25, 0, 0, u"1:00:00"},
        {0, 0, 0, u"0:00:00"},          {23, 59, 59, u"23:59:59"},
        {0, 0, -1, u"23:59:59"},        {0, -1, 0, u"23:59:00"},
        {-1, 0, 0, u"23:00:00"},        {0, 90, 0, u"1:30:00"},
        {12, 0, 86400, u"12:00:00"},    {32767, 0, 0, u"7:00:00"},
        {0, 2147483647, 0, u"2:07:00"}, {-32768, -2147483647 - 1, 0, u"13:52:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.h << ":" << c.m << ":" << c.s);
        EXPECT_EQ(formatTime(timeSerial(c.h, c.m, c.s)), c.expected);
    }
}

// Here the time is left out when it is midnight, and the date is left out for day 0; formatFull
// always writes both, and the hour has no leading zero.
TEST(FormatGeneral, ShowsOnlyThePartsThatCarryInformation) {
    EXPECT_EQ(formatGeneral(at(2004, 1, 2)), u"2004/01/02");
    EXPECT_EQ(formatGeneral(at(2004, 1, 2, 9, 5, 7)), u"2004/01/02 9:05:07");
    EXPECT_EQ(formatGeneral(DateTime{0, 3600}), u"1:00:00");
    EXPECT_EQ(formatFull(at(2004, 1, 2)), u"2004/01/02 0:00:00");
}

// Parsing is done with 2010 as the current year. It accepts "/", "-", "." and full-width
// separators, and a two-digit year is widened. A missing day becomes 1, and a missing year becomes
// 2010. Era years are converted, so 平成16 is 2004 and 令和元年 is 2019. A time alone lands on day 0,
// and 午前 12 or 12 AM means hour 0. Impossible dates and times, four-digit years below 100, bare
// numbers and trailing text all give nothing.
TEST(ParseDateTime, ReadsTheDateAndTimeForms) {
    struct Case {
        const char16_t* text;
        const char16_t* expected; // formatFull of the result; empty: not a date or time
        bool hasDate, hasTime;
    };
    const Case cases[] = {
        {u"2004/01/02", u"2004/01/02 0:00:00", true, false},
        {u"2004/1/2", u"2004/01/02 0:00:00", true, false},
        {u"2004-1-2", u"2004/01/02 0:00:00", true, false},
        {u"2004.1.2", u"2004/01/02 0:00:00", true, false},
        {u" 2004/1/2 ", u"2004/01/02 0:00:00", true, false},
        {u"２００４／１／２", u"2004/01/02 0:00:00", true, false},
        {u"04/1/2", u"2004/01/02 0:00:00", true, false},
        {u"99/12/31", u"1999/12/31 0:00:00", true, false},
        {u"2004/3", u"2004/03/01 0:00:00", true, false},
        {u"1/2", u"2010/01/02 0:00:00", true, false}, // the current year is 2010 here
        {u"2004年1月2日", u"2004/01/02 0:00:00", true, false},
        {u"2004年1月", u"2004/01/01 0:00:00", true, false},
        {u"1月2日", u"2010/01/02 0:00:00", true, false},
        {u"平成16年1月2日", u"2004/01/02 0:00:00", true, false},
        {u"令和元年5月1日", u"2019/05/01 0:00:00", true, false},
        {u"昭和64年1月7日", u"1989/01/07 0:00:00", true, false},
        {u"10:05", u"1899/12/30 10:05:00", false, true},
        {u"1:02:05", u"1899/12/30 1:02:05", false, true},
        {u"１０：０５：３０", u"1899/12/30 10:05:30", false, true},
        {u"10時5分30秒", u"1899/12/30 10:05:30", false, true},
        {u"10時5分", u"1899/12/30 10:05:00", false, true},
        {u"10時", u"1899/12/30 10:00:00", false, true},
        {u"午後3:00", u"1899/12/30 15:00:00", false, true},
        {u"午前 12:30", u"1899/12/30 0:30:00", false, true},
        {u"3:00 PM", u"1899/12/30 15:00:00", false, true},
        {u"12:00 pm", u"1899/12/30 12:00:00", false, true},
        {u"2004/01/02 10:05:00", u"2004/01/02 10:05:00", true, true},
        {u"2004/1/2  23:59:59", u"2004/01/02 23:59:59", true, true},
        {u"2004年1月2日10時30分", u"2004/01/02 10:30:00", true, true},
        {u"2004/02/30", u"", false, false},
        {u"2003/2/29", u"", false, false},
        {u"2004/13/1", u"", false, false},
        {u"2004/0/1", u"", false, false},
        {u"0099/1/1", u"", false, false},
        {u"10000/1/1", u"", false, false},
        {u"24:00:00", u"", false, false},
        {u"10:60", u"", false, false},
        {u"13:00 PM", u"", false, false},
        {u"1.5", u"", false, false},
        {u"1-5", u"", false, false},
        {u"38000", u"", false, false},
        {u"", u"", false, false},
        {u"abc", u"", false, false},
        {u"2004/1/2 x", u"", false, false},
        {u"2004/1/2/3", u"", false, false},
        {u"2004/1/", u"", false, false},
        {u"平成年1月2日", u"", false, false},
        {u"99999999999999999999/1/1", u"", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        auto p = parseDateTime(c.text, 2010);
        EXPECT_EQ(p ? formatFull(p->value) : Text(), c.expected);
        if (p) {
            EXPECT_EQ(p->hasDate, c.hasDate);
            EXPECT_EQ(p->hasTime, c.hasTime);
        }
    }
}

// Kanji unit words and short codes both map to an Interval; 年度 is not a unit, and "n" is minutes.
TEST(Intervals, WordsAndCodes) {
    EXPECT_EQ(intervalFromWord(u"年"), Interval::Year);
    EXPECT_EQ(intervalFromWord(u"週"), Interval::Week);
    EXPECT_EQ(intervalFromWord(u"年度"), std::nullopt);
    EXPECT_EQ(intervalFromCode(u"YYYY"), Interval::Year);
    EXPECT_EQ(intervalFromCode(u"q"), Interval::Quarter);
    EXPECT_EQ(intervalFromCode(u"n"), Interval::Minute);
    EXPECT_EQ(intervalFromCode(u"ww"), Interval::Week);
    EXPECT_EQ(intervalFromCode(u"x"), std::nullopt);
}

// Month-based units clamp the day to the end of the target month. For example, 2004/11/30 plus one
// quarter is February 2005, clamped to 2005/02/28. Time units carry over into days. Results
// outside the supported years, or amounts too large for the range, give nothing, while a result on
// day 0 shows only its time.
TEST(AddInterval, ClampsMonthEndsAndCarriesTimes) {
    struct Case {
        Interval unit;
        int64_t amount;
        DateTime from;
        const char16_t* expected; // formatGeneral; empty: out of range
    };
    const Case cases[] = {
        {Interval::Month, 1, at(2004, 1, 31), u"2004/02/29"},
        {Interval::Month, 1, at(2003, 1, 31), u"2003/02/28"},
        {Interval::Month, -1, at(2004, 3, 31), u"2004/02/29"},
        {Interval::Month, 12, at(2004, 5, 15), u"2005/05/15"},
        {Interval::Month, -13, at(2004, 1, 15), u"2002/12/15"},
        {Interval::Year, 1, at(2004, 2, 29), u"2005/02/28"},
        {Interval::Year, 4, at(2004, 2, 29), u"2008/02/29"},
        {Interval::Quarter, 1, at(2004, 11, 30), u"2005/02/28"},
        {Interval::Day, 1, at(2004, 2, 28), u"2004/02/29"},
        {Interval::Day, -1, at(2004, 1, 1), u"2003/12/31"},
        {Interval::Day, 366, at(2004, 1, 1), u"2005/01/01"},
        {Interval::Week, 2, at(2004, 12, 25), u"2005/01/08"},
        {Interval::Hour, 1, at(2004, 1, 1), u"2004/01/01 1:00:00"},
        {Interval::Hour, -1, at(2004, 1, 1), u"2003/12/31 23:00:00"},
        {Interval::Minute, 90, at(2004, 1, 1, 23), u"2004/01/02 0:30:00"},
        {Interval::Second, 86400, at(2004, 1, 1, 12), u"2004/01/02 12:00:00"},
        {Interval::Second, -1, at(2004, 1, 1), u"2003/12/31 23:59:59"},
        {Interval::Hour, 2, DateTime{0, 36000}, u"12:00:00"},
        {Interval::Day, 1, at(9999, 12, 31), u""},
        {Interval::Year, -1, at(100, 6, 1), u""},
        {Interval::Second, 1000000000000LL, at(2004, 1, 1), u""},
        {Interval::Second, 1000000000001LL, at(2004, 1, 1), u""},
        {Interval::Week, -1000000000000LL, at(2004, 1, 1), u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << static_cast<int>(c.unit) << " " << c.amount << " "
                                          << toUtf8(formatFull(c.from)));
        auto r = add(c.unit, c.amount, c.from);
        EXPECT_EQ(r ? formatGeneral(*r) : Text(), c.expected);
    }
}

// diff counts boundaries crossed, not whole units elapsed, so 23:00 to 01:00 the next day is 1 day
// and 12/31 to 1/1 is 1 year. The sign is negative when b comes before a. Week counts Sunday
// boundaries, while Weekday counts whole seven-day steps, so 13 days gives 1 either way. The 1800
// case checks the hour boundary on a negative day number.
TEST(DiffInterval, CountsBoundariesCrossed) {
    struct Case {
        Interval unit;
        DateTime a, b;
        int64_t expected;
    };
    const Case cases[] = {
        {Interval::Day, at(2004, 1, 1), at(2004, 3, 1), 60},
        {Interval::Day, at(2004, 3, 1), at(2004, 1, 1), -60},
        {Interval::Day, at(2004, 1, 1, 23), at(2004, 1, 2, 1), 1},
        {Interval::Year, at(2004, 12, 31), at(2005, 1, 1), 1},
        {Interval::Year, at(2004, 1, 1), at(2004, 12, 31), 0},
        {Interval::Month, at(2004, 1, 31), at(2004, 2, 1), 1},
        {Interval::Month, at(2004, 3, 1), at(2003, 12, 31), -3},
        {Interval::Quarter, at(2004, 3, 31), at(2004, 4, 1), 1},
        {Interval::Hour, at(2004, 1, 1, 0, 59), at(2004, 1, 1, 1, 0), 1},
        {Interval::Hour, at(2004, 1, 2), at(2004, 1, 1), -24},
        {Interval::Minute, at(2004, 1, 1, 0, 0, 59), at(2004, 1, 1, 0, 1, 0), 1},
        {Interval::Second, at(2004, 1, 1), at(2004, 1, 2), 86400},
        // 2004/01/03 is a Saturday, 2004/01/04 a Sunday.
        {Interval::Week, at(2004, 1, 3), at(2004, 1, 4), 1},
        {Interval::Week, at(2004, 1, 4), at(2004, 1, 10), 0},
        {Interval::Week, at(2004, 1, 10), at(2004, 1, 3), -1},
        {Interval::Weekday, at(2004, 1, 3), at(2004, 1, 16), 1},
        {Interval::Weekday, at(2004, 1, 16), at(2004, 1, 3), -1},
        {Interval::Hour, at(1800, 1, 1, 0, 30), at(1800, 1, 1, 1, 0), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message()
                     << static_cast<int>(c.unit) << " " << toUtf8(formatFull(c.a)) << " "
                     << toUtf8(formatFull(c.b)));
        EXPECT_EQ(diff(c.unit, c.a, c.b), c.expected);
    }
}

} // namespace
} // namespace tavomi::civil
