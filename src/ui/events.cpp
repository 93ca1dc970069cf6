/*
 * Routes Qt input and widget signals for the interpreter's windows and controls to event
 * procedures found by name. attach tags each widget with its object id in the "tavomiId" property,
 * installs the router as its event filter and connects the widget's signals. eventFilter and those
 * signal slots then pass through mouse, key, drop, click, change and timerTick. These fill the
 * shared event fields of UiState (mouse position, button, key code and name, dropped files) and
 * call runObjectEvent or runWindowEvent. Those build candidate names from window name or type,
 * object name and a phrase, and run the first one findEventProcedure finds. Because a procedure
 * may delete objects or windows, code after each run looks them up again by id or uses values
 * copied beforehand.
 */
#include "ui/events.h"

#include "library/strings_convert.h"
#include "platform/window_state.h"
#include "ui/folder_lists.h"
#include "ui/keys.h"
#include "ui/layer.h"
#include "ui/properties.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDropEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QUrl>

namespace tavomi::ui {

namespace {

// Which happenings each kind reports; kinds not listed report none of these.
enum EventBits : unsigned {
    kKeys = 1,       // key down and up
    kCharacters = 2, // characters typed
    kMouse = 4,      // mouse down, move and up
    kFocus = 8,      // entering and leaving
    kClickOnUp = 16, // をクリック when the mouse goes up over it (the others have a signal)
    kDouble = 32,    // double click
};
// Text boxes raise every kind of event. Pictures, images, labels, frames and windows raise only
// mouse, click-on-release and double click.
constexpr unsigned kTextEvents = kKeys | kCharacters | kMouse | kFocus | kClickOnUp | kDouble;
constexpr unsigned kPictureEvents = kMouse | kClickOnUp | kDouble;

struct KindEvents {
    Kind kind;
    unsigned bits;
};
// The table is searched linearly by kind. Button has neither kKeys nor kDouble, so a key or double
// click on a button runs no handler of the button's own, though the window still sees its keys.
constexpr KindEvents kKindEvents[] = {
    {Kind::Window, kPictureEvents},
    {Kind::Button, kMouse | kFocus},
    {Kind::TextBox, kTextEvents},
    {Kind::MultiText, kTextEvents},
    {Kind::Picture, kPictureEvents},
    {Kind::Image, kPictureEvents},
    {Kind::Label, kPictureEvents},
    {Kind::DropList, kFocus | kDouble},
    {Kind::ComboList, kKeys | kCharacters | kFocus | kDouble},
    {Kind::VScroll, kFocus},
    {Kind::HScroll, kFocus},
    {Kind::Check, kKeys | kMouse | kFocus},
    {Kind::Option, kKeys | kMouse | kFocus | kDouble},
    {Kind::List, kKeys | kCharacters | kMouse | kFocus | kDouble},
    {Kind::Frame, kPictureEvents},
    {Kind::Shape, kMouse | kClickOnUp},
    {Kind::Line, kMouse | kClickOnUp},
    {Kind::FolderList, kKeys | kCharacters | kMouse | kFocus},
    {Kind::DriveList, kFocus},
};

bool raises(Kind k, unsigned bit) {
    for (const auto& e : kKindEvents)
        if (e.kind == k) return (e.bits & bit) != 0;
    return false;
}

// Returns the button codes 1, 2 and 4 stored in ev.button. Any other button gives 0, which on
// release runs neither the left-click nor the right-click phrase.
int buttonOf(Qt::MouseButton b) {
    switch (b) {
    case Qt::LeftButton:
        return 1;
    case Qt::RightButton:
        return 2;
    case Qt::MiddleButton:
        return 4;
    default:
        return 0;
    }
}

// One event procedure run: counted, so objects deleted inside are released only after the
// outermost event has finished; the interrupted statement is kept for when it resumes.
bool runFound(Interp& in, UiState& st, const Procedure* proc, ObjectId object,
              const Text* entryResult = nullptr) {
    // A missing procedure returns false so callers try their next candidate name. Once a procedure
    // is found, the result is true whatever it did.
    if (!proc) return false;
    ++st.eventDepth;
    const Text name = proc->name;
    in.runEventProcedure(name, object, entryResult);
    --st.eventDepth;
    return true;
}

bool watchedWidget(const QWidget* w) {
    // attach sets this property on every widget it watches, so its presence marks a widget that
    // belongs to an object.
    return w && w->property("tavomiId").isValid();
}

// Whether a watched widget stands between `self` and `origin` (a descendant of it).
bool watchedBelow(QWidget* self, QWidget* origin) {
    // The walk starts at origin itself and stops below self. With self a window's client and
    // origin a list's viewport, the tagged viewport makes this true, and the window leaves the
    // event to the list.
    if (!origin || origin == self || !self->isAncestorOf(origin)) return false;
    for (QWidget* w = origin; w && w != self; w = w->parentWidget())
        if (watchedWidget(w)) return true;
    return false;
}

} // namespace

const Procedure* EventRouter::findEventProcedure(TextView name) {
    // An exact name wins. Otherwise the name's nameKey is matched against all procedure names.
    // That map is rebuilt only when the interpreter's procedure generation changes, and
    // try_emplace keeps the first name when two share a key.
    if (const Procedure* p = in_.findProcedure(name)) return p;
    if (foldedGeneration_ != in_.procedureGeneration()) {
        foldedNames_.clear();
        for (const Text& n : in_.procedureNames()) foldedNames_.try_emplace(nameKey(n), n);
        foldedGeneration_ = in_.procedureGeneration();
    }
    auto it = foldedNames_.find(nameKey(name));
    return it == foldedNames_.end() ? nullptr : in_.findProcedure(it->second);
}

bool windowVisibleFor(UiState& st, const UiObject& o) {
    UiObject* w = st.find(o.window);
    // False when the owning window is gone or its widget is hidden.
    return w && w->widget && w->widget->isVisible();
}

bool runObjectEvent(Interp& in, UiState& st, ObjectId id, TextView phrase) {
    UiObject* o = st.find(id);
    // Nothing runs while the stop flag is set or without a router.
    if (!o || !st.router || in.stopFlag) return false;
    if (o->win) return runWindowEvent(in, st, id, phrase);
    UiObject* w = st.find(o->window);
    if (!w) return false;
    // For an unnamed window the prefix is empty, so the object name stands alone.
    const Text prefix = w->win->windowName.empty() ? Text() : w->win->windowName + u"の";
    const Text name = objectName(st, *o);
    // The candidates are tried in order and only the first one found runs. The first is window
    // name + の + object name + phrase. The second uses the kind's reported name in place of the
    // object name. The third uses the window type in place of the window name. For window メイン,
    // object ボタン1 and phrase をクリック, the first candidate is メインのボタン1をクリック.
    const Text candidates[] = {
        prefix + name + Text(phrase),
        prefix + kindInfo(o->kind).reported + Text(phrase),
        w->win->windowType.empty() ? Text() : w->win->windowType + u"の" + name + Text(phrase),
    };
    for (const Text& c : candidates) {
        if (c.empty()) continue;
        if (const Procedure* p = st.router->findEventProcedure(c)) return runFound(in, st, p, id);
    }
    return false;
}

bool runWindowEvent(Interp& in, UiState& st, ObjectId window, TextView phrase,
                    const Text* entryResult) {
    UiObject* w = st.find(window);
    if (!w || !w->win || !st.router || in.stopFlag) return false;
    // Window name, then window type, each joined directly to the phrase. The entry result, if
    // given, is passed on to the run.
    const Text candidates[] = {w->win->windowName + Text(phrase),
                               w->win->windowType + Text(phrase)};
    for (const Text& c : candidates)
        if (const Procedure* p = st.router->findEventProcedure(c))
            return runFound(in, st, p, window, entryResult);
    return false;
}

bool EventRouter::firstReceiver(QWidget* self, QEvent* e) {
    if (!self) return false;
    // eventFilter sends only mouse and key events here, so any other type is read as a mouse event
    // whose position is in self's coordinates.
    if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) {
        // The mouse event began at the widget under the mouse.
        return !watchedBelow(self,
                             self->childAt(static_cast<QMouseEvent*>(e)->position().toPoint()));
    }
    // A key begins at the focus widget, or where it was sent; on its way up it is the same
    // event object, which the widget below has already answered.
    if (watchedBelow(self, QApplication::focusWidget())) return false;
    // A key that a child ignored travels up as the same event object. This check lets only its
    // first receiver answer it.
    if (e == lastKey_ && lastKeyReceiver_ && lastKeyReceiver_ != self &&
        self->isAncestorOf(lastKeyReceiver_))
        return false;
    lastKey_ = e;
    lastKeyReceiver_ = self;
    // The remembered pointer is cleared on the next turn of the event loop, so a later key event
    // at the same address is not taken for this one.
    QTimer::singleShot(0, this, [this] { lastKey_ = nullptr; });
    return true;
}

