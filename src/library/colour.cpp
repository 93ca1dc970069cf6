/*
 * Turns the colour texts described in colour.h into 32-bit colour values and back again.
 * colourFromText first resolves a non-numeric text through the name table, whose values are
 * themselves colour texts. It then reads the result as an "&h" form, a "#" form, or a palette or
 * system number, and anything unreadable or out of range gives 0. The other functions share the
 * same layout: red in the low byte, with kSystemColourBit marking system colours.
 */
#include "library/colour.h"

#include <array>
#include <cmath>
#include <optional>

namespace tavomi {

namespace {

// Red, green, blue of colour numbers 0-15.
constexpr std::array<uint32_t, 16> kPalette = {
    0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080, 0x808000, 0xC0C0C0,
    0x808080, 0x0000FF, 0x00FF00, 0x00FFFF, 0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF,
};

// System index of colour numbers 16-22 (see colour.h).
constexpr std::array<uint32_t, 7> kSystemIndex = {0x0F, 0x08, 0x01, 0x18, 0x02, 0x03, 0x0D};

// Colour number of kSystemIndex[0]: number n maps to kSystemIndex[n - 16].
constexpr int kFirstSystemNumber = 16;

// Places red in the low byte, so fromRgb(0x12, 0x34, 0x56) gives 0x563412; nothing is masked, so
// callers pass components already within 0-255.
constexpr uint32_t fromRgb(uint32_t red, uint32_t green, uint32_t blue) {
    return red | green << 8 | blue << 16;
}

struct ColourName {
    const char16_t* name;
    // The text the name stands for, read again as a colour.
    const char16_t* value;
};

// Looked up by exact spelling; the first entry wins.
constexpr ColourName kColourNames[] = {
    {u"黒", u"0"},
    {u"くろ", u"0"},
    {u"紺", u"1"},
    {u"こん", u"1"},
    {u"緑", u"2"},
    {u"みどり", u"2"},
    {u"深い水", u"3"},
    {u"ふかいみず", u"3"},
    {u"茶", u"4"},
    {u"ちゃ", u"4"},
    {u"紫", u"5"},
    {u"むらさき", u"5"},
    {u"深い黄", u"6"},
    {u"ふかいき", u"6"},
    {u"ネズミ", u"7"},
    {u"ねずみ", u"7"},
    {u"灰", u"8"},
    {u"はい", u"8"},
    {u"青", u"9"},
    {u"あお", u"9"},
    {u"黄緑", u"10"},
    {u"きみどり", u"10"},
    {u"水", u"11"},
    {u"みず", u"11"},
    {u"赤", u"12"},
    {u"あか", u"12"},
    {u"ピンク", u"13"},
    {u"さくら", u"13"},
    {u"黄", u"14"},
    {u"き", u"14"},
    {u"白", u"15"},
    {u"しろ", u"15"},
    {u"標準", u"16"},
    {u"標準のウィンドウ色", u"16"},
    {u"標準の文字の色", u"17"},
    {u"デスクトップの色", u"18"},
    {u"チップヘルプの色", u"19"},
    {u"アクティブウィンドウの色", u"20"},
    {u"非アクティブウィンドウの色", u"21"},
    {u"選択の色", u"22"},
    {u"肌", u"&hFFD8B5"},
    {u"オレンジ", u"&hFF8000"},
    {u"森", u"&h008040"},
    {u"マスカット", u"&h80FF00"},
    {u"レモン", u"&hFFFFAA"},
    {u"メロン", u"&h80FF80"},
    {u"ライム", u"&hd7ff44"},
    {u"スカイブルー", u"&h86ddff"},
    {u"青りんご", u"&ha2f07c"},
    {u"ベージュ", u"&he6c58d"},
    {u"マリンブルー", u"&h00688e"},
    {u"若竹", u"&h37b471"},
    {u"ミントグリーン", u"&h22fab9"},
    {u"ミントブルー", u"&h22e4fa"},
    {u"若葉", u"&h9ae800"},
};

const char16_t* findName(TextView name) {
    for (const ColourName& entry : kColourNames)
        if (name == entry.name) return entry.value;
    return nullptr;
}

// The name table with the 色 / いろ suffix rule; the text itself when no entry matches.
TextView resolveName(TextView text) {
    // Names that themselves end in 色, such as 標準の文字の色, match here whole, before any suffix is
    // stripped.
    if (const char16_t* value = findName(text)) return value;
    TextView stem;
    if (endsWith(text, u"色"))
        stem = text.substr(0, text.size() - 1);
    else if (endsWith(text, u"いろ"))
        stem = text.substr(0, text.size() - 2);
    else
        return text;
    // Only one suffix is stripped, so あかいろ becomes あか and resolves to "12". When the stem is
    // unknown too, the unstripped text goes on to be read as a number or hex form.
    if (const char16_t* value = findName(stem)) return value;
    return text;
}

int hexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    return -1;
}

// The hexadecimal value of all of `digits` (at most eight of them).
std::optional<uint32_t> hexValue(TextView digits) {
    if (digits.empty() || digits.size() > 8) return std::nullopt;
    uint32_t value = 0;
    for (char16_t c : digits) {
        int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        // At most eight digits of four bits each are accepted, so the shifts never push a digit
        // out of 32 bits.
        value = value << 4 | static_cast<uint32_t>(d);
    }
    return value;
}

uint32_t readHexForm(TextView text) {
    // Exactly ten characters take all eight digits whole, so &h8000000F keeps its system bit; a
    // bad digit gives 0.
    if (text.size() == 10) return hexValue(text.substr(2)).value_or(0);
    if (text.size() < 8) return 0;
    // The pairs are written red first and swapped into the low-byte layout: &h102030 gives
    // fromRgb(0x10, 0x20, 0x30) = 0x302010.
    auto red = hexValue(text.substr(2, 2));
    auto green = hexValue(text.substr(4, 2));
    auto blue = hexValue(text.substr(6, 2));
    if (!red || !green || !blue) return 0;
    return fromRgb(*red, *green, *blue);
}

// A whole number from the half-width number syntax; nothing for fractions, words and values
// beyond 32 bits.
std::optional<uint32_t> wholeNumber(TextView text) {
    if (!isNumeric(text)) return std::nullopt;
    double v = parseNumber(text);
    // The negated test also rejects NaN, for which both comparisons are false; 2.5 fails the trunc
    // check.
    if (!(v >= 0 && v <= 4294967295.0) || v != std::trunc(v)) return std::nullopt;
    return static_cast<uint32_t>(v);
}

} // namespace

