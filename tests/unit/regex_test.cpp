/*
 * Checks the Regex wrapper's search: case folding including full-width letters, a starting offset,
 * "$" only at the very end, CR LF line ends in multiline mode, and UTF-16 lengths where a
 * surrogate pair still counts as one character. Other tests cover group reporting, where an unset
 * group is (-1, -1), and bad patterns, which get an error number above 5000 and make search()
 * return -1. They also cover \s as Unicode with \w and \d as ASCII, and wildcardMatch, which
 * matches the whole text and returns -1 for an unclosed bracket.
 */
#include "core/regex.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

// result is 1 for a match, 0 for none and -1 for an error. A start offset past the end, such as 2
// on "a", gives 0 and not an error.
TEST(Regex, Searches) {
    struct Case {
        const char16_t* pattern;
        bool ignoreCase;
        const char16_t* subject;
        size_t from;
        int result;
        size_t start;
        size_t length;
    };
    const Case cases[] = {
        {u"abc", true, u"xABC", 0, 1, 1, 3},
        {u"abc", false, u"xABC", 0, 0, 0, 0},
        {u"ａｂ", true, u"ＡＢ", 0, 1, 0, 2},
        {u"a", false, u"aXa", 1, 1, 2, 1},
        {u"a", false, u"a", 2, 0, 0, 0},
        // "$" only at the very end, never before a final line break.
        {u"a$", false, u"xa", 0, 1, 1, 1},
        {u"a$", false, u"a\r\n", 0, 0, 0, 0},
        {u"a$", false, u"a\n", 0, 0, 0, 0},
        // Line ends are CR LF.
        {u"(?m)a$", false, u"a\r\nb", 0, 1, 0, 1},
        {u"(?m)^b", false, u"a\r\nb", 0, 1, 3, 1},
        // A character outside the BMP is one character.
        {u"^.$", false, u"😀", 0, 1, 0, 2},
        {u"表.", false, u"の表示", 0, 1, 1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.pattern) + " / " + toUtf8(c.subject));
        Regex re(c.pattern, c.ignoreCase);
        ASSERT_TRUE(re.ok());
        Regex::Match m;
        ASSERT_EQ(re.search(c.subject, c.from, m), c.result);
        // Positions are checked only for a match; otherwise m is left unchecked.
        if (c.result == 1) {
            EXPECT_EQ(m.start, c.start);
            EXPECT_EQ(m.length, c.length);
        }
    }
}

// groups starts at the first capture, with no entry for the whole match, and stores (start,
// length) pairs.
TEST(Regex, ReportsGroups) {
    Regex re(u"(a)|(b)", false);
    Regex::Match m;
    ASSERT_EQ(re.search(u"xb", 0, m), 1);
    ASSERT_EQ(m.groups.size(), 2u);
    EXPECT_EQ(m.groups[0], (std::pair<long, long>{-1, -1}));
    EXPECT_EQ(m.groups[1], (std::pair<long, long>{1, 1}));
}

TEST(Regex, PatternErrorIsNumberedAbove5000) {
    for (const char16_t* p : {u"(", u"[a", u"a{2,1}", u"*"}) {
        SCOPED_TRACE(toUtf8(p));
        Regex re(p, false);
        EXPECT_FALSE(re.ok());
        EXPECT_GT(re.errorNumber(), 5000);
        Regex::Match m;
        // A pattern that failed to compile makes every search return -1.
        EXPECT_EQ(re.search(u"a", 0, m), -1);
    }
}

