/*
 * Checks the byte-to-text forms from library/encoding_forms: Base64 written in 72-character lines
 * and decoded leniently, URL escaping, comma-separated byte lists that parse strictly, and a
 * scramble of CP932 text that must undo itself. Most tests are tables, each case compared against
 * its expected text or round-tripped back to its bytes. The scramble test first collects the
 * single characters CP932 can encode, using cp932Char and encodeCp932. It then scrambles each one
 * twice under several keys.
 */
#include "core/codepage.h"
#include "library/encoding_cp932.h"
#include "library/encoding_forms.h"

#include <gtest/gtest.h>
#include <random>

namespace tavomi {
namespace {

TEST(Base64, EncodesInLinesAndDecodesLeniently) {
    struct Case {
        std::string bytes;
        Text text;
    };
    const Case cases[] = {
        {"", u""},        {"A", u"QQ=="},        {"AB", u"QUI="},
        {"ABC", u"QUJD"}, {"ABCD", u"QUJDRA=="}, {std::string("\0\xFF\x80", 3), u"AP+A"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(base64Encode(c.bytes), c.text);
        EXPECT_EQ(base64Decode(c.text), c.bytes);
    }
    // 54 bytes make exactly one line of 72 characters, which then ends with CR LF.
    Text one = base64Encode(std::string(54, 'x'));
    ASSERT_EQ(one.size(), 74u);
    EXPECT_EQ(one.substr(72), u"\r\n");
    Text two = base64Encode(std::string(55, 'x'));
    // 55 bytes give one full line of 72 characters for the first 54 bytes, then CR LF, then the
    // one leftover 'x' padded to four characters: 72 + 2 + 4 = 78.
    ASSERT_EQ(two.size(), 72u + 2 + 4);
    EXPECT_EQ(two.substr(72, 2), u"\r\n");
    EXPECT_EQ(two.substr(74), u"eA==");
    // Decoding skips what is outside the alphabet and stops at "=".
    EXPECT_EQ(base64Decode(u"QU JD\r\nRA"), "ABCD");
    // Decoding ends at the first '=', so the QUJD after the padding of "AB" is never read.
    EXPECT_EQ(base64Decode(u"QUI=QUJD"), "AB");
    // One Base64 character carries only 6 bits, fewer than a whole byte, so nothing is produced.
    EXPECT_EQ(base64Decode(u"Q"), "");
}

TEST(Base64, RoundTripsAnyBytes) {
    // The fixed seed gives the same bytes on each run, so a failure at some length n can be
    // reproduced.
    std::mt19937 rng(7);
    for (size_t n = 0; n < 300; ++n) {
        std::string bytes(n, '\0');
        for (char& b : bytes) b = static_cast<char>(rng() & 0xFF);
        Text text = base64Encode(bytes);
        // Breaks sit at offsets 72, 146, 220 and so on: each line is 72 characters plus its
        // two-character break.
        for (size_t p = 72; p < text.size(); p += 74) ASSERT_EQ(text.substr(p, 2), u"\r\n");
        ASSERT_EQ(base64Decode(text), bytes) << n;
    }
}

TEST(UrlForm, EscapesWhatIsNotPlain) {
    struct Case {
        std::string bytes;
        Text text;
    };
    const Case cases[] = {
        {"a b", u"a+b"},
        {"\x82\xA0", u"%82%A0"},
        {"@AZaz09*-._", u"@AZaz09*-._"},
        {"~/?&=%+[`{", u"%7E%2F%3F%26%3D%25%2B%5B%60%7B"},
        // The byte after a high byte is escaped whatever it is.
        {"\x83\x41x", u"%83%41x"},
        {"\xFF", u"%FF"},
        {std::string("a\0", 2), u"a%00"},
    };
    for (const Case& c : cases) EXPECT_EQ(urlEncode(c.bytes), c.text);
}

TEST(ByteLists, AreCheckedCompletely) {
    EXPECT_EQ(formatByteList(std::string("\0A\xFF", 3)), u"0,65,255");
    EXPECT_EQ(formatByteList(""), u"");
    struct Case {
        Text list;
        bool valid;
        std::string bytes;
    };
    const Case cases[] = {
        {u"", true, ""},
        {u"65,66,67", true, "ABC"},
        {u" 65 、 66，067", true, "ABC"},
        {u"65\r\n66", true, "AB"},
        {u"255", true, "\xFF"},
        {u"256", false, ""},
        {u"65,", false, ""},
        {u",65", false, ""},
        {u"65,,66", false, ""},
        {u"-1", false, ""},
        {u"6.5", false, ""},
        {u"1e2", false, ""},
        {u"x", false, ""},
        {u"99999999999999999999", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.list));
        std::string bytes;
        EXPECT_EQ(parseByteList(c.list, bytes), c.valid);
        if (c.valid) {
            EXPECT_EQ(bytes, c.bytes);
        }
    }
}

TEST(Scramble, IsItsOwnInverseForEveryCharacter) {
    // Every character of CP932 alone, under a few keys: scrambling twice gives it back, and a
    // result that would not come back is refused instead.
    Text all;
    for (unsigned code = 0; code < 0x10000; ++code) {
        char16_t c;
        // Keeps only codes that CP932 encodes back to as many bytes as the code has: one byte
        // below 0x100, two from 0x100 up.
        if (cp932Char(code, c) && encodeCp932(Text(1, c)).size() == (code < 0x100 ? 1u : 2u))
            all.push_back(c);
    }
    ASSERT_GT(all.size(), 7000u);
    for (unsigned key : {0u, 1266u, 40000u, 65535u}) {
        int accepted = 0;
        for (char16_t c : all) {
            Text once, twice;
            // A refusal is allowed here; only characters the scramble accepts must return
            // unchanged after a second pass with the same key.
            if (!scrambleText(Text(1, c), key, once)) continue;
            ASSERT_TRUE(scrambleText(once, key, twice)) << key << " " << int(c);
            ASSERT_EQ(twice, Text(1, c)) << key << " " << int(c);
            ++accepted;
        }
        // Fails if a key refuses every character, because the loop above would then have checked
        // nothing for that key.
        EXPECT_GT(accepted, 0) << key;
    }
    Text out;
    EXPECT_TRUE(scrambleText(u"Hello", 0, out));
    EXPECT_EQ(out, u"V922/");
    EXPECT_TRUE(scrambleText(u"", 0, out));
    EXPECT_EQ(out, u"");
    EXPECT_FALSE(scrambleText(u"あA", 0, out));
    EXPECT_FALSE(scrambleText(u"😀", 0, out));
    EXPECT_FALSE(scrambleText(u"〜", 0, out)); // no CP932 code of its own
}

} // namespace
} // namespace tavomi
