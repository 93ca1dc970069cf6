/*
 * WindowLayer hooks itself into the interpreter as object hooks and event pump, wrapping the pump
 * and desktop window list already there, and restores them on destruction. The window state,
 * UiState, is created lazily by uiState, which starts Qt, the event router and the main window.
 * existingUiState only reports a state that has been set up. stateFor lets a hook create that
 * state only for text that might name an object, so runs that never touch windows never start Qt.
 * The window list is chosen on first use: other programs' windows where reachable, else the
 * runtime's own.
 */
#include "ui/window_layer.h"

#include "core/brackets.h"
#include "core/statement.h"
#include "library/strings_convert.h"
#include "platform/qt_platform.h"
#include "platform/tray.h"
#include "platform/x11_windows.h"
#include "ui/events.h"
#include "ui/layer.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <cstdlib>
#include <string_view>

namespace tavomi::ui {

namespace {

// An existing state is returned as it is; a new one is made only when mightNameObject accepts the
// text, otherwise nullptr.
UiState* stateFor(Interp& in, TextView text) {
    if (UiState* st = existingUiState(in)) return st;
    return mightNameObject(text) ? &uiState(in) : nullptr;
}

// The object a file command's を-argument names; a quoted or computed text names a file.
UiObject* namedObject(Interp& in, const Text& reference, UiState*& st) {
    if (reference.empty() || openerGroup(reference[0]) != 0) return nullptr;
    st = stateFor(in, reference);
    return st ? resolveReference(in, *st, reference, true, nullptr) : nullptr;
}

} // namespace

UiState::UiState() = default;

UiState::~UiState() {
    // The icon goes at the end of a run; a tray the platform lent keeps no call into it.
    if (trayOwner && interp) removeTrayIcon(*interp, *this);
    // Windows go first (their controls and timers with them), while the router still exists.
    std::vector<QPointer<QWidget>> windows;
    // The windows are gathered as QPointers before anything is deleted, so one destroyed along
    // with an earlier one reads as null and is skipped.
    for (auto& [id, o] : objects)
        if (o->win && o->widget) windows.push_back(o->widget);
    objects.clear();
    for (auto& w : windows)
        if (w) {
            // A quiet close accepts at once and reports nothing to the router that is about to go.
            if (auto* k = qobject_cast<KEXWindow*>(w.data())) k->closeQuietly();
            delete w.data();
        }
    router.reset();
}

UiState* existingUiState(Interp& in) {
    UiState* st = in.existingFamilyState<UiState>();
    // A family state exists before uiState initialises it; only one with interp set counts.
    return st && st->interp ? st : nullptr;
}

UiState& uiState(Interp& in) {
    UiState& st = in.familyState<UiState>();
    // Repeated calls return the same state; setup runs once.
    if (st.interp) return st;
    ensureQtApplication();
    st.interp = &in;
    st.router = std::make_unique<EventRouter>(in, st);
    auto o = std::make_unique<UiObject>();
    o->id = st.nextId++;
    o->kind = Kind::Window;
    o->window = o->container = o->id;
    o->win = std::make_unique<WindowData>();
    auto* widget = new KEXWindow(o->id, st.router.get());
    widget->setWindowTitle(QString::fromStdU16String(in.title));
    o->widget = widget;
    // The pen starts at the client centre, which is why KEXWindow lays out in its constructor, so
    // the client already has its size.
    o->win->penX = widget->client()->width() / 2;
    o->win->penY = widget->client()->height() / 2;
    // The reference stays valid after the move, because the map owns the object through a
    // unique_ptr.
    UiObject& ref = *o;
    st.objects[o->id] = std::move(o);
    st.router->attach(ref);
    st.mainWindow = ref.id;
    st.container = ref.id;
    in.currentWindow = ref.id;
    return st;
}

WindowLayer::WindowLayer(Interp& in)
    : in_(in), inner_(in.platform.pump), windows_(in), innerWindows_(in.platform.desktopWindows) {
    in.objects = this;
    in.platform.pump = this;
    if (!in.platform.desktopWindows) in.platform.desktopWindows = &windows_;
}

WindowLayer::~WindowLayer() {
    // Each pointer is restored only while it still points here, so a hook installed later over
    // this one is left in place.
    if (in_.objects == this) in_.objects = nullptr;
    if (in_.platform.pump == this) in_.platform.pump = inner_;
    if (in_.platform.desktopWindows == &windows_) in_.platform.desktopWindows = innerWindows_;
}

DesktopWindows& WindowLayer::ChosenWindows::chosen() {
    if (!tried_) {
        // Chosen once: if the X11 list cannot be made, the own windows serve for the rest of the
        // run, with no retry.
        tried_ = true;
        if (otherProgramsReachable()) x11_ = makeX11DesktopWindows();
    }
    return x11_ ? *x11_ : static_cast<DesktopWindows&>(own_);
}

std::vector<DesktopWindow> WindowLayer::OwnWindows::list() {
    std::vector<DesktopWindow> out;
    UiState* st = existingUiState(in_);
    if (!st) return out;
    std::vector<UiObject*> windows;
    for (auto& [id, o] : st->objects)
        if (o->win && o->widget) windows.push_back(o.get());
    // Sorting by id lists windows in creation order, whatever order the object map holds them in.
    std::sort(windows.begin(), windows.end(),
              [](UiObject* a, UiObject* b) { return a->id < b->id; });
    for (UiObject* w : windows) {
        DesktopWindow d;
        // The handle is the object id, so closeByTitle can look the window up again with find.
        d.handle = w->id;
        d.className = "KEXWindow";
        d.title = w->widget->windowTitle().toStdString();
        d.visible = w->widget->isVisible();
        out.push_back(std::move(d));
    }
    return out;
}

std::string WindowLayer::OwnWindows::activeTitle() {
    if (!existingUiState(in_)) return std::string();
    auto* w = qobject_cast<KEXWindow*>(QApplication::activeWindow());
    return w ? w->windowTitle().toStdString() : std::string();
}

bool WindowLayer::OwnWindows::activate(const std::string&) {
    return false;
}

bool WindowLayer::OwnWindows::closeByTitle(const std::string& title) {
    for (const DesktopWindow& d : list()) {
        if (d.title != title) continue;
        // list() only returns entries when a state exists, so the state found here is not null.
        UiObject* o = existingUiState(in_)->find(d.handle);
        // Posted, not awaited: the window's close procedure runs when events are delivered.
        if (o && o->widget) QMetaObject::invokeMethod(o->widget, "close", Qt::QueuedConnection);
        // Only the first window with exactly this title is closed, and true follows any title
        // match.
        return true;
    }
    return false;
}

void WindowLayer::deliverPending() {
    if (inner_) inner_->deliverPending();
    // Widgets deleted by the program are freed here, never while an event that may still use
    // them is being handled.
    UiState* st = existingUiState(in_);
    // Deferred deletions are flushed only outside event handling (eventDepth zero) and only once a
    // Qt application exists.
    if (st && st->eventDepth == 0 && qtApplicationExists())
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void WindowLayer::sleepMs(int ms) {
    if (inner_) inner_->sleepMs(ms);
}

bool WindowLayer::readProperty(Interp& in, const Text& name, const Text& args, Text& value) {
    // A procedure of exactly this name is what the program means (ボタンの処理 is no property
    // of the button template).
    if (name.find(u'の') == Text::npos || in.findProcedure(name)) return false;
    UiState* st = stateFor(in, name);
    return st && readObjectProperty(in, *st, name, args, value);
}

bool WindowLayer::isPropertyTarget(Interp& in, const Text& target) {
    UiState* st = stateFor(in, target);
    return st && isObjectPropertyPath(in, *st, target);
}

void WindowLayer::writeProperty(Interp& in, const Text& target, const Text& valueText) {
    if (UiState* st = stateFor(in, target)) writeObjectProperty(in, *st, target, valueText);
}

bool WindowLayer::objectExists(Interp& in, const Text& name) {
    UiState* st = stateFor(in, name);
    if (!st) return false;
    // Resolving may change the current object and the result; both are restored, so an existence
    // test leaves nothing behind.
    const ObjectId saved = in.currentObject;
    const Text savedResult = in.result();
    bool found = resolveReference(in, *st, name, true, nullptr) != nullptr;
    in.currentObject = saved;
    in.setResult(savedResult);
    return found;
}

bool WindowLayer::createObject(Interp& in, Statement& s) {
    Text alias = particleArg(s, u"として");
    // The として alias is evaluated as an expression. uiState always creates the window state here,
    // and true claims the statement.
    if (!alias.empty()) alias = in.evaluate(alias);
    createFromText(in, uiState(in), s.object, alias, true);
    return true;
}

bool WindowLayer::deleteSelection(Interp& in, const Text& reference) {
    UiState* st = nullptr;
    UiObject* o = namedObject(in, reference, st);
    if (!o) return false;
    if (auto* line = qobject_cast<QLineEdit*>(o->widget.data())) {
        // A line edit deletes only an existing selection; a text area's removeSelectedText does
        // nothing when none is selected.
        if (line->hasSelectedText()) line->del();
    } else if (auto* area = qobject_cast<QPlainTextEdit*>(o->widget.data())) {
        area->textCursor().removeSelectedText();
    } else {
        // Other kinds raise error 106 naming the object, yet true is still returned, since the
        // reference did name an object.
        in.raiseError(106, kIconInformation, objectName(*st, *o));
    }
    return true;
}

bool WindowLayer::objectText(Interp& in, const Text& reference, Text& text) {
    UiState* st = nullptr;
    UiObject* o = namedObject(in, reference, st);
    return o && textBoxText(*o, text);
}

bool WindowLayer::isMainWindow(Interp& in, ObjectId id) {
    UiState* st = existingUiState(in);
    // Id 0 is never the main window, even before one exists.
    return st && id && id == st->mainWindow;
}

bool WindowLayer::isWindow(Interp& in, ObjectId id) {
    UiState* st = existingUiState(in);
    UiObject* o = st ? st->find(id) : nullptr;
    return o && o->win;
}

bool WindowLayer::showWindow(Interp& in, const Text& thing, const Text& mode, const Text& title,
                             const Text& target) {
    if (isTrayName(target)) {
        // A balloon: never a message box, and nothing while no icon is shown.
        if (UiState* st = existingUiState(in); st && st->trayOwner) {
            const Text text = in.evaluate(thing);
            const Text caption = title.empty() ? Text() : in.evaluate(title);
            const Text m = trimBlanks(mode);
            const int style =
                m.empty() ? 0 : static_cast<int>(numericValue(in.evaluateWithNames(m, 201)));
            trayBalloon(in, *st, text, caption, style);
        }
        return true;
    }
    // それ means the current object only when the result is the single marker character.
    const bool that = thing == u"それ" && in.result() == Text(1, kMarker);
    Text kindWord;
    // A window kind followed by a number (or nothing) names a window; ウィンドウハンドル一覧(…)
    // is a function whose name merely begins with a kind word.
    bool kindText = windowTypeOf(thing, kindWord) >= 0 && !findOutside(thing, u"の");
    if (kindText) {
        const Text rest = trimBlanks(TextView(thing).substr(kindWord.size()));
        // The rest after the kind word must be empty, a number (full-width digits narrowed first)
        // or start with an opener.
        kindText = rest.empty() || isNumeric(toNarrowForms(rest)) || openerGroup(rest[0]) != 0;
    }
    UiState* st = existingUiState(in);
    // Text that can refer to no window is left to other hooks and creates no window state.
    if (!st && !that && !kindText) return false;
    if (!st) st = &uiState(in);
    UiObject* w = nullptr;
    if (that) {
        w = st->find(in.currentObject);
        if (w && !w->win) w = nullptr;
    } else if (thing == u"ウィンドウ０") {
        w = st->find(st->mainWindow);
    } else if (auto it = st->windows.find(nameKey(thing)); it != st->windows.end()) {
        w = st->find(it->second);
    }
    // A window kind not yet shown is created here, with the rest of the text as its number.
    if (!w && kindText)
        w = createWindow(in, *st, kindWord, windowTypeOf(thing, kindWord),
                         TextView(thing).substr(kindWord.size()), Text(), false);
    if (!w) return false;
    if (!title.empty() && windowWidget(*w))
        windowWidget(*w)->setWindowTitle(QString::fromStdU16String(in.evaluate(title)));
    Text m = trimBlanks(mode);
    // モーダル and ダイアログ are taken literally; any other mode is evaluated, so a variable holding one
    // of them also works.
    if (!m.empty() && m != u"モーダル" && m != u"ダイアログ") m = in.evaluate(m);
    const bool modal = m == u"モーダル" || m == u"ダイアログ";
    // The target 常に手前 keeps the window above the others.
    ui::showWindow(in, *st, *w, modal, trimBlanks(target) == u"常に手前");
    return true;
}

} // namespace tavomi::ui
