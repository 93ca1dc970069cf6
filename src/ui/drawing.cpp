// The pen and the turtle: drawing commands, the settings that change the pen and the turtle,
// and the functions that read them back. Everything is drawn into the surface of the current
// container (a window or a picture box) and shown by its canvas.
#include "ui/drawing.h"

#include "core/arrays.h"
#include "core/brackets.h"
#include "core/statement.h"
#include "library/colour.h"
#include "library/common.h"
#include "platform/dialogs.h"
#include "ui/layer.h"
#include "ui/pictures.h"
#include "ui/properties.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <cmath>
#include <vector>

namespace tavomi::ui {

// ---- The canvas

SurfaceCanvas::SurfaceCanvas(QWidget* host) : QWidget(host) {
    // The canvas lets mouse events through to the host's own controls and paints no background, so
    // the host shows where nothing is drawn.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setObjectName(QStringLiteral("tavomiSurface"));
    // The filter on the host keeps the canvas sized to it through resizes.
    host->installEventFilter(this);
    follow();
    // Lowered below its siblings, so the host's controls draw over the drawing.
    lower();
    show();
}

void SurfaceCanvas::follow() {
    // The canvas and its surface take the host's contents rectangle, so the surface's pixel size
    // follows the host.
    const QRect inner = host()->contentsRect();
    setGeometry(inner);
    surface.resize(inner.width(), inner.height());
}

bool SurfaceCanvas::eventFilter(QObject* watched, QEvent* e) {
    // The event is never consumed here; the host still gets its resize.
    if (watched == host() && e->type() == QEvent::Resize) follow();
    return QWidget::eventFilter(watched, e);
}

void SurfaceCanvas::refresh(bool locked) {
    // Dirty areas are collected even while locked, so the first unlocked refresh repaints
    // everything drawn under the lock.
    pending_ = pending_.united(surface.takeDirty());
    if (locked || scheduled_ || pending_.isEmpty()) return;
    // One repaint request per turn of the event loop, however many primitives ran before it.
    scheduled_ = true;
    // The canvas is the context of the timer, so a canvas destroyed first cancels the call.
    QTimer::singleShot(0, this, [this] {
        scheduled_ = false;
        update(pending_);
        pending_ = QRect();
    });
}

void SurfaceCanvas::paintEvent(QPaintEvent* e) {
    QPainter p(this);
    // Painting is clipped to the surface, so nothing is drawn past its size.
    p.setClipRect(e->rect().intersected(QRect(0, 0, surface.width(), surface.height())));
    if (surface.hasPicture()) p.drawImage(0, 0, surface.picture());
    // Any picture is drawn first and the drawing on top of it.
    if (!surface.drawing().isNull()) p.drawImage(0, 0, surface.drawing());
}

namespace {

QWidget* hostOf(UiObject& o) {
    if (!o.widget) return nullptr;
    // A window draws on its client area, a picture box on itself; no other object has a surface.
    if (o.win) return windowWidget(o)->client();
    if (qobject_cast<PictureWidget*>(o.widget.data())) return o.widget;
    return nullptr;
}

} // namespace

SurfaceCanvas* existingSurfaceOf(UiObject& o) {
    QWidget* host = hostOf(o);
    // Looks for an existing canvas without creating one.
    return host ? host->findChild<SurfaceCanvas*>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

SurfaceCanvas* surfaceOf(UiObject& o) {
    QWidget* host = hostOf(o);
    if (!host) return nullptr;
    auto* c = host->findChild<SurfaceCanvas*>(QString(), Qt::FindDirectChildrenOnly);
    // The canvas is created on first use. Its background colour is taken again from the host's
    // palette on each call.
    if (!c) c = new SurfaceCanvas(host);
    c->surface.setBack(host->palette().color(QPalette::Window).rgb());
    return c;
}

namespace {

DrawingState& drawing(Interp& in) {
    return in.familyState<DrawingState>();
}

struct Target {
    // Always set by currentTarget; object and canvas stay null when nothing can be drawn on.
    UiState* st;
    UiObject* object = nullptr;
    SurfaceCanvas* canvas = nullptr;
    double unit = 1; // pixels per unit of the surface
};

// Pixels per unit of a window's or picture box's 座標 (標準, 印刷用, ミリメートル, センチメートル).
double pixelsPerUnit(UiObject& o) {
    // Example: at 96 dpi, unit 2 gives 96 / 25.4, about 3.78 pixels per unit, and unit 1 gives 96
    // / 1440, about 0.067. Missing or other values give 1.
    if (!o.widget) return 1;
    // Windows keep their drawing settings with the window, picture boxes on the object.
    const auto& bag = o.win ? o.win->prop : o.prop;
    auto it = bag.find(u"座標");
    const int unit = it == bag.end() ? 0 : static_cast<int>(numericValue(it->second));
    // A non-positive dpi is taken as 96.
    const double dpi = o.widget->logicalDpiX() > 0 ? o.widget->logicalDpiX() : 96;
    switch (unit) {
    case 1:
        return dpi / 1440.0;
    case 2:
        return dpi / 25.4;
    case 3:
        return dpi / 2.54;
    default:
        return 1;
    }
}

Target currentTarget(Interp& in) {
    UiState& st = uiState(in);
    Target t{&st};
    // The container is the target, or the main window when the container is gone.
    t.object = st.find(st.container);
    if (!t.object) t.object = st.find(st.mainWindow);
    if (t.object) {
        t.canvas = surfaceOf(*t.object);
        t.unit = pixelsPerUnit(*t.object);
    }
    return t;
}

// A coordinate in units as a pixel, rounded to the nearest pixel and kept within reach.
int px(const Target& t, double units) {
    // Example: 10 units at 3.78 pixels per unit give 37.8, rounded to 38. The clamp keeps the cast
    // within int range.
    const double v = std::nearbyint(units * t.unit);
    return static_cast<int>(std::clamp(v, -1e6, 1e6));
}

QRgb penRgb(uint32_t colour) {
    return qtColour(colour).rgb();
}

uint32_t readColour(Interp& in, TextView text) {
    return colourFromText(in.evaluate(text));
}

void refresh(Target& t) {
    // A locked drawing collects its dirty area and does not schedule a repaint.
    if (t.canvas) t.canvas->refresh(t.st->drawingLock);
}

// Events after a move: at most every 10 ms, so long turtle walks do not spend their time
// painting; the stop flag is looked at every time.
void offerEvents(Interp& in) {
    DrawingState& d = drawing(in);
    // Without a clock, each move delivers events.
    const double now = in.platform.clock ? in.platform.clock->monotonicMs() : 0;
    // Example: moves at 0, 4 and 11 ms deliver at 0 and 11; the move at 4 only polls the stop
    // flag.
    if (!in.platform.clock || now - d.lastDelivery >= 10) {
        d.lastDelivery = now;
        in.deliverEvents();
    } else {
        in.pollStop();
    }
}

// ---- Points

bool numberOf(Interp& in, TextView text, double& out) {
    // An empty or non-numeric value returns false and leaves out unchanged, so callers keep their
    // default.
    const Text v = trimBlanks(in.evaluate(text));
    if (v.empty() || !isNumeric(v)) return false;
    out = numericValue(v);
    return true;
}

// Two values: with a separator outside brackets each part is evaluated, else the value is
// evaluated once and split ("50,30", a variable holding 10,20).
std::vector<Text> pointParts(Interp& in, TextView text) {
    Text t = trimBlanks(text);
    std::vector<Text> parts = splitList(t);
    if (parts.size() > 1) {
        for (Text& p : parts) p = trimBlanks(in.evaluate(trimBlanks(p)));
        return parts;
    }
    parts = splitList(in.evaluate(t));
    for (Text& p : parts) p = trimBlanks(p);
    return parts;
}

bool readPoint(Interp& in, TextView text, double& x, double& y) {
    std::vector<Text> parts = pointParts(in, text);
    // False only when there are no parts; a missing or non-numeric coordinate becomes 0.
    if (parts.empty()) return false;
    x = isNumeric(parts[0]) ? numericValue(parts[0]) : 0;
    y = parts.size() > 1 && isNumeric(parts[1]) ? numericValue(parts[1]) : 0;
    return true;
}

// A point argument that may be in full-width brackets and may begin with an object name and
// の (ピクチャー1の10,20): that object becomes the drawing surface.
bool readSurfacePoint(Interp& in, Target& t, TextView text, double& x, double& y) {
    Text s = trimBlanks(text);
    // Full-width brackets are stripped once, from both ends together.
    if (s.size() >= 2 && s.front() == u'（' && s.back() == u'）') s = s.substr(1, s.size() - 2);
    if (s.find(u'の') != Text::npos) {
        size_t position = 0;
        // position receives where the point text starts after the object name.
        UiObject* o = resolveReference(in, *t.st, s, true, &position);
        // The container moves only to an object that has a surface (surfaceOf may create its
        // canvas), and stays moved after the command. The target is rebuilt so its canvas and unit
        // follow.
        if (o && position && surfaceOf(*o)) {
            t.st->container = o->id;
            if (o->win) in.currentWindow = o->id;
            t = currentTarget(in);
            s = s.substr(position);
        }
    }
    return readPoint(in, s, x, y);
}

// ---- The turtle

QWidget* turtleHost(Target& t) {
    return t.canvas ? t.canvas->host() : nullptr;
}

void showTurtleFrame(DrawingState& d) {
    if (!d.turtle) return;
    // A custom shape wins over the built-in frames and does not turn.
    if (!d.shape.isNull()) {
        d.turtle->setPixmap(QPixmap::fromImage(d.shape));
        d.turtle->resize(d.shape.size());
        return;
    }
    // The built-in frames are loaded the first time they are needed; the heading chooses the
    // frame.
    if (d.frames[0].isNull()) d.frames = builtInTurtleFrames();
    const QImage& f = d.frames[static_cast<size_t>(turtleFrame(d.heading))];
    d.turtle->setPixmap(QPixmap::fromImage(f));
    d.turtle->resize(f.size());
}

// Puts the turtle's centre on the pen (it follows the surface it draws on).
void placeTurtle(Interp& in, Target& t) {
    DrawingState& d = drawing(in);
    if (!d.turtle || !t.canvas) return;
    QWidget* host = turtleHost(t);
    // The turtle moves to the host being drawn on. setParent hides a widget, so its visibility is
    // restored.
    if (d.turtle->parentWidget() != host) {
        const bool shown = d.turtle->isVisible();
        d.turtle->setParent(host);
        d.turtle->setVisible(shown);
    }
    const QPoint origin = t.canvas->geometry().topLeft();
    // The turtle's centre sits on the pen: canvas origin plus the pen in pixels, minus half the
    // turtle's size.
    d.turtle->move(origin.x() + px(t, t.canvas->penX) - d.turtle->width() / 2,
                   origin.y() + px(t, t.canvas->penY) - d.turtle->height() / 2);
    // Raised so it stays above the canvas and the controls.
    d.turtle->raise();
}

void turn(Interp& in, double angle) {
    DrawingState& d = drawing(in);
    d.heading = turnedHeading(d.heading, angle);
    // Only a built-in turtle that turns changes its picture.
    if (d.turtleTurns && d.shape.isNull()) showTurtleFrame(d);
}

constexpr double kDegree = 3.14159 / 180;

// Moves the pen forward, drawing when it is down. The position stays unrounded; the line is
// drawn between the nearest pixels.
void forward(Interp& in, Target& t, double distance, bool events = true) {
    DrawingState& d = drawing(in);
    if (!t.canvas) return;
    // The heading is in degrees, counted anticlockwise from the +x direction; y is subtracted
    // because screen y grows downward. Example: heading 90 and distance 10 move the pen about 10
    // units up.
    const double h = static_cast<double>(d.heading) * kDegree;
    const double nx = t.canvas->penX + distance * std::cos(h);
    const double ny = t.canvas->penY - distance * std::sin(h);
    // The line runs between the rounded pixels, while the pen keeps its exact position.
    if (d.penDown)
        t.canvas->surface.line(px(t, t.canvas->penX), px(t, t.canvas->penY), px(t, nx), px(t, ny),
                               penRgb(d.penColour), t.canvas->drawWidth);
    t.canvas->penX = nx;
    t.canvas->penY = ny;
    // With events off, the turtle, the repaint and the event delivery are all skipped.
    if (!events) return;
    placeTurtle(in, t);
    refresh(t);
    offerEvents(in);
}

void moveTo(Interp& in, Target& t, double x, double y) {
    if (!t.canvas) return;
    // Moves without drawing, whatever the pen state.
    t.canvas->penX = x;
    t.canvas->penY = y;
    placeTurtle(in, t);
    in.deliverEvents();
}

void moveToCentre(Interp& in, Target& t) {
    if (!t.canvas) return;
    // Example: a 400 by 300 pixel surface at unit 1 puts the pen at 200, 150.
    moveTo(in, t, t.canvas->surface.width() / 2.0 / t.unit,
           t.canvas->surface.height() / 2.0 / t.unit);
}

// The position of 位置 and of the に-argument of 書 and 点.
void setPosition(Interp& in, Target& t, TextView text) {
    const Text v = trimBlanks(text);
    if (v == u"中央") {
        moveToCentre(in, t);
        return;
    }
    double x = 0, y = 0;
    if (readPoint(in, v, x, y)) moveTo(in, t, x, y);
}

// ---- Commands

void cmdTurn(Interp& in, Statement& st, double sign) {
    double a = 0;
    // A non-numeric angle raises an error and does not turn.
    if (!numberOf(in, st.object, a)) {
        in.raiseError(36, kIconWarning);
        return;
    }
    // Right is negative because headings count anticlockwise.
    turn(in, sign * a);
    Target t = currentTarget(in);
    // The turtle is placed again because its frame size may change with the heading.
    placeTurtle(in, t);
}

void cmdRight(Interp& in, Statement& st) {
    cmdTurn(in, st, -1);
}
void cmdLeft(Interp& in, Statement& st) {
    cmdTurn(in, st, 1);
}

void cmdMove(Interp& in, Statement& st, double sign) {
    double a = 0;
    if (!numberOf(in, st.object, a)) {
        in.raiseError(36, kIconWarning);
        return;
    }
    Target t = currentTarget(in);
    forward(in, t, sign * a);
}

void cmdForward(Interp& in, Statement& st) {
    cmdMove(in, st, 1);
}
void cmdBack(Interp& in, Statement& st) {
    cmdMove(in, st, -1);
}

// 進: moves an object (not the pen) in the heading.
void cmdGo(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"だけ"});
    UiState& s = uiState(in);
    // The object is resolved silently; it may be missing.
    UiObject* o = resolveReference(in, s, st.object, true, nullptr);
    const Text dir = trimBlanks(st.target);
    double d = 0;
    // A missing or non-numeric distance leaves 0.
    numberOf(in, a[0], d);
    // 右 and 左 turn the shared heading by 90 before the object is checked, so the turn stays even
    // when nothing moves.
    if (dir == u"右")
        turn(in, -90);
    else if (dir == u"左")
        turn(in, 90);
    else if (dir == u"後ろ")
        d = -d;
    else if (dir != u"前")
        return;
    if (!o || !o->widget) return;
    const double h = static_cast<double>(drawing(in).heading) * kDegree;
    QWidget* w = o->widget;
    // The move is in the widget's parent coordinates, with y subtracted like the pen's.
    const double left = w->x() + d * std::cos(h), top = w->y() - d * std::sin(h);
    w->move(static_cast<int>(std::clamp(std::nearbyint(left), -1e6, 1e6)),
            static_cast<int>(std::clamp(std::nearbyint(top), -1e6, 1e6)));
    in.deliverEvents();
}

// 枝: a branching tree, walked with a stack of its own (deep trees cannot exhaust the native
// stack, and the stop flag ends a long one).
void cmdBranch(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"で"});
    std::vector<Text> parts = pointParts(in, a[0]);
    // The parts are length, depth and angle, in that order; missing or non-numeric parts are 0.
    auto part = [&](size_t i) {
        return i < parts.size() && isNumeric(parts[i]) ? numericValue(parts[i]) : 0.0;
    };
    const double length = part(0), angle = part(2);
    // The depth is rounded, capped at 1e9 and kept at 0 or more.
    const double depth = std::max(0.0, std::nearbyint(std::min(part(1), 1e9)));
    Target t = currentTarget(in);
    if (!t.canvas) return;
    DrawingState& d = drawing(in);
    struct Frame {
        double length, depth, x, y;
        float heading;
        int stage;
    };
    std::vector<Frame> stack;
    stack.push_back({length, depth, t.canvas->penX, t.canvas->penY, d.heading, 0});
    // Stage 0 draws the trunk and pushes the left child, stage 1 pushes the right one, and later
    // stages restore and pop. Example: length 90, depth 1, angle 60 draws a 60 trunk, then turns
    // +30 for a 40 branch and −60 for the other 40 branch.
    while (!stack.empty()) {
        // The stop flag is checked at each step; stopping leaves the pen and heading where they
        // are.
        if (in.pollStop()) break;
        // push_back may move the frames, so f is never used after a push; the loop continues and
        // takes back() again.
        Frame& f = stack.back();
        if (f.stage == 0) {
            f.stage = 1;
            forward(in, t, f.length * 2 / 3);
            if (f.depth != 0) {
                turn(in, angle / 2);
                stack.push_back(
                    {2 * f.length / 3, f.depth - 1, t.canvas->penX, t.canvas->penY, d.heading, 0});
                continue;
            }
            // A leaf pushes no children and goes straight to restoring.
            f.stage = 3;
        }
        if (f.stage == 1) {
            f.stage = 2;
            turn(in, -angle);
            stack.push_back(
                {2 * f.length / 3, f.depth - 1, t.canvas->penX, t.canvas->penY, d.heading, 0});
            continue;
        }
        // Both subtrees drawn (or none): pen and heading go back, the turtle stays.
        t.canvas->penX = f.x;
        t.canvas->penY = f.y;
        d.heading = f.heading;
        stack.pop_back();
    }
    // The heading was restored without updating the picture, so the frame is shown now.
    if (d.turtleTurns && d.shape.isNull()) showTurtleFrame(d);
    refresh(t);
}

