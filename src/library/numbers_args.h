// Reading the numeric parameters of the numbers and dates functions.
#pragma once

#include "core/interp.h"

#include <cstdint>

namespace tavomi {

// A value as a whole number of `bits` bits (16 or 32), rounded half to even as integer
// parameters are. A value out of that range is a numeric overflow: error 43, and false.
bool integerArg(Interp& in, const Text& value, int bits, int64_t& out);

// A result number as text; infinity is an overflow (error 43) and NaN a fault, both giving
// the empty text, so neither ever reaches a program.
Text numberResult(Interp& in, double v);

// A single-precision result as text: its seven significant digits.
Text singleResult(float v);

} // namespace tavomi