ObjectId EventRouter::idOf(QObject* o) const {
    bool ok = false;
    // A missing or non-numeric property leaves ok false. Untagged objects therefore yield 0, which
    // eventFilter treats as not watched.
    ObjectId id = o ? o->property("tavomiId").toULongLong(&ok) : 0;
    return ok ? id : 0;
}

void EventRouter::attach(UiObject& o) {
    const ObjectId id = o.id;
    // Timers only tick; they get no property and no filter.
    if (o.timer) {
        connect(o.timer, &QTimer::timeout, this, [this, id] { timerTick(id); });
        return;
    }
    QWidget* w = o.widget;
    if (!w) return;
    if (o.win) {
        // Both the frame and its client carry the id and are filtered. Mouse tracking on the
        // client makes moves arrive without a button held.
        auto* kw = static_cast<KEXWindow*>(w);
        kw->setProperty("tavomiId", QVariant::fromValue<qulonglong>(id));
        kw->client()->setProperty("tavomiId", QVariant::fromValue<qulonglong>(id));
        kw->client()->installEventFilter(this);
        kw->client()->setMouseTracking(true);
        kw->installEventFilter(this);
        return;
    }
    // Mouse input and drops of a scrolling widget (a list, a multi-line box) arrive at its
    // viewport; keys and focus at the widget.
    auto watch = [this, id, &o](QWidget* part) {
        // Mouse tracking is turned on only for kinds raising kMouse, so other kinds get moves only
        // while a button is held.
        part->setProperty("tavomiId", QVariant::fromValue<qulonglong>(id));
        part->installEventFilter(this);
        if (raises(o.kind, kMouse)) part->setMouseTracking(true);
    };
    watch(w);
    if (auto* scrolling = qobject_cast<QAbstractScrollArea*>(w)) watch(scrolling->viewport());
    if (auto* area = qobject_cast<QPlainTextEdit*>(w))
        connect(area, &QPlainTextEdit::textChanged, this, [this, id] { change(id); });
    switch (o.kind) {
    case Kind::Button:
    case Kind::Check:
    case Kind::Option:
        // clicked also fires for keyboard presses of the button and for the button->click() in
        // pressDefaultOrCancel.
        connect(static_cast<QAbstractButton*>(w), &QAbstractButton::clicked, this,
                [this, id] { click(id); });
        break;
    case Kind::TextBox:
        connect(static_cast<QLineEdit*>(w), &QLineEdit::textChanged, this,
                [this, id] { change(id); });
        break;
    case Kind::DropList:
    case Kind::ComboList: {
        auto* c = static_cast<QComboBox*>(w);
        // activated fires only when the user chooses an entry. Change for a drop list follows
        // currentIndexChanged, so setting the index from code still raises が変化 unless changes are
        // quiet or the window is hidden.
        connect(c, &QComboBox::activated, this, [this, id] { click(id); });
        // The list that drops down is a window of its own: a double click there is the
        // combo box's.
        watch(c->view()->viewport());
        // The editable line of a combo box is tagged and filtered for keys and focus, without
        // mouse tracking.
        if (QLineEdit* edit = c->lineEdit()) {
            edit->setProperty("tavomiId", QVariant::fromValue<qulonglong>(id));
            edit->installEventFilter(this);
        }
        if (o.kind == Kind::ComboList)
            connect(c, &QComboBox::editTextChanged, this, [this, id] { change(id); });
        else
            connect(c, &QComboBox::currentIndexChanged, this, [this, id] { change(id); });
        break;
    }
    case Kind::FolderList:
        // Opening a folder is the list's click; choosing an entry only selects it.
        connect(static_cast<FolderListWidget*>(w), &FolderListWidget::opened, this,
                [this, id] { click(id); });
        break;
    case Kind::DriveList:
        connect(static_cast<QComboBox*>(w), &QComboBox::activated, this, [this, id] { click(id); });
        break;
    case Kind::List: {
        auto* list = static_cast<QListWidget*>(w);
        // A selection change counts as the list's click. Scrolling raises を移動 unless changes are
        // quiet.
        connect(list, &QListWidget::itemSelectionChanged, this, [this, id] { click(id); });
        connect(list->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, id] {
            if (!st_.quietChanges) runObjectEvent(in_, st_, id, u"を移動");
        });
        break;
    }
    case Kind::VScroll:
    case Kind::HScroll: {
        auto* s = static_cast<QScrollBar*>(w);
        // Any value change, including one made by code, counts as the scroll bar's click. を移動
        // follows only the user dragging the slider.
        connect(s, &QScrollBar::valueChanged, this, [this, id] { click(id); });
        connect(s, &QScrollBar::sliderMoved, this,
                [this, id] { runObjectEvent(in_, st_, id, u"を移動"); });
        break;
    }
    default:
        break;
    }
}

