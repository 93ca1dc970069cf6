// Built-in family: mathematics, rounding, radixes, random numbers.
#include "core/arrays.h"
#include "core/interp.h"
#include "library/colour.h"
#include "library/common.h"
#include "library/families.h"
#include "library/numbers_args.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace tavomi {

namespace {

// Degrees to radians with the language's own factor, 3.14159 / 180: programs rely on
// サイン(90) being 0.99999999999912.
constexpr double kAngleFactor = 0.017453277777777776;
constexpr double kPi = 3.14159;

double numberArg(const std::vector<Text>& v, size_t i) {
    return i < v.size() ? numericValue(v[i]) : 0.0;
}

// ---- Rounding at a decimal place
//
// Rounding works on the number as a program sees it: its 15 significant digits, shifted by whole
// decimal places. Multiplying by a power of ten first would round through binary fractions, so
// that 1.99 truncated to one place gave 1.98... and 2.01 rounded up gave 2.

enum class Rounding { Truncate, HalfAway, UpFromTenth };

double roundAtPlace(double x, long places, Rounding how) {
    if (x == 0 || !std::isfinite(x)) return x;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(x)); // d.dddddddddddddde±x
    std::string digits(1, buf[0]);
    digits.append(buf + 2, 14);
    long exponent = std::strtol(std::strchr(buf, 'e') + 1, nullptr, 10);
    // Digits left of the decimal point once the point has moved `places` to the right.
    long whole = exponent + 1 + places;
    if (whole >= 15) return x; // no digit falls behind the point
    long long integer = 0;
    std::string fraction;
    if (whole <= 0) {
        fraction = std::string(static_cast<size_t>(std::min(-whole, 2L)), '0') + digits;
    } else {
        integer = std::stoll(digits.substr(0, static_cast<size_t>(whole)));
        fraction = digits.substr(static_cast<size_t>(whole));
    }
    const bool negative = x < 0;
    switch (how) {
    case Rounding::Truncate:
        break;
    case Rounding::HalfAway:
        if (fraction[0] >= '5') ++integer;
        break;
    case Rounding::UpFromTenth:
        // floor(y + 0.9): up when the fraction reaches 0.1; for a negative y, down only when
        // its fraction is beyond 0.9.
        if (!negative && fraction[0] >= '1') ++integer;
        if (negative && fraction[0] == '9' &&
            fraction.find_first_not_of('0', 1) != std::string::npos)
            ++integer;
        break;
    }
    if (integer == 0) return 0.0;
    std::snprintf(buf, sizeof buf, "%llde%ld", integer, -places);
    double r = std::strtod(buf, nullptr);
    return negative ? -r : r;
}

// A digit count usable as a whole number of places.
bool wholePlaces(double d, long& places) {
    if (d != std::floor(d) || std::fabs(d) > 100000) return false;
    places = static_cast<long>(d);
    return true;
}

// ---- Radixes

Text fnDecimal(Interp& in, const Text& args) {
    Text t = toHalfWidth(evalArgs(in, args, 1)[0]);
    if (t.size() >= 2 && t[0] == u'&' && (t[1] == u'h' || t[1] == u'H')) t.erase(0, 2);
    if (!t.empty() && t[0] == u'-') {
        in.raiseError(8, kIconInformation, t);
        return Text();
    }
    double value = 0;
    for (char16_t c : t) {
        int digit;
        if (c >= u'0' && c <= u'9')
            digit = c - u'0';
        else if (c >= u'a' && c <= u'f')
            digit = c - u'a' + 10;
        else if (c >= u'A' && c <= u'F')
            digit = c - u'A' + 10;
        else
            return Text();
        value = value * 16 + digit;
    }
    return numberResult(in, value);
}

Text fnHex(Interp& in, const Text& args) {
    int64_t n = 0;
    if (!integerArg(in, evalArgs(in, args, 1)[0], 32, n)) return Text();
    // A negative number shows its 32-bit two's complement: -1 is FFFFFFFF.
    uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(n));
    Text out;
    do {
        out.insert(out.begin(), u"0123456789ABCDEF"[u % 16]);
        u /= 16;
    } while (u);
    return out;
}

// ---- Rounding

