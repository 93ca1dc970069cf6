#include "core/regex.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

TEST(RegexReplace, ExpandsDollarForms) {
    // Subject "xaby", match "ab" at 1 with groups a (1,1), b (2,1) and an unset third.
    Regex::Match m;
    m.start = 1;
    m.length = 2;
    m.groups = {{1, 1}, {2, 1}, {-1, -1}};
    struct Case {
        const char16_t* replacement;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"[$1|$2]", u"[a|b]"}, {u"$3.", u"."}, // unset group: empty
        {u"$4", u"$4"},                         // beyond the groups: as written
        {u"$0", u"$0"},                         // there is no group 0
        {u"$01", u"a"},                         // two digits naming a group
        {u"$10", u"a0"},                        // "10" names no group, "1" does
        {u"$&", u"ab"},         {u"$`", u"x"},  {u"$'", u"y"},
        {u"$$1", u"$1"},        {u"$", u"$"}, // a final dollar stays
        {u"$x", u"$x"},         {u"a$", u"a$"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.replacement));
        EXPECT_EQ(expandReplacement(c.replacement, u"xaby", m), c.expected);
    }
}

TEST(RegexReplace, TwoDigitGroups) {
    Text pattern;
    for (int i = 0; i < 12; ++i) pattern += u"(.)";
    Regex re(pattern, false);
    ASSERT_TRUE(re.ok());
    EXPECT_EQ(re.groupCount(), 12u);
    Text out;
    ASSERT_EQ(re.replace(u"abcdefghijkl", u"$12$11$1", false, out), 0);
    EXPECT_EQ(out, u"lka");
}

TEST(RegexReplace, GlobalAndFirstOnly) {
    struct Case {
        const char16_t* pattern;
        bool ignoreCase;
        const char16_t* subject;
        const char16_t* replacement;
        bool all;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"b", true, u"ABCb", u"x", true, u"AxCx"},
        {u"b", false, u"ABCb", u"x", true, u"ABCx"},
        {u"b", true, u"ABCb", u"x", false, u"AxCb"},
        {u"(\\d)", true, u"a1b2", u"<$1>", true, u"a<1>b<2>"},
        // Empty matches: one per position, never twice at the same place.
        {u"x*", false, u"abc", u"-", true, u"-a-b-c-"},
        {u"a*", false, u"aaa", u"-", true, u"--"},
        {u"a*", false, u"baa", u"-", true, u"-b--"},
        {u"", false, u"", u"-", true, u"-"},
        {u"^", false, u"ab", u"-", true, u"-ab"},
        {u"$", false, u"ab", u"-", true, u"ab-"},
        // A character outside the BMP is stepped over whole.
        {u"", false, u"a😀b", u"|", true, u"|a|😀|b|"},
        {u"x", false, u"abc", u"-", true, u"abc"},
        // "[^]" is any character and "[]" none, as in the patterns programs are written for.
        {u"[^]", false, u"a\nb", u".", true, u"..."},
        {u"a[]", false, u"a", u"x", true, u"a"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.pattern) + " / " + toUtf8(c.subject));
        Regex re(c.pattern, c.ignoreCase);
        ASSERT_TRUE(re.ok());
        Text out;
        ASSERT_EQ(re.replace(c.subject, c.replacement, c.all, out), 0);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(RegexMatchAll, ListsMatchesInOrder) {
    Regex re(u"\\d*", false);
    std::vector<Regex::Match> ms;
    ASSERT_EQ(re.matchAll(u"1a22", true, ms), 0);
    // "1" at 0, empty at 1, "22" at 2, empty at the end.
    std::vector<std::pair<size_t, size_t>> got;
    for (const auto& m : ms) got.emplace_back(m.start, m.length);
    EXPECT_EQ(got, (std::vector<std::pair<size_t, size_t>>{{0, 1}, {1, 0}, {2, 2}, {4, 0}}));
    ASSERT_EQ(re.matchAll(u"1a22", false, ms), 0);
    ASSERT_EQ(ms.size(), 1u);
    EXPECT_EQ(ms[0].length, 1u);
}

TEST(RegexLimits, RunawayPatternFailsWithANumberAbove5000) {
    Text subject(40, u'a');
    subject += u"b";
    Regex re(u"^(a|a?)+$", false);
    ASSERT_TRUE(re.ok());
    std::vector<Regex::Match> ms;
    EXPECT_EQ(re.matchAll(subject, true, ms), -1);
    EXPECT_GT(re.errorNumber(), 5000);
    EXPECT_FALSE(re.errorMessage().empty());
    Text out = u"stale";
    EXPECT_EQ(re.replace(subject, u"x", true, out), -1);
    EXPECT_TRUE(out.empty());
}

TEST(RegexErrors, CompileFailureHasADescription) {
    Regex re(u"(", false);
    EXPECT_FALSE(re.ok());
    EXPECT_NE(re.errorMessage().find(u"parenthesis"), Text::npos);
    EXPECT_EQ(re.groupCount(), 0u);
    Text out;
    EXPECT_EQ(re.replace(u"a", u"b", true, out), -1);
    Regex fine(u"a", false);
    EXPECT_TRUE(fine.errorMessage().empty());
}

} // namespace
} // namespace tavomi
