#include "library/encoding_codecs.h"
#include "platform/utf8.h"

#include "library/encoding_cp932.h"

namespace tavomi {

namespace {

unsigned byteAt(std::string_view s, size_t i) {
    return static_cast<unsigned char>(s[i]);
}

// CP932 code of a JIS X 0208 row/cell pair, by the usual arithmetic; negative or oversized
// pairs give codes that hold no character.
unsigned sjisOfJis(int j1, int j2) {
    int s1 = (j1 + 1) / 2 + (j1 <= 94 ? 112 : 176);
    int s2 = (j1 % 2 == 0) ? j2 + 126 : (j2 < 96 ? j2 + 31 : j2 + 32);
    if (s1 < 0 || s1 > 0xFF || s2 < 0 || s2 > 0xFF) return 0x10000;
    return static_cast<unsigned>(s1 << 8 | s2);
}

void putCode(Text& out, unsigned code) {
    char16_t c;
    out.push_back(cp932Char(code, c) ? c : u'?');
}

// A byte below 0x80 in the single-byte decoders: a lone LF becomes CR LF.
void putSingle(Text& out, std::string_view s, size_t i) {
    unsigned b = byteAt(s, i);
    if (b == 0x0A && (i == 0 || byteAt(s, i - 1) != 0x0D)) out.push_back(u'\r');
    putCode(out, b);
}

bool isSjisLead(unsigned b) {
    return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
}

bool isContinuation(unsigned b) {
    return b >= 0x80 && b <= 0xBF;
}

// Strict UTF-8 with at least one multi-byte sequence.
bool isMultiByteUtf8(std::string_view s) {
    bool multi = false;
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned c = byteAt(s, i);
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        unsigned lo = 0x80, hi = 0xBF;
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0) lo = 0xA0;
            if (c == 0xED) hi = 0x9F;
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0) lo = 0x90;
            if (c == 0xF4) hi = 0x8F;
        } else {
            return false;
        }
        if (i + len > n) return false;
        unsigned second = byteAt(s, i + 1);
        if (second < lo || second > hi) return false;
        for (size_t k = 2; k < len; ++k)
            if (!isContinuation(byteAt(s, i + k))) return false;
        multi = true;
        i += len;
    }
    return multi;
}

// The CP932 bytes the EUC-JP and ISO-2022-JP writers start from. The units that stand for
// single bytes of CP932 alone (U+0080, U+F8F0-U+F8F3, a kept lead byte) have no JIS form and
// are "?" here, so every byte the writers see belongs to a character.
std::string cp932ForJis(TextView text) {
    Text t(text);
    for (size_t i = 0; i < t.size(); ++i) {
        bool lowHalfOfPair =
            i > 0 && t[i] >= 0xDC00 && t[i] <= 0xDFFF && t[i - 1] >= 0xD800 && t[i - 1] <= 0xDBFF;
        if (!lowHalfOfPair && cp932ByteOfUnit(t[i]) >= 0) t[i] = u'?';
    }
    return encodeCp932(t);
}

// A double-byte CP932 code the JIS arithmetic can take: an IBM extension code becomes its
// NEC-selected twin. False when there is none (user-defined rows, a code without a twin).
bool jisReachable(unsigned& lead, unsigned& trail) {
    if (trail < 0x40 || trail > 0xFC) return false;
    if (lead >= 0xFA) {
        unsigned twin = necSelectedTwin(lead << 8 | trail);
        if (twin == 0) return false;
        lead = twin >> 8;
        trail = twin & 0xFF;
    }
    return lead <= 0xEF;
}

} // namespace

int encodingFromName(TextView name, Text& normalised) {
    normalised.clear();
    if (name.empty()) return kEncShiftJis;
    if (name == u"バイナリ") {
        normalised = name;
        return kEncByteList;
    }
    for (char16_t c : toHalfWidth(name)) {
        if (c == u'-' || c == u'_') continue;
        normalised.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
    }
    struct Known {
        TextView name;
        int number;
    };
    static constexpr Known kKnown[] = {
        {u"EUC", kEncEuc},
        {u"EUCJP", kEncEuc},
        {u"JIS", kEncJis},
        {u"UTF8", kEncUtf8},
        {u"UNICODE", kEncUtf16},
        {u"自動", kEncAuto},
        {u"SHIFTJIS", kEncShiftJis},
        {u"0", kEncShiftJis},
        {u"1", kEncEuc},
        {u"2", kEncJis},
        {u"3", kEncUtf8},
        {u"4", kEncUtf16},
        {u"5", kEncByteList},
        {u"99", kEncAuto},
    };
    for (const Known& k : kKnown)
        if (normalised == k.name) return k.number;
    return -1;
}