bool filledWord(Statement& st) {
    return trimBlanks(particleArg(st, u"して")) == u"塗りつぶ";
}

// The から-argument of 線, 円 and 四角形: the start point, set as the pen position first.
void startFrom(Interp& in, Target& t, Statement& st) {
    const Text from = trimBlanks(particleArg(st, u"から"));
    double x = 0, y = 0;
    // A start point may switch the drawing surface through readSurfacePoint, so the caller's
    // target changes with it.
    if (!from.empty() && readSurfacePoint(in, t, from, x, y) && t.canvas) {
        t.canvas->penX = x;
        t.canvas->penY = y;
    }
}

void cmdEllipse(Interp& in, Statement& st) {
    Target t = currentTarget(in);
    startFrom(in, t, st);
    if (!t.canvas) return;
    double w = 0, h = 0;
    // The で argument is the size; without one the size stays 0, 0. The pen does not move.
    readPoint(in, particleArg(st, u"で"), w, h);
    const int x = px(t, t.canvas->penX), y = px(t, t.canvas->penY);
    // The size is the difference of rounded pixels, so joined shapes meet exactly.
    t.canvas->surface.ellipse(x, y, px(t, t.canvas->penX + w) - x, px(t, t.canvas->penY + h) - y,
                              penRgb(drawing(in).penColour), t.canvas->drawWidth, filledWord(st));
    refresh(t);
}

