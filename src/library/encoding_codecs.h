// The text encodings of the language: numbers and names, the decoders and encoders, and the
// detection of an unknown encoding. Pure functions on bytes and texts.
#pragma once

#include "core/codepage.h"
#include "core/text.h"

#include <string>
#include <string_view>

namespace tavomi {

enum Encoding : int {
    kEncShiftJis = 0, // the code page (CP932 unless the program chose UTF-8)
    kEncEuc = 1,
    kEncJis = 2, // ISO-2022-JP
    kEncUtf8 = 3,
    kEncUtf16 = 4, // UTF-16LE
    kEncByteList = 5,
    kEncAuto = 99,
};

// The encoding named by an argument: "" 0, EUC/EUCJP 1, JIS 2, UTF8 3, UNICODE 4, 自動 99,
// SHIFTJIS 0, バイナリ 5 ("-" and "_" ignored; any width and letter case), and the numbers
// themselves. -1 when unknown; `normalised` gets the form shown in the report.
int encodingFromName(TextView name, Text& normalised);

// The label 文字コード判別 answers for a detected encoding.
Text encodingLabel(int encoding);

// Detection: JIS, EUC, UTF-8, Unicode (UTF-16LE) or Shift-JIS (the fallback).
int detectEncoding(std::string_view bytes);

// Decoders. EUC-JP and ISO-2022-JP stop at a zero byte and turn a lone LF into CR LF.
Text decodeEucJp(std::string_view bytes);
Text decodeIso2022Jp(std::string_view bytes);
// UTF-8: malformed bytes are dropped; four-byte sequences give surrogate pairs; a byte order
// mark stays in the text.
Text decodeUtf8Bytes(std::string_view bytes);
// UTF-16LE: the bytes are the code units; an odd final byte fills the low half of a unit.
Text decodeUtf16Le(std::string_view bytes);

// Encoders. EUC-JP and ISO-2022-JP work on the text's CP932 bytes, with the IBM extension rows
// written as their NEC-selected twins (rows 89-92); a character they cannot write
// (user-defined rows, the single bytes without JIS form) becomes "?".
std::string encodeEucJp(TextView text);
std::string encodeIso2022Jp(TextView text);
std::string encodeUtf8Units(TextView text);
std::string encodeUtf16Le(TextView text);

// Decodes or encodes with encoding 0-4; 0 follows the code page.
Text decodeWith(std::string_view bytes, int encoding, CodePage cp);
std::string encodeWith(TextView text, int encoding, CodePage cp);

} // namespace tavomi
