/*
 * Formats values for the 書式 functions. formatValue trims the format and tries the named formats.
 * Failing that, it splits the format at unquoted ';', and the first section's codes choose text,
 * date or number formatting. Numbers go through decimalOf, which reduces a double to at most 15
 * significant decimal digits, and roundDecimal, so rounding works on decimal digits. Dates come
 * from a serial number or a date text as DateParts and are printed by walking the format's tokens.
 * A value that cannot be read the way its format needs is returned unchanged.
 */
#include "library/strings_format.h"

#include "library/strings_convert.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace tavomi {

namespace {

constexpr char16_t kYenSign = 0xA5; // the currency symbol of the Japanese conventions

// ---- Decimal digits

// A non-negative number as decimal digits: `digits` without leading zeros and the count of
// them that stand before the decimal point (may be negative or beyond the digits).
struct Decimal {
    std::string digits;
    int point = 0;
};

// The 15 significant digits of |v|, as the number texts of the language use.
Decimal decimalOf(double v) {
    Decimal d;
    v = std::fabs(v);
    // Zero, infinity and NaN all give no digits, which later steps treat as the value zero.
    if (v == 0 || !std::isfinite(v)) return d;
    char buf[64];
    // %.14e prints one digit before the point and fourteen after. For example, 1234.5 gives
    // 1.23450000000000e+03: the point is 3 + 1 = 4, and after trailing zeros drop the digits are
    // 12345.
    std::snprintf(buf, sizeof buf, "%.14e", v);
    std::string s(buf);
    size_t e = s.find('e');
    for (size_t i = 0; i < e; ++i)
        if (s[i] >= '0' && s[i] <= '9') d.digits.push_back(s[i]);
    d.point = std::atoi(s.c_str() + e + 1) + 1;
    while (!d.digits.empty() && d.digits.back() == '0') d.digits.pop_back();
    return d;
}

// Rounds half away from zero to `decimals` places; gives the integer digits ("0" when none)
// and exactly `decimals` fraction digits.
void roundDecimal(Decimal d, int decimals, std::string& intPart, std::string& frac) {
    // keep counts the digits that survive. For 1234.5 (digits 12345, point 4), 0 decimals keep 4
    // digits, and the dropped '5' rounds them up to 1235.
    int keep = d.point + decimals;
    // When keep < 0, the first digit lies too far right to reach half a unit, so the value becomes
    // zero. keep == 0 still rounds: 0.06 to one place carries into a new leading 1 and becomes
    // 0.1.
    if (keep < 0) {
        d.digits.clear();
    } else if (static_cast<size_t>(keep) < d.digits.size()) {
        bool up = d.digits[static_cast<size_t>(keep)] >= '5';
        d.digits.resize(static_cast<size_t>(keep));
        if (up) {
            int i = keep - 1;
            // Trailing 9s become 0 as the carry moves left. If all are 9, a new 1 is inserted and
            // the point moves right, so 99.96 to one place gives 100.0.
            while (i >= 0 && d.digits[static_cast<size_t>(i)] == '9')
                d.digits[static_cast<size_t>(i--)] = '0';
            if (i >= 0) {
                ++d.digits[static_cast<size_t>(i)];
            } else {
                d.digits.insert(d.digits.begin(), '1');
                ++d.point;
            }
        }
    }
    // Positions outside the kept digits read as '0', which pads zeros on either side of the
    // digits.
    auto digitAt = [&](int i) {
        return i >= 0 && static_cast<size_t>(i) < d.digits.size() ? d.digits[static_cast<size_t>(i)]
                                                                  : '0';
    };
    intPart.clear();
    for (int i = 0; i < d.point; ++i) intPart.push_back(digitAt(i));
    size_t nz = intPart.find_first_not_of('0');
    // Leading zeros are stripped, leaving "0" for a value below one.
    intPart = nz == std::string::npos ? "0" : intPart.substr(nz);
    frac.clear();
    for (int i = 0; i < decimals; ++i) frac.push_back(digitAt(d.point + i));
}

bool allZero(const std::string& a, const std::string& b) {
    return a.find_first_not_of('0') == std::string::npos &&
           b.find_first_not_of('0') == std::string::npos;
}

void appendAscii(Text& out, const std::string& s) {
    for (char c : s) out.push_back(static_cast<char16_t>(c));
}

Text twoDigits(int n) {
    Text t;
    if (n < 10) t.push_back(u'0');
    appendAscii(t, std::to_string(n));
    return t;
}

Text number(long long n) {
    Text t;
    appendAscii(t, std::to_string(n));
    return t;
}

bool equalsAsciiNoCase(TextView a, const char* b) {
    size_t n = 0;
    for (; b[n]; ++n) {
        if (n >= a.size()) return false;
        char16_t x = a[n];
        char16_t y = static_cast<char16_t>(b[n]);
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    // Lengths must match exactly, so a longer a fails even when b is its prefix.
    return n == a.size();
}

// ---- Sections of a format text

// The format split at ";" outside quotes and escapes.
std::vector<Text> splitSections(TextView f) {
    // The list starts with one empty section. A format without ';' therefore yields one section,
    // and a leading ';' yields an empty first section.
    std::vector<Text> out(1);
    for (size_t i = 0; i < f.size(); ++i) {
        char16_t c = f[i];
        if (c == u'"') {
            size_t close = f.find(u'"', i + 1);
            // An unclosed quote runs to the end of the format. Quotes and escapes stay in the
            // section text for the later passes.
            size_t end = close == TextView::npos ? f.size() : close + 1;
            out.back().append(f.substr(i, end - i));
            i = end - 1;
        } else if (c == u'\\' && i + 1 < f.size()) {
            out.back().append(f.substr(i, 2));
            ++i;
        } else if (c == u';') {
            out.emplace_back();
        } else {
            out.back().push_back(c);
        }
    }
    return out;
}

// The section's characters outside quotes and escapes.
Text codesOf(TextView s) {
    Text out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'"') {
            size_t close = s.find(u'"', i + 1);
            // Everything after an unclosed quote is dropped.
            if (close == TextView::npos) break;
            i = close;
        } else if (s[i] == u'\\') {
            ++i;
        } else {
            out.push_back(s[i]);
        }
    }
    return out;
}

