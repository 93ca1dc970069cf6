/*
 * Checks the sorting helpers, each of which returns a permutation of input indices instead of
 * sorting in place, so the tests read results back through permuted. Text orders compare collation
 * keys as plain byte strings. Number orders are checked against a local quadratic selection sort,
 * element by element. sortKeys takes the key texts, an order kind, an optional reading callback
 * and a generator owned by the caller, fills an index vector, and returns false when a key cannot
 * be read.
 */
#include "library/sorting_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace tavomi {
namespace {

// Reads an index order back as key texts so expectations can be written as sorted words; at()
// throws on an index out of range, which turns a bad order into a test failure instead of an
// out-of-bounds read.
std::vector<Text> permuted(const std::vector<Text>& keys, const std::vector<size_t>& order) {
    std::vector<Text> out;
    for (size_t i : order) out.push_back(keys.at(i));
    return out;
}

TEST(SortCollation, IgnoresCaseWidthAndKana) {
    // Each pair must give byte-identical keys: lower and upper case, half-width and full-width
    // Latin, hiragana and katakana, and half-width katakana with a separate voicing mark against
    // the composed hiragana.
    const std::pair<const char16_t*, const char16_t*> equal[] = {
        {u"a", u"A"}, {u"a", u"ａ"}, {u"Ｂ", u"b"}, {u"あ", u"ア"}, {u"ア", u"ｱ"}, {u"ｶﾞ", u"が"},
    };
    for (const auto& [x, y] : equal) {
        SCOPED_TRACE(toUtf8(x) + " / " + toUtf8(y));
        std::vector<std::string> k;
        // collationKeys fills one key per input text in input order, so k[0] belongs to x and k[1]
        // to y.
        ASSERT_TRUE(collationKeys({x, y}, k));
        EXPECT_EQ(k[0], k[1]);
    }
    // Strict pairs: a voiced kana sorts after its unvoiced form, digits compare as text so 10
    // comes before both 9 and 100, and the empty text comes before any letter.
    const std::pair<const char16_t*, const char16_t*> less[] = {
        {u"は", u"ば"}, {u"10", u"9"}, {u"10", u"100"}, {u"a", u"b"}, {u"", u"a"}, {u"ア", u"イ"},
    };
    for (const auto& [x, y] : less) {
        SCOPED_TRACE(toUtf8(x) + " < " + toUtf8(y));
        std::vector<std::string> k;
        ASSERT_TRUE(collationKeys({x, y}, k));
        EXPECT_LT(k[0], k[1]);
    }
}

TEST(SortText, ShellSortOrdersAndKeepsInsertionTies) {
    // Mixed case, width and digit texts: 10, 100 and 9 sort as text, and the equal pairs a/A and
    // B/ｂ show where ties end up.
    std::vector<Text> keys = {u"c", u"B", u"a", u"ｂ", u"A", u"10", u"9", u"100"};
    std::vector<std::string> coll;
    ASSERT_TRUE(collationKeys(keys, coll));
    std::vector<size_t> order = shellSortOrder(coll);
    // Equal keys (a and A, B and ｂ) stay where the passes leave them: the gap-4 pass moves A
    // to the front, past c, and the last pass moves nothing past a key it only equals.
    EXPECT_EQ(permuted(keys, order),
              (std::vector<Text>{u"10", u"100", u"9", u"A", u"a", u"B", u"ｂ", u"c"}));
}

// 5000 keys drawn from 1000 values guarantee many ties, so this test checks only that the order is
// a permutation and that keys never decrease, not where ties go.
TEST(SortText, ShellSortSortsLargeInput) {
    std::mt19937_64 rng(7);
    std::vector<std::string> keys(5000);
    for (auto& k : keys) k = std::to_string(rng() % 1000);
    std::vector<size_t> order = shellSortOrder(keys);
    // Sorting a copy of the order and comparing it with 0..n-1 proves that each index appears
    // exactly once.
    std::vector<size_t> seen(order);
    std::sort(seen.begin(), seen.end());
    for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i);
    for (size_t i = 1; i < order.size(); ++i) ASSERT_LE(keys[order[i - 1]], keys[order[i]]);
}

