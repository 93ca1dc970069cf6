/*
 * Checks the key conversions in ui/keys: keyName and shortKeyName turn a virtual key code and a
 * shift state into text, and parseKeyName reads such text back. virtualKeyFromQt, qtKeyFromVirtual
 * and shiftStateFromQt translate Qt keys and modifiers, while keyStateCode and keyStateModifiers
 * read key texts. Most tests are tables run under SCOPED_TRACE, so a failing case reports its code
 * and shift. Round-trip tests tie the two directions together: names written for control and shift
 * must parse back, and each virtual key that has a Qt key must translate back.
 */
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <string>

namespace tavomi {
namespace {

// shift is a bit set: 1 for shift, 2 for control and 4 for alt, as the prefix cases show.
struct NameCase {
    int code;
    int shift;
    const char* name; // UTF-8
};

// Worked example: 65 with shift 3 (control 2 + shift 1) gives コントロール＋シフト＋A, with control outside
// shift. Bit 8 is ignored, so 65 with 8 is just A.
TEST(KeyName, SpellsEveryRowOfTheTable) {
    const NameCase cases[] = {
        // Characters 47-90; 47 is the slash here although the short table calls it Help.
        {47, 0, "/"},
        {48, 0, "0"},
        {57, 0, "9"},
        {64, 0, "@"},
        {65, 0, "A"},
        {90, 0, "Z"},
        // Function keys F1-F12; F13-F15 are written as numbers, later ones as characters.
        {112, 0, "F1"},
        {117, 0, "F6"},
        {123, 0, "F12"},
        {124, 0, "124"},
        {126, 0, "126"},
        {127, 0, "\x7f"},
        // Modifiers, space, navigation.
        {16, 0, "Shift"},
        {17, 0, "Ctrl"},
        {18, 0, "Alt"},
        {19, 0, "Pause"},
        {32, 0, "Space"},
        {33, 0, "PageUp"},
        {34, 0, "PageDown"},
        {35, 0, "End"},
        {36, 0, "Home"},
        {37, 0, "←"},
        {38, 0, "↑"},
        {39, 0, "→"},
        {40, 0, "↓"},
        // Codes written as their number.
        {91, 0, "91"},
        {93, 0, "93"},
        {95, 0, "95"},
        // Numeric pad.
        {96, 0, "Num0"},
        {101, 0, "Num5"},
        {105, 0, "Num9"},
        {106, 0, "Num*"},
        {107, 0, "Num+"},
        {108, 0, "NumEnter"},
        {109, 0, "Num-"},
        {110, 0, "Num."},
        {111, 0, "Num/"},
        // Punctuation keys of a Japanese keyboard.
        {186, 0, ":"},
        {187, 0, ";"},
        {188, 0, ","},
        {189, 0, "-"},
        {190, 0, "."},
        {191, 0, "/"},
        {192, 0, "@"},
        {193, 0, "A"},
        {219, 0, "["},
        {220, 0, "\\"},
        {221, 0, "]"},
        {222, 0, "^"},
        {223, 0, "_"},
        {226, 0, "_"},
        // Short table.
        {8, 0, "BackSpace"},
        {9, 0, "Tab"},
        {13, 0, "Enter"},
        {27, 0, "Esc"},
        {41, 0, "Select"},
        {42, 0, "PrintScreen"},
        {43, 0, "Execute"},
        {44, 0, "PrintScreen"},
        {45, 0, "Insert"},
        {46, 0, "Delete"},
        {144, 0, "NumLock"},
        {145, 0, "ScrollLock"},
        // Anything else is the character with that code.
        {224, 0, "à"},
        {225, 0, "á"},
        {0x3042, 0, "あ"},
        {-1, 0, ""},
        {0x10000, 0, ""},
        // Prefixes: shift innermost, then alt, control outermost.
        {65, 1, "シフト＋A"},
        {65, 2, "コントロール＋A"},
        {65, 4, "オルト＋A"},
        {65, 3, "コントロール＋シフト＋A"},
        {65, 5, "オルト＋シフト＋A"},
        {65, 6, "コントロール＋オルト＋A"},
        {65, 7, "コントロール＋オルト＋シフト＋A"},
        {65, 8, "A"},
        {123, 1, "シフト＋F12"},
        {108, 2, "コントロール＋NumEnter"},
        {-1, 1, "シフト＋"},
        // A modifier key gets no prefix for its own bit, but does for the others.
        {16, 1, "Shift"},
        {16, 3, "コントロール＋Shift"},
        {17, 2, "Ctrl"},
        {17, 7, "オルト＋シフト＋Ctrl"},
        {18, 4, "Alt"},
        {18, 7, "コントロール＋シフト＋Alt"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " shift " << c.shift);
        // Compared after toUtf8, so the table can hold plain UTF-8 literals.
        EXPECT_EQ(toUtf8(keyName(c.code, c.shift)), c.name);
    }
}

// Unlike keyName, 47 is Help, and codes outside the short table become the character itself: 97
// gives a and 32 gives a space, not Space. Negative codes and codes from 0x10000 give empty text.
TEST(KeyName, ShortTableNamesTypedCharacters) {
    const NameCase cases[] = {
        {47, 0, "Help"}, {19, 0, "Pause"}, {13, 0, "Enter"},    {65, 0, "A"},
        {97, 0, "a"},    {32, 0, " "},     {0x3042, 0, "あ"},   {0xFFFF, 0, "\xef\xbf\xbf"},
        {-5, 0, ""},     {0x10000, 0, ""}, {0x7fffffff, 0, ""},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code);
        EXPECT_EQ(toUtf8(shortKeyName(c.code)), c.name);
    }
}

struct ParseCase {
    const char* name; // UTF-8
    int code;
    int shift;
};

// The starting value of code in the parser test; a case expecting it shows that the parser left
// the code untouched.
constexpr int kUnchanged = -77;

// Examples: aLt+F4 gives alt 4 and F4 = 112 + 3 = 115. In SHIFT+CTRL+A only shift (1) is a prefix,
// so the rest, CTRL+A, falls back to its first character C = 67.
TEST(KeyNameParser, ReadsPrefixesAndNames) {
    const ParseCase cases[] = {
        {"", 0, 0},
        {"A", 65, 0},
        {"Z", 90, 0},
        {"/", 47, 0},
        {"0", 48, 0},
        {"Enter", 13, 0},
        {"BackSpace", 8, 0},
        {"Tab", 9, 0},
        {"Esc", 27, 0},
        {"Insert", 45, 0},
        {"Delete", 46, 0},
        {"PageUp", 33, 0},
        {"PageDown", 34, 0},
        {"End", 35, 0},
        {"Home", 36, 0},
        {"←", 37, 0},
        {"↑", 38, 0},
        {"→", 39, 0},
        {"↓", 40, 0},
        {"Shift", 16, 0},
        {"Ctrl", 17, 0},
        {"Alt", 18, 0},
        {"Pause", 19, 0},
        {"Space", 32, 0},
        // Function keys: "F" in either case and a number.
        {"F1", 112, 0},
        {"f12", 123, 0},
        {"F24", 135, 0},
        {"F", 70, 0},
        {"Fx", 70, 0},
        {"F99999999999", kUnchanged, 0},
        // Other names fall back to their first character.
        {"Num1", 78, 0},
        {"Help", 72, 0},
        {"Escape", 69, 0},
        // First characters outside 47-90 leave the code alone.
        {"a", kUnchanged, 0},
        {"enter", kUnchanged, 0},
        {"[", kUnchanged, 0},
        {".", kUnchanged, 0},
        {"あ", kUnchanged, 0},
        // Prefixes in the order control, shift, alt, in either spelling and any letter case.
        {"CTRL+A", 65, 2},
        {"ctrl+A", 65, 2},
        {"Shift+B", 66, 1},
        {"aLt+F4", 115, 4},
        {"Ctrl+Shift+Alt+Delete", 46, 7},
        {"コントロール＋シフト＋オルト＋Z", 90, 7},
        {"CTRL+シフト＋ALT+Enter", 13, 7},
        {"シフト＋F5", 116, 1},
        {"ctrl+", 0, 2},
        // The shift state is stored even when the rest is not recognised.
        {"CTRL+a", kUnchanged, 2},
        {"ALT+あ", kUnchanged, 4},
        // Out of order prefixes are not prefixes any more: only the first character counts.
        {"SHIFT+CTRL+A", 67, 1},
        {"ALT+SHIFT+A", 83, 4},
        {"コントロール＋オルト＋シフト＋A", kUnchanged, 6},
        // Only one of each prefix is taken.
        {"CTRL+CTRL+A", 67, 2},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        int code = kUnchanged;
        // Starts at -1, and every case expects 0 or more, so shift is written even when no prefix
        // is found.
        int shift = -1;
        parseKeyName(fromUtf8(c.name), code, shift);
        EXPECT_EQ(code, c.code);
        EXPECT_EQ(shift, c.shift);
    }
}

// Only shift states 0-3 are tried: with alt, keyName writes alt outside shift, an order the parser
// does not read as prefixes.
TEST(KeyNameParser, ReadsBackTheNamesItWritesWithControlAndShift) {
    // The written order (shift innermost) matches the parser for control and shift only.
    const int codes[] = {8,  9,  13, 19, 27, 32, 33, 34, 35, 36,  37,  38, 39,
                         40, 45, 46, 47, 48, 57, 65, 77, 90, 112, 118, 123};
    for (int code : codes) {
        for (int shift : {0, 1, 2, 3}) {
            SCOPED_TRACE(testing::Message() << "code " << code << " shift " << shift);
            int parsedCode = -1;
            int parsedShift = -1;
            parseKeyName(keyName(code, shift), parsedCode, parsedShift);
            EXPECT_EQ(parsedCode, code);
            EXPECT_EQ(parsedShift, shift);
        }
    }
}

struct QtCase {
    int qtKey;
    Qt::KeyboardModifiers mods;
    int vk;
};

constexpr Qt::KeyboardModifiers kNone = Qt::NoModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;
constexpr Qt::KeyboardModifiers kPad = Qt::KeypadModifier;

// The same Qt key maps by modifiers: Key_0 gives 48 but 96 with the keypad modifier, and Key_Plus
// gives 187 with shift but 107 on the pad. Shifted characters map to their US key, such as ! to
// 49.
TEST(KeyFromQt, TranslatesToVirtualKeys) {
    const QtCase cases[] = {
        {Qt::Key_A, kNone, 65},
        {Qt::Key_A, kShift | Qt::ControlModifier, 65},
        {Qt::Key_Z, kNone, 90},
        {Qt::Key_0, kNone, 48},
        {Qt::Key_9, kShift, 57},
        {Qt::Key_F1, kNone, 112},
        {Qt::Key_F12, kNone, 123},
        {Qt::Key_F24, kNone, 135},
        {Qt::Key_F25, kNone, 0},
        {Qt::Key_Backspace, kNone, 8},
        {Qt::Key_Tab, kNone, 9},
        {Qt::Key_Backtab, kShift, 9},
        {Qt::Key_Return, kNone, 13},
        {Qt::Key_Enter, kNone, 13},
        {Qt::Key_Return, kPad, 13},
        {Qt::Key_Shift, kShift, 16},
        {Qt::Key_Control, Qt::ControlModifier, 17},
        {Qt::Key_Alt, Qt::AltModifier, 18},
        {Qt::Key_Pause, kNone, 19},
        {Qt::Key_CapsLock, kNone, 20},
        {Qt::Key_Escape, kNone, 27},
        {Qt::Key_Space, kNone, 32},
        {Qt::Key_PageUp, kNone, 33},
        {Qt::Key_PageDown, kNone, 34},
        {Qt::Key_End, kNone, 35},
        {Qt::Key_Home, kNone, 36},
        {Qt::Key_Left, kNone, 37},
        {Qt::Key_Up, kNone, 38},
        {Qt::Key_Right, kNone, 39},
        {Qt::Key_Down, kNone, 40},
        {Qt::Key_Print, kNone, 44},
        {Qt::Key_Insert, kNone, 45},
        {Qt::Key_Delete, kNone, 46},
        {Qt::Key_Help, kNone, 47},
        {Qt::Key_Meta, Qt::MetaModifier, 91},
        {Qt::Key_Menu, kNone, 93},
        {Qt::Key_NumLock, kNone, 144},
        {Qt::Key_ScrollLock, kNone, 145},
        // Numeric pad: digits and operators only with the keypad modifier.
        {Qt::Key_0, kPad, 96},
        {Qt::Key_5, kPad, 101},
        {Qt::Key_9, kPad, 105},
        {Qt::Key_Asterisk, kPad, 106},
        {Qt::Key_Plus, kPad, 107},
        {Qt::Key_Enter, kPad, 108},
        {Qt::Key_Minus, kPad, 109},
        {Qt::Key_Period, kPad, 110},
        {Qt::Key_Slash, kPad, 111},
        {Qt::Key_Home, kPad, 36},
        {Qt::Key_Delete, kPad, 46},
        // The same characters on the main keyboard.
        {Qt::Key_Asterisk, kShift, 56},
        {Qt::Key_Plus, kShift, 187},
        {Qt::Key_Minus, kNone, 189},
        {Qt::Key_Period, kNone, 190},
        {Qt::Key_Slash, kNone, 191},
        // US punctuation, unshifted.
        {Qt::Key_Semicolon, kNone, 186},
        {Qt::Key_Equal, kNone, 187},
        {Qt::Key_Comma, kNone, 188},
        {Qt::Key_QuoteLeft, kNone, 192},
        {Qt::Key_BracketLeft, kNone, 219},
        {Qt::Key_Backslash, kNone, 220},
        {Qt::Key_BracketRight, kNone, 221},
        {Qt::Key_Apostrophe, kNone, 222},
        // Shifted characters land on the key that carries them on a US keyboard.
        {Qt::Key_Exclam, kShift, 49},
        {Qt::Key_At, kShift, 50},
        {Qt::Key_NumberSign, kShift, 51},
        {Qt::Key_Dollar, kShift, 52},
        {Qt::Key_Percent, kShift, 53},
        {Qt::Key_AsciiCircum, kShift, 54},
        {Qt::Key_Ampersand, kShift, 55},
        {Qt::Key_ParenLeft, kShift, 57},
        {Qt::Key_ParenRight, kShift, 48},
        {Qt::Key_Underscore, kShift, 189},
        {Qt::Key_Colon, kShift, 186},
        {Qt::Key_Less, kShift, 188},
        {Qt::Key_Greater, kShift, 190},
        {Qt::Key_Question, kShift, 191},
        {Qt::Key_AsciiTilde, kShift, 192},
        {Qt::Key_BraceLeft, kShift, 219},
        {Qt::Key_Bar, kShift, 220},
        {Qt::Key_BraceRight, kShift, 221},
        {Qt::Key_QuoteDbl, kShift, 222},
        // Characters only a Japanese keyboard gives in this shift state.
        {Qt::Key_Colon, kNone, 186},
        {Qt::Key_At, kNone, 192},
        {Qt::Key_AsciiCircum, kNone, 222},
        {Qt::Key_yen, kNone, 220},
        {Qt::Key_Equal, kShift, 189},
        {Qt::Key_Apostrophe, kShift, 55},
        // No virtual key.
        {Qt::Key_unknown, kNone, 0},
        {Qt::Key_Adiaeresis, kNone, 0},
        {Qt::Key_Launch0, kNone, 0},
        {0, kNone, 0},
        {-5, kNone, 0},
    };
    for (const QtCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "qt key 0x" << std::hex << c.qtKey << " mods 0x" << c.mods.toInt());
        // The hex key and modifier values in the trace identify a failing case.
        EXPECT_EQ(virtualKeyFromQt(c.qtKey, c.mods), c.vk);
    }
}

