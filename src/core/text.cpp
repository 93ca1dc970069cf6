/*
 * Supplies the text and number helpers the language runs on: UTF-8 conversion through the platform
 * layer, blank trimming, 1-based searching, splitting and joining, Latin case folding for keys,
 * width conversion and number handling. The number functions share scanNumber, which alone fixes
 * the accepted syntax; parseSpan turns a scanned span into a double and formatNumber writes one
 * back. Nothing here keeps state between calls.
 */
#include "core/text.h"

#include "platform/utf8.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tavomi {

Text fromUtf8(std::string_view s) {
    return utf8ToUtf16(s);
}

// Bad bytes decode to U+FFFD, but valid input may hold U+FFFD itself, so the text is valid only if
// re-encoding reproduces the input bytes exactly.
bool isValidUtf8(std::string_view s) {
    Text t = fromUtf8(s);
    if (t.find(u'\uFFFD') == Text::npos) return true;
    // U+FFFD may have been written in the text itself; re-encode to compare.
    return toUtf8(t) == s;
}

std::string toUtf8(TextView t) {
    return utf16ToUtf8(t);
}

Text trimBlanks(TextView t) {
    size_t b = 0, e = t.size();
    while (b < e && t[b] == u' ') ++b;
    while (e > b && t[e - 1] == u' ') --e;
    return Text(t.substr(b, e - b));
}

Text trimRightBlanks(TextView t) {
    size_t e = t.size();
    while (e > 0 && t[e - 1] == u' ') --e;
    return Text(t.substr(0, e));
}

Text trimSpaces(TextView t) {
    size_t b = 0, e = t.size();
    while (b < e && (t[b] == u' ' || t[b] == kIdeoSpace)) ++b;
    while (e > b && (t[e - 1] == u' ' || t[e - 1] == kIdeoSpace)) --e;
    return Text(t.substr(b, e - b));
}

bool startsWith(TextView t, TextView p) {
    return t.size() >= p.size() && t.substr(0, p.size()) == p;
}
bool endsWith(TextView t, TextView s) {
    return t.size() >= s.size() && t.substr(t.size() - s.size()) == s;
}
bool contains(TextView t, TextView part) {
    return t.find(part) != TextView::npos;
}

// Start 0 is taken as 1, and start may be one past the end so an empty part is found there. In
// abcab, ab from start 2 is found at index 3 and returned as 4.
size_t findText(TextView t, TextView part, size_t start) {
    if (start == 0) start = 1;
    if (start > t.size() + 1) return 0;
    size_t p = t.find(part, start - 1);
    return p == TextView::npos ? 0 : p + 1;
}

// An empty search text returns the text unchanged rather than matching everywhere. Matches do not
// overlap: replacing aa by x in aaa gives xa.
Text replaceAll(TextView t, TextView from, TextView to) {
    if (from.empty()) return Text(t);
    Text out;
    size_t i = 0;
    while (true) {
        size_t p = t.find(from, i);
        if (p == TextView::npos) break;
        out.append(t.substr(i, p - i));
        out.append(to);
        i = p + from.size();
    }
    out.append(t.substr(i));
    return out;
}

// Always yields at least one piece; adjacent or trailing separators give empty pieces, and an
// empty separator yields the whole text.
std::vector<Text> splitText(TextView t, TextView sep) {
    std::vector<Text> out;
    size_t i = 0;
    while (true) {
        size_t p = sep.empty() ? TextView::npos : t.find(sep, i);
        if (p == TextView::npos) {
            out.emplace_back(t.substr(i));
            break;
        }
        out.emplace_back(t.substr(i, p - i));
        i = p + sep.size();
    }
    return out;
}

Text joinText(const std::vector<Text>& parts, TextView sep) {
    Text out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out.append(sep);
        out.append(parts[i]);
    }
    return out;
}

static inline char16_t foldChar(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= u'Ａ' && c <= u'Ｚ') return static_cast<char16_t>(c + 32);
    return c;
}

Text foldLatinCase(TextView t) {
    Text out(t);
    for (auto& c : out) c = foldChar(c);
    return out;
}

bool equalsFolded(TextView a, TextView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (foldChar(a[i]) != foldChar(b[i])) return false;
    return true;
}

Text toFullWidth(TextView t) {
    Text out;
    out.reserve(t.size());
    for (char16_t c : t) {
        if (c == u' ')
            out.push_back(kIdeoSpace);
        else if (c > 0x20 && c < 0x7F)
            out.push_back(static_cast<char16_t>(c - 0x21 + 0xFF01));
        else
            out.push_back(c);
    }
    return out;
}

Text toHalfWidth(TextView t) {
    Text out;
    out.reserve(t.size());
    for (char16_t c : t) {
        if (c == kIdeoSpace)
            out.push_back(u' ');
        else if (c >= 0xFF01 && c <= 0xFF5E)
            out.push_back(static_cast<char16_t>(c - 0xFF01 + 0x21));
        else
            out.push_back(c);
    }
    return out;
}

bool isHiraganaInflection(TextView t) {
    for (char16_t c : t)
        if (c < 0x3042 || c > 0x3093) return false;
    return true;
}

