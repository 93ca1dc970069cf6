#include "ui/keys.h"

#include "core/width.h"

#include <span>

namespace tavomi {
namespace {

// ---- Key names

// How a row of the name table spells a code: the prefix, then the character with code −
// offset, the decimal number code − offset, or an entry of the row's own name list.
enum class Spelling { Character, Number, Listed };

struct NameRow {
    int first;
    int last;
    Spelling spelling;
    const char16_t* prefix;
    int offset;
    std::span<const char16_t* const> names;
};

constexpr const char16_t* kModifierNames[] = {u"Shift", u"Ctrl", u"Alt", u"Pause"};
constexpr const char16_t* kSpaceName[] = {u"Space"};
constexpr const char16_t* kNavigationNames[] = {u"PageUp", u"PageDown", u"End", u"Home",
                                                u"←",      u"↑",        u"→",   u"↓"};
constexpr const char16_t* kNumEnterName[] = {u"NumEnter"};
constexpr const char16_t* kUnderscoreName[] = {u"_"};

// Searched from the top; codes in no row fall through to the short table.
const NameRow kNameRows[] = {
    {47, 90, Spelling::Character, u"", 0, {}},
    {112, 123, Spelling::Number, u"F", 111, {}},
    {16, 19, Spelling::Listed, u"", 0, kModifierNames},
    {32, 32, Spelling::Listed, u"", 0, kSpaceName},
    {33, 40, Spelling::Listed, u"", 0, kNavigationNames},
    {91, 95, Spelling::Number, u"", 0, {}},
    {124, 126, Spelling::Number, u"", 0, {}},
    {96, 105, Spelling::Character, u"Num", 48, {}},
    {106, 107, Spelling::Character, u"Num", 64, {}},
    {109, 111, Spelling::Character, u"Num", 64, {}},
    {108, 108, Spelling::Listed, u"", 0, kNumEnterName},
    {186, 187, Spelling::Character, u"", 128, {}},
    {192, 223, Spelling::Character, u"", 128, {}},
    {188, 191, Spelling::Character, u"", 144, {}},
    {226, 226, Spelling::Listed, u"", 0, kUnderscoreName},
};

struct ShortRow {
    int code;
    const char16_t* name;
};

const ShortRow kShortRows[] = {
    {8, u"BackSpace"},    {9, u"Tab"},          {13, u"Enter"},       {19, u"Pause"},
    {27, u"Esc"},         {41, u"Select"},      {42, u"PrintScreen"}, {43, u"Execute"},
    {44, u"PrintScreen"}, {45, u"Insert"},      {46, u"Delete"},      {47, u"Help"},
    {144, u"NumLock"},    {145, u"ScrollLock"},
};

// Prefixes in the order they are put in front: shift innermost, control outermost.
struct PrefixRow {
    int bit;
    int ownKey; // the modifier key itself gets no prefix for its own bit
    const char16_t* japanese;
    const char16_t* latin; // as the parser accepts it, upper case
};

const PrefixRow kPrefixRows[] = {
    {kShiftBit, 16, u"シフト＋", u"SHIFT+"},
    {kAltBit, 18, u"オルト＋", u"ALT+"},
    {kControlBit, 17, u"コントロール＋", u"CTRL+"},
};

// The parser reads the prefixes in this order, which is not the order they are written in.
const PrefixRow kParsedPrefixes[] = {kPrefixRows[2], kPrefixRows[0], kPrefixRows[1]};

struct ParsedName {
    const char16_t* name;
    int code;
};

const ParsedName kParsedNames[] = {
    {u"", 0},        {u"Enter", 13},  {u"BackSpace", 8}, {u"Tab", 9},       {u"Esc", 27},
    {u"Insert", 45}, {u"Delete", 46}, {u"PageUp", 33},   {u"PageDown", 34}, {u"End", 35},
    {u"Home", 36},   {u"←", 37},      {u"↑", 38},        {u"→", 39},        {u"↓", 40},
    {u"Shift", 16},  {u"Ctrl", 17},   {u"Alt", 18},      {u"Pause", 19},    {u"Space", 32},
};

Text decimal(int n) {
    return formatNumber(static_cast<double>(n));
}

Text spell(const NameRow& row, int code) {
    Text out = row.prefix;
    switch (row.spelling) {
    case Spelling::Character:
        out.push_back(static_cast<char16_t>(code - row.offset));
        break;
    case Spelling::Number:
        out += decimal(code - row.offset);
        break;
    case Spelling::Listed: {
        size_t index = static_cast<size_t>(code - row.first);
        if (index < row.names.size()) out += row.names[index];
        break;
    }
    }
    return out;
}

char16_t asciiUpper(char16_t c) {
    return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool startsWithIgnoringCase(TextView t, TextView upperPrefix) {
    if (t.size() < upperPrefix.size()) return false;
    for (size_t i = 0; i < upperPrefix.size(); ++i)
        if (asciiUpper(t[i]) != upperPrefix[i]) return false;
    return true;
}

// Removes a leading prefix of the row (either spelling) and reports whether one was there.
bool takePrefix(TextView& rest, const PrefixRow& row) {
    TextView latin = row.latin;
    if (startsWithIgnoringCase(rest, latin)) {
        rest.remove_prefix(latin.size());
        return true;
    }
    TextView japanese = row.japanese;
    if (startsWith(rest, japanese)) {
        rest.remove_prefix(japanese.size());
        return true;
    }
    return false;
}

// "F" and a number: the code of that function key. False when the text is not of that form; a
// number too large for a code is of that form but leaves the code unchanged.
bool parseFunctionKey(TextView rest, int& code) {
    if (rest.empty() || asciiUpper(rest[0]) != u'F') return false;
    TextView number = rest.substr(1);
    if (!isNumeric(number)) return false;
    int value = 0;
    if (toInt32Banker(111.0 + parseNumber(number), value)) code = value;
    return true;
}

// ---- Qt keys and virtual keys

struct KeyRange {
    int qtFirst;
    int vkFirst;
    int count;
};

const KeyRange kKeyRanges[] = {
    {Qt::Key_A, 65, 26},
    {Qt::Key_0, 48, 10},
    {Qt::Key_F1, 112, 24},
};

struct KeyPair {
    int qt;
    int vk;
};

// Keys that translate both ways.
const KeyPair kCommonKeys[] = {
    {Qt::Key_Backspace, 8},
    {Qt::Key_Tab, 9},
    {Qt::Key_Clear, 12},
    {Qt::Key_Return, 13},
    {Qt::Key_Shift, 16},
    {Qt::Key_Control, 17},
    {Qt::Key_Alt, 18},
    {Qt::Key_Pause, 19},
    {Qt::Key_CapsLock, 20},
    {Qt::Key_Kanji, 25},
    {Qt::Key_Escape, 27},
    {Qt::Key_Henkan, 28},
    {Qt::Key_Muhenkan, 29},
    {Qt::Key_Space, 32},
    {Qt::Key_PageUp, 33},
    {Qt::Key_PageDown, 34},
    {Qt::Key_End, 35},
    {Qt::Key_Home, 36},
    {Qt::Key_Left, 37},
    {Qt::Key_Up, 38},
    {Qt::Key_Right, 39},
    {Qt::Key_Down, 40},
    {Qt::Key_Select, 41},
    {Qt::Key_Execute, 43},
    {Qt::Key_Print, 44},
    {Qt::Key_Insert, 45},
    {Qt::Key_Delete, 46},
    {Qt::Key_Help, 47},
    {Qt::Key_Meta, 91},
    {Qt::Key_Menu, 93},
    {Qt::Key_NumLock, 144},
    {Qt::Key_ScrollLock, 145},
    {Qt::Key_Hiragana_Katakana, 242},
    {Qt::Key_Zenkaku_Hankaku, 243},
};

// Further Qt keys that land on a code already named above.
const KeyPair kQtOnlyKeys[] = {
    {Qt::Key_Backtab, 9}, {Qt::Key_Enter, 13},   {Qt::Key_SysReq, 44},
    {Qt::Key_AltGr, 18},  {Qt::Key_Super_L, 91}, {Qt::Key_Super_R, 92},
};

// Keys of the numeric pad, recognised only with the keypad modifier.
const KeyPair kKeypadKeys[] = {
    {Qt::Key_Asterisk, 106}, {Qt::Key_Plus, 107},  {Qt::Key_Enter, 108}, {Qt::Key_Minus, 109},
    {Qt::Key_Period, 110},   {Qt::Key_Comma, 110}, {Qt::Key_Slash, 111},
};
constexpr int kKeypadDigitBase = 96;

// Punctuation: the key that gives the character unshifted and shifted. Characters that a US
// and a Japanese keyboard put on different keys follow the US layout unless the shift state
// tells them apart. The first row of a code is its key when translating back.
struct PunctuationRow {
    int qt;
    int vkPlain;
    int vkShifted;
};

const PunctuationRow kPunctuation[] = {
    {Qt::Key_Semicolon, 186, 186},
    {Qt::Key_Equal, 187, 189}, // shifted '=' sits on the Japanese minus key
    {Qt::Key_Comma, 188, 188},
    {Qt::Key_Minus, 189, 189},
    {Qt::Key_Period, 190, 190},
    {Qt::Key_Slash, 191, 191},
    {Qt::Key_QuoteLeft, 192, 192},
    {Qt::Key_BracketLeft, 219, 219},
    {Qt::Key_Backslash, 220, 220},
    {Qt::Key_BracketRight, 221, 221},
    {Qt::Key_Apostrophe, 222, 55}, // shifted apostrophe is shift+7 of a Japanese keyboard
    {Qt::Key_Colon, 186, 186},
    {Qt::Key_Plus, 187, 187},
    {Qt::Key_Less, 188, 188},
    {Qt::Key_Underscore, 189, 189},
    {Qt::Key_Greater, 190, 190},
    {Qt::Key_Question, 191, 191},
    {Qt::Key_AsciiTilde, 192, 192},
    {Qt::Key_At, 192, 50}, // unshifted '@' exists only on a Japanese keyboard
    {Qt::Key_BraceLeft, 219, 219},
    {Qt::Key_Bar, 220, 220},
    {Qt::Key_yen, 220, 220},
    {Qt::Key_BraceRight, 221, 221},
    {Qt::Key_QuoteDbl, 222, 222},
    {Qt::Key_AsciiCircum, 222, 54}, // unshifted '^' exists only on a Japanese keyboard
    {Qt::Key_Exclam, 49, 49},
    {Qt::Key_NumberSign, 51, 51},
    {Qt::Key_Dollar, 52, 52},
    {Qt::Key_Percent, 53, 53},
    {Qt::Key_Ampersand, 55, 55},
    {Qt::Key_Asterisk, 56, 56},
    {Qt::Key_ParenLeft, 57, 57},
    {Qt::Key_ParenRight, 48, 48},
};

// What the keys of the main block type on a US keyboard, unshifted and shifted.
struct TypedRow {
    int vk;
    char16_t plain;
    char16_t shifted;
};

const TypedRow kTypedKeys[] = {
    {48, u'0', u')'},  {49, u'1', u'!'},   {50, u'2', u'@'},  {51, u'3', u'#'},  {52, u'4', u'$'},
    {53, u'5', u'%'},  {54, u'6', u'^'},   {55, u'7', u'&'},  {56, u'8', u'*'},  {57, u'9', u'('},
    {32, u' ', u' '},  {186, u';', u':'},  {187, u'=', u'+'}, {188, u',', u'<'}, {189, u'-', u'_'},
    {190, u'.', u'>'}, {191, u'/', u'?'},  {192, u'`', u'~'}, {219, u'[', u'{'}, {220, u'\\', u'|'},
    {221, u']', u'}'}, {222, u'\'', u'"'},
};

// Control keys whose Qt events carry a character.
const TypedRow kControlCharacters[] = {
    {8, u'\b', u'\b'}, {9, u'\t', u'\t'}, {13, u'\r', u'\r'}, {27, u'\x1b', u'\x1b'}};

const char16_t kKeypadCharacters[] = u"0123456789*+\r-./";
constexpr int kKeypadFirst = 96;
constexpr int kKeypadLast = 111;

// The Qt key of a typed character: Qt numbers character keys by their upper-case form.
int qtKeyOfCharacter(char32_t c) {
    if (c >= 0x10000) return 0;
    return QChar(static_cast<char16_t>(c)).toUpper().unicode();
}

int findVk(std::span<const KeyPair> pairs, int qtKey) {
    for (const KeyPair& p : pairs)
        if (p.qt == qtKey) return p.vk;
    return 0;
}

int findQt(std::span<const KeyPair> pairs, int vk) {
    for (const KeyPair& p : pairs)
        if (p.vk == vk) return p.qt;
    return 0;
}

} // namespace

Text shortKeyName(int code) {
    for (const ShortRow& row : kShortRows)
        if (row.code == code) return row.name;
    if (code < 0 || code > 0xFFFF) return {};
    return Text(1, static_cast<char16_t>(code));
}

Text keyName(int code, int shift) {
    Text name;
    bool found = false;
    for (const NameRow& row : kNameRows) {
        if (code >= row.first && code <= row.last) {
            name = spell(row, code);
            found = true;
            break;
        }
    }
    if (!found) name = shortKeyName(code);
    for (const PrefixRow& prefix : kPrefixRows)
        if ((shift & prefix.bit) && code != prefix.ownKey) name = prefix.japanese + name;
    return name;
}

void parseKeyName(TextView name, int& code, int& shift) {
    int state = 0;
    TextView rest = name;
    for (const PrefixRow& prefix : kParsedPrefixes)
        if (takePrefix(rest, prefix)) state += prefix.bit;
    shift = state;

    for (const ParsedName& entry : kParsedNames) {
        if (rest == TextView(entry.name)) {
            code = entry.code;
            return;
        }
    }
    if (parseFunctionKey(rest, code)) return;
    if (!rest.empty() && rest[0] >= 47 && rest[0] <= 90) code = rest[0];
}

int virtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods) {
    if (mods & Qt::KeypadModifier) {
        if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9) return kKeypadDigitBase + (qtKey - Qt::Key_0);
        if (int vk = findVk(kKeypadKeys, qtKey)) return vk;
    }
    for (const KeyRange& r : kKeyRanges)
        if (qtKey >= r.qtFirst && qtKey < r.qtFirst + r.count)
            return r.vkFirst + (qtKey - r.qtFirst);
    if (int vk = findVk(kCommonKeys, qtKey)) return vk;
    if (int vk = findVk(kQtOnlyKeys, qtKey)) return vk;
    const bool shifted = (mods & Qt::ShiftModifier) != 0;
    for (const PunctuationRow& row : kPunctuation)
        if (row.qt == qtKey) return shifted ? row.vkShifted : row.vkPlain;
    return 0;
}

