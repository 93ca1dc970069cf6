/*
 * Tests conversion between the comma-separated table text and CSV or TSV files: format words and
 * file extensions, reading fields, writing them, and round trips of random tables. As the cases
 * show, inside a table cell a comma is written {**}, a line break {*n}, braces {[} and {]}, and 、
 * as {//}. escapeElement produces those escapes for the random test.
 */
#include "core/arrays.h"
#include "library/encoding_csv.h"

#include <gtest/gtest.h>
#include <random>

namespace tavomi {
namespace {

TEST(TableFormats, WordsAndFileNames) {
    TableFormat f = TableFormat::Text;
    EXPECT_TRUE(tableFormatFromWord(u"csv", f));
    EXPECT_EQ(f, TableFormat::Csv);
    EXPECT_TRUE(tableFormatFromWord(u"タブ区切り", f));
    EXPECT_EQ(f, TableFormat::Tsv);
    EXPECT_TRUE(tableFormatFromWord(u"ｔｓｖ", f));
    EXPECT_EQ(f, TableFormat::Tsv);
    EXPECT_TRUE(tableFormatFromWord(u"テキスト", f));
    EXPECT_EQ(f, TableFormat::Text);
    EXPECT_FALSE(tableFormatFromWord(u"xml", f));
    // Only the last extension counts and case is ignored, so b.csv.txt is text and a name with no
    // dot falls back to text.
    EXPECT_EQ(tableFormatFromName(u"a/b.CSV"), TableFormat::Csv);
    EXPECT_EQ(tableFormatFromName(u"b.tsv"), TableFormat::Tsv);
    EXPECT_EQ(tableFormatFromName(u"b.csv.txt"), TableFormat::Text);
    EXPECT_EQ(tableFormatFromName(u"csv"), TableFormat::Text);
}

TEST(Csv, ReadsQuotedAndPlainFields) {
    struct Case {
        const char* what;
        Text file;
        Text table;
    };
    // When reading, blanks around a field are dropped and lone CR or LF become CR LF. A quote
    // inside an unquoted field is kept, and an unclosed quote leaves its line as written.
    const Case cases[] = {
        {"plain", u"a,b,1", u"a,b,1"},
        {"comma inside quotes", u"\"x,y\",z", u"x{**}y,z"},
        {"blanks around", u" a , \"b c\" ,", u"a,b c,"},
        {"doubled quote", u"\"say \"\"hi\"\"\",2", u"say \"hi\",2"},
        {"line break inside quotes", u"\"a\r\nb\",c\r\nd", u"a{*n}b,c\r\nd"},
        {"lone line ends", u"a\nb\rc", u"a\r\nb\r\nc"},
        {"empty lines are empty rows", u"a\r\n\r\nb\r\n", u"a\r\n\r\nb\r\n"},
        {"quote inside a field", u"5\" disk,\"a\"b\"", u"5\" disk,a\"b"},
        {"unclosed quote ends with its line", u"\"ab,c\r\nd", u"\"ab,c\r\nd"},
        {"braces escaped", u"{x},、", u"{[}x{]},{//}"},
        {"empty", u"", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(tableFromDelimited(c.file, TableFormat::Csv), c.table);
    }
    // In TSV a comma is ordinary text and so is escaped, while a tab inside quotes stays part of
    // the field.
    EXPECT_EQ(tableFromDelimited(u"a,b\t\"c\td\"\tx", TableFormat::Tsv), u"a{**}b,c\td,x");
}

TEST(Csv, WritesNumbersBareAndQuotesTheRest) {
    struct Case {
        Text table;
        Text csv;
        Text tsv;
    };
    // CSV quotes every cell that is not a number, empty cells included, and leaves numbers bare; "
    // 1" counts as text. TSV quotes only cells holding a quote or line break, or with blanks at an
    // edge. Empty rows stay empty in both formats.
    const Case cases[] = {
        {u"a,b,1", u"\"a\",\"b\",1", u"a\tb\t1"},
        {u"a,,-2.5", u"\"a\",\"\",-2.5", u"a\t\t-2.5"},
        {u"x{**}y", u"\"x,y\"", u"x,y"},
        {u"say \"hi\"", u"\"say \"\"hi\"\"\"", u"\"say \"\"hi\"\"\""},
        {u"a{*n}b", u"\"a\r\nb\"", u"\"a\r\nb\""},
        {u" 1,a b ", u"\" 1\",\"a b \"", u"\" 1\"\t\"a b \""},
        {u"a\r\n\r\nb\r\n", u"\"a\"\r\n\r\n\"b\"\r\n", u"a\r\n\r\nb\r\n"},
        {u"a、b，c", u"\"a\",\"b\",\"c\"", u"a\tb\tc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.table));
        EXPECT_EQ(delimitedFromTable(c.table, TableFormat::Csv), c.csv);
        EXPECT_EQ(delimitedFromTable(c.table, TableFormat::Tsv), c.tsv);
    }
}

// Any table written out reads back as the same table, in both formats.
TEST(Csv, RoundTripsRandomTables) {
    // The pieces include each character with a special meaning in either format or in the table
    // escapes, so random cells hit quoting, line ends and numbers.
    const Text pieces[] = {u"a", u",", u"\"", u" ", u"\t", u"\r\n", u"\r", u"\n",
                           u"1", u"-", u".",  u"{", u"}",  u"、",   u"，", u"あ"};
    std::mt19937 rng(11);
    for (int round = 0; round < 2000; ++round) {
        Text table;
        int rows = 1 + static_cast<int>(rng() % 4);
        for (int r = 0; r < rows; ++r) {
            if (r > 0) table.append(u"\r\n");
            int cells = 1 + static_cast<int>(rng() % 4);
            for (int c = 0; c < cells; ++c) {
                if (c > 0) table.push_back(u',');
                Text cell;
                int len = static_cast<int>(rng() % 5);
                for (int k = 0; k < len; ++k) cell.append(pieces[rng() % std::size(pieces)]);
                // Each cell is escaped, so its own commas and line ends do not split the table;
                // this is the form that reading produces.
                table.append(escapeElement(cell));
            }
        }
        for (TableFormat f : {TableFormat::Csv, TableFormat::Tsv}) {
            Text file = delimitedFromTable(table, f);
            ASSERT_EQ(tableFromDelimited(file, f), table)
                << toUtf8(table) << " via " << toUtf8(file);
        }
    }
}

} // namespace
} // namespace tavomi
