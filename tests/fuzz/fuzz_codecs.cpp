// libFuzzer entry: arbitrary bytes through every text decoder and encoder and the detection
// of an unknown encoding. Properties: CP932 reading and writing give the very bytes back
// (apart from the second codes CP932 has for some characters); UTF-8 that is valid and
// UTF-16LE of whole units come back unchanged; the table and the converter read CP932 alike;
// EUC-JP and ISO-2022-JP write every character that has a JIS form and read it back.

#include "core/codepage.h"
#include "core/text.h"
#include "library/encoding_codecs.h"
#include "library/encoding_cp932.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using tavomi::Text;

[[noreturn]] void fail(const char* what) {
    std::fprintf(stderr, "codec property failed: %s\n", what);
    std::abort();
}

void check(bool ok, const char* what) {
    if (!ok) fail(what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);

    int detected = tavomi::detectEncoding(bytes);
    check(detected >= tavomi::kEncShiftJis && detected <= tavomi::kEncUtf16, "detection range");
    for (int e = tavomi::kEncShiftJis; e <= tavomi::kEncUtf16; ++e) {
        for (auto cp : {tavomi::CodePage::Cp932, tavomi::CodePage::Utf8}) {
            Text t = tavomi::decodeWith(bytes, e, cp);
            tavomi::encodeWith(t, e, cp);
        }
    }

    // CP932: the table reads as the converter does, on any bytes.
    const Text sj = tavomi::decodeCp932(bytes);
    check(tavomi::decodeCp932Table(bytes) == sj, "cp932 table and converter differ");
    tavomi::encodeCp932(sj);
    // Without the lead bytes of the second codes (NEC-selected rows, part of NEC row 13 and
    // of the IBM rows), reading and writing again gives the very bytes.
    std::string canonical = bytes;
    for (char& c : canonical)
        if (c == '\x87' || c == '\xED' || c == '\xEE' || c == '\xFA') c = '\x88';
    check(tavomi::encodeCp932(tavomi::decodeCp932(canonical)) == canonical, "cp932 round trip");

    // UTF-8: valid input comes back; any units survive writing and reading.
    const Text u8 = tavomi::decodeUtf8Bytes(bytes);
    if (tavomi::isValidUtf8(bytes)) check(tavomi::encodeUtf8Units(u8) == bytes, "utf-8 round trip");
    Text units = tavomi::decodeUtf16Le(bytes);
    check(tavomi::decodeUtf8Bytes(tavomi::encodeUtf8Units(units)) == units, "utf-8 of units");
    if (size % 2 == 0) check(tavomi::encodeUtf16Le(units) == bytes, "utf-16 round trip");

    // EUC-JP and ISO-2022-JP: what they write without substitutes reads back. Their readers
    // treat zero, ESC and LF specially, so those stay out of the text.
    tavomi::decodeEucJp(bytes);
    tavomi::decodeIso2022Jp(bytes);
    Text text = tavomi::decodeCp932Table(canonical);
    std::erase_if(text, [](char16_t c) { return c == 0 || c == 0x1B || c == u'\n' || c == u'?'; });
    // Only the user-defined rows and the units that stand for single CP932 bytes have no JIS
    // form and become "?"; every other character is written and read back.
    Text expected = text;
    for (char16_t& c : expected)
        if ((c >= 0xE000 && c <= 0xE757) || tavomi::cp932ByteOfUnit(c) >= 0) c = u'?';
    std::string euc = tavomi::encodeEucJp(text);
    check(tavomi::decodeEucJp(euc) == expected, "euc-jp round trip");
    std::string jis = tavomi::encodeIso2022Jp(text);
    check(tavomi::decodeIso2022Jp(jis) == expected, "iso-2022-jp round trip");
    check(tavomi::decodeEucJp(euc) == tavomi::decodeIso2022Jp(jis), "euc-jp and jis differ");
    return 0;
}