enum class Kind { Number, Date, String };

Kind kindOf(TextView section) {
    Text codes = codesOf(section);
    // The order of the tests settles mixed sections: any @ or & makes a text format even beside 0
    // or #, and 0 or # outranks the date letters.
    if (codes.find_first_of(u"@&") != Text::npos) return Kind::String;
    if (codes.find_first_of(u"0#") != Text::npos) return Kind::Number;
    for (char16_t c : codes) {
        char16_t l = c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
        // Letters compare in lower case, and '/' or ':' alone already make a date section.
        if (TextView(u"dmyhnswqctage/:").find(l) != TextView::npos) return Kind::Date;
    }
    return Kind::Number;
}

// ---- Number formats

struct NumToken {
    enum Type { Zero, Hash, Point, Comma, Percent, Exp, Literal } type;
    Text text; // Literal: the text; Exp: "E+", "E-", "e+" or "e-"
};

// Splits a number section into placeholder, point, comma, percent and exponent tokens. Quoted text
// and escaped characters become literals.
std::vector<NumToken> tokenizeNumber(TextView s) {
    std::vector<NumToken> out;
    // Only the first '.' is a point, and later dots are literals. An E that comes before any
    // placeholder is also a literal.
    bool sawDigit = false, sawPoint = false;
    // Adjacent literals merge into one token.
    auto literal = [&](TextView t) {
        if (!out.empty() && out.back().type == NumToken::Literal)
            out.back().text.append(t);
        else
            out.push_back({NumToken::Literal, Text(t)});
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == u'"') {
            size_t close = s.find(u'"', i + 1);
            size_t end = close == TextView::npos ? s.size() : close;
            literal(s.substr(i + 1, end - i - 1));
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < s.size()) literal(s.substr(++i, 1));
        } else if (c == u'0' || c == u'#') {
            out.push_back({c == u'0' ? NumToken::Zero : NumToken::Hash, Text()});
            sawDigit = true;
        } else if (c == u'.' && !sawPoint) {
            out.push_back({NumToken::Point, Text()});
            sawPoint = true;
        } else if (c == u',') {
            out.push_back({NumToken::Comma, Text()});
        } else if (c == u'%') {
            out.push_back({NumToken::Percent, Text()});
        } else if ((c == u'E' || c == u'e') && sawDigit && i + 1 < s.size() &&
                   (s[i + 1] == u'+' || s[i + 1] == u'-')) {
            // An E or e followed by + or - after a placeholder is an exponent, and the sign is
            // kept in the token text for output.
            out.push_back({NumToken::Exp, Text(s.substr(i, 2))});
            ++i;
        } else {
            literal(s.substr(i, 1));
        }
    }
    return out;
}

bool isDigitToken(const NumToken& t) {
    return t.type == NumToken::Zero || t.type == NumToken::Hash;
}