void EventRouter::click(ObjectId id) {
    UiObject* o = st_.find(id);
    // quietChanges suppresses every click, whether the window is shown or not.
    if (!o || st_.quietChanges) return;
    // Filling a form before it is shown runs no handlers.
    if ((o->kind == Kind::Check || o->kind == Kind::DropList || o->kind == Kind::ComboList) &&
        !windowVisibleFor(st_, *o))
        return;
    // A button click makes its window the interpreter's current window before the handler runs.
    if (o->kind == Kind::Button) in_.currentWindow = o->window;
    runObjectEvent(in_, st_, id, u"をクリック");
}

void EventRouter::change(ObjectId id) {
    UiObject* o = st_.find(id);
    // Unlike click, the visibility rule here holds for every kind.
    if (!o || st_.quietChanges || !windowVisibleFor(st_, *o)) return;
    runObjectEvent(in_, st_, id, u"が変化");
}

void EventRouter::timerTick(ObjectId id) {
    UiObject* o = st_.find(id);
    if (!o) return;
    WindowData* w = st_.windowData(o->window);
    // Ticks of other timers can nest inside a running timer procedure. saved restores the outer
    // timer's id afterwards, on window data looked up again because the procedure may have closed
    // the window.
    if (!w || w->runningTimer == id) return; // a tick while its own procedure runs is lost
    const ObjectId saved = w->runningTimer;
    const ObjectId window = o->window;
    w->runningTimer = id;
    runObjectEvent(in_, st_, id, u"が時間になった");
    if (WindowData* still = st_.windowData(window)) still->runningTimer = saved;
}

