// Built-in family: clock, dates and times.
#include "core/interp.h"
#include "library/common.h"
#include "library/dates_civil.h"
#include "library/families.h"
#include "library/numbers_args.h"

#include <cmath>
#include <ctime>

namespace tavomi {

namespace {

using civil::DateTime;

// The clock read once, so the date, the whole seconds and the fraction all come from the same
// instant.
struct Now {
    DateTime at;
    double secondsOfDay = 0; // with the fraction
};

// The wall clock in local time; dates are naive local dates from here on.
Now now() {
    // The realtime clock's seconds are broken into local calendar fields by localtime_r; the
    // nanoseconds survive only in secondsOfDay.
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    std::tm tm{};
    localtime_r(&ts.tv_sec, &tm);
    int second = tm.tm_sec > 59 ? 59 : tm.tm_sec; // a leap second reads as :59
    Now n;
    n.at.days = civil::daysFromCivil(tm.tm_year + 1900LL, tm.tm_mon + 1, tm.tm_mday);
    n.at.seconds = tm.tm_hour * 3600 + tm.tm_min * 60 + second;
    n.secondsOfDay = n.at.seconds + static_cast<double>(ts.tv_nsec) / 1e9;
    return n;
}

// The default year for texts that give only a month and day, such as 1/2 or 1月2日.
int64_t currentYear() {
    return civil::civilFromDays(now().at.days).year;
}

std::optional<civil::Parsed> parseValue(const Text& value) {
    return civil::parseDateTime(value, currentYear());
}

// The date argument of the part functions: now when there is none.
std::optional<DateTime> dateArg(Interp& in, const Text& args) {
    // Only a blank argument means now; an argument that evaluates to an empty text fails to parse
    // and gives nothing.
    if (argPieces(args).empty()) return now().at;
    auto p = parseValue(evalArgs(in, args, 1)[0]);
    if (!p) return std::nullopt;
    return p->value;
}

// The unit of 日付計算 and 日付差. A unit word may stand bare (日 alone would otherwise call the
// function 日). Anything else is reported, then tried as an interval code of the date routines.
std::optional<civil::Interval> unitArg(Interp& in, const Text& raw, bool weeks) {
    // 週 is accepted only where weeks is true (日付差); in 日付計算 it falls through to evaluation and the
    // report.
    auto word = [weeks](const Text& t) {
        auto u = civil::intervalFromWord(t);
        if (u && *u == civil::Interval::Week && !weeks) return std::optional<civil::Interval>();
        return u;
    };
    if (auto u = word(raw)) return u;
    Text value = in.evaluate(raw);
    // Tried again on the evaluated value, so an expression that gives 月 also works as a unit.
    if (auto u = word(value)) return u;
    in.raiseError(40, kIconInformation, u"単位");
    // Once raiseError returns, the value is still tried as a code such as "d" or "ww"; only an
    // unknown code ends the call with nothing.
    return civil::intervalFromCode(value);
}

// Reads `count` whole-number pieces of the given widths; false after an overflow report.
bool integerArgs(Interp& in, const Text& args, std::initializer_list<int> bits,
                 std::vector<int64_t>& out) {
    // Missing pieces are padded with empty texts, so every width has a piece to check.
    std::vector<Text> v = evalArgs(in, args, bits.size());
    out.assign(bits.size(), 0);
    size_t i = 0;
    for (int b : bits) {
        if (!integerArg(in, v[i], b, out[i])) return false;
        ++i;
    }
    return true;
}

Text fnNow(Interp& in, const Text& args) {
    if (argPieces(args).empty()) return civil::formatFull(now().at);
    std::vector<int64_t> n;
    if (!integerArgs(in, args, {16, 16, 16, 16, 16, 16}, n)) return Text();
    auto date = civil::dateSerial(n[0], n[1], n[2]);
    if (!date) return Text();
    // The time wraps within one day and never carries into the date: 今(2004,1,2,25,0,0) gives
    // 2004/01/02 1:00:00.
    return civil::formatDate(*date) + u" " + civil::formatTime(civil::timeSerial(n[3], n[4], n[5]));
}

Text fnDate(Interp& in, const Text& args) {
    if (argPieces(args).empty()) return civil::formatDate(now().at);
    std::vector<int64_t> n;
    if (!integerArgs(in, args, {16, 16, 16}, n)) return Text();
    auto date = civil::dateSerial(n[0], n[1], n[2]);
    return date ? civil::formatDate(*date) : Text();
}

Text fnTime(Interp& in, const Text& args) {
    if (argPieces(args).empty()) return civil::formatTime(now().at);
    std::vector<int64_t> n;
    // Hours are read as 16-bit and minutes and seconds as 32-bit; timeSerial relies on these
    // bounds to stay within 64 bits.
    if (!integerArgs(in, args, {16, 32, 32}, n)) return Text();
    return civil::formatTime(civil::timeSerial(n[0], n[1], n[2]));
}

Text fnTimer(Interp&, const Text&) {
    // Seconds since local midnight, with the fraction, narrowed to float.
    return singleResult(static_cast<float>(now().secondsOfDay));
}

// Shared by the part functions: an unparsable date gives an empty text, otherwise the part as a
// number.
template <typename Part> Text datePart(Interp& in, const Text& args, Part part) {
    auto t = dateArg(in, args);
    if (!t) return Text();
    return formatNumber(static_cast<double>(part(*t)));
}

Text fnYear(Interp& in, const Text& args) {
    return datePart(in, args, [](const DateTime& t) { return civil::civilFromDays(t.days).year; });
}
Text fnMonth(Interp& in, const Text& args) {
    return datePart(in, args, [](const DateTime& t) { return civil::civilFromDays(t.days).month; });
}
Text fnDay(Interp& in, const Text& args) {
    return datePart(in, args, [](const DateTime& t) { return civil::civilFromDays(t.days).day; });
}
Text fnHour(Interp& in, const Text& args) {
    return datePart(in, args, [](const DateTime& t) { return civil::clockOf(t).hour; });
}
Text fnMinute(Interp& in, const Text& args) {
    return datePart(in, args, [](const DateTime& t) { return civil::clockOf(t).minute; });
}
Text fnSecond(Interp& in, const Text& args) {
    return datePart(in, args, [](const DateTime& t) { return civil::clockOf(t).second; });
}
Text fnWeekday(Interp& in, const Text& args) {
    return datePart(in, args, [](const DateTime& t) { return civil::weekday(t); });
}

Text fnWeekdayName(Interp& in, const Text& args) {
    auto t = dateArg(in, args);
    return t ? civil::weekdayName(civil::weekday(*t)) : Text();
}

Text fnDateAdd(Interp& in, const Text& args) {
    std::vector<Text> raw = argPieces(args);
    // Missing arguments become empty texts; the unit piece stays raw so unitArg can inspect it
    // before any evaluation.
    raw.resize(3);
    auto unit = unitArg(in, raw[0], false);
    if (!unit) return Text();
    // The amount is rounded to a whole number. The 1e12 check matches the limit in civil::add and
    // keeps the cast to int64_t in range.
    double amount = std::nearbyint(in.evaluateNumber(raw[1]));
    auto date = parseValue(in.evaluate(raw[2]));
    if (!date || std::fabs(amount) > 1e12) return Text();
    auto result = civil::add(*unit, static_cast<int64_t>(amount), date->value);
    // formatGeneral leaves out the time of a midnight result and the date of a time-only one.
    return result ? civil::formatGeneral(*result) : Text();
}

Text fnDateDiff(Interp& in, const Text& args) {
    std::vector<Text> raw = argPieces(args);
    raw.resize(3);
    auto unit = unitArg(in, raw[0], true);
    if (!unit) return Text();
    auto first = parseValue(in.evaluate(raw[1]));
    auto second = parseValue(in.evaluate(raw[2]));
    if (!first || !second) return Text();
    // The result is the second minus the first, so a later first date gives a negative count.
    return formatNumber(static_cast<double>(civil::diff(*unit, first->value, second->value)));
}

Text fnDateForm(Interp& in, const Text& args) {
    auto p = parseValue(evalArgs(in, args, 1)[0]);
    // A text holding only a time parses but has no date, so it is reported just like an unreadable
    // one.
    if (!p || !p->hasDate) {
        in.raiseError(41, kIconInformation, u"日付");
        return Text();
    }
    return civil::formatDate(p->value);
}

Text fnTimeForm(Interp& in, const Text& args) {
    auto p = parseValue(evalArgs(in, args, 1)[0]);
    if (!p || !p->hasTime) {
        in.raiseError(41, kIconInformation, u"時刻");
        return Text();
    }
    return civil::formatTime(p->value);
}

constexpr FunctionBinding kFunctions[] = {
    {u"今", fnNow, nullptr, 0},
    {u"日付", fnDate, nullptr, 0},
    {u"時間", fnTime, nullptr, 0},
    {u"タイマー", fnTimer, nullptr, 0},
    {u"年", fnYear, nullptr, 0},
    {u"月", fnMonth, nullptr, 0},
    {u"日", fnDay, nullptr, 0},
    {u"時", fnHour, nullptr, 0},
    {u"分", fnMinute, nullptr, 0},
    {u"秒", fnSecond, nullptr, 0},
    {u"曜日", fnWeekday, nullptr, 0},
    {u"曜日名", fnWeekdayName, nullptr, 0},
    {u"日付計算", fnDateAdd, nullptr, 3},
    {u"日付差", fnDateDiff, nullptr, 3},
    {u"日付形式", fnDateForm, nullptr, 1},
    {u"時間形式", fnTimeForm, nullptr, 1},
};

} // namespace

void bindDatesFamily(VocabularyBuilder& b) {
    b.bind(kFunctions);
}

} // namespace tavomi