uint32_t colourFromText(TextView evaluatedText) {
    TextView text = evaluatedText;
    // Numeric texts skip the name lookup entirely.
    if (!isNumeric(text)) text = resolveName(text);

    if (text.size() >= 2 && text[0] == u'&' && (text[1] == u'h' || text[1] == u'H'))
        return readHexForm(text);
    // The # form passes any 32-bit value through unchanged, so #2147483663 is 0x8000000F, a system
    // colour.
    if (!text.empty() && text[0] == u'#') return wholeNumber(text.substr(1)).value_or(0);

    auto n = wholeNumber(text);
    if (!n) return 0;
    // Palette entries are written red first and reordered by fromRgb; they fit in 24 bits, so rgb
    // >> 16 needs no mask.
    if (*n < kPalette.size()) {
        const uint32_t rgb = kPalette[*n];
        return fromRgb(rgb >> 16, rgb >> 8 & 0xFF, rgb & 0xFF);
    }
    return systemColour(static_cast<int>(*n));
}

Text colourToText(uint32_t colour) {
    static constexpr char16_t kDigits[] = u"0123456789ABCDEF";
    Text out = u"&h";
    auto put = [&out](uint32_t byte) {
        out.push_back(kDigits[byte >> 4 & 0xF]);
        out.push_back(kDigits[byte & 0xF]);
    };
    // System colours print all four bytes from the top, so their text reads back to the same value
    // through the ten-character case of readHexForm.
    if (isSystemColour(colour)) {
        for (int shift = 24; shift >= 0; shift -= 8) put(colour >> shift & 0xFF);
    } else {
        // Plain colours print red, green, blue, the same pair order readHexForm reads; any bits
        // above blue are dropped.
        put(colour & 0xFF);
        put(colour >> 8 & 0xFF);
        put(colour >> 16 & 0xFF);
    }
    return out;
}

bool isSystemColour(uint32_t colour) {
    return (colour & kSystemColourBit) != 0;
}

int systemColourIndex(uint32_t colour) {
    if (!isSystemColour(colour)) return -1;
    // Strips the marker bit and searches linearly, so 0x80000008 matches entry 1 and gives 17.
    for (size_t i = 0; i < kSystemIndex.size(); ++i)
        if ((colour & ~kSystemColourBit) == kSystemIndex[i])
            return kFirstSystemNumber + static_cast<int>(i);
    return -1;
}

uint32_t systemColour(int number) {
    if (number < kFirstSystemNumber ||
        number >= kFirstSystemNumber + static_cast<int>(kSystemIndex.size()))
        return 0;
    return kSystemColourBit | kSystemIndex[static_cast<size_t>(number - kFirstSystemNumber)];
}

void colourToRgb(uint32_t colour, int& red, int& green, int& blue) {
    if (isSystemColour(colour)) {
        red = green = blue = 0;
        return;
    }
    red = static_cast<int>(colour & 0xFF);
    green = static_cast<int>(colour >> 8 & 0xFF);
    blue = static_cast<int>(colour >> 16 & 0xFF);
}

} // namespace tavomi
