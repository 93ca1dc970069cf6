// Byte-oriented forms offered to programs: Base64, the URL form, byte lists and the
// reversible character scrambling.
#pragma once

#include "core/text.h"

#include <string>
#include <string_view>

namespace tavomi {

// Base64 in lines of 72 characters joined by CR LF; a text whose length is a whole number of
// lines ends with CR LF. No bytes give the empty text.
Text base64Encode(std::string_view bytes);
// Reads up to the first "=", skipping every character outside the alphabet.
std::string base64Decode(TextView text);

// URL form of bytes: a space is "+"; ASCII letters, digits, "@", "*", "-", "." and "_" stay; a
// byte of 0x80 or more is escaped together with the byte after it; the rest is %XX.
Text urlEncode(std::string_view bytes);

// Byte list: decimal byte values joined by ",".
Text formatByteList(std::string_view bytes);
// Every cell (separated by "," "、" "，" or line ends) must be a whole number 0-255, with
// blanks around it allowed; false otherwise, leaving `bytes` unspecified. The empty text is
// the empty list.
bool parseByteList(TextView list, std::string& bytes);

// The scrambling of 簡易符号化: each character's CP932 code c becomes key - c + kAddend
// (16 bits). False when a character has no CP932 code or a result code holds no character
// that comes back to the same code.
bool scrambleText(TextView text, unsigned key, Text& out);

} // namespace tavomi
