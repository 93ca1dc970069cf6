// The send-keys notation, and the Qt key events sent keys become at the runtime's own windows.
#include "platform/send_keys.h"
#include "ui/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavomi {
namespace {

// Builds a stroke for a typed character: the key code stays 0 and the character is set. The field
// order is {vk, ch, mods}, as show reads them.
KeyStroke ch(char32_t c, int mods = 0) {
    return {0, c, mods};
}
// Builds a stroke for a key code with no character, so that show prints it as "vk".
KeyStroke vk(int code, int mods = 0) {
    return {code, 0, mods};
}

// Short names for the modifier bits, so that cases can combine them as S | C | A.
constexpr int S = kSendShift, C = kSendControl, A = kSendAlt;

// Renders strokes as one string, so that EXPECT_EQ compares whole sequences and a failure prints
// both in full. A stroke with a nonzero vk prints as "vk" plus the code, any other as "ch" plus
// the code point; then comes "/" and the modifier bits. For example, vk(13) prints "vk13/0 ".
std::string show(const std::vector<KeyStroke>& keys) {
    std::string out;
    for (const KeyStroke& k : keys)
        out += (k.vk ? "vk" + std::to_string(k.vk) : "ch" + std::to_string(k.ch)) + "/" +
               std::to_string(k.mods) + " ";
    return out;
}

// One parse expectation: the notation text and the strokes it must produce, in order.
struct ParseCase {
    std::u16string_view text;
    std::vector<KeyStroke> keys;
};

TEST(SendKeys, ReadsCharactersModifiersBracesAndCounts) {
    // Each case is traced through the modifiers. For example, "^(a+b)" gives Control to both
    // letters and adds Shift to b alone, while "{a 0}b" counts a zero times and yields only b.
    const ParseCase cases[] = {
        {u"", {}},
        {u"ab", {ch('a'), ch('b')}},
        {u"あ漢", {ch(u'あ'), ch(u'漢')}},
        {u"😀", {ch(U'😀')}},
        // Modifiers hold for the next key only, or for a whole group.
        {u"+ab", {ch('a', S), ch('b')}},
        {u"^c", {ch('c', C)}},
        {u"%f", {ch('f', A)}},
        {u"^+%x", {ch('x', S | C | A)}},
        {u"+(ab)c", {ch('a', S), ch('b', S), ch('c')}},
        {u"^(a+b)", {ch('a', C), ch('b', C | S)}},
        {u"(ab)", {ch('a'), ch('b')}},
        {u"+{F4}", {vk(115, S)}},
        // Named keys in any letter case, and their other spellings.
        {u"{ENTER}{enter}~", {vk(13), vk(13), vk(13)}},
        {u"{TAB}{BS}{BKSP}{BACKSPACE}", {vk(9), vk(8), vk(8), vk(8)}},
        {u"{DEL}{DELETE}{INS}{INSERT}", {vk(46), vk(46), vk(45), vk(45)}},
        {u"{LEFT}{UP}{RIGHT}{DOWN}", {vk(37), vk(38), vk(39), vk(40)}},
        {u"{HOME}{END}{PGUP}{PGDN}{ESC}", {vk(36), vk(35), vk(33), vk(34), vk(27)}},
        {u"{F1}{F12}{F16}", {vk(112), vk(123), vk(127)}},
        {u"{ADD}{SUBTRACT}{MULTIPLY}{DIVIDE}", {vk(107), vk(109), vk(106), vk(111)}},
        // A character in braces stands for itself, also the notation's own.
        {u"{+}{^}{%}{~}{(}{)}", {ch('+'), ch('^'), ch('%'), ch('~'), ch('('), ch(')')}},
        {u"{{}{}}", {ch('{'), ch('}')}},
        {u"{あ}", {ch(u'あ')}},
        // Counts.
        {u"{LEFT 3}", {vk(37), vk(37), vk(37)}},
        {u"{x 2}", {ch('x'), ch('x')}},
        {u"+{TAB 2}", {vk(9, S), vk(9, S)}},
        {u"{} 2}", {ch('}'), ch('}')}},
        {u"{a 0}b", {ch('b')}},
        // Line breaks and tabs in the text are the keys that type them.
        {u"a\r\nb\nc\rd\te",
         {ch('a'), vk(13), ch('b'), vk(13), ch('c'), vk(13), ch('d'), vk(9), ch('e')}},
    };
    // Every case runs through the same checks: the parse must succeed, and its strokes must equal
    // the expected ones.
    for (const ParseCase& c : cases) {
        // The output starts with a stray vk(1), so a passing case also shows that parseSendKeys
        // replaces the vector's contents rather than appending to them.
        std::vector<KeyStroke> keys{vk(1)};
        // The failure message narrows each UTF-16 unit to a char, just to label the case.
        ASSERT_TRUE(parseSendKeys(c.text, keys)) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(show(keys), show(c.keys)) << show(c.keys);
    }
}

// Each text breaks one rule of the notation: an unknown name, an unclosed brace or group, a
// dangling modifier, a function key out of F1–F16, or a count that is not a number or is above
// 10000.
TEST(SendKeys, MalformedTextsGiveNothing) {
    // Forty opening parentheses in a row, none of them closed.
    const std::u16string deep(40, u'(');
    const std::u16string_view cases[] = {u"{NOSUCHKEY}",
                                         u"{ENTER",
                                         u"{}",
                                         u"ab{",
                                         u"(ab",
                                         u"ab)",
                                         u"+",
                                         u"ab^",
                                         u"+)",
                                         u"{F0}",
                                         u"{F17}",
                                         u"{LEFT x}",
                                         u"{LEFT 10001}",
                                         u"{LEFT 123456}",
                                         u"{LEFT -1}",
                                         u"{a b c}",
                                         u"{ 3}",
                                         deep};
    for (std::u16string_view text : cases) {
        // The pre-filled vk(1) shows that a refused text leaves the vector empty, not holding
        // partial strokes or the old contents.
        std::vector<KeyStroke> keys{vk(1)};
        EXPECT_FALSE(parseSendKeys(text, keys)) << std::string(text.begin(), text.end());
        EXPECT_TRUE(keys.empty());
    }
    // Groups may nest as deep as a program sensibly writes them.
    std::vector<KeyStroke> keys;
    // Five nested groups under one Shift still parse, and the modifier reaches the innermost key.
    EXPECT_TRUE(parseSendKeys(u"+(((((a)))))", keys));
    EXPECT_EQ(show(keys), show({ch('a', S)}));
}

// Each {x 10000} is within the per-key limit, and ten of them ask for 100000 strokes. The limit is
// checked over the whole text, not only per key.
TEST(SendKeys, CountsAreBoundedAsAWhole) {
    std::vector<KeyStroke> keys;
    std::u16string many;
    for (int i = 0; i < 10; ++i) many += u"{x 10000}";
    ASSERT_TRUE(parseSendKeys(many, keys));
    // The ten counts fill the allowance exactly.
    EXPECT_EQ(keys.size(), kMaxSentKeys);
    // One key past the allowance makes the whole parse fail, and the strokes from the first call
    // are cleared too.
    EXPECT_FALSE(parseSendKeys(many + u"y", keys));
    EXPECT_TRUE(keys.empty());
}

// The Qt key code, modifier set and event text that a stroke must turn into.
struct QtCase {
    KeyStroke stroke;
    int key;
    Qt::KeyboardModifiers mods;
    std::u16string_view text;
};

TEST(SendKeys, StrokesBecomeTheKeyEventsOfAUsKeyboard) {
    // Modifiers follow a US layout. '!' and 'A' carry ShiftModifier though the stroke has none,
    // and keypad codes such as 97 carry KeypadModifier. A character outside the layout uses its
    // own upper-cased code point as the key, so ä gets Ä, while the text keeps the character as
    // typed.
    const QtCase cases[] = {
        {ch('a'), Qt::Key_A, Qt::NoModifier, u"a"},
        {ch('A'), Qt::Key_A, Qt::ShiftModifier, u"A"},
        {ch('a', S), Qt::Key_A, Qt::ShiftModifier, u"A"},
        {ch('!'), Qt::Key_Exclam, Qt::ShiftModifier, u"!"},
        {ch('1'), Qt::Key_1, Qt::NoModifier, u"1"},
        {ch(' '), Qt::Key_Space, Qt::NoModifier, u" "},
        {ch(u'あ'), u'あ', Qt::NoModifier, u"あ"},
        {ch(u'ä'), u'Ä', Qt::NoModifier, u"ä"},
        // Control with a letter types its control character, Alt leaves the text.
        {ch('a', C), Qt::Key_A, Qt::ControlModifier, u"\x01"},
        {ch('1', C), Qt::Key_1, Qt::ControlModifier, u""},
        {ch('f', A), Qt::Key_F, Qt::AltModifier, u"f"},
        // Key codes.
        {vk(13), Qt::Key_Return, Qt::NoModifier, u"\r"},
        {vk(9), Qt::Key_Tab, Qt::NoModifier, u"\t"},
        {vk(8), Qt::Key_Backspace, Qt::NoModifier, u"\b"},
        {vk(46), Qt::Key_Delete, Qt::NoModifier, u""},
        {vk(37, S), Qt::Key_Left, Qt::ShiftModifier, u""},
        {vk(112), Qt::Key_F1, Qt::NoModifier, u""},
        {vk(65), Qt::Key_A, Qt::NoModifier, u"a"},
        {vk(65, S), Qt::Key_A, Qt::ShiftModifier, u"A"},
        {vk(50, S), Qt::Key_At, Qt::ShiftModifier, u"@"},
        {vk(97), Qt::Key_1, Qt::KeypadModifier, u"1"},
        {vk(106), Qt::Key_Asterisk, Qt::KeypadModifier, u"*"},
        {vk(190), Qt::Key_Period, Qt::NoModifier, u"."},
        {vk(222, S), Qt::Key_QuoteDbl, Qt::ShiftModifier, u"\""},
        // No key of that code.
        {vk(3), 0, Qt::NoModifier, u""},
    };
    for (const QtCase& c : cases) {
        // Each stroke is converted on its own, and its show string labels any failure.
        const QtKeyPress p = qtKeyPressFor(c.stroke);
        const std::string id = show({c.stroke});
        EXPECT_EQ(p.key, c.key) << id;
        EXPECT_EQ(p.mods, c.mods) << id;
        EXPECT_EQ(p.text.toStdU16String(), c.text) << id;
    }
}

} // namespace
} // namespace tavomi
