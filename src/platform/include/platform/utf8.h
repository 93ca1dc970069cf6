// UTF-16 ↔ UTF-8, shared by every layer (the core sees only the platform's headers).
#pragma once

#include <string>
#include <string_view>

namespace tavomi {

// A lone surrogate becomes U+FFFD, or with `keepLoneSurrogates` its own three-byte form, so
// that a stored text comes back unit for unit.
inline std::string utf16ToUtf8(std::u16string_view t, bool keepLoneSurrogates = false) {
    // Written through a pointer into room for the longest form (3 bytes a unit), then cut to
    // size: a byte at a time through push_back costs more than the conversion itself.
    std::string out(t.size() * 3, '\0');
    char* o = out.data();
    for (size_t i = 0; i < t.size(); ++i) {
        char32_t c = t[i];
        if (c < 0x80) {
            *o++ = static_cast<char>(c);
            continue;
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < t.size() && t[i + 1] >= 0xDC00 &&
            t[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (t[++i] - 0xDC00);
        } else if (c >= 0xD800 && c <= 0xDFFF && !keepLoneSurrogates) {
            c = 0xFFFD;
        }
        if (c < 0x800) {
            *o++ = static_cast<char>(0xC0 | (c >> 6));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *o++ = static_cast<char>(0xE0 | (c >> 12));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        } else { // a pair of two units: 4 bytes within their 6
            *o++ = static_cast<char>(0xF0 | (c >> 18));
            *o++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            *o++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *o++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return out;
}

// Malformed input (stray or missing continuation bytes, overlong forms, values past U+10FFFF)
// becomes one U+FFFD per offending sequence: a lead byte and the continuation bytes that
// follow it. An encoded surrogate is malformed too, unless `acceptEncodedSurrogates` reads it
// back as the unit it stands for.
inline std::u16string utf8ToUtf16(std::string_view s, bool acceptEncodedSurrogates = false) {
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        const unsigned char lead = static_cast<unsigned char>(s[i]);
        size_t len = 0;
        char32_t c = 0, minimum = 0;
        if (lead < 0x80) {
            out.push_back(lead);
            ++i;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            len = 2, c = lead & 0x1F, minimum = 0x80;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            len = 3, c = lead & 0x0F, minimum = 0x800;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            len = 4, c = lead & 0x07, minimum = 0x10000;
        }
        size_t j = i + 1;
        for (; len > 0 && j < s.size() && j < i + len; ++j) {
            const unsigned char b = static_cast<unsigned char>(s[j]);
            if ((b & 0xC0) != 0x80) break;
            c = (c << 6) | (b & 0x3F);
        }
        bool ok = len > 0 && j == i + len && c >= minimum && c <= 0x10FFFF;
        if (ok && c >= 0xD800 && c <= 0xDFFF && !acceptEncodedSurrogates) ok = false;
        if (!ok) {
            out.push_back(u'\uFFFD');
            i = j;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(c));
        }
        i += len;
    }
    return out;
}

} // namespace tavomi