// Key_Return and Key_Enter both give 13, so for a shared code the reverse lookup must return the
// unmodified main-keyboard key listed here.
TEST(KeyFromQt, CommonKeysSurviveTheRoundTrip) {
    std::vector<int> keys = {
        Qt::Key_Return,    Qt::Key_Escape,       Qt::Key_Tab,        Qt::Key_Space,
        Qt::Key_Backspace, Qt::Key_Delete,       Qt::Key_Insert,     Qt::Key_Home,
        Qt::Key_End,       Qt::Key_PageUp,       Qt::Key_PageDown,   Qt::Key_Left,
        Qt::Key_Up,        Qt::Key_Right,        Qt::Key_Down,       Qt::Key_Shift,
        Qt::Key_Control,   Qt::Key_Alt,          Qt::Key_Pause,      Qt::Key_CapsLock,
        Qt::Key_Semicolon, Qt::Key_Equal,        Qt::Key_Comma,      Qt::Key_Minus,
        Qt::Key_Period,    Qt::Key_Slash,        Qt::Key_QuoteLeft,  Qt::Key_BracketLeft,
        Qt::Key_Backslash, Qt::Key_BracketRight, Qt::Key_Apostrophe,
    };
    for (int k = Qt::Key_A; k <= Qt::Key_Z; ++k) keys.push_back(k);
    for (int k = Qt::Key_0; k <= Qt::Key_9; ++k) keys.push_back(k);
    for (int k = Qt::Key_F1; k <= Qt::Key_F24; ++k) keys.push_back(k);
    for (int key : keys) {
        SCOPED_TRACE(testing::Message() << "qt key 0x" << std::hex << key);
        const int vk = virtualKeyFromQt(key, Qt::NoModifier);
        EXPECT_NE(vk, 0);
        EXPECT_EQ(qtKeyFromVirtual(vk), key);
    }
}

