/*
 * Checks the character-form conversions between half and full width, hiragana and katakana, and
 * letter case, and a search that can match loosely across those forms. foldForSearch builds a
 * folded text and records, for each folded unit, the range of source units it came from.
 * TextSearch reports positions and lengths in source units, even where one folded unit stands for
 * two source units.
 */
#include "library/strings_convert.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

struct ConvertCase {
    const char16_t* in;
    const char16_t* out;
};

TEST(WideForms, WidensAsciiKanaAndTheYen) {
    // A half-width kana followed by a sound mark joins into one full-width character, and the
    // backslash widens to the full-width yen sign.
    const ConvertCase cases[] = {
        {u"abc XYZ 019", u"ａｂｃ　ＸＹＺ　０１９"},
        {u"!~\"'`", u"！～＂＇｀"},
        {u"C:\\dir", u"Ｃ：￥ｄｉｒ"},
        {u"ｶﾞｷﾞｸﾞ", u"ガギグ"},
        {u"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ", u"パピプペポ"},
        {u"ｳﾞｧｲｵﾘﾝ", u"ヴァイオリン"},
        {u"ﾁﾞﾂﾞﾃﾞﾄﾞ", u"ヂヅデド"},
        // A mark that cannot join stays a mark of its own.
        {u"ｱﾞﾏﾟﾞ", u"ア゛マ゜゛"},
        {u"｢ｺﾝﾆﾁﾊ｣､ｰ｡･", u"「コンニチハ」、ー。・"},
        {u"漢字とかなはそのまま", u"漢字とかなはそのまま"},
        {u"", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.in));
        EXPECT_EQ(toWideForms(c.in), c.out);
    }
}

TEST(NarrowForms, NarrowsAsciiKanaAndTheYen) {
    // Narrowing splits a voiced kana into a base and a separate mark, and a combining voiced mark
    // after カ also narrows to ｶﾞ; both yen forms and the full-width backslash narrow to a
    // backslash.
    const ConvertCase cases[] = {
        {u"ａｂｃ　ＸＹＺ　０１９", u"abc XYZ 019"},
        {u"Ｃ：￥ｄｉｒ＼", u"C:\\dir\\"},
        {u"ガギグパピプペポヴ", u"ｶﾞｷﾞｸﾞﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟｳﾞ"},
        {u"「コンニチハ」、ー。・", u"｢ｺﾝﾆﾁﾊ｣､ｰ｡･"},
        {u"ッャュョァ", u"ｯｬｭｮｧ"},
        // No half-width form: kept.
        {u"ヰヱヵヶヮひらがな漢字", u"ヰヱヵヶヮひらがな漢字"},
        {u"カ\u3099", u"ｶﾞ"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.in));
        EXPECT_EQ(toNarrowForms(c.in), c.out);
    }
}

TEST(WidthForms, RoundTripEveryHalfWidthKana) {
    Text all;
    // U+FF61 to U+FF9D covers the half-width punctuation and kana up to ﾝ; widening and then
    // narrowing must give back the same units, as it must for printable ASCII from space to tilde.
    for (char16_t c = 0xFF61; c <= 0xFF9D; ++c) all.push_back(c);
    EXPECT_EQ(toNarrowForms(toWideForms(all)), all);
    Text ascii;
    for (char16_t c = 0x20; c < 0x7F; ++c) ascii.push_back(c);
    EXPECT_EQ(toNarrowForms(toWideForms(ascii)), ascii);
}

TEST(KanaKinds, ConvertBetweenHiraganaAndKatakana) {
    EXPECT_EQ(katakanaToHiragana(u"カタカナ・ァンヽヾ"), u"かたかな・ぁんゝゞ");
    // No hiragana in the code page: kept.
    EXPECT_EQ(katakanaToHiragana(u"ヴヵヶｶﾀ"), u"ヴヵヶｶﾀ");
    // ゔ becomes ヴ, although katakanaToHiragana keeps ヴ as it is.
    EXPECT_EQ(hiraganaToKatakana(u"ひらがなぁんゝゞゔ漢字abc"), u"ヒラガナァンヽヾヴ漢字abc");
}

