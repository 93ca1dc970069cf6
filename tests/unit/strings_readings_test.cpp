#include "platform/readings.h"

#include "core/text.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

Text repeated(TextView piece, size_t times) {
    Text out;
    for (size_t i = 0; i < times; ++i) out.append(piece);
    return out;
}

// The readings come from the MeCab dictionary that the dependency script installs.
TEST(Readings, ReadKanjiAndKeepEverythingElse) {
    ASSERT_TRUE(readingsAvailable());
    struct Case {
        Text text;
        Text reading;
    };
    const Case cases[] = {
        {u"漢字", u"カンジ"},
        {u"", u""},
        // Blanks, line breaks and NUL stand where they were; unknown words keep their surface.
        {u"東京 大阪\r\n京都\n", u"トウキョウ オオサカ\r\nキョウト\n"},
        {u"ABC　123", u"ABC　123"},
        {Text(u"漢字\0漢字", 5), Text(u"カンジ\0カンジ", 7)},
        // Long lines are read in pieces (a word's length is counted in 16 bits there).
        {repeated(u"漢字、", 3000), repeated(u"カンジ、", 3000)},
        {repeated(u"a", 70000), repeated(u"a", 70000)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(toUtf8(c.text.substr(0, 20)));
        Text reading;
        ASSERT_TRUE(readingOf(c.text, reading));
        EXPECT_EQ(reading, c.reading);
    }
}

} // namespace
} // namespace tavomi
