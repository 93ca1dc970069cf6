// The language's code page (CP932 by default, UTF-8 on request) and program-file decoding.
#pragma once

#include "core/text.h"

#include <string>

namespace tavomi {

enum class CodePage { Cp932, Utf8 };

// Never stops on an unmappable character: it is substituted and conversion goes on. Reading
// loses nothing: the single bytes 0x80, 0xA0, 0xFD, 0xFE and 0xFF are U+0080 and U+F8F0 to
// U+F8F3, and a lead byte that starts no character is the unit U+DC00 + byte; writing turns
// those units back into the same bytes, so any bytes survive decoding and encoding again.
Text decodeCp932(std::string_view bytes);
std::string encodeCp932(TextView text);
// The unit a single byte that the CP932 table leaves without a character reads as, and the byte
// such a unit writes as (-1 for every other unit).
char16_t cp932UnitOfByte(unsigned byte);
int cp932ByteOfUnit(char16_t unit);
bool isCp932LeadByte(unsigned byte);

// False when some character has no CP932 form.
bool representableInCp932(TextView text);

Text decodeCodePage(std::string_view bytes, CodePage cp);
std::string encodeCodePage(TextView text, CodePage cp);

// A program file: UTF-8 with a byte order mark or valid UTF-8, otherwise CP932.
Text decodeProgramBytes(std::string_view bytes);

} // namespace tavomi
