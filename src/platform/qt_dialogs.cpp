/*
 * Shows message, input, open-file and save-file dialogs through Qt widgets, turning the program's
 * style bits, answer codes, CR LF texts and "|"-separated filter strings into Qt's forms, and the
 * user's choice back into the program's values. Each public dialog first makes sure a QApplication
 * exists. When none can be had, it returns its cancelled or failure value without showing
 * anything. messageBox adds one button for each answer that buttonAnswers gives for the style,
 * then maps the clicked button back to its answer code. errorReport forwards to messageBox
 * unchanged.
 */
#include "platform/qt_platform.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>
#include <utility>
#include <vector>

namespace tavomi {

namespace {

QString toQt(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// Widgets need a QApplication; if someone else started a plain QCoreApplication we cannot
// show anything, and the box counts as cancelled instead of aborting the process.
bool widgetsReady() {
    ensureQtApplication();
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

// Only the style bits under the mask 0xF0 are compared, so other bits set beside the icon do not
// disturb the match; a value that matches none of the icon constants shows no icon.
QMessageBox::Icon iconOf(int style) {
    switch (style & 0xF0) {
    case kIconError:
        return QMessageBox::Critical;
    case kIconQuestion:
        return QMessageBox::Question;
    case kIconWarning:
        return QMessageBox::Warning;
    case kIconInformation:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Any answer code not listed here becomes an Ok button.
QMessageBox::StandardButton buttonOf(int answer) {
    switch (answer) {
    case kAnswerCancel:
        return QMessageBox::Cancel;
    case kAnswerAbort:
        return QMessageBox::Abort;
    case kAnswerRetry:
        return QMessageBox::Retry;
    case kAnswerIgnore:
        return QMessageBox::Ignore;
    case kAnswerYes:
        return QMessageBox::Yes;
    case kAnswerNo:
        return QMessageBox::No;
    default:
        return QMessageBox::Ok;
    }
}

// Program texts break lines with CR LF; a plain-text label wants LF.
QString withNewlines(const std::u16string& text) {
    QString result = toQt(text);
    // CR LF is replaced first so that each pair gives a single LF; a lone CR left after that
    // becomes LF too. Example: "a\r\nb\rc" becomes "a\nb\nc".
    result.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

// Windows patterns are separated by ";", Qt's by blanks, and "*.*" must also match names
// without a dot.
QString qtPattern(QString pattern) {
    QStringList parts;
    // Example: "*.txt; *.*;" gives the parts "*.txt" and " *.*", trimmed to "*.txt" and "*", which
    // are joined as "*.txt *".
    for (QString part : pattern.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        part = part.trimmed();
        if (part == QStringLiteral("*.*")) part = QStringLiteral("*");
        if (!part.isEmpty()) parts << part;
    }
    // An empty or blank pattern matches everything.
    return parts.isEmpty() ? QStringLiteral("*") : parts.join(QLatin1Char(' '));
}

// "description|pattern|description|pattern|" → "description (pattern);;description (pattern)".
// A description without its pattern shows all files.
QString qtFilter(const std::u16string& filter) {
    const QStringList items = toQt(filter).split(QLatin1Char('|'));
    QStringList entries;
    // Items are taken as description and pattern pairs. Example: "Text|*.txt|All|*.*|" splits into
    // five items; the empty fifth item has neither part and is skipped, giving "Text (*.txt);;All
    // (*)".
    for (qsizetype i = 0; i < items.size(); i += 2) {
        const QString description = items[i].trimmed();
        const QString pattern = i + 1 < items.size() ? items[i + 1] : QString();
        if (description.isEmpty() && pattern.trimmed().isEmpty()) continue;
        const QString qt = qtPattern(pattern);
        // A pattern without a description appears alone, so "|*.txt" gives "*.txt".
        entries << (description.isEmpty()
                        ? qt
                        : description + QStringLiteral(" (") + qt + QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

} // namespace

int QtDialogs::messageBox(const std::u16string& text, int style, const std::u16string& title) {
    // Without widgets the style's cancel answer is returned, as if the user had closed the box.
    if (!widgetsReady()) return cancelAnswer(style);
    QMessageBox box;
    box.setIcon(iconOf(style));
    // Plain text format keeps markup-like characters in the message from being read as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setText(withNewlines(text));
    if (!title.empty()) box.setWindowTitle(toQt(title));

    std::vector<std::pair<QPushButton*, int>> buttons;
    for (int answer : buttonAnswers(style)) {
        QPushButton* button = box.addButton(buttonOf(answer));
        buttons.emplace_back(button, answer);
        // The button whose answer equals the style's cancel answer becomes the escape button, so
        // Esc maps to that answer.
        if (answer == cancelAnswer(style)) box.setEscapeButton(button);
    }
    // buttons.front() needs buttonAnswers to give at least one answer for the style; the first
    // button becomes the default.
    box.setDefaultButton(buttons.front().first);
    box.exec();

    // If the box closed without any of the added buttons, nothing matches and the cancel answer is
    // returned.
    const QAbstractButton* clicked = box.clickedButton();
    for (const auto& [button, answer] : buttons) {
        if (button == clicked) return answer;
    }
    return cancelAnswer(style);
}

int QtDialogs::errorReport(const std::u16string& text, int style, const std::u16string& title) {
    return messageBox(text, style, title);
}

bool QtDialogs::inputBox(const std::u16string& prompt, const std::u16string& title,
                         const std::u16string& defaultText, std::u16string& answer) {
    // false means cancelled or no widgets; in both cases answer is left as it was.
    if (!widgetsReady()) return false;
    bool accepted = false;
    const QString text = QInputDialog::getText(nullptr, toQt(title), withNewlines(prompt),
                                               QLineEdit::Normal, toQt(defaultText), &accepted);
    if (!accepted) return false;
    answer = text.toStdU16String();
    return true;
}

// The path passed in, when there is one, is where the dialog starts.
int QtDialogs::openFile(const std::u16string& title, const std::u16string& filter,
                        std::u16string& path) {
    // Returns -1 when no dialog can be shown, 0 when the user cancelled (an empty name), and 1
    // with path replaced by the chosen file.
    if (!widgetsReady()) return -1;
    const QString chosen =
        QFileDialog::getOpenFileName(nullptr, toQt(title), toQt(path), qtFilter(filter));
    if (chosen.isEmpty()) return 0;
    path = chosen.toStdU16String();
    return 1;
}

int QtDialogs::saveFile(const std::u16string& title, const std::u16string& filter,
                        std::u16string& path, int& filterIndex) {
    if (!widgetsReady()) return -1;
    // The filter is split back into entries so that the position of the entry the user selected
    // can be found afterwards; the first entry starts selected.
    const QStringList filters = qtFilter(filter).split(QStringLiteral(";;"));
    QString selected = filters.value(0);
    // The overwrite prompt is on by default in QFileDialog.
    const QString chosen = QFileDialog::getSaveFileName(
        nullptr, toQt(title), toQt(path), filters.join(QStringLiteral(";;")), &selected);
    if (chosen.isEmpty()) return 0;
    path = chosen.toStdU16String();
    // indexOf gives -1 when the selected filter is not in the list, and that is clamped to 0; the
    // index counts from 0.
    filterIndex = static_cast<int>(std::max<qsizetype>(0, filters.indexOf(selected)));
    return 1;
}

} // namespace tavomi