void cmdLine(Interp& in, Statement& st) {
    Target t = currentTarget(in);
    startFrom(in, t, st);
    if (!t.canvas) return;
    double x = 0, y = 0;
    // With no end point nothing is drawn. The pen moves to the end, so lines chain.
    if (!readPoint(in, particleArg(st, u"で"), x, y)) return;
    t.canvas->surface.line(px(t, t.canvas->penX), px(t, t.canvas->penY), px(t, x), px(t, y),
                           penRgb(drawing(in).penColour), t.canvas->drawWidth);
    t.canvas->penX = x;
    t.canvas->penY = y;
    refresh(t);
}

void cmdBox(Interp& in, Statement& st) {
    Target t = currentTarget(in);
    startFrom(in, t, st);
    if (!t.canvas) return;
    double w = 0, h = 0, x2 = 0, y2 = 0;
    readPoint(in, particleArg(st, u"で"), w, h);
    const Text corner = trimBlanks(st.target);
    // A corner in the target wins over the size. Example: pen 10, 10 and で 30, 20 give the corner
    // 40, 30. The pen does not move.
    if (corner.empty() || !readPoint(in, corner, x2, y2)) {
        x2 = t.canvas->penX + w;
        y2 = t.canvas->penY + h;
    }
    t.canvas->surface.box(px(t, t.canvas->penX), px(t, t.canvas->penY), px(t, x2), px(t, y2),
                          penRgb(drawing(in).penColour), t.canvas->drawWidth, filledWord(st));
    refresh(t);
}

