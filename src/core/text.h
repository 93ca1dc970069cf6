// Texts of the language: UTF-16, positions counted in UTF-16 units from 1.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tavomi {

using Text = std::u16string;
using TextView = std::u16string_view;

inline constexpr char16_t kMarker = u'\x03'; // particle marker and object marker of それ
inline constexpr char16_t kIdeoSpace = u'\u3000';
inline const Text kCrLf = u"\r\n";

// UTF-8 <-> UTF-16. Invalid UTF-8 bytes decode to U+FFFD; lone surrogates encode as U+FFFD.
Text fromUtf8(std::string_view s);
std::string toUtf8(TextView t);
bool isValidUtf8(std::string_view s);

// Blank trimming: the language trims only U+0020 unless a rule names more.
Text trimBlanks(TextView t);
Text trimRightBlanks(TextView t);
// Blanks and ideographic spaces (program-line indentation).
Text trimSpaces(TextView t);

bool startsWith(TextView t, TextView prefix);
bool endsWith(TextView t, TextView suffix);
bool contains(TextView t, TextView part);
// 1-based position of part at or after start (1-based), 0 when absent.
size_t findText(TextView t, TextView part, size_t start = 1);
Text replaceAll(TextView t, TextView from, TextView to);
std::vector<Text> splitText(TextView t, TextView sep);
Text joinText(const std::vector<Text>& parts, TextView sep);

// Latin letters (ASCII and full-width) folded to lower case; used for table and variable keys.
Text foldLatinCase(TextView t);
bool equalsFolded(TextView a, TextView b);

// Object-name folding: width, kana and Latin case (full-width storage form, katakana, upper).
Text toFullWidth(TextView t);
Text toHalfWidth(TextView t);

bool isHiraganaInflection(TextView t); // only あ..ん (empty counts)

// Number test: optional blanks, sign, digits with optional fraction, optional exponent.
bool isNumeric(TextView t);
// Parses a text that passed isNumeric.
double parseNumber(TextView t);
// Leading number of the half-width form; 0 when none.
double leadingNumber(TextView t);
// NumericValue of the language: the number when numeric, else the leading number.
double numericValue(TextView t);
// Number to text: 15 significant digits, no trailing zeros, E notation when needed.
Text formatNumber(double v);
// Rounds to 15 decimal places, as arithmetic results are.
double roundTo15(double v);

// Rounds half to even into a 32-bit integer; false on overflow or a non-finite value.
bool toInt32Banker(double v, int& out);

} // namespace tavomi
