/*
 * Checks the command, function and setting registration tables and the vocabulary built from them:
 * their sizes, their order, which spelling belongs to which key, and lookup that ignores Latin
 * case. The local helpers search the registrations linearly, so every index they report is a
 * position in registration order.
 */
#include "core/tables.h"

#include <gtest/gtest.h>

#include <set>

namespace tavomi {
namespace {

// Sums the spellings of every registration. The vocabulary test expects the same totals (226, 229,
// 32) as table entries.
size_t spellingCount(const std::vector<Registration>& regs) {
    size_t n = 0;
    for (const auto& r : regs) n += r.spellings.size();
    return n;
}

// Index of the registration that has `spelling`, or -1.
long indexOf(const std::vector<Registration>& regs, const Text& spelling) {
    // The search returns at the first match, so a spelling that appears in two registrations
    // reports the earlier one.
    for (size_t i = 0; i < regs.size(); ++i)
        for (const Text& s : regs[i].spellings)
            if (s == spelling) return static_cast<long>(i);
    return -1;
}

// Turns indexOf's -1 into nullptr, so callers can ASSERT_NE before dereferencing.
const Registration* find(const std::vector<Registration>& regs, const Text& spelling) {
    long i = indexOf(regs, spelling);
    return i < 0 ? nullptr : &regs[static_cast<size_t>(i)];
}

TEST(Registrations, HaveTheListedSizes) {
    struct Case {
        const char* table;
        std::vector<Registration> regs;
        size_t registrations;
        size_t spellings;
    };
    const Case cases[] = {
        {"commands", commandRegistrations(), 203, 226},
        {"functions", functionRegistrations(), 202, 229},
        {"settings", settingRegistrations(), 23, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(c.regs.size(), c.registrations);
        EXPECT_EQ(spellingCount(c.regs), c.spellings);
        // A spelling is registered once.
        std::set<Text> seen;
        // Spellings are compared after foldLatinCase, so two spellings that differ only in Latin
        // letter case count as a repeat, and insert's second is then false.
        for (const auto& r : c.regs)
            for (const Text& s : r.spellings) EXPECT_TRUE(seen.insert(foldLatinCase(s)).second);
    }
}

// Each EXPECT_LT fixes the relative order of two registrations. 待 must come before 待機 while 起動して待
// comes before 起動, so the order is not by length alone.
TEST(Registrations, CommandOrderDecidesTies) {
    const auto regs = commandRegistrations();
    EXPECT_LT(indexOf(regs, u"起動して待"), indexOf(regs, u"起動"));
    EXPECT_LT(indexOf(regs, u"起動"), indexOf(regs, u"待"));
    EXPECT_LT(indexOf(regs, u"待"), indexOf(regs, u"待機"));
    EXPECT_LT(indexOf(regs, u"画像コピー"), indexOf(regs, u"コピー"));
    EXPECT_EQ(regs.front().spellings, (std::vector<Text>{u"宣言"}));
    // The pen and turtle commands come after all others, the image effects after the pen-down
    // command, and their hiragana twins last.
    EXPECT_LT(indexOf(regs, u"えんそう"), indexOf(regs, u"進"));
    EXPECT_LT(indexOf(regs, u"下ろせ"), indexOf(regs, u"透過処理"));
    EXPECT_LT(indexOf(regs, u"グラデーション"), indexOf(regs, u"すす"));
    EXPECT_EQ(regs.back().spellings, (std::vector<Text>{u"さげろ", u"おろせ", u"さげる"}));
    // Only the three turtle commands are found by exact lookup alone.
    for (const auto& r : regs) {
        // perfectMatch must be true only for a registration keyed 出てこい, 上げろ or 下げろ whose first
        // spelling equals its key. Every other registration must have it false.
        const bool exact = r.key == u"出てこい" || r.key == u"上げろ" || r.key == u"下げろ";
        EXPECT_EQ(r.perfectMatch, exact && r.spellings.front() == r.key) << toUtf8(r.key);
    }
}

TEST(Registrations, SharedHandlersUseTheEarlierKey) {
    struct Case {
        const char16_t* spelling;
        const char16_t* key;
    };
    // Each spelling must resolve to a registration with the given key. The hiragana spellings land
    // on their kanji keys, and the last four cases are spellings that sit on their own key's
    // registration.
    const Case cases[] = {
        {u"いれ", u"入"},
        {u"ひょうじ", u"表示"},
        {u"とび", u"飛"},
        {u"とじ", u"閉じる"},
        {u"しょうてん", u"焦点"},
        {u"てまえ", u"手前"},
        {u"きどうしてまて", u"起動して待"},
        {u"えんそう", u"演奏"},
        {u"すす", u"進"},
        {u"かいて", u"書"},
        {u"えん", u"円"},
        {u"でて", u"出てこい"},
        {u"さげる", u"下げろ"},
        // Registrations of their own key on their first spelling.
        {u"ぬける", u"抜"},
        {u"フォーカス", u"焦点"},
        {u"置換", u"置き換"},
        {u"クリア", u"クリア"},
    };
    const auto regs = commandRegistrations();
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.spelling));
        const Registration* r = find(regs, c.spelling);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->key, c.key);
    }
}

