/*
 * Tests the text codecs and lookups of comma lists and line-based key=value dictionaries: escapes
 * that keep separators, line breaks and braces out of a stored element, the narrower escapes of
 * dictionary values, finding and rewriting a key's line, and reading or replacing a numbered
 * element. Each codec table runs both directions, so a case that encodes right but does not decode
 * back still fails. Dictionaries nest by storing a whole escaped dictionary as one value.
 */
#include "core/arrays.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

TEST(ElementEscapes, EscapeSeparatorsAndBraces) {
    struct Case {
        const char16_t* element;
        const char16_t* stored;
    };
    const Case cases[] = {
        {u"abc", u"abc"},
        {u"a,b", u"a{**}b"},
        {u"1,000", u"1{**}000"},
        {u"a，b", u"a{*/}b"},
        {u"a、b", u"a{//}b"},
        {u"a\r\nb", u"a{*n}b"},
        {u"{x}", u"{[}x{]}"},
        // The braces an escape inserts are not escaped again.
        {u"{,}", u"{[}{**}{]}"},
        {u"{**}", u"{[}**{]}"},
        {u"-1.5", u"-1.5"},
    };
    // "{**}" as input only has its braces escaped, so text that looks like a code survives as
    // data.
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.element));
        EXPECT_EQ(escapeElement(c.element), c.stored);
        // Decoding must give the element back exactly, so the mapping is one-to-one on these
        // cases.
        EXPECT_EQ(unescapeElement(c.stored), c.element);
    }
}

TEST(ElementEscapes, UnescapeRestoresEveryCode) {
    // Each code decodes on its own: "{]}{[}" becomes "}{" and does not form a new code.
    EXPECT_EQ(unescapeElement(u"{//}{**}{*/}{*n}{]}{[}"), u"、,，\r\n}{");
    // A brace text that is no code is kept verbatim.
    EXPECT_EQ(unescapeElement(u"{x}"), u"{x}");
    // Texts that an element may hold literally survive the round trip.
    for (const char16_t* t : {u"{[}", u"{*n}", u"a{//}b", u"}{", u"{"}) {
        SCOPED_TRACE(toUtf8(t));
        EXPECT_EQ(unescapeElement(escapeElement(t)), t);
    }
}

// Dictionary values use the same codes for CRLF and braces, but commas and 、 pass through
// unchanged.
TEST(DictValueCodes, EncodeOnlyBracesAndLineBreaks) {
    struct Case {
        const char16_t* value;
        const char16_t* stored;
    };
    const Case cases[] = {
        {u"abc", u"abc"},       {u"a\r\nb", u"a{*n}b"},         {u"{x}", u"{[}x{]}"},
        {u"a,b、c", u"a,b、c"}, {u"k=1\r\nj=2", u"k=1{*n}j=2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.value));
        EXPECT_EQ(encodeDictValue(c.value), c.stored);
        EXPECT_EQ(decodeDictValue(c.stored), c.value);
    }
    // Element codes are no dictionary codes.
    EXPECT_EQ(decodeDictValue(u"{**}{//}"), u"{**}{//}");
}

// The key must equal the whole text before a line's first "=" ("ab" does not match "a", "x=a=1"
// has key "x"), "Key" matches "KEY", the first matching line wins, and its value is decoded.
TEST(DictGet, FindsTheFirstLineBeginningWithTheKey) {
    struct Case {
        const char16_t* dict;
        const char16_t* key;
        bool found;
        const char16_t* value;
    };
    const Case cases[] = {
        {u"キー=5", u"キー", true, u"5"},  {u"a=1\r\nb=2", u"b", true, u"2"},
        {u"Key=1", u"KEY", true, u"1"},    {u"ab=1\r\na=2", u"a", true, u"2"},
        {u"a=1\r\na=2", u"a", true, u"1"}, {u"x=a=1", u"a", false, u""},
        {u"a=1", u"無い", false, u""},     {u"k=", u"k", true, u""},
        {u"", u"k", false, u""},           {u"k=x{*n}y{[}", u"k", true, u"x\r\ny{"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.dict) + " / " + toUtf8(c.key));
        // value starts as "old" so the cases show that a miss clears it to empty.
        Text value = u"old";
        EXPECT_EQ(dictGet(c.dict, c.key, value), c.found);
        EXPECT_EQ(value, c.value);
    }
}

