/*
 * KEXWindow reports what happens to a window (close requests, resizes, shows, state and activation
 * changes) to its WindowListener under its id, until closeQuietly silences it. PictureWidget keeps
 * an image surface that only grows and paints it at the top-left over its frame. ShapeWidget
 * paints a line or an outlined shape from its public fields, clamping out-of-range style numbers.
 */
#include "ui/widgets.h"

#include <QCloseEvent>
#include <QLayout>
#include <QPainter>

namespace tavomi::ui {

KEXWindow::KEXWindow(uint64_t id, WindowListener* listener)
    : id_(id), listener_(listener), client_(new QWidget(this)) {
    client_->setObjectName(QStringLiteral("client"));
    client_->setAutoFillBackground(true);
    setCentralWidget(client_);
    resize(400, 300);
    // Lay out now, not when first shown: the client's size decides where controls start.
    if (QLayout* l = layout()) l->activate();
}

// quiet_ is set first and never cleared, so the closeEvent that close() triggers accepts without
// asking the listener, and later resize, show and change events are no longer reported.
void KEXWindow::closeQuietly() {
    quiet_ = true;
    close();
}

// Refusal is the only way to keep the window open: it needs a listener, no quiet close, and
// closeRequested returning false.
void KEXWindow::closeEvent(QCloseEvent* e) {
    if (quiet_ || !listener_ || listener_->closeRequested(id_))
        e->accept();
    else
        e->ignore();
}

void KEXWindow::resizeEvent(QResizeEvent* e) {
    QMainWindow::resizeEvent(e);
    if (listener_ && !quiet_) listener_->resized(id_);
}

// A window sized while hidden shows at its new size: what depends on the size follows now.
void KEXWindow::showEvent(QShowEvent* e) {
    QMainWindow::showEvent(e);
    // Spontaneous shows, which come from the window system rather than from show(), are not
    // reported.
    if (listener_ && !quiet_ && !e->spontaneous()) listener_->shown(id_);
}

void KEXWindow::changeEvent(QEvent* e) {
    QMainWindow::changeEvent(e);
    if (!listener_ || quiet_) return;
    if (e->type() == QEvent::WindowStateChange) listener_->stateChanged(id_);
    // ActivationChange arrives both on gaining and on losing focus; only gaining is reported.
    if (e->type() == QEvent::ActivationChange && isActiveWindow()) listener_->activated(id_);
}

PictureWidget::PictureWidget(QWidget* parent) : QFrame(parent) {
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
}

void PictureWidget::paintEvent(QPaintEvent* e) {
    QFrame::paintEvent(e);
    if (surface_.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, surface_);
}

void PictureWidget::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    // The surface only grows, so what was drawn survives shrinking and growing again.
    if (surface_.width() >= width() && surface_.height() >= height()) return;
    // Each side takes the larger of widget and surface: a 400×300 surface resized to 300×500
    // becomes 400×500, with the old picture at the top-left and the new strip transparent.
    QImage grown(qMax(width(), surface_.width()), qMax(height(), surface_.height()),
                 QImage::Format_ARGB32_Premultiplied);
    grown.fill(Qt::transparent);
    if (!surface_.isNull()) {
        QPainter p(&grown);
        p.drawImage(0, 0, surface_);
    }
    surface_ = std::move(grown);
}

ShapeWidget::ShapeWidget(QWidget* parent, bool line) : QWidget(parent), line_(line) {
    setAttribute(Qt::WA_TranslucentBackground);
}

void ShapeWidget::paintEvent(QPaintEvent*) {
    QPainter p(this);
    static constexpr Qt::PenStyle kPens[] = {Qt::NoPen,   Qt::SolidLine,   Qt::DashLine,
                                             Qt::DotLine, Qt::DashDotLine, Qt::DashDotDotLine};
    QPen pen(lineColour, qMax(1, lineWidth));
    // An out-of-range style is clamped: 9 draws dash-dot-dot, -1 draws no pen.
    pen.setStyle(kPens[qBound(0, lineStyle, 5)]);
    pen.setJoinStyle(Qt::MiterJoin);
    p.setPen(pen);
    if (line_) {
        p.drawLine(0, 0, width() - 1, height() - 1);
        return;
    }
    static constexpr Qt::BrushStyle kFills[] = {
        Qt::SolidPattern, Qt::NoBrush,      Qt::HorPattern,   Qt::VerPattern,
        Qt::FDiagPattern, Qt::BDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern};
    const Qt::BrushStyle fill = kFills[qBound(0, fillStyle, 7)];
    // A solid fill without a valid colour sets no brush, so the shape stays hollow.
    if (fill == Qt::SolidPattern && fillColour.isValid())
        p.setBrush(fillColour);
    else if (fill != Qt::SolidPattern && fill != Qt::NoBrush)
        p.setBrush(QBrush(fillColour.isValid() ? fillColour : QColor(Qt::black), fill));
    // The outline stays inside the widget whatever its width.
    const int inset = lineStyle == 0 ? 0 : qMax(1, lineWidth) / 2;
    // Worked example: width 5 and a 100×60 widget give inset 2 and the rect (2,2) 95×55; a square
    // outline then becomes 55×55, centred in it.
    QRectF r = QRectF(rect()).adjusted(inset, inset, -inset - 1, -inset - 1);
    const bool square = outline == 1 || outline == 3 || outline == 5;
    if (square) {
        const qreal side = qMin(r.width(), r.height());
        r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
    }
    // Only ellipses and rounded shapes are antialiased; rectangles keep their hard pixel edges.
    p.setRenderHint(QPainter::Antialiasing, outline >= 2);
    switch (outline) {
    case 2:
    case 3:
        p.drawEllipse(r);
        break;
    case 4:
    case 5: {
        // The corner radius is a sixth of the shorter side, about 9.2 for a 95×55 rect.
        const qreal radius = qMin(r.width(), r.height()) / 6;
        p.drawRoundedRect(r, radius, radius);
        break;
    }
    // Outlines 0 and 1, and any value outside 0…5, draw a plain rectangle.
    default:
        p.drawRect(r);
        break;
    }
}

} // namespace tavomi::ui
