// The properties of the text kinds (テキスト, 文章テキスト) and the list kinds (リスト,
// 選択リスト, 入力選択リスト). Positions are the language's: UTF-16 units, a line break CR LF.
#include "core/arrays.h"
#include "core/statement.h"
#include "library/sorting_order.h"
#include "platform/dialogs.h"
#include "ui/controls.h"
#include "ui/layer.h"
#include "ui/properties.h"
#include "ui/text_positions.h"

#include <QComboBox>
#include <QListWidget>
#include <QProxyStyle>
#include <QTextBlock>
#include <algorithm>

namespace tavomi::ui {

namespace {

// The index into this table is stored as "tavomiIme". setImeState gives special meaning only to
// some of the indices.
constexpr TextView kImeNames[] = {u"普通",         u"オン",     u"オフ",
                                  u"無効",         u"ひらがな", u"カタカナ",
                                  u"半角カタカナ", u"英数字",   u"半角英数字"};
constexpr TextView kTextAlignNames[] = {u"左揃え", u"右揃え", u"中央揃え"};

// The password character of a single-line box: Qt takes it from the style.
class PasswordStyle : public QProxyStyle {
  public:
    // Set as the line edit's style and parented to it, so the line edit owns it. Every hint except
    // the password character goes to the base style.
    explicit PasswordStyle(QChar c) : character(c) {}
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* data) const override {
        if (hint == SH_LineEdit_PasswordCharacter) return character.unicode();
        return QProxyStyle::styleHint(hint, option, widget, data);
    }
    QChar character;
};

// ---- Text boxes: caret and selection in language positions

struct Selection {
    // For a text area these are language positions. For a single-line box they are the box's own
    // positions.
    int start = 0, length = 0;
};

// A single-line box with no selection reports its caret with length 0. A text area converts both
// ends through toLanguagePosition and reports their difference as the length.
Selection selectionOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        if (!e->hasSelectedText()) return {e->cursorPosition(), 0};
        return {e->selectionStart(), static_cast<int>(e->selectionLength())};
    }
    auto* t = static_cast<QPlainTextEdit*>(w);
    const QTextCursor c = t->textCursor();
    const QTextDocument& doc = *t->document();
    const int start = toLanguagePosition(doc, c.selectionStart());
    return {start, toLanguagePosition(doc, c.selectionEnd()) - start};
}

// Selects `length` units from `start` (both language positions), the caret at the end.
void select(QWidget* w, int start, int length) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        const int size = static_cast<int>(e->text().size());
        start = std::clamp(start, 0, size);
        // Negative lengths count as 0. Example: in a 5-unit text, a start of 3 with a length of 10
        // selects 2 units.
        const int end = std::clamp(start + std::max(0, length), start, size);
        e->setSelection(start, end - start);
        if (end == start) e->setCursorPosition(start);
        return;
    }
    auto* t = static_cast<QPlainTextEdit*>(w);
    const QTextDocument& doc = *t->document();
    QTextCursor c(t->document());
    const int from = toQtPosition(doc, start);
    c.setPosition(from);
    // The length is counted from the language position where the cursor actually landed, not from
    // the requested start.
    const int end = toQtPosition(doc, toLanguagePosition(doc, from) + std::max(0, length));
    // The anchor stays at from and the caret goes to end. A length of 0 leaves a bare caret.
    if (end != from) c.setPosition(end, QTextCursor::KeepAnchor);
    t->setTextCursor(c);
    t->ensureCursorVisible();
}

QTextBlock caretBlock(QPlainTextEdit* t) {
    return t->textCursor().block();
}

void replaceSelection(QWidget* w, const Text& value) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        withoutLimit(e, [&] { e->insert(QString::fromStdU16String(value)); });
        return;
    }
    auto* t = static_cast<QPlainTextEdit*>(w);
    QTextCursor c = t->textCursor();
    // toQtLines turns the language's line breaks into the text area's.
    c.insertText(toQtLines(value));
    t->setTextCursor(c);
}

// The caret to the start of line `n` (from 1); 0 and less the start, past the end the last.
void goToLine(QWidget* w, int n) {
    // A single-line box has only one line, so the caret goes to its start.
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setCursorPosition(0);
        return;
    }
    auto* t = static_cast<QPlainTextEdit*>(w);
    QTextDocument* doc = t->document();
    const int line = std::clamp(n - 1, 0, doc->blockCount() - 1);
    QTextCursor c(doc);
    c.setPosition(doc->findBlockByNumber(line).position());
    t->setTextCursor(c);
    t->ensureCursorVisible();
}

} // namespace

