// Commands, functions and settings of windows and controls: using, closing, hiding, focus,
// stacking, changing properties, deleting, clearing, the topic object, adding items, the
// container, and the event state that handlers read and write.
#include "core/arrays.h"
#include "core/brackets.h"
#include "core/statement.h"
#include "library/common.h"
#include "library/strings_convert.h"
#include "platform/dialogs.h"
#include "ui/drawing.h"
#include "ui/keys.h"
#include "ui/layer.h"
#include "ui/properties.h"
#include "ui/widgets.h"
#include "ui/window_layer.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <cmath>

namespace tavomi::ui {

namespace {

UiObject* resolveObject(Interp& in, TextView text, bool silent) {
    return resolveReference(in, uiState(in), text, silent, nullptr);
}

// When the name already resolves (silently), nothing happens; otherwise the として argument, if any,
// is evaluated and passed as the alias of the created object.
void cmdUse(Interp& in, Statement& st) {
    UiState& s = uiState(in);
    if (resolveReference(in, s, st.object, true, nullptr)) return;
    Text alias = particleArg(st, u"として");
    if (!alias.empty()) alias = in.evaluate(alias);
    createFromText(in, s, st.object, alias, false);
}

// With no object named, the target is the active KEXWindow, or the current window when none is
// active.
void cmdClose(Interp& in, Statement& st) {
    UiState& s = uiState(in);
    UiObject* o = nullptr;
    if (!trimBlanks(st.object).empty()) {
        o = resolveReference(in, s, st.object, false, nullptr);
    } else {
        auto* active = qobject_cast<KEXWindow*>(QApplication::activeWindow());
        o = active ? s.find(active->id()) : s.find(in.currentWindow);
    }
    if (!o) return;
    // A window is asked to close through its widget, so its close handling runs; any other object
    // is deleted outright.
    if (o->win) {
        if (o->widget) o->widget->close();
    } else {
        deleteObject(in, s, *o);
    }
    // Delivers pending events so that close and delete effects happen before the next statement.
    in.deliverEvents();
}

void cmdKeepOpen(Interp& in, Statement&) {
    // Sets the flag and reads no arguments.
    uiState(in).closeRefused = true;
}

void cmdHide(Interp& in, Statement& st) {
    // An empty object means the turtle is hidden, not a control.
    if (trimBlanks(st.object).empty()) {
        hideTurtle(in);
        return;
    }
    UiObject* o = resolveObject(in, st.object, true);
    if (o && o->widget) o->widget->hide();
}

void cmdFocus(Interp& in, Statement& st) {
    // The target argument wins over the object when both are given.
    UiObject* o = resolveObject(in, st.target.empty() ? st.object : st.target, false);
    if (!o || !o->widget) return;
    // A window is also activated, because setFocus alone does not bring a top-level window
    // forward.
    if (o->win) {
        o->widget->activateWindow();
        o->widget->setFocus();
    } else {
        o->widget->setFocus();
    }
}

void cmdToFront(Interp& in, Statement& st) {
    UiObject* o = resolveObject(in, st.object, true);
    if (!o || !o->widget) return;
    o->widget->raise();
    if (o->win) o->widget->activateWindow();
}

void cmdToBack(Interp& in, Statement& st) {
    UiObject* o = resolveObject(in, st.object, true);
    if (o && o->widget) o->widget->lower();
}

void cmdTopmost(Interp& in, Statement& st) {
    const Text how = trimBlanks(st.target);
    // Only these two words are accepted; anything else leaves the window as it is. The stay-on-top
    // hint is set only for 常 and cleared for 常に手前.
    if (how != u"常" && how != u"常に手前") return;
    UiObject* o = resolveObject(in, st.object, false);
    if (!o || !o->win || !o->widget) return;
    QWidget* w = o->widget;
    const bool shown = w->isVisible();
    // Changing a window flag re-creates the native window, which hides it, so the geometry is
    // saved here and the window is shown again afterwards when it was visible before.
    const QRect g = w->geometry();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, how == u"常");
    w->setGeometry(g);
    if (shown) w->show();
}

void cmdChange(Interp& in, Statement& st) {
    writeObjectProperty(in, uiState(in), st.object, st.target);
}

int itemNumber(Interp& in, const Text& position) {
    Text p = trimBlanks(position);
    // A trailing 番目 is dropped, so "3番目" and "3" give the same number. The result is used directly
    // as a Qt row index: 1 means the second row.
    if (endsWith(p, u"番目")) p = p.substr(0, p.size() - 2);
    // An empty position gives 0, the first row.
    if (p.empty()) return 0;
    Text v = in.evaluate(p);
    // A numeric value is used as it is; otherwise leadingNumber reads it after toNarrowForms.
    const double n = isNumeric(v) ? numericValue(v) : leadingNumber(toNarrowForms(v));
    // Far outside any list: clamped, never converted out of range.
    return static_cast<int>(std::clamp(n, -1.0, 2147483647.0));
}

// Deleting characters of a variable: 左/右 from the ends, or from a position.
void deleteFromVariable(Interp& in, Statement& st) {
    // a[0] is the count before だけ; a[1] is what comes before から: 左, 右 or a 1-based position.
    const auto& a = splitCached(st, {u"だけ", u"から"});
    Text name = trimBlanks(st.object);
    Variable* v = in.findVariable(name);
    // An unknown variable raises an error with its name, and nothing changes.
    if (!v) {
        in.raiseError(25, kIconInformation, name);
        return;
    }
    Text value = v->text();
    Text countText = in.evaluate(a[0]);
    double c =
        isNumeric(countText) ? numericValue(countText) : leadingNumber(toNarrowForms(countText));
    // The count is cut to the text's length and to 0 when negative, so the erase calls of 左 and 右
    // never go out of range. Example: "abcdef" with count 9 from 右 leaves "".
    size_t count = c > 0 ? static_cast<size_t>(std::min<double>(c, double(value.size()))) : 0;
    const Text from = trimBlanks(a[1]);
    if (from == u"左") {
        value.erase(0, count);
    } else if (from == u"右") {
        value.erase(value.size() - count);
    } else {
        Text pt = in.evaluate(from);
        double p = isNumeric(pt) ? numericValue(pt) : leadingNumber(toNarrowForms(pt));
        // Only the positions p … p+count−1 that exist go.
        const double first = std::max(std::trunc(p), 1.0);
        // Example: "abcdef", count 2 from position 3: first 3, last 4, erase(2, 2) leaves "abef".
        // Position 0 with count 3: first 1, last 2, so only two characters go.
        const double last = std::min(std::trunc(p) + std::trunc(c) - 1, double(value.size()));
        if (last >= first)
            value.erase(static_cast<size_t>(first) - 1, static_cast<size_t>(last - first) + 1);
    }
    // The variable is written back even when nothing was erased.
    in.setVariable(name, value);
}

// Qt moves the selection to a neighbour of a removed selected item; the program asked for no
// new selection, so none remains.
// The folder and drive lists show what is on disk: the program adds, removes and clears none of
// their entries.
bool diskList(const UiObject& o) {
    // A list of either kind is treated here as neither a list nor a combo box.
    return o.kind == Kind::FolderList || o.kind == Kind::DriveList;
}

void removeListItem(QListWidget* list, int n) {
    // Selection is read before takeItem, because the item no longer belongs to the list
    // afterwards. takeItem gives ownership back, so the item is deleted here.
    const bool selected = list->item(n)->isSelected();
    delete list->takeItem(n);
    if (!selected) return;
    list->setCurrentItem(nullptr);
    list->clearSelection();
}

void removeComboItem(QComboBox* combo, int n) {
    // The text is taken before removal, because removing the current item changes currentText.
    const bool selected = combo->currentIndex() == n;
    const QString typed = combo->currentText();
    combo->removeItem(n);
    if (!selected) return;
    combo->setCurrentIndex(-1);
    if (combo->isEditable()) combo->setEditText(typed); // what is typed stays
}

void cmdDelete(Interp& in, Statement& st) {
    UiState& s = uiState(in);
    // The tray name is handled before any object lookup.
    if (isTrayName(st.object)) {
        removeTrayIcon(in, s);
        return;
    }
    UiObject* o = nullptr;
    Text objectText, rest;
    // splitPropertyPath splits the object text into the object and the remainder after it, which
    // here is an item position.
    splitPropertyPath(in, s, st.object, o, objectText, rest);
    // With no object, the statement deletes characters of a variable instead.
    if (!o) {
        deleteFromVariable(in, st);
        return;
    }
    // With nothing after the object, the whole object is deleted.
    if (rest.empty()) {
        deleteObject(in, s, *o);
        return;
    }
    QWidget* w = o->widget;
    auto* list = diskList(*o) ? nullptr : qobject_cast<QListWidget*>(w);
    auto* combo = diskList(*o) ? nullptr : qobject_cast<QComboBox*>(w);
    if (list || combo) {
        // A position outside the rows is ignored without an error.
        const int n = itemNumber(in, rest);
        if (n >= 0 && n < (list ? list->count() : combo->count())) {
            // The removal happens while a QuietChanges on s is alive.
            QuietChanges quiet(s);
            if (list)
                removeListItem(list, n);
            else
                removeComboItem(combo, n);
        }
    } else {
        // Disk lists and widgets that hold no items raise an error that names the object.
        in.raiseError(106, kIconInformation, objectText);
    }
}

void cmdClear(Interp& in, Statement& st) {
    // a[0] is the text before で, used only as the seed of 乱数.
    const auto& a = splitCached(st, {u"で"});
    const Text what = trimBlanks(st.object);
    if (what.empty()) {
        clearDrawingSurface(in);
        return;
    }
    if (what == u"乱数") {
        Text seed = trimBlanks(a[0]);
        // The seed is trimmed but not evaluated, so only a literal number counts; any other text
        // seeds with 0.
        in.rng.seed(static_cast<uint64_t>(isNumeric(seed) ? numericValue(seed) : 0));
        return;
    }
    if (what == u"エラー") {
        in.error.message.clear();
        in.error.number = 0;
        in.error.file.clear();
        in.error.line = 0;
        return;
    }
    UiState& s = uiState(in);
    if (what == u"オブジェクト") {
        WindowData* w = s.windowData(in.currentWindow);
        if (!w) return;
        // The most recent first; names stay registered, so later use reports the element gone.
        std::vector<ObjectId> controls = w->controls;
        for (auto it = controls.rbegin(); it != controls.rend(); ++it) {
            UiObject* o = s.find(*it);
            if (!o) continue;
            if (o->widget) {
                o->widget->hide();
                // deleteLater defers destruction to the event loop, so the widget is hidden now to
                // vanish at once.
                o->widget->deleteLater();
            }
            if (o->timer) {
                o->timer->stop();
                o->timer->deleteLater();
            }
            // The window data is looked up again on each pass instead of being kept from before
            // the loop.
            if (WindowData* still = s.windowData(in.currentWindow))
                std::erase(still->controls, *it);
            s.objects.erase(*it);
        }
        return;
    }
    UiObject* o = resolveReference(in, s, what, false, nullptr);
    // Objects without widgets and disk lists are left untouched.
    if (!o || !o->widget || diskList(*o)) return;
    QWidget* w = o->widget;
    QuietChanges quiet(s);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->clear();
    else if (auto* t = qobject_cast<QPlainTextEdit*>(w))
        t->clear();
    else if (auto* l = qobject_cast<QListWidget*>(w))
        l->clear();
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->clear();
    else if (auto* p = qobject_cast<PictureWidget*>(w)) {
        clearObjectSurface(*o);
        p->update();
    }
}

void cmdAbout(Interp& in, Statement& st) {
    UiState& s = uiState(in);
    Text what = st.target.empty() ? st.object : st.target;
    // Only one earlier topic is kept: the one current when this statement runs.
    s.previousTopic = in.topicObject;
    UiObject* o = resolveReference(in, s, what, false, nullptr);
    // An unresolved name leaves no topic, id 0.
    in.topicObject = o ? o->id : 0;
}

void cmdAboutEnd(Interp& in, Statement&) {
    UiState& s = uiState(in);
    // Ending with no topic raises an error; otherwise the topic saved by the last cmdAbout comes
    // back.
    if (!in.topicObject) {
        in.raiseErrorText(u"「～について」が使われていません。", 91, kIconInformation);
        return;
    }
    in.topicObject = s.previousTopic;
}

bool addItem(Interp& in, UiObject& o, const Text& position, const Text& value) {
    QWidget* w = o.widget;
    auto* list = qobject_cast<QListWidget*>(w);
    auto* combo = qobject_cast<QComboBox*>(w);
    // Every path returns true, so the loop in cmdAdd stops only when the object is gone.
    if ((!list && !combo) || diskList(o)) return true;
    QuietChanges quiet(uiState(in));
    // A value with CR LF line breaks becomes several items appended at the end, whatever the
    // position says. The first row is then selected.
    if (value.find(u"\r\n") != Text::npos) {
        const bool enabled = w->isEnabled();
        // The widget is disabled during the insert and given back its earlier enabled state
        // afterwards.
        w->setEnabled(false);
        insertListItems(w, splitText(value, u"\r\n"), list ? list->count() : combo->count());
        if (list)
            list->setCurrentRow(0);
        else
            combo->setCurrentIndex(0);
        w->setEnabled(enabled);
        return true;
    }
    const int count = list ? list->count() : combo->count();
    // An empty position appends the item; otherwise itemNumber gives the index.
    const int at = trimBlanks(position).empty() ? count : itemNumber(in, position);
    // Nothing is selected until the program or the user selects.
    insertListItems(w, {value}, at);
    return true;
}

void cmdAdd(Interp& in, Statement& st) {
    UiState& s = uiState(in);
    const Text target = trimBlanks(st.target);
    // The tray name is checked on the target, and the object text becomes the tray icon's
    // argument.
    if (isTrayName(target)) {
        addTrayIcon(in, s, st.object);
        return;
    }
    UiObject* o = nullptr;
    Text objectText, position;
    // The text after the object in the target becomes the item position.
    splitPropertyPath(in, s, target, o, objectText, position);
    if (!o) {
        // A target that names no object raises an error with the target text.
        in.raiseError(105, kIconInformation, target);
        return;
    }
    // The id is kept so the object is looked up again after each evaluation and each insertion,
    // and adding stops once it is gone.
    const ObjectId id = o->id;
    const Text what = trimBlanks(st.object);
    if (endsWith(what, u"の一覧") || endsWith(what, u"の詳細一覧")) {
        // The suffix is cut by its length in characters: "A の一覧" evaluates "A", and so does "A
        // の詳細一覧".
        const size_t cut = endsWith(what, u"の一覧") ? 3 : 5;
        const Text value = in.evaluate(TextView(what).substr(0, what.size() - cut));
        std::vector<Text> items =
            value.find(u"\r\n") != Text::npos ? splitText(value, u"\r\n") : splitList(value);
        for (const Text& item : items) {
            UiObject* still = s.find(id);
            if (!still || !addItem(in, *still, position, unescapeElement(item))) break;
        }
        return;
    }
    const Text value = in.evaluate(what);
    if (UiObject* still = s.find(id)) addItem(in, *still, position, value);
}

void setContainer(Interp& in, Statement& st) {
    UiState& s = uiState(in);
    UiObject* o = resolveReference(in, s, st.object, false, nullptr);
    if (!o) return;
    s.container = o->id;
    // Naming a window also makes it the current window, so later drawing and clearing use it.
    if (o->win) in.currentWindow = o->id;
}

void setPressedKey(Interp& in, Statement& st) {
    UiState& s = uiState(in);
    // parseKeyName fills both the key code and the shift state from the evaluated name.
    parseKeyName(in.evaluate(st.object), s.ev.keyCode, s.ev.shift);
}

void setPressedKeyNumber(Interp& in, Statement& st) {
    UiState& s = uiState(in);
    // Only the key code changes; the shift state stays as it was.
    s.ev.keyCode = static_cast<int>(toInteger(in.evaluate(st.object)));
}

Text fnMouseX(Interp& in, const Text&) {
    // Reading does not create UI state: without any, the result is 0.
    UiState* s = existingUiState(in);
    return formatNumber(s ? s->ev.mouseX : 0);
}

Text fnMouseY(Interp& in, const Text&) {
    UiState* s = existingUiState(in);
    return formatNumber(s ? s->ev.mouseY : 0);
}

Text fnMouseButton(Interp& in, const Text&) {
    UiState* s = existingUiState(in);
    return formatNumber(s ? s->ev.button : 0);
}

Text fnPressedKey(Interp& in, const Text&) {
    UiState* s = existingUiState(in);
    return s ? s->ev.keyName : Text();
}

Text fnPressedKeyNumber(Interp& in, const Text&) {
    UiState* s = existingUiState(in);
    // The code and the shift state are joined with a comma, as "65,1"; without UI state the result
    // is "0,0".
    return s ? formatNumber(s->ev.keyCode) + u"," + formatNumber(s->ev.shift) : Text(u"0,0");
}

Text fnDroppedFile(Interp& in, const Text& args) {
    UiState* s = existingUiState(in);
    if (!s) return Text();
    const Text a = trimBlanks(args);
    // With no argument, all dropped files are joined with commas.
    if (a.empty()) {
        return joinText(s->dropped, u",");
    }
    long long n = toInteger(in.evaluate(a));
    // The index is 1-based; any index outside 1 to the count gives empty text.
    if (n < 1 || n > static_cast<long long>(s->dropped.size())) return Text();
    return s->dropped[static_cast<size_t>(n - 1)];
}

// The third field lists the particles the handler's arguments split on, as だけ から for 消 matches
// splitCached in deleteFromVariable.
constexpr CommandBinding kCommands[] = {
    {u"使", cmdUse, u"として", 0},
    {u"閉じる", cmdClose, nullptr, 0},
    {u"閉じない", cmdKeepOpen, nullptr, 0},
    {u"隠", cmdHide, nullptr, 0},
    {u"焦点", cmdFocus, nullptr, 0},
    {u"最前面", cmdToFront, nullptr, 0},
    {u"最背面", cmdToBack, nullptr, 0},
    {u"手前", cmdTopmost, nullptr, 0},
    {u"変", cmdChange, nullptr, 0},
    {u"消", cmdDelete, u"だけ から", 0},
    {u"クリア", cmdClear, u"で", 0},
    {u"ついて", cmdAbout, nullptr, 0},
    {u"ついておわり", cmdAboutEnd, nullptr, 0},
    {u"追加", cmdAdd, u"で として", 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"マウスの横", fnMouseX, nullptr, 0},
    {u"マウスの縦", fnMouseY, nullptr, 0},
    {u"押したボタン", fnMouseButton, nullptr, 0},
    {u"押したキー", fnPressedKey, nullptr, 0},
    {u"押したキー番号", fnPressedKeyNumber, nullptr, 0},
    {u"ドロップされたファイル", fnDroppedFile, nullptr, 0},
};

constexpr SettingBinding kSettings[] = {
    {u"場所", setContainer},
    {u"押したキー", setPressedKey},
    {u"押したキー番号", setPressedKeyNumber},
};

} // namespace

void bindWindowsFamily(VocabularyBuilder& b) {
    // Binds this file's tables first, then the families whose commands this file calls.
    b.bind(kCommands);
    b.bind(kFunctions);
    b.bind(kSettings);
    bindSendKeysFamily(b);
    bindClipboardFamily(b);
    bindObjectCommandsFamily(b);
    bindDrawingFamily(b);
}

} // namespace tavomi::ui