int qtKeyFromVirtual(int vk) {
    if (vk <= 0) return 0;
    for (const KeyRange& r : kKeyRanges)
        if (vk >= r.vkFirst && vk < r.vkFirst + r.count) return r.qtFirst + (vk - r.vkFirst);
    if (int qt = findQt(kCommonKeys, vk)) return qt;
    if (int qt = findQt(kQtOnlyKeys, vk)) return qt;
    if (vk >= kKeypadDigitBase && vk < kKeypadDigitBase + 10)
        return Qt::Key_0 + (vk - kKeypadDigitBase);
    if (int qt = findQt(kKeypadKeys, vk)) return qt;
    for (const PunctuationRow& row : kPunctuation)
        if (row.vkPlain == vk) return row.qt;
    return 0;
}

QtKeyPress qtKeyPressFor(const KeyStroke& stroke) {
    QtKeyPress p;
    int mods = stroke.mods;
    char32_t typed = 0;
    if (stroke.vk != 0) {
        const int vk = stroke.vk;
        const bool shifted = (mods & kShiftBit) != 0;
        if (vk >= 'A' && vk <= 'Z') {
            typed = static_cast<char32_t>(shifted ? vk : vk - 'A' + 'a');
            p.key = Qt::Key_A + (vk - 'A');
        } else if (vk >= kKeypadFirst && vk <= kKeypadLast) {
            typed = kKeypadCharacters[vk - kKeypadFirst];
            p.key = qtKeyFromVirtual(vk);
            p.mods |= Qt::KeypadModifier;
        } else {
            p.key = qtKeyFromVirtual(vk);
            for (const TypedRow& row : kTypedKeys)
                if (row.vk == vk) {
                    typed = shifted ? row.shifted : row.plain;
                    p.key = qtKeyOfCharacter(typed);
                }
            for (const TypedRow& row : kControlCharacters)
                if (row.vk == vk) typed = row.plain;
        }
    } else {
        typed = stroke.ch;
        if (typed >= 'A' && typed <= 'Z') mods |= kShiftBit;
        for (const TypedRow& row : kTypedKeys)
            if (row.shifted == typed && row.plain != typed) mods |= kShiftBit;
        if (typed >= 'a' && typed <= 'z' && (mods & kShiftBit)) typed = typed - 'a' + 'A';
        p.key = qtKeyOfCharacter(typed);
    }
    if (mods & kShiftBit) p.mods |= Qt::ShiftModifier;
    if (mods & kControlBit) p.mods |= Qt::ControlModifier;
    if (mods & kAltBit) p.mods |= Qt::AltModifier;
    if ((mods & kControlBit) && typed != 0) {
        // Control with a letter types its control character; with anything else nothing.
        const char32_t upper = typed >= 'a' && typed <= 'z' ? typed - 'a' + 'A' : typed;
        typed = upper >= '@' && upper <= '_' ? upper - '@' : 0;
    }
    if (typed != 0) p.text = QString::fromUcs4(&typed, 1);
    return p;
}