// Formats |v| by one number section; `negative` puts a minus in front unless the rounded
// result is zero.
Text formatNumberSection(double v, TextView section, bool negative) {
    std::vector<NumToken> toks = tokenizeNumber(section);
    const size_t n = toks.size();
    // n means absent for both positions.
    size_t point = n, exp = n;
    for (size_t i = 0; i < n; ++i) {
        if (toks[i].type == NumToken::Point && point == n) point = i;
        if (toks[i].type == NumToken::Exp && exp == n) exp = i;
    }
    if (exp < point) point = n; // a point after the exponent is literal
    // The integer part ends at the point, or at the exponent when it comes first or there is no
    // point.
    const size_t intEnd = std::min(point, exp);

    // Integer placeholders, grouping and scaling commas.
    size_t firstDigit = n, lastDigit = n;
    for (size_t i = 0; i < intEnd; ++i) {
        if (!isDigitToken(toks[i])) continue;
        if (firstDigit == n) firstDigit = i;
        lastDigit = i;
    }
    int intCount = 0, intMin = 0;
    bool grouping = false, sawZero = false;
    int scale = 0;
    for (size_t i = 0; i < intEnd; ++i) {
        if (isDigitToken(toks[i])) {
            ++intCount;
            if (toks[i].type == NumToken::Zero) sawZero = true;
            // intMin counts every placeholder from the first 0 on. In "#0#", that makes intMin 2.
            if (sawZero) ++intMin;
        } else if (toks[i].type == NumToken::Comma && firstDigit < i) {
            // Between placeholders it groups; after the last one it divides by 1000.
            if (lastDigit > i)
                grouping = true;
            else
                ++scale;
        }
    }
    int fracCount = 0, fracMin = 0;
    for (size_t i = point + 1; i < exp && point < n; ++i) {
        if (!isDigitToken(toks[i])) continue;
        ++fracCount;
        // fracMin is the position of the last 0 after the point, so "0.0#0" still forces three
        // places.
        if (toks[i].type == NumToken::Zero) fracMin = fracCount;
    }
    int expMin = 0;
    for (size_t i = exp + 1; i < n && exp < n; ++i)
        if (toks[i].type == NumToken::Zero) ++expMin;
    int percents = 0;
    for (const auto& t : toks)
        if (t.type == NumToken::Percent) ++percents;
    if (intCount == 0 && fracCount == 0 && exp == n) {
        // No placeholder: the section is text only.
        Text out;
        for (const auto& t : toks)
            if (t.type == NumToken::Literal)
                out.append(t.text);
            else if (t.type == NumToken::Percent)
                out.push_back(u'%');
        return out;
    }

    Decimal dec = decimalOf(v);
    // Each % multiplies by 100 and each scaling comma divides by 1000, both done by moving the
    // decimal point. For example, "0%" on 0.25 moves the point two places and gives 25.
    if (!dec.digits.empty()) dec.point += 2 * percents - 3 * scale;
    std::string intDigits, frac;
    int exponent = 0;
    if (exp < n && !dec.digits.empty()) {
        // Scientific: the mantissa has as many integer digits as there are placeholders.
        exponent = dec.point - intCount;
        Decimal m = dec;
        m.point = intCount;
        roundDecimal(m, fracCount, intDigits, frac);
        bool over =
            intCount == 0 ? intDigits != "0" : intDigits.size() > static_cast<size_t>(intCount);
        if (over) { // rounding reached the next power of ten
            ++exponent;
            // For 9.999 under "0.00E+00", the first rounding gives 10.00. Rounding again with one
            // integer digit fewer gives 1.00 with exponent 1.
            m.point = intCount - 1;
            roundDecimal(m, fracCount, intDigits, frac);
        }
    } else {
        roundDecimal(dec, fracCount, intDigits, frac);
    }
    // A value that rounds to zero prints without a minus, so -0.001 under "0.00" gives 0.00.
    if (negative && allZero(intDigits, frac)) negative = false;

    // Trailing # places fall away; the integer part pads to its 0 placeholders.
    while (static_cast<int>(frac.size()) > fracMin && frac.back() == '0') frac.pop_back();
    // With no 0 among the integer placeholders, a zero integer part prints nothing: 0.5 under
    // "#.##" gives ".5".
    if (intDigits == "0" && intMin == 0) intDigits.clear();
    if (static_cast<int>(intDigits.size()) < intMin)
        intDigits.insert(0, static_cast<size_t>(intMin) - intDigits.size(), '0');

    Text out;
    if (negative) out.push_back(u'-');
    const size_t total = intDigits.size();
    size_t emitted = 0;
    auto emitDigits = [&](size_t count) {
        for (size_t k = 0; k < count && emitted < total; ++k, ++emitted) {
            // A comma goes before each digit whose remaining count is a multiple of three, so
            // 1234567 prints as 1,234,567.
            if (grouping && emitted > 0 && (total - emitted) % 3 == 0) out.push_back(u',');
            out.push_back(static_cast<char16_t>(intDigits[emitted]));
        }
    };
    int seen = 0;
    size_t fracSeen = 0;
    for (size_t i = 0; i < n; ++i) {
        const NumToken& t = toks[i];
        // With no integer placeholder, as in ".00", any integer digits appear where the integer
        // part ends.
        if (i == intEnd && intCount == 0) emitDigits(total);
        if (i < intEnd) {
            if (isDigitToken(t)) {
                // Surplus digits go to the first placeholder; placeholders left of the
                // digits get nothing.
                ++seen;
                size_t count;
                // For 12345 under "#,##0", total is 5 and intCount is 4. The first placeholder
                // takes 2 digits and the rest one each, giving 12,345.
                if (total >= static_cast<size_t>(intCount))
                    count = seen == 1 ? total - static_cast<size_t>(intCount) + 1 : 1;
                else
                    count = seen <= intCount - static_cast<int>(total) ? 0 : 1;
                emitDigits(count);
                continue;
            }
        } else if (i == point) {
            // The point prints when fraction digits remain or when the format has no fraction
            // placeholders. So "0." on 3 gives "3.", while "0.##" gives "3".
            if (!frac.empty() || fracCount == 0) out.push_back(u'.');
            continue;
        } else if (i > point && i < exp && isDigitToken(t)) {
            if (fracSeen < frac.size()) out.push_back(static_cast<char16_t>(frac[fracSeen]));
            ++fracSeen;
            continue;
        } else if (i == exp) {
            // The E or e is copied as written. A negative exponent always shows its minus, and a
            // plus shows only for E+ or e+.
            out.push_back(t.text[0]);
            if (exponent < 0)
                out.push_back(u'-');
            else if (t.text[1] == u'+')
                out.push_back(u'+');
            std::string e = std::to_string(exponent < 0 ? -exponent : exponent);
            if (static_cast<int>(e.size()) < expMin)
                e.insert(0, static_cast<size_t>(expMin) - e.size(), '0');
            appendAscii(out, e);
            continue;
        } else if (i > exp && isDigitToken(t)) {
            // Placeholders after the exponent were used for its width, not printed.
            continue;
        }
        if (t.type == NumToken::Literal)
            out.append(t.text);
        else if (t.type == NumToken::Percent)
            out.push_back(u'%');
    }
    return out;
}

