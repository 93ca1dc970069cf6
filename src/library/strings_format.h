// The format notation of 書式 (digit placeholders, date and time codes, text placeholders,
// named formats) and the percent and currency forms, with fixed Japanese conventions: "/" and
// ":" separators, "," grouping, "." decimal point, "¥" currency without decimals, 午前/午後.
#pragma once

#include "core/text.h"

namespace tavomi {

// A calendar date and time of day.
struct DateParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

// The value formatted by the notation. A value that the notation cannot take (a word under a
// number format, a non-date under a date format) comes back unchanged.
Text formatValue(TextView value, TextView format);
// value × 100 with two decimals and "%" (12.34%); false when the value is no number.
bool formatPercent(TextView value, Text& out);
// "¥1,235": grouped, no decimals, minus in front; false when the value is no number.
bool formatCurrency(TextView value, Text& out);

// The number a value text stands for: the number test on its half-width form, digit-grouping
// commas allowed.
bool valueAsNumber(TextView value, double& out);
// A date and/or time text: 2004/1/2, 2004-01-02, 2004年1月2日, 13:05, 13:05:09, 午後1:05,
// 1:05 PM, 13時5分, or a date and a time separated by blanks (full-width characters allowed).
bool parseDateText(TextView text, DateParts& out);
// The date serial number (days since 1899-12-30, the time as fraction) and back; the
// conversions fail outside the years 100 to 9999.
bool dateToSerial(const DateParts& d, double& serial);
bool serialToDate(double serial, DateParts& d);

} // namespace tavomi
