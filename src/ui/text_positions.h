// Text positions of the language in a multi-line text box. The language counts UTF-16 units
// with every line break as the two units CR LF; Qt's document counts a break as one. The
// conversions use the document's blocks, so they cost the same on long texts as on short ones.
#pragma once

#include "core/text.h"

#include <QString>

class QTextDocument;

namespace tavomi::ui {

// Length of the document's text in language units.
int languageLength(const QTextDocument& doc);
// A Qt position as a language position.
int toLanguagePosition(const QTextDocument& doc, int qtPosition);
// A language position (clamped to the text) as a Qt position; a position between the CR and
// the LF of a break is after the break.
int toQtPosition(const QTextDocument& doc, int languagePosition);
// Length in language units of a text as Qt holds it (breaks "\n" or U+2029 counted twice).
int languageLength(const QString& qtText);

// A text of the language as a text box holds it: CR LF, lone CR and lone LF become one "\n".
QString toQtLines(TextView text);
// A text from a text box (breaks "\n" or the paragraph separator U+2029) with CR LF breaks.
Text fromQtLines(const QString& text);

} // namespace tavomi::ui