QFont surfaceFont(Target& t) {
    return t.canvas ? t.canvas->host()->font() : QFont();
}

void cmdWrite(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"で"});
    DrawingState& d = drawing(in);
    // The colour given with で stays the pen colour after the statement.
    if (!trimBlanks(a[0]).empty()) d.penColour = readColour(in, a[0]);
    Target t = currentTarget(in);
    if (!trimBlanks(st.target).empty()) setPosition(in, t, st.target);
    if (!t.canvas) return;
    Text text = in.evaluate(st.object);
    // Line feeds are removed while carriage returns stay, so only CR breaks a line on the surface.
    std::erase(text, u'\n');
    const double x = t.canvas->penX, y = t.canvas->penY;
    const QPoint end = t.canvas->surface.text(px(t, x), px(t, y), QString::fromStdU16String(text),
                                              surfaceFont(t), penRgb(d.penColour));
    // Without a break the pen moves right by the drawn width in units. Example: unit 2, x 5 (pixel
    // 10), end 50 gives 5 + 40 / 2 = 25. With a break it takes the end point.
    if (text.find(u'\r') == Text::npos) {
        t.canvas->penX = x + (end.x() - px(t, x)) / t.unit;
    } else {
        t.canvas->penX = end.x() / t.unit;
        t.canvas->penY = end.y() / t.unit;
    }
    refresh(t);
    in.deliverEvents();
}

