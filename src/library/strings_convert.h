// Character conversions of the text functions (width, kana, letter case) and the searches
// they share, with an exact and a loose comparison.
#pragma once

#include "core/text.h"
#include "core/width.h" // toWideForms, toNarrowForms

#include <cstdint>
#include <vector>

namespace tavomi {

// Full-width katakana to hiragana; ヴ, ヵ and ヶ have no hiragana in the code page and stay.
Text katakanaToHiragana(TextView t);
// Hiragana to katakana.
Text hiraganaToKatakana(TextView t);
// Letter case of Latin (ASCII, Latin-1, full-width), Greek and Cyrillic letters.
Text toUpperLetters(TextView t);
Text toLowerLetters(TextView t);

// The loose comparison form: half-width Latin in lower case, full-width katakana (voiced
// half-width pairs joined), so width, kana kind and letter case do not count. For every unit
// of the folded text, the range of original units it came from.
struct FoldedText {
    Text text;
    std::vector<uint32_t> begin, end; // original [begin, end) of each folded unit
};
FoldedText foldForSearch(TextView t);
Text foldText(TextView t);

// Occurrences of `find` in `text`, positions and lengths in units of `text` (0-based). An
// empty `find` never matches.
class TextSearch {
  public:
    TextSearch(TextView text, TextView find, bool loose);
    // The first match that starts at or after `from`.
    bool next(size_t from, size_t& pos, size_t& len) const;
    // The last match that ends at or before `end` (exclusive bound).
    bool last(size_t end, size_t& pos, size_t& len) const;

  private:
    TextView text_;
    Text find_;
    bool loose_;
    FoldedText folded_;
};

} // namespace tavomi
