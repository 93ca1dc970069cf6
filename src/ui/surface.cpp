/*
 * Keeps a layered pixel surface in which the drawing primitives write opaque pixels straight into
 * an ARGB32 drawing layer that grows but never shrinks. The shown image is composed only on
 * demand, from the back colour, the picture and that drawing. Each public primitive adds the area
 * it may have changed to a dirty rectangle, which takeDirty hands out once and resets. commit
 * flattens the composed image into the picture and empties the drawing, while clear drops both.
 * The free scanlineFill runs the same span-seeded flood fill directly on one image, optionally
 * repeating each filled run in a second.
 */
#include "ui/surface.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <vector>

namespace tavomi::ui {

namespace {

QImage transparentImage(int w, int h) {
    // Negative sizes become 0. The unpremultiplied format lets the rest of the file read and write
    // QRgb values row by row.
    QImage image(std::max(w, 0), std::max(h, 0), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    return image;
}

// `top` with its alpha over an opaque `under`.
QRgb blendOver(QRgb top, QRgb under) {
    // The +127 rounds to nearest. For example, red 255 at alpha 128 over red 0 gives (32640 + 127)
    // / 255 = 128.
    const int a = qAlpha(top);
    return qRgb((qRed(top) * a + qRed(under) * (255 - a) + 127) / 255,
                (qGreen(top) * a + qGreen(under) * (255 - a) + 127) / 255,
                (qBlue(top) * a + qBlue(under) * (255 - a) + 127) / 255);
}

// A painter on the drawing that draws exact pixels.
void aliased(QPainter& p) {
    // With smoothing off, every pixel a painter sets carries exactly the pen colour, which the
    // exact-colour fill depends on.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, false);
    p.setRenderHint(QPainter::SmoothPixmapTransform, false);
}

} // namespace

void Surface::resize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    width_ = width;
    height_ = height;
    // The inner size always follows the request, but the layer is replaced only when it must grow.
    // A 200×100 drawing resized to 150×300 becomes 200×300, so the extra 50 columns keep their
    // pixels.
    if (drawing_.width() >= width && drawing_.height() >= height) return;
    QImage grown =
        transparentImage(std::max(width, drawing_.width()), std::max(height, drawing_.height()));
    if (!drawing_.isNull()) {
        // Old rows are copied into the top-left corner, and everything new stays transparent.
        for (int y = 0; y < drawing_.height(); ++y)
            std::copy_n(reinterpret_cast<const QRgb*>(drawing_.constScanLine(y)), drawing_.width(),
                        reinterpret_cast<QRgb*>(grown.scanLine(y)));
    }
    drawing_ = std::move(grown);
}

void Surface::setPicture(const QImage& picture) {
    // Converting here lets image() and pixel() index picture rows as QRgb without checking the
    // format.
    picture_ = picture.isNull() ? QImage() : picture.convertToFormat(QImage::Format_ARGB32);
    touch(QRect(0, 0, width_, height_));
}

QImage Surface::image() const {
    QImage out(width_, height_, QImage::Format_ARGB32);
    // A zero-sized surface returns the null image at once, since there are no rows to compose.
    if (width_ == 0 || height_ == 0) return out;
    // Composed by hand: the painter's path for unpremultiplied images is many times slower, and
    // fills and reads compose whole surfaces.
    const bool picture = !picture_.isNull();
    for (int y = 0; y < height_; ++y) {
        QRgb* o = reinterpret_cast<QRgb*>(out.scanLine(y));
        const QRgb* d = reinterpret_cast<const QRgb*>(drawing_.constScanLine(y));
        const QRgb* p = picture && y < picture_.height()
                            ? reinterpret_cast<const QRgb*>(picture_.constScanLine(y))
                            : nullptr;
        // Columns past the picture's right edge, and rows below it (p is null), fall back to the
        // back colour.
        const int pw = p ? std::min(picture_.width(), width_) : 0;
        for (int x = 0; x < width_; ++x) {
            const QRgb top = d[x];
            // An opaque drawing pixel hides everything below it. A clear one shows the picture or
            // back colour, and a partly transparent one is blended over that.
            if (qAlpha(top) == 255) {
                o[x] = top;
                continue;
            }
            QRgb under = back_;
            if (x < pw) {
                const QRgb c = p[x];
                const int a = qAlpha(c);
                if (a == 255)
                    under = c;
                else if (a > 0)
                    under = blendOver(c, back_);
            }
            o[x] = qAlpha(top) == 0 ? under : blendOver(top, under);
        }
    }
    return out;
}

int64_t Surface::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return -1;
    const QRgb d = reinterpret_cast<const QRgb*>(drawing_.constScanLine(y))[x];
    // Only the RGB bits are returned, so a valid pixel is never negative and -1 can only mean
    // outside.
    if (qAlpha(d) == 255) return d & 0xFFFFFF;
    QRgb under = back_;
    if (x < picture_.width() && y < picture_.height()) {
        const QRgb p = reinterpret_cast<const QRgb*>(picture_.constScanLine(y))[x];
        const int a = qAlpha(p);
        if (a == 255)
            under = p;
        else if (a > 0)
            under = blendOver(p, back_);
    }
    // This follows the same layering as image(), one pixel at a time, so a read always matches the
    // composed image.
    if (qAlpha(d) > 0) under = blendOver(d, under);
    return under & 0xFFFFFF;
}