Text formatNumberValue(double v, const std::vector<Text>& sections) {
    // Sections are positive;negative;zero. The negative section gets the magnitude and no minus.
    // If it is empty or missing, the first section is used with the sign.
    if (v < 0 && sections.size() >= 2 && !sections[1].empty())
        return formatNumberSection(-v, sections[1], false);
    if (v == 0 && sections.size() >= 3 && !sections[2].empty())
        return formatNumberSection(0, sections[2], false);
    return formatNumberSection(v, sections[0], v < 0);
}

// ---- Dates

long long daysFromCivil(long long y, int m, int d) {
    // Counts days from 1970-01-01 in the proleptic Gregorian calendar, with years starting in
    // March so the leap day falls last. For example, 2004-01-02 gives 12419.
    y -= m <= 2;
    // Floor division keeps years before 0 in the right 400-year era.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    const long long doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civilFromDays(long long z, int& y, int& m, int& d) {
    // Inverse of daysFromCivil, which uses the same March-based years and 400-year eras.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const long long doe = z - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

constexpr long long kSerialBase = 25569; // days from 1899-12-30 to 1970-01-01

int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (m == 2 && ((y % 4 == 0 && y % 100 != 0) || y % 400 == 0)) return 29;
    return days[m - 1];
}

bool validDate(const DateParts& d) {
    // Years must lie in 100..9999 and every time field in its clock range; leap days follow the
    // Gregorian rule.
    return d.year >= 100 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
           d.day <= daysInMonth(d.year, d.month) && d.hour >= 0 && d.hour <= 23 && d.minute >= 0 &&
           d.minute <= 59 && d.second >= 0 && d.second <= 59;
}

long long unixDays(const DateParts& d) {
    return daysFromCivil(d.year, d.month, d.day);
}

// 1 = Sunday .. 7 = Saturday.
int weekdayOf(const DateParts& d) {
    long long z = unixDays(d);
    // Day 0, 1970-01-01, gives (0 + 7 + 4) % 7 + 1 = 5, a Thursday. Adding 7 keeps negative day
    // counts in range.
    return static_cast<int>(((z % 7) + 7 + 4) % 7) + 1;
}

int dayOfYear(const DateParts& d) {
    return static_cast<int>(unixDays(d) - daysFromCivil(d.year, 1, 1)) + 1;
}

// Weeks start on Sunday; week 1 holds 1 January.
int weekOfYear(const DateParts& d) {
    DateParts jan1 = d;
    jan1.month = 1;
    jan1.day = 1;
    // The day of the year is shifted by the weekday of 1 January. When that is a Saturday (7), 2
    // January gives (1 + 6) / 7 + 1 = week 2.
    return (dayOfYear(d) - 1 + weekdayOf(jan1) - 1) / 7 + 1;
}

struct Era {
    int year, month, day;
    const char16_t* name;
    const char16_t* initial;
    const char16_t* letter;
};
// Newest first, so the first era that starts on or before the date is the one it falls in.
constexpr Era kEras[] = {
    {2019, 5, 1, u"令和", u"令", u"R"},   {1989, 1, 8, u"平成", u"平", u"H"},
    {1926, 12, 25, u"昭和", u"昭", u"S"}, {1912, 7, 30, u"大正", u"大", u"T"},
    {1868, 1, 1, u"明治", u"明", u"M"},
};

const Era* eraOf(const DateParts& d) {
    for (const Era& e : kEras) {
        if (d.year > e.year ||
            (d.year == e.year && (d.month > e.month || (d.month == e.month && d.day >= e.day))))
            return &e;
    }
    // Dates before the oldest entry have no era; the g codes then print nothing and e prints the
    // plain year.
    return nullptr;
}

const char16_t* const kDayNames[] = {u"Sunday",   u"Monday", u"Tuesday", u"Wednesday",
                                     u"Thursday", u"Friday", u"Saturday"};
const char16_t* const kDayKanji[] = {u"日", u"月", u"火", u"水", u"木", u"金", u"土"};
const char16_t* const kMonthNames[] = {u"January",   u"February", u"March",    u"April",
                                       u"May",       u"June",     u"July",     u"August",
                                       u"September", u"October",  u"November", u"December"};

Text shortDate(const DateParts& d) {
    return number(d.year) + u"/" + twoDigits(d.month) + u"/" + twoDigits(d.day);
}
Text longTime(const DateParts& d) {
    return number(d.hour) + u":" + twoDigits(d.minute) + u":" + twoDigits(d.second);
}
Text generalDate(const DateParts& d, bool hasDate, bool hasTime) {
    if (hasDate && hasTime) return shortDate(d) + u" " + longTime(d);
    if (hasTime) return longTime(d);
    return shortDate(d);
}

struct DateToken {
    Text code; // lower-case code, or empty for a literal
    Text text; // the literal, or the code as written
};

