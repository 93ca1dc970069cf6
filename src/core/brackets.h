// Bracket-aware text searches. Every analysis step of the language skips what stands inside
// brackets and quotes. Positions are 1-based; 0 means not found.
#pragma once

#include "core/text.h"

namespace tavomi {

// Bracket groups: 1 round, 3 square, 5 curly, 7 quote; 0 for no bracket.
inline constexpr TextView kOpeners = u"（(［［｛{「";
inline constexpr TextView kClosers = u"）)］］｝}」";

int openerGroup(char16_t c);
int closerGroup(char16_t c);

// Position of the closer matching the opener at pos; when none, the last position if the last
// character closes the group, else one past the end.
size_t findMatchingClose(int group, TextView text, size_t pos);

enum class FindMode { Substring, AnyOf };
size_t findOutside(TextView text, TextView target, size_t start = 1,
                   FindMode mode = FindMode::Substring);
size_t findSeparator(TextView text, size_t start = 1);

// Counting test of Part-style pairs: openers[k] pairs with closers[k].
bool isInsidePair(TextView text, size_t pos, TextView openers, TextView closers);

// Last occurrence of target at or before `start` (0 = from the end) not inside any full pair.
size_t findLastOutside(TextView text, TextView target, size_t start = 0);

int enclosingGroup(TextView text);
Text stripEnclosing(TextView text, char16_t opener);
size_t countOccurrences(TextView text, TextView target);

// Forbidden sets of names.
inline constexpr TextView kNameSet0 = u"、,。（）［］";
inline constexpr TextView kNameSet1 = u"（）［］";
inline constexpr TextView kNameSet2 = u"の、,。（）［］";
bool isValidNameText(TextView name, TextView forbidden, bool numericAllowed);

} // namespace tavomi
