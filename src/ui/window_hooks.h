// Handlers that plug-in parts hang on a window: each event of the window and of its client
// area is offered to them in the order they were added, before the program's own procedures
// see it, until one consumes it.
#pragma once

class QEvent;
class QObject;

namespace tavomi::ui {

struct UiObject;

class WindowEventHandler {
  public:
    virtual ~WindowEventHandler() = default;
    // True when the handler consumed the event: later handlers and the program never see it.
    virtual bool windowEvent(QObject* target, QEvent* e) = 0;
};

// A handler is added once; it must be removed before it is destroyed (or the window goes).
void addWindowEventHandler(UiObject& window, WindowEventHandler* handler);
void removeWindowEventHandler(UiObject& window, WindowEventHandler* handler);

} // namespace tavomi::ui