std::vector<DateToken> tokenizeDate(TextView s) {
    // Longer codes precede their prefixes, so "dddd" is not read as "dd" twice.
    static const char16_t* const codes[] = {
        u"ttttt", u"dddddd", u"ddddd", u"dddd", u"ddd", u"dd",   u"d",   u"aaaa", u"aaa",
        u"am/pm", u"a/p",    u"ampm",  u"ww",   u"w",   u"mmmm", u"mmm", u"mm",   u"m",
        u"q",     u"yyyy",   u"yy",    u"y",    u"hh",  u"h",    u"nn",  u"n",    u"ss",
        u"s",     u"ggg",    u"gg",    u"g",    u"ee",  u"e",    u"c"};
    std::vector<DateToken> out;
    auto literal = [&](TextView t) {
        if (!out.empty() && out.back().code.empty())
            out.back().text.append(t);
        else
            out.push_back({Text(), Text(t)});
    };
    for (size_t i = 0; i < s.size(); ++i) {
        char16_t c = s[i];
        if (c == u'"') {
            size_t close = s.find(u'"', i + 1);
            size_t end = close == TextView::npos ? s.size() : close;
            literal(s.substr(i + 1, end - i - 1));
            i = end;
            continue;
        }
        if (c == u'\\') {
            if (i + 1 < s.size()) literal(s.substr(++i, 1));
            continue;
        }
        bool matched = false;
        for (const char16_t* code : codes) {
            TextView cv(code);
            if (i + cv.size() > s.size()) continue;
            TextView piece = s.substr(i, cv.size());
            bool same = true;
            for (size_t k = 0; k < cv.size() && same; ++k) {
                char16_t x = piece[k];
                if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
                same = x == cv[k];
            }
            if (!same) continue;
            out.push_back({Text(cv), Text(piece)});
            // Matching is greedy and ignores case. The written form is kept so AM/PM can print in
            // the case it was written.
            i += cv.size() - 1;
            matched = true;
            break;
        }
        if (!matched) literal(s.substr(i, 1));
    }
    return out;
}

Text formatDate(const DateParts& d, bool hasDate, bool hasTime, TextView section) {
    std::vector<DateToken> toks = tokenizeDate(section);
    bool twelve = false;
    for (const auto& t : toks)
        if (t.code == u"am/pm" || t.code == u"a/p" || t.code == u"ampm") twelve = true;
    // m and mm are minutes right after an hour or right before a second.
    std::vector<bool> minute(toks.size(), false);
    for (size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].code != u"m" && toks[i].code != u"mm") continue;
        // Looks back past literals to the nearest code: only h or hh there makes a minute.
        // Otherwise the next code must be s or ss. So "h:mm" and "mm:ss" give minutes, and
        // "yyyy/mm" gives the month.
        for (size_t j = i; j-- > 0;) {
            if (toks[j].code.empty()) continue;
            minute[i] = toks[j].code == u"h" || toks[j].code == u"hh";
            break;
        }
        for (size_t j = i + 1; j < toks.size() && !minute[i]; ++j) {
            if (toks[j].code.empty()) continue;
            minute[i] = toks[j].code == u"s" || toks[j].code == u"ss";
            break;
        }
    }
    // On the 12-hour clock, 0 and 12 both show 12, and 13 shows 1.
    int hour12 = d.hour % 12 == 0 ? 12 : d.hour % 12;
    int hour = twelve ? hour12 : d.hour;
    const Era* era = eraOf(d);
    // Era years count from 1 in the era's first year, so 2019 in 令和 is year 1.
    int eraYear = era ? d.year - era->year + 1 : d.year;
    Text out;
    for (size_t i = 0; i < toks.size(); ++i) {
        const Text& c = toks[i].code;
        if (c.empty())
            out.append(toks[i].text);
        else if (c == u"ttttt")
            out.append(longTime(d));
        else if (c == u"c")
            out.append(generalDate(d, hasDate, hasTime));
        else if (c == u"dddddd")
            out.append(number(d.year) + u"年" + number(d.month) + u"月" + number(d.day) + u"日");
        else if (c == u"ddddd")
            out.append(shortDate(d));
        else if (c == u"dddd")
            out.append(kDayNames[weekdayOf(d) - 1]);
        else if (c == u"ddd")
            out.append(Text(kDayNames[weekdayOf(d) - 1]).substr(0, 3));
        else if (c == u"dd")
            out.append(twoDigits(d.day));
        else if (c == u"d")
            out.append(number(d.day));
        else if (c == u"aaaa")
            out.append(Text(kDayKanji[weekdayOf(d) - 1]) + u"曜日");
        else if (c == u"aaa")
            out.append(kDayKanji[weekdayOf(d) - 1]);
        else if (c == u"ww")
            out.append(number(weekOfYear(d)));
        else if (c == u"w")
            out.append(number(weekdayOf(d)));
        else if (c == u"mmmm")
            out.append(kMonthNames[d.month - 1]);
        else if (c == u"mmm")
            out.append(Text(kMonthNames[d.month - 1]).substr(0, 3));
        else if (c == u"mm")
            out.append(twoDigits(minute[i] ? d.minute : d.month));
        else if (c == u"m")
            out.append(number(minute[i] ? d.minute : d.month));
        else if (c == u"q")
            out.append(number((d.month - 1) / 3 + 1));
        else if (c == u"yyyy")
            out.append(number(d.year));
        else if (c == u"yy")
            out.append(twoDigits(d.year % 100));
        else if (c == u"y")
            out.append(number(dayOfYear(d)));
        else if (c == u"hh")
            out.append(twoDigits(hour));
        else if (c == u"h")
            out.append(number(hour));
        else if (c == u"nn")
            out.append(twoDigits(d.minute));
        else if (c == u"n")
            out.append(number(d.minute));
        else if (c == u"ss")
            out.append(twoDigits(d.second));
        else if (c == u"s")
            out.append(number(d.second));
        else if (c == u"ampm")
            out.append(d.hour < 12 ? u"午前" : u"午後");
        else if (c == u"am/pm" || c == u"a/p") {
            // Only the first letter decides the case of the whole mark: "Am/pm" prints upper case
            // and "aM/PM" lower.
            bool upper = toks[i].text[0] == u'A';
            Text mark = d.hour < 12 ? (c == u"a/p" ? u"a" : u"am") : (c == u"a/p" ? u"p" : u"pm");
            out.append(upper ? toUpperLetters(mark) : mark);
        } else if (c == u"ggg")
            out.append(era ? era->name : u"");
        else if (c == u"gg")
            out.append(era ? era->initial : u"");
        else if (c == u"g")
            out.append(era ? era->letter : u"");
        else if (c == u"ee")
            out.append(twoDigits(eraYear % 100));
        else if (c == u"e")
            out.append(number(eraYear));
    }
    return out;
}

