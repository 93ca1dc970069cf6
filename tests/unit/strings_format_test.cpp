/*
 * Checks formatValue, which reads a value text as a number or a date and lays it out by a format
 * pattern, or returns the value unchanged when it cannot read it. Patterns cover digit
 * placeholders with grouping, scaling and rounding, up to three sections separated by ;,
 * scientific forms, date and time codes, text placeholders and named formats. The percent and
 * currency helpers, the date serial conversions and the date-text parser are checked alongside it,
 * with dates held as DateParts or as day serials counted from 1899/12/30.
 */
#include "library/strings_format.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

struct FormatCase {
    const char16_t* value;
    const char16_t* format;
    const char16_t* expected;
};

void expectFormats(const std::vector<FormatCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.value) + " | " + toUtf8(c.format));
        // Each case is traced by value and pattern, so a failing entry names itself.
        EXPECT_EQ(formatValue(c.value, c.format), c.expected);
    }
}

TEST(FormatValue, DigitPlaceholdersGroupingAndRounding) {
    // Rounding is half away from zero at the last digit shown: 2.5 gives 3, -2.5 gives -3, and
    // 1.005 gives 1.01 although 1.005 has no exact double. A comma just before the point or the
    // end divides by 1000 per comma, so 1234567 with #,##0, gives 1,235. A % multiplies by 100,
    // and quoted text or a backslash-escaped character is copied as it stands.
    expectFormats({
        {u"1234567.891", u"#,##0.00", u"1,234,567.89"},
        {u"1234567.891", u"0", u"1234568"},
        {u"5", u"000", u"005"},
        {u"5", u"0,000", u"0,005"},
        {u"12345", u"00", u"12345"},
        {u"0.5", u"#.##", u".5"},
        {u"0", u"#", u""},
        {u"0", u"0.0", u"0.0"},
        {u"1.5", u"0.##", u"1.5"},
        // A fraction of # places that all fall away takes the point with it.
        {u"1", u"0.##", u"1"},
        {u"5", u"0.", u"5."},
        {u"2.5", u"0", u"3"},
        {u"-2.5", u"0", u"-3"},
        {u"1.005", u"0.00", u"1.01"},
        {u"0.125", u"0.00", u"0.13"},
        {u"9.999", u"0.00", u"10.00"},
        {u"-1234.5", u"#,##0", u"-1,235"},
        // Rounded to zero: no minus.
        {u"-0.001", u"0.00", u"0.00"},
        {u"1234567", u"#,##0,", u"1,235"},
        {u"1234567890", u"0,,.0", u"1234.6"},
        {u"0.256", u"0.0%", u"25.6%"},
        {u"1234567", u"000-0000", u"123-4567"},
        {u"42", u"\"No.\"000", u"No.042"},
        {u"42", u"\\#0", u"#42"},
        {u"1.5", u".00", u"1.50"},
        {u"1e20", u"#,##0", u"100,000,000,000,000,000,000"},
        {u"１２３４", u"#,##0", u"1,234"},
        {u"1,234.5", u"0.0", u"1234.5"},
        {u"-1,234,567", u"0", u"-1234567"},
        // Commas that are no digit grouping: not a number, so unchanged.
        {u"1,2,3", u"0", u"1,2,3"},
        {u"1,2345", u"0", u"1,2345"},
    });
}

TEST(FormatValue, SectionsForNegativeAndZero) {
    // Sections are positive;negative;zero. The negative section prints the absolute value with its
    // own marks, an empty negative section falls back to the first with a minus, and with only two
    // sections a zero uses the first.
    expectFormats({
        {u"5", u"0;(0);ゼロ", u"5"},
        {u"-5", u"0;(0);ゼロ", u"(5)"},
        {u"0", u"0;(0);ゼロ", u"ゼロ"},
        {u"-5", u"0;;ゼロ", u"-5"},
        {u"0", u"0.0;-0.0", u"0.0"},
    });
}

TEST(FormatValue, ScientificForms) {
    // The mantissa keeps as many integer digits as the pattern has before the point, and the
    // exponent moves to match, so 12345 with 00.00E+00 gives 12.35E+03. E+ always prints a sign,
    // E- prints only a minus, and rounding can carry into the exponent, so 99999 becomes 1.00E+05.
    expectFormats({
        {u"12345", u"0.00E+00", u"1.23E+04"},
        {u"12345", u"00.00E+00", u"12.35E+03"},
        {u"0.00012345", u"0.00E-00", u"1.23E-04"},
        {u"12345", u"0.00E-00", u"1.23E04"},
        {u"-12345", u"0.0e+0", u"-1.2e+4"},
        {u"99999", u"0.00E+00", u"1.00E+05"},
        {u"0", u"0.00E+00", u"0.00E+00"},
    });
}