TEST(LetterCase, ConvertsLatinGreekAndCyrillic) {
    // ÿ and ß are left unchanged, × and ÷ are not letters, and final ς raises to Σ; lowering
    // leaves kana alone and lowers full-width Latin.
    EXPECT_EQ(toUpperLetters(u"abcＡｂｃàéÿß×÷αωςабвё"), u"ABCＡＢＣÀÉÿß×÷ΑΩΣАБВЁ");
    EXPECT_EQ(toLowerLetters(u"ABCＡｂＣÀÉ×ΑΩАБВЁあア"), u"abcａｂｃàé×αωабвёあア");
}

TEST(FoldForSearch, MapsFoldedUnitsBackToTheirSource) {
    // A folds to a, the two units of ｶﾞ fold to ガ, and あ folds to ア, so ガ's source range runs from
    // unit 1 to unit 3.
    FoldedText f = foldForSearch(u"Aｶﾞあ");
    EXPECT_EQ(f.text, u"aガア");
    EXPECT_EQ(f.begin, (std::vector<uint32_t>{0, 1, 3}));
    EXPECT_EQ(f.end, (std::vector<uint32_t>{1, 3, 4}));
}

TEST(TextSearch, FindsExactAndLooseMatchesWithSourcePositions) {
    struct Case {
        const char16_t* text;
        const char16_t* find;
        bool loose;
        size_t from;
        bool found;
        size_t pos, len;
    };
    // A loose search ignores case, width and kana kind, and its results are in source units: ぎ in
    // xｶﾞｷﾞy is found at 3 with length 2, the two units of ｷﾞ. An empty needle never matches, and
    // a start at or past the end finds nothing.
    const Case cases[] = {
        {u"abcABC", u"ABC", false, 0, true, 3, 3},  {u"abcABC", u"ABC", true, 0, true, 0, 3},
        {u"abcABC", u"ABC", true, 1, true, 3, 3},   {u"ＡＢＣ", u"abc", true, 0, true, 0, 3},
        {u"ＡＢＣ", u"abc", false, 0, false, 0, 0}, {u"xｶﾞｷﾞy", u"ぎ", true, 0, true, 3, 2},
        {u"xｶﾞｷﾞy", u"ガギ", true, 0, true, 1, 4},  {u"ガギ", u"ｷﾞ", true, 0, true, 1, 1},
        {u"あいう", u"イ", true, 0, true, 1, 1},    {u"aaa", u"", false, 0, false, 0, 0},
        {u"aaa", u"", true, 0, false, 0, 0},        {u"abc", u"c", false, 3, false, 0, 0},
        {u"abc", u"c", true, 9, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text) + " / " + toUtf8(c.find));
        size_t pos = 99, len = 99;
        TextSearch s(c.text, c.find, c.loose);
        ASSERT_EQ(s.next(c.from, pos, len), c.found);
        if (c.found) {
            EXPECT_EQ(pos, c.pos);
            EXPECT_EQ(len, c.len);
        }
    }
}

TEST(TextSearch, FindsTheLastMatchEndingInsideTheBound) {
    struct Case {
        const char16_t* text;
        const char16_t* find;
        bool loose;
        size_t end;
        bool found;
        size_t pos;
    };
    // last(end) returns the last match that ends at or before end: with end 5 in abcabc the second
    // bc would end at 6, so the one at 1 is returned. An end past the text acts as its length, and
    // ｶﾞ counts only when both its units lie inside the bound.
    const Case cases[] = {
        {u"abcabc", u"bc", false, 6, true, 4},  {u"abcabc", u"bc", false, 5, true, 1},
        {u"abcabc", u"bc", false, 2, false, 0}, {u"abcabc", u"BC", true, 6, true, 4},
        {u"abcabc", u"bc", false, 99, true, 4}, {u"ｶﾞｶﾞ", u"が", true, 3, true, 0},
        {u"ｶﾞｶﾞ", u"が", true, 4, true, 2},     {u"ｶﾞｶﾞ", u"が", true, 1, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text) + " / " + toUtf8(c.find));
        size_t pos = 99, len = 99;
        TextSearch s(c.text, c.find, c.loose);
        ASSERT_EQ(s.last(c.end, pos, len), c.found);
        if (c.found) {
            EXPECT_EQ(pos, c.pos);
        }
    }
}

} // namespace
} // namespace tavomi