int shiftStateFromQt(Qt::KeyboardModifiers mods) {
    int state = 0;
    if (mods & Qt::ShiftModifier) state |= kShiftBit;
    if (mods & Qt::ControlModifier) state |= kControlBit;
    if (mods & Qt::AltModifier) state |= kAltBit;
    return state;
}

namespace {

// Characters whose key is not the character's own code, as a US keyboard has them.
struct CharKey {
    char16_t ch;
    int vk;
};
constexpr CharKey kCharKeys[] = {
    {u'\r', 13},  {u'\n', 13}, {u'\t', 9},   {u' ', 32},  {u';', 186}, {u':', 186},
    {u'=', 187},  {u'+', 187}, {u',', 188},  {u'<', 188}, {u'-', 189}, {u'_', 189},
    {u'.', 190},  {u'>', 190}, {u'/', 191},  {u'?', 191}, {u'`', 192}, {u'~', 192},
    {u'[', 219},  {u'{', 219}, {u'\\', 220}, {u'|', 220}, {u']', 221}, {u'}', 221},
    {u'\'', 222}, {u'"', 222}, {u')', '0'},  {u'!', '1'}, {u'@', '2'}, {u'#', '3'},
    {u'$', '4'},  {u'%', '5'}, {u'^', '6'},  {u'&', '7'}, {u'*', '8'}, {u'(', '9'},
};

} // namespace

int keyStateCode(TextView key) {
    if (key == u"\r\n") return 13;
    const Text narrow = toNarrowForms(key);
    if (narrow.size() == 1) {
        const char16_t c = narrow[0];
        if (c >= u'a' && c <= u'z') return c - u'a' + 'A';
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9')) return c;
        for (const CharKey& k : kCharKeys)
            if (k.ch == c) return k.vk;
        return 0;
    }
    if (narrow.empty() || !isNumeric(narrow)) return 0;
    const double n = numericValue(narrow);
    return n >= 1 && n <= 255 ? static_cast<int>(n) : 0;
}

int keyStateModifiers(TextView words) {
    int bits = 0;
    for (const Text& w : splitText(words, u"＋")) {
        const Text t = trimBlanks(w);
        if (t == u"コントロール")
            bits |= kControlBit;
        else if (t == u"シフト")
            bits |= kShiftBit;
        else if (t == u"オルト")
            bits |= kAltBit;
    }
    return bits;
}

} // namespace tavomi
