// Helpers shared by the function and command handlers of the built-in families.
#pragma once

#include "core/interp.h"

#include <vector>

namespace tavomi {

// The argument text of a function split at top-level separators, each piece trimmed of blanks.
std::vector<Text> argPieces(const Text& args);
// The pieces evaluated; at least `atLeast` entries (missing ones are empty).
std::vector<Text> evalArgs(Interp& in, const Text& args, size_t atLeast = 0);
// The same as shared values: a variable's text is not copied.
std::vector<Value> evalValues(Interp& in, const Text& args, size_t atLeast = 0);
// A piece as an integer (rounded half to even); 0 when it does not convert.
long long toInteger(const Text& value);

} // namespace tavomi
