// Width conversions of texts: the forms the string functions 全角 and 半角 give, which the
// conditions "全角" and "半角" compare with.
#include "core/width.h"

#include <array>
#include <iterator>

namespace tavomi {

namespace {

constexpr char16_t kHalfVoiced = 0xFF9E;     // ﾞ
constexpr char16_t kHalfSemiVoiced = 0xFF9F; // ﾟ
constexpr char16_t kYen = 0xFFE5;            // ￥

// U+FF61..U+FF9F (half-width punctuation and katakana) to their full-width forms.
constexpr char16_t kHalfKana[] = {
    0x3002, 0x300C, 0x300D, 0x3001, 0x30FB, 0x30F2, 0x30A1, 0x30A3, 0x30A5, 0x30A7, 0x30A9,
    0x30E3, 0x30E5, 0x30E7, 0x30C3, 0x30FC, 0x30A2, 0x30A4, 0x30A6, 0x30A8, 0x30AA, 0x30AB,
    0x30AD, 0x30AF, 0x30B1, 0x30B3, 0x30B5, 0x30B7, 0x30B9, 0x30BB, 0x30BD, 0x30BF, 0x30C1,
    0x30C4, 0x30C6, 0x30C8, 0x30CA, 0x30CB, 0x30CC, 0x30CD, 0x30CE, 0x30CF, 0x30D2, 0x30D5,
    0x30D8, 0x30DB, 0x30DE, 0x30DF, 0x30E0, 0x30E1, 0x30E2, 0x30E4, 0x30E6, 0x30E8, 0x30E9,
    0x30EA, 0x30EB, 0x30EC, 0x30ED, 0x30EF, 0x30F3, 0x309B, 0x309C};
static_assert(std::size(kHalfKana) == 0xFF9F - 0xFF61 + 1);

// Katakana that take the voiced mark (カ..ト, ハ..ホ); ウ is handled on its own (ヴ).
bool takesVoiced(char16_t k) {
    if (k >= 0x30AB && k <= 0x30C2) return (k - 0x30AB) % 2 == 0; // カ キ ... チ
    if (k == 0x30C4 || k == 0x30C6 || k == 0x30C8) return true;   // ツ テ ト
    return k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0;   // ハ ヒ フ ヘ ホ
}
bool takesSemiVoiced(char16_t k) {
    return k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0;
}

// Full-width katakana and punctuation (U+3000..U+30FF) to their half-width form; 0 when none.
const std::array<char16_t, 0x100>& narrowKanaTable() {
    static const std::array<char16_t, 0x100> table = [] {
        std::array<char16_t, 0x100> t{};
        for (char16_t h = 0xFF61; h <= 0xFF9F; ++h) {
            char16_t w = kHalfKana[h - 0xFF61];
            if (w >= 0x3000 && w <= 0x30FF) t[w - 0x3000] = h;
        }
        return t;
    }();
    return table;
}

// Appends the half-width form of a full-width kana; false when it has none.
bool appendNarrowKana(char16_t c, Text& out) {
    if (c < 0x3000 || c > 0x30FF) return false;
    const auto& table = narrowKanaTable();
    if (char16_t h = table[c - 0x3000]) {
        out.push_back(h);
        return true;
    }
    if (c == 0x30F4) { // ヴ
        out.push_back(table[0x30A6 - 0x3000]);
        out.push_back(kHalfVoiced);
        return true;
    }
    if (c > 0x30A1 && takesVoiced(static_cast<char16_t>(c - 1))) {
        out.push_back(table[c - 1 - 0x3000]);
        out.push_back(kHalfVoiced);
        return true;
    }
    if (c > 0x30A2 && takesSemiVoiced(static_cast<char16_t>(c - 2))) {
        out.push_back(table[c - 2 - 0x3000]);
        out.push_back(kHalfSemiVoiced);
        return true;
    }
    return false;
}

} // namespace

bool isHalfWidthKana(char16_t c) {
    return c >= 0xFF61 && c <= 0xFF9F;
}

char16_t wideKanaAt(TextView t, size_t i, size_t& used) {
    char16_t base = kHalfKana[t[i] - 0xFF61];
    used = 1;
    if (i + 1 < t.size()) {
        char16_t mark = t[i + 1];
        if (mark == kHalfVoiced && base == 0x30A6) {
            used = 2;
            return 0x30F4; // ヴ
        }
        if (mark == kHalfVoiced && takesVoiced(base)) {
            used = 2;
            return static_cast<char16_t>(base + 1);
        }
        if (mark == kHalfSemiVoiced && takesSemiVoiced(base)) {
            used = 2;
            return static_cast<char16_t>(base + 2);
        }
    }
    return base;
}

Text toWideForms(TextView t) {
    Text out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        char16_t c = t[i];
        if (c == u' ') {
            out.push_back(0x3000);
        } else if (c == u'\\' || c == 0xA5) {
            out.push_back(kYen);
        } else if (c > 0x20 && c < 0x7F) {
            out.push_back(static_cast<char16_t>(c - 0x21 + 0xFF01));
        } else if (isHalfWidthKana(c)) {
            size_t used = 1;
            out.push_back(wideKanaAt(t, i, used));
            i += used - 1;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

Text toNarrowForms(TextView t) {
    Text out;
    out.reserve(t.size());
    for (char16_t c : t) {
        if (c == 0x3000)
            out.push_back(u' ');
        else if (c == kYen)
            out.push_back(u'\\');
        else if (c >= 0xFF01 && c <= 0xFF5E)
            out.push_back(static_cast<char16_t>(c - 0xFF01 + 0x21));
        else if (c == 0x3099 || c == 0x309A) // combining voiced marks
            out.push_back(c == 0x3099 ? kHalfVoiced : kHalfSemiVoiced);
        else if (!appendNarrowKana(c, out))
            out.push_back(c);
    }
    return out;
}

} // namespace tavomi
