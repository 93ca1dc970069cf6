/*
 * Reads an encoding argument first as the name written, then as its evaluated value; an unknown
 * name is reported as error 41 and counts as automatic.
 */
#include "library/encoding_args.h"

#include "library/encoding_codecs.h"

namespace tavomi {

int encodingArgumentQuiet(Interp& in, const Text& raw, Text& shown) {
    int n = encodingFromName(raw, shown);
    if (n >= 0) return n;
    Text value = in.evaluate(raw);
    n = encodingFromName(value, shown);
    // A name that normalises to nothing is shown as the value itself.
    if (shown.empty()) shown = value;
    return n;
}

int encodingArgument(Interp& in, const Text& raw) {
    Text shown;
    int n = encodingArgumentQuiet(in, raw, shown);
    if (n >= 0) return n;
    in.raiseError(41, kIconInformation, shown);
    return kEncAuto;
}

} // namespace tavomi
