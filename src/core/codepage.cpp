#include "core/codepage.h"

#include <cerrno>
#include <iconv.h>

namespace tavomi {

namespace {

// What stands in for an input unit the converter cannot take.
struct Substitution {
    size_t used; // input bytes consumed
    bool lost;   // a "?" replaced it
};
using Substitute = Substitution (*)(std::string& out, std::string_view rest);

// One conversion through iconv; an unconvertible input unit goes to `substitute`.
std::string convert(const char* to, const char* from, std::string_view in, Substitute substitute,
                    bool* lossy) {
    std::string out;
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        if (lossy) *lossy = true;
        return out;
    }
    out.reserve(in.size() * 2);
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    char buf[4096];
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1)) {
            if (errno == E2BIG) continue;
            // EILSEQ or EINVAL: substitute and go on after the unit.
            Substitution s = substitute(out, std::string_view(src, left));
            if (s.lost && lossy) *lossy = true;
            size_t skip = s.used == 0 ? 1 : s.used < left ? s.used : left;
            src += skip;
            left -= skip;
        }
    }
    char* dst = buf;
    size_t room = sizeof buf;
    iconv(cd, nullptr, nullptr, &dst, &room);
    out.append(buf, static_cast<size_t>(dst - buf));
    iconv_close(cd);
    return out;
}

// A byte the converter cannot read: one of the single bytes with a character of their own, or
// a lead byte that starts no character, kept as its own unit (U+DC00 + byte).
Substitution substituteCp932Byte(std::string& out, std::string_view rest) {
    char16_t c = cp932UnitOfByte(static_cast<unsigned char>(rest[0]));
    out.push_back(static_cast<char>(c & 0xFF));
    out.push_back(static_cast<char>(c >> 8));
    return {1, false};
}

// A character the converter cannot write: a unit that stands for a single byte is that byte
// again; anything else is "?" (a surrogate pair "??": one per unit, as before).
Substitution substituteCp932Unit(std::string& out, std::string_view rest) {
    if (rest.size() < 2) {
        out.push_back('?');
        return {rest.size(), true};
    }
    auto unitAt = [&](size_t k) {
        return static_cast<char16_t>(static_cast<unsigned char>(rest[k]) |
                                     static_cast<unsigned char>(rest[k + 1]) << 8);
    };
    char16_t c = unitAt(0);
    int byte = cp932ByteOfUnit(c);
    if (byte >= 0) {
        out.push_back(static_cast<char>(byte));
        return {2, false};
    }
    // The low half of a pair is no byte of its own, even where it looks like one.
    if (c >= 0xD800 && c <= 0xDBFF && rest.size() >= 4 && unitAt(2) >= 0xDC00 &&
        unitAt(2) <= 0xDFFF) {
        out.append("??");
        return {4, true};
    }
    out.push_back('?');
    return {2, true};
}

std::string toBytes16(TextView t) {
    std::string s;
    s.reserve(t.size() * 2);
    for (char16_t c : t) {
        s.push_back(static_cast<char>(c & 0xFF));
        s.push_back(static_cast<char>(c >> 8));
    }
    return s;
}

Text fromBytes16(std::string_view s) {
    Text t;
    t.reserve(s.size() / 2);
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        t.push_back(static_cast<char16_t>(static_cast<unsigned char>(s[i]) |
                                          (static_cast<unsigned char>(s[i + 1]) << 8)));
    return t;
}

} // namespace

char16_t cp932UnitOfByte(unsigned byte) {
    switch (byte) {
    case 0x80:
        return 0x0080;
    case 0xA0:
        return 0xF8F0;
    case 0xFD:
        return 0xF8F1;
    case 0xFE:
        return 0xF8F2;
    case 0xFF:
        return 0xF8F3;
    default:
        return static_cast<char16_t>(0xDC00 | (byte & 0xFF));
    }
}

int cp932ByteOfUnit(char16_t unit) {
    switch (unit) {
    case 0x0080:
        return 0x80;
    case 0xF8F0:
        return 0xA0;
    case 0xF8F1:
    case 0xF8F2:
    case 0xF8F3:
        return unit - 0xF8F1 + 0xFD;
    default:
        break;
    }
    if (unit >= 0xDC00 && unit <= 0xDCFF && isCp932LeadByte(unit & 0xFF)) return unit & 0xFF;
    return -1;
}

bool isCp932LeadByte(unsigned byte) {
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

Text decodeCp932(std::string_view bytes) {
    return fromBytes16(convert("UTF-16LE", "CP932", bytes, substituteCp932Byte, nullptr));
}

std::string encodeCp932(TextView text) {
    return convert("CP932", "UTF-16LE", toBytes16(text), substituteCp932Unit, nullptr);
}

bool representableInCp932(TextView text) {
    bool lossy = false;
    std::string bytes = convert("CP932", "UTF-16LE", toBytes16(text), substituteCp932Unit, &lossy);
    // Some characters map into CP932 one way only (〜 comes back as ～): they count as lost.
    return !lossy && decodeCp932(bytes) == text;
}

Text decodeCodePage(std::string_view bytes, CodePage cp) {
    return cp == CodePage::Utf8 ? fromUtf8(bytes) : decodeCp932(bytes);
}

std::string encodeCodePage(TextView text, CodePage cp) {
    return cp == CodePage::Utf8 ? toUtf8(text) : encodeCp932(text);
}

Text decodeProgramBytes(std::string_view bytes) {
    if (bytes.size() >= 3 && bytes.substr(0, 3) == "\xEF\xBB\xBF") return fromUtf8(bytes.substr(3));
    if (isValidUtf8(bytes)) return fromUtf8(bytes);
    return decodeCp932(bytes);
}

} // namespace tavomi
