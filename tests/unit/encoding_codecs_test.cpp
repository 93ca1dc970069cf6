/*
 * Tests for the text encoding layer: encoding names, detection from bytes, and the EUC-JP,
 * ISO-2022-JP, UTF-8, UTF-16LE and CP932 codecs. Where it can, a test checks a codec against an
 * independent source. The Converter helper wraps the system iconv for every JIS X 0208 character,
 * and the general CP932 decoder checks the table decoder. The other tests use fixed edge cases,
 * plus random rounds with fixed seeds so that a failure repeats. bytesOf builds byte strings from
 * int lists, so bytes above 0x7F and zero bytes need no escapes.
 */
#include "library/encoding_codecs.h"
#include "library/encoding_cp932.h"

#include <gtest/gtest.h>
#include <iconv.h>
#include <random>

namespace tavomi {
namespace {

// Each int is narrowed to char, so values 0 to 255 give the byte of that value; zero bytes are
// kept because push_back does not stop at them.
std::string bytesOf(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

// The system's own converter, as an independent opinion on single characters.
class Converter {
  public:
    // iconv_open returns (iconv_t)-1 on failure; valid tests for that value, and the destructor
    // closes only a handle that was opened.
    Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {}
    ~Converter() {
        if (valid()) iconv_close(cd_);
    }
    bool valid() const { return cd_ != reinterpret_cast<iconv_t>(-1); }
    bool convert(const std::string& in, std::string& out) {
        // Calling iconv with null arguments resets the shift state, so one call leaves no state
        // behind for the next.
        iconv(cd_, nullptr, nullptr, nullptr, nullptr);
        // iconv takes a non-const char**, so the input is copied into writable storage.
        std::string src = in;
        // The 16-byte buffer holds one character's output; a longer output makes iconv fail, and
        // convert then returns false.
        char buf[16];
        char* ip = src.data();
        size_t il = src.size();
        char* op = buf;
        size_t ol = sizeof buf;
        // Success needs no error and all input consumed; out still gets whatever was written, even
        // on failure.
        bool ok = iconv(cd_, &ip, &il, &op, &ol) != static_cast<size_t>(-1) && il == 0;
        out.assign(buf, static_cast<size_t>(op - buf));
        return ok;
    }

  private:
    iconv_t cd_;
};

TEST(EncodingNames, FollowTheNameRule) {
    struct Case {
        Text name;
        int number;
        Text normalised;
    };
    // Fullwidth letters and digits become ASCII, letters are upper-cased and hyphens and
    // underscores are removed, while Japanese names and halfwidth katakana stay as written. An
    // empty name selects Shift_JIS and digits select by number. An unknown word or number gives
    // -1, but its normalised form is still returned.
    const Case cases[] = {
        {u"", kEncShiftJis, u""},
        {u"ＥＵＣ", kEncEuc, u"EUC"},
        {u"euc-jp", kEncEuc, u"EUCJP"},
        {u"ＪＩＳ", kEncJis, u"JIS"},
        {u"utf_8", kEncUtf8, u"UTF8"},
        {u"ＵＴＦ－８", kEncUtf8, u"UTF8"},
        {u"Unicode", kEncUtf16, u"UNICODE"},
        {u"自動", kEncAuto, u"自動"},
        {u"Shift_JIS", kEncShiftJis, u"SHIFTJIS"},
        {u"バイナリ", kEncByteList, u"バイナリ"},
        {u"3", kEncUtf8, u"3"},
        {u"99", kEncAuto, u"99"},
        {u"sjis", -1, u"SJIS"},
        {u"6", -1, u"6"},
        {u"ﾊﾞｲﾅﾘ", -1, u"ﾊﾞｲﾅﾘ"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.name));
        Text normalised;
        EXPECT_EQ(encodingFromName(c.name, normalised), c.number);
        EXPECT_EQ(normalised, c.normalised);
    }
}

TEST(Detection, NamesEachEncoding) {
    struct Case {
        const char* what;
        std::string bytes;
        int expected;
    };
    // Empty and ASCII-only input fall back to Shift_JIS. Only the FF FE mark means UTF-16, and the
    // reversed order counts as EUC. The later cases pick UTF-8 only for bytes that are valid
    // UTF-8.
    const Case cases[] = {
        {"empty", "", kEncShiftJis},
        {"ascii", "abc\r\n", kEncShiftJis},
        {"utf-16 mark", bytesOf({0xFF, 0xFE, 0x41, 0x00}), kEncUtf16},
        {"fe is euc", bytesOf({0xFE, 0xFF, 0x41, 0x00}), kEncEuc},
        {"escape $", bytesOf({0x1B, '$', 'B', 0x30, 0x21, 0x1B, '(', 'B'}), kEncJis},
        {"escape (", bytesOf({'a', 0x1B, '(', 'J'}), kEncJis},
        {"8e fd", bytesOf({'a', 0x8E, 0xFD, 'b'}), kEncEuc},
        {"sjis leads", bytesOf({0x82, 0xA0, 0x82, 0xA2, 0x93, 0xFA}), kEncShiftJis},
        {"euc with a1", bytesOf({0xA4, 0xA2, 0xA1, 0xA3}), kEncEuc},
        {"half-width kana in euc", bytesOf({0x8E, 0xB1, 0x8E, 0xB2, 'x'}), kEncEuc},
        // UTF-8 by validity: short texts too, and four-byte sequences.
        {"utf-8 short", "\xE3\x81\x82", kEncUtf8},
        {"utf-8 sentence", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xA7\xE3\x81\x99",
         kEncUtf8},
        {"utf-8 emoji", "a\xF0\x9F\x98\x80", kEncUtf8},
        // Not valid UTF-8, though its lead bytes look like UTF-8: EUC 漢字漢字。
        {"euc that scores as utf-8",
         bytesOf({0xB4, 0xC1, 0xBB, 0xFA, 0xB4, 0xC1, 0xBB, 0xFA, 0xA1, 0xA3}), kEncEuc},
        // Overlong and surrogate forms are not UTF-8.
        {"overlong", bytesOf({0xC0, 0xAF, 0x82, 0xA0}), kEncShiftJis},
        {"surrogate", bytesOf({0xED, 0xA0, 0x80, 0x82, 0xA0}), kEncShiftJis},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(detectEncoding(c.bytes), c.expected);
    }
}

// Every JIS X 0208 character of CP932 (lead bytes 0x81-0x9F and 0xE0-0xEC, including NEC row
// 13) is written and read back as the system's EUC-JP-MS and ISO-2022-JP write it.
TEST(EucAndJis, AgreeWithTheSystemOnEveryCharacter) {
    // One converter gives each CP932 code's character; the other gives the system's EUC-JP-MS
    // bytes, which serve as the expected encoding. The ASSERT fails if the system lacks either
    // conversion.
    Converter toUtf16("UTF-16LE", "CP932"), toEuc("EUC-JP-MS", "CP932");
    ASSERT_TRUE(toUtf16.valid() && toEuc.valid());
    int checked = 0;
    for (unsigned lead = 0x81; lead <= 0xEC; ++lead) {
        if (lead > 0x9F && lead < 0xE0) continue;
        for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
            // 0x7F is skipped as a trail byte.
            if (trail == 0x7F) continue;
            std::string sj = bytesOf({static_cast<int>(lead), static_cast<int>(trail)});
            std::string utf16, euc;
            // A code that fails to convert, or that gives anything other than a single UTF-16 unit
            // (two bytes), is not checked.
            if (!toUtf16.convert(sj, utf16) || utf16.size() != 2) continue;
            if (!toEuc.convert(sj, euc) || euc.size() != 2) continue; // JIS X 0212 forms
            // Builds the little-endian unit: the first byte is the low half, the second is shifted
            // up by 8.
            Text ch(1, static_cast<char16_t>(static_cast<unsigned char>(utf16[0]) |
                                             static_cast<unsigned char>(utf16[1]) << 8));
            SCOPED_TRACE(testing::Message() << std::hex << lead << trail);
            ASSERT_EQ(encodeEucJp(ch), euc);
            ASSERT_EQ(decodeEucJp(euc), ch);
            // The JIS bytes are the EUC pair with the high bit cleared, after ESC $ B; for
            // example, A4 A2 becomes 24 22. No closing return to ASCII is expected after a single
            // character.
            std::string jis = "\x1B$B" + bytesOf({static_cast<unsigned char>(euc[0]) & 0x7F,
                                                  static_cast<unsigned char>(euc[1]) & 0x7F});
            ASSERT_EQ(encodeIso2022Jp(ch), jis);
            ASSERT_EQ(decodeIso2022Jp(jis), ch);
            ++checked;
        }
    }
    // The lower bound makes the test fail if most conversions were skipped, instead of passing on
    // a handful of characters.
    EXPECT_GT(checked, 6800);
}

// The IBM extension rows (CP932 lead bytes FA-FC) are written as their NEC-selected twins in
// JIS rows 89-92, which read back as the same characters.
TEST(EucAndJis, WriteTheIbmExtensionRows) {
    struct Case {
        Text text;
        std::string euc;
        std::string jis;
    };
    // The last case mixes extension and ordinary characters in one text, and its JIS form has a
    // single ESC $ B, so the encoder must stay in double-byte mode across them.
    const Case cases[] = {
        {u"髙", "\xFC\xE2", "\x1B$B\x7C\x62"},
        {u"﨑", "\xF9\xF5", "\x1B$B\x79\x75"},
        {u"纊", "\xF9\xA1", "\x1B$B\x79\x21"},
        {u"ⅰ", "\xFC\xF1", "\x1B$B\x7C\x71"},
        {u"￤＇＂", "\xFC\xFC\xFC\xFD\xFC\xFE", "\x1B$B\x7C\x7C\x7C\x7D\x7C\x7E"},
        {u"髙橋と山﨑", "\xFC\xE2\xB6\xB6\xA4\xC8\xBB\xB3\xF9\xF5",
         "\x1B$B\x7C\x62\x36\x36\x24\x48\x3B\x33\x79\x75"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(encodeEucJp(c.text), c.euc);
        EXPECT_EQ(decodeEucJp(c.euc), c.text);
        EXPECT_EQ(encodeIso2022Jp(c.text), c.jis);
        EXPECT_EQ(decodeIso2022Jp(c.jis), c.text);
    }
    // Every character the CP932 writer puts in the IBM rows comes back from both.
    int ibm = 0;
    // Walks CP932 codes FA40 to FC4B and keeps those the table knows whose own CP932 encoding has
    // a lead byte of FA or above. Both encoders must round-trip each of these characters.
    for (unsigned code = 0xFA40; code <= 0xFC4B; ++code) {
        char16_t c;
        if (!cp932Char(code, c)) continue;
        Text ch(1, c);
        std::string sj = encodeCp932(ch);
        if (sj.size() != 2 || static_cast<unsigned char>(sj[0]) < 0xFA) continue;
        SCOPED_TRACE(testing::Message() << std::hex << code);
        ASSERT_EQ(decodeEucJp(encodeEucJp(ch)), ch);
        ASSERT_EQ(decodeIso2022Jp(encodeIso2022Jp(ch)), ch);
        ++ibm;
    }
    // Exactly 373 such characters are expected.
    EXPECT_EQ(ibm, 373);
}

TEST(EucAndJis, SingleBytesLineEndsAndOddInput) {
    struct Case {
        const char* what;
        std::string euc;
        Text text;
    };
    // A lone LF becomes CR LF while CR LF stays as it is, a zero byte ends the text, and a pair
    // cut off at the end is dropped. An unknown or broken pair becomes '?' but keeps the ASCII
    // byte after it. A three-byte form gives one '?', and decoding goes on after its three bytes.
    const Case decodes[] = {
        {"ascii and katakana", bytesOf({'a', 0x8E, 0xB1, 0xAD, 0xA1}), u"aｱ①"},
        {"lone lf", "a\nb", u"a\r\nb"},
        {"cr lf stays single", "a\r\nb", u"a\r\nb"},
        {"zero ends", bytesOf({'a', 0, 'b'}), u"a"},
        {"cut pair", bytesOf({'a', 0xA4}), u"a"},
        {"three-byte form keeps step", bytesOf({0x8F, 0xB0, 0xA1, 0xA4, 0xA2}), u"?あ"},
        {"broken pair keeps the ascii", bytesOf({0xA4, 'b'}), u"?b"},
        {"no such code", bytesOf({0xA9, 0xA1, 'x'}), u"?x"},
    };
    for (const Case& c : decodes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeEucJp(c.euc), c.text);
    }
    EXPECT_EQ(encodeEucJp(u"aｱ①\r\n"), bytesOf({'a', 0x8E, 0xB1, 0xAD, 0xA1, 0x0D, 0x0A}));
    // The user-defined area and the single bytes of CP932 alone have no EUC-JP form.
    EXPECT_EQ(encodeEucJp(u"\uE000x"), "?x");
    EXPECT_EQ(encodeEucJp(u"\u0080\uF8F0\uF8F3\xDC81x"), "????x");
    // The ISO-2022-JP output opens with the ASCII escape before the '?' substitutes.
    EXPECT_EQ(encodeIso2022Jp(u"\u0080\uF8F1\xDC81x"), "\x1B(B???x");
    EXPECT_EQ(encodeEucJp(u""), "");

    EXPECT_EQ(encodeIso2022Jp(u"A"), "\x1B(BA");
    EXPECT_EQ(encodeIso2022Jp(u"亜"), "\x1B$B\x30\x21");
    // Each switch between ASCII and double-byte mode writes its escape; halfwidth katakana is
    // expected as its raw single byte after ESC ( B, with no escape of its own.
    EXPECT_EQ(encodeIso2022Jp(u"a亜ｱ"), "\x1B(Ba\x1B$B\x30\x21\x1B(B\xB1");
    EXPECT_EQ(encodeIso2022Jp(u""), "");
    // ISO-2022-JP decoding also turns a lone LF into CR LF.
    EXPECT_EQ(decodeIso2022Jp("\x1B$B\x30\x21\x1B(Ba\nb"), u"亜a\r\nb");
    // Line ends inside double-byte mode stay line ends; a cut escape ends the text.
    EXPECT_EQ(decodeIso2022Jp("\x1B$B\x30\x21\r\n\x30\x21"), u"亜\r\n亜");
    EXPECT_EQ(decodeIso2022Jp("a\x1B$"), u"a");
    EXPECT_EQ(decodeIso2022Jp(bytesOf({'a', 0, 'b'})), u"a");
}

TEST(Utf8Codec, FourByteFormsAndMalformedBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        Text text;
    };
    // Malformed bytes are dropped, not replaced with '?'. The byte order mark stays as U+FEFF, and
    // a four-byte form gives a surrogate pair.
    const Case cases[] = {
        {"ascii", "abc", u"abc"},
        {"two and three bytes", "\xC3\xA9\xE3\x81\x82", u"éあ"},
        {"four bytes", "\xF0\x9F\x98\x80", u"😀"},
        {"mark stays",
         "\xEF\xBB\xBF"
         "a",
         u"\uFEFFa"},
        {"stray continuation",
         "a\x80"
         "b",
         u"ab"},
        {"c0 and c1",
         "\xC0\xAF\xC1\xBF"
         "x",
         u"x"},
        {"cut sequence", "a\xE3\x81", u"a"},
        {"overlong four bytes",
         "\xF0\x80\x80\x80"
         "x",
         u"x"},
        {"beyond unicode",
         "\xF4\x90\x80\x80"
         "x",
         u"x"},
        {"five-byte lead",
         "\xF8\x88\x80\x80\x80"
         "x",
         u"x"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(decodeUtf8Bytes(c.bytes), c.text);
    }
    EXPECT_EQ(encodeUtf8Units(u"a😀あ"), "a\xF0\x9F\x98\x80\xE3\x81\x82");
    // Lone surrogates, as byte texts may hold them, survive a round trip.
    Text lone = u"\xD800x\xDC00";
    EXPECT_EQ(encodeUtf8Units(lone), "\xED\xA0\x80x\xED\xB0\x80");
    EXPECT_EQ(decodeUtf8Bytes(encodeUtf8Units(lone)), lone);
}

TEST(Utf16Codec, OddBytesAndMarks) {
    // The mark is kept as U+FEFF, and an odd last byte decodes as a unit with a zero high byte
    // ('B' here).
    EXPECT_EQ(decodeUtf16Le(bytesOf({0xFF, 0xFE, 0x42, 0x30})), u"\uFEFFあ");
    EXPECT_EQ(decodeUtf16Le(bytesOf({0x41, 0x00, 0x42})), u"AB");
    EXPECT_EQ(encodeUtf16Le(u"Aあ"), bytesOf({0x41, 0x00, 0x42, 0x30}));
    // Every unit comes back: a byte text holds any bytes.
    Text all;
    // Every seventh unit from 0 to FFFF, surrogates included, must survive the round trip.
    for (unsigned u = 0; u < 0x10000; u += 7) all.push_back(static_cast<char16_t>(u));
    EXPECT_EQ(decodeUtf16Le(encodeUtf16Le(all)), all);
}

TEST(DecodeWith, FollowsTheCodePageForEncodingZero) {
    // For kEncShiftJis the code page chooses CP932 or UTF-8; the EUC case shows that other
    // encodings ignore it.
    EXPECT_EQ(decodeWith("\x82\xA0", kEncShiftJis, CodePage::Cp932), u"あ");
    EXPECT_EQ(decodeWith("\xE3\x81\x82", kEncShiftJis, CodePage::Utf8), u"あ");
    EXPECT_EQ(encodeWith(u"あ", kEncShiftJis, CodePage::Utf8), "\xE3\x81\x82");
    EXPECT_EQ(encodeWith(u"あ", kEncEuc, CodePage::Utf8), "\xA4\xA2");
}

} // namespace
} // namespace tavomi