void Surface::commit() {
    // The new picture is exactly the inner size, so anything the old picture held outside the
    // inner area is lost. The drawing keeps its larger size.
    picture_ = image();
    drawing_.fill(Qt::transparent);
    touch(QRect(0, 0, width_, height_));
}

void Surface::clear() {
    picture_ = QImage();
    drawing_.fill(Qt::transparent);
    touch(QRect(0, 0, width_, height_));
}

QRect Surface::takeDirty() {
    QRect d = dirty_;
    dirty_ = QRect();
    return d;
}

void Surface::touch(const QRect& r) {
    // United with a null rectangle, the result is just r, so the first touch after takeDirty
    // starts a fresh area.
    dirty_ = dirty_.united(r);
}

void Surface::plot(int x, int y, QRgb colour) {
    if (x < 0 || y < 0 || x >= drawing_.width() || y >= drawing_.height()) return;
    // The alpha is forced to 255 so a drawn pixel always covers what lies below it in image().
    reinterpret_cast<QRgb*>(drawing_.scanLine(y))[x] = colour | 0xFF000000u;
}

void Surface::span(int x1, int x2, int y, QRgb colour) {
    if (y < 0 || y >= drawing_.height()) return;
    if (x1 > x2) std::swap(x1, x2);
    x1 = std::max(x1, 0);
    // Clipping uses the drawing's size, not the inner size, so spans may land in the retained area
    // beyond the inner edge.
    x2 = std::min(x2, drawing_.width() - 1);
    if (x1 > x2) return;
    QRgb* row = reinterpret_cast<QRgb*>(drawing_.scanLine(y));
    std::fill(row + x1, row + x2 + 1, colour | 0xFF000000u);
}

void Surface::square(int x, int y, int width, QRgb colour) {
    if (width <= 1) {
        plot(x, y, colour);
        return;
    }
    // The square reaches `from` pixels left and up and the rest right and down. Width 3 covers
    // x-1..x+1, and width 4 covers x-1..x+2.
    const int from = (width - 1) / 2;
    for (int j = 0; j < width; ++j) span(x - from, x - from + width - 1, y - from + j, colour);
}

