/*
 * Checks how a single line is classified and cut into parts. analyseStatement sets a kind and
 * fills verb, object and target, and it asks a lookup callback whether the name before an
 * assignment marker is a setting. splitByParticles then splits an analysed statement again with a
 * handler's particle list, and it stores the result in the statement's marked text and args.
 * readSplitArguments reads what has been marked without changing it. splitCallArguments and
 * splitList split argument texts by particle, or by separators outside brackets.
 */
#include "core/statement.h"
#include "core/tables.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

// A settings table that knows one name, enough to tell setting assignments apart.
const CmdEntry& titleSetting() {
    // Built once by an immediately invoked lambda, so every call returns the same address and
    // handler pointers can be compared by identity.
    static const CmdEntry entry = [] {
        CmdEntry e;
        e.name = e.key = u"タイトル";
        return e;
    }();
    return entry;
}

Statement analyse(const Text& line) {
    // The lookup knows only タイトル; any other name gets nullptr, which decides whether a は、 line is
    // read as a setting.
    return analyseStatement(line, [](const Text& name) -> const CmdEntry* {
        return name == u"タイトル" ? &titleSetting() : nullptr;
    });
}

TEST(AnalyseStatement, ClassifiesAndSplitsLines) {
    struct Case {
        const char16_t* line;
        int kind;
        // nullptr: the field is not looked at for this line.
        const char16_t* verb;
        const char16_t* object;
        const char16_t* target;
    };
    // An assignment needs は followed by a comma, a blank or an ideographic space, or an equals
    // sign outside brackets, so Aは5 stays a command. With the lookup, タイトル becomes a setting,
    // while ボタン1の文字 becomes a property. A condition needs なら outside quotes, and a 。 outside
    // quotes makes a sentence list.
    const Case cases[] = {
        {u"", kKindCommand, u"", u"", u""},
        {u"「こんにちは」と表示", kKindCommand, u"「こんにちは」と表示", u"", u""},
        {u"表示 「a」", kKindCommand, u"表示", u"「a」", u""},
        {u"表示（「a」）", kKindCommand, u"表示", u"「a」", u""},
        {u"表示（「a」）です", kKindCommand, u"表示（「a」）です", u"", u""},
        {u"ゆっくり、表示", kKindCommand, u"表示", u"", u""},
        {u"「a」を「b」に、コピー", kKindCommand, u"コピー", u"「a」", u"「b」"},
        {u"次へ 3", kKindCommand, u"次へ", u"3", nullptr},
        // A particle is found at its last occurrence, and an unquoted word is cut at one.
        {u"ＡをＢを表示", kKindCommand, u"表示", u"ＡをＢ", u""},
        {u"にんじんを表示", kKindCommand, u"表示", u"んじん", u""},
        {u"「A=5」を表示", kKindCommand, u"表示", u"「A=5」", u""},
        // An assignment marker loses against a "を".
        {u"xは、「a」を表示", kKindCommand, u"表示", nullptr, nullptr},
        {u"Aは5", kKindCommand, u"Aは5", u"", u""},
        {u"ボタン1の文字は「OK」", kKindCommand, nullptr, nullptr, nullptr},
        {u"手順は挨拶", kKindCommand, nullptr, nullptr, nullptr},
        {u"もし「なら」", kKindCommand, u"もし「なら」", u"", u""},
        {u"Aは、5", kKindAssign, u"A", u"5", nullptr},
        {u"Aは 5", kKindAssign, u"A", u"5", nullptr},
        {u"Aは　5", kKindAssign, u"A", u"5", nullptr},
        {u"A=5", kKindAssign, u"A", u"5", nullptr},
        {u"A＝5", kKindAssign, u"A", u"5", nullptr},
        {u"A = 5", kKindAssign, u"A", u"5", nullptr},
        // The first "＝" outside every bracket pair is the marker.
        {u"d(「=」)=1", kKindAssign, u"d(「=」)", u"1", nullptr},
        {u"s=「a=b」", kKindAssign, u"s", u"「a=b」", nullptr},
        {u"タイトルは、「x」", kKindSetting, u"タイトル", u"「x」", nullptr},
        {u"ボタン1の文字は、「OK」", kKindProperty, u"ボタン1の文字", u"「OK」", nullptr},
        {u"もしA=1なら表示", kKindCondition, u"もし", u"A=1なら表示", nullptr},
        {u"もし A=1なら", kKindCondition, u"もし", u"A=1なら", nullptr},
        {u"もし　A=1なら", kKindCondition, u"もし", u"A=1なら", nullptr},
        {u"もし、A=1なら", kKindCondition, u"もし", u"A=1なら", nullptr},
        {u"「a」を表示。「b」を表示", kKindSentenceList, nullptr, nullptr, nullptr},
        {u"「a。b」を表示", kKindCommand, u"表示", u"「a。b」", u""},
        {u"手順は　挨拶", kKindProcHeader, nullptr, nullptr, nullptr},
        {u"終わり", kKindEnd, nullptr, nullptr, nullptr},
        {u"ラベル：", kKindLabel, nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.line));
        Statement st = analyse(c.line);
        // The original line is kept unchanged, whatever kind it gets.
        EXPECT_EQ(st.text, c.line);
        EXPECT_EQ(st.kind, c.kind);
        // Fields given as nullptr are skipped, so those cases check only the kind.
        if (c.verb) {
            EXPECT_EQ(st.verb, c.verb);
        }
        if (c.object) {
            EXPECT_EQ(st.object, c.object);
        }
        if (c.target) {
            EXPECT_EQ(st.target, c.target);
        }
    }
}