// ---- Date parsing

struct Scanner {
    // take and takeNoCase advance only on a match. number may advance even when it fails, so the
    // parsers reset i themselves.
    Text s;
    size_t i = 0;
    void blanks() {
        while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
    }
    bool number(int& v, int& digits) {
        size_t b = i;
        long long n = 0;
        // At most nine digits are read so the value fits an int. A tenth digit makes the read
        // fail.
        while (i < s.size() && s[i] >= u'0' && s[i] <= u'9' && i - b < 9)
            n = n * 10 + (s[i++] - u'0');
        digits = static_cast<int>(i - b);
        v = static_cast<int>(n);
        return digits > 0 && !(i < s.size() && s[i] >= u'0' && s[i] <= u'9');
    }
    bool take(TextView t) {
        if (s.compare(i, t.size(), t) != 0) return false;
        i += t.size();
        return true;
    }
    bool takeNoCase(const char* t) {
        size_t n = std::char_traits<char>::length(t);
        if (i + n > s.size() || !equalsAsciiNoCase(TextView(s).substr(i, n), t)) return false;
        i += n;
        return true;
    }
    bool atEnd() const { return i == s.size(); }
};

bool parseDatePart(Scanner& sc, DateParts& d) {
    size_t start = sc.i;
    int y, m, day, yd, md, dd;
    if (!sc.number(y, yd)) return false;
    // The separator after the year picks the form. 年 needs 月 and takes an optional 日. A / - or .
    // must repeat between month and day, so 2004-01-02 parses but 2004-01/02 does not.
    char16_t sep = sc.i < sc.s.size() ? sc.s[sc.i] : 0;
    bool kanji = sep == u'年';
    if (!kanji && sep != u'/' && sep != u'-' && sep != u'.') {
        // The position is restored so that the time parser can try the same text.
        sc.i = start;
        return false;
    }
    ++sc.i;
    if (!sc.number(m, md) || !(kanji ? sc.take(u"月") : sc.take(TextView(&sep, 1))) ||
        !sc.number(day, dd)) {
        sc.i = start;
        return false;
    }
    if (kanji) sc.take(u"日");
    // One- or two-digit years are windowed: below 30 they go into the 2000s, otherwise the 1900s,
    // so 04 is 2004 and 99 is 1999.
    if (yd <= 2) y += y < 30 ? 2000 : 1900;
    d.year = y;
    d.month = m;
    d.day = day;
    return true;
}

bool parseTimePart(Scanner& sc, DateParts& d) {
    size_t start = sc.i;
    int meridian = 0; // 1 morning, 2 afternoon
    if (sc.take(u"午前"))
        meridian = 1;
    else if (sc.take(u"午後"))
        meridian = 2;
    sc.blanks();
    int h, m, s = 0, hd, md, sd;
    if (!sc.number(h, hd)) {
        sc.i = start;
        return false;
    }
    // After 時, minutes and seconds are optional, so 13時 alone is 13:00:00. After ':', minutes are
    // required, and seconds need a second ':'.
    bool kanji = sc.take(u"時");
    if (!kanji && !sc.take(u":")) {
        sc.i = start;
        return false;
    }
    if (!sc.number(m, md)) {
        if (!kanji) {
            sc.i = start;
            return false;
        }
        m = 0;
    } else if (kanji) {
        sc.take(u"分");
    }
    if (kanji ? sc.number(s, sd) : (sc.take(u":") && sc.number(s, sd))) {
        if (kanji) sc.take(u"秒");
    } else {
        s = 0;
    }
    sc.blanks();
    if (!meridian) {
        // Matching ignores case and tries "am" before "a", so the longer mark is taken whole.
        if (sc.take(u"午前") || sc.takeNoCase("am") || sc.takeNoCase("a"))
            meridian = 1;
        else if (sc.take(u"午後") || sc.takeNoCase("pm") || sc.takeNoCase("p"))
            meridian = 2;
    }
    if (meridian) {
        // With a morning or afternoon mark the hour must be 1..12. In the morning 12 becomes 0,
        // and in the afternoon 12 stays 12, so 午後1時 is 13.
        if (h < 1 || h > 12) return false;
        h = h % 12 + (meridian == 2 ? 12 : 0);
    }
    d.hour = h;
    d.minute = m;
    d.second = s;
    return true;
}

} // namespace