void Surface::line(int x1, int y1, int x2, int y2, QRgb colour, int width) {
    width = std::clamp(width, 1, 16384);
    const int from = (width - 1) / 2;
    touch(QRect(QPoint(std::min(x1, x2) - from, std::min(y1, y2) - from),
                QPoint(std::max(x1, x2) - from + width - 1, std::max(y1, y2) - from + width - 1)));
    // Bresenham, both ends included. The far end is clipped to a box around the drawing first,
    // so a line to a point far outside does not walk millions of pixels it cannot set.
    const long long dx = std::llabs(static_cast<long long>(x2) - x1);
    const long long dy = -std::llabs(static_cast<long long>(y2) - y1);
    const int sx = x1 < x2 ? 1 : -1, sy = y1 < y2 ? 1 : -1;
    long long err = dx + dy;
    int x = x1, y = y1;
    // dx + |dy| + 1 bounds the number of pixels on the path. For (0,0)-(2,1) it is 4, and the walk
    // plots (0,0), (1,1), (2,1) and then stops at the end point.
    const long long limit = dx - dy + 1;
    // Points up to `reach` outside the drawing are still stamped, because a wide square centred
    // there can overlap the edge.
    const int reach = from + width;
    for (long long steps = 0; steps < limit; ++steps) {
        if (x >= -reach && y >= -reach && x < drawing_.width() + reach &&
            y < drawing_.height() + reach)
            square(x, y, width, colour);
        else if ((sx > 0 ? x > drawing_.width() + reach : x < -reach) ||
                 (sy > 0 ? y > drawing_.height() + reach : y < -reach))
            break; // moving away from the drawing: nothing more to set
        if (x == x2 && y == y2) break;
        const long long e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void Surface::box(int x1, int y1, int x2, int y2, QRgb colour, int width, bool filled) {
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    // A filled box ignores the pen width and covers exactly the rows and columns between the two
    // corners.
    if (filled) {
        touch(QRect(QPoint(x1, y1), QPoint(x2, y2)));
        const int top = std::max(y1, 0), bottom = std::min(y2, drawing_.height() - 1);
        for (int y = top; y <= bottom; ++y) span(x1, x2, y, colour);
        return;
    }
    // The outline is four lines, so wide pens overlap at the corners.
    line(x1, y1, x2, y1, colour, width);
    line(x2, y1, x2, y2, colour, width);
    line(x2, y2, x1, y2, colour, width);
    line(x1, y2, x1, y1, colour, width);
}

void Surface::ellipse(int x, int y, int w, int h, QRgb colour, int width, bool filled) {
    if (w < 0) {
        x += w;
        w = -w;
    }
    if (h < 0) {
        y += h;
        h = -h;
    }
    width = std::clamp(width, 1, 16384);
    touch(QRect(x - width, y - width, w + 2 * width + 1, h + 2 * width + 1));
    QPainter p(&drawing_);
    aliased(p);
    // Width 0 selects the painter's one-pixel cosmetic pen.
    p.setPen(QPen(QColor::fromRgb(colour | 0xFF000000u), width == 1 ? 0 : width));
    if (filled)
        p.setBrush(QColor::fromRgb(colour | 0xFF000000u));
    else
        p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRect(x, y, w, h));
}

void Surface::point(int x, int y, QRgb colour) {
    touch(QRect(x, y, 1, 1));
    plot(x, y, colour);
}

void Surface::fill(int x, int y, QRgb colour) {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) return;
    colour |= 0xFF000000u;
    const int64_t start = pixel(x, y);
    // The early return keeps the fill from running when nothing would change. Without it, the loop
    // would never see the filled pixels as different from the target and would not terminate.
    if (start == (colour & 0xFFFFFF)) return;
    const auto target = static_cast<QRgb>(start);
    // The fill reads what is shown and writes the drawing: a filled pixel shows the fill colour,
    // which differs from the target, so no pixel is visited twice and no copy is needed.
    const bool plain = picture_.isNull();
    auto shown = [&](const QRgb* row, int px, int py) -> QRgb {
        const QRgb d = row[px];
        if (qAlpha(d) == 255) return d & 0xFFFFFF;
        // With no picture, a clear drawing pixel shows only the back colour, so the full
        // composition in pixel() is skipped.
        if (plain && qAlpha(d) == 0) return back_ & 0xFFFFFF;
        return static_cast<QRgb>(pixel(px, py));
    };
    int minX = x, maxX = x, minY = y, maxY = y;
    std::vector<QPoint> seeds{QPoint(x, y)};
    while (!seeds.empty()) {
        const QPoint s = seeds.back();
        seeds.pop_back();
        QRgb* row = reinterpret_cast<QRgb*>(drawing_.scanLine(s.y()));
        // A seed may already have been filled by an earlier run, so it is checked again before its
        // span is extended.
        if (shown(row, s.x(), s.y()) != target) continue;
        int left = s.x(), right = s.x();
        while (left > 0 && shown(row, left - 1, s.y()) == target) --left;
        while (right < width_ - 1 && shown(row, right + 1, s.y()) == target) ++right;
        std::fill(row + left, row + right + 1, colour);
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, s.y());
        maxY = std::max(maxY, s.y());
        // Each run of matching pixels above and below the span pushes one seed, placed at that
        // run's left end.
        for (int ny : {s.y() - 1, s.y() + 1}) {
            if (ny < 0 || ny >= height_) continue;
            const QRgb* next = reinterpret_cast<const QRgb*>(drawing_.constScanLine(ny));
            bool inRun = false;
            for (int i = left; i <= right; ++i) {
                const bool match = shown(next, i, ny) == target;
                if (match && !inRun) seeds.emplace_back(i, ny);
                inRun = match;
            }
        }
    }
    touch(QRect(QPoint(minX, minY), QPoint(maxX, maxY)));
}

