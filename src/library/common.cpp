/*
 * Splits and evaluates the argument text of built-in functions, and converts a text to an integer.
 */
#include "library/common.h"

#include <cmath>

namespace tavomi {

std::vector<Text> argPieces(const Text& args) {
    std::vector<Text> out;
    // A blank argument text gives no pieces, rather than one empty piece.
    if (trimBlanks(args).empty()) return out;
    for (const Text& p : splitList(args)) out.push_back(trimBlanks(p));
    return out;
}

std::vector<Text> evalArgs(Interp& in, const Text& args, size_t atLeast) {
    std::vector<Text> out;
    for (const Text& p : argPieces(args)) out.push_back(in.evaluate(p));
    if (out.size() < atLeast) out.resize(atLeast);
    return out;
}

std::vector<Value> evalValues(Interp& in, const Text& args, size_t atLeast) {
    std::vector<Value> out;
    for (const Text& p : argPieces(args)) out.push_back(in.evaluateValue(p));
    if (out.size() < atLeast) out.resize(atLeast);
    return out;
}

long long toInteger(const Text& value) {
    double d = numericValue(value);
    // 9.2e18 stays below the long long limit, so the cast cannot overflow; NaN and infinities also
    // give 0. Under the default rounding mode, 2.5 gives 2 and 3.5 gives 4.
    if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return 0;
    return static_cast<long long>(std::nearbyint(d));
}

} // namespace tavomi
