// Width conversions of texts: the forms the string functions 全角 and 半角 give, which the
// conditions "全角" and "半角" compare with.
#pragma once

#include "core/text.h"

namespace tavomi {

// Full-width forms: ASCII to U+FF01.., blank to U+3000, "\" and "¥" to "￥", half-width
// katakana to full-width with their voiced marks joined (ｶﾞ → ガ).
Text toWideForms(TextView t);
// Half-width forms: the reverse; "￥" becomes "\" and voiced katakana split (ガ → ｶﾞ). Kana
// without a half-width form (ヰ, ヵ, hiragana) stay as they are.
Text toNarrowForms(TextView t);

// U+FF61..U+FF9F: half-width punctuation and katakana.
bool isHalfWidthKana(char16_t c);
// The full-width form of the half-width kana at t[i], joining a following voiced mark;
// `used` tells how many units were read.
char16_t wideKanaAt(TextView t, size_t i, size_t& used);

} // namespace tavomi
