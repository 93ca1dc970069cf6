// Runs programs with real windows on Qt's offscreen platform and drives them with injected
// input. Actions queued with onWait run inside the program's next wait for events (待機, 待つ,
// a modal window), one per wait, so a test scripts the user's part step by step while the
// program's event procedures answer from inside that wait.
#pragma once

#include "core/interp.h"
#include "fakes/test_dialogs.h"
#include "platform/posix_clock.h"
#include "platform/qt_platform.h"
#include "ui/widgets.h"
#include "ui/window_layer.h"

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <QPoint>
#include <QStringList>

class QObject;
class QWidget;

namespace tavomi::gui {

// The interpreter's pump with the test's steps in front: a wait of the program first runs the
// next queued action, then waits as usual.
class SteppingPump : public EventPump {
  public:
    explicit SteppingPump(EventPump& inner) : inner_(inner) {}
    ~SteppingPump() override;
    void deliverPending() override { inner_.deliverPending(); }
    void sleepMs(int ms) override;

    // Steps not run yet (one may be queued in the event loop already).
    size_t pending() const { return actions.size() + (running_ ? 1 : 0); }

    std::deque<std::function<void()>> actions;

  private:
    EventPump& inner_;
    bool running_ = false; // an action's own event procedures may wait: no step runs nested
    std::unique_ptr<QObject> context_; // queued steps end with the pump
};

class GuiSession {
  public:
    // `watchdogMs`: a run still going after this long is stopped and fails the test.
    explicit GuiSession(int watchdogMs = 5000);
    ~GuiSession();
    GuiSession(const GuiSession&) = delete;
    GuiSession& operator=(const GuiSession&) = delete;

    // Runs a program as the file gui.kex; false (and a test failure) when the watchdog stopped
    // it or queued actions were left unrun because the program ended before waiting for them.
    bool run(std::u16string_view program);

    // Queues `action` for the program's next wait.
    void onWait(std::function<void()> action);
    // Ends the program as 終了 does, `ms` after the program first waits after this is queued.
    void stopAfter(int ms);
    // Ends the program as 終了 does.
    void stop() { interp.stopFlag = true; }

    // The widget of the object a reference names (「ボタン１」, 「ウィンドウ２のテキスト１」),
    // resolved as the program would without disturbing its current window or objects; a
    // window gives its top-level widget. nullptr when nothing answers.
    QWidget* widget(std::u16string_view reference);
    ui::KEXWindow* window(std::u16string_view reference);
    // The client area of a window: where its controls sit and its own mouse events arrive.
    QWidget* client(std::u16string_view reference);

    // A variable's value (empty when it does not exist).
    std::u16string var(std::u16string_view name);
    // The texts of the error boxes the program raised, in order.
    std::vector<std::u16string> errors() const;

  private:
    struct QtStarter {
        QtStarter(); // the application exists before anything below is made
    } qt_;

  public:
    TestDialogs dialogs;
    QtEventPump qtPump;
    SteppingPump pump{qtPump};
    PosixClock clock;
    Interp interp;
    ui::WindowLayer layer{interp};

  private:
    QObject& qtGuard(); // context of the session's own timers: they end with it

    int watchdogMs_;
    bool timedOut_ = false;
    std::unique_ptr<QObject> guard_;
};

// A click (press, then release) at the centre of a widget or at `at`.
void click(QWidget* w, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint());
// The widget Qt hands a mouse event at `at` inside `w`: the deepest visible child there (a
// list's or a text area's viewport, a combo box's line edit), with `at` made local to it.
QWidget* receiverAt(QWidget* w, QPoint& at);
// A double click at the centre of `w` or at `at`, delivered as Qt delivers one: press,
// release, double-click press, release, each to the widget under the mouse.
void doubleClick(QWidget* w, QPoint at = QPoint());
// Types `text` key by key into `w`, as the user would.
void type(QWidget* w, const char* text);
// A file drop of `paths` on `w` (drag enter first, as a real drag does); true when the drop was
// accepted.
bool dropFiles(QWidget* w, const QStringList& paths);

} // namespace tavomi::gui
