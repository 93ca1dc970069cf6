#include "ui/text_positions.h"

#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>

namespace tavomi::ui {

namespace {

bool isBreak(QChar c) {
    return c == u'\n' || c == QChar::ParagraphSeparator;
}

// Where block `n` begins in language units: its Qt position plus one unit for each break
// before it.
int languageStart(const QTextDocument& doc, int n) {
    return doc.findBlockByNumber(n).position() + n;
}

} // namespace

int languageLength(const QTextDocument& doc) {
    return doc.characterCount() - 1 + doc.blockCount() - 1;
}

int toLanguagePosition(const QTextDocument& doc, int qtPosition) {
    const int p = std::clamp(qtPosition, 0, doc.characterCount() - 1);
    return p + doc.findBlock(p).blockNumber();
}

int toQtPosition(const QTextDocument& doc, int languagePosition) {
    const int p = std::clamp(languagePosition, 0, languageLength(doc));
    // The last block that begins at or before p.
    int low = 0, high = doc.blockCount() - 1;
    while (low < high) {
        const int mid = low + (high - low + 1) / 2;
        if (languageStart(doc, mid) <= p)
            low = mid;
        else
            high = mid - 1;
    }
    const QTextBlock block = doc.findBlockByNumber(low);
    const int offset = p - languageStart(doc, low);
    const int length = block.length() - 1; // without its break
    // Between CR and LF: after the break, where the next block begins.
    return block.position() + std::min(offset, length + 1);
}

int languageLength(const QString& qtText) {
    return static_cast<int>(qtText.size() + std::count_if(qtText.begin(), qtText.end(), isBreak));
}

QString toQtLines(TextView text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u'\r') {
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            out += u'\n';
        } else {
            out += QChar(c);
        }
    }
    return out;
}

Text fromQtLines(const QString& text) {
    Text out;
    out.reserve(static_cast<size_t>(text.size()));
    for (QChar c : text) {
        if (isBreak(c))
            out += u"\r\n";
        else
            out += c.unicode();
    }
    return out;
}

} // namespace tavomi::ui
