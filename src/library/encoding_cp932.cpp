/*
 * Builds, once per process, a table holding the character of each single byte and each lead/trail
 * pair of CP932, by passing every code through the platform's iconv converter. Codes that convert
 * to nothing, or to more than one UTF-16 unit, hold kNone. Single-code lookups and whole-text
 * decoding read this table, and so does necSelectedTwin, whose twin table is built on its first
 * call from cp932Char.
 */
#include "library/encoding_cp932.h"

#include "core/codepage.h"

#include <array>
#include <iconv.h>
#include <memory>

namespace tavomi {

namespace {

// Marks slots with no character; lookups never hand it out as one.
constexpr char16_t kNone = 0xFFFF; // no CP932 code maps to U+FFFF

bool isLead(unsigned b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

// A lead followed by 0x7F forms no pair here, so those slots keep kNone.
bool isTrail(unsigned b) {
    return b >= 0x40 && b <= 0xFC && b != 0x7F;
}

// One code through iconv; kNone when it does not convert to exactly one UTF-16 unit.
char16_t convertOne(iconv_t cd, const unsigned char* bytes, size_t count) {
    char in[2] = {static_cast<char>(bytes[0]), static_cast<char>(count > 1 ? bytes[1] : 0)};
    char out[8];
    char* src = in;
    size_t left = count;
    char* dst = out;
    size_t room = sizeof out;
    // Resets the converter's shift state, so that one code cannot affect the next.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // Success needs all input used and exactly two output bytes, which is one UTF-16LE unit; a
    // surrogate pair would write four bytes and is refused.
    if (iconv(cd, &src, &left, &dst, &room) == static_cast<size_t>(-1) || left != 0 ||
        dst - out != 2)
        return kNone;
    return static_cast<char16_t>(static_cast<unsigned char>(out[0]) |
                                 (static_cast<unsigned char>(out[1]) << 8));
}

// Every code's character, read once from the platform's CP932 conversion. The table never
// changes after it is built, so interpreters may share it.
std::unique_ptr<std::array<char16_t, 65536>> buildTable() {
    auto table = std::make_unique<std::array<char16_t, 65536>>();
    table->fill(kNone);
    iconv_t cd = iconv_open("UTF-16LE", "CP932");
    // Without the converter only 0x00-0x7F get characters, and every other byte is decoded through
    // cp932UnitOfByte.
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        for (unsigned b = 0; b < 0x80; ++b) (*table)[b] = static_cast<char16_t>(b);
        return table;
    }
    unsigned char bytes[2];
    for (unsigned b = 0; b < 0x100; ++b) {
        if (isLead(b)) continue;
        bytes[0] = static_cast<unsigned char>(b);
        (*table)[b] = convertOne(cd, bytes, 1);
    }
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        if (!isLead(lead)) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            if (!isTrail(trail)) continue;
            bytes[0] = static_cast<unsigned char>(lead);
            bytes[1] = static_cast<unsigned char>(trail);
            (*table)[(lead << 8) | trail] = convertOne(cd, bytes, 2);
        }
    }
    iconv_close(cd);
    // The single bytes the converter leaves out read as characters of their own.
    for (unsigned b : {0x80u, 0xA0u, 0xFDu, 0xFEu, 0xFFu}) (*table)[b] = cp932UnitOfByte(b);
    return table;
}

const std::array<char16_t, 65536>& table() {
    // A function-local static: it is built on the first call only, and the language makes that
    // initialisation thread-safe.
    static const std::unique_ptr<std::array<char16_t, 65536>> t = buildTable();
    return *t;
}

} // namespace

bool cp932Char(unsigned code, char16_t& out) {
    if (code > 0xFFFF) return false;
    // A lead byte alone is no character, and a two-byte code needs a lead.
    if (code < 0x100 ? isLead(code) : !isLead(code >> 8)) return false;
    char16_t c = table()[code];
    if (c == kNone) return false;
    out = c;
    return true;
}

Text decodeCp932Table(std::string_view bytes) {
    const auto& t = table();
    Text out;
    // Each byte yields at most one unit, so the input size bounds the output, which is trimmed to
    // o at the end.
    out.resize(bytes.size());
    size_t o = 0, i = 0, n = bytes.size();
    while (i < n) {
        unsigned b = static_cast<unsigned char>(bytes[i]);
        char16_t c = kNone;
        if (isLead(b)) {
            // A lead at the very end, or a pair with no character, falls through: the lead is kept
            // as its own unit and the next byte is read alone.
            if (i + 1 < n) c = t[b << 8 | static_cast<unsigned char>(bytes[i + 1])];
            if (c != kNone) {
                out[o++] = c;
                i += 2;
                continue;
            }
        } else {
            c = t[b];
        }
        out[o++] = c == kNone ? cp932UnitOfByte(b) : c;
        ++i;
    }
    out.resize(o);
    return out;
}

unsigned necSelectedTwin(unsigned code) {
    constexpr unsigned kFirst = 0xFA40, kLast = 0xFC4B;
    static const std::array<uint16_t, kLast - kFirst + 1> twins = [] {
        std::array<uint16_t, kLast - kFirst + 1> t{};
        for (unsigned ibm = kFirst; ibm <= kLast; ++ibm) {
            char16_t c;
            if (!cp932Char(ibm, c)) continue;
            // The first NEC code holding the same character wins; an IBM code without one keeps 0.
            for (unsigned nec = 0xED40; nec <= 0xEEFC && t[ibm - kFirst] == 0; ++nec) {
                char16_t d;
                if (cp932Char(nec, d) && d == c) t[ibm - kFirst] = static_cast<uint16_t>(nec);
            }
        }
        return t;
    }();
    return code >= kFirst && code <= kLast ? twins[code - kFirst] : 0;
}

} // namespace tavomi