QImage turtlePicture(Interp& in) {
    DrawingState& d = drawing(in);
    if (!d.shape.isNull()) return d.shape;
    if (d.frames[0].isNull()) d.frames = builtInTurtleFrames();
    // A turtle that does not turn always stamps frame 0.
    return d.frames[static_cast<size_t>(d.turtleTurns ? turtleFrame(d.heading) : 0)];
}

void stamp(Interp& in, Statement& st, double sx, double sy) {
    Target t = currentTarget(in);
    if (!t.canvas) return;
    const QImage pic = turtlePicture(in);
    double x = 0, y = 0;
    int left = 0, top = 0;
    // A given point is the top-left corner; otherwise the picture is centred on the pen.
    if (!trimBlanks(st.target).empty() && readPoint(in, st.target, x, y)) {
        left = px(t, x);
        top = px(t, y);
    } else {
        left = px(t, t.canvas->penX) - pic.width() / 2;
        top = px(t, t.canvas->penY) - pic.height() / 2;
    }
    const double w = std::nearbyint(pic.width() * sx), h = std::nearbyint(pic.height() * sy);
    // Sizes are checked as absolute values; an oversized side raises an error that names that
    // size.
    if (std::fabs(w) > kMaxPictureSide || std::fabs(h) > kMaxPictureSide) {
        in.raiseError(8, kIconInformation, formatNumber(std::fabs(w) > kMaxPictureSide ? w : h));
        return;
    }
    t.canvas->surface.paint(pic, left, top, static_cast<int>(w), static_cast<int>(h));
    refresh(t);
}

