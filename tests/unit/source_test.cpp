#include "core/source.h"

#include "core/brackets.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace tavomi {
namespace {

Text program(std::initializer_list<const char16_t*> lines) {
    std::vector<Text> v(lines.begin(), lines.end());
    return joinText(v, kCrLf);
}

std::string trace(const std::vector<Text>& lines) {
    std::string s;
    for (const Text& l : lines) s += toUtf8(l) + " | ";
    return s;
}

TEST(PrepareLines, RemovesLineComments) {
    struct Case {
        const char16_t* line;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"「a」と表示 // note", u"「a」と表示"},
        {u"「a//b」と表示", u"「a//b」と表示"},
        {u"表示 ’ note", u"表示"},
        {u"表示 ' note", u"表示"},
        {u"表示 ーー note", u"表示"},
        {u"「ーー」を表示", u"「ーー」を表示"},
        {u"「'」を表示", u"「'」を表示"},
        {u"（1'2）を表示", u"（1'2）を表示"},
        {u"［x//y］を表示", u"［x//y］を表示"},
        {u"// whole line", u""},
        // An opener whose closer does not follow on the line hides no comment mark.
        {u"X＝（1＋2 // c", u"X＝（1＋2"},
        {u"「a」と「b ’ c", u"「a」と「b"},
        {u"（a）（b ーー c", u"（a）（b"},
        // Tabs go first; blanks and ideographic spaces around a line go last.
        {u"\t表示\t", u"表示"},
        {u"  表示  ", u"表示"},
        {u"　　表示　", u"表示"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.line));
        PreparedText p = prepareLines(c.line);
        ASSERT_EQ(p.lines.size(), 1u);
        EXPECT_EQ(p.lines[0], c.expected);
        EXPECT_TRUE(p.diagnostics.empty());
    }
}

TEST(PrepareLines, JoinsContinuedLinesOntoTheFirst) {
    struct Case {
        std::vector<Text> lines;
        std::vector<Text> expected;
    };
    const Case cases[] = {
        {{u"「a」を、", u"表示"}, {u"「a」を、表示", u""}},
        {{u"a、", u"b、", u"c"}, {u"a、b、c", u"", u""}},
        // Pieces are joined as they stand: none is trimmed.
        {{u"「a」を、", u"  表示"}, {u"「a」を、  表示", u""}},
        {{u"「a」と_", u"「b」を表示"}, {u"「a」と\r\n「b」を表示", u""}},
        // A trailing blank after the mark means no continuation.
        {{u"「a」を、 ", u"表示"}, {u"「a」を、", u"表示"}},
        // A comment line neither joins nor ends a pending group.
        {{u"「a」を、", u"// note", u"表示"}, {u"「a」を、表示", u"", u""}},
        // A continued line may leave its bracket open: what follows stays inside it.
        {{u"A＝「http://x、", u"y」を表示"}, {u"A＝「http://x、y」を表示", u""}},
        // The quote left open by a continued line is still open on the next one.
        {{u"「a、", u"//b」を表示"}, {u"「a、//b」を表示", u""}},
        // A mark on the last line: the pending pieces are dropped without a message.
        {{u"x", u"「a」を、"}, {u"x", u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.lines));
        PreparedText p = prepareLines(joinText(c.lines, kCrLf));
        EXPECT_EQ(p.lines, c.expected);
        EXPECT_TRUE(p.diagnostics.empty());
    }
}

TEST(PrepareLines, AcceptsEveryLineEnd) {
    PreparedText p = prepareLines(u"a\nb\rc\r\nd");
    EXPECT_EQ(p.lines, (std::vector<Text>{u"a", u"b", u"c", u"d"}));
}

TEST(PrepareLines, BlockCommentsKeepLineNumbers) {
    // Three line breaks inside the comment: the line after it is still line 6.
    PreparedText p = prepareLines(program({u"a", u"/* x", u"y", u"z", u"w */", u"x＝（1"}));
    EXPECT_EQ(p.lines, (std::vector<Text>{u"a", u"", u"", u"", u"", u"x＝（1"}));
    ASSERT_EQ(p.diagnostics.size(), 1u);
    EXPECT_EQ(p.diagnostics[0].line, 6);

    EXPECT_EQ(prepareLines(u"表示/* c */する").lines, (std::vector<Text>{u"表示する"}));
    PreparedText quoted = prepareLines(u"「/*」を表示");
    EXPECT_FALSE(quoted.unclosedComment);
    EXPECT_EQ(quoted.lines, (std::vector<Text>{u"「/*」を表示"}));
}

