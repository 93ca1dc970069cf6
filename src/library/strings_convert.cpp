/*
 * Maps letter case and kana kind unit by unit with fixed code-point offsets, always on a copy of
 * the text. It also builds the folded form that loose searching compares on. foldForSearch turns
 * each source unit, or a joined half-width kana pair, into one folded unit and records the source
 * range it came from. TextSearch either runs a plain find on the text or runs the find on that
 * folded text. It then maps the hit back through the recorded ranges, so callers get positions and
 * lengths in units of the original text.
 */
#include "library/strings_convert.h"

#include <algorithm>
#include <array>

namespace tavomi {

namespace {

char16_t upperOf(char16_t c) {
    if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 32);
    if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 32); // ａ..ｚ
    // 0xF7 is the division sign, the one unit in this Latin-1 range that is not a letter.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);
    // Final sigma 0x3C2 has no capital 32 below it and maps to the ordinary capital sigma 0x3A3.
    if (c >= 0x3B1 && c <= 0x3C9) return c == 0x3C2 ? char16_t(0x3A3) : char16_t(c - 32);
    if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
    // Capitals of this Cyrillic block lie 80 below, at 0x400..0x40F.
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
    // Katakana lie 0x60 above hiragana. ヴ, ヵ and ヶ lie above ン and are left alone.
    if (c >= 0x30A1 && c <= 0x30F3) return static_cast<char16_t>(c - 0x60); // ァ..ン
    if (c == 0x30FD || c == 0x30FE) return static_cast<char16_t>(c - 0x60); // ヽ ヾ
    return c;
}

char16_t katakanaOf(char16_t c) {
    // The range runs up to ゖ, so ゔ, ゕ and ゖ do get katakana even though the reverse mapping leaves
    // ヴ, ヵ and ヶ unchanged.
    if (c >= 0x3041 && c <= 0x3096) return static_cast<char16_t>(c + 0x60); // ぁ..ゖ
    if (c == 0x309D || c == 0x309E) return static_cast<char16_t>(c + 0x60); // ゝ ゞ
    return c;
}

} // namespace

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
        if (isHalfWidthKana(c))
            c = wideKanaAt(t, i, used);
        else if (c >= 0xFF01 && c <= 0xFF5E)
            c = static_cast<char16_t>(c - 0xFF01 + 0x21);
        else if (c == 0x3000)
            c = u' ';
        // Kana fold to katakana and letters to lower case after width is settled, so ａ, Ａ and A
        // all fold to a.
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
    // The text is folded once here. An empty find never matches, so folding is skipped for it.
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
    // The length spans from the source start of the first matched unit to the source end of the
    // last. It can exceed the folded find's length when pairs were joined.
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
