#include "core/codepage.h"

#include <gtest/gtest.h>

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

} // namespace
} // namespace tavomi