void EventRouter::mouse(ObjectId id, QMouseEvent* e, int phase) {
    UiObject* o = st_.find(id);
    if (!o) return;
    // Kinds without mouse events may still answer double clicks (the lists that drop down).
    if (phase == 3) {
        if (raises(o->kind, kDouble)) runObjectEvent(in_, st_, id, u"をダブルクリック");
        return;
    }
    // Windows get mouse events whatever the kind table says.
    if (!o->win && !raises(o->kind, kMouse)) return;
    // The position is in the watched widget's coordinates, truncated to int.
    st_.ev.mouseX = static_cast<int>(e->position().x());
    st_.ev.mouseY = static_cast<int>(e->position().y());
    // Copied because procedures run below may delete the object.
    const Kind kind = o->kind;
    const ObjectId window = o->window;
    if (phase == 0) {
        st_.ev.button = buttonOf(e->button());
        runObjectEvent(in_, st_, id, u"でマウスのボタンを下げる");
    } else if (phase == 1) {
        WindowData* w = st_.windowData(window);
        // Moves that arrive while a move procedure of the same window is running are dropped, not
        // queued.
        if (!w || w->mouseMoveBusy) return;
        w->mouseMoveBusy = true;
        runObjectEvent(in_, st_, id, u"でマウスが動く");
        if (WindowData* still = st_.windowData(window)) still->mouseMoveBusy = false;
    } else if (phase == 2) {
        // e->button() is the button released. A left release runs を左クリック, then でマウスのボタンを上げる, then,
        // for kinds with kClickOnUp, をクリック.
        const int button = buttonOf(e->button());
        st_.ev.button = button;
        if (button == 1) runObjectEvent(in_, st_, id, u"を左クリック");
        if (button == 2) runObjectEvent(in_, st_, id, u"を右クリック");
        runObjectEvent(in_, st_, id, u"でマウスのボタンを上げる");
        if (button == 1 && raises(kind, kClickOnUp)) {
            UiObject* still = st_.find(id);
            // The click counts only if the object survived the earlier procedures and the release
            // lies inside its widget, so pressing and then dragging off cancels it.
            if (still && still->widget && still->widget->rect().contains(e->position().toPoint()))
                runObjectEvent(in_, st_, id, u"をクリック");
        }
    }
}

