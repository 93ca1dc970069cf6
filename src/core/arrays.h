// Arrays, tables and dictionaries are texts: element escapes and dictionary lines.
#pragma once

#include "core/text.h"

namespace tavomi {

Text escapeElement(TextView element);
Text unescapeElement(TextView element);
Text encodeDictValue(TextView value);
Text decodeDictValue(TextView value);

// The first line "key=..." (key compared without Latin case); found flag and decoded value.
bool dictGet(TextView dict, TextView key, Text& value);
// The dictionary with key set to value; the key is spelt as given. An empty key is refused
// (returns false and leaves `out` empty).
bool dictSet(TextView dict, TextView key, TextView value, Text& out);

// "、" and "，" read as ",".
Text normaliseCommas(TextView t);
// Element i (1-based) of a comma list; empty when absent.
Text elementAt(TextView list, long i);
// Element i (1-based) of a list whose "、" and "，" count as ","; empty when absent.
Text looseElementAt(TextView list, size_t i);
// The list with element i replaced (extended with empty elements when short).
Text replaceElement(TextView list, long i, TextView value);

} // namespace tavomi