Text fnTruncate(Interp& in, const Text& args) {
    std::vector<Text> v = evalArgs(in, args, 2);
    double x = numberArg(v, 0), d = numberArg(v, 1);
    // The places are 10^d as a 32-bit integer: too many overflow, too few divide by zero.
    double scale = std::pow(10.0, d);
    if (!(scale < 2147483647.5)) {
        in.raiseError(43, kIconError);
        return Text();
    }
    double m = std::nearbyint(scale);
    if (m == 0) return Text();
    long places = 0;
    if (wholePlaces(d, places))
        return numberResult(in, roundAtPlace(x, places, Rounding::Truncate));
    // A fractional digit count scales by a number that is no power of ten: x·m rounded to 12
    // significant digits keeps binary noise from crossing a whole number.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.11e", x * m);
    double y = std::fabs(x * m) < 1e12 ? std::strtod(buf, nullptr) : x * m;
    return numberResult(in, std::trunc(y) / m);
}

Text fnFloor(Interp& in, const Text& args) {
    return numberResult(in, std::floor(numberArg(evalArgs(in, args, 1), 0)));
}

Text fnRoundUp(Interp& in, const Text& args) {
    std::vector<Text> v = evalArgs(in, args, 2);
    double x = numberArg(v, 0), d = numberArg(v, 1);
    long places = 0;
    if (wholePlaces(d, places))
        return numberResult(in, roundAtPlace(x, places, Rounding::UpFromTenth));
    double scale = std::pow(10.0, d);
    if (scale == 0) return Text();
    return numberResult(in, std::floor(x * scale + 0.9) / scale);
}

Text fnRound(Interp& in, const Text& args) {
    std::vector<Text> v = evalArgs(in, args, 2);
    int64_t d = 0;
    if (!integerArg(in, v[1], 16, d)) return Text();
    // The digit count names the place that is rounded away: 2 keeps one decimal.
    long places = static_cast<long>(d > 0 ? d - 1 : d);
    return numberResult(in, roundAtPlace(numberArg(v, 0), places, Rounding::HalfAway));
}

// ---- Powers, logarithms, angles

template <double (*F)(double)> Text unary(Interp& in, const Text& args) {
    return numberResult(in, F(numberArg(evalArgs(in, args, 1), 0)));
}

double absolute(double x) {
    return std::fabs(x);
}
double squareRoot(double x) {
    return std::sqrt(x); // NaN below zero: the empty text
}
double power(double x) {
    return std::exp(x);
}
double sine(double x) {
    return std::sin(x * kAngleFactor);
}
double cosine(double x) {
    return std::cos(x * kAngleFactor);
}
double tangent(double x) {
    return std::tan(x * kAngleFactor);
}
double arcTangent(double x) {
    return std::atan(x);
}
double radians(double x) {
    return x * kAngleFactor;
}
// atan(x / sqrt(1 - x²)); ±1 gives ±π/2 through the infinite quotient.
double arcSine(double x) {
    if (!(std::fabs(x) <= 1)) return NAN;
    return std::atan(x / std::sqrt(1 - x * x));
}
double arcCosine(double x) {
    if (!(std::fabs(x) <= 1)) return NAN;
    return std::atan(-x / std::sqrt(1 - x * x)) + 2 * std::atan(1.0);
}

Text fnLog(Interp& in, const Text& args) {
    std::vector<Text> v = evalArgs(in, args, 2);
    double x = numericValue(v[0]);
    if (!(x > 0)) return Text();
    if (v[1].empty()) return numberResult(in, std::log(x));
    double base = numericValue(v[1]);
    if (!(base > 0) || base == 1) return Text();
    return numberResult(in, std::log(x) / std::log(base));
}

Text fnPi(Interp&, const Text&) {
    return formatNumber(kPi);
}

// ---- Random numbers

Text fnRandom(Interp& in, const Text& args) {
    std::vector<Text> v = evalArgs(in, args);
    int64_t a = 0, b = 0;
    if (!v.empty() && !integerArg(in, v[0], 32, a)) return Text();
    int64_t low = 0, high = a;
    if (v.size() >= 2) {
        if (!integerArg(in, v[1], 32, b)) return Text();
        if (b < a) {
            in.raiseError(8, kIconInformation, formatNumber(static_cast<double>(b)));
            return Text();
        }
        low = a;
        high = b;
    } else if (a < 0) {
        // "From 0 to a" also when a is below 0.
        low = a;
        high = 0;
    }
    // The count of values must itself fit in 32 bits.
    int64_t count = high - low + 1;
    if (count > 2147483647) {
        in.raiseError(11, kIconError);
        return Text();
    }
    double r = static_cast<double>(in.rng() >> 11) * 0x1.0p-53; // [0, 1)
    int64_t k =
        std::min(static_cast<int64_t>(std::floor(static_cast<double>(count) * r)), count - 1);
    return formatNumber(static_cast<double>(low + k));
}

