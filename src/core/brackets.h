// Bracket-aware text searches. Every analysis step of the language skips what stands inside
// brackets and quotes. Positions are 1-based; 0 means not found.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <vector>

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
// isInsidePair for every position at once: element i answers for position i+1.
std::vector<char> insidePairMap(TextView text, TextView openers, TextView closers);

// Last occurrence of target at or before `start` (0 = from the end) not inside any full pair.
size_t findLastOutside(TextView text, TextView target, size_t start = 0);

// For a "［" at each position, what findMatchingClose(3, text, position) answers, computed for
// the whole text in one pass (element i answers for position i+1; other positions are 0).
std::vector<size_t> squareClosers(TextView text);

// Deepest nesting of brackets as the searches above read them (only the openers that nest in
// their group count); scanning stops once the depth passes `limit`.
size_t nestingDepth(TextView text, size_t limit = SIZE_MAX);
// Texts nested deeper than this are refused: the work of reading them grows with the depth.
inline constexpr size_t kMaxNesting = 256;

int enclosingGroup(TextView text);
Text stripEnclosing(TextView text, char16_t opener);
size_t countOccurrences(TextView text, TextView target);

// Forbidden sets of names.
inline constexpr TextView kNameSet0 = u"、,。（）［］";
inline constexpr TextView kNameSet1 = u"（）［］";
inline constexpr TextView kNameSet2 = u"の、,。（）［］";
bool isValidNameText(TextView name, TextView forbidden, bool numericAllowed);

} // namespace tavomi