TEST(AnalyseStatement, SettingAssignmentCarriesItsHandler) {
    // The handler is the exact entry the lookup returned; an unknown name before は、 still analyses
    // but carries no handler.
    EXPECT_EQ(analyse(u"タイトルは、「x」").handler, &titleSetting());
    EXPECT_EQ(analyse(u"題名は、「x」").handler, nullptr);
}

TEST(SplitByParticles, SplitsAgainWithTheHandlersParticles) {
    // The first analysis cuts only at を; splitting with から then cuts A off the object, which
    // leaves 5 as the object and 引く as the verb.
    Statement st = analyse(u"Aから5を引く");
    EXPECT_EQ(splitByParticles(st, {u"から"}), (std::vector<Text>{u"A"}));
    EXPECT_EQ(st.object, u"5");
    EXPECT_EQ(st.verb, u"引く");
    // A second split finds the particles already marked and gives the same texts.
    Text marked = st.marked;
    // Given both particles, the split returns their texts in list order and leaves the marked text
    // as it was.
    EXPECT_EQ(splitByParticles(st, {u"から", u"を"}), (std::vector<Text>{u"A", u"5"}));
    EXPECT_EQ(st.marked, marked);
    EXPECT_EQ(st.args, (std::vector<Text>{u"A", u"5"}));
}

TEST(SplitByParticles, FillsSlotsByParticle) {
    struct Case {
        const char16_t* line;
        std::vector<Text> particles;
        std::vector<Text> expected;
        const char16_t* verb;
    };
    // Slots follow the list's order, not the sentence's: として then で gives 「b」 then 「a」. A listed
    // particle that the sentence lacks gives an empty slot, even when the line starts with it.
    const Case cases[] = {
        // "に" in the list is served by a "へ" of the sentence.
        {u"「a」へ「b」を送信", {u"に"}, {u"「a」"}, u"送信"},
        {u"「a」を表示", {u"で"}, {u""}, u"表示"},
        {u"で表示", {u"で"}, {u""}, u"表示"},
        // A "、" after a particle is dropped.
        {u"Aから、Bまで数える", {u"から", u"まで"}, {u"A", u"B"}, u"数える"},
        {u"「a」で「b」として表示", {u"として", u"で"}, {u"「b」", u"「a」"}, u"表示"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.line));
        Statement st = analyse(c.line);
        EXPECT_EQ(splitByParticles(st, c.particles), c.expected);
        EXPECT_EQ(st.verb, c.verb);
    }
}

TEST(ReadSplitArguments, ReadsOnlyWhatWasMarked) {
    Statement st = analyse(u"「a」を「b」にコピー");
    // Before any split, only particles the analysis itself marked are read: を and に give their
    // texts, へ is served by the sentence's に, and the unmarked で comes back as the particle
    // itself.
    EXPECT_EQ(readSplitArguments(st, {u"を", u"へ", u"に", u"で"}),
              (std::vector<Text>{u"「a」", u"「b」", u"「b」", u"で"}));

    Statement withDe = analyse(u"「a」で「b」を表示");
    Text marked = withDe.marked;
    // Reading changes nothing: marked stays the same, and 「a」 is returned for で only after
    // splitByParticles has marked it.
    EXPECT_EQ(readSplitArguments(withDe, {u"で"}), (std::vector<Text>{u"で"}));
    EXPECT_EQ(withDe.marked, marked);
    splitByParticles(withDe, {u"で"});
    EXPECT_EQ(readSplitArguments(withDe, {u"で", u"を"}), (std::vector<Text>{u"「a」", u"「b」"}));
}

TEST(SplitCallArguments, ByParticleOrByPosition) {
    struct Case {
        const char16_t* args;
        std::vector<Text> particles;
        int required;
        std::vector<Text> expected;
    };
    // When every required argument has its particle, particles decide the slots in any order and
    // with an optional 、; with fewer particles the text is cut at ',', '、' or '，' outside
    // brackets, and a particle inside quotes is ignored.
    const Case cases[] = {
        {u"10まで", {u"まで"}, 1, {u"10"}},
        {u"10", {u"まで"}, 1, {u"10"}},
        {u"「x」を「y」で", {u"を", u"で"}, 2, {u"「x」", u"「y」"}},
        {u"「y」で「x」を", {u"を", u"で"}, 2, {u"「x」", u"「y」"}},
        {u"「x」を、「y」で", {u"を", u"で"}, 2, {u"「x」", u"「y」"}},
        {u"「xを」を", {u"を"}, 1, {u"「xを」"}},
        // Too few particles: split at the separators outside brackets.
        {u"「a,b」,2", {u"を", u"で"}, 2, {u"「a,b」", u"2"}},
        {u"1、2，3", {u"まで"}, 1, {u"1", u"2", u"3"}},
        {u"「まで」", {u"まで"}, 1, {u"「まで」"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.args));
        EXPECT_EQ(splitCallArguments(c.args, c.particles, c.required), c.expected);
    }
}

TEST(SplitList, SplitsAtSeparatorsOutsideBrackets) {
    struct Case {
        const char16_t* text;
        std::vector<Text> expected;
    };
    // Quotes, round brackets and braces protect their separators; consecutive or trailing
    // separators give empty items, and an empty text gives one empty item, never zero.
    const Case cases[] = {
        {u"a,b、c，d", {u"a", u"b", u"c", u"d"}},
        {u"「a,b」,c", {u"「a,b」", u"c"}},
        {u"(1,2),｛3、4｝", {u"(1,2)", u"｛3、4｝"}},
        {u"a,,", {u"a", u"", u""}},
        {u"", {u""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.text));
        EXPECT_EQ(splitList(c.text), c.expected);
    }
}

} // namespace
} // namespace tavomi
