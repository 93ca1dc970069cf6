/*
 * Converts between raw bytes and the text forms programs see: Base64 in 72-character lines, URL
 * escapes, decimal byte lists, and a character scrambling over CP932 codes. Each function stands
 * alone and keeps no state. Encoders take bytes as std::string_view and return Text; decoders take
 * TextView. Scrambling first round-trips the text through encodeCp932 and decodeCp932, then maps
 * each result code back to a character with cp932Char.
 */
#include "library/encoding_forms.h"

#include "core/codepage.h"
#include "library/encoding_cp932.h"

namespace tavomi {

namespace {

// The standard Base64 alphabet, indexed by the 6-bit value; base64Value is its inverse.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// Upper-case digits, so a byte 0xE3 is written %E3, not %e3.
constexpr char16_t kHex[] = u"0123456789ABCDEF";

// Chosen so that with key 0 printable ASCII maps onto printable ASCII (0x20 + 0x7E).
constexpr unsigned kAddend = 0x9E;

int base64Value(char16_t c) {
    if (c >= u'A' && c <= u'Z') return c - u'A';
    if (c >= u'a' && c <= u'z') return c - u'a' + 26;
    if (c >= u'0' && c <= u'9') return c - u'0' + 52;
    if (c == u'+') return 62;
    if (c == u'/') return 63;
    return -1;
}

// The CP932 lead-byte ranges; a byte outside them stands for a character on its own.
bool isCp932Lead(unsigned b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

} // namespace

Text base64Encode(std::string_view bytes) {
    Text flat;
    flat.reserve((bytes.size() + 2) / 3 * 4);
    size_t i = 0, n = bytes.size();
    auto at = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
    // Only whole 3-byte groups go through this loop: 24 bits are cut into four 6-bit indices from
    // the top, e.g. "Man" (0x4D616E) gives "TWFu".
    for (; i + 2 < n; i += 3) {
        unsigned v = at(i) << 16 | at(i + 1) << 8 | at(i + 2);
        for (int s = 18; s >= 0; s -= 6)
            flat.push_back(static_cast<char16_t>(kAlphabet[(v >> s) & 63]));
    }
    // One or two leftover bytes are padded with zero bits: one byte gives two characters and "==",
    // two bytes give three and "=".
    if (n - i == 1) {
        unsigned v = at(i) << 16;
        flat.push_back(static_cast<char16_t>(kAlphabet[(v >> 18) & 63]));
        flat.push_back(static_cast<char16_t>(kAlphabet[(v >> 12) & 63]));
        flat.append(u"==");
    } else if (n - i == 2) {
        unsigned v = at(i) << 16 | at(i + 1) << 8;
        flat.push_back(static_cast<char16_t>(kAlphabet[(v >> 18) & 63]));
        flat.push_back(static_cast<char16_t>(kAlphabet[(v >> 12) & 63]));
        flat.push_back(static_cast<char16_t>(kAlphabet[(v >> 6) & 63]));
        flat.push_back(u'=');
    }
    Text out;
    // One CR LF per 72 characters is two extra per 72, which is size / 36, plus two spare.
    out.reserve(flat.size() + flat.size() / 36 + 2);
    for (size_t p = 0; p < flat.size(); p += 72) {
        if (p > 0) out.append(kCrLf);
        out.append(flat, p, 72);
    }
    // For example, 54 bytes make 72 characters, one full line ending in CR LF; 55 bytes make 76
    // characters, two lines with no final CR LF.
    if (!flat.empty() && flat.size() % 72 == 0) out.append(kCrLf);
    return out;
}

std::string base64Decode(TextView text) {
    std::string out;
    out.reserve(text.size() * 3 / 4);
    unsigned acc = 0;
    int bits = 0;
    for (char16_t c : text) {
        if (c == u'=') break;
        int v = base64Value(c);
        if (v < 0) continue;
        // Only 24 bits are kept; at most 12 unread bits are ever pending, so dropping the older
        // bits loses nothing.
        acc = (acc << 6 | static_cast<unsigned>(v)) & 0xFFFFFF;
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            // The top 8 unread bits become a byte, and fewer than 8 left at the end are padding
            // and are dropped: "TQ" is 19 and 16, giving 12 bits and one byte 0x4D ("M").
            out.push_back(static_cast<char>((acc >> bits) & 0xFF));
        }
    }
    return out;
}

Text urlEncode(std::string_view bytes) {
    Text out;
    out.reserve(bytes.size() * 3);
    auto escape = [&](unsigned b) {
        out.push_back(u'%');
        out.push_back(kHex[b >> 4]);
        out.push_back(kHex[b & 15]);
    };
    for (size_t i = 0; i < bytes.size(); ++i) {
        unsigned b = static_cast<unsigned char>(bytes[i]);
        // A space becomes "+", as in HTML form posts.
        if (b == ' ') {
            out.push_back(u'+');
        } else if ((b >= 0x40 && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') ||
                   b == '*' || b == '-' || b == '.' || b == '_') {
            out.push_back(static_cast<char16_t>(b));
        } else if (b >= 0x80) {
            escape(b);
            if (i + 1 < bytes.size()) escape(static_cast<unsigned char>(bytes[++i]));
        } else {
            escape(b);
        }
    }
    return out;
}

Text formatByteList(std::string_view bytes) {
    Text out;
    out.reserve(bytes.size() * 4);
    for (size_t i = 0; i < bytes.size(); ++i) {
        if (i > 0) out.push_back(u',');
        unsigned b = static_cast<unsigned char>(bytes[i]);
        // No leading zeros: 7 gives "7", 42 gives "42", 200 gives "200".
        if (b >= 100) out.push_back(static_cast<char16_t>(u'0' + b / 100));
        if (b >= 10) out.push_back(static_cast<char16_t>(u'0' + b / 10 % 10));
        out.push_back(static_cast<char16_t>(u'0' + b % 10));
    }
    return out;
}

bool parseByteList(TextView list, std::string& bytes) {
    bytes.clear();
    if (list.empty()) return true;
    size_t i = 0, n = list.size();
    while (true) {
        size_t end = i;
        // ASCII comma, ideographic comma, full-width comma, CR and LF all end a cell.
        while (end < n && list[end] != u',' && list[end] != u'、' && list[end] != u'，' &&
               list[end] != u'\r' && list[end] != u'\n')
            ++end;
        TextView cell = list.substr(i, end - i);
        size_t b = 0, e = cell.size();
        while (b < e && cell[b] == u' ') ++b;
        while (e > b && cell[e - 1] == u' ') --e;
        // A cell that is empty after trimming fails, as in "1,,2".
        if (b == e) return false;
        unsigned v = 0;
        for (size_t k = b; k < e; ++k) {
            if (cell[k] < u'0' || cell[k] > u'9') return false;
            v = v * 10 + (cell[k] - u'0');
            // Checked after each digit, so a long digit run cannot overflow v.
            if (v > 255) return false;
        }
        bytes.push_back(static_cast<char>(v));
        if (end >= n) return true;
        // A CR LF pair is one separator.
        i = end + (list[end] == u'\r' && end + 1 < n && list[end + 1] == u'\n' ? 2 : 1);
        // A separator at the very end, as in "1,2,", would leave an empty last cell and is
        // refused.
        if (i >= n) return false;
    }
}

bool scrambleText(TextView text, unsigned key, Text& out) {
    out.clear();
    if (text.empty()) return true;
    std::string bytes = encodeCp932(text);
    // A character with no CP932 code does not decode back unchanged, so the text is refused before
    // any scrambling.
    if (decodeCp932(bytes) != text) return false;
    std::string result;
    result.reserve(bytes.size() + 8);
    size_t i = 0, n = bytes.size();
    while (i < n) {
        unsigned c = static_cast<unsigned char>(bytes[i]);
        if (isCp932Lead(c)) {
            // A lead byte kept on its own (no character) has no code to scramble.
            if (i + 1 >= n) return false;
            c = c << 8 | static_cast<unsigned char>(bytes[i + 1]);
            i += 2;
        } else {
            ++i;
        }
        // Example with key 0: "A" (0x41) gives (0 - 0x41 + 0x9E) & 0xFFFF = 0x5D ("]"), and "]"
        // with the same key gives 0x41 back; unsigned wrap-around covers a key smaller than c.
        unsigned r = (key - c + kAddend) & 0xFFFF;
        char16_t ch;
        if (!cp932Char(r, ch)) return false;
        // A code above 0xFF is stored lead byte first, as CP932 stores double-byte characters, so
        // the final comparison with encodeCp932(out) matches byte for byte.
        if (r > 0xFF) result.push_back(static_cast<char>(r >> 8));
        result.push_back(static_cast<char>(r & 0xFF));
        out.push_back(ch);
    }
    // A code shared by two characters would not come back: only codes that the character
    // encodes to again are accepted, so scrambling twice always gives the text back.
    return encodeCp932(out) == result;
}

} // namespace tavomi