TEST(DictSet, AddsOrReplacesTheKeysLine) {
    struct Case {
        const char16_t* dict;
        const char16_t* key;
        const char16_t* value;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"", u"キー", u"5", u"キー=5"},
        {u"a=1", u"b", u"2", u"a=1\r\nb=2"},
        // The line is rewritten in place with the key spelt as given now.
        {u"Key=1\r\nb=2", u"KEY", u"2", u"KEY=2\r\nb=2"},
        {u"a=1\r\nb=2\r\nc=3", u"b", u"x", u"a=1\r\nb=x\r\nc=3"},
        {u"k=1", u"k", u"x\r\ny", u"k=x{*n}y"},
        {u"k=1", u"k", u"{}", u"k={[}{]}"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.dict) + " / " + toUtf8(c.key));
        Text out;
        // The value is escaped as a dictionary value before it is written, so "x\r\ny" still takes
        // one line.
        EXPECT_TRUE(dictSet(c.dict, c.key, c.value, out));
        EXPECT_EQ(out, c.expected);
    }
}

TEST(DictSet, RefusesAnEmptyKey) {
    Text out = u"old";
    // A refused empty key still clears out, so the old text cannot pass for a result.
    EXPECT_FALSE(dictSet(u"a=1", u"", u"x", out));
    EXPECT_EQ(out, u"");
}

TEST(Dictionaries, NestInsideAValue) {
    Text first, inner, outer, value;
    ASSERT_TRUE(dictSet(u"", u"a", u"1", first));
    ASSERT_TRUE(dictSet(first, u"b", u"2", inner));
    ASSERT_TRUE(dictSet(u"x=0", u"sub", inner, outer));
    // The inner dictionary's CRLF became {*n}, so it fills one line of the outer one and dictGet
    // restores it for a second lookup.
    EXPECT_EQ(outer, u"x=0\r\nsub=a=1{*n}b=2");
    ASSERT_TRUE(dictGet(outer, u"sub", value));
    EXPECT_EQ(value, u"a=1\r\nb=2");
    Text leaf;
    ASSERT_TRUE(dictGet(value, u"b", leaf));
    EXPECT_EQ(leaf, u"2");
}

// Indexes count from 1, and an index past the end or an empty slot gives empty text; only the
// half-width comma separates, so 、 and ， lists go through normaliseCommas first.
TEST(Elements, ReadByIndex) {
    struct Case {
        const char16_t* list;
        long index;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a,b,c", 1, u"a"},
        {u"a,b,c", 2, u"b"},
        {u"a,b,c", 3, u"c"},
        {u"a,b,c", 4, u""},
        {u"a,,c", 2, u""},
        {u"a", 1, u"a"},
        {u"", 1, u""},
        {u"a,b,c", 5, u""},
        // Commas are plain characters: quotes protect nothing.
        {u"「x,y」,z", 2, u"y」"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.list) + " #" + std::to_string(c.index));
        EXPECT_EQ(elementAt(c.list, c.index), c.expected);
    }
    EXPECT_EQ(normaliseCommas(u"a、b，c"), u"a,b,c");
    EXPECT_EQ(elementAt(normaliseCommas(u"a、b，c"), 3), u"c");
}

TEST(Elements, ReplaceByIndex) {
    struct Case {
        const char16_t* list;
        long index;
        const char16_t* value;
        const char16_t* expected;
    };
    // Past the end, empty elements pad the list ("a", 3 gives "a,,z"); the value goes in
    // unescaped, and index 0 replaces the whole list.
    const Case cases[] = {
        {u"a,b,c", 2, u"x", u"a,x,c"},   {u"a,b,c", 1, u"x", u"x,b,c"},
        {u"a,b,c", 3, u"x", u"a,b,x"},   {u"a", 3, u"z", u"a,,z"},
        {u"", 2, u"z", u",z"},           {u"a,b", 1, u"x{**}y", u"x{**}y,b"},
        {u"a,b", 0, u"whole", u"whole"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(toUtf8(c.list) + " #" + std::to_string(c.index));
        EXPECT_EQ(replaceElement(c.list, c.index, c.value), c.expected);
    }
}

} // namespace
} // namespace tavomi