// Scans the number syntax from i; returns the end index or npos when no number starts there.
static size_t scanNumber(TextView t, size_t i, bool allowExponent = true) {
    size_t n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-')) ++i;
    size_t digits = 0;
    while (i < n && t[i] >= u'0' && t[i] <= u'9') ++i, ++digits;
    // A dot is taken only with a digit on some side: 5. and .5 scan, a lone dot does not.
    if (i < n && t[i] == u'.') {
        size_t j = i + 1, frac = 0;
        while (j < n && t[j] >= u'0' && t[j] <= u'9') ++j, ++frac;
        if (digits + frac > 0) {
            i = j;
            digits += frac;
        }
    }
    if (digits == 0) return TextView::npos;
    // An exponent needs a digit, else the scan stops before the e: in 1e the e is left, so
    // isNumeric fails and leadingNumber gives 1.
    if (allowExponent && i < n && (t[i] == u'e' || t[i] == u'E')) {
        size_t j = i + 1;
        if (j < n && (t[j] == u'+' || t[j] == u'-')) ++j;
        size_t ed = 0;
        while (j < n && t[j] >= u'0' && t[j] <= u'9') ++j, ++ed;
        if (ed > 0) i = j;
    }
    return i;
}

bool isNumeric(TextView t) {
    size_t i = 0, n = t.size();
    while (i < n && t[i] == u' ') ++i;
    size_t e = scanNumber(t, i);
    if (e == TextView::npos) return false;
    while (e < n && t[e] == u' ') ++e;
    return e == n;
}

// At most 15 units means at most 15 digits, below 2^53, so the long long converts to double
// exactly; a dot or exponent falls through to strtod.
static double parseSpan(TextView t, size_t b, size_t e) {
    // Short runs of plain digits are exact integers: no need for strtod.
    if (e > b && e - b <= 15) {
        size_t i = b;
        bool neg = t[i] == u'-';
        if (neg || t[i] == u'+') ++i;
        if (i < e) {
            long long n = 0;
            size_t j = i;
            while (j < e && t[j] >= u'0' && t[j] <= u'9') n = n * 10 + (t[j++] - u'0');
            if (j == e) return neg ? -static_cast<double>(n) : static_cast<double>(n);
        }
    }
    std::string s;
    s.reserve(e - b);
    for (size_t i = b; i < e; ++i) s.push_back(static_cast<char>(t[i]));
    // The span holds only ASCII, so narrowing to char loses nothing; overflow such as 1e400 yields
    // 0.
    double v = std::strtod(s.c_str(), nullptr);
    if (!std::isfinite(v)) return 0.0;
    return v;
}

double parseNumber(TextView t) {
    size_t i = 0, n = t.size();
    while (i < n && t[i] == u' ') ++i;
    size_t e = scanNumber(t, i);
    if (e == TextView::npos) return 0.0;
    return parseSpan(t, i, e);
}

// Works on the half-width form, so full-width digits count and a leading ideographic space is
// skipped like blanks and tabs; trailing text is ignored, so １２円 gives 12.
double leadingNumber(TextView t) {
    Text h = toHalfWidth(t);
    size_t i = 0, n = h.size();
    while (i < n && (h[i] == u' ' || h[i] == u'\t')) ++i;
    size_t e = scanNumber(h, i);
    if (e == TextView::npos) return 0.0;
    return parseSpan(h, i, e);
}

double numericValue(TextView t) {
    return isNumeric(t) ? parseNumber(t) : leadingNumber(t);
}

Text formatNumber(double v) {
    if (!std::isfinite(v) || v == 0) return u"0";
    if (v == std::trunc(v) && std::fabs(v) < 1e15) {
        // Whole numbers below 15 digits print exactly: skip the general formatter.
        long long n = static_cast<long long>(v);
        // 24 units hold at most 15 digits and a sign, filled from the right; negating n cannot
        // overflow below 1e15.
        char16_t buf[24];
        int i = 24;
        bool neg = n < 0;
        unsigned long long u =
            neg ? static_cast<unsigned long long>(-n) : static_cast<unsigned long long>(n);
        do {
            buf[--i] = static_cast<char16_t>(u'0' + u % 10);
            u /= 10;
        } while (u);
        if (neg) buf[--i] = u'-';
        return Text(buf + i, buf + 24);
    }
    char buf[64];
    // %.15G keeps 15 significant digits, drops trailing zeros and uses E notation for exponents
    // below -4 or from 15 up, so 1e20 gives 1E+20.
    std::snprintf(buf, sizeof buf, "%.15G", v);
    // The exponent is written with a sign and at least two digits.
    Text out;
    const char* e = std::strchr(buf, 'E');
    for (const char* c = buf; *c && c != e; ++c) out.push_back(static_cast<char16_t>(*c));
    if (e) {
        out.push_back(u'E');
        const char* d = e + 1;
        char sign = '+';
        if (*d == '+' || *d == '-') sign = *d++;
        out.push_back(static_cast<char16_t>(sign));
        while (*d == '0' && d[1] != 0 && std::strlen(d) > 2) ++d;
        if (std::strlen(d) < 2) out.push_back(u'0');
        for (; *d; ++d) out.push_back(static_cast<char16_t>(*d));
    }
    return out;
}

// Non-integers below 1e15 are printed to 15 decimal places and read back, so 0.1 + 0.2, held as
// 0.30000000000000004, becomes 0.3.
double roundTo15(double v) {
    if (!std::isfinite(v) || std::fabs(v) >= 1e15 || v == std::trunc(v)) return v;
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.15f", v);
    double r = std::strtod(buf, nullptr);
    return r == 0 ? 0.0 : r; // no negative zero
}

bool toInt32Banker(double v, int& out) {
    if (!std::isfinite(v)) return false;
    // The range is checked after rounding, so 2147483647.4 fits but 2147483647.5, rounding to
    // 2147483648, fails; 2.5 gives 2 and 3.5 gives 4.
    double r = std::nearbyint(v); // default rounding mode: half to even
    if (r < -2147483648.0 || r > 2147483647.0) return false;
    out = static_cast<int>(r);
    return true;
}

} // namespace tavomi
