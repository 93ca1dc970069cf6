/*
 * Checks the text helpers: the numeric test and conversion, number formatting, rounding to 15
 * places, Latin case folding and UTF-8 conversion in both directions. Each test feeds a table of
 * inputs to one helper and labels failures with SCOPED_TRACE.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

TEST(IsNumeric, AcceptsWholeNumbersOnly) {
    struct Case {
        const char16_t* text;
        bool expected;
    };
    // Surrounding blanks, a sign, a decimal point and an exponent are accepted. Full-width digits,
    // inner blanks, a second sign or point, and an exponent with no digits before it are rejected.
    const Case cases[] = {
        {u"0", true},    {u"123", true},    {u"007", true},    {u"-3.5", true}, {u"+3", true},
        {u" 12 ", true}, {u"1e3", true},    {u"1.5E-3", true}, {u"", false},    {u" ", false},
        {u"abc", false}, {u"12abc", false}, {u"１２", false},  {u"1 2", false}, {u"--1", false},
        {u"-", false},   {u"1.2.3", false}, {u"e3", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(isNumeric(c.text), c.expected);
    }
}

TEST(NumericValue, NarrowsAndTakesTheLeadingNumber) {
    struct Case {
        const char16_t* text;
        double expected;
    };
    // Unlike isNumeric, the value narrows full-width digits, sign and point first (３．５円 gives
    // 3.5). It then reads only the leading number and gives 0 when there is none.
    const Case cases[] = {
        {u"12", 12},   {u"-3.5", -3.5}, {u" 4 ", 4},        {u"1e3", 1000}, {u"１２", 12},
        {u"－２", -2}, {u"12abc", 12},  {u"３．５円", 3.5}, {u"abc", 0},    {u"", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_DOUBLE_EQ(numericValue(c.text), c.expected);
    }
}

TEST(FormatNumber, WritesTheGeneralNumberFormat) {
    struct Case {
        double value;
        const char16_t* expected;
    };
    // At most 15 significant digits are written, so 1/3 prints 0.333333333333333 and 0.1+0.2
    // prints 0.3. From 1e15 up and below 0.0001 the exponent form is used, with a sign and at
    // least two digits, and -0 prints as 0.
    const Case cases[] = {
        {0, u"0"},
        {-0.0, u"0"},
        {7, u"7"},
        {-2, u"-2"},
        {1.5, u"1.5"},
        {1000, u"1000"},
        {1.0 / 3, u"0.333333333333333"},
        {2.0 / 3, u"0.666666666666667"},
        {0.1 + 0.2, u"0.3"},
        {123456789012345, u"123456789012345"},
        {1e15, u"1E+15"},
        {1e20, u"1E+20"},
        {-2.5e100, u"-2.5E+100"},
        {0.0001, u"0.0001"},
        {0.00001, u"1E-05"},
        {1.5e-7, u"1.5E-07"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(formatNumber(c.value), c.expected);
    }
}

TEST(RoundTo15, RoundsToFifteenDecimalPlaces) {
    struct Case {
        double value;
        double expected;
    };
    // 1e-16 gives 0 because its first nonzero digit lies past the fifteenth decimal place.
    const Case cases[] = {
        {0.1 + 0.2, 0.3}, {1.0 / 3, 0.333333333333333}, {-1.0 / 3, -0.333333333333333}, {1e-16, 0},
        {2.5, 2.5},       {1234.5678, 1234.5678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(roundTo15(c.value), c.expected);
    }
}

// Full-width capitals fold to full-width lowercase, not to ASCII, so equalsFolded keeps ＡＢ and AB
// apart. Digits and the characters @ [ ] pass through unchanged.
TEST(FoldLatinCase, FoldsHalfAndFullWidthLettersOnly) {
    EXPECT_EQ(foldLatinCase(u"ABCxyz"), u"abcxyz");
    EXPECT_EQ(foldLatinCase(u"ＡＢＣｘ"), u"ａｂｃｘ");
    EXPECT_EQ(foldLatinCase(u"表示Ａ1@[Z]"), u"表示ａ1@[z]");
    EXPECT_TRUE(equalsFolded(u"KEXのバージョン", u"kexのバージョン"));
    EXPECT_FALSE(equalsFolded(u"ＡＢ", u"AB"));
}

TEST(Utf8, DecodesToUtf16) {
    struct Case {
        std::string bytes;
        Text expected;
    };
    // A four-byte sequence becomes a surrogate pair, and each byte that cannot start or continue a
    // sequence becomes one U+FFFD.
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xE8\xA1\xA8\xE7\xA4\xBA", u"表示"},
        {"\xF0\x9F\x98\x80", u"\xD83D\xDE00"}, // outside the BMP: a surrogate pair
        {"a\xFFz", u"a\xFFFDz"},
        {"\x80", u"\xFFFD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(fromUtf8(c.bytes), c.expected);
    }
}

TEST(Utf8, EncodesFromUtf16) {
    struct Case {
        Text text;
        std::string expected;
    };
    // A lone or misordered surrogate becomes one replacement character for each code unit.
    const Case cases[] = {
        {u"表示", "\xE8\xA1\xA8\xE7\xA4\xBA"},
        {u"\xD83D\xDE00", "\xF0\x9F\x98\x80"},
        {u"\xD800", "\xEF\xBF\xBD"},                   // a lone high surrogate
        {u"\xDE00z", "\xEF\xBF\xBDz"},                 // a lone low surrogate
        {u"\xDE00\xD83D", "\xEF\xBF\xBD\xEF\xBF\xBD"}, // a pair in the wrong order
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toUtf8(c.text), c.expected);
    }
    // A round trip on mixed text checks that valid input comes back unchanged through both
    // directions.
    const Text mixed = u"a表\xD83D\xDE00～";
    EXPECT_EQ(fromUtf8(toUtf8(mixed)), mixed);
}

TEST(Utf8, TellsValidFromInvalid) {
    EXPECT_TRUE(isValidUtf8("\xE8\xA1\xA8\xE7\xA4\xBA"));
    EXPECT_TRUE(isValidUtf8("\xEF\xBF\xBD")); // a replacement character written in the text
    // Bytes that do not form UTF-8 are rejected, and so is a multi-byte sequence cut short.
    EXPECT_FALSE(isValidUtf8("\x95\x5C\x8E\xA6"));
    EXPECT_FALSE(isValidUtf8("\xE8\xA1"));
}

} // namespace
} // namespace tavomi
