// The language's code page (CP932 by default, UTF-8 on request) and program-file decoding.
#pragma once

#include "core/text.h"

#include <string>

namespace tavomi {

enum class CodePage { Cp932, Utf8 };

// Never stops on an unmappable character: it is substituted and conversion goes on.
Text decodeCp932(std::string_view bytes);
std::string encodeCp932(TextView text);
// False when some character has no CP932 form.
bool representableInCp932(TextView text);

Text decodeCodePage(std::string_view bytes, CodePage cp);
std::string encodeCodePage(TextView text, CodePage cp);

// A program file: UTF-8 with a byte order mark or valid UTF-8, otherwise CP932.
Text decodeProgramBytes(std::string_view bytes);

} // namespace tavomi
