/*
 * Drives GUI tests. A GuiSession runs a program through an interpreter whose pump, on each sleep,
 * posts the next queued action so it runs inside that wait's event loop, while a watchdog stops a
 * program that runs too long. Helpers find the widget behind a program's object reference without
 * disturbing the interpreter's current window, object, topic or result, and send synthetic mouse,
 * key and drop events. Actions are queued with onWait before run, and run reports a failure when
 * any of them is left unrun.
 */
#include "gui/harness.h"

#include "library/families.h"
#include "ui/layer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUrl>

namespace tavomi::gui {

namespace {

constexpr FamilyBinder kUpper[] = {ui::bindWindowsFamily};

// Runs by hand (without the test environment) get the same fixed screen as under ctest, so
// geometry never depends on the machine.
void startQt() {
    // When an application already exists in the process, its platform is kept; the environment
    // only matters before the first one is made.
    if (QCoreApplication::instance()) return;
    // A platform already named in the environment wins over the fixed screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + TAVOMI_GUI_SCREEN);
    ensureQtApplication();
}

} // namespace

void SteppingPump::sleepMs(int ms) {
    // Only one action runs at a time: while one is running, later sleeps (such as a wait reached
    // from inside the action) pass straight through without starting the next.
    if (!running_ && !actions.empty()) {
        // Run from the wait's own event loop, as the user's input would arrive there.
        if (!context_) context_ = std::make_unique<QObject>();
        running_ = true;
        // The context object belongs to the pump, so a posted call still waiting when the pump is
        // destroyed is dropped with it.
        QTimer::singleShot(0, context_.get(), [this, action = std::move(actions.front())] {
            action();
            running_ = false;
        });
        actions.pop_front();
    }
    // The real sleep still happens, and the posted action runs during it.
    inner_.sleepMs(ms);
}

SteppingPump::~SteppingPump() = default;

GuiSession::QtStarter::QtStarter() {
    startQt();
}

GuiSession::GuiSession(int watchdogMs)
    : interp(Platform{&dialogs, &pump, &clock}, buildVocabulary(kUpper)), watchdogMs_(watchdogMs) {}

GuiSession::~GuiSession() = default;

bool GuiSession::run(std::u16string_view program) {
    QTimer watchdog;
    watchdog.setSingleShot(true);
    // Setting the stop flag ends the program; timedOut_ remembers why, so run can report it.
    QObject::connect(&watchdog, &QTimer::timeout, [this] {
        timedOut_ = true;
        interp.stopFlag = true;
    });
    watchdog.start(watchdogMs_);
    interp.run(Text(program), u"gui.kex", false);
    watchdog.stop();
    if (timedOut_) ADD_FAILURE() << "the program was still running after " << watchdogMs_ << " ms";
    // Leftover actions mean the program made fewer waits than the test queued actions.
    if (pump.pending() != 0)
        ADD_FAILURE() << pump.pending() << " queued action(s) never ran: the program "
                      << "ended before waiting for them";
    return !timedOut_ && pump.pending() == 0;
}

void GuiSession::onWait(std::function<void()> action) {
    pump.actions.push_back(std::move(action));
}

void GuiSession::stopAfter(int ms) {
    // The delay is counted from inside the program's first wait, and the timer lives on the guard
    // object, so it cannot fire after the session is gone.
    onWait([this, ms] { QTimer::singleShot(ms, &qtGuard(), [this] { stop(); }); });
}

QObject& GuiSession::qtGuard() {
    if (!guard_) guard_ = std::make_unique<QObject>();
    return *guard_;
}

QWidget* GuiSession::widget(std::u16string_view reference) {
    ui::UiState* st = ui::existingUiState(interp);
    if (!st) return nullptr;
    // Resolving a reference can change these as a program statement would, so they are saved and
    // restored afterwards, leaving the running program's state untouched by a test's lookup.
    const ObjectId window = interp.currentWindow, object = interp.currentObject,
                   topic = interp.topicObject;
    const Text result = interp.result();
    ui::UiObject* o = ui::resolveReference(interp, *st, Text(reference), true, nullptr);
    interp.currentWindow = window;
    interp.currentObject = object;
    interp.topicObject = topic;
    interp.setResult(result);
    if (!o) return nullptr;
    // A window object gives its window widget rather than o->widget.
    if (o->win) return ui::windowWidget(*o);
    return o->widget;
}

ui::KEXWindow* GuiSession::window(std::u16string_view reference) {
    return qobject_cast<ui::KEXWindow*>(widget(reference));
}

QWidget* GuiSession::client(std::u16string_view reference) {
    ui::KEXWindow* w = window(reference);
    return w ? w->client() : nullptr;
}

std::u16string GuiSession::var(std::u16string_view name) {
    Text value;
    interp.getVariable(Text(name), Text(), value);
    return value;
}

std::vector<std::u16string> GuiSession::errors() const {
    std::vector<std::u16string> out;
    for (const auto& b : dialogs.boxes)
        if (b.kind == TestDialogs::Kind::Error) out.push_back(b.text);
    return out;
}

// Every event of one gesture stays alive until the gesture ends, so no two of them share an
// address (the layer must not rely on that: a test of its own checks reused addresses).
void click(QWidget* w, Qt::MouseButton button, QPoint at) {
    if (!w) {
        ADD_FAILURE() << "click on a missing widget";
        return;
    }
    // A null point stands for the widget's centre.
    const QPointF local(at.isNull() ? w->rect().center() : at);
    const QPointF global(w->mapToGlobal(local));
    QMouseEvent press(QEvent::MouseButtonPress, local, global, button, button, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, button, Qt::NoButton,
                        Qt::NoModifier);
    // If the press destroys the widget, the release is skipped.
    QPointer<QWidget> target = w;
    QApplication::sendEvent(w, &press);
    if (target) QApplication::sendEvent(w, &release);
}

// Returns the child widget under the point, with `at` moved into that child's coordinates, or the
// widget itself when no child is there.
QWidget* receiverAt(QWidget* w, QPoint& at) {
    QWidget* child = w->childAt(at);
    if (!child) return w;
    at = child->mapFrom(w, at);
    return child;
}

void doubleClick(QWidget* w, QPoint at) {
    if (!w) {
        ADD_FAILURE() << "double click on a missing widget";
        return;
    }
    QPoint local = at.isNull() ? w->rect().center() : at;
    QPointer<QWidget> target = receiverAt(w, local);
    const QPointF global(target->mapToGlobal(QPointF(local)));
    const Qt::MouseButton b = Qt::LeftButton;
    QMouseEvent press(QEvent::MouseButtonPress, local, global, b, b, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, b, Qt::NoButton, Qt::NoModifier);
    QMouseEvent twice(QEvent::MouseButtonDblClick, local, global, b, b, Qt::NoModifier);
    QMouseEvent again(QEvent::MouseButtonRelease, local, global, b, Qt::NoButton, Qt::NoModifier);
    // Press, release, double click, release: the sequence Qt delivers for a real double click,
    // stopping as soon as the target is gone.
    for (QMouseEvent* e : {&press, &release, &twice, &again})
        if (target) QApplication::sendEvent(target, e);
}

void type(QWidget* w, const char* text) {
    if (!w) {
        ADD_FAILURE() << "typing into a missing widget";
        return;
    }
    QPointer<QWidget> target = w;
    // Each key event is kept until the whole text has been typed.
    std::vector<std::unique_ptr<QKeyEvent>> events;
    for (const char* c = text; *c && target; ++c) {
        const Qt::Key key = QTest::asciiToKey(*c);
        const QString typed = QString(QLatin1Char(*c));
        for (QEvent::Type t : {QEvent::KeyPress, QEvent::KeyRelease}) {
            if (!target) break;
            events.push_back(std::make_unique<QKeyEvent>(t, key, Qt::NoModifier, typed));
            QApplication::sendEvent(w, events.back().get());
        }
    }
}

bool dropFiles(QWidget* w, const QStringList& paths) {
    if (!w) {
        ADD_FAILURE() << "drop on a missing widget";
        return false;
    }
    QMimeData mime;
    QList<QUrl> urls;
    for (const QString& p : paths) urls << QUrl::fromLocalFile(p);
    mime.setUrls(urls);
    const QPoint at = w->rect().center();
    const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction | Qt::LinkAction;
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &enter);
    // The drop is sent only after the enter was accepted, as a real drag would; the result is
    // whether the drop itself was accepted.
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}

} // namespace tavomi::gui