// \s is ECMAScript's: the ideographic space and the other Unicode spaces count, \w and \d stay
// ASCII; the same holds inside classes, negated or not.
TEST(Regex, SpacesAreUnicodeWordsAndDigitsAscii) {
    const Text spaces = u"\t\n\v\f\r \u00A0\u1680\u2000\u2005\u200A\u2028\u2029\u202F\u205F"
                        u"\u3000\uFEFF";
    // These count as non-spaces here: U+0085, U+180E, U+200B, U+2060, an ideographic comma, kana,
    // a full-width digit and a character outside the BMP.
    const Text others = u"a_0\u0085\u180E\u200B\u2060\u3001あ１\U0001F600";
    struct Case {
        const char16_t* pattern;
        bool matchesSpaces;
        bool matchesOthers;
    };
    const Case cases[] = {
        {u"^\\s$", true, false},     {u"^\\S$", false, true},
        {u"^[\\s]$", true, false},   {u"^[^\\s]$", false, true},
        {u"^[\\S]$", false, true},   {u"^[^\\S]$", true, false},
        {u"^[x\\s]$", true, false},  {u"^[\\sx-z]$", true, false},
        {u"^\\s+$", true, false},    {u"^(?:\\s|\\S)$", true, true},
        {u"^[\\s\\S]$", true, true}, {u"^\\Q\\s\\E$", false, false},
        {u"^\\\\s$", false, false},  {u"^[[:cntrl:]\\s]$", true, false},
    };
    auto wholeMatch = [](Regex& re, const Text& one) {
        Regex::Match m;
        return re.search(one, 0, m) == 1;
    };
    // Splits the text into code points and keeps a surrogate pair together; a high surrogate with
    // nothing after it stays alone.
    auto units = [](const Text& t) {
        std::vector<Text> out;
        for (size_t i = 0; i < t.size(); ++i) {
            bool pair = t[i] >= 0xD800 && t[i] <= 0xDBFF && i + 1 < t.size();
            out.push_back(t.substr(i, pair ? 2 : 1));
            if (pair) ++i;
        }
        return out;
    };
    for (const Case& c : cases) {
        // Both case modes are run to check that folding does not change what a class matches.
        for (bool ignoreCase : {false, true}) {
            Regex re(c.pattern, ignoreCase);
            ASSERT_TRUE(re.ok()) << toUtf8(c.pattern);
            for (const Text& one : units(spaces))
                EXPECT_EQ(wholeMatch(re, one), c.matchesSpaces)
                    << toUtf8(c.pattern) << " U+" << std::hex << int(one[0]);
            for (const Text& one : units(others))
                EXPECT_EQ(wholeMatch(re, one), c.matchesOthers)
                    << toUtf8(c.pattern) << " U+" << std::hex << int(one[0]);
        }
    }
    struct Literal {
        const char16_t* pattern;
        const char16_t* subject;
        size_t start, length;
    };
    // Under \Q...\E, after a doubled backslash and inside a (?#) comment, "\s" is literal text or
    // ignored. "[]" matches nothing, so "[]\s" never matches. \w+ and \d+ skip the full-width
    // letters and digits and start at 2.
    const Literal literals[] = {
        {u"\\Q\\s\\E", u"a\\sb", 1, 2},
        {u"\\\\s", u"a\\s", 1, 2},
        {u"[\\s-]+", u"a- \u3000-b", 1, 4},
        {u"\\w+", u"ａｂc_1", 2, 3},
        {u"\\d+", u"１２34", 2, 2},
        {u"(?#\\s)a", u"ba", 1, 1},
        {u"[]\\s", u" ", 0, 0},
    };
    for (const Literal& l : literals) {
        Regex re(l.pattern, false);
        ASSERT_TRUE(re.ok()) << toUtf8(l.pattern);
        Regex::Match m;
        int r = re.search(l.subject, 0, m);
        // A length of 0 in the table means the pattern must not match at all.
        if (l.length == 0) {
            EXPECT_EQ(r, 0) << toUtf8(l.pattern);
            continue;
        }
        ASSERT_EQ(r, 1) << toUtf8(l.pattern);
        EXPECT_EQ(m.start, l.start) << toUtf8(l.pattern);
        EXPECT_EQ(m.length, l.length) << toUtf8(l.pattern);
    }
}

// "?" stands for one character (a kanji counts), "#" for one digit, "[a-c]" for a range and "[!x]"
// for anything but x. Both texts and patterns must match whole, so "ab" does not match "abc"; an
// empty pattern matches only empty text, and an unclosed "[" gives -1.
TEST(WildcardMatch, MatchesTheWholeText) {
    struct Case {
        const char16_t* text;
        const char16_t* pattern;
        int expected;
    };
    const Case cases[] = {
        {u"abc", u"abc", 1}, {u"abc", u"ab", 0},   {u"abc", u"a*", 1},
        {u"abc", u"*c", 1},  {u"abcd", u"a*c", 0}, {u"axxbyyc", u"a*b*c", 1},
        {u"", u"*", 1},      {u"", u"", 1},        {u"a", u"", 0},
        {u"abc", u"a?c", 1}, {u"ac", u"a?c", 0},   {u"a1", u"a#", 1},
        {u"ab", u"a#", 0},   {u"b", u"[a-c]", 1},  {u"d", u"[a-c]", 0},
        {u"y", u"[!x]", 1},  {u"x", u"[!x]", 0},   {u"ファイル1.txt", u"*#.txt", 1},
        {u"b", u"[abc]", 1}, {u"表", u"?", 1},     {u"abc", u"[abc", -1},
        {u"x", u"x[", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text) + " / " + toUtf8(c.pattern));
        EXPECT_EQ(wildcardMatch(c.text, c.pattern), c.expected);
    }
}

} // namespace
} // namespace tavomi