bool EventRouter::key(ObjectId id, QWidget* target, QKeyEvent* e, bool down) {
    UiObject* o = st_.find(id);
    if (!o) return false;
    // Procedures below may delete the object: only these copies are used after them.
    const bool isWindow = o->win != nullptr;
    const ObjectId window = isWindow ? o->id : o->window;
    const Kind kind = o->kind;
    // st_.ev.keyCode and st_.ev.shift are what procedures see and may overwrite. A different key
    // code afterwards means a handler replaced the key.
    const int code = virtualKeyFromQt(e->key(), e->modifiers());
    const int shift = shiftStateFromQt(e->modifiers());
    st_.ev.keyCode = code;
    st_.ev.shift = shift;
    st_.ev.keyName = keyName(code, shift);
    if (down)
        st_.keysDown.insert(code);
    else
        st_.keysDown.erase(code);
    // The window sees every key before its control.
    const Text verb = down ? u"を押す" : u"を離す";
    // The form naming the key, でキーボード + key name + verb, is tried first; the generic phrase runs
    // only when no such procedure exists.
    if (!runWindowEvent(in_, st_, window, u"でキーボード" + st_.ev.keyName + verb))
        runWindowEvent(in_, st_, window, u"でキーボード" + verb);
    // The control's own handler needs kKeys and needs the object to survive the window's
    // procedure.
    if (!isWindow && raises(kind, kKeys) && st_.find(id))
        runObjectEvent(in_, st_, id, u"でキーボード" + verb);
    bool replaced = false;
    // newShift also picks up the handler's edits, so a replacement can change the modifiers.
    int newCode = st_.ev.keyCode, newShift = st_.ev.shift;
    if (newCode != code) {
        st_.ev.keyCode = -1;
        replaced = true;
    }
    const QString typed = e->text();
    bool charReplaced = false;
    int newChar = 0;
    // Characters are raised only for presses not already replaced, with printable text (code 0x20
    // or above), and only for windows or kinds raising kCharacters.
    if (down && !replaced && !typed.isEmpty() && typed.at(0).unicode() >= 0x20 &&
        (isWindow || raises(kind, kCharacters)) && st_.find(id)) {
        const int ch = typed.at(0).unicode();
        st_.ev.keyCode = ch;
        st_.ev.keyName = shortKeyName(ch);
        const Text name = u"に" + st_.ev.keyName + u"を入力";
        // The window and then the control each try the named phrase, then the generic one; ran is
        // true if either side ran a procedure.
        bool ran = runWindowEvent(in_, st_, window, name);
        if (!ran) ran = runWindowEvent(in_, st_, window, u"に入力");
        if (!isWindow && st_.find(id)) {
            bool mine = runObjectEvent(in_, st_, id, name);
            if (!mine) mine = runObjectEvent(in_, st_, id, u"に入力");
            ran = ran || mine;
        }
        if (ran && st_.ev.keyCode != ch) {
            charReplaced = true;
            newChar = st_.ev.keyCode;
            st_.ev.keyCode = -1;
        }
    }
    // An unchanged key goes on to Qt. Only a press can still trigger the default or cancel button,
    // and when that succeeds the key is swallowed.
    if (!replaced && !charReplaced) return down && pressDefaultOrCancel(window, kind, e);
    // The handler changed the key: the original is swallowed and the replacement (if any) sent
    // in its place.
    QPointer<QWidget> to = target;
    // If the target widget has been deleted, the key is swallowed with nothing sent.
    if (!to) return true;
    // sending_ makes eventFilter pass the resent event straight through, so it does not run
    // procedures a second time.
    sending_ = true;
    // A replacement code of 0 or less swallows the key without sending anything.
    if (replaced && newCode > 0) {
        int qtKey = qtKeyFromVirtual(newCode);
        Qt::KeyboardModifiers mods;
        // The handler's shift bits: 1 Shift, 2 Control, 4 Alt.
        if (newShift & 1) mods |= Qt::ShiftModifier;
        if (newShift & 2) mods |= Qt::ControlModifier;
        if (newShift & 4) mods |= Qt::AltModifier;
        QString text;
        // Tab and Return carry their control characters as text, printable ASCII carries its
        // character, and other keys carry no text.
        if (qtKey == Qt::Key_Tab)
            text = QStringLiteral("\t");
        else if (qtKey == Qt::Key_Return)
            text = QStringLiteral("\r");
        else if (newCode >= 0x20 && newCode < 0x7F)
            text = QString(QChar(newCode));
        QKeyEvent ev(down ? QEvent::KeyPress : QEvent::KeyRelease, qtKey, mods, text);
        // A replacement Tab press is not delivered as an event. Focus moves to the next visible,
        // enabled widget in the focus chain that accepts Tab focus, and the search stops if the
        // chain returns to the target.
        if (qtKey == Qt::Key_Tab && down) {
            // Tab moves the focus as the window's own Tab would.
            for (QWidget* next = to->nextInFocusChain(); next && next != to;
                 next = next->nextInFocusChain()) {
                if (next->isVisible() && next->isEnabled() &&
                    (next->focusPolicy() & Qt::TabFocus)) {
                    next->setFocus(Qt::TabFocusReason);
                    break;
                }
            }
        } else {
            QApplication::sendEvent(to, &ev);
        }
    } else if (charReplaced && newChar > 0 && newChar < 0x10000) {
        // A replaced character is sent as a press with key 0 and that text. Codes that do not fit
        // one UTF-16 unit are swallowed.
        QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier,
                     QString(QChar(static_cast<char16_t>(newChar))));
        QApplication::sendEvent(to, &ev);
    }
    sending_ = false;
    return true;
}

