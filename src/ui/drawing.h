// The drawing layer of windows and picture boxes: the surface each keeps, the widget that shows
// it, the pen and turtle state of the program, and the entry points the other commands use
// (クリア, 再描画, 隠, 絵).
#pragma once

#include "core/tables.h"
#include "ui/state.h"
#include "ui/surface.h"

#include <QLabel>
#include <QPointer>
#include <QWidget>
#include <array>

namespace tavomi::ui {

// Shows a surface over its owner's background and follows the owner's inner area. It lets the
// mouse through, so the owner keeps its events, and lies below every control.
class SurfaceCanvas : public QWidget {
    Q_OBJECT
  public:
    explicit SurfaceCanvas(QWidget* host);
    Surface surface;
    double penX = 0, penY = 0; // in the owner's units
    int drawWidth = 1;
    // Asks for a repaint of what changed, once the toolkit next paints (held while `locked`).
    void refresh(bool locked);
    QWidget* host() const { return parentWidget(); }

  protected:
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

  private:
    void follow();
    QRect pending_;
    bool scheduled_ = false;
};

// The program's pen and turtle (dropped with the program at reset).
struct DrawingState {
    uint32_t penColour = 0;
    bool penDown = true;
    float heading = 90;
    bool turtleTurns = true;
    QPointer<QLabel> turtle;
    QImage shape;                    // 形 given as a picture; empty for the built-in turtle
    std::array<QImage, 24> frames{}; // the built-in turtle, frame 0 heading up
    double lastDelivery = -1e9;
    int jpegQuality = 0;
    bool jpegProgressive = false;
};

// The surface of a window or picture box (made on first use); nullptr for other objects.
SurfaceCanvas* surfaceOf(UiObject& o);
// The surface of an object if it has one already.
SurfaceCanvas* existingSurfaceOf(UiObject& o);

// ---- Entry points for the window commands
void clearDrawingSurface(Interp& in);  // クリア without an object
void clearObjectSurface(UiObject& o);  // クリア of a picture box or window
void commitObjectSurface(UiObject& o); // 再描画: the image becomes the picture
void hideTurtle(Interp& in);           // 隠 without an object
void setObjectPicture(UiObject& o, const QImage& picture);

// The built-in turtle: 24 frames of 32 × 32, frame k turned k × 15° clockwise from heading up,
// white made transparent.
std::array<QImage, 24> builtInTurtleFrames();
// Turtle maths, kept apart for the tests: the heading after turning by `angle` degrees, and the
// frame that shows a heading.
float turnedHeading(float heading, double angle);
int turtleFrame(float heading);

void bindDrawingFamily(VocabularyBuilder& b);
void bindEffectsFamily(VocabularyBuilder& b);

} // namespace tavomi::ui