bool dateToSerial(const DateParts& d, double& serial) {
    if (!validDate(d)) return false;
    // Shifts the Unix day count to the serial base, so 2004-01-02 becomes 12419 + 25569 = 37988.
    double days = static_cast<double>(unixDays(d) + kSerialBase);
    double frac = (d.hour * 3600 + d.minute * 60 + d.second) / 86400.0;
    // Before the base the fraction is subtracted, so the whole part still names the day and the
    // fraction's magnitude is the time. For example, 06:00 on 1899-12-29 is -1.25.
    serial = days >= 0 ? days + frac : days - frac;
    return true;
}

bool serialToDate(double serial, DateParts& d) {
    if (!std::isfinite(serial) || serial < -657434.0 || serial >= 2958466.0) return false;
    double whole = std::trunc(serial);
    // The time comes from the fraction's magnitude, which mirrors dateToSerial's sign rule, and is
    // rounded to whole seconds.
    long long secs = std::llround(std::fabs(serial - whole) * 86400.0);
    long long days = static_cast<long long>(whole);
    // A fraction that rounds to a full day carries into the next day in the direction of the sign.
    if (secs >= 86400) {
        secs -= 86400;
        days += serial < 0 ? -1 : 1;
    }
    civilFromDays(days - kSerialBase, d.year, d.month, d.day);
    d.hour = static_cast<int>(secs / 3600);
    d.minute = static_cast<int>(secs / 60 % 60);
    d.second = static_cast<int>(secs % 60);
    return validDate(d);
}

bool parseDateText(TextView text, DateParts& out) {
    Scanner sc;
    // The text is narrowed first so that full-width digits and separators parse like half-width
    // ones.
    sc.s = toNarrowForms(text);
    sc.blanks();
    DateParts d;
    bool date = parseDatePart(sc, d);
    sc.blanks();
    bool time = parseTimePart(sc, d);
    sc.blanks();
    // A date, a time or both must be found, the whole text must be used, and the combined parts
    // must pass validDate.
    if ((!date && !time) || !sc.atEnd() || !validDate(d)) return false;
    out = d;
    return true;
}

bool valueAsNumber(TextView value, double& out) {
    Text h = toNarrowForms(value);
    if (!isNumeric(h)) {
        // Digit-grouping commas in the integer part, three digits apart: 1,234,567.5
        Text plain;
        bool inInteger = true;
        size_t sinceComma = 0, commas = 0, digitsBefore = 0;
        for (char16_t c : h) {
            if (inInteger && c == u',') {
                // A comma needs digits before it, and each comma after the first needs exactly
                // three digits since the previous one.
                if ((commas > 0 && sinceComma != 3) || digitsBefore == 0) return false;
                ++commas;
                sinceComma = 0;
                continue;
            }
            if (c >= u'0' && c <= u'9') {
                ++sinceComma;
                ++digitsBefore;
            } else if (c != u'+' && c != u'-' && c != u' ') {
                // Leaving the integer part at a point or other character also needs three digits
                // after the last comma, so "1,23.5" is refused.
                if (inInteger && commas > 0 && sinceComma != 3) return false;
                inInteger = false;
            }
            plain.push_back(c);
        }
        if (inInteger && commas > 0 && sinceComma != 3) return false;
        // Without commas nothing was changed and the text is already known not to be a number.
        // With them removed, 1,234,567.5 reads as 1234567.5.
        if (commas == 0 || !isNumeric(plain)) return false;
        h = plain;
    }
    out = parseNumber(h);
    // An infinite or NaN result counts as no number.
    return std::isfinite(out);
}

bool formatPercent(TextView value, Text& out) {
    double v;
    if (!valueAsNumber(value, v)) return false;
    // For example, 0.1234 gives 12.34%.
    out = formatNumberValue(v, {u"#,##0.00%"});
    return true;
}

bool formatCurrency(TextView value, Text& out) {
    double v;
    if (!valueAsNumber(value, v)) return false;
    // The value is rounded to whole yen with grouping: 1234.5 gives ¥1,235, and a negative value
    // puts its minus before the yen sign.
    out = formatNumberValue(v, {Text(1, kYenSign) + u"#,##0"});
    return true;
}