namespace tavomi {
namespace {

// The table decoder gives what the general converter gives, on any bytes.
TEST(Cp932Table, DecodesLikeTheConverter) {
    std::string pairs;
    // Every lead byte is paired with every third trail byte (86 values) and followed by 'x', so
    // the input has 256 × 86 = 22016 pairs, or 66048 bytes.
    for (unsigned a = 0; a < 0x100; ++a)
        for (unsigned b = 0; b < 0x100; b += 3) pairs += bytesOf({int(a), int(b), 'x'});
    EXPECT_EQ(decodeCp932Table(pairs), decodeCp932(pairs));
    // A fixed seed makes the random rounds the same on every run.
    std::mt19937 rng(5);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(rng() % 64, '\0');
        for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
        ASSERT_EQ(decodeCp932Table(bytes), decodeCp932(bytes));
    }
}

} // namespace
} // namespace tavomi

namespace tavomi {
namespace {

// Any bytes decode without fault into at most two units a byte (a lone LF grows to CR LF),
// and any units survive UTF-8 and UTF-16 round trips.
TEST(Codecs, TakeAnyInput) {
    std::mt19937 rng(3);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(rng() % 40, '\0');
        for (char& c : bytes) c = static_cast<char>(rng() & 0xFF);
        // A lone LF grows to two units, which sets the bound of two units per byte; UTF-8 decoding
        // may give no more units than bytes.
        ASSERT_LE(decodeEucJp(bytes).size(), bytes.size() * 2);
        ASSERT_LE(decodeIso2022Jp(bytes).size(), bytes.size() * 2);
        ASSERT_LE(decodeUtf8Bytes(bytes).size(), bytes.size());
        int detected = detectEncoding(bytes);
        // Detection must return a number in the range from kEncShiftJis to kEncUtf16.
        ASSERT_TRUE(detected >= kEncShiftJis && detected <= kEncUtf16);
        Text units;
        // Half as many random units as bytes, surrogates included.
        for (size_t k = 0; k < bytes.size() / 2; ++k)
            units.push_back(static_cast<char16_t>(rng() & 0xFFFF));
        ASSERT_EQ(decodeUtf8Bytes(encodeUtf8Units(units)), units);
        ASSERT_EQ(decodeUtf16Le(encodeUtf16Le(units)), units);
        // EUC-JP and ISO-2022-JP write the same characters (zero, ESC and LF aside, which
        // both treat specially).
        Text sj = decodeCp932(bytes);
        std::erase_if(sj, [](char16_t c) { return c == 0 || c == 0x1B || c == u'\n'; });
        // The two decoded results are compared with each other, not with sj, so characters that
        // neither encoding can write only need the same substitution in both.
        ASSERT_EQ(decodeEucJp(encodeEucJp(sj)), decodeIso2022Jp(encodeIso2022Jp(sj)));
    }
}

} // namespace
} // namespace tavomi
