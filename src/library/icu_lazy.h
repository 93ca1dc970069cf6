// ICU, opened on first use: only collation-order sorting and case-folded table searches need
// it, and mapping its libraries at start would cost every program a large part of its start-up.
#pragma once

#include "core/text.h"

#include <string>
#include <vector>

namespace tavomi {

// ICU's simple case folding of one UTF-16 unit; ASCII letters only when ICU cannot be opened.
char16_t icuFoldCase(char16_t c);

// Sort keys under the Japanese collation at secondary strength (keys compare as bytes); false
// when ICU cannot be opened.
bool icuCollationKeys(const std::vector<Text>& texts, std::vector<std::string>& keys);

} // namespace tavomi
