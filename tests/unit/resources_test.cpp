/*
 * ResourceTables looks up named lines in numbered tables. textByName returns the line's text or an
 * empty string, numberByName returns its number or -1, and namedConstants lists name/value pairs
 * in table order. Names must match exactly and with the same case, and an unknown table behaves
 * like a missing name.
 */
#include "core/resources.h"

#include <gtest/gtest.h>

#include <map>

namespace tavomi {
namespace {

// Table 106 holds message texts, some with a %1 placeholder; 201 and 205 hold names with numeric
// values.
TEST(ResourceTables, TextByNameMatchesTheWholeName) {
    struct Case {
        int table;
        const char16_t* name;
        const char16_t* expected;
    };
    const Case cases[] = {
        {106, u"6", u"「%1」という関数または配列は、見つかりません。"},
        {106, u"24", u"「もし終わり」がありません。"},
        {106, u"37", u"配列の番号には、0より下を指定することはできません。"},
        {106, u"2", u"もし命令の文法が間違っています。「なら」の前後を確認してください。"},
        {201, u"情報", u"64"}, // the first line of its table
        {205, u"オン", u"1"},
        {205, u"いいえ", u"7"},
        {205, u"ok", u""}, // exact, case-sensitive
        {205, u"無い", u""},
        {999, u"1", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.table) + " " + toUtf8(c.name));
        ResourceTables tables;
        EXPECT_EQ(tables.textByName(c.table, c.name), c.expected);
    }
}

// A prefix such as はいと or an empty name finds nothing; it must be the whole name.
TEST(ResourceTables, NumberByNameFindsEveryLine) {
    struct Case {
        int table;
        const char16_t* name;
        double expected;
    };
    const Case cases[] = {
        {201, u"情報", 64}, // the first line of its table
        {201, u"警告", 48},
        {201, u"質問", 32},
        {201, u"禁止", 16},
        {201, u"はいといいえ", 4},
        {201, u"ＯＫとキャンセル", 1},
        {201, u"はいといいえとキャンセル", 3},
        {205, u"オン", 1}, // the first line of its table
        {205, u"オフ", 0},
        {205, u"OK", 1},
        {205, u"キャンセル", 2},
        {205, u"中止", 3},
        {205, u"再試行", 4},
        {205, u"無視", 5},
        {205, u"はい", 6},
        {205, u"いいえ", 7},
        {205, u"ok", -1},
        {205, u"", -1},
        {201, u"はいと", -1},
        {999, u"情報", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.table) + " " + toUtf8(c.name));
        ResourceTables tables;
        EXPECT_EQ(tables.numberByName(c.table, c.name), c.expected);
    }
}

TEST(ResourceTables, NamedConstantsHoldEveryLine) {
    ResourceTables tables;
    auto list = tables.namedConstants(205);
    // The map ignores order, so the size check on the list is what catches a duplicate or extra
    // entry that the map would fold away.
    std::map<Text, Text> answers(list.begin(), list.end());
    const std::map<Text, Text> expected{
        {u"オン", u"1"},   {u"オフ", u"0"}, {u"OK", u"1"},   {u"キャンセル", u"2"}, {u"中止", u"3"},
        {u"再試行", u"4"}, {u"無視", u"5"}, {u"はい", u"6"}, {u"いいえ", u"7"},
    };
    EXPECT_EQ(list.size(), expected.size());
    EXPECT_EQ(answers, expected);

    auto styles = tables.namedConstants(201);
    // Table 201 has seven lines, and the list starts with the table's first one, 情報.
    ASSERT_EQ(styles.size(), 7u);
    EXPECT_EQ(styles.front(), (std::pair<Text, Text>{u"情報", u"64"}));
    EXPECT_TRUE(tables.namedConstants(999).empty());
}

} // namespace
} // namespace tavomi
