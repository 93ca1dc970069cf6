// The notification-area icon: it stands for one window, shows that window's icon (or the
// runtime's own) and caption, carries balloons, and hands its clicks to the window.
#include "platform/tray.h"

#include "platform/dialogs.h"
#include "ui/layer.h"
#include "ui/widgets.h"

// The fallback icon lives in a resource of this library; a static link keeps it only when
// something refers to it.
static void initTrayResources() {
    Q_INIT_RESOURCE(icons);
}

namespace tavomi::ui {

namespace {

constexpr int kTipLength = 127;
constexpr int kTitleLength = 63;
constexpr int kTextLength = 255;
constexpr int kBalloonMs = 15000;

// At most `n` UTF-16 units, never half a surrogate pair.
QString cut(const QString& s, int n) {
    if (s.size() <= n) return s;
    if (n > 0 && s.at(n - 1).isHighSurrogate()) --n;
    return s.left(n);
}

Tray* trayOf(Interp& in, UiState& st) {
    if (in.platform.tray) return in.platform.tray;
    if (!st.ownTray) st.ownTray = makeQtTray();
    return st.ownTray.get();
}

QIcon runtimeIcon() {
    initTrayResources();
    return QIcon(QStringLiteral(":/tavomi/runtime.png"));
}

void clicked(Interp& in, UiState& st, Tray::Click c) {
    UiObject* w = st.find(st.trayOwner);
    if (!w || !w->widget) return;
    if (w->widget->isVisible()) {
        w->widget->raise();
        w->widget->activateWindow();
    }
    const ObjectId id = w->id;
    switch (c) {
    case Tray::Click::Left:
        st.ev.button = 1;
        runWindowEvent(in, st, id, u"をクリック");
        break;
    case Tray::Click::Double:
        st.ev.button = 1;
        runWindowEvent(in, st, id, u"をダブルクリック");
        break;
    case Tray::Click::Right:
        st.ev.button = 2;
        runWindowEvent(in, st, id, u"を右クリック");
        break;
    case Tray::Click::Middle:
        break;
    }
}

} // namespace

bool isTrayName(TextView text) {
    const Text t = trimBlanks(text);
    return t == u"タスクトレイ" || t == u"通知領域";
}

void addTrayIcon(Interp& in, UiState& st, const Text& reference) {
    const Text what = trimBlanks(reference);
    UiObject* o = nullptr;
    if (what.empty()) {
        o = st.find(in.currentWindow);
        if (!o) o = st.find(st.mainWindow);
    } else {
        // A window named by its kind is loaded without being shown.
        Text kindWord;
        const int type = windowTypeOf(what, kindWord);
        o = resolveReference(in, st, what, type >= 0, nullptr);
        if (!o && type >= 0)
            o = createWindow(in, st, kindWord, type, TextView(what).substr(kindWord.size()), Text(),
                             false);
    }
    if (!o) return;
    UiObject* w = o->win ? o : st.find(o->window);
    if (!w || !w->widget) return;
    Tray* tray = trayOf(in, st);
    if (!tray || !tray->available()) return;
    QIcon icon = w->widget->windowIcon();
    // A null icon would show nothing at all.
    if (icon.isNull() || icon.availableSizes().isEmpty()) icon = runtimeIcon();
    st.trayOwner = w->id;
    st.trayTip = cut(w->widget->windowTitle(), kTipLength);
    tray->onClick = [&in, &st](Tray::Click c) { clicked(in, st, c); };
    tray->show(icon, st.trayTip);
}

void removeTrayIcon(Interp& in, UiState& st) {
    if (!st.trayOwner) return;
    st.trayOwner = 0;
    if (Tray* tray = trayOf(in, st)) {
        tray->onClick = nullptr;
        tray->hide();
    }
}

void trayBalloon(Interp& in, UiState& st, const Text& text, const Text& title, int style) {
    if (!st.trayOwner) return; // no icon: nothing to show it on
    Tray* tray = trayOf(in, st);
    if (!tray) return;
    const int kind = style & 0x70;
    const Tray::BalloonIcon icon = kind == 16                 ? Tray::BalloonIcon::Critical
                                   : kind == 48               ? Tray::BalloonIcon::Warning
                                   : kind == 64 || kind == 32 ? Tray::BalloonIcon::Information
                                                              : Tray::BalloonIcon::None;
    const QString t = title.empty() ? st.trayTip : QString::fromStdU16String(title);
    tray->balloon(cut(t, kTitleLength), cut(QString::fromStdU16String(text), kTextLength), icon,
                  kBalloonMs);
}

} // namespace tavomi::ui
