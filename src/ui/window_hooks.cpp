#include "ui/window_hooks.h"

#include "ui/layer.h"
#include "ui/widgets.h"

#include <algorithm>
#include <vector>

namespace tavomi::ui {

namespace {

// One filter per window, installed after the program's event router: Qt offers an event to
// the filter installed last first, so the handlers come before the program's procedures.
class HandlerList : public QObject {
  public:
    explicit HandlerList(QObject* parent) : QObject(parent) {
        setObjectName(QStringLiteral("tavomiHandlers"));
    }
    std::vector<WindowEventHandler*> handlers;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override {
        // A handler may remove itself (or others) while it runs.
        const std::vector<WindowEventHandler*> now = handlers;
        for (WindowEventHandler* h : now)
            if (std::find(handlers.begin(), handlers.end(), h) != handlers.end() &&
                h->windowEvent(watched, e))
                return true;
        return QObject::eventFilter(watched, e);
    }
};

HandlerList* listOf(UiObject& window, bool make) {
    KEXWindow* w = windowWidget(window);
    if (!w) return nullptr;
    // Found by name: the class has no meta-object of its own to cast by.
    auto* list = static_cast<HandlerList*>(
        w->findChild<QObject*>(QStringLiteral("tavomiHandlers"), Qt::FindDirectChildrenOnly));
    if (list || !make) return list;
    list = new HandlerList(w);
    w->installEventFilter(list);
    w->client()->installEventFilter(list);
    return list;
}

} // namespace

void addWindowEventHandler(UiObject& window, WindowEventHandler* handler) {
    HandlerList* list = handler ? listOf(window, true) : nullptr;
    if (!list ||
        std::find(list->handlers.begin(), list->handlers.end(), handler) != list->handlers.end())
        return;
    list->handlers.push_back(handler);
}

void removeWindowEventHandler(UiObject& window, WindowEventHandler* handler) {
    if (HandlerList* list = listOf(window, false)) std::erase(list->handlers, handler);
}

} // namespace tavomi::ui
