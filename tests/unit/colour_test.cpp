/*
 * Tests how colour values are read from text, written back as text and split into parts.
 * colourFromText accepts palette numbers 0–15, system-colour numbers 16–22, Japanese names with an
 * optional colour suffix, "&h" hexadecimal and "#" decimal, and returns 0 for anything it cannot
 * read. A value keeps red in its low byte, and a set top bit marks a system colour. colourToText
 * writes one canonical "&h" form that the reader accepts again, and the system-colour helpers
 * convert between numbers 16–22 and their values in both directions.
 */
#include "library/colour.h"

#include <gtest/gtest.h>

#include <vector>

namespace tavomi {
namespace {

// Packs red into bits 0–7, green into 8–15 and blue into 16–23, so rgb(0x12, 0x34, 0x56) is
// 0x563412.
constexpr uint32_t rgb(uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 8 | blue << 16;
}

// One input text paired with the value colourFromText should give for it.
struct ReadCase {
    const char16_t* text;
    uint32_t expected;
};

// Puts the text in the trace as UTF-8, so a failing case is named by its input rather than by its
// position in the list.
void expectReads(const std::vector<ReadCase>& cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(colourFromText(c.text), c.expected);
    }
}

// One palette entry with its number, kanji name, kana reading and expected value; both the reading
// test and the round-trip test use it.
struct PaletteRow {
    const char16_t* number;
    const char16_t* name;
    const char16_t* kana;
    uint32_t colour;
};

// The 16 palette entries in number order; entry 7 is the light grey C0C0C0 and entry 8 the darker
// 808080.
const PaletteRow kPaletteRows[] = {
    {u"0", u"黒", u"くろ", rgb(0x00, 0x00, 0x00)},
    {u"1", u"紺", u"こん", rgb(0x00, 0x00, 0x80)},
    {u"2", u"緑", u"みどり", rgb(0x00, 0x80, 0x00)},
    {u"3", u"深い水", u"ふかいみず", rgb(0x00, 0x80, 0x80)},
    {u"4", u"茶", u"ちゃ", rgb(0x80, 0x00, 0x00)},
    {u"5", u"紫", u"むらさき", rgb(0x80, 0x00, 0x80)},
    {u"6", u"深い黄", u"ふかいき", rgb(0x80, 0x80, 0x00)},
    {u"7", u"ネズミ", u"ねずみ", rgb(0xC0, 0xC0, 0xC0)},
    {u"8", u"灰", u"はい", rgb(0x80, 0x80, 0x80)},
    {u"9", u"青", u"あお", rgb(0x00, 0x00, 0xFF)},
    {u"10", u"黄緑", u"きみどり", rgb(0x00, 0xFF, 0x00)},
    {u"11", u"水", u"みず", rgb(0x00, 0xFF, 0xFF)},
    {u"12", u"赤", u"あか", rgb(0xFF, 0x00, 0x00)},
    {u"13", u"ピンク", u"さくら", rgb(0xFF, 0x00, 0xFF)},
    {u"14", u"黄", u"き", rgb(0xFF, 0xFF, 0x00)},
    {u"15", u"白", u"しろ", rgb(0xFF, 0xFF, 0xFF)},
};

// Every row must read from six spellings: its number, its name, its kana, the name plus 色, and the
// kana plus いろ or 色.
TEST(ColourFromText, PaletteByNumberNameAndSuffixedName) {
    for (const auto& row : kPaletteRows) {
        // The suffixed spellings are temporaries whose c_str() pointers stay valid until the end
        // of the full expression below, which includes the expectReads call.
        const Text name = row.name, kana = row.kana;
        expectReads({
            {row.number, row.colour},
            {row.name, row.colour},
            {row.kana, row.colour},
            {(name + u"色").c_str(), row.colour},
            {(kana + u"いろ").c_str(), row.colour},
            {(kana + u"色").c_str(), row.colour},
        });
    }
}

// System colours 16–22 read by number, by one or more names, and by the raw value in "&h" or "#"
// form; 2147483663 is 0x8000000F in decimal.
TEST(ColourFromText, SystemColoursByNumberAndName) {
    // The values pinned here are the ones programs write out in full.
    expectReads({
        {u"16", 0x8000000Fu},
        {u"17", 0x80000008u},
        {u"18", 0x80000001u},
        {u"19", 0x80000018u},
        {u"20", 0x80000002u},
        {u"21", 0x80000003u},
        {u"22", 0x8000000Du},
        {u"標準", 0x8000000Fu},
        {u"標準のウィンドウ色", 0x8000000Fu},
        {u"標準色", 0x8000000Fu},
        {u"標準の文字の色", 0x80000008u},
        {u"デスクトップの色", 0x80000001u},
        {u"チップヘルプの色", 0x80000018u},
        {u"アクティブウィンドウの色", 0x80000002u},
        {u"非アクティブウィンドウの色", 0x80000003u},
        {u"選択の色", 0x8000000Du},
        {u"&h8000000F", 0x8000000Fu},
        {u"#2147483663", 0x8000000Fu},
    });
    // The number, its value and its index must agree across all three helpers, so each mapping is
    // the inverse of the other.
    for (int number = 16; number <= 22; ++number) {
        SCOPED_TRACE(number);
        uint32_t colour = colourFromText(formatNumber(number));
        EXPECT_TRUE(isSystemColour(colour));
        EXPECT_EQ(systemColourIndex(colour), number);
        EXPECT_EQ(systemColour(number), colour);
    }
}

// Shades outside the palette read to fixed values and take the same suffixes as palette names.
TEST(ColourFromText, NamedShadesReadTheirHexValue) {
    expectReads({
        {u"肌", rgb(0xFF, 0xD8, 0xB5)},
        {u"オレンジ", rgb(0xFF, 0x80, 0x00)},
        {u"森", rgb(0x00, 0x80, 0x40)},
        {u"ライム", rgb(0xD7, 0xFF, 0x44)},
        {u"青りんご", rgb(0xA2, 0xF0, 0x7C)},
        {u"マリンブルー", rgb(0x00, 0x68, 0x8E)},
        {u"若葉", rgb(0x9A, 0xE8, 0x00)},
        {u"オレンジ色", rgb(0xFF, 0x80, 0x00)},
        {u"肌いろ", rgb(0xFF, 0xD8, 0xB5)},
    });
}

// A name must be the whole text with at most one suffix; unlike a bare number, it is not trimmed,
// so " 赤" gives 0 while " 12 " reads as red.
TEST(ColourFromText, NamesNeedTheExactSpelling) {
    expectReads({
        {u"赤色色", 0},
        {u"あかいろいろ", 0},
        {u"色", 0},
        {u"いろ", 0},
        {u"赤 ", 0},
        {u" 赤", 0},
        {u"アカ", 0},
        {u"みどりのいろ", 0},
    });
}

// Six digits after &h or &H are read in red, green, blue order, in either case. A ten-character
// text is read as the raw value instead. Other lengths of at least nine read only the six digits
// after "&h", and shorter ones give 0. A non-hex character in the part that is read, a sign, or a
// full-width "&h" also give 0.
TEST(ColourFromText, HexadecimalForms) {
    expectReads({
        {u"&hFF0000", rgb(255, 0, 0)},
        {u"&H00ff00", rgb(0, 255, 0)},
        {u"&h0000FF", rgb(0, 0, 255)},
        {u"&h123456", rgb(0x12, 0x34, 0x56)},
        // Ten characters: the value as it stands, blue in the high byte.
        {u"&h00FF8040", rgb(0x40, 0x80, 0xFF)},
        {u"&HFFFFFFFF", 0xFFFFFFFFu},
        // Other lengths read characters 3-8 only.
        {u"&hFF00001", rgb(255, 0, 0)},
        {u"&hFF0000FFFF", rgb(255, 0, 0)},
        {u"&h1", 0},
        {u"&h", 0},
        {u"&", 0},
        {u"&hFF00", 0},
        {u"&hFF000", 0},
        {u"&hGG0000", 0},
        {u"&hFF00G0", 0},
        {u"&h+F0000", 0},
        {u"&h0000000G", 0},
        {u"&x123456", 0},
        {u"＆ｈFF0000", 0},
    });
}

// After "#" only plain ASCII digits are read, across the whole unsigned 32-bit range. 4294967296
// overflows and reads as 0, and #255 is red because red sits in the low byte.
TEST(ColourFromText, DecimalAfterHash) {
    expectReads({
        {u"#255", rgb(255, 0, 0)},
        {u"#65280", rgb(0, 255, 0)},
        {u"#16711680", rgb(0, 0, 255)},
        {u"#0", 0},
        {u"#4294967295", 0xFFFFFFFFu},
        {u"#4294967296", 0},
        {u"#", 0},
        {u"#abc", 0},
        {u"#-1", 0},
        {u"#1.5", 0},
        {u"#１２", 0},
    });
}

// A bare number outside 0–22 gives black. A number with surrounding spaces or a zero fraction
// still counts, so " 12 " and "12.0" both read as palette 12, red.
TEST(ColourFromText, OtherNumbersAndGarbageAreBlack) {
    expectReads({
        {u"23", 0},
        {u"100", 0},
        {u"-1", 0},
        {u"12.5", 0},
        {u"12.0", rgb(255, 0, 0)},
        {u" 12 ", rgb(255, 0, 0)},
        // Full-width digits are not the number syntax, as everywhere else in the library.
        {u"１２", 0},
        {u"", 0},
        {u"garbage", 0},
        {u"12abc", 0},
        {u"1e999", 0},
    });
}

// A plain colour is cut to its low 24 bits and written as six upper-case digits in red, green,
// blue order. For example, 0x12345678 keeps 0x345678, which is red 78, green 56 and blue 34,
// giving &h785634. A value with the top bit set is written as all eight raw digits.
TEST(ColourToText, SixDigitsRedGreenBlueOrEightForSystemColours) {
    struct Case {
        uint32_t colour;
        const char16_t* expected;
    };
    const Case cases[] = {
        {rgb(255, 0, 0), u"&hFF0000"},
        {rgb(0x0A, 0xBC, 0xDE), u"&h0ABCDE"},
        {0, u"&h000000"},
        // Bits above blue are not part of a plain colour.
        {0x12345678u, u"&h785634"},
        {0x8000000Fu, u"&h8000000F"},
        {0xFFFFFFFFu, u"&hFFFFFFFF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.colour);
        EXPECT_EQ(colourToText(c.colour), c.expected);
    }
}

TEST(ColourToText, RoundTripsThroughTheReader) {
    const char16_t* texts[] = {u"&hFF0000",   u"&h0ABCDE",   u"&h000000",  u"&hFFFFFF",
                               u"&h8000000F", u"&h8000000D", u"&h80000018"};
    for (const char16_t* text : texts) {
        SCOPED_TRACE(toUtf8(text));
        EXPECT_EQ(colourToText(colourFromText(text)), text);
    }
    // Other spellings come back in the one written form.
    EXPECT_EQ(colourToText(colourFromText(u"&habcdef")), u"&hABCDEF");
    EXPECT_EQ(colourToText(colourFromText(u"赤色")), u"&hFF0000");
    EXPECT_EQ(colourToText(colourFromText(u"#255")), u"&hFF0000");
    EXPECT_EQ(colourToText(colourFromText(u"ライム")), u"&hD7FF44");
    // The ten-character form reads 0x00FF8040 as the raw value, which is a plain colour with red
    // 40, green 80 and blue FF, so it is written back in the six-digit form.
    EXPECT_EQ(colourToText(colourFromText(u"&h00FF8040")), u"&h4080FF");
    // The written form of each palette value must read back to that same value.
    for (const auto& row : kPaletteRows) {
        SCOPED_TRACE(toUtf8(row.number));
        EXPECT_EQ(colourFromText(colourToText(row.colour)), row.colour);
    }
}

// 0x80000000 counts as a system colour but has no index. Only the seven values for 16–22 have one,
// so a different byte above the top bit, as in 0x8100000F, gives -1. systemColour returns 0 for
// any number outside 16–22, including palette 15 and INT_MIN.
TEST(ColourSystem, IndexOnlyForKnownSystemColours) {
    EXPECT_FALSE(isSystemColour(rgb(255, 255, 255)));
    EXPECT_EQ(systemColourIndex(rgb(255, 255, 255)), -1);
    EXPECT_EQ(systemColourIndex(0x0000000Fu), -1);
    EXPECT_TRUE(isSystemColour(0x80000000u));
    EXPECT_EQ(systemColourIndex(0x80000000u), -1);
    EXPECT_EQ(systemColourIndex(0xFFFFFFFFu), -1);
    EXPECT_EQ(systemColourIndex(0x8100000Fu), -1);
    EXPECT_EQ(systemColour(15), 0u);
    EXPECT_EQ(systemColour(23), 0u);
    EXPECT_EQ(systemColour(-2147483647 - 1), 0u);
}

// colourToRgb splits the low three bytes into red, green and blue, ignoring the top byte of
// 0x7F123456. It gives zeros for a system colour.
TEST(ColourToRgb, ComponentsOfPlainColoursOnly) {
    int r = -1, g = -1, b = -1;
    colourToRgb(colourFromText(u"肌"), r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0xFF, 0xD8, 0xB5}));
    colourToRgb(0x7F123456u, r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0x56, 0x34, 0x12}));
    colourToRgb(0x8000000Fu, r, g, b);
    EXPECT_EQ((std::vector<int>{r, g, b}), (std::vector<int>{0, 0, 0}));
}

} // namespace
} // namespace tavomi
