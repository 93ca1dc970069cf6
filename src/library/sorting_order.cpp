/*
 * Turns a sort word into a SortOrder and computes, for a list of key texts, the permutation of
 * positions that puts them in that order. sortKeys dispatches on the order: text and reading
 * orders compare collation byte keys with a Shell sort, while number and date orders parse each
 * key into an optional value and rank the values with a selection sort sped up by a tournament
 * tree. Reverse and shuffle orders never look at the keys. Dates and times are parsed here into
 * day counts with the time as a fraction of a day.
 */
#include "library/sorting_order.h"

#include "library/icu_lazy.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace tavomi {

SortOrder sortOrderFor(TextView word) {
    // Words must match exactly; any other word gives Text order.
    if (word == u"ランダム" || word == u"適当") return SortOrder::Shuffle;
    if (word == u"日付順") return SortOrder::Date;
    if (word == u"小さい順") return SortOrder::Number;
    if (word == u"大きい順") return SortOrder::NumberDesc;
    if (word == u"逆" || word == u"降順") return SortOrder::Reverse;
    if (word == u"漢字順") return SortOrder::Reading;
    return SortOrder::Text;
}

bool collationKeys(const std::vector<Text>& texts, std::vector<std::string>& keys) {
    return icuCollationKeys(texts, keys);
}

std::vector<size_t> shellSortOrder(const std::vector<std::string>& keys) {
    std::vector<size_t> idx(keys.size());
    std::iota(idx.begin(), idx.end(), size_t{0});
    if (keys.size() < 2) return idx;
    const size_t last = keys.size() - 1;
    size_t h = 1;
    while (h <= last) h = 3 * h + 1;
    while (true) {
        // h is always one more than a multiple of 3, so h / 3 rounded is the whole part.
        h /= 3;
        if (h == 0) break;
        for (size_t i = h; i <= last; ++i) {
            size_t v = idx[i];
            size_t j = i;
            while (j >= h && keys[idx[j - h]] > keys[v]) {
                idx[j] = idx[j - h];
                j -= h;
            }
            idx[j] = v;
        }
    }
    return idx;
}

std::vector<size_t> selectionOrder(const std::vector<std::optional<double>>& keys,
                                   bool descending) {
    const size_t n = keys.size();
    std::vector<size_t> arr(n);
    std::iota(arr.begin(), arr.end(), size_t{0});
    if (n < 2) return arr;
    // `better(a, b)`: key a must come before key b.
    auto better = [&](size_t a, size_t b) {
        const auto& ka = keys[a];
        const auto& kb = keys[b];
        // A missing key comes before a present one in both directions; two missing keys tie.
        if (!ka || !kb) return !ka && kb;
        return descending ? *ka > *kb : *ka < *kb;
    };
    // A tournament tree over positions answers "the first best key from position i on", which
    // is what the selection sort's scan finds, in logarithmic time per position.
    size_t size = 1;
    while (size < n) size *= 2;
    // Positions run 0 to n - 1, so n marks unused leaves and an empty query result.
    const size_t none = n;
    std::vector<size_t> tree(2 * size, none);
    auto pick = [&](size_t a, size_t b) {
        if (a == none) return b;
        if (b == none) return a;
        if (better(arr[b], arr[a])) return b;
        if (better(arr[a], arr[b])) return a;
        // Ties go to the lower position, as a left-to-right scan with a strict comparison would,
        // which also makes the tree's combination order irrelevant.
        return std::min(a, b);
    };
    for (size_t i = 0; i < n; ++i) tree[size + i] = i;
    for (size_t i = size - 1; i >= 1; --i) tree[i] = pick(tree[2 * i], tree[2 * i + 1]);
    auto update = [&](size_t pos) {
        // Leaves hold fixed positions and only the keys behind them change on a swap, so
        // recomputing starts at the leaf's parent.
        for (size_t i = (size + pos) / 2; i >= 1; i /= 2)
            tree[i] = pick(tree[2 * i], tree[2 * i + 1]);
    };
    for (size_t i = 0; i + 1 < n; ++i) {
        size_t best = none;
        // Bottom-up query over the leaves of positions i to n - 1, those not yet placed. Example:
        // keys {3, none, 1} ascending end as {1, 2, 0}.
        for (size_t l = size + i, r = size + n; l < r; l /= 2, r /= 2) {
            if (l & 1) best = pick(best, tree[l++]);
            if (r & 1) best = pick(best, tree[--r]);
        }
        if (best != i) {
            std::swap(arr[i], arr[best]);
            update(i);
            update(best);
        }
    }
    return arr;
}

