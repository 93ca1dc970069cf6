#include "library/strings_convert.h"

#include <algorithm>
#include <array>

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

bool isHalfKana(char16_t c) {
    return c >= 0xFF61 && c <= 0xFF9F;
}

// Katakana that take the voiced mark (カ..ト, ハ..ホ); ウ is handled on its own (ヴ).
bool takesVoiced(char16_t k) {
    if (k >= 0x30AB && k <= 0x30C2) return (k - 0x30AB) % 2 == 0; // カ キ ... チ
    if (k == 0x30C4 || k == 0x30C6 || k == 0x30C8) return true;   // ツ テ ト
    return k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0;   // ハ ヒ フ ヘ ホ
}
bool takesSemiVoiced(char16_t k) {
    return k >= 0x30CF && k <= 0x30DB && (k - 0x30CF) % 3 == 0;
}

// The full-width form of the half-width kana at t[i], joining a following voiced mark;
// `used` tells how many units were read.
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

char16_t upperOf(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 32); // ａ..ｚ
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? char16_t(0x3A3) : char16_t(c - 32);
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
    if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
    return c;
}

char16_t lowerOf(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 32);
    if (c >= 0xFF21 && c <= 0xFF3A) return static_cast<char16_t>(c + 32); // Ａ..Ｚ
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
    if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
    if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
    if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
    return c;
}

char16_t hiraganaOf(char16_t c) {
    if (c >= 0x30A1 && c <= 0x30F3) return static_cast<char16_t>(c - 0x60); // ァ..ン
    if (c == 0x30FD || c == 0x30FE) return static_cast<char16_t>(c - 0x60); // ヽ ヾ
    return c;
}

char16_t katakanaOf(char16_t c) {
    if (c >= 0x3041 && c <= 0x3096) return static_cast<char16_t>(c + 0x60); // ぁ..ゖ
    if (c == 0x309D || c == 0x309E) return static_cast<char16_t>(c + 0x60); // ゝ ゞ
    return c;
}

} // namespace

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
        } else if (isHalfKana(c)) {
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

Text katakanaToHiragana(TextView t) {
    Text out(t);
    for (auto& c : out) c = hiraganaOf(c);
    return out;
}

Text hiraganaToKatakana(TextView t) {
    Text out(t);
    for (auto& c : out) c = katakanaOf(c);
    return out;
}

Text toUpperLetters(TextView t) {
    Text out(t);
    for (auto& c : out) c = upperOf(c);
    return out;
}

Text toLowerLetters(TextView t) {
    Text out(t);
    for (auto& c : out) c = lowerOf(c);
    return out;
}

FoldedText foldForSearch(TextView t) {
    FoldedText f;
    f.text.reserve(t.size());
    f.begin.reserve(t.size());
    f.end.reserve(t.size());
    for (size_t i = 0; i < t.size();) {
        char16_t c = t[i];
        size_t used = 1;
        if (isHalfKana(c))
            c = wideKanaAt(t, i, used);
        else if (c >= 0xFF01 && c <= 0xFF5E)
            c = static_cast<char16_t>(c - 0xFF01 + 0x21);
        else if (c == 0x3000)
            c = u' ';
        c = lowerOf(katakanaOf(c));
        f.text.push_back(c);
        f.begin.push_back(static_cast<uint32_t>(i));
        f.end.push_back(static_cast<uint32_t>(i + used));
        i += used;
    }
    return f;
}

Text foldText(TextView t) {
    return foldForSearch(t).text;
}

TextSearch::TextSearch(TextView text, TextView find, bool loose)
    : text_(text), find_(loose ? foldText(find) : Text(find)), loose_(loose) {
    if (loose_ && !find_.empty()) folded_ = foldForSearch(text);
}

bool TextSearch::next(size_t from, size_t& pos, size_t& len) const {
    if (find_.empty() || from > text_.size()) return false;
    if (!loose_) {
        size_t p = text_.find(find_, from);
        if (p == TextView::npos) return false;
        pos = p;
        len = find_.size();
        return true;
    }
    // The first folded unit whose source starts at or after `from`.
    auto it = std::lower_bound(folded_.begin.begin(), folded_.begin.end(), from);
    size_t k = static_cast<size_t>(it - folded_.begin.begin());
    size_t p = folded_.text.find(find_, k);
    if (p == Text::npos) return false;
    pos = folded_.begin[p];
    len = folded_.end[p + find_.size() - 1] - pos;
    return true;
}

bool TextSearch::last(size_t end, size_t& pos, size_t& len) const {
    if (find_.empty()) return false;
    end = std::min(end, text_.size());
    if (!loose_) {
        if (end < find_.size()) return false;
        size_t p = text_.rfind(find_, end - find_.size());
        if (p == TextView::npos) return false;
        pos = p;
        len = find_.size();
        return true;
    }
    // Folded units that end at or before `end`: a prefix of the folded text.
    auto it = std::upper_bound(folded_.end.begin(), folded_.end.end(), end);
    size_t usable = static_cast<size_t>(it - folded_.end.begin());
    if (usable < find_.size()) return false;
    size_t p = folded_.text.rfind(find_, usable - find_.size());
    if (p == Text::npos) return false;
    pos = folded_.begin[p];
    len = folded_.end[p + find_.size() - 1] - pos;
    return true;
}

} // namespace tavomi