bool EventRouter::drop(ObjectId id, QDropEvent* e) {
    UiObject* o = st_.find(id);
    // Drops without URLs, or with no local files, are not accepted and are left to Qt.
    if (!o || !e->mimeData()->hasUrls()) return false;
    std::vector<Text> paths;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile()) paths.push_back(u.toLocalFile().toStdU16String());
    if (paths.empty()) return false;
    e->setDropAction(Qt::CopyAction);
    e->accept();
    if (!o->win) {
        // A control receives the whole list at once in st_.dropped and runs one procedure.
        st_.dropped = paths;
        runObjectEvent(in_, st_, id, u"にドラッグ＆ドロップ");
        return true;
    }
    // A window offers the files one at a time first; the rest go to the list.
    st_.dropped.clear();
    bool stored = false;
    for (const Text& p : paths) {
        if (!stored) {
            // それ holds the file while its procedure runs.
            if (const Procedure* proc = findEventProcedure(u"ドラッグ＆ドロップされた")) {
                runFound(in_, st_, proc, id, &p);
                continue;
            }
            if (runWindowEvent(in_, st_, id, u"にドラッグ＆ドロップされた", &p)) continue;
            stored = true;
        }
        st_.dropped.push_back(p);
    }
    if (stored) runWindowEvent(in_, st_, id, u"にドラッグ＆ドロップ");
    return true;
}

