// Qt's signals and input events turned into the program's event procedures.
#pragma once

#include "ui/state.h"
#include "ui/widgets.h"

#include <QObject>
#include <QPointer>

class QKeyEvent;
class QDropEvent;
class QMouseEvent;

namespace tavomi::ui {

// Passes Qt events and window notifications to the interpreter's event procedures; it serves both
// as a Qt event filter through eventFilter and as a WindowListener whose overrides receive the
// window's uint64_t id.
class EventRouter : public QObject, public WindowListener {
    Q_OBJECT
  public:
    EventRouter(Interp& in, UiState& st) : in_(in), st_(st) {}
    void attach(UiObject& o);
    // The procedure an event name finds: the exact name first, then the folded one.
    const Procedure* findEventProcedure(TextView name);

    bool closeRequested(uint64_t window) override;
    void resized(uint64_t window) override;
    void stateChanged(uint64_t window) override;
    void activated(uint64_t window) override;
    void shown(uint64_t window) override;

  protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    ObjectId idOf(QObject* o) const;
    bool firstReceiver(QWidget* self, QEvent* e);
    void mouse(ObjectId id, QMouseEvent* e, int phase);
    bool key(ObjectId id, QWidget* target, QKeyEvent* e, bool down);
    bool pressDefaultOrCancel(ObjectId window, Kind focused, const QKeyEvent* e);
    bool drop(ObjectId id, QDropEvent* e);
    void change(ObjectId id);
    void click(ObjectId id);
    void timerTick(ObjectId id);

    Interp& in_;
    UiState& st_;
    // Backs the folded-name step of findEventProcedure; the generation starts at the all-ones
    // value.
    uint64_t foldedGeneration_ = ~uint64_t(0);
    std::unordered_map<Text, Text> foldedNames_;
    bool sending_ = false;
    // The last key event and the widget it reached, kept between calls; the QPointer turns null if
    // that widget is destroyed.
    const QEvent* lastKey_ = nullptr;
    QPointer<QWidget> lastKeyReceiver_;
};

} // namespace tavomi::ui
