// Single CP932 codes looked up one at a time: the EUC-JP and ISO-2022-JP decoders turn
// JIS codes into CP932 codes by formula and need each code's character on its own.
#pragma once

#include "core/text.h"

#include <string_view>

namespace tavomi {

// The character of a CP932 code: one byte (0x00-0xFF) or two bytes (lead << 8 | trail).
// False when the code holds no character.
bool cp932Char(unsigned code, char16_t& out);

// CP932 bytes to text through the same table: the result of decodeCp932 (a byte that starts
// no character is kept as its own unit and the next byte is read on its own), without the
// per-character work of a general converter.
Text decodeCp932Table(std::string_view bytes);

// The IBM extension codes FA40-FC4B hold the same characters as the NEC-selected rows
// ED40-EEFC, which JIS X 0208 arithmetic reaches (rows 89-92). The twin of such a code, or 0
// when it has none (its character has a JIS code of its own elsewhere).
unsigned necSelectedTwin(unsigned code);

} // namespace tavomi
