// Readings (katakana) of Japanese text, for furigana and sorting by reading. Served by MeCab
// when its library and a dictionary are installed; loaded at run time, so the runtime builds
// and runs without it.
#pragma once

#include <string>

namespace tavomi {

// True when readings can be had on this machine.
bool readingsAvailable();
// The katakana reading of the text; false when no reading service is available.
bool readingOf(const std::u16string& text, std::u16string& reading);

} // namespace tavomi