// Checks both ends of the function and setting lists. KEXのバージョン must resolve to the Pelinkoのバージョン
// key, and a setting is found by its last spelling while carrying all three.
TEST(Registrations, FunctionAndSettingLists) {
    const auto fns = functionRegistrations();
    EXPECT_EQ(fns.front().spellings, (std::vector<Text>{u"応答", u"それ"}));
    EXPECT_EQ(fns.back().spellings, (std::vector<Text>{u"素材フォルダ"}));
    ASSERT_NE(find(fns, u"KEXのバージョン"), nullptr);
    EXPECT_EQ(find(fns, u"KEXのバージョン")->key, u"Pelinkoのバージョン");
    EXPECT_LT(indexOf(fns, u"左"), indexOf(fns, u"右"));

    const auto sets = settingRegistrations();
    EXPECT_EQ(sets.front().spellings, (std::vector<Text>{u"色", u"いろ"}));
    EXPECT_EQ(sets.back().spellings, (std::vector<Text>{u"押したキー番号"}));
    ASSERT_NE(find(sets, u"おんしょく"), nullptr);
    EXPECT_EQ(find(sets, u"おんしょく")->spellings,
              (std::vector<Text>{u"音色", u"ねいろ", u"おんしょく"}));
    EXPECT_NE(find(sets, u"ここだけの変数"), nullptr);
}

TEST(Vocabulary, LooksSpellingsUpWithoutLatinCase) {
    // The entry counts equal the spelling totals above, so a built table holds one entry per
    // spelling, not one per registration.
    auto v = VocabularyBuilder().build();
    EXPECT_EQ(v->commands.entries().size(), 226u);
    EXPECT_EQ(v->functions.entries().size(), 229u);
    EXPECT_EQ(v->settings.entries().size(), 32u);
    struct Case {
        const Table* table;
        const char16_t* lookup;
        const char16_t* name;
    };
    // Lowercase input must find the name as registered. ｓｉｎ finds ＳＩＮ because folding also covers
    // full-width letters.
    const Case cases[] = {
        {&v->functions, u"kexのバージョン", u"KEXのバージョン"},
        {&v->functions, u"ｓｉｎ", u"ＳＩＮ"},
        {&v->settings, u"jpeg圧縮率", u"JPEG圧縮率"},
        {&v->commands, u"起動して待", u"起動して待"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.lookup));
        const CmdEntry* e = c.table->find(c.lookup);
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->name, c.name);
    }
    // A longer form of a registered spelling returns nullptr, so find matches whole text, not a
    // prefix.
    EXPECT_EQ(v->commands.find(u"表示する"), nullptr);
    // Iteration follows registration order.
    EXPECT_EQ(v->commands.entries()[1]->name, u"抜");
    EXPECT_EQ(v->commands.entries()[2]->name, u"ぬける");
}

TEST(Registrations, ParticlesSplitAtBlanksAndCommas) {
    // Blanks and commas both separate particles, and an empty string yields none.
    EXPECT_EQ(parseParticles(u"から で"), (std::vector<Text>{u"から", u"で"}));
    EXPECT_EQ(parseParticles(u"回,に まで"), (std::vector<Text>{u"回", u"に", u"まで"}));
    EXPECT_TRUE(parseParticles(u"").empty());
}

} // namespace
} // namespace tavomi
