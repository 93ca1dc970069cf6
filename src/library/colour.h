// Colours as programs write them: palette numbers, colour names (赤, あかいろ, 肌, ...), "&h"
// hexadecimal and "#" decimal forms, and the text form colours are given back in.
//
// A colour is a 32-bit value: red in the low byte, then green, then blue. A value with the top
// bit set is a system colour, 0x80000000 | index, whose actual shade the user interface decides.
// The indices follow the widely used system-colour numbering, so that a colour written out in
// full (&h8000000F for the button face) keeps its meaning:
//
//   number  meaning               value
//   16      button face           0x8000000F
//   17      window text           0x80000008
//   18      desktop               0x80000001
//   19      tool-tip background   0x80000018
//   20      active title bar      0x80000002
//   21      inactive title bar    0x80000003
//   22      selection highlight   0x8000000D
#pragma once

#include "core/text.h"

#include <cstdint>

namespace tavomi {

inline constexpr uint32_t kSystemColourBit = 0x80000000u;

// Reads a colour from a text the caller has already evaluated. A text that is not numeric is
// first looked up in the colour-name table, then without a trailing 色 or いろ. Then:
//  - "&h"/"&H" and exactly 10 characters: the eight hexadecimal digits as they stand;
//  - "&h"/"&H" otherwise: characters 3-4, 5-6 and 7-8 are red, green and blue (characters after
//    the eighth are ignored; fewer than six hexadecimal digits there is unreadable);
//  - "#" and a whole decimal number from 0 to 4294967295: that number as it stands;
//  - a whole number 0-15 (the half-width number syntax of isNumeric, blanks around allowed):
//    the 16-colour palette; 16-22: the system colours above.
// Anything else, including full-width digits, gives 0 (black).
uint32_t colourFromText(TextView evaluatedText);

// "&h" and six upper-case hexadecimal digits red, green, blue; a system colour as "&h" and its
// eight hexadecimal digits.
Text colourToText(uint32_t colour);

bool isSystemColour(uint32_t colour);
// The colour number 16-22 of a system colour; -1 for a plain colour or an unknown system index.
int systemColourIndex(uint32_t colour);
// The system colour of a colour number 16-22; 0 (black) for any other number.
uint32_t systemColour(int number);

// The components 0-255 of a plain colour (bits above blue are ignored); a system colour has no
// fixed components and gives 0, 0, 0.
void colourToRgb(uint32_t colour, int& red, int& green, int& blue);

} // namespace tavomi