// The selection sort as written: for each position, the first strictly better key of the rest
// becomes the best, then the two are exchanged.
std::vector<size_t> plainSelection(const std::vector<std::optional<double>>& keys, bool desc) {
    std::vector<size_t> arr(keys.size());
    for (size_t i = 0; i < arr.size(); ++i) arr[i] = i;
    auto better = [&](size_t a, size_t b) {
        // A missing key ranks before a present one in both directions, and two missing keys are
        // equal, so neither counts as better.
        if (!keys[a] || !keys[b]) return !keys[a] && keys[b];
        return desc ? *keys[a] > *keys[b] : *keys[a] < *keys[b];
    };
    for (size_t i = 0; i < arr.size(); ++i) {
        size_t best = i;
        for (size_t j = i + 1; j < arr.size(); ++j)
            if (better(arr[j], arr[best])) best = j;
        std::swap(arr[i], arr[best]);
    }
    return arr;
}

TEST(SortNumber, SelectionOrderMatchesTheQuadraticSort) {
    std::mt19937_64 rng(11);
    for (int round = 0; round < 200; ++round) {
        // Lengths run from 0 to 39 and values from 0 to 6, and roughly one key in five stays
        // empty, so most rounds mix ties with missing keys.
        size_t n = rng() % 40;
        std::vector<std::optional<double>> keys(n);
        for (auto& k : keys)
            if (rng() % 5) k = static_cast<double>(rng() % 7); // many ties, some gaps
        for (bool desc : {false, true}) {
            SCOPED_TRACE(round);
            // Comparing whole vectors checks the exact placement of ties, not just that the result
            // is sorted.
            ASSERT_EQ(selectionOrder(keys, desc), plainSelection(keys, desc));
        }
    }
}

TEST(SortNumber, NoNumbersFirst) {
    std::vector<Text> keys = {u"5", u"x", u"１２", u"-3", u"y", u"2.5"};
    std::vector<size_t> order;
    std::mt19937_64 rng(1);
    // Texts that are not numbers come first in both directions and keep their input order; the
    // full-width １２ reads as 12, and nullptr means no reading callback.
    ASSERT_TRUE(sortKeys(keys, SortOrder::Number, nullptr, rng, order));
    EXPECT_EQ(permuted(keys, order), (std::vector<Text>{u"x", u"y", u"-3", u"2.5", u"5", u"１２"}));
    ASSERT_TRUE(sortKeys(keys, SortOrder::NumberDesc, nullptr, rng, order));
    EXPECT_EQ(permuted(keys, order), (std::vector<Text>{u"x", u"y", u"１２", u"5", u"2.5", u"-3"}));
}

TEST(SortShuffle, EveryOrderEquallyLikely) {
    std::mt19937_64 rng(3);
    std::map<std::vector<size_t>, int> counts;
    const int trials = 60000;
    // 60000 draws spread over the 6 orders of three items, so each count must fall within 1000 of
    // the mean 10000.
    for (int i = 0; i < trials; ++i) ++counts[shuffleOrder(3, rng)];
    ASSERT_EQ(counts.size(), 6u);
    // A rounding shuffle is far off: its rarest order comes up about half as often.
    for (const auto& [order, count] : counts) EXPECT_NEAR(count, trials / 6, trials / 60);
    // Edge sizes: zero items give an empty order, and one item gives the single index 0.
    EXPECT_TRUE(shuffleOrder(0, rng).empty());
    EXPECT_EQ(shuffleOrder(1, rng), std::vector<size_t>{0});
}

TEST(SortShuffle, DoesNotReseed) {
    // Both generators share a seed, so shuffleOrder must draw from the generator it is given and
    // advance it: two calls on a differ, while the first call on b repeats a's first result.
    std::mt19937_64 a(5), b(5);
    std::vector<size_t> first = shuffleOrder(20, a);
    std::vector<size_t> second = shuffleOrder(20, a);
    EXPECT_NE(first, second);
    EXPECT_EQ(shuffleOrder(20, b), first);
}