TEST(FormatValue, DateAndTimeCodes) {
    // n is the minute, and m is the month unless it follows an h or comes before an s. Many text
    // forms and plain serials read as dates: 38000.5 is 13 days after 37987, which is 2004/01/01,
    // at noon. The era codes give 令和1 for 2019/05/01 and S64 for 1989/01/07, and an impossible
    // date or an out-of-range serial leaves the value unchanged.
    expectFormats({
        {u"2004/01/05 13:07:09", u"yyyy/mm/dd hh:nn:ss", u"2004/01/05 13:07:09"},
        {u"2004/01/05 13:07:09", u"yyyy年m月d日 h時n分s秒", u"2004年1月5日 13時7分9秒"},
        {u"2004-1-5", u"yy/m/d", u"04/1/5"},
        {u"2004/01/05", u"YYYY-MM-DD", u"2004-01-05"},
        // m after h (or before s) is the minute.
        {u"2004/01/05 13:07:09", u"h:mm", u"13:07"},
        {u"2004/01/05 13:07:09", u"mm:ss", u"07:09"},
        {u"2004/01/05 13:07:09", u"hh:mm AM/PM", u"01:07 PM"},
        {u"2004/01/05 00:07:09", u"h:nn am/pm", u"12:07 am"},
        {u"2004/01/05 13:07:09", u"AMPM h:nn", u"午後 1:07"},
        {u"2004/01/05", u"aaaa aaa dddd ddd w", u"月曜日 月 Monday Mon 2"},
        {u"2004/01/05", u"mmmm mmm q y", u"January Jan 1 5"},
        // Weeks start on Sunday; 1 January 2004 was a Thursday.
        {u"2004/01/03", u"ww", u"1"},
        {u"2004/01/04", u"ww", u"2"},
        {u"2019/05/01", u"ggge年m月d日", u"令和1年5月1日"},
        {u"2019/04/30", u"gge年", u"平31年"},
        {u"1989/01/07", u"gee", u"S64"},
        {u"2004/01/05 13:07:09", u"c", u"2004/01/05 13:07:09"},
        {u"2004/01/05", u"c", u"2004/01/05"},
        {u"13:07:09", u"c", u"13:07:09"},
        {u"2004/01/05", u"dddddd", u"2004年1月5日"},
        {u"2004年1月5日", u"ddddd", u"2004/01/05"},
        {u"２００４／１／５", u"yyyy/mm/dd", u"2004/01/05"},
        {u"午後1:05", u"hh:nn", u"13:05"},
        {u"1:05 PM", u"hh:nn", u"13:05"},
        {u"13時5分", u"hh:nn:ss", u"13:05:00"},
        // A serial number is a date too.
        {u"38000.5", u"yyyy/mm/dd hh:nn", u"2004/01/14 12:00"},
        {u"0", u"yyyy/mm/dd", u"1899/12/30"},
        {u"2004/01/05", u"\"y:\"yyyy \\d", u"y:2004 d"},
        // Not a date: unchanged.
        {u"abc", u"yyyy/mm/dd", u"abc"},
        {u"2004/02/30", u"yyyy/mm/dd", u"2004/02/30"},
        {u"99999999", u"yyyy", u"99999999"},
    });
}

TEST(FormatValue, TextPlaceholders) {
    // @ places the value right-aligned and pads missing places with blanks, ! pads on the right
    // instead, and & drops missing places. Extra characters are never cut, < and > lower or raise
    // the case, and a second section is used for the empty text.
    expectFormats({
        {u"abc", u"@@@@@", u"  abc"},
        {u"abc", u"!@@@@@", u"abc  "},
        {u"abc", u"&&&&&", u"abc"},
        {u"abcdef", u"@@@", u"abcdef"},
        {u"09012345678", u"@@@-@@@@-@@@@", u"090-1234-5678"},
        {u"AbC", u"<@@@", u"abc"},
        {u"AbC", u">&&&", u"ABC"},
        {u"", u"@;(なし)", u"(なし)"},
        {u"123", u"(@@@@)", u"( 123)"},
    });
}

TEST(FormatValue, NamedFormatsAndFallbacks) {
    // Names match regardless of case, Currency rounds to whole yen, Yes/No and On/Off print No for
    // 0 and On for 2, and an empty pattern or a value that is not a number gives the value back
    // unchanged.
    expectFormats({
        {u"1234.5", u"General Number", u"1234.5"},
        {u"1234.5", u"Currency", u"\u00A51,235"},
        {u"1234.5", u"fixed", u"1234.50"},
        {u"1234.5", u"Standard", u"1,234.50"},
        {u"0.1234", u"Percent", u"12.34%"},
        {u"1234.5", u"Scientific", u"1.23E+03"},
        {u"0", u"Yes/No", u"No"},
        {u"2", u"On/Off", u"On"},
        {u"2004/01/05 13:07:09", u"Long Date", u"2004年1月5日"},
        {u"2004/01/05 13:07:09", u"Short Date", u"2004/01/05"},
        {u"2004/01/05 13:07:09", u"Long Time", u"13:07:09"},
        {u"2004/01/05 13:07:09", u"Short Time", u"13:07"},
        {u"2004/01/05 13:07:09", u"General Date", u"2004/01/05 13:07:09"},
        {u"abc", u"0.00", u"abc"},
        {u"", u"0.00", u""},
        {u"007", u"", u"007"},
    });
}

