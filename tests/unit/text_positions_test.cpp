// Language positions (a line break counts CR LF) against Qt's document positions.
#include "ui/text_positions.h"

#include <gtest/gtest.h>

#include <QTextDocument>

namespace tavomi::ui {
namespace {

struct PositionCase {
    const char16_t* text; // as the language writes it
    int language;         // a language position
    int qt;               // the Qt position it maps to
    int back;             // that Qt position as a language position again
};

// "ab\r\ncd": a0 b1 CR2 LF3 c4 d5 end6; Qt: a0 b1 break2 c3 d4 end5.
const PositionCase kCases[] = {
    {u"ab\r\ncd", 0, 0, 0},  {u"ab\r\ncd", 2, 2, 2}, {u"ab\r\ncd", 3, 3, 4}, // between CR and LF
    {u"ab\r\ncd", 4, 3, 4},  {u"ab\r\ncd", 6, 5, 6}, {u"ab\r\ncd", 99, 5, 6},
    {u"ab\r\ncd", -5, 0, 0}, {u"\r\n\r\n", 2, 1, 2}, {u"\r\n\r\n", 3, 2, 4},
    {u"\r\n\r\n", 4, 2, 4},  {u"", 3, 0, 0},         {u"a\rb\nc", 4, 3, 4}, // lone breaks
    {u"x😀\r\ny", 5, 4, 5},
};

TEST(TextPositions, LanguageAndQtPositionsMapBothWays) {
    for (const auto& c : kCases) {
        QTextDocument doc;
        doc.setPlainText(toQtLines(c.text));
        const std::string id =
            QString::fromStdU16String(c.text).toStdString() + " @" + std::to_string(c.language);
        EXPECT_EQ(toQtPosition(doc, c.language), c.qt) << id;
        EXPECT_EQ(toLanguagePosition(doc, c.qt), c.back) << id;
    }
}

TEST(TextPositions, LengthsCountEveryBreakTwice) {
    QTextDocument doc;
    doc.setPlainText(toQtLines(u"a\r\nb\rc\nd"));
    EXPECT_EQ(languageLength(doc), 10);
    EXPECT_EQ(languageLength(QStringLiteral("a\nb") + QChar(QChar::ParagraphSeparator) + u'c'), 7);
    EXPECT_EQ(fromQtLines(doc.toPlainText()), u"a\r\nb\r\nc\r\nd");
}

} // namespace
} // namespace tavomi::ui