// The source text is looked up first, then the value. When the value is empty and emptyUsesSource
// is set, the source is used as the value. What is left is read as a number. Example: a value of
// "2" matches no name, so the result is 2.
int namedValue(const PropRequest& rq, std::span<const TextView> names, bool emptyUsesSource) {
    auto lookup = [&](TextView t) {
        for (size_t i = 0; i < names.size(); ++i)
            if (t == names[i]) return static_cast<int>(i);
        return -1;
    };
    // A name written as it stands is the name, whatever a variable of that name holds.
    if (int i = lookup(trimBlanks(rq.source)); i >= 0) return i;
    Text v = trimBlanks(rq.value);
    if (v.empty() && emptyUsesSource) v = trimBlanks(rq.source);
    if (int i = lookup(v); i >= 0) return i;
    return toInt(numericValue(v));
}

// A value outside the table is returned as its number, so it can be written back.
Text nameOfValue(int value, std::span<const TextView> names) {
    if (value >= 0 && value < static_cast<int>(names.size())) return Text(names[value]);
    return num(value);
}

// Stored on the widget and applied: the input method state by name.
void setImeState(QWidget* w, int state) {
    w->setProperty("tavomiIme", state);
    // Index 3 switches input methods off for the widget; every other index leaves them on.
    w->setAttribute(Qt::WA_InputMethodEnabled, state != 3);
    // Off and the alphanumeric states ask the input method for Latin input.
    Qt::InputMethodHints hints = w->inputMethodHints();
    hints.setFlag(Qt::ImhPreferLatin, state == 2 || state == 7 || state == 8);
    w->setInputMethodHints(hints);
}

// The switches both text boxes and lists have; true when `n` is one of them.
bool sharedInputProperty(Direction d, QWidget* w, PropRequest& rq, PropReply& rp) {
    const Text& n = rq.name;
    const bool write = d == kWrite;
    if (n == u"ＩＭＥの状態") {
        // An empty value lets the written source text serve as the state's name.
        if (write)
            setImeState(w, namedValue(rq, kImeNames, true));
        else
            rp.result = nameOfValue(w->property("tavomiIme").toInt(), kImeNames);
        return true;
    }
    if (n == u"制御操作無効") {
        if (write)
            setControlKeysOff(w, toInt(rq.number));
        else
            rp.result = num(w->property("tavomiOffKeyCtrl").toInt());
        return true;
    }
    return false;
}

