#include "core/codepage.h"

#include <gtest/gtest.h>
#include <random>

namespace tavomi {
namespace {

TEST(DecodeProgramBytes, TellsUtf8FromCp932) {
    struct Case {
        const char* name;
        std::string bytes;
        Text expected;
    };
    const Case cases[] = {
        {"utf-8 with bom", "\xEF\xBB\xBF\xE8\xA1\xA8\xE7\xA4\xBA", u"表示"},
        {"utf-8", "\xE8\xA1\xA8\xE7\xA4\xBA", u"表示"},
        {"cp932", "\x95\x5C\x8E\xA6", u"表示"},
        // 0x5C is a backslash, also as the trail byte of ソ.
        {"cp932 backslash", "\x83\x5C\x5C", u"ソ\\"},
        // The Microsoft variant: 0x8160 is the full-width tilde, not the wave dash.
        {"cp932 tilde", "\x81\x60", u"～"},
        {"ascii", "abc", u"abc"},
        {"empty", "", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(decodeProgramBytes(c.bytes), c.expected);
    }
}

TEST(Cp932, EncodesAndTellsWhatItCannotHold) {
    EXPECT_EQ(encodeCp932(u"表示"), "\x95\x5C\x8E\xA6");
    EXPECT_EQ(decodeCp932("\x95\x5C\x8E\xA6"), u"表示");
    EXPECT_TRUE(representableInCp932(u"表示～\\"));
    EXPECT_FALSE(representableInCp932(u"〜"));
    EXPECT_FALSE(representableInCp932(u"😀"));
    // An unmappable character is substituted and the conversion goes on.
    std::string bytes = encodeCp932(u"a😀b");
    ASSERT_GE(bytes.size(), 3u);
    EXPECT_EQ(bytes.front(), 'a');
    EXPECT_EQ(bytes.back(), 'b');
}

// Opening and saving a file changes nothing: every byte reads as some unit and writes back.
TEST(Cp932, AnyBytesSurviveReadingAndWriting) {
    struct Case {
        std::string bytes;
        Text text;
    };
    const Case cases[] = {
        {"\x80", u"\u0080"},
        {"\xA0", u"\uF8F0"},
        {"\xFD\xFE\xFF", u"\uF8F1\uF8F2\uF8F3"},
        // A lead byte that starts no character is kept as its own unit.
        {"\x81", u"\xDC81"},
        {"a\x85\x40", u"a\xDC85@"},
        {"\xFC\x20", u"\xDCFC "},
        {"\x82\xA0\xA0", u"あ\uF8F0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(decodeCp932(c.bytes), c.text);
        EXPECT_EQ(encodeCp932(c.text), c.bytes);
    }
    for (unsigned b = 0; b < 0x100; ++b) {
        std::string one(1, static_cast<char>(b));
        ASSERT_EQ(encodeCp932(decodeCp932(one)), one) << b;
    }
    // CP932 gives some characters two codes (the NEC-selected rows ED-EE, part of NEC row 13
    // and of the IBM rows FA-FC); those come back as the one code the writer uses, and every
    // other two-byte code as itself.
    int duplicates = 0;
    for (unsigned lead = 0x81; lead <= 0xFC; ++lead) {
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            std::string two{static_cast<char>(lead), static_cast<char>(trail)};
            Text t = decodeCp932(two);
            if (t.size() != 1 || encodeCp932(t) == two) continue;
            ASSERT_EQ(decodeCp932(encodeCp932(t)), t);
            ASSERT_TRUE(lead == 0x87 || lead == 0xED || lead == 0xEE || lead == 0xFA) << lead;
            ++duplicates;
        }
    }
    EXPECT_EQ(duplicates, 398);
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        std::string bytes(rng() % 48, '\0');
        for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
        // Without the lead bytes of the second codes, the very bytes come back.
        for (char& c : bytes)
            if (c == '\x87' || c == '\xED' || c == '\xEE' || c == '\xFA') c = '\x88';
        ASSERT_EQ(encodeCp932(decodeCp932(bytes)), bytes);
    }
    // The single bytes are characters a text can hold; a kept lead byte only where nothing
    // after it would join it.
    EXPECT_TRUE(representableInCp932(u"\u0080\uF8F0\uF8F3"));
    EXPECT_TRUE(representableInCp932(u"a\xDC81"));
    EXPECT_FALSE(representableInCp932(u"\xDC81@"));
    // A pair outside CP932 is two "?", even when its low half looks like a kept lead byte.
    EXPECT_EQ(encodeCp932(u"\U0001F081x"), "??x");
    EXPECT_EQ(encodeCp932(u"\xDC20\xD800"), "??");
}

} // namespace
} // namespace tavomi