TEST(KeyFromQt, EveryVirtualKeyWithAQtKeyTranslatesBack) {
    // Keeps the two directions of the tables in step, numeric pad included.
    for (int vk = 0; vk < 256; ++vk) {
        const int qt = qtKeyFromVirtual(vk);
        if (qt == 0) continue;
        SCOPED_TRACE(testing::Message() << "vk " << vk);
        // Codes 96-111 come from Qt keys that mean the pad only with the keypad modifier, so that
        // modifier is passed for them.
        const bool pad = vk >= 96 && vk <= 111;
        EXPECT_EQ(virtualKeyFromQt(qt, pad ? kPad : kNone), vk);
    }
}

// 96 maps back to Key_0 and 108 to Key_Enter; 226 has a name but no Qt key, and 7, 0, negative and
// large codes all give 0.
TEST(KeyFromQt, TranslatesVirtualKeysBack) {
    const int cases[][2] = {
        {13, Qt::Key_Return},
        {9, Qt::Key_Tab},
        {96, Qt::Key_0},
        {108, Qt::Key_Enter},
        {0, 0},
        {-1, 0},
        {7, 0},
        {1000, 0},
        {226, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "vk " << c[0]);
        EXPECT_EQ(qtKeyFromVirtual(c[0]), c[1]);
    }
}

