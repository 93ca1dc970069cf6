// The commands that send keys as if they were typed: 入力 reads the send-keys notation, 入力２
// presses each character's code in the program's code page as a key code, 50 ms apart. Keys
// for the runtime's own windows become Qt key events at the focused widget, so a text box
// takes them and the program's key procedures run; keys for another program's window go to
// the desktop's key sender. A target (に) is activated first: a process id, else a title.
#include "platform/send_keys.h"
#include "core/codepage.h"
#include "core/statement.h"
#include "platform/processes.h"
#include "platform/qt_platform.h"
#include "platform/utf8.h"
#include "ui/keys.h"
#include "ui/layer.h"
#include "ui/widgets.h"
#include "ui/window_layer.h"

#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <algorithm>
#include <unistd.h>

namespace tavomi::ui {

namespace {

// Protection category of commands that affect other programs.
constexpr int kProtectPrograms = 2;
constexpr double kCodePauseSeconds = 0.05;
// How long an activated window of another program may take to receive the focus.
constexpr double kActivationWaitSeconds = 0.5;
constexpr double kActivationPollSeconds = 0.02;

struct SendKeysState {
    std::unique_ptr<KeySender> desktop;
    bool tried = false;
};

// The desktop's key sender, opened on first use; nullptr where other programs cannot be
// reached (no display, or the offscreen platform).
KeySender* desktopSender(Interp& in) {
    if (in.platform.keySender) return in.platform.keySender;
    SendKeysState& s = in.familyState<SendKeysState>();
    if (!s.tried) {
        s.tried = true;
        if (otherProgramsReachable()) s.desktop = makeXTestKeySender();
    }
    return s.desktop.get();
}

// Where the keys go: a window of the runtime (its focused widget), or the desktop.
struct Destination {
    QPointer<QWidget> own;
    bool desktop = false;
    bool allowed = false; // the protection check for other programs has passed
    bool refused = false; // ... or has refused: nothing is sent
};

std::vector<UiObject*> shownWindows(UiState& st) {
    std::vector<UiObject*> out;
    for (auto& [id, o] : st.objects)
        if (o->win && o->widget && o->widget->isVisible()) out.push_back(o.get());
    std::sort(out.begin(), out.end(), [](UiObject* a, UiObject* b) { return a->id < b->id; });
    return out;
}

// The shown window a title names, by the activation rule: exactly that title, else one that
// begins with it, else one that ends with it.
QWidget* ownWindowTitled(UiState& st, const Text& title) {
    if (title.empty()) return nullptr;
    const QString t = QString::fromStdU16String(title);
    const std::vector<UiObject*> windows = shownWindows(st);
    for (UiObject* w : windows)
        if (w->widget->windowTitle() == t) return w->widget;
    for (UiObject* w : windows)
        if (w->widget->windowTitle().startsWith(t)) return w->widget;
    for (UiObject* w : windows)
        if (w->widget->windowTitle().endsWith(t)) return w->widget;
    return nullptr;
}

bool titleMatches(const std::string& active, const std::string& wanted) {
    return !wanted.empty() &&
           (active == wanted || active.starts_with(wanted) || active.ends_with(wanted));
}

// A whole decimal number written in half- or full-width digits.
bool parseProcessId(const Text& value, long& pid) {
    const Text t = trimBlanks(toHalfWidth(value));
    if (t.empty() || t.size() > 10) return false;
    long long n = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9') return false;
        n = n * 10 + (c - u'0');
    }
    pid = static_cast<long>(n);
    return true;
}

QWidget* bringOwnForward(QWidget* w) {
    w->raise();
    w->activateWindow();
    return w;
}

// Activates what the に-argument names. A window of the runtime is taken as the destination;
// another program's window leaves the keys to the desktop once it has the focus (or after a
// short wait). Nothing found: the keys go wherever the focus is.
Destination activate(Interp& in, const Text& target) {
    Destination d;
    UiState* st = existingUiState(in);
    long pid = 0;
    const bool byProcess = parseProcessId(target, pid);
    if (st) {
        const std::vector<UiObject*> windows = shownWindows(*st);
        if (byProcess && pid == static_cast<long>(getpid())) {
            QWidget* active = QApplication::activeWindow();
            if (!active && !windows.empty()) active = windows.front()->widget;
            if (active) d.own = bringOwnForward(active);
            return d;
        }
        if (!byProcess)
            if (QWidget* w = ownWindowTitled(*st, target)) {
                d.own = bringOwnForward(w);
                return d;
            }
    }
    DesktopWindows* desktop = in.platform.desktopWindows;
    if (!desktop) return d;
    if (!in.checkProtection(kProtectPrograms)) {
        d.refused = true;
        return d;
    }
    d.allowed = true;
    std::string wanted;
    if (byProcess) {
        for (const DesktopWindow& w : desktop->list()) {
            if (w.pid != pid || !w.visible || w.owned) continue;
            if (desktop->activateHandle(w.handle)) wanted = w.title;
            break;
        }
        if (wanted.empty()) return d;
    } else {
        wanted = toUtf8(target);
        if (!desktop->activate(wanted)) return d;
    }
    d.desktop = true;
    for (double waited = 0; waited < kActivationWaitSeconds; waited += kActivationPollSeconds) {
        in.deliverEvents();
        if (titleMatches(desktop->activeTitle(), wanted)) break;
        in.waitSeconds(kActivationPollSeconds);
    }
    return d;
}

// Without a target the keys go where the focus is: the runtime's active window; else, where
// the desktop is reachable, the window that has the desktop's focus (one of the runtime's
// whose activation Qt has not seen yet, or another program's); else the program's current
// window. With no window focused anywhere the current window takes them too.
Destination focused(Interp& in) {
    Destination d;
    if (qtApplicationExists())
        if (QWidget* active = QApplication::activeWindow()) {
            d.own = active;
            return d;
        }
    UiState* st = existingUiState(in);
    std::vector<UiObject*> windows;
    if (st) windows = shownWindows(*st);
    QWidget* fallback = nullptr;
    if (UiObject* current = st ? st->find(in.currentWindow) : nullptr;
        current && current->win && current->widget && current->widget->isVisible()) {
        fallback = current->widget;
    } else if (!windows.empty()) {
        fallback = windows.front()->widget;
    }
    if (KeySender* sender = desktopSender(in)) {
        const std::vector<unsigned long long> path = sender->focusPath();
        for (unsigned long long id : path)
            for (UiObject* w : windows)
                if (w->widget->internalWinId() == static_cast<WId>(id)) {
                    d.own = w->widget;
                    return d;
                }
        if (!path.empty() || !fallback) {
            d.desktop = true;
            return d;
        }
    }
    d.own = fallback;
    return d;
}

// The widget a key event of the window goes to: its focused widget; in a window that has not
// had the focus yet, the first control that takes it, as activating the window would choose;
// else the window itself.
QWidget* keyReceiver(QWidget* window) {
    QWidget* focus = QApplication::focusWidget();
    if (focus && (focus == window || window->isAncestorOf(focus))) return focus;
    if (QWidget* own = window->focusWidget()) return own;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (window->isAncestorOf(w) && w->isVisible() && w->isEnabled() &&
            (w->focusPolicy() & Qt::TabFocus)) {
            w->setFocus(Qt::ActiveWindowFocusReason);
            return w;
        }
    return window;
}

void sendKeyEvent(const QPointer<QWidget>& window, QEvent::Type type, int key,
                  Qt::KeyboardModifiers mods, const QString& text) {
    if (!window) return;
    QKeyEvent event(type, key, mods, text);
    QApplication::sendEvent(keyReceiver(window), &event);
}

// One key at a window of the runtime: the modifiers go down first and up last, as they do on
// a keyboard, and the window's procedures see each of them.
void pressOwn(const QPointer<QWidget>& window, const KeyStroke& stroke) {
    const QtKeyPress p = qtKeyPressFor(stroke);
    if (p.key == 0 && p.text.isEmpty()) return;
    struct Modifier {
        Qt::KeyboardModifier flag;
        int key;
    };
    const Modifier order[] = {{Qt::ControlModifier, Qt::Key_Control},
                              {Qt::AltModifier, Qt::Key_Alt},
                              {Qt::ShiftModifier, Qt::Key_Shift}};
    Qt::KeyboardModifiers held = p.mods & Qt::KeypadModifier;
    for (const Modifier& m : order)
        if (p.mods & m.flag) {
            held |= m.flag;
            sendKeyEvent(window, QEvent::KeyPress, m.key, held, QString());
        }
    sendKeyEvent(window, QEvent::KeyPress, p.key, p.mods, p.text);
    sendKeyEvent(window, QEvent::KeyRelease, p.key, p.mods, p.text);
    for (auto it = std::rbegin(order); it != std::rend(order); ++it)
        if (p.mods & it->flag) {
            held &= ~it->flag;
            sendKeyEvent(window, QEvent::KeyRelease, it->key, held, QString());
        }
}

// Each character's code in the program's code page, as a key code; a character that takes
// more than one byte there has no key of that code and is left out.
std::vector<KeyStroke> codeStrokes(Interp& in, const Text& text) {
    std::vector<KeyStroke> keys;
    for (size_t i = 0; i < text.size(); ++i) {
        size_t n = 1;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) n = 2;
        const std::string bytes = encodeCodePage(TextView(text).substr(i, n), in.codePage);
        i += n - 1;
        if (bytes.size() != 1 || bytes[0] == 0) continue;
        keys.push_back({static_cast<unsigned char>(bytes[0]), 0, 0});
    }
    return keys;
}