TEST(PrepareLines, UnclosedBlockCommentLeavesNothingToRun) {
    PreparedText p = prepareLines(program({u"a", u"b", u"/* x", u"c"}));
    EXPECT_TRUE(p.unclosedComment);
    EXPECT_TRUE(p.lines.empty());
    ASSERT_EQ(p.diagnostics.size(), 1u);
    const PrepDiagnostic& d = p.diagnostics[0];
    EXPECT_EQ(d.message, u"コメントの終了記号「*/」がありません。");
    EXPECT_EQ(d.number, 91);
    EXPECT_EQ(d.icon, 64);
    EXPECT_EQ(d.word, u"/*");
    EXPECT_EQ(d.line, 3);
}

TEST(PrepareLines, ChecksRoundBrackets) {
    struct Case {
        const char16_t* line;
        const char16_t* message; // empty: balanced
    };
    const Case cases[] = {
        {u"x＝（1＋2", u"）が1ヶ所不足しています"},
        {u"x＝（（1", u"）が2ヶ所不足しています"},
        {u"x＝1＋2）", u"（が1ヶ所不足しています"},
        // After the full-width opener no opener follows, so the half-width one before it is
        // never counted.
        {u"(a（b）c)", u"（が1ヶ所不足しています"},
        {u"x＝(1＋2）", u""},
        {u"「(」と表示", u""},
        {u"表示 // (", u""},
        {u"（「）」）", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.line));
        PreparedText p = prepareLines(c.line);
        if (*c.message == 0) {
            EXPECT_TRUE(p.diagnostics.empty());
            continue;
        }
        ASSERT_EQ(p.diagnostics.size(), 1u);
        EXPECT_EQ(p.diagnostics[0].message, c.message);
        EXPECT_EQ(p.diagnostics[0].number, 0);
        EXPECT_EQ(p.diagnostics[0].icon, 64);
        EXPECT_EQ(p.diagnostics[0].line, 1);
    }
}

TEST(PrepareLines, OnlyTheFirstUnbalancedLineIsReportedAndThePassGoesOn) {
    // Line 2 holds a comment, so it is not checked; line 3 is the first one reported. Line 8
    // is balanced but counted as unbalanced (a half-width opener before a full-width one is
    // not counted); it is not reported, and every line after a report is still prepared.
    PreparedText p =
        prepareLines(program({u"表示", u"y＝（1 // c", u"x＝（1", u"「a」と表示 // note",
                              u"「b」を、", u"表示", u"z＝（2", u"Z＝（1＋(2)）"}));
    ASSERT_EQ(p.diagnostics.size(), 1u);
    EXPECT_EQ(p.diagnostics[0].line, 3);
    EXPECT_EQ(p.lines, (std::vector<Text>{u"表示", u"y＝（1", u"x＝（1", u"「a」と表示",
                                          u"「b」を、表示", u"", u"z＝（2", u"Z＝（1＋(2)）"}));
    // On its own, that line is the one reported.
    EXPECT_EQ(prepareLines(u"Z＝（1＋(2)）").diagnostics.size(), 1u);
}

TEST(PrepareLines, RefusesLinesNestedTooDeeply) {
    auto nested = [](size_t depth, const char16_t* inside) {
        return Text(depth, u'（') + inside + Text(depth, u'）');
    };
    // At the bound a line is kept; one level more and it is reported and emptied, however
    // deep it goes, and the lines around it are prepared as usual.
    PreparedText ok = prepareLines(u"X＝" + nested(kMaxNesting, u"1"));
    EXPECT_TRUE(ok.diagnostics.empty());
    EXPECT_EQ(ok.lines[0].size(), 3 + 2 * kMaxNesting);
    for (size_t depth : {kMaxNesting + 1, size_t(1000000)}) {
        SCOPED_TRACE(depth);
        PreparedText p = prepareLines(program({u"a // x"}) + kCrLf + u"X＝" + nested(depth, u"1") +
                                      u" // c" + kCrLf + u"b、" + kCrLf + u"c");
        ASSERT_EQ(p.diagnostics.size(), 1u);
        EXPECT_EQ(p.diagnostics[0].number, 44);
        EXPECT_TRUE(p.diagnostics[0].message.empty()); // the catalogue's message
        EXPECT_EQ(p.diagnostics[0].arg, formatNumber(static_cast<double>(kMaxNesting)));
        EXPECT_EQ(p.diagnostics[0].line, 2);
        EXPECT_EQ(p.lines, (std::vector<Text>{u"a", u"", u"b、c", u""}));
    }
    // A continued group is judged once joined.
    Text half(kMaxNesting, u'（');
    PreparedText joined = prepareLines(half + u"、" + kCrLf + half + u"1");
    ASSERT_EQ(joined.diagnostics.size(), 1u);
    EXPECT_EQ(joined.diagnostics[0].line, 1);
    // Round brackets inside a quote do not nest.
    EXPECT_TRUE(prepareLines(u"「" + Text(100000, u'（') + u"」を表示").diagnostics.empty());
}

