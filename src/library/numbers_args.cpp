/*
 * Converts between interpreter texts and machine numbers for the numbers and dates functions:
 * integer parameters are rounded and range-checked, results are formatted, and an out-of-range
 * value or infinite result raises error 43.
 */
#include "library/numbers_args.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace tavomi {

bool integerArg(Interp& in, const Text& value, int bits, int64_t& out) {
    double d = std::nearbyint(numericValue(value)); // half to even
    // The range is signed: 16 bits allow -32768 to 32767, so 32767.5 rounds to 32768 and fails.
    const double limit = bits == 16 ? 32768.0 : 2147483648.0;
    if (!std::isfinite(d) || d < -limit || d > limit - 1) {
        in.raiseError(43, kIconError);
        return false;
    }
    out = static_cast<int64_t>(d);
    return true;
}

Text numberResult(Interp& in, double v) {
    if (std::isnan(v)) return Text();
    if (std::isinf(v)) {
        in.raiseError(43, kIconError);
        return Text();
    }
    return formatNumber(v);
}

Text singleResult(float v) {
    if (!std::isfinite(v)) return Text();
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.7g", static_cast<double>(v));
    return formatNumber(std::strtod(buf, nullptr));
}

} // namespace tavomi