// ---- 32-bit logic

template <int32_t (*F)(int32_t, int32_t)> Text logic(Interp& in, const Text& args) {
    std::vector<Text> v = evalArgs(in, args, 2);
    int64_t a = 0, b = 0;
    if (!integerArg(in, v[0], 32, a) || !integerArg(in, v[1], 32, b)) return Text();
    return formatNumber(F(static_cast<int32_t>(a), static_cast<int32_t>(b)));
}

int32_t bitOr(int32_t a, int32_t b) {
    return a | b;
}
int32_t bitAnd(int32_t a, int32_t b) {
    return a & b;
}
int32_t bitXor(int32_t a, int32_t b) {
    return a ^ b;
}
int32_t bitEqv(int32_t a, int32_t b) {
    return ~(a ^ b);
}
int32_t bitImp(int32_t a, int32_t b) {
    return ~a | b;
}

// ---- Column statistics

// The cells a statistics function works on: every cell row by row (column 0 or none), or the
// column-th cell of every row (empty where a row is short). Unescaped.
bool selectCells(Interp& in, const Text& args, std::vector<Text>& cells) {
    std::vector<Text> v = evalArgs(in, args, 2);
    int64_t column = 0;
    if (!integerArg(in, v[1], 32, column)) return false;
    if (column < 0) {
        in.raiseError(10, kIconInformation, formatNumber(static_cast<double>(column)));
        return false;
    }
    for (const Text& row : splitText(v[0], kCrLf)) {
        std::vector<Text> rowCells = splitText(normaliseCommas(row), u",");
        if (column == 0) {
            for (const Text& c : rowCells) cells.push_back(unescapeElement(c));
        } else {
            size_t i = static_cast<size_t>(column - 1);
            cells.push_back(i < rowCells.size() ? unescapeElement(rowCells[i]) : Text());
        }
    }
    return true;
}

Text fnSum(Interp& in, const Text& args) {
    std::vector<Text> cells;
    if (!selectCells(in, args, cells)) return Text();
    double sum = 0;
    for (const Text& c : cells) sum += numericValue(c);
    return numberResult(in, sum);
}

Text fnAverage(Interp& in, const Text& args) {
    std::vector<Text> cells;
    if (!selectCells(in, args, cells)) return Text();
    double sum = 0;
    size_t n = 0;
    for (const Text& c : cells)
        if (!c.empty()) {
            sum += numericValue(c);
            ++n;
        }
    if (n == 0) return Text();
    return numberResult(in, sum / static_cast<double>(n));
}

template <bool Greatest> Text extreme(Interp& in, const Text& args) {
    std::vector<Text> cells;
    if (!selectCells(in, args, cells)) return Text();
    bool any = false;
    double best = 0;
    for (const Text& c : cells) {
        if (c.empty()) continue;
        double x = numericValue(c);
        if (!any || (Greatest ? x > best : x < best)) best = x;
        any = true;
    }
    return any ? numberResult(in, best) : Text();
}

Text fnStandardScore(Interp& in, const Text& args) {
    std::vector<Text> cells;
    if (!selectCells(in, args, cells) || cells.empty()) return Text();
    // Single precision throughout, as the scores have always been computed.
    std::vector<float> x;
    float sum = 0, squares = 0;
    for (const Text& c : cells) {
        float value = isNumeric(c) ? static_cast<float>(parseNumber(c)) : 0.0f;
        x.push_back(value);
        sum += value;
        squares += value * value;
    }
    const float n = static_cast<float>(x.size());
    const float mean = sum / n;
    const float sd = std::sqrt((squares - sum * sum / n) / n);
    // No spread (or a spread lost to rounding) has no scores.
    if (!(sd > 0) || !std::isfinite(sd)) return Text();
    std::vector<Text> scores;
    for (float value : x) {
        float score = 10.0f * (value - mean) / sd + 50.0f;
        if (!std::isfinite(score)) return Text();
        scores.push_back(singleResult(score));
    }
    return joinText(scores, u",");
}

// ---- Colours

Text colourText(int red, int green, int blue) {
    return colourToText(static_cast<uint32_t>(red & 0xFF) |
                        static_cast<uint32_t>(green & 0xFF) << 8 |
                        static_cast<uint32_t>(blue & 0xFF) << 16);
}

