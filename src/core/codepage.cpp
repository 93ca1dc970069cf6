#include "core/codepage.h"

#include <cerrno>
#include <iconv.h>

namespace tavomi {

namespace {

// One conversion through iconv; an unconvertible input unit is replaced and skipped.
std::string convert(const char* to, const char* from, std::string_view in, size_t unit,
                    std::string_view replacement, bool* lossy) {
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
            // EILSEQ or EINVAL: substitute and skip one unit of input.
            if (lossy) *lossy = true;
            out.append(replacement);
            size_t skip = unit < left ? unit : left;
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

Text decodeCp932(std::string_view bytes) {
    return fromBytes16(convert("UTF-16LE", "CP932", bytes, 1, std::string("\x3F\x00", 2), nullptr));
}

std::string encodeCp932(TextView text) {
    return convert("CP932", "UTF-16LE", toBytes16(text), 2, "?", nullptr);
}

bool representableInCp932(TextView text) {
    bool lossy = false;
    std::string bytes = convert("CP932", "UTF-16LE", toBytes16(text), 2, "?", &lossy);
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
