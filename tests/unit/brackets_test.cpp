#include "core/brackets.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace tavomi {
namespace {

TEST(FindMatchingClose, FollowsTheNestingRuleOfEachGroup) {
    struct Case {
        int group;
        const char16_t* text;
        size_t pos;
        size_t expected;
    };
    const Case cases[] = {
        // A quote inside round brackets is not skipped: the first round closer ends it.
        {1, u"（「a）」）", 1, 4},
        {1, u"(a(b)c)", 1, 7},
        {1, u"（a(b)c）", 1, 7},
        // Inside round brackets a square opener does not nest.
        {1, u"（a［）］）", 1, 4},
        // Inside a quote, quotes and square brackets nest.
        {7, u"「a「b」c」", 1, 7},
        {7, u"「［」］」", 1, 5},
        // Inside a quote, round brackets do not nest.
        {7, u"「（」）", 1, 3},
        // Inside curly brackets every opener nests; half-width closers belong to the group.
        {5, u"｛「}」｝", 1, 5},
        {3, u"［(］)］", 1, 5},
        // Search from an opener in the middle.
        {1, u"a（b）c", 2, 4},
        // Not found: one past the end, or the last position when a closer of the group ends it.
        {1, u"（abc", 1, 5},
        {1, u"（（a）", 1, 4},
        {7, u"「a」", 1, 3},
        {7, u"「a）", 1, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(findMatchingClose(c.group, c.text, c.pos), c.expected);
    }
}

TEST(FindOutside, SkipsWhatStandsInsideBrackets) {
    struct Case {
        const char16_t* text;
        const char16_t* target;
        size_t start;
        FindMode mode;
        size_t expected;
    };
    const Case cases[] = {
        {u"ボタン1の「xのy」", u"の", 1, FindMode::Substring, 5},
        {u"「xのy」の", u"の", 1, FindMode::Substring, 6},
        {u"「xのy」", u"の", 1, FindMode::Substring, 0},
        {u"（aなら）なら", u"なら", 1, FindMode::Substring, 6},
        {u"a,b,c", u",", 3, FindMode::Substring, 4},
        // The opener itself can be the target.
        {u"a「b」", u"「", 1, FindMode::Substring, 2},
        // An opener without closer hides the rest of the text.
        {u"「abc,d", u",", 1, FindMode::Substring, 0},
        // Half-width square brackets are no brackets of the language.
        {u"[a,b],c", u",", 1, FindMode::Substring, 3},
        {u"「,」、x", u",、", 1, FindMode::AnyOf, 4},
        {u"（,）x，", u",、，", 1, FindMode::AnyOf, 5},
        {u"ab", u",、", 1, FindMode::AnyOf, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(findOutside(c.text, c.target, c.start, c.mode), c.expected);
    }
}

TEST(FindSeparator, FindsAnyCommaOutsideBrackets) {
    EXPECT_EQ(findSeparator(u"a、b"), 2u);
    EXPECT_EQ(findSeparator(u"「a,b」，c"), 6u);
    EXPECT_EQ(findSeparator(u"(1,2)"), 0u);
    EXPECT_EQ(findSeparator(u"a,b,c", 3), 4u);
}

TEST(IsInsidePair, JudgesByCountingBalancedPairs) {
    struct Case {
        const char16_t* text;
        size_t pos;
        const char16_t* openers;
        const char16_t* closers;
        bool expected;
    };
    const Case cases[] = {
        {u"「a」b", 1, u"「", u"」", true}, // the opener itself counts as inside
        {u"「a」b", 2, u"「", u"」", true},
        {u"「a」b", 3, u"「", u"」", false}, // counted up to and including the closer
        {u"「a」b", 4, u"「", u"」", false},
        {u"「a", 2, u"「", u"」", false},  // unbalanced pairs protect nothing
        {u"a」b", 2, u"「", u"」", false}, // opener absent
        {u"（a）「b」", 5, u"（「", u"）」", true},
        {u"（a）「b」", 3, u"（「", u"）」", false},
        {u"「a」b", 2, u"（", u"）", false}, // other pairs are not asked for
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text) + " @" + std::to_string(c.pos));
        EXPECT_EQ(isInsidePair(c.text, c.pos, c.openers, c.closers), c.expected);
    }
}

// The one-pass forms answer exactly what the position-by-position searches answer.
TEST(BracketMaps, AgreeWithTheSearchesTheyReplace) {
    std::vector<Text> texts = {u"「a」b（c）「d",        u"（a）「b」",
                               u"「［」］」（(）)",      u"［（［］）］［",
                               u"「［a］b［（c］）］」", u"［(］)］［］"};
    // Random texts over the bracket characters and a letter, from a fixed seed.
    const Text alphabet = u"（(）)［］「」｛｝a";
    uint32_t seed = 12345;
    for (int t = 0; t < 300; ++t) {
        Text text;
        for (int i = 0; i < 24; ++i) {
            seed = seed * 1103515245u + 12345u;
            text.push_back(alphabet[(seed >> 16) % alphabet.size()]);
        }
        texts.push_back(text);
    }
    for (const Text& text : texts) {
        SCOPED_TRACE(toUtf8(text));
        std::vector<char> inside = insidePairMap(text, u"「（(", u"」）)");
        std::vector<size_t> closers = squareClosers(text);
        ASSERT_EQ(inside.size(), text.size());
        ASSERT_EQ(closers.size(), text.size());
        for (size_t i = 0; i < text.size(); ++i) {
            EXPECT_EQ(inside[i] != 0, isInsidePair(text, i + 1, u"「（(", u"」）)")) << i;
            if (text[i] == u'［') {
                EXPECT_EQ(closers[i], findMatchingClose(3, text, i + 1)) << i;
            }
        }
    }
}

TEST(NestingDepth, CountsOnlyOpenersThatNestInTheirGroup) {
    struct Case {
        const char16_t* text;
        size_t expected;
    };
    const Case cases[] = {
        {u"", 0},
        {u"abc", 0},
        {u"（（a）（b））", 2},
        {u"((((", 4},          // openers that never close count too
        {u"）)）a", 0},        // closers with nothing open are passed
        {u"「（（（」", 1},    // inside a quote round brackets do not nest
        {u"「「［x］」」", 3}, // ... quotes and square brackets do
        {u"（［（x）］）", 2}, // inside round brackets only round ones nest
        {u"｛「（x）」｝", 2}, // inside curly brackets everything nests; the quote hides the rest
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(nestingDepth(c.text), c.expected);
    }
    // Scanning stops just past the limit, so a huge depth costs no more than the limit.
    EXPECT_EQ(nestingDepth(Text(1000000, u'（'), 10), 11u);
}

TEST(FindLastOutside, FindsTheLastOccurrenceOutsidePairs) {
    struct Case {
        const char16_t* text;
        const char16_t* target;
        size_t start;
        size_t expected;
    };
    const Case cases[] = {
        {u"aをb「cを」d", u"を", 0, 2},
        {u"をaを", u"を", 0, 3},
        {u"をaを", u"を", 2, 1},
        {u"abc", u"を", 0, 0},
        {u"「を」", u"を", 0, 0},
        // A quote that is never closed does not protect: the counting rule skips the pair.
        {u"「aをb", u"を", 0, 3},
        {u"x（aをb）", u"を", 0, 0},
        {u"Aを、Bを、表示", u"を、", 0, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(findLastOutside(c.text, c.target, c.start), c.expected);
    }
}

TEST(EnclosingGroup, NeedsOnePairAroundTheWholeText) {
    struct Case {
        const char16_t* text;
        int expected;
    };
    const Case cases[] = {
        {u"「a」", 7},       {u"（a）", 1},  {u"(a)", 1},       {u"｛a,b｝", 5}, {u"［a］", 3},
        {u"「a」「b」", 0},  {u"（a）b", 0}, {u"a", 0},         {u"", 0},        {u"（「a）」", 0},
        {u"「a「b」c」", 7}, {u"「", 0},     {u"(a（b）c)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(enclosingGroup(c.text), c.expected);
    }
}

TEST(StripEnclosing, RemovesOnlyAPairOfTheOpenersGroup) {
    struct Case {
        const char16_t* text;
        char16_t opener;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"（「a」）", u'（', u"「a」"},
        {u"「a」", u'（', u"「a」"},
        {u"（a）（b）", u'（', u"（a）（b）"},
        {u"「a」", u'「', u"a"},
        {u"（a", u'（', u"（a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(stripEnclosing(c.text, c.opener), c.expected);
    }
}

TEST(IsValidNameText, RefusesForbiddenCharactersAndNumbers) {
    struct Case {
        const char16_t* name;
        TextView set;
        bool numericAllowed;
        bool expected;
    };
    const Case cases[] = {
        {u"名前", kNameSet0, false, true},    {u"a、b", kNameSet0, false, false},
        {u"a,b", kNameSet0, false, false},    {u"a。", kNameSet0, false, false},
        {u"aのb", kNameSet0, false, true},    {u"aのb", kNameSet2, false, false},
        {u"a、b", kNameSet1, false, true},    {u"x（1）", kNameSet1, false, false},
        {u"x［1］", kNameSet1, false, false}, {u"123", kNameSet0, false, false},
        {u"123", kNameSet0, true, true},      {u"１２３", kNameSet0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.name));
        EXPECT_EQ(isValidNameText(c.name, c.set, c.numericAllowed), c.expected);
    }
}

} // namespace
} // namespace tavomi