TEST(PrepareLines, StopsWhenAStopIsRequested) {
    Text text;
    for (int i = 0; i < 5000; ++i) text += u"「a」を表示 // x\r\n";
    int asked = 0;
    PreparedText p = prepareLines(text, [&] { return ++asked > 3; });
    EXPECT_TRUE(p.stopped);
    EXPECT_TRUE(p.lines.empty());
    EXPECT_EQ(asked, 4);
    PreparedText whole = prepareLines(text, [] { return false; });
    EXPECT_FALSE(whole.stopped);
    EXPECT_EQ(whole.lines.size(), 5001u);
}

TEST(PrepareLines, ContinuedGroupGetsNoBracketCheck) {
    PreparedText p = prepareLines(program({u"（a、", u"b"}));
    EXPECT_TRUE(p.diagnostics.empty());
    EXPECT_EQ(p.lines[0], u"（a、b");
}

TEST(ComputeIfDepths, CountsTheBlocksAroundEachLine) {
    struct Case {
        std::vector<Text> lines;
        std::vector<int16_t> depth;
        std::vector<char> counted;
    };
    const Case cases[] = {
        {{u"もしAなら", u"x", u"もしBなら", u"y", u"もし終わり", u"もし終わり", u"z"},
         {0, 1, 1, 2, 2, 1, 0},
         {0, 1, 1, 1, 1, 1, 0}},
        {{u"もしAなら", u"もし終わり", u"もしBなら", u"x", u"もし終わり"},
         {0, 1, 0, 1, 1},
         {0, 1, 0, 1, 1}},
        // A one-line condition opens no block.
        {{u"もしAなら表示", u"x"}, {0, 0}, {0, 0}},
        // Only the exact line もし終わり ends a block; this one is a header.
        {{u"もし終わりなら", u"x", u"もし終わり"}, {0, 1, 1}, {0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.lines));
        IfDepths r = computeIfDepths(c.lines);
        EXPECT_FALSE(r.failed);
        EXPECT_EQ(r.depth, c.depth);
        EXPECT_EQ(r.counted, c.counted);
    }
}

TEST(ComputeIfDepths, StrayEndStopsThePass) {
    IfDepths r = computeIfDepths({u"x", u"もし終わり", u"もしAなら", u"y", u"もし終わり"});
    EXPECT_FALSE(r.failed);
    // Every line after the stray end keeps depth 0, the later block included.
    EXPECT_EQ(r.depth[2], 0);
    EXPECT_EQ(r.depth[3], 0);
    EXPECT_EQ(r.depth[4], 0);
    EXPECT_EQ(r.depth[0], 0);
    // The stray end itself is counted like any end the scan meets.
    EXPECT_EQ(r.depth[1], 1);
    EXPECT_TRUE(r.counted[1]);
}

TEST(ComputeIfDepths, MissingEndNamesTheHeaderWhoseScanRanOut) {
    struct Case {
        std::vector<Text> lines;
        int header;
    };
    const Case cases[] = {
        {{u"x", u"もしAなら", u"y"}, 2},
        // The inner block is closed; the outer one is not.
        {{u"もしAなら", u"もしBなら", u"y", u"もし終わり"}, 1},
        // The inner scan reaches the end first.
        {{u"もしAなら", u"もしBなら", u"y"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(trace(c.lines));
        IfDepths r = computeIfDepths(c.lines);
        EXPECT_TRUE(r.failed);
        EXPECT_EQ(r.failedHeaderLine, c.header);
    }
}

TEST(EncodedProgram, RoundTrips) {
    const Text texts[] = {
        u"表示",
        u"ab",
        u"abc",
        u"手順は　挨拶\r\n　「こんにちは」を表示\r\n終わり",
        u"ボタン1のメニューを変えし（「x」）にする",
        u"「😀」を表示",
        u"「〜」と「～」を表示",
        u"\r\n\r\nx\r\n",
        u"",
        u"A\uFEFF\r\nB", // the first line read backwards starts with a byte-order mark
    };
    for (const Text& t : texts) {
        SCOPED_TRACE(toUtf8(t));
        std::string bytes;
        ASSERT_TRUE(encodeProgram(t, bytes));
        if (!t.empty()) {
            EXPECT_NE(bytes, toUtf8(t));
        }
        EXPECT_EQ(decodeEncodedProgram(bytes), t);
    }
}

TEST(EncodedProgram, EncodesLineEndsAsCrLf) {
    for (const char16_t* t : {u"a\nb", u"a\rb", u"a\r\nb"}) {
        std::string bytes;
        ASSERT_TRUE(encodeProgram(t, bytes));
        EXPECT_EQ(decodeEncodedProgram(bytes), u"a\r\nb");
    }
}

TEST(EncodedProgram, RefusesControlCharacters) {
    for (const char16_t* t : {u"a\x01z", u"「\x0C」", u"\x03"}) {
        std::string bytes;
        EXPECT_FALSE(encodeProgram(t, bytes));
    }
}

} // namespace
} // namespace tavomi
