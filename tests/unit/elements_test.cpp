/*
 * Unit tests for the element list, the table and dictionary forms and the value type. Each test
 * checks a structured or cached form against plain text operations on the same text. ElementList
 * is filled by index, read back and joined. TableForm and DictForm are built from text, edited and
 * joined again, and DictForm's answers are compared with the free functions dictGet and dictSet.
 * Value is checked against looseElementAt and against its own row and dictionary lookups. The
 * tests share no state.
 */
#include "core/arrays.h"
#include "core/elements.h"
#include "core/value.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

// Every element kept in a slot comes back exactly as written: numbers are kept as numbers only
// when their text is the plain one.
TEST(ElementList, ElementsComeBackAsWritten) {
    const char16_t* texts[] = {u"",
                               u"a",
                               u"abc",
                               u"abcd",
                               u"0",
                               u"007",
                               u"-0",
                               u"+5",
                               u"-5",
                               u"1234",
                               u"12.5",
                               u"1e3",
                               u" 12",
                               u"999999999999999",
                               u"1000000000000000",
                               u"-123456789012345",
                               u"あいう",
                               u"{**}x"};
    ElementList list;
    // set takes an index, so the slots must exist before it is called; the ASSERT stops the test
    // if any write is refused.
    list.resize(std::size(texts));
    for (size_t i = 0; i < std::size(texts); ++i) ASSERT_TRUE(list.set(i, texts[i]));
    Text joined;
    for (size_t i = 0; i < std::size(texts); ++i) {
        SCOPED_TRACE(toUtf8(texts[i]));
        EXPECT_EQ(list.at(i), texts[i]);
        // A comma goes between elements but not before the first, so the 18 texts give 17 commas,
        // with the empty first text adding nothing before the first one.
        if (i) joined.push_back(u',');
        joined.append(texts[i]);
    }
    Text out;
    list.appendJoined(out);
    EXPECT_EQ(out, joined);
    // joinedLength is compared with the size of the expected join, so it must count the separators
    // as well as the elements.
    EXPECT_EQ(list.joinedLength(), joined.size());
}

TEST(ElementList, ReadsAnyCommaAndRewritesOften) {
    // The ideographic comma 、, the fullwidth comma ， and the ASCII comma all split, giving four
    // elements.
    ElementList list(u"a、bb，ccc,dddd");
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list.at(3), u"dddd");
    // Many rewrites of long elements: the pool is compacted and nothing is lost.
    for (int round = 0; round < 5000; ++round)
        ASSERT_TRUE(list.set(static_cast<size_t>(round % 4),
                             u"element-" + Text(static_cast<size_t>(round % 7 + 1), u'x')));
    // The last write to slot i came in round 4996+i, since 4996 % 4 == 0, so its run of x has
    // length (4996+i) % 7 + 1; for slot 0 that is 4996 % 7 = 5, plus 1, giving six x's.
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(list.at(i), u"element-" + Text(static_cast<size_t>((4996 + i) % 7 + 1), u'x'));
    // Growing from four to six adds two empty elements, so the join ends in two commas with
    // nothing after them.
    list.resize(6);
    Text out;
    list.appendJoined(out);
    EXPECT_TRUE(endsWith(out, u",,"));
}

TEST(TableForm, UntouchedRowsKeepTheirSeparators) {
    // The trailing CR LF gives an empty third row. The checks number columns from 1, and column 0
    // is expected to give the whole row with its fullwidth comma as an ASCII one.
    TableForm t(u"1、2\r\n3，4\r\n");
    ASSERT_EQ(t.rows(), 3u);
    EXPECT_EQ(t.cell(0, 2), u"2");
    EXPECT_EQ(t.cell(1, 0), u"3,4");
    ASSERT_TRUE(t.setCell(1, 3, u"z"));
    t.resizeRows(4);
    // Only row 1 was edited, so only it is rewritten with ASCII commas and row 0 keeps its 、.
    // Resizing to four rows adds one more empty row, so the join ends with two line ends.
    EXPECT_EQ(t.join(), u"1、2\r\n3,4,z\r\n\r\n");
    // A row text holding CR LF splits into two rows, so the count goes from four to five.
    t.setRow(0, u"a\r\nb");
    EXPECT_EQ(t.rows(), 5u);
    EXPECT_EQ(t.join(), u"a\r\nb\r\n3,4,z\r\n\r\n");
}

