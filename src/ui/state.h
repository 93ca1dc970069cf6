// What the window layer keeps for one interpreter: objects by identity, the registries that
// map names to them, and the event state. It lives in the interpreter's family state, so a
// program reset drops it (and with it every window) and two interpreters never share it.
#pragma once

#include "core/interp.h"
#include "platform/keyboard.h"
#include "ui/kinds.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <array>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

namespace tavomi {
class Tray;
}

namespace tavomi::ui {

class EventRouter;

// 相対位置: margins to the container's edges; `omitted` marks sides left out (1 left, 2 top,
// 4 right, 8 bottom).
struct Anchor {
    int left = 0, top = 0, right = 0, bottom = 0;
    int omitted = 0;
};

struct WindowData {
    Text windowName;    // registered name; empty for the main window
    Text windowType;    // kind word it was made with; empty for the main window
    int typeNumber = 0; // 0 ウィンドウ … 5 フルスクリーン
    // Outer size limits; a limit applies only when both of its numbers are above 0.
    int maxSizeX = 0, maxSizeY = 0, minSizeX = 0, minSizeY = 0;
    // 最小化ボタン, 最大化ボタン, システムメニュー: switched off, they leave the kind's flags out.
    bool noMinButton = false, noMaxButton = false, noSystemMenu = false;
    bool noTaskbar = false; // タスクバー表示 0
    // 固定ウィンドウ and 固定ツールウィンドウ: the user cannot resize them, the program can.
    bool fixedSize() const { return typeNumber == 1 || typeNumber == 4; }
    // Named objects: folded name → object, and the name each object was registered under.
    std::unordered_map<Text, ObjectId> collObj;
    std::unordered_map<ObjectId, Text> collObAlias;
    std::map<ObjectId, Anchor> collObjAnchor;
    std::unordered_map<Text, Text> prop; // the window's property bag
    std::vector<ObjectId> controls;      // in creation order
    std::array<int, static_cast<size_t>(Kind::Count)> counters{};
    std::array<ObjectId, static_cast<size_t>(Kind::Count)> nullObjects{};
    int tabOrder = 0;
    int penX = 0, penY = 0; // where the next control is placed
    bool mouseMoveBusy = false, resizeBusy = false;
    ObjectId runningTimer = 0; // the timer whose event procedure is running
    // エンター and キャンセル: the buttons Enter and Esc press, one of each per window.
    ObjectId defaultButton = 0, cancelButton = 0;
};

struct UiObject {
    ObjectId id = 0;
    Kind kind = Kind::Window;
    int index = 0;          // element number; 0 is the kind's template (null object)
    ObjectId window = 0;    // owning window (a window owns itself)
    ObjectId container = 0; // window, frame or picture it sits in
    QPointer<QWidget> widget;
    QPointer<QTimer> timer;
    std::unique_ptr<WindowData> win;     // windows only
    Text tag;                            // 情報
    std::unordered_map<Text, Text> prop; // a picture box's drawing settings
    Text pictureFile, cursorFile;
    int cursor = 0;
    int dropMode = 0;
    int dock = 0;
    bool loaded = true; // false once deleted; the record stays until the event that held it ends
};

struct EventState {
    int mouseX = 0, mouseY = 0, button = 0;
    int keyCode = 0, shift = 0;
    Text keyName;
};

struct UiState {
    UiState();
    ~UiState();
    UiState(const UiState&) = delete;
    UiState& operator=(const UiState&) = delete;

    Interp* interp = nullptr;
    std::unordered_map<ObjectId, std::unique_ptr<UiObject>> objects;
    std::unordered_map<Text, ObjectId> windows; // folded name → window
    ObjectId mainWindow = 0;
    ObjectId container = 0; // where new controls go (場所)
    ObjectId previousTopic = 0;
    int windowCount = 1;
    EventState ev;
    std::vector<Text> dropped;
    // The keys the program's windows saw go down and not yet up, for キー状態 without an X server.
    std::set<int> keysDown;
    std::unique_ptr<KeyboardState> keyboard; // the X server's key map, when there is one
    bool keyboardLooked = false;
    bool closeRefused = false; // 閉じない inside a close procedure
    bool drawingLock = false;  // 描画ロック: the drawing commands hold their repaints
    int eventDepth = 0;        // event procedures running; releases wait until it is 0
    int quietChanges = 0;      // the program is changing items: no click or change runs
    // The mouse buttons held as of the last press or release a program's widget received.
    Qt::MouseButtons buttonsHeld;
    QPointF pressedAt; // screen position of the last press
    std::vector<ObjectId> pendingRelease;
    ObjectId nextId = 1;
    std::unique_ptr<EventRouter> router;
    // The notification-area icon: the desktop's tray unless the platform gave one, and the
    // window the icon stands for (0 while no icon is shown).
    std::unique_ptr<Tray> ownTray;
    ObjectId trayOwner = 0;
    QString trayTip;

    UiObject* find(ObjectId id) {
        auto it = objects.find(id);
        return it == objects.end() || !it->second->loaded ? nullptr : it->second.get();
    }
    WindowData* windowData(ObjectId id) {
        UiObject* o = find(id);
        return o && o->win ? o->win.get() : nullptr;
    }
};

// While one lives, what the program does to a control's items (adding, deleting, clearing)
// raises none of the control's events: those answer the user and the program's own selection.
class QuietChanges {
  public:
    explicit QuietChanges(UiState& st) : st_(st) { ++st_.quietChanges; }
    ~QuietChanges() { --st_.quietChanges; }
    QuietChanges(const QuietChanges&) = delete;
    QuietChanges& operator=(const QuietChanges&) = delete;

  private:
    UiState& st_;
};

} // namespace tavomi::ui