void cmdStamp(Interp& in, Statement& st) {
    stamp(in, st, 1, 1);
}

void cmdBigStamp(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"で"});
    double sx = 1, sy = 1;
    std::vector<Text> parts = pointParts(in, a[0]);
    // One number scales both sides; a second number scales y. Example: "2,3" doubles the width and
    // triples the height.
    if (!parts.empty() && isNumeric(parts[0])) sx = sy = numericValue(parts[0]);
    if (parts.size() > 1 && isNumeric(parts[1])) sy = numericValue(parts[1]);
    stamp(in, st, sx, sy);
}

void cmdPoint(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"で"});
    DrawingState& d = drawing(in);
    Target t = currentTarget(in);
    // With a target, で is the colour and the target the position; without one, で is the position.
    // Example: "10,20に赤で点" draws at 10, 20 and keeps that colour as the pen colour.
    if (!trimBlanks(st.target).empty()) {
        if (!trimBlanks(a[0]).empty()) d.penColour = readColour(in, a[0]);
        setPosition(in, t, st.target);
    } else if (!trimBlanks(a[0]).empty()) {
        setPosition(in, t, a[0]);
    }
    if (!t.canvas) return;
    t.canvas->surface.point(px(t, t.canvas->penX), px(t, t.canvas->penY), penRgb(d.penColour));
    refresh(t);
}

void cmdFill(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"で"});
    DrawingState& d = drawing(in);
    Target t = currentTarget(in);
    double x = 0, y = 0;
    const bool at = !trimBlanks(st.target).empty() && readSurfacePoint(in, t, st.target, x, y);
    if (!t.canvas) return;
    if (!at) {
        x = t.canvas->penX;
        y = t.canvas->penY;
    }
    // The fill colour does not become the pen colour, unlike 書 and 点.
    const uint32_t colour = trimBlanks(a[0]).empty() ? d.penColour : readColour(in, a[0]);
    t.canvas->surface.fill(px(t, x), px(t, y), penRgb(colour));
    refresh(t);
}

void cmdShowTurtle(Interp& in, Statement&) {
    DrawingState& d = drawing(in);
    // The built-in frames are reloaded on each call.
    d.frames = builtInTurtleFrames();
    Target t = currentTarget(in);
    if (!t.canvas) return;
    // The label is created once, in the current host, and lets mouse events through.
    if (!d.turtle) {
        d.turtle = new QLabel(turtleHost(t));
        d.turtle->setAttribute(Qt::WA_TransparentForMouseEvents);
        d.turtle->setObjectName(QStringLiteral("tavomiTurtle"));
    }
    showTurtleFrame(d);
    placeTurtle(in, t);
    d.turtle->show();
}

