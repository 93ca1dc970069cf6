// Encoding arguments of commands and functions, shared by the file and encoding families.
#pragma once

#include "core/interp.h"

namespace tavomi {

// The encoding an argument names: the name as written (UTF-8 or EUC-JP unquoted would
// otherwise evaluate as subtractions), else its value. An unknown name is reported (error 41
// with the normalised name) and counts as automatic.
int encodingArgument(Interp& in, const Text& raw);

// Same, without the report: -1 for an unknown name, `shown` gets the name for a report.
int encodingArgumentQuiet(Interp& in, const Text& raw, Text& shown);

} // namespace tavomi