bool colourArgs(Interp& in, const Text& args, int64_t (&c)[3]) {
    std::vector<Text> v = evalArgs(in, args, 3);
    for (int i = 0; i < 3; ++i)
        if (!integerArg(in, v[static_cast<size_t>(i)], 16, c[i])) return false;
    return true;
}

Text fnRgb(Interp& in, const Text& args) {
    int64_t c[3];
    if (!colourArgs(in, args, c)) return Text();
    // A component above 255 counts as 255; a negative one is no colour.
    for (int64_t& part : c) {
        if (part < 0) return Text();
        part = std::min<int64_t>(part, 255);
    }
    return colourText(static_cast<int>(c[0]), static_cast<int>(c[1]), static_cast<int>(c[2]));
}

// Hue, luminance and saturation on the 0-240 scale of the system colour dialogs, converted the
// way those dialogs convert them.
int hueToComponent(int hue, int mid1, int mid2) {
    if (hue > 240)
        hue -= 240;
    else if (hue < 0)
        hue += 240;
    int level;
    if (hue > 160)
        level = mid1;
    else if (hue > 120)
        level = (((160 - hue) * (mid2 - mid1) + 20) / 40) + mid1;
    else if (hue > 40)
        level = mid2;
    else
        level = ((hue * (mid2 - mid1) + 20) / 40) + mid1;
    return (level * 255 + 120) / 240;
}

Text fnHls(Interp& in, const Text& args) {
    int64_t c[3];
    if (!colourArgs(in, args, c)) return Text();
    for (int64_t part : c)
        if (part < 0 || part > 240) return Text();
    const int hue = static_cast<int>(c[0]), lum = static_cast<int>(c[1]),
              sat = static_cast<int>(c[2]);
    if (sat == 0) {
        int grey = lum * 255 / 240;
        return colourText(grey, grey, grey);
    }
    int mid2 = lum > 120 ? sat + lum - (sat * lum + 120) / 240 : ((sat + 240) * lum + 120) / 240;
    int mid1 = lum * 2 - mid2;
    return colourText(hueToComponent(hue + 80, mid1, mid2), hueToComponent(hue, mid1, mid2),
                      hueToComponent(hue - 80, mid1, mid2));
}

constexpr FunctionBinding kFunctions[] = {
    {u"１０進数", fnDecimal, nullptr, 1},
    {u"１６進数", fnHex, nullptr, 1},
    {u"切り捨て", fnTruncate, nullptr, 1},
    {u"小数切り捨て", fnFloor, nullptr, 1},
    {u"切り上げ", fnRoundUp, nullptr, 1},
    {u"四捨五入", fnRound, nullptr, 1},
    {u"絶対値", unary<absolute>, nullptr, 1},
    {u"平方根", unary<squareRoot>, nullptr, 1},
    {u"べき乗", unary<power>, nullptr, 1},
    {u"ログ", fnLog, nullptr, 1},
    {u"サイン", unary<sine>, nullptr, 1},
    {u"コサイン", unary<cosine>, nullptr, 1},
    {u"タンジェント", unary<tangent>, nullptr, 1},
    {u"アークタンジェント", unary<arcTangent>, nullptr, 1},
    {u"アークサイン", unary<arcSine>, nullptr, 1},
    {u"アークコサイン", unary<arcCosine>, nullptr, 1},
    {u"ラジアン", unary<radians>, u"度", 1},
    {u"円周率", fnPi, nullptr, 0},
    {u"乱数", fnRandom, u"まで", 1},
    {u"論理和", logic<bitOr>, nullptr, 2},
    {u"論理積", logic<bitAnd>, nullptr, 2},
    {u"排他的論理和", logic<bitXor>, nullptr, 2},
    {u"論理等価", logic<bitEqv>, nullptr, 2},
    {u"論理包含", logic<bitImp>, nullptr, 2},
    {u"合計", fnSum, nullptr, 1},
    {u"平均", fnAverage, nullptr, 1},
    {u"最大値", extreme<true>, nullptr, 1},
    {u"最小値", extreme<false>, nullptr, 1},
    {u"偏差値", fnStandardScore, nullptr, 1},
    {u"ＲＧＢ", fnRgb, nullptr, 3},
    {u"ＨＬＳ", fnHls, nullptr, 3},
};

} // namespace

void bindNumbersFamily(VocabularyBuilder& b) {
    b.bind(kFunctions);
}

} // namespace tavomi