TEST(PercentAndCurrency, UseTheJapaneseConventions) {
    struct Case {
        const char16_t* value;
        const char16_t* percent;
        const char16_t* currency;
    };
    // Percent always shows two decimals with grouping; currency rounds to whole yen and puts the
    // minus before the yen sign, so 0.1234 gives ¥0.
    const Case cases[] = {
        {u"0.1234", u"12.34%", u"\u00A50"},
        {u"1234.5", u"123,450.00%", u"\u00A51,235"},
        {u"-1234.5", u"-123,450.00%", u"-\u00A51,235"},
        {u"0", u"0.00%", u"\u00A50"},
        {u"1000000", u"100,000,000.00%", u"\u00A51,000,000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.value));
        Text out;
        ASSERT_TRUE(formatPercent(c.value, out));
        EXPECT_EQ(out, c.percent);
        ASSERT_TRUE(formatCurrency(c.value, out));
        EXPECT_EQ(out, c.currency);
    }
    // Both helpers return false for text that is not a number, including the empty text.
    Text out;
    EXPECT_FALSE(formatPercent(u"abc", out));
    EXPECT_FALSE(formatCurrency(u"", out));
}

// 2004/02/29 18:00 is serial 38046.75: 37987 is 1 January, and 31 days of January plus 28 more
// reach the 29th, with 18 hours adding 0.75.
TEST(DateSerials, RoundTripAndRejectOutOfRange) {
    DateParts d;
    d.year = 2004;
    d.month = 2;
    d.day = 29;
    d.hour = 18;
    double serial = 0;
    ASSERT_TRUE(dateToSerial(d, serial));
    EXPECT_DOUBLE_EQ(serial, 38046.75);
    DateParts back;
    ASSERT_TRUE(serialToDate(serial, back));
    EXPECT_EQ(back.year, 2004);
    EXPECT_EQ(back.month, 2);
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.hour, 18);
    d.year = 2003; // no 29 February
    EXPECT_FALSE(dateToSerial(d, serial));
    // Serials far outside the date range fail in both directions.
    EXPECT_FALSE(serialToDate(3e6, back));
    EXPECT_FALSE(serialToDate(-1e6, back));
    // A negative serial keeps its fraction as time counted forward from the day's start, so -1.25
    // is 29 December 1899 at 06:00, not 18:00.
    ASSERT_TRUE(serialToDate(-1.25, back)); // the day before the base, 6 o'clock
    EXPECT_EQ(back.day, 29);
    EXPECT_EQ(back.hour, 6);
}

TEST(ParseDateText, AcceptsTheCommonFormsOnly) {
    struct Case {
        const char16_t* text;
        bool ok;
        int y, mo, d, h, mi, s;
    };
    // Surrounding blanks are trimmed, two-digit years 04 and 98 become 2004 and 1998, and a time
    // alone takes the base date 1899/12/30. 12 AM is hour 0 and 13 PM is refused, as is a bare
    // number.
    const Case cases[] = {
        {u"2004/1/2", true, 2004, 1, 2, 0, 0, 0},
        {u"04/01/02 3:04:05", true, 2004, 1, 2, 3, 4, 5},
        {u"98.12.31", true, 1998, 12, 31, 0, 0, 0},
        {u" 2004年12月1日 午前9時 ", true, 2004, 12, 1, 9, 0, 0},
        {u"12:00 AM", true, 1899, 12, 30, 0, 0, 0},
        {u"2004/13/01", false, 0, 0, 0, 0, 0, 0},
        {u"25:00", false, 0, 0, 0, 0, 0, 0},
        {u"13:00 PM", false, 0, 0, 0, 0, 0, 0},
        {u"2004/1/2x", false, 0, 0, 0, 0, 0, 0},
        {u"2004/1-2", false, 0, 0, 0, 0, 0, 0},
        {u"12", false, 0, 0, 0, 0, 0, 0},
        {u"", false, 0, 0, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        DateParts d;
        ASSERT_EQ(parseDateText(c.text, d), c.ok);
        if (!c.ok) continue;
        EXPECT_EQ(d.year, c.y);
        EXPECT_EQ(d.month, c.mo);
        EXPECT_EQ(d.day, c.d);
        EXPECT_EQ(d.hour, c.h);
        EXPECT_EQ(d.minute, c.mi);
        EXPECT_EQ(d.second, c.s);
    }
}

} // namespace
} // namespace tavomi