QPoint Surface::text(int x, int y, const QString& text, const QFont& font, QRgb colour) {
    QFont f = font;
    f.setStyleStrategy(QFont::NoAntialias);
    const QFontMetrics fm(f);
    // Splitting always yields at least one line, so empty text returns (x, y).
    const QStringList lines = text.split(QLatin1Char('\r'));
    QPainter p(&drawing_);
    aliased(p);
    p.setFont(f);
    p.setPen(QColor::fromRgb(colour | 0xFF000000u));
    int top = y, right = x;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (i > 0) top += fm.height();
        const int w = fm.horizontalAdvance(lines[i]);
        // drawText places the baseline, so ascent is added to put the cell's top at `top`.
        p.drawText(QPoint(x, top + fm.ascent()), lines[i]);
        touch(QRect(x, top, w + 1, fm.height()));
        right = x + w;
    }
    return QPoint(right, top);
}

void Surface::replace(const QImage& image, const QRect& r) {
    // The rectangle is limited to both images, so a larger image or an out-of-range r writes
    // nothing outside the drawing.
    const QRect area = r.intersected(image.rect()).intersected(drawing_.rect());
    if (area.isEmpty()) return;
    const QImage src = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const QRgb* s = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        QRgb* d = reinterpret_cast<QRgb*>(drawing_.scanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) d[x] = s[x] | 0xFF000000u;
    }
    touch(area);
}

void Surface::paint(const QImage& source, int x, int y, int w, int h, bool smooth) {
    if (source.isNull() || w == 0 || h == 0) return;
    // A negative size is normalised for clipping. With x = 50 and w = -100, the target covers
    // columns -50..49, and the negative scale below draws the source mirrored leftward from x.
    QRect target =
        QRect(QPoint(std::min(x, x + w), std::min(y, y + h)), QSize(std::abs(w), std::abs(h)))
            .intersected(drawing_.rect());
    if (target.isEmpty()) return;
    touch(target);
    QPainter p(&drawing_);
    aliased(p);
    p.setRenderHint(QPainter::SmoothPixmapTransform, smooth);
    p.setClipRect(target);
    // The painter scales through its transform, so only the visible part is ever worked on.
    p.translate(x, y);
    // Scaling by the signed ratio is what mirrors the source along the axis with the negative
    // size.
    p.scale(double(w) / source.width(), double(h) / source.height());
    p.drawImage(0, 0, source);
}

QRect scanlineFill(QImage& image, int x, int y, QRgb colour, QImage* also) {
    // RGB32 is left as it is, and every other format is converted so rows can be read as QRgb.
    if (image.format() != QImage::Format_ARGB32 && image.format() != QImage::Format_RGB32)
        image = image.convertToFormat(QImage::Format_ARGB32);
    const int w = image.width(), h = image.height();
    if (x < 0 || y < 0 || x >= w || y >= h) return QRect();
    const QRgb target = reinterpret_cast<const QRgb*>(image.constScanLine(y))[x];
    // The comparison uses the whole QRgb, alpha included, unlike Surface::fill, which compares
    // shown RGB. An equal colour fills nothing and returns an empty rectangle.
    if (target == colour) return QRect();
    // A second image that is too small or of another format is quietly left untouched.
    const bool mirror = also && also->width() >= w && also->height() >= h &&
                        also->format() == QImage::Format_ARGB32;
    int minX = x, maxX = x, minY = y, maxY = y;
    std::vector<QPoint> seeds{QPoint(x, y)};
    while (!seeds.empty()) {
        const QPoint s = seeds.back();
        seeds.pop_back();
        QRgb* row = reinterpret_cast<QRgb*>(image.scanLine(s.y()));
        if (row[s.x()] != target) continue;
        int left = s.x(), right = s.x();
        while (left > 0 && row[left - 1] == target) --left;
        while (right < w - 1 && row[right + 1] == target) ++right;
        std::fill(row + left, row + right + 1, colour);
        if (mirror) {
            QRgb* m = reinterpret_cast<QRgb*>(also->scanLine(s.y()));
            std::fill(m + left, m + right + 1, colour);
        }
        minX = std::min(minX, left);
        maxX = std::max(maxX, right);
        minY = std::min(minY, s.y());
        maxY = std::max(maxY, s.y());
        for (int ny : {s.y() - 1, s.y() + 1}) {
            if (ny < 0 || ny >= h) continue;
            const QRgb* next = reinterpret_cast<const QRgb*>(image.constScanLine(ny));
            bool inRun = false;
            for (int i = left; i <= right; ++i) {
                const bool match = next[i] == target;
                if (match && !inRun) seeds.emplace_back(i, ny);
                inRun = match;
            }
        }
    }
    // The bounds cover every span filled, including the start pixel.
    return QRect(QPoint(minX, minY), QPoint(maxX, maxY));
}

} // namespace tavomi::ui
