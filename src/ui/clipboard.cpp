// The clipboard and the text controls' edit commands, the keyboard, the screen, the mouse
// pointer and the installed fonts.
#include "core/arrays.h"
#include "core/statement.h"
#include "library/common.h"
#include "library/fileops.h"
#include "platform/qt_platform.h"
#include "ui/keys.h"
#include "ui/layer.h"
#include "ui/window_layer.h"

#include <QClipboard>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>

namespace tavomi::ui {

namespace {

// The clipboard, the screen and the fonts are the application's: Qt starts for them, without
// a window.
QClipboard* clipboard() {
    ensureQtApplication();
    return QGuiApplication::clipboard();
}

// Line breaks on the clipboard are LF, as other programs here expect them.
QString clipboardForm(const Text& text) {
    Text out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') continue;
        out += text[i];
    }
    return QString::fromStdU16String(out);
}

// Texts of the language break lines with CR LF; a lone LF from another program becomes one.
Text programForm(const QString& clip) {
    const std::u16string text = clip.toStdU16String();
    Text out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\n' && (i == 0 || text[i - 1] != u'\r')) out += u'\r';
        out += text[i];
    }
    return out;
}

// The edit requests a text control answers; false for any other widget.
enum class Edit { Copy, Cut, Paste, SelectAll };
bool editText(QWidget* w, Edit e) {
    auto apply = [e](auto* t) {
        switch (e) {
        case Edit::Copy:
            t->copy();
            break;
        case Edit::Cut:
            t->cut();
            break;
        case Edit::Paste:
            t->paste();
            break;
        case Edit::SelectAll:
            t->selectAll();
            break;
        }
        return true;
    };
    if (auto* t = qobject_cast<QLineEdit*>(w)) return apply(t);
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return apply(t);
    if (auto* t = qobject_cast<QTextEdit*>(w)) return apply(t);
    return false;
}

// A text that may name an object: a quoted or computed text names none, and no window is
// started for one.
UiObject* objectNamed(Interp& in, TextView text) {
    const Text t = trimBlanks(Text(text));
    if (t.empty()) return nullptr;
    UiState* st = existingUiState(in);
    if (!st) {
        if (!mightNameObject(t)) return nullptr;
        st = &uiState(in);
    }
    return resolveReference(in, *st, t, true, nullptr);
}

void editObject(Interp& in, TextView text, Edit e) {
    UiObject* o = objectNamed(in, text);
    if (!o) return;
    if (!o->widget || !editText(o->widget, e))
        in.raiseError(106, kIconInformation, trimBlanks(Text(text)));
}

void cmdCopy(Interp& in, Statement& st) {
    if (!st.target.empty()) {
        copyFilesCommand(in, st);
        return;
    }
    if (UiObject* o = objectNamed(in, st.object)) {
        if (!o->widget || !editText(o->widget, Edit::Copy))
            in.raiseError(106, kIconInformation, trimBlanks(st.object));
        return;
    }
    const Text text = in.evaluate(st.object);
    QClipboard* clip = clipboard();
    clip->clear();
    clip->setText(clipboardForm(text));
}

void cmdCut(Interp& in, Statement& st) {
    editObject(in, st.object, Edit::Cut);
}

void cmdPaste(Interp& in, Statement& st) {
    editObject(in, st.target.empty() ? st.object : st.target, Edit::Paste);
}

void cmdSelectAll(Interp& in, Statement& st) {
    editObject(in, st.object, Edit::SelectAll);
}

Text fnClipboard(Interp&, const Text&) {
    return programForm(clipboard()->text());
}

QSize screenSize() {
    ensureQtApplication();
    const QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->size() : QSize();
}

Text fnScreenWidth(Interp&, const Text&) {
    return formatNumber(screenSize().width());
}

Text fnScreenHeight(Interp&, const Text&) {
    return formatNumber(screenSize().height());
}

Text fnCursorX(Interp&, const Text&) {
    ensureQtApplication();
    return formatNumber(QCursor::pos().x());
}

Text fnCursorY(Interp&, const Text&) {
    ensureQtApplication();
    return formatNumber(QCursor::pos().y());
}

// The pointer number the current window was given (0, the default, when none).
Text fnPointer(Interp& in, const Text&) {
    UiState* st = existingUiState(in);
    const UiObject* w = st ? st->find(in.currentWindow) : nullptr;
    if (!w) return u"0";
    return w->cursor == 99 ? w->cursorFile : formatNumber(w->cursor);
}

// Vertical-writing variants begin with "@" where they exist; they are left out.
Text fnFonts(Interp&, const Text&) {
    ensureQtApplication();
    std::vector<Text> names;
    for (const QString& f : QFontDatabase::families())
        if (!f.startsWith(u'@')) names.push_back(escapeElement(f.toStdU16String()));
    return joinText(names, u",");
}

// Whether a key is held now: on the X server's key map when there is one, else among the keys
// the program's windows saw go down.
bool keyHeld(UiState& st, int vk) {
    if (!st.keyboardLooked) {
        st.keyboardLooked = true;
        st.keyboard = makeX11KeyboardState();
    }
    if (st.keyboard) return st.keyboard->isDown(vk);
    return st.keysDown.count(vk) > 0;
}

Text fnKeyState(Interp& in, const Text& args) {
    std::vector<Text> pieces = argPieces(args);
    const Text key = pieces.empty() ? Text() : in.evaluate(pieces[0]);
    const int mods = pieces.size() > 1 ? keyStateModifiers(pieces[1]) : 0;
    const int vk = keyStateCode(key);
    if (!vk) return u"0";
    UiState& st = uiState(in);
    if (!keyHeld(st, vk)) return u"0";
    constexpr std::pair<int, int> kModifierKeys[] = {
        {kShiftBit, 16}, {kControlBit, 17}, {kAltBit, 18}};
    for (const auto& [bit, code] : kModifierKeys)
        if ((mods & bit) && !keyHeld(st, code)) return u"0";
    return u"1";
}

constexpr CommandBinding kCommands[] = {
    {u"コピー", cmdCopy, nullptr, 0},
    {u"切り取", cmdCut, nullptr, 0},
    {u"貼り付", cmdPaste, nullptr, 0},
    {u"すべて選択", cmdSelectAll, nullptr, 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"貼り付け", fnClipboard, nullptr, 0},       {u"画面の幅", fnScreenWidth, nullptr, 0},
    {u"画面の高さ", fnScreenHeight, nullptr, 0},  {u"画面のマウスの横", fnCursorX, nullptr, 0},
    {u"画面のマウスの縦", fnCursorY, nullptr, 0}, {u"マウスカーソル", fnPointer, nullptr, 0},
    {u"フォント一覧", fnFonts, nullptr, 0},       {u"キー状態", fnKeyState, nullptr, 1},
};

} // namespace

void bindClipboardFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
}

} // namespace tavomi::ui