namespace {

// The date a value stands for: a serial number or a date text.
bool valueAsDate(TextView value, DateParts& d, bool& hasDate, bool& hasTime) {
    double serial;
    if (valueAsNumber(value, serial)) {
        if (!serialToDate(serial, d)) return false;
    } else if (parseDateText(value, d)) {
        if (!dateToSerial(d, serial)) return false;
    } else {
        return false;
    }
    // A serial with no whole part is a time only, and one with no fraction is a date only. The
    // general date code c prints only what is present.
    hasDate = std::trunc(serial) != 0;
    hasTime = serial != std::trunc(serial);
    return true;
}

Text formatString(TextView value, const std::vector<Text>& sections) {
    TextView section = sections[0];
    // An empty value takes the second section when there is one.
    if (value.empty() && sections.size() >= 2) section = sections[1];
    // Placeholders and case marks; literals stand where they are.
    struct Item {
        bool placeholder;
        char16_t ch; // '@' or '&' for placeholders
        Text literal;
    };
    std::vector<Item> items;
    bool upper = false, lower = false, leftToRight = false;
    for (size_t i = 0; i < section.size(); ++i) {
        char16_t c = section[i];
        if (c == u'"') {
            size_t close = section.find(u'"', i + 1);
            size_t end = close == TextView::npos ? section.size() : close;
            items.push_back({false, 0, Text(section.substr(i + 1, end - i - 1))});
            i = end;
        } else if (c == u'\\') {
            if (i + 1 < section.size()) items.push_back({false, 0, Text(1, section[++i])});
        } else if (c == u'@' || c == u'&') {
            items.push_back({true, c, Text()});
        } else if (c == u'<') {
            lower = true;
            upper = false;
        } else if (c == u'>') {
            upper = true;
            lower = false;
        } else if (c == u'!') {
            leftToRight = true;
        } else {
            items.push_back({false, 0, Text(1, c)});
        }
    }
    Text v(value);
    if (upper) v = toUpperLetters(v);
    if (lower) v = toLowerLetters(v);
    size_t places = 0;
    for (const auto& it : items) places += it.placeholder ? 1 : 0;
    // Characters per placeholder: right to left unless "!"; the surplus goes to the end that
    // fills last.
    std::vector<Text> fill(places);
    if (places > 0) {
        if (leftToRight) {
            for (size_t k = 0; k < places && k < v.size(); ++k) fill[k] = Text(1, v[k]);
            // Left to right, the last placeholder takes the surplus, so "@@" with "abcd" gives a
            // and "bcd".
            if (v.size() > places) fill[places - 1].append(v.substr(places));
        } else {
            size_t extra = v.size() > places ? v.size() - places : 0;
            // Right to left, "@@@@" with "ab" leaves the first two placeholders empty and gives a
            // and b to the last two. "@@" with "abcd" gives "abc" and "d".
            size_t firstFilled = v.size() >= places ? 0 : places - v.size();
            size_t src = 0;
            for (size_t k = firstFilled; k < places; ++k) {
                size_t take = k == firstFilled ? extra + 1 : 1;
                fill[k] = v.substr(src, take);
                src += take;
            }
        }
    }
    Text out;
    size_t k = 0;
    for (const auto& it : items) {
        if (!it.placeholder) {
            out.append(it.literal);
            continue;
        }
        // An unfilled @ prints a space, and an unfilled & prints nothing.
        if (fill[k].empty() && it.ch == u'@')
            out.push_back(u' ');
        else
            out.append(fill[k]);
        ++k;
    }
    return out;
}

} // namespace

Text formatValue(TextView value, TextView format) {
    Text f = trimBlanks(format);
    // A blank format returns the value unchanged.
    if (f.empty()) return Text(value);
    // Named formats.
    double v;
    DateParts d;
    bool hasDate = false, hasTime = false;
    struct Named {
        const char* name;
        int kind; // 0 number format, 1 date format, 2 words
        const char16_t* notation;
    };
    static const Named named[] = {
        {"General Number", 3, u""},
        {"Currency", 4, u""},
        {"Fixed", 0, u"0.00"},
        {"Standard", 0, u"#,##0.00"},
        {"Percent", 0, u"0.00%"},
        {"Scientific", 0, u"0.00E+00"},
        {"Yes/No", 2, u"Yes;No"},
        {"True/False", 2, u"True;False"},
        {"On/Off", 2, u"On;Off"},
        {"General Date", 1, u"c"},
        {"Long Date", 1, u"dddddd"},
        {"Medium Date", 1, u"yy/mm/dd"},
        {"Short Date", 1, u"ddddd"},
        {"Long Time", 1, u"ttttt"},
        {"Medium Time", 1, u"AMPM hh:nn"},
        {"Short Time", 1, u"hh:nn"},
    };
    for (const Named& n : named) {
        // Names match whole and ignore case. A named format that cannot read the value returns it
        // unchanged.
        if (!equalsAsciiNoCase(f, n.name)) continue;
        switch (n.kind) {
        case 0:
            return valueAsNumber(value, v) ? formatNumberValue(v, {Text(n.notation)}) : Text(value);
        case 1:
            return valueAsDate(value, d, hasDate, hasTime)
                       ? formatDate(d, hasDate, hasTime, n.notation)
                       : Text(value);
        case 2: {
            if (!valueAsNumber(value, v)) return Text(value);
            std::vector<Text> words = splitSections(n.notation);
            // Any nonzero number gives the first word and zero gives the second.
            return v != 0 ? words[0] : words[1];
        }
        case 3:
            // General Number prints the number in the language's own number form via formatNumber.
            return valueAsNumber(value, v) ? formatNumber(v) : Text(value);
        default: {
            Text out;
            // Currency uses the same yen format as 通貨形式.
            return formatCurrency(value, out) ? out : Text(value);
        }
        }
    }
    std::vector<Text> sections = splitSections(f);
    // Only the first section decides the kind. Date and text formats then use only the sections
    // they read.
    switch (kindOf(sections[0])) {
    case Kind::String:
        return formatString(value, sections);
    case Kind::Date:
        if (!valueAsDate(value, d, hasDate, hasTime)) return Text(value);
        return formatDate(d, hasDate, hasTime, sections[0]);
    case Kind::Number:
        break;
    }
    if (!valueAsNumber(value, v)) return Text(value);
    return formatNumberValue(v, sections);
}

} // namespace tavomi