// Only shift 1, control 2 and alt 4 count; meta and keypad bits are dropped.
TEST(KeyShiftState, TakesShiftControlAndAlt) {
    const struct {
        Qt::KeyboardModifiers mods;
        int state;
    } cases[] = {
        {Qt::NoModifier, 0},
        {Qt::ShiftModifier, 1},
        {Qt::ControlModifier, 2},
        {Qt::AltModifier, 4},
        {Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier, 7},
        {Qt::ControlModifier | Qt::AltModifier, 6},
        {Qt::MetaModifier, 0},
        {Qt::KeypadModifier | Qt::ShiftModifier, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "mods 0x" << std::hex << c.mods.toInt());
        EXPECT_EQ(shiftStateFromQt(c.mods), c.state);
    }
}

// A single character, half-width or full-width, gives the key that types it, letters in either
// case, so "0" is 48 and not code 0. Longer texts are decimal key codes, full-width digits
// allowed, and 256, -5 or words give 0.
TEST(KeyState, KeyTextsAreTheKeysThatTypeThem) {
    struct Case {
        const char16_t* key;
        int code;
    } cases[] = {
        {u"A", 65},
        {u"a", 65},
        {u"ａ", 65},
        {u"Ｚ", 90},
        {u"5", 53},
        {u"５", 53},
        {u"!", 49},
        {u"\r\n", 13},
        {u" ", 32},
        {u"\t", 9},
        // The period and its neighbours are punctuation keys, not Delete (46) or Insert (45).
        {u".", 190},
        {u"．", 190},
        {u"-", 189},
        {u",", 188},
        {u"/", 191},
        {u"[", 219},
        {u"\\", 220},
        {u"'", 222},
        {u"@", 50},
        // Longer texts are key codes.
        {u"13", 13},
        {u"112", 112},
        {u"１６", 16},
        {u"0", 48},
        {u"256", 0},
        {u"-5", 0},
        {u"Shift", 0},
        {u"", 0},
        {u"あ", 0},
        {u"ab", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.key));
        EXPECT_EQ(keyStateCode(c.key), c.code);
    }
}

// Words are joined by ＋, spaces around it are allowed, and an unknown word such as ウィンドウズ adds
// nothing; 7 is all three bits.
TEST(KeyState, ModifierWordsAreJoinedByPlus) {
    EXPECT_EQ(keyStateModifiers(u""), 0);
    EXPECT_EQ(keyStateModifiers(u"シフト"), kShiftBit);
    EXPECT_EQ(keyStateModifiers(u"コントロール＋オルト"), kControlBit | kAltBit);
    EXPECT_EQ(keyStateModifiers(u"シフト ＋ コントロール＋オルト"), 7);
    EXPECT_EQ(keyStateModifiers(u"ウィンドウズ＋シフト"), kShiftBit);
}

} // namespace
} // namespace tavomi