// Qt presses a default button only in dialogs: Enter and Esc press the window's default and
// cancel buttons here, after the window's and the control's key procedures. In a multi-line
// text Enter stays a line break.
bool EventRouter::pressDefaultOrCancel(ObjectId window, Kind focused, const QKeyEvent* e) {
    const int k = e->key();
    const bool enter = k == Qt::Key_Return || k == Qt::Key_Enter;
    // Only Enter, Return and Escape qualify. Shift alone may be held, but Control, Alt or Meta
    // cancel the press.
    if (!enter && k != Qt::Key_Escape) return false;
    if (e->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    if (enter && focused == Kind::MultiText) return false;
    WindowData* w = st_.windowData(window);
    if (!w) return false;
    // Enter uses the window's default button and Escape its cancel button. The button must exist,
    // be a QAbstractButton, be enabled and not be hidden. Its click() emits clicked, which attach
    // routes to click(id).
    UiObject* b = st_.find(enter ? w->defaultButton : w->cancelButton);
    auto* button = b ? qobject_cast<QAbstractButton*>(b->widget.data()) : nullptr;
    if (!button || !button->isEnabled() || button->isHidden()) return false;
    button->click();
    return true;
}

bool EventRouter::eventFilter(QObject* watched, QEvent* e) {
    const ObjectId id = idOf(watched);
    // Untagged objects, and events resent by key, pass through untouched.
    if (!id || sending_) return QObject::eventFilter(watched, e);
    UiObject* o = st_.find(id);
    if (!o) return QObject::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        // An input event is answered once, by the first watched widget it reaches: what a
        // control ignores travels on to its parents, which must not answer it again.
        if (!firstReceiver(qobject_cast<QWidget*>(watched), e))
            return QObject::eventFilter(watched, e);
        break;
    default:
        break;
    }
    // The held buttons, and for a press its global position, are stored before any handler runs.
    if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::MouseButtonRelease) {
        st_.buttonsHeld = static_cast<QMouseEvent*>(e)->buttons();
        if (e->type() == QEvent::MouseButtonPress)
            st_.pressedAt = static_cast<QMouseEvent*>(e)->globalPosition();
    }
    switch (e->type()) {
    case QEvent::MouseButtonPress:
        // The press activates its window; the system says so only later, and the procedures
        // this press runs already name controls of that window.
        if (auto* w = qobject_cast<QWidget*>(watched); w && !w->window()->isActiveWindow())
            activated(o->win ? o->id : o->window);
        mouse(id, static_cast<QMouseEvent*>(e), 0);
        break;
    case QEvent::MouseMove:
        mouse(id, static_cast<QMouseEvent*>(e), 1);
        break;
    case QEvent::MouseButtonRelease:
        mouse(id, static_cast<QMouseEvent*>(e), 2);
        break;
    case QEvent::MouseButtonDblClick:
        mouse(id, static_cast<QMouseEvent*>(e), 3);
        break;
    case QEvent::FocusIn:
    case QEvent::FocusOut: {
        // A drop-down or a context menu takes the focus while it is open: for the user the
        // control keeps it.
        auto* f = static_cast<QFocusEvent*>(e);
        // Windows and kinds without kFocus get no focus handlers. A popup opening or already open
        // suppresses both entering and leaving.
        if (o->win || !raises(o->kind, kFocus) || f->reason() == Qt::PopupFocusReason ||
            QApplication::activePopupWidget())
            break;
        runObjectEvent(in_, st_, id, e->type() == QEvent::FocusIn ? u"に入る" : u"を離れる");
        break;
    }
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* k = static_cast<QKeyEvent*>(e);
        // Auto-repeat releases are dropped, so a held key yields repeated presses but only one
        // release.
        if (k->isAutoRepeat() && e->type() == QEvent::KeyRelease) break;
        // key's result becomes the filter's result, so true swallows the event.
        return key(id, qobject_cast<QWidget*>(watched), k, e->type() == QEvent::KeyPress);
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        auto* d = static_cast<QDragMoveEvent*>(e);
        // Drags are accepted only by objects with a nonzero dropMode and only when they carry
        // URLs. Accepting DragEnter is what lets Qt deliver the Drop.
        if (o->dropMode != 0 && d->mimeData()->hasUrls()) {
            d->setDropAction(Qt::CopyAction);
            d->accept();
            return true;
        }
        break;
    }
    case QEvent::Drop:
        if (o->dropMode != 0 && drop(id, static_cast<QDropEvent*>(e))) return true;
        break;
    case QEvent::Resize:
        // Only picture boxes report their own resizing, and only once their window is shown, after
        // applyAllAnchors has run for them.
        if (o->kind == Kind::Picture && windowVisibleFor(st_, *o)) {
            applyAllAnchors(st_, *o);
            runObjectEvent(in_, st_, id, u"の大きさが変わる");
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, e);
}