Text encodingLabel(int encoding) {
    switch (encoding) {
    case kEncEuc:
        return u"EUC";
    case kEncJis:
        return u"JIS";
    case kEncUtf8:
        return u"UTF-8";
    case kEncUtf16:
        return u"Unicode";
    default:
        return u"Shift-JIS";
    }
}

int detectEncoding(std::string_view s) {
    size_t n = s.size();
    int euc = 0, sjis = 0;
    for (size_t i = 0; i + 1 < n; ++i) {
        unsigned c = byteAt(s, i), next = byteAt(s, i + 1);
        if (c == 0x1B && (next == '$' || next == '&' || next == '(')) return kEncJis;
        if (c >= 0xC0 && c <= 0xFD) {
            // A possible UTF-8 lead counts against EUC and Shift-JIS alike, so it cannot tip
            // the choice between them; UTF-8 itself is decided by validity below.
            continue;
        }
        if (c == 0x8E || c == 0x8F) {
            if (next == 0xFD || next == 0xFE) return kEncEuc;
            if (next >= 0xA1 && next <= 0xDF) ++euc, --sjis;
        } else if (c >= 0x80 && c <= 0xA0) {
            --euc, ++sjis;
        } else if (c == 0xA1) {
            ++euc, --sjis;
        } else if (c == 0xFE) {
            return kEncEuc;
        } else if (c == 0xFF && next == 0xFE) {
            return kEncUtf16;
        }
    }
    // Valid UTF-8 with multi-byte sequences is UTF-8; anything that is not valid UTF-8 never
    // is, however its lead bytes score.
    if (isMultiByteUtf8(s)) return kEncUtf8;
    return euc > sjis ? kEncEuc : kEncShiftJis;
}

Text decodeEucJp(std::string_view s) {
    Text out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned b = byteAt(s, i);
        if (b == 0) break;
        if (b < 0x80) {
            putSingle(out, s, i);
            ++i;
        } else if (b == 0x8E) {
            if (i + 1 >= n) break;
            putCode(out, byteAt(s, i + 1));
            i += 2;
        } else if (b == 0x8F) {
            // JIS X 0212 takes three bytes and has no CP932 form: one substitute keeps the
            // following characters in step.
            if (i + 2 >= n) break;
            out.push_back(u'?');
            i += 3;
        } else {
            if (i + 1 >= n) break;
            unsigned trail = byteAt(s, i + 1);
            if (trail < 0x80) {
                // A broken pair: the ASCII byte after it is a character of its own.
                out.push_back(u'?');
                ++i;
                continue;
            }
            putCode(out, sjisOfJis(static_cast<int>(b) - 128, static_cast<int>(trail) - 128));
            i += 2;
        }
    }
    return out;
}

Text decodeIso2022Jp(std::string_view s) {
    Text out;
    out.reserve(s.size());
    bool twoByte = false;
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned b = byteAt(s, i);
        if (b == 0) break;
        if (b == 0x1B) {
            if (i + 2 >= n) break;
            twoByte = byteAt(s, i + 1) == '$';
            i += 3;
            continue;
        }
        // Control bytes stay single even in double-byte mode, so line ends survive a
        // missing switch back to ASCII.
        if (!twoByte || b < 0x21) {
            putSingle(out, s, i);
            ++i;
            continue;
        }
        if (i + 1 >= n) break;
        putCode(out, sjisOfJis(static_cast<int>(b), static_cast<int>(byteAt(s, i + 1))));
        i += 2;
    }
    return out;
}

Text decodeUtf8Bytes(std::string_view s) {
    Text out;
    out.reserve(s.size());
    size_t i = 0, n = s.size();
    while (i < n) {
        unsigned c = byteAt(s, i);
        if (c < 0x80) {
            out.push_back(static_cast<char16_t>(c));
            ++i;
        } else if (c >= 0xC2 && c <= 0xDF && i + 1 < n && isContinuation(byteAt(s, i + 1))) {
            out.push_back(static_cast<char16_t>((c & 0x1F) << 6 | (byteAt(s, i + 1) & 0x3F)));
            i += 2;
        } else if (c >= 0xE0 && c <= 0xEF && i + 2 < n && isContinuation(byteAt(s, i + 1)) &&
                   isContinuation(byteAt(s, i + 2))) {
            out.push_back(static_cast<char16_t>((c & 0x0F) << 12 | (byteAt(s, i + 1) & 0x3F) << 6 |
                                                (byteAt(s, i + 2) & 0x3F)));
            i += 3;
        } else if (c >= 0xF0 && c <= 0xF4 && i + 3 < n && isContinuation(byteAt(s, i + 1)) &&
                   isContinuation(byteAt(s, i + 2)) && isContinuation(byteAt(s, i + 3))) {
            char32_t cp = (c & 0x07) << 18 | (byteAt(s, i + 1) & 0x3F) << 12 |
                          (byteAt(s, i + 2) & 0x3F) << 6 | (byteAt(s, i + 3) & 0x3F);
            if (cp >= 0x10000 && cp <= 0x10FFFF) {
                cp -= 0x10000;
                out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
                out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
                i += 4;
            } else {
                ++i;
            }
        } else {
            ++i; // stray continuation, invalid lead or incomplete sequence
        }
    }
    return out;
}