void sendKeys(Interp& in, Statement& st, bool codes) {
    const Text text = in.evaluate(st.object);
    std::vector<KeyStroke> keys;
    if (codes) {
        keys = codeStrokes(in, text);
    } else if (!parseSendKeys(text, keys)) {
        // Key sending does not report failures; a malformed text sends nothing at all.
        return;
    }
    Destination d;
    const Text target = trimBlanks(st.target);
    if (!target.empty()) {
        const Text value = in.evaluate(target);
        in.deliverEvents();
        d = activate(in, value);
        if (d.refused) return;
        if (!d.own && !d.desktop) {
            const bool allowed = d.allowed;
            d = focused(in);
            d.allowed = allowed;
        }
    } else {
        d = focused(in);
    }
    if (d.desktop) {
        KeySender* sender = desktopSender(in);
        if (!sender || (!d.allowed && !in.checkProtection(kProtectPrograms))) return;
        if (!codes) {
            sender->send(keys);
        } else {
            for (const KeyStroke& k : keys) {
                if (in.pollStop()) break;
                sender->send({k});
                in.waitSeconds(kCodePauseSeconds);
            }
        }
    } else if (d.own) {
        for (const KeyStroke& k : keys) {
            if (!d.own || in.pollStop()) break;
            pressOwn(d.own, k);
            if (codes) in.waitSeconds(kCodePauseSeconds);
        }
    }
    in.deliverEvents();
}

void cmdSendKeys(Interp& in, Statement& st) {
    sendKeys(in, st, false);
}

void cmdSendKeyCodes(Interp& in, Statement& st) {
    sendKeys(in, st, true);
}

constexpr CommandBinding kCommands[] = {
    {u"入力", cmdSendKeys, nullptr, 0},
    {u"入力２", cmdSendKeyCodes, nullptr, 0},
};

} // namespace

void bindSendKeysFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
}

} // namespace tavomi::ui
