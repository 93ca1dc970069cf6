/*
 * Works on DateTime values that count days from day 0 (1899/12/30) plus seconds into that day.
 * They are converted to and from calendar dates with floor division, so negative days work too.
 * parseDateTime makes the text half-width and walks it with a Cursor: the Japanese forms, then the
 * numeric ones, then an optional time, with nothing left over. add and diff step or compare values
 * by Interval, and results are checked with inRange.
 */
#include "library/dates_civil.h"

#include <cstdio>

namespace tavomi::civil {

namespace {

constexpr int64_t kDaySeconds = 86400;
// Day 0 (1899/12/30) counted from 1970/01/01.
constexpr int64_t kEpochOffset = -25569;

// Rounds toward negative infinity, unlike /: floorDiv(-1, 86400) is -1 and floorMod gives 86399,
// so one second before day 0 is day -1 at 23:59:59.
int64_t floorDiv(int64_t a, int64_t b) {
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

int64_t floorMod(int64_t a, int64_t b) {
    return a - floorDiv(a, b) * b;
}

bool isLeap(int64_t y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int64_t totalSeconds(const DateTime& t) {
    return t.days * kDaySeconds + t.seconds;
}

DateTime fromTotalSeconds(int64_t s) {
    return {floorDiv(s, kDaySeconds), static_cast<int32_t>(floorMod(s, kDaySeconds))};
}

std::optional<DateTime> checked(const DateTime& t) {
    if (!inRange(t)) return std::nullopt;
    return t;
}

// Month steps: the day is kept and clamped to the length of the month reached.
std::optional<DateTime> addMonths(const DateTime& t, int64_t months) {
    Ymd d = civilFromDays(t.days);
    // Months are counted from year 0 so carries fall out of floor division. 2004/1/31 plus one
    // month gives index 24049, which is 2004 month 2, and the day clamps to 29.
    int64_t index = d.year * 12 + (d.month - 1) + months;
    int64_t year = floorDiv(index, 12);
    int month = static_cast<int>(floorMod(index, 12)) + 1;
    // The year is checked before daysInMonth and daysFromCivil, so a step out of range is refused
    // without computing a day count.
    if (year < kMinYear || year > kMaxYear) return std::nullopt;
    int day = std::min(d.day, daysInMonth(year, month));
    return checked({daysFromCivil(year, month, day), t.seconds});
}

Text asciiText(const char* s) {
    Text out;
    while (*s) out.push_back(static_cast<char16_t>(*s++));
    return out;
}

// ---- Reading texts

class Cursor {
  public:
    explicit Cursor(TextView s) : s_(s) {}
    bool atEnd() const { return i_ >= s_.size(); }
    size_t position() const { return i_; }
    void reset(size_t p) { i_ = p; }
    void skipBlanks() {
        while (i_ < s_.size() && (s_[i_] == u' ' || s_[i_] == u'\t')) ++i_;
    }
    // One to four digits; more digits are no part of any date or time.
    bool number(int64_t& value, int& digits) {
        size_t j = i_;
        value = 0;
        while (j < s_.size() && s_[j] >= u'0' && s_[j] <= u'9') {
            // A fifth digit fails the whole number without moving the cursor, so 20041/1/2 is
            // never read as a date.
            if (j - i_ >= 4) return false;
            value = value * 10 + (s_[j] - u'0');
            ++j;
        }
        digits = static_cast<int>(j - i_);
        if (digits == 0) return false;
        i_ = j;
        return true;
    }
    bool number(int64_t& value) {
        int digits = 0;
        return number(value, digits);
    }
    bool literal(TextView w) {
        if (s_.substr(i_, w.size()) != w) return false;
        i_ += w.size();
        return true;
    }
    // Latin letters compared without case.
    bool literalFolded(TextView w) {
        if (i_ + w.size() > s_.size()) return false;
        if (!equalsFolded(s_.substr(i_, w.size()), w)) return false;
        i_ += w.size();
        return true;
    }
    bool peekSeparator(char16_t& c) const {
        if (atEnd()) return false;
        c = s_[i_];
        return c == u'/' || c == u'-' || c == u'.';
    }

  private:
    TextView s_;
    size_t i_ = 0;
};

bool validDate(int64_t y, int64_t m, int64_t d) {
    return y >= kMinYear && y <= kMaxYear && m >= 1 && m <= 12 && d >= 1 &&
           d <= daysInMonth(y, static_cast<int>(m));
}

struct Era {
    const char16_t* name;
    int64_t first;
};
constexpr Era kEras[] = {
    {u"明治", 1868}, {u"大正", 1912}, {u"昭和", 1926}, {u"平成", 1989}, {u"令和", 2019},
};

// 2004年1月2日, 平成16年1月2日 (元年 for the first), 2004年1月, 1月2日.
bool japaneseDate(Cursor& c, int64_t currentYear, int64_t& y, int64_t& m, int64_t& d) {
    size_t start = c.position();
    int64_t eraFirst = 0;
    for (const Era& e : kEras)
        if (c.literal(e.name)) {
            eraFirst = e.first;
            break;
        }
    int64_t n = 0;
    int digits = 0;
    bool haveNumber = c.number(n, digits);
    if (!haveNumber && eraFirst && c.literal(u"元")) {
        n = 1;
        haveNumber = true;
    }
    if (haveNumber && c.literal(u"年")) {
        if (eraFirst) {
            if (n < 1) return false;
            // Era years count from 1: 平成16年 is 1989 + 16 - 1 = 2004.
            y = eraFirst + n - 1;
        } else {
            // One or two digits are widened (04年 is 2004, 95年 is 1995); three or more digits stand
            // as written.
            y = digits <= 2 ? widenYear(n) : n;
        }
        if (!c.number(m) || !c.literal(u"月")) return false;
        size_t afterMonth = c.position();
        if (c.number(d) && c.literal(u"日")) return true;
        // Without a day, the cursor returns to just after 月 and the first of the month is used, so
        // 2004年1月 is 2004/01/01.
        c.reset(afterMonth);
        d = 1;
        return true;
    }
    // An era name needs a year, so 平成1月2日 is no date.
    if (eraFirst) return false;
    c.reset(start);
    y = currentYear;
    return c.number(m) && c.literal(u"月") && c.number(d) && c.literal(u"日");
}

// 2004/1/2, 2004-1-2, 2004.1.2, 04/1/2, 2004/1, 1/2.
bool numericDate(Cursor& c, int64_t currentYear, int64_t& y, int64_t& m, int64_t& d) {
    int64_t a = 0, b = 0;
    int aDigits = 0;
    if (!c.number(a, aDigits)) return false;
    char16_t sep = 0;
    if (!c.peekSeparator(sep)) return false;
    c.literal(TextView(&sep, 1));
    if (!c.number(b)) return false;
    char16_t second = 0;
    // A third part needs the same separator as the first, so 2004/1-2 is not read as three parts.
    if (c.peekSeparator(second) && second == sep) {
        c.literal(TextView(&sep, 1));
        if (!c.number(d)) return false;
        // With three parts, the first is always the year, so 04/1/2 is 2004/01/02.
        y = aDigits <= 2 ? widenYear(a) : a;
        m = b;
        return true;
    }
    // Two parts only with "/": "1.5" and "1-5" are numbers and arithmetic, not dates.
    if (sep != u'/') return false;
    // Three or four digits make a year and month (2004/1 is 2004/01/01); one or two make a month
    // and day in the current year (1/2).
    if (aDigits >= 3) {
        y = a;
        m = b;
        d = 1;
    } else {
        y = currentYear;
        m = a;
        d = b;
    }
    return true;
}

bool parseDatePart(Cursor& c, int64_t currentYear, DateTime& out) {
    size_t start = c.position();
    int64_t y = 0, m = 0, d = 0;
    bool ok = japaneseDate(c, currentYear, y, m, d);
    if (!ok) {
        c.reset(start);
        ok = numericDate(c, currentYear, y, m, d);
    }
    // Both forms are validated only here, so 2004/2/30 fails as a whole; the reset lets
    // parseTimePart start again from the same place.
    if (!ok || !validDate(y, m, d)) {
        c.reset(start);
        return false;
    }
    out.days = daysFromCivil(y, static_cast<int>(m), static_cast<int>(d));
    return true;
}

// 0 none, 1 morning, 2 afternoon.
int meridiem(Cursor& c) {
    if (c.literal(u"午前") || c.literalFolded(u"AM")) return 1;
    if (c.literal(u"午後") || c.literalFolded(u"PM")) return 2;
    return 0;
}

bool parseTimePart(Cursor& c, DateTime& out) {
    size_t start = c.position();
    int before = meridiem(c);
    c.skipBlanks();
    int64_t h = 0, mi = 0, s = 0;
    if (!c.number(h)) {
        c.reset(start);
        return false;
    }
    bool ok = false;
    if (c.literal(u":")) {
        ok = c.number(mi);
        if (ok && c.literal(u":")) ok = c.number(s);
    } else if (c.literal(u"時")) {
        ok = true;
        size_t afterHour = c.position();
        if (c.number(mi) && c.literal(u"分")) {
            size_t afterMinute = c.position();
            if (!(c.number(s) && c.literal(u"秒"))) {
                c.reset(afterMinute);
                s = 0;
            }
        } else {
            c.reset(afterHour);
            mi = 0;
        }
    }
    // A bare number with neither : nor 時 is not a time.
    if (!ok) {
        c.reset(start);
        return false;
    }
    int after = 0;
    // A marker after the time, with blanks between, is looked for only when none came before; when
    // none is found, the blanks stay unread.
    if (!before) {
        size_t p = c.position();
        c.skipBlanks();
        after = meridiem(c);
        if (!after) c.reset(p);
    }
    int half = before ? before : after;
    // Twelve-hour reading: 12 becomes 0 before the afternoon adds 12, so 午後12時 is 12:00 and 午前12時
    // is 0:00; an hour above 12 with a marker fails.
    if (half) {
        if (h > 12) ok = false;
        if (h == 12) h = 0;
        if (half == 2) h += 12;
    }
    if (!ok || h > 23 || mi > 59 || s > 59) {
        c.reset(start);
        return false;
    }
    out.seconds = static_cast<int32_t>(h * 3600 + mi * 60 + s);
    return true;
}

} // namespace

int64_t daysFromCivil(int64_t year, int month, int day) {
    // Counting years from March puts the leap day at the end of the counted year.
    int64_t y = month <= 2 ? year - 1 : year;
    int64_t era = floorDiv(y, 400);
    int64_t yoe = y - era * 400;
    int64_t mp = month > 2 ? month - 3 : month + 9;
    // Days before the month in a March-based year: mp 0 (March) gives 0, and mp 1 (April) gives
    // 155 / 5 = 31.
    int64_t doy = (153 * mp + 2) / 5 + day - 1;
    int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // kEpochOffset is subtracted here and added back in civilFromDays, so the two functions invert
    // each other around day 0.
    return era * 146097 + doe - 719468 - kEpochOffset;
}

Ymd civilFromDays(int64_t days) {
    int64_t z = days + kEpochOffset + 719468;
    int64_t era = floorDiv(z, 146097);
    int64_t doe = z - era * 146097;
    int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t mp = (5 * doy + 2) / 153;
    Ymd out;
    out.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    out.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    // January and February belong to the March-based year that began in the previous calendar
    // year, hence the +1.
    out.year = yoe + era * 400 + (out.month <= 2 ? 1 : 0);
    return out;
}

Hms clockOf(const DateTime& t) {
    // Assumes seconds within 0-86399, which inRange checks and timeSerial produces.
    return {t.seconds / 3600, t.seconds / 60 % 60, t.seconds % 60};
}

int daysInMonth(int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

bool inRange(const DateTime& t) {
    static const int64_t first = daysFromCivil(kMinYear, 1, 1);
    static const int64_t last = daysFromCivil(kMaxYear, 12, 31);
    return t.days >= first && t.days <= last && t.seconds >= 0 && t.seconds < kDaySeconds;
}

int64_t widenYear(int64_t year) {
    // 0-29 become 2000-2029 and 30-99 become 1930-1999; other years, including 100 and negatives,
    // pass through unchanged.
    if (year >= 0 && year <= 29) return year + 2000;
    if (year >= 30 && year <= 99) return year + 1900;
    return year;
}

std::optional<DateTime> dateSerial(int64_t year, int64_t month, int64_t day) {
    // Widening applies here too, so dateSerial(4, 1, 1) is 2004/01/01.
    year = widenYear(year);
    // Bounded first so the day count below cannot overflow; such dates are out of range anyway.
    constexpr int64_t kLimit = 100000000;
    if (year < -kLimit || year > kLimit || month < -kLimit || month > kLimit || day < -kLimit ||
        day > kLimit)
        return std::nullopt;
    // Month overflow carries into the year through the month index: dateSerial(2004, 13, 1) is
    // 2005/01/01.
    int64_t index = year * 12 + (month - 1);
    int64_t y = floorDiv(index, 12);
    int m = static_cast<int>(floorMod(index, 12)) + 1;
    // The day is added to the first of the month, so 0 and negative days step back:
    // dateSerial(2004, 3, 0) is 2004/02/29.
    return checked({daysFromCivil(y, m, 1) + day - 1, 0});
}

DateTime timeSerial(int64_t hour, int64_t minute, int64_t second) {
    // Bounded inputs (16 and 32 bits) cannot overflow 64 bits here.
    int64_t total = hour * 3600 + minute * 60 + second;
    // floorMod wraps negative totals backward, so timeSerial(0, 0, -1) is 23:59:59 on day 0.
    return {0, static_cast<int32_t>(floorMod(total, kDaySeconds))};
}

// 1 is Sunday through 7 Saturday: day 0 gives (0 + 6) mod 7 + 1 = 7, which matches the name table
// below.
int weekday(const DateTime& t) {
    // Day 0 was a Saturday.
    return static_cast<int>(floorMod(t.days + 6, 7)) + 1;
}

Text weekdayName(int weekday) {
    static const char16_t* const kNames[] = {u"日曜日", u"月曜日", u"火曜日", u"水曜日",
                                             u"木曜日", u"金曜日", u"土曜日"};
    if (weekday < 1 || weekday > 7) return Text();
    return kNames[weekday - 1];
}

Text formatDate(const DateTime& t) {
    Ymd d = civilFromDays(t.days);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04lld/%02d/%02d", static_cast<long long>(d.year), d.month,
                  d.day);
    return asciiText(buf);
}

Text formatTime(const DateTime& t) {
    Hms c = clockOf(t);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%d:%02d:%02d", c.hour, c.minute, c.second);
    return asciiText(buf);
}

Text formatGeneral(const DateTime& t) {
    // Day 0 stands for a time with no date, as timeSerial returns, so day 0 at midnight prints as
    // 0:00:00.
    if (t.days == 0) return formatTime(t);
    if (t.seconds == 0) return formatDate(t);
    return formatFull(t);
}

Text formatFull(const DateTime& t) {
    return formatDate(t) + u" " + formatTime(t);
}

std::optional<Parsed> parseDateTime(TextView text, int64_t currentYear) {
    Text half = toHalfWidth(text);
    Cursor c(half);
    c.skipBlanks();
    Parsed p;
    // After a date, only blanks or a time may follow; a time that fails to parse fails the whole
    // text.
    if (parseDatePart(c, currentYear, p.value)) {
        p.hasDate = true;
        c.skipBlanks();
        if (!c.atEnd()) {
            if (!parseTimePart(c, p.value)) return std::nullopt;
            p.hasTime = true;
        }
    } else if (parseTimePart(c, p.value)) {
        p.hasTime = true;
    } else {
        return std::nullopt;
    }
    c.skipBlanks();
    if (!c.atEnd()) return std::nullopt;
    // Only values with a date are range-checked.
    if (p.hasDate && !inRange(p.value)) return std::nullopt;
    return p;
}

std::optional<Interval> intervalFromWord(TextView word) {
    if (word == u"年") return Interval::Year;
    if (word == u"月") return Interval::Month;
    if (word == u"日") return Interval::Day;
    if (word == u"時") return Interval::Hour;
    if (word == u"分") return Interval::Minute;
    if (word == u"秒") return Interval::Second;
    if (word == u"週") return Interval::Week;
    return std::nullopt;
}

std::optional<Interval> intervalFromCode(TextView code) {
    Text c = foldLatinCase(code);
    if (c == u"yyyy") return Interval::Year;
    if (c == u"q") return Interval::Quarter;
    if (c == u"m") return Interval::Month;
    if (c == u"y") return Interval::DayOfYear;
    if (c == u"d") return Interval::Day;
    if (c == u"w") return Interval::Weekday;
    if (c == u"ww") return Interval::Week;
    if (c == u"h") return Interval::Hour;
    if (c == u"n") return Interval::Minute;
    if (c == u"s") return Interval::Second;
    return std::nullopt;
}

std::optional<DateTime> add(Interval unit, int64_t amount, const DateTime& t) {
    // Any step this large leaves the supported years; the bound keeps the sums in 64 bits.
    constexpr int64_t kLimit = 1000000000000LL;
    // A value already out of range is refused before any step is taken.
    if (amount < -kLimit || amount > kLimit || !inRange(t)) return std::nullopt;
    switch (unit) {
    case Interval::Year:
        // Year and quarter steps are month steps, so the day clamps the same way: 2004/2/29 plus
        // one year is 2005/02/28.
        return addMonths(t, amount * 12);
    case Interval::Quarter:
        return addMonths(t, amount * 3);
    case Interval::Month:
        return addMonths(t, amount);
    case Interval::DayOfYear:
    case Interval::Day:
    case Interval::Weekday:
        return checked({t.days + amount, t.seconds});
    case Interval::Week:
        return checked({t.days + amount * 7, t.seconds});
    case Interval::Hour:
        // Time steps go through total seconds, so they carry across midnight in either direction.
        return checked(fromTotalSeconds(totalSeconds(t) + amount * 3600));
    case Interval::Minute:
        return checked(fromTotalSeconds(totalSeconds(t) + amount * 60));
    case Interval::Second:
        return checked(fromTotalSeconds(totalSeconds(t) + amount));
    }
    return std::nullopt;
}

int64_t diff(Interval unit, const DateTime& a, const DateTime& b) {
    Ymd x = civilFromDays(a.days), y = civilFromDays(b.days);
    switch (unit) {
    case Interval::Year:
        // Counts calendar boundaries crossed, not time elapsed: 2004/12/31 to 2005/01/01 is one
        // year.
        return y.year - x.year;
    case Interval::Quarter:
        return (y.year * 4 + (y.month - 1) / 3) - (x.year * 4 + (x.month - 1) / 3);
    case Interval::Month:
        return (y.year * 12 + y.month) - (x.year * 12 + x.month);
    case Interval::DayOfYear:
    case Interval::Day:
        return b.days - a.days;
    case Interval::Weekday:
        // Whole seven-day spans, truncated toward zero: 13 days is 1 and -13 days is -1.
        return (b.days - a.days) / 7;
    case Interval::Week:
        // Day 1 was a Sunday: week numbers change between Saturday and Sunday.
        return floorDiv(b.days - 1, 7) - floorDiv(a.days - 1, 7);
    case Interval::Hour:
        // Hours and minutes also count floored boundaries: 0:59:59 to 1:00:00 is one hour.
        return floorDiv(totalSeconds(b), 3600) - floorDiv(totalSeconds(a), 3600);
    case Interval::Minute:
        return floorDiv(totalSeconds(b), 60) - floorDiv(totalSeconds(a), 60);
    case Interval::Second:
        return totalSeconds(b) - totalSeconds(a);
    }
    return 0;
}

} // namespace tavomi::civil