Text decodeUtf16Le(std::string_view s) {
    Text out;
    out.reserve(s.size() / 2 + 1);
    size_t i = 0;
    for (; i + 1 < s.size(); i += 2)
        out.push_back(static_cast<char16_t>(byteAt(s, i) | byteAt(s, i + 1) << 8));
    if (i < s.size()) out.push_back(static_cast<char16_t>(byteAt(s, i)));
    return out;
}

std::string encodeEucJp(TextView text) {
    std::string sj = cp932ForJis(text);
    std::string out;
    out.reserve(sj.size() + sj.size() / 2);
    size_t i = 0, n = sj.size();
    while (i < n) {
        unsigned b = byteAt(sj, i);
        if (b < 0x80) {
            out.push_back(static_cast<char>(b));
            ++i;
        } else if (b >= 0xA0 && b <= 0xDF) {
            out.push_back('\x8E');
            out.push_back(static_cast<char>(b));
            ++i;
        } else if (isSjisLead(b) && i + 1 < n) {
            unsigned t = byteAt(sj, i + 1);
            i += 2;
            if (!jisReachable(b, t)) {
                out.push_back('?');
                continue;
            }
            bool low = t <= 0x9E;
            unsigned first = b <= 0x9F ? 2 * b - (low ? 97 : 96) : 2 * b - (low ? 225 : 224);
            unsigned second = t <= 0x7F ? t + 97 : (low ? t + 96 : t + 2);
            out.push_back(static_cast<char>(first));
            out.push_back(static_cast<char>(second));
        } else {
            out.push_back('?');
            ++i;
        }
    }
    return out;
}

std::string encodeIso2022Jp(TextView text) {
    std::string sj = cp932ForJis(text);
    std::string out;
    out.reserve(sj.size() + 16);
    int kind = 0; // 0 nothing written yet, 1 single-byte, 2 double-byte
    auto switchTo = [&](int k) {
        if (kind == k) return;
        out.append(k == 2 ? "\x1B$B" : "\x1B(B");
        kind = k;
    };
    size_t i = 0, n = sj.size();
    while (i < n) {
        unsigned a = byteAt(sj, i);
        if (isSjisLead(a) && i + 1 < n) {
            unsigned b = byteAt(sj, i + 1);
            i += 2;
            if (!jisReachable(a, b)) {
                switchTo(1);
                out.push_back('?');
                continue;
            }
            int d = 2 * static_cast<int>(a) - 352 + (a < 160 ? 128 : 0);
            int j1 = b > 158 ? d : d - 1;
            int j2 = b > 158 ? static_cast<int>(b) - 126
                             : (b < 128 ? static_cast<int>(b) - 31 : static_cast<int>(b) - 32);
            switchTo(2);
            out.push_back(static_cast<char>(j1));
            out.push_back(static_cast<char>(j2));
        } else {
            switchTo(1);
            out.push_back(static_cast<char>(isSjisLead(a) ? '?' : a));
            ++i;
        }
    }
    return out;
}

// A lone surrogate too: three bytes, which the decoder reads back unchanged.
std::string encodeUtf8Units(TextView t) {
    return utf16ToUtf8(t, true);
}

std::string encodeUtf16Le(TextView t) {
    std::string out;
    out.reserve(t.size() * 2);
    for (char16_t c : t) {
        out.push_back(static_cast<char>(c & 0xFF));
        out.push_back(static_cast<char>(c >> 8));
    }
    return out;
}

Text decodeWith(std::string_view bytes, int encoding, CodePage cp) {
    switch (encoding) {
    case kEncEuc:
        return decodeEucJp(bytes);
    case kEncJis:
        return decodeIso2022Jp(bytes);
    case kEncUtf8:
        return decodeUtf8Bytes(bytes);
    case kEncUtf16:
        return decodeUtf16Le(bytes);
    default:
        return cp == CodePage::Cp932 ? decodeCp932Table(bytes) : decodeCodePage(bytes, cp);
    }
}

std::string encodeWith(TextView text, int encoding, CodePage cp) {
    switch (encoding) {
    case kEncEuc:
        return encodeEucJp(text);
    case kEncJis:
        return encodeIso2022Jp(text);
    case kEncUtf8:
        return encodeUtf8Units(text);
    case kEncUtf16:
        return encodeUtf16Le(text);
    default:
        return encodeCodePage(text, cp);
    }
}

} // namespace tavomi
