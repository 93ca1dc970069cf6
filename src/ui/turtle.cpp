// The built-in turtle picture and the turtle's heading arithmetic.
#include "ui/drawing.h"

#include <QPainter>
#include <QTransform>
#include <cmath>

namespace tavomi::ui {

namespace {

// One turtle heading up, centred on (0, 0), drawn through the painter's transform.
void paintTurtle(QPainter& p) {
    const QColor shell(0x20, 0x80, 0x30), skin(0x60, 0xB0, 0x40), dark(0x10, 0x40, 0x18);
    p.setPen(Qt::NoPen);
    p.setBrush(skin);
    // Legs, then the head and the tail, then the shell over them.
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) p.drawEllipse(QRectF(sx * 7.5 - 2.5, sy * 5.5 - 2.5, 5, 5));
    p.drawEllipse(QRectF(-3, -14, 6, 7));
    p.drawPolygon(QPolygonF({QPointF(-1.5, 8), QPointF(1.5, 8), QPointF(0, 12)}));
    p.setBrush(shell);
    p.drawEllipse(QRectF(-7, -9, 14, 18));
    p.setPen(QPen(dark, 1));
    p.setBrush(Qt::NoBrush);
    p.drawLine(QPointF(0, -7), QPointF(0, 7));
    p.drawLine(QPointF(-5, 0), QPointF(5, 0));
}

} // namespace

std::array<QImage, 24> builtInTurtleFrames() {
    std::array<QImage, 24> frames;
    for (int k = 0; k < 24; ++k) {
        QImage frame(32, 32, QImage::Format_ARGB32);
        frame.fill(Qt::white);
        {
            QPainter p(&frame);
            p.setRenderHint(QPainter::Antialiasing, false);
            QTransform t;
            t.translate(16, 16);
            t.rotate(15.0 * k); // clockwise on a y-down surface
            p.setTransform(t);
            paintTurtle(p);
        }
        // White is the transparent colour of the strip.
        for (int y = 0; y < 32; ++y) {
            auto* row = reinterpret_cast<QRgb*>(frame.scanLine(y));
            for (int x = 0; x < 32; ++x)
                if ((row[x] & 0xFFFFFF) == 0xFFFFFF) row[x] = 0;
        }
        frames[static_cast<size_t>(k)] = frame;
    }
    return frames;
}

float turnedHeading(float heading, double angle) {
    double h = static_cast<double>(heading) + angle;
    if (h < 0) {
        // Brought into 0…360 from the whole degrees, the remainder keeping the dividend's sign.
        const double whole = std::nearbyint(std::max(h, -1e15));
        h = std::fabs(std::fmod(whole, 360.0) + 360.0);
    }
    return static_cast<float>(std::min(h, 3.4e38));
}

int turtleFrame(float heading) {
    const double k = std::nearbyint((90.0 - static_cast<double>(heading)) / 15.0);
    const double m = std::fmod(k, 24.0);
    return static_cast<int>(m < 0 ? m + 24 : m) % 24;
}

} // namespace tavomi::ui