// The key index gives what the search in the text gives.
TEST(DictForm, AgreesWithTheTextSearch) {
    // The text holds B and b with different values, a line without '=', a value that begins with
    // '=', a fullwidth Ａ and no final line end, so the index and the scan must agree on each of
    // these.
    const Text text = u"a=1\r\nB=2\r\nb=3\r\nnoline\r\nc==4\r\nＡ=5";
    DictForm d(text);
    // The keys include a missing one (x) and the name of a line without '=', so both lookups must
    // agree on misses as well as on hits.
    for (const char16_t* key : {u"a", u"A", u"b", u"c", u"ａ", u"noline", u"x"}) {
        SCOPED_TRACE(toUtf8(key));
        Text fromIndex, fromText;
        EXPECT_EQ(d.get(key, fromIndex), dictGet(text, key, fromText));
        EXPECT_EQ(fromIndex, fromText);
    }
    // Before any edit, the join gives back the source text unchanged.
    EXPECT_EQ(d.join(), text);
    d.set(u"b", u"x\r\ny");
    d.set(u"new", u"{v}");
    Text expected;
    dictSet(text, u"b", u"x\r\ny", expected);
    // Text(expected) copies the first result before dictSet writes into expected, so the input and
    // the output are never the same object.
    dictSet(Text(expected), u"new", u"{v}", expected);
    EXPECT_EQ(d.join(), expected);
    DictForm empty(u"");
    empty.set(u"k", u"v");
    // On an empty dictionary, set writes only key=value, with no line end.
    EXPECT_EQ(empty.join(), u"k=v");
}

TEST(Value, CachesAgreeWithTheText) {
    Text longList;
    // Every third piece is "y、,", so the long list mixes both separators.
    for (int i = 1; i <= 300; ++i) longList += Text(i % 3 ? u"x" : u"y、") + u",";
    for (const Text& t : {Text(u"a,b、c"), longList}) {
        Value v(t);
        // Indexes step by 7 from 1 up to 413, going past the end of both texts, so out-of-range
        // answers are compared too.
        for (size_t i = 1; i < 420; i += 7) EXPECT_EQ(v.element(i), looseElementAt(t, i)) << i;
    }
    Text dict;
    for (int i = 0; i < 100; ++i)
        dict += u"key" + formatNumber(i) + u"=v" + formatNumber(i) + kCrLf;
    Value d(dict);
    Text got;
    // KEY42 finds key42, so the value's dictionary lookup is expected to ignore ASCII case.
    EXPECT_TRUE(d.dictGet(u"KEY42", got));
    EXPECT_EQ(got, u"v42");
    EXPECT_FALSE(d.dictGet(u"key100", got));
    TextView row;
    // Row 3 is "key2=v2", so rows count from 1. With 100 lines that each end in CR LF, row 101 is
    // the empty text after the last line end and row 102 is out of range.
    ASSERT_TRUE(d.row(3, row));
    EXPECT_EQ(row, u"key2=v2");
    EXPECT_TRUE(d.row(101, row));
    EXPECT_EQ(row, u"");
    EXPECT_FALSE(d.row(102, row));
}

TEST(Value, NumbersAndAppendsKeepTheText) {
    // Negative zero is expected to be written as plain 0.
    Value n = Value::fromNumber(-0.0);
    EXPECT_EQ(n.text(), u"0");
    Value big = Value::fromNumber(1e15);
    EXPECT_EQ(big.text(), formatNumber(1e15));
    Value shared(Text(u"ab"));
    // The copy is appended to, and the change must not show in the original, whether or not the
    // two share storage.
    Value owner = shared;
    owner.append(u"c");
    EXPECT_EQ(shared.text(), u"ab");
    EXPECT_EQ(owner.text(), u"abc");
    // A long text grows in its own buffer; appending itself still reads the old text.
    Value grown;
    Text expected;
    for (int i = 0; i < 3; ++i) {
        // Three pieces of 700000 units each make 2.1 million units before the self-append.
        Text piece(700000, static_cast<char16_t>(u'a' + i));
        grown.append(piece);
        expected += piece;
    }
    // The view points into the buffer that is being grown, so the result reaches 4.2 million units
    // matching expected only if the old content is still read correctly while the buffer grows.
    grown.append(grown.view());
    expected += expected;
    EXPECT_EQ(grown.size(), expected.size());
    EXPECT_TRUE(grown.view() == expected);
    EXPECT_EQ(grown.text(), expected);
}

} // namespace
} // namespace tavomi