bool EventRouter::closeRequested(uint64_t window) {
    UiObject* w = st_.find(window);
    // An unknown window may close; otherwise closeQuery decides.
    if (!w) return true;
    return closeQuery(in_, st_, *w);
}

void EventRouter::resized(uint64_t window) {
    UiObject* o = st_.find(window);
    // resizeBusy blocks re-entry while the window's own procedures resize it. Anchors still apply
    // when the window is minimised, but procedures run only for normal or maximised windows. A
    // maximised window runs が最大化 before の大きさが変わる.
    if (!o || !o->win || !o->widget || !o->widget->isVisible() || o->win->resizeBusy) return;
    applyAllAnchors(st_, *o);
    if (o->widget->isMinimized()) return;
    o->win->resizeBusy = true;
    if (o->widget->isMaximized()) runWindowEvent(in_, st_, window, u"が最大化");
    runWindowEvent(in_, st_, window, u"の大きさが変わる");
    if (WindowData* w = st_.windowData(window)) w->resizeBusy = false;
}

void EventRouter::stateChanged(uint64_t window) {
    UiObject* o = st_.find(window);
    // Only minimising is handled here, and without a が最小化 procedure the resize phrase runs
    // instead. It shares resizeBusy with resized, so a resize raised inside is not reported twice.
    if (!o || !o->win || !o->widget || !o->widget->isMinimized() || o->win->resizeBusy) return;
    o->win->resizeBusy = true;
    if (!runWindowEvent(in_, st_, window, u"が最小化"))
        runWindowEvent(in_, st_, window, u"の大きさが変わる");
    if (WindowData* w = st_.windowData(window)) w->resizeBusy = false;
}

void EventRouter::shown(uint64_t window) {
    UiObject* o = st_.find(window);
    if (!o) return;
    // Before the window is mapped: the state goes with the window when the manager sees it.
    if (o->win && o->win->noTaskbar) setSkipTaskbar(o->widget->windowHandle(), true);
    // The initial state is applied before anchors, so anchoring sees the window's starting
    // geometry.
    applyInitialState(*o);
    applyAllAnchors(st_, *o);
}

void EventRouter::activated(uint64_t window) {
    // An unknown id leaves the current window unchanged.
    if (st_.find(window)) in_.currentWindow = window;
}

void attachEvents(Interp& in, UiState& st, UiObject& o) {
    // Without a router, objects get no events at all.
    if (st.router) st.router->attach(o);
}

} // namespace tavomi::ui