TEST(SortDate, ReadsDateForms) {
    struct Case {
        const char16_t* text;
        bool ok;
        double value;
    };
    // Values are day serials with 1899/12/30 as day 0 and the time as a fraction of a day:
    // 1900/1/1 is 2, 12:00 adds 0.5, 6:00 adds 0.25, and a time alone is a fraction of day 0.
    // Two-digit years read as 20xx. Impossible days, mixed separators, trailing text and
    // five-digit years are refused.
    const Case cases[] = {
        {u"1899/12/30", true, 0},
        {u"1900/1/1", true, 2},
        {u"2004/01/01", true, 37987},
        {u"2004-1-1", true, 37987},
        {u"2004.1.1", true, 37987},
        {u"２００４／１／１", true, 37987},
        {u"2004年1月1日", true, 37987},
        {u"04/1/1", true, 37987},
        {u"2004/1/1 12:00", true, 37987.5},
        {u"2004/1/1 6:00:00", true, 37987.25},
        {u"18:00", true, 0.75},
        {u"2004/2/29", true, 38046},
        {u"2003/2/29", false, 0},
        {u"2004/13/1", false, 0},
        {u"2004/1/1 24:00", false, 0},
        {u"2004/1-1", false, 0},
        {u"2004/1/1x", false, 0},
        {u"昨日", false, 0},
        {u"", false, 0},
        {u"12345/1/1", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        // Only successful cases compare v, so its starting value matters only if a failed parse
        // were reported as a success.
        double v = -1;
        ASSERT_EQ(dateValue(c.text, v), c.ok);
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value);
        }
    }
}

TEST(SortReading, SortsByReadingsOrFailsWhole) {
    std::vector<Text> keys = {u"漢字", u"仮名", u"", u"朝"};
    std::map<Text, Text> readings = {{u"漢字", u"カンジ"}, {u"仮名", u"カナ"}, {u"朝", u"アサ"}};
    ReadingFn reader = [&](const Text& t, Text& r) {
        auto it = readings.find(t);
        if (it == readings.end()) return false;
        r = it->second;
        return true;
    };
    std::mt19937_64 rng(1);
    std::vector<size_t> order;
    // The sort succeeds with the empty key first even though readings has no entry for it; the
    // other keys order by the readings アサ, カナ, カンジ, not by their written form.
    ASSERT_TRUE(sortKeys(keys, SortOrder::Reading, reader, rng, order));
    EXPECT_EQ(permuted(keys, order), (std::vector<Text>{u"", u"朝", u"仮名", u"漢字"}));
    // One key without a reading makes the whole sort fail instead of being placed somewhere, and
    // with no callback the Reading sort fails as well.
    keys.push_back(u"謎");
    EXPECT_FALSE(sortKeys(keys, SortOrder::Reading, reader, rng, order));
    EXPECT_FALSE(sortKeys(keys, SortOrder::Reading, nullptr, rng, order));
}

TEST(SortOrderWords, ChooseTheOrder) {
    // Words choose the order: two words pick a shuffle, the small and large words pick Number and
    // NumberDesc, 逆 and 降順 pick Reverse, 漢字順 picks Reading, and both the empty word and 昇順 fall
    // back to Text.
    EXPECT_EQ(sortOrderFor(u"ランダム"), SortOrder::Shuffle);
    EXPECT_EQ(sortOrderFor(u"適当"), SortOrder::Shuffle);
    EXPECT_EQ(sortOrderFor(u"日付順"), SortOrder::Date);
    EXPECT_EQ(sortOrderFor(u"小さい順"), SortOrder::Number);
    EXPECT_EQ(sortOrderFor(u"大きい順"), SortOrder::NumberDesc);
    EXPECT_EQ(sortOrderFor(u"逆"), SortOrder::Reverse);
    EXPECT_EQ(sortOrderFor(u"降順"), SortOrder::Reverse);
    EXPECT_EQ(sortOrderFor(u"漢字順"), SortOrder::Reading);
    EXPECT_EQ(sortOrderFor(u""), SortOrder::Text);
    EXPECT_EQ(sortOrderFor(u"昇順"), SortOrder::Text);
}

} // namespace
} // namespace tavomi