// Handles single-line boxes and text areas; any other widget returns false. Names this function
// does not know also return false.
bool textBoxProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    QWidget* w = o.widget;
    auto* line = qobject_cast<QLineEdit*>(w);
    auto* area = qobject_cast<QPlainTextEdit*>(w);
    if (!line && !area) return false;
    const Text& n = rq.name;
    const bool write = d == kWrite;
    if (sharedInputProperty(d, w, rq, rp)) return true;
    if (n == u"隠し文字") {
        const Text v = rq.value;
        if (!write) {
            rp.result = w->property("tavomiPassword").toString().toStdU16String();
            return true;
        }
        // Only the first UTF-16 unit of the value is kept. An empty value clears the password
        // character.
        const QString ch = v.empty() ? QString() : QString(QChar(v[0]));
        w->setProperty("tavomiPassword", ch);
        // The character is stored on text areas too, but only a single-line box applies it.
        if (!line) return true;
        if (ch.isEmpty()) {
            // Emptying the character turns the echo back to normal; the style set earlier stays.
            line->setEchoMode(QLineEdit::Normal);
            return true;
        }
        auto* style = new PasswordStyle(ch.at(0));
        style->setParent(line);
        const QStyle* old = line->style();
        line->setStyle(style);
        // The old style is deleted only when it is a PasswordStyle set here. A style the box had
        // from elsewhere is left alone.
        if (dynamic_cast<const PasswordStyle*>(old)) delete old;
        line->setEchoMode(QLineEdit::Password);
        return true;
    }
    if (n == u"文字数") {
        if (write)
            rp.refused = true;
        else
            rp.result = num(line ? line->text().size() : languageLength(*area->document()));
        return true;
    }
    if (n == u"選択" || n == u"選択内容") {
        if (write)
            replaceSelection(w, rq.value);
        else
            rp.result = line ? line->selectedText().toStdU16String()
                             : fromQtLines(area->textCursor().selectedText());
        return true;
    }
    if (n == u"選択スタート" || n == u"選択開始") {
        // Writing the start collapses the selection to a caret there.
        if (write)
            select(w, toInt(rq.number), 0);
        else
            rp.result = num(selectionOf(w).start);
        return true;
    }
    if (n == u"選択長さ" || n == u"選択文字数") {
        // Writing the length keeps the present start.
        if (write)
            select(w, selectionOf(w).start, toInt(rq.number));
        else
            rp.result = num(selectionOf(w).length);
        return true;
    }
    if (n == u"行内容") {
        if (write)
            rp.refused = true;
        else
            rp.result =
                line ? line->text().toStdU16String() : caretBlock(area).text().toStdU16String();
        return true;
    }
    if (n == u"変更済み") {
        if (!write)
            rp.result = flag(line ? line->isModified() : area->document()->isModified());
        else if (line)
            line->setModified(rq.number != 0);
        else
            area->document()->setModified(rq.number != 0);
        return true;
    }
    if (n == u"行数") {
        if (write)
            rp.refused = true;
        else
            rp.result = num(line ? 1 : area->document()->blockCount());
        return true;
    }
    if (n == u"先頭行") {
        if (write)
            rp.refused = true;
        else
            rp.result = num(line ? 1 : area->cursorForPosition(QPoint(0, 0)).blockNumber() + 1);
        return true;
    }
    if (n == u"カーソル座標") {
        if (write) {
            rp.refused = true;
        } else {
            // The caret rectangle comes from the input-method query, in the widget's own
            // coordinates.
            const QRect r = w->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            rp.result = num(r.x()) + u"," + num(r.y());
        }
        return true;
    }
    if (n == u"カーソル位置") {
        if (write) {
            rp.refused = true;
        } else if (line) {
            // Reported as "line,column", both counted from 1.
            rp.result = u"1," + num(line->cursorPosition() + 1);
        } else {
            const QTextCursor cursor = area->textCursor();
            // The column is the caret's position within its block plus 1.
            rp.result = num(cursor.blockNumber() + 1) + u"," + num(cursor.positionInBlock() + 1);
        }
        return true;
    }
    if (n == u"行番号") {
        if (write)
            goToLine(w, toInt(rq.number));
        else
            rp.result = num(line ? 1 : area->textCursor().blockNumber() + 1);
        return true;
    }
    if (n == u"制限文字数") {
        if (write)
            setUserLengthLimit(w, toInt(rq.number));
        else
            rp.result = num(userLengthLimit(w));
        return true;
    }
    if (n == u"入力ロック") {
        if (!write)
            rp.result = flag(line ? line->isReadOnly() : area->isReadOnly());
        else if (line)
            line->setReadOnly(rq.number != 0);
        else
            area->setReadOnly(rq.number != 0);
        return true;
    }
    if (n == u"折り返し") {
        if (!write) {
            rp.result = flag(area && area->lineWrapMode() != QPlainTextEdit::NoWrap);
            return true;
        }
        if (!area) return true;
        area->setLineWrapMode(rq.number == 1 ? QPlainTextEdit::WidgetWidth
                                             : QPlainTextEdit::NoWrap);
        // Changing the wrap mode puts the caret at the start.
        select(w, 0, 0);
        return true;
    }
    if (n == u"メニュー表示") {
        if (write) {
            const auto policy = rq.number != 0 ? Qt::DefaultContextMenu : Qt::NoContextMenu;
            w->setContextMenuPolicy(policy);
            // A text area's viewport gets the same policy as the widget itself.
            if (area) area->viewport()->setContextMenuPolicy(policy);
        } else {
            rp.result = flag(w->contextMenuPolicy() != Qt::NoContextMenu);
        }
        return true;
    }
    if (n == u"文字位置") {
        if (!write) {
            const Qt::Alignment a =
                line ? line->alignment() : area->document()->defaultTextOption().alignment();
            // The right bit is tested before the centre bit, matching labelAlignment.
            rp.result = Text(kTextAlignNames[a & Qt::AlignRight     ? 1
                                             : a & Qt::AlignHCenter ? 2
                                                                    : 0]);
            return true;
        }
        const int v = namedValue(rq, kTextAlignNames, false);
        // Any value other than 1 or 2 gives left alignment.
        const Qt::Alignment a = v == 1 ? Qt::AlignRight : v == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
        if (line) {
            line->setAlignment(a | Qt::AlignVCenter);
        } else {
            QTextOption option = area->document()->defaultTextOption();
            option.setAlignment(a);
            area->document()->setDefaultTextOption(option);
        }
        return true;
    }
    (void)c;
    return false;
}

} // namespace tavomi::ui