void cmdPenUp(Interp& in, Statement&) {
    drawing(in).penDown = false;
}
void cmdPenDown(Interp& in, Statement&) {
    drawing(in).penDown = true;
}

// ---- Settings

void setColour(Interp& in, Statement& st) {
    DrawingState& d = drawing(in);
    d.penColour = readColour(in, st.object);
    Target t = currentTarget(in);
    if (t.canvas) {
        QWidget* host = t.canvas->host();
        QPalette p = host->palette();
        // The host's text colour follows the pen, and the colour is kept on the widget as
        // tavomiFore.
        p.setColor(QPalette::WindowText, qtColour(d.penColour));
        host->setPalette(p);
        if (t.object && t.object->widget)
            t.object->widget->setProperty("tavomiFore", QVariant::fromValue<uint>(d.penColour));
    }
}

void setBack(Interp& in, Statement& st) {
    const uint32_t colour = readColour(in, st.object);
    Target t = currentTarget(in);
    if (!t.canvas || !t.object) return;
    QWidget* host = t.canvas->host();
    QPalette p = host->palette();
    p.setColor(QPalette::Window, qtColour(colour));
    host->setPalette(p);
    // autoFillBackground makes the host paint the new palette colour; the surface gets the same
    // background.
    host->setAutoFillBackground(true);
    if (t.object->widget)
        t.object->widget->setProperty("tavomiBack", QVariant::fromValue<uint>(colour));
    t.canvas->surface.setBack(qtColour(colour).rgb());
    host->update();
    in.deliverEvents();
}

void setWidth(Interp& in, Statement& st) {
    Target t = currentTarget(in);
    double w = 1;
    if (!t.canvas || !numberOf(in, st.object, w)) return;
    // Rounded and kept within 1 to 16384; a non-numeric value leaves the width unchanged.
    t.canvas->drawWidth = static_cast<int>(std::clamp(std::nearbyint(w), 1.0, 16384.0));
}

void setPositionSetting(Interp& in, Statement& st) {
    Target t = currentTarget(in);
    const Text raw = trimBlanks(st.object);
    if (raw == u"中央") {
        setPosition(in, t, raw);
        return;
    }
    double x = 0, y = 0;
    if (readPoint(in, raw, x, y)) moveTo(in, t, x, y);
}

void setHeading(Interp& in, Statement& st) {
    double v = 0;
    if (!numberOf(in, st.object, v)) return;
    DrawingState& d = drawing(in);
    // The setting counts clockwise from straight up: 0 becomes 90 (up) and 90 becomes 0 (right).
    d.heading = turnedHeading(static_cast<float>(90 - v), 0);
    if (d.turtleTurns && d.shape.isNull()) showTurtleFrame(d);
}

void setShape(Interp& in, Statement& st) {
    DrawingState& d = drawing(in);
    const Text v = trimBlanks(in.evaluate(st.object));
    const Text raw = trimBlanks(st.object);
    // The built-in names are matched both evaluated and as written.
    if (v == u"かめ" || v == u"亀" || v == u"カメ" || raw == u"かめ" || raw == u"亀" ||
        raw == u"カメ") {
        d.shape = QImage();
        d.turtleTurns = true;
    } else {
        QImage pic = pictureSource(in, v, raw);
        // An unreadable picture leaves the current shape unchanged.
        if (pic.isNull()) return;
        d.shape = pic;
        d.turtleTurns = false;
    }
    showTurtleFrame(d);
    Target t = currentTarget(in);
    placeTurtle(in, t);
}

void setFontName(Interp& in, Statement& st) {
    Target t = currentTarget(in);
    if (!t.canvas) return;
    QFont f = t.canvas->host()->font();
    f.setFamily(QString::fromStdU16String(in.evaluate(st.object)));
    // The host's font is what 書 writes with.
    t.canvas->host()->setFont(f);
}

void setFontSize(Interp& in, Statement& st) {
    Target t = currentTarget(in);
    double v = 0;
    // Non-positive sizes, NaN and sizes over 1000 are ignored.
    if (!t.canvas || !numberOf(in, st.object, v) || !(v > 0) || v > 1000) return;
    QFont f = t.canvas->host()->font();
    f.setPointSizeF(v);
    t.canvas->host()->setFont(f);
}

// ---- Functions

Text fnPenX(Interp& in, const Text&) {
    Target t = currentTarget(in);
    // The position is in surface units, not pixels.
    return formatNumber(t.canvas ? t.canvas->penX : 0);
}