std::vector<size_t> shuffleOrder(size_t count, std::mt19937_64& rng) {
    std::vector<size_t> idx(count);
    std::iota(idx.begin(), idx.end(), size_t{0});
    // n runs from count - 1 down to 1, swapping position n with one drawn from 0 to n; std::min
    // keeps the index in range should the product reach n + 1.
    for (size_t n = count; n-- > 1;) {
        double rnd = std::generate_canonical<double, 53>(rng);
        size_t r = static_cast<size_t>(std::floor(rnd * static_cast<double>(n + 1)));
        std::swap(idx[std::min(r, n)], idx[n]);
    }
    return idx;
}

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date.
long long daysFromCivil(long long y, long long m, long long d) {
    // Counting years from March puts the leap day at the year's end; each 400-year era holds
    // 146097 days.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

int daysInMonth(long long y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : kDays[m - 1];
}

// A run of 1 to `maxDigits` digits at i; false when none.
bool readDigits(const Text& s, size_t& i, size_t maxDigits, long long& out) {
    size_t b = i;
    out = 0;
    while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && i - b < maxDigits)
        out = out * 10 + (s[i++] - u'0');
    // A digit right after the run fails the read, so "12345/1/1" is rejected instead of split into
    // 1234 and 5.
    return i > b && !(i < s.size() && s[i] >= u'0' && s[i] <= u'9');
}

bool readDate(const Text& s, size_t& i, double& days) {
    long long y = 0, m = 0, d = 0;
    size_t start = i;
    if (!readDigits(s, i, 4, y)) return false;
    size_t yearDigits = i - start;
    char16_t sep = i < s.size() ? s[i] : 0;
    bool kanji = sep == u'年';
    if (!kanji && sep != u'/' && sep != u'-' && sep != u'.') return false;
    ++i;
    if (!readDigits(s, i, 2, m)) return false;
    if (kanji) {
        if (i >= s.size() || s[i] != u'月') return false;
    } else if (i >= s.size() || s[i] != sep) {
        return false;
    }
    ++i;
    if (!readDigits(s, i, 2, d)) return false;
    if (kanji) {
        if (i >= s.size() || s[i] != u'日') return false;
        ++i;
    }
    // Years of one or two digits get a century: 0 to 29 go to the 2000s and 30 to 99 to the 1900s,
    // so 29 becomes 2029 and 30 becomes 1930.
    if (yearDigits <= 2) y += y < 30 ? 2000 : 1900;
    if (m < 1 || m > 12 || d < 1 || d > daysInMonth(y, static_cast<int>(m))) return false;
    // Counting from 1899-12-30, 1900/1/1 gives 2.
    days = static_cast<double>(daysFromCivil(y, m, d) - daysFromCivil(1899, 12, 30));
    return true;
}

bool readTime(const Text& s, size_t& i, double& fraction) {
    long long h = 0, mi = 0, sec = 0;
    if (!readDigits(s, i, 2, h)) return false;
    if (i >= s.size() || s[i] != u':') return false;
    ++i;
    if (!readDigits(s, i, 2, mi)) return false;
    if (i < s.size() && s[i] == u':') {
        ++i;
        if (!readDigits(s, i, 2, sec)) return false;
    }
    if (h > 23 || mi > 59 || sec > 59) return false;
    // Seconds default to zero; 12:00 gives 0.5.
    fraction = static_cast<double>(h * 3600 + mi * 60 + sec) / 86400.0;
    return true;
}

} // namespace

bool dateValue(TextView text, double& value) {
    Text s = trimBlanks(toHalfWidth(text));
    size_t i = 0;
    double days = 0, fraction = 0;
    if (readDate(s, i, days)) {
        while (i < s.size() && s[i] == u' ') ++i;
        // Anything after a date must be a time; a bare time counts from day 0.
        if (i < s.size() && !readTime(s, i, fraction)) return false;
    } else {
        i = 0;
        if (!readTime(s, i, fraction)) return false;
    }
    if (i != s.size()) return false;
    value = days + fraction;
    return true;
}

bool sortKeys(const std::vector<Text>& keys, SortOrder order, const ReadingFn& reading,
              std::mt19937_64& rng, std::vector<size_t>& out) {
    switch (order) {
    case SortOrder::Reverse:
        out.resize(keys.size());
        // Reverse ignores the keys: n keys give n - 1 down to 0.
        std::iota(out.rbegin(), out.rend(), size_t{0});
        return true;
    case SortOrder::Shuffle:
        out = shuffleOrder(keys.size(), rng);
        return true;
    case SortOrder::Number:
    case SortOrder::NumberDesc:
    case SortOrder::Date: {
        std::vector<std::optional<double>> values(keys.size());
        for (size_t i = 0; i < keys.size(); ++i) {
            double v = 0;
            if (order == SortOrder::Date) {
                if (dateValue(keys[i], v)) values[i] = v;
            } else {
                Text half = toHalfWidth(keys[i]);
                // Keys that are not numbers stay empty and so sort before every number.
                if (isNumeric(half)) values[i] = parseNumber(half);
            }
        }
        out = selectionOrder(values, order == SortOrder::NumberDesc);
        return true;
    }
    case SortOrder::Reading: {
        std::vector<Text> readings(keys.size());
        for (size_t i = 0; i < keys.size(); ++i)
            if (!keys[i].empty() && (!reading || !reading(keys[i], readings[i]))) return false;
        std::vector<std::string> coll;
        if (!collationKeys(readings, coll)) return false;
        out = shellSortOrder(coll);
        return true;
    }
    case SortOrder::Text: {
        std::vector<std::string> coll;
        if (!collationKeys(keys, coll)) return false;
        out = shellSortOrder(coll);
        return true;
    }
    }
    // Reached only for an order value outside the listed cases.
    return false;
}

} // namespace tavomi
