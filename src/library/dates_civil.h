// Naive local dates and times of the language: a day number and the seconds of that day, with
// civil-calendar arithmetic (no time zones, no daylight-saving jumps), the text forms
// yyyy/MM/dd and H:mm:ss, and the reading of date and time texts.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <optional>

namespace tavomi::civil {

// Dates outside these years cannot be written in four digits and are refused.
inline constexpr int64_t kMinYear = 100;
inline constexpr int64_t kMaxYear = 9999;

// Day 0 is 1899/12/30, the day a time without a date belongs to.
struct DateTime {
    int64_t days = 0;
    int32_t seconds = 0; // 0 to 86399
    bool operator==(const DateTime&) const = default;
};

struct Ymd {
    int64_t year = 0;
    int month = 0; // 1 to 12
    int day = 0;   // 1 to 31
};

struct Hms {
    int hour = 0, minute = 0, second = 0;
};

int64_t daysFromCivil(int64_t year, int month, int day);
Ymd civilFromDays(int64_t days);
Hms clockOf(const DateTime& t);
int daysInMonth(int64_t year, int month);
bool inRange(const DateTime& t);

// Years 0-29 mean 2000-2029 and 30-99 mean 1930-1999, as two-digit years are read.
int64_t widenYear(int64_t year);

// The date of year, month and day; months and days out of range roll over into the next or
// previous months and years. Empty when the result lies outside the supported years.
std::optional<DateTime> dateSerial(int64_t year, int64_t month, int64_t day);
// The time of day of hour, minute and second, carried into minutes and hours and taken modulo
// one day (negative values count back from midnight).
DateTime timeSerial(int64_t hour, int64_t minute, int64_t second);

// 1 = Sunday to 7 = Saturday.
int weekday(const DateTime& t);
// 日曜日 to 土曜日.
Text weekdayName(int weekday);

Text formatDate(const DateTime& t); // yyyy/MM/dd
Text formatTime(const DateTime& t); // H:mm:ss
// The date alone when the time is midnight, the time alone on day 0, both otherwise.
Text formatGeneral(const DateTime& t);
// Date and time always, joined by one blank.
Text formatFull(const DateTime& t);

struct Parsed {
    DateTime value;
    bool hasDate = false;
    bool hasTime = false;
};
// Reads a date, a time or both (full-width characters are read as half-width):
// 2004/1/2, 2004-1-2, 2004.1.2, 04/1/2, 2004/1 (the first day), 1/2 (in currentYear),
// 2004年1月2日, 平成16年1月2日, 2004年1月, 1月2日, 10:05, 10:05:30, 10時5分30秒, with 午前,
// 午後, AM or PM, and a date followed by a time. Empty when the text is no valid date or time.
std::optional<Parsed> parseDateTime(TextView text, int64_t currentYear);

enum class Interval { Year, Quarter, Month, DayOfYear, Day, Weekday, Week, Hour, Minute, Second };
// The unit words 年 月 日 時 分 秒 and 週.
std::optional<Interval> intervalFromWord(TextView word);
// The interval codes of the date routines: yyyy q m y d w ww h n s (any letter case).
std::optional<Interval> intervalFromCode(TextView code);

// t plus amount intervals; month and year steps keep the day but clamp it to the month's last
// day. Empty when the result lies outside the supported years.
std::optional<DateTime> add(Interval unit, int64_t amount, const DateTime& t);
// The number of interval boundaries crossed from a to b (negative when b is earlier). Weeks
// (Week) start on Sunday; Weekday counts whole seven-day spans.
int64_t diff(Interval unit, const DateTime& a, const DateTime& b);

} // namespace tavomi::civil