Text fnPenY(Interp& in, const Text&) {
    Target t = currentTarget(in);
    return formatNumber(t.canvas ? t.canvas->penY : 0);
}

Text fnPenColour(Interp& in, const Text&) {
    return colourToText(drawing(in).penColour);
}

Text fnColour(Interp& in, const Text& args) {
    Target t = currentTarget(in);
    // -1 when there is no surface or the pixel lies outside it.
    if (!t.canvas) return u"-1";
    double x = t.canvas->penX, y = t.canvas->penY;
    if (!trimBlanks(args).empty()) readPoint(in, args, x, y);
    const int64_t p = t.canvas->surface.pixel(px(t, x), px(t, y));
    if (p < 0) return u"-1";
    const auto rgb = static_cast<uint32_t>(p);
    // Red goes to the low byte and blue to the high one: pure blue gives 255 << 16.
    return colourToText(qRed(rgb) | qGreen(rgb) << 8 | static_cast<uint32_t>(qBlue(rgb)) << 16);
}

constexpr CommandBinding kCommands[] = {
    {u"進", cmdGo, nullptr, 0},
    {u"右へ", cmdRight, nullptr, 0},
    {u"左へ", cmdLeft, nullptr, 0},
    {u"前へ", cmdForward, nullptr, 0},
    {u"後ろへ", cmdBack, nullptr, 0},
    {u"枝", cmdBranch, nullptr, 0},
    {u"円", cmdEllipse, u"で から して", 0},
    {u"線", cmdLine, u"で から", 0},
    {u"四角形", cmdBox, u"で から して", 0},
    {u"書", cmdWrite, nullptr, 0},
    {u"大きくスタンプ", cmdBigStamp, nullptr, 0},
    {u"スタンプ", cmdStamp, nullptr, 0},
    {u"点", cmdPoint, nullptr, 0},
    {u"塗", cmdFill, nullptr, 0},
    {u"出てこい", cmdShowTurtle, nullptr, 0},
    {u"上げろ", cmdPenUp, nullptr, 0},
    {u"下げろ", cmdPenDown, nullptr, 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"アイコンの横", fnPenX, nullptr, 0},
    {u"アイコンの縦", fnPenY, nullptr, 0},
    {u"色", fnColour, nullptr, 0},
    {u"アイコンの色", fnPenColour, nullptr, 0},
};

constexpr SettingBinding kSettings[] = {
    {u"色", setColour},           {u"形", setShape},
    {u"背景", setBack},           {u"位置", setPositionSetting},
    {u"向き", setHeading},        {u"太さ", setWidth},
    {u"文字サイズ", setFontSize}, {u"書体", setFontName},
};

} // namespace

// ---- Entry points

void clearDrawingSurface(Interp& in) {
    Target t = currentTarget(in);
    if (!t.canvas) return;
    t.canvas->surface.clear();
    // The object's picture and file name are cleared as well as the drawing.
    if (t.object) clearObjectSurface(*t.object);
    t.canvas->drawWidth = 1;
    refresh(t);
    // moveToCentre delivers events, which can run other code; the pen state from before is put
    // back afterwards.
    const bool down = drawing(in).penDown;
    moveToCentre(in, t);
    drawing(in).penDown = down;
}

void clearObjectSurface(UiObject& o) {
    // Only a canvas that already exists is cleared; none is created.
    if (auto* pw = qobject_cast<PictureWidget*>(o.widget.data())) pw->surface() = QImage();
    o.pictureFile.clear();
    if (SurfaceCanvas* c = existingSurfaceOf(o)) {
        c->surface.clear();
        c->refresh(false);
    }
}

void commitObjectSurface(UiObject& o) {
    // Unlike clearing, this creates a canvas when none exists.
    if (SurfaceCanvas* c = surfaceOf(o)) {
        c->surface.commit();
        c->refresh(false);
    }
}

void hideTurtle(Interp& in) {
    // Does not create drawing state just to hide the turtle.
    if (DrawingState* d = in.existingFamilyState<DrawingState>(); d && d->turtle) d->turtle->hide();
}

void setObjectPicture(UiObject& o, const QImage& picture) {
    if (SurfaceCanvas* c = surfaceOf(o)) {
        c->surface.setPicture(picture);
        c->refresh(false);
    }
}

void bindDrawingFamily(VocabularyBuilder& b) {
    // This file's tables come before the picture and effect families.
    b.bind(kCommands);
    b.bind(kFunctions);
    b.bind(kSettings);
    bindPicturesFamily(b);
    bindEffectsFamily(b);
}

} // namespace tavomi::ui
