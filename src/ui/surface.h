// What a window or a picture box shows, kept apart from the widget: its back colour, its picture
// (a loaded or committed bitmap, or none) and its drawing (what the pen left since, transparent
// where nothing was drawn). The image is the three laid over each other; reading a pixel reads
// the image, never the screen, so a turtle or a control over it does not change what is read.
//
// Pixel rules of the primitives (the pen's own rules, not the toolkit's):
//  - a line of width 1 covers both of its end points; a wider line is the line stamped with a
//    square of that width, odd widths w reaching (w-1)/2 pixels to each side;
//  - a box, outline or filled, covers both corners;
//  - an ellipse is inscribed in (x, y)-(x+w, y+h);
//  - a fill is a 4-connected scanline fill of the pixels of exactly the start pixel's colour.
#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QRect>
#include <QString>
#include <cstdint>

namespace tavomi::ui {

class Surface {
  public:
    // The inner size. The drawing never shrinks, so what was drawn survives making the owner
    // smaller and larger again.
    void resize(int width, int height);
    int width() const { return width_; }
    int height() const { return height_; }

    void setBack(QRgb back) { back_ = back | 0xFF000000u; }
    QRgb back() const { return back_; }
    // An empty image removes the picture.
    void setPicture(const QImage& picture);
    const QImage& picture() const { return picture_; }
    bool hasPicture() const { return !picture_.isNull(); }
    const QImage& drawing() const { return drawing_; }

    // The image at the inner size.
    QImage image() const;
    // The image's pixel as 0xRRGGBB (QRgb order); -1 outside the inner area.
    int64_t pixel(int x, int y) const;
    // The image becomes the picture and the drawing is emptied.
    void commit();
    // Picture and drawing are removed.
    void clear();

    // ---- Primitives (colours are opaque QRgb values; coordinates in pixels)
    void line(int x1, int y1, int x2, int y2, QRgb colour, int width);
    void box(int x1, int y1, int x2, int y2, QRgb colour, int width, bool filled);
    void ellipse(int x, int y, int w, int h, QRgb colour, int width, bool filled);
    void point(int x, int y, QRgb colour);
    void fill(int x, int y, QRgb colour);
    // Writes text with its cell's top-left at (x, y); a CR starts a line at x. Returns where
    // the pen ends: right of the text on its last line (top of that line).
    QPoint text(int x, int y, const QString& text, const QFont& font, QRgb colour);
    // Paints an image into the drawing with its top-left at (x, y), scaled to w × h (a negative
    // size mirrors along that axis), clipped to the drawing; transparent pixels are left out.
    void paint(const QImage& source, int x, int y, int w, int h, bool smooth = false);
    // Puts the pixels of `r` from an image of the inner size into the drawing, opaque (what a
    // raster operation computed from the image).
    void replace(const QImage& image, const QRect& r);

    // The area changed since the last call, in pixels.
    QRect takeDirty();

  private:
    void touch(const QRect& r);
    void plot(int x, int y, QRgb colour);
    void square(int x, int y, int width, QRgb colour);
    void span(int x1, int x2, int y, QRgb colour);

    int width_ = 0, height_ = 0;
    QRgb back_ = 0xFFFFFFFFu;
    QImage picture_; // ARGB32, any size; the part inside the inner area shows
    QImage drawing_; // ARGB32, at least the inner size
    QRect dirty_;
};

// The 4-connected scanline fill on an ARGB32 image: every pixel of `image` connected to
// (x, y) through pixels of exactly the start colour becomes `colour`; `also`, when given (same
// size), receives the same pixels. Returns the filled area's bounds.
QRect scanlineFill(QImage& image, int x, int y, QRgb colour, QImage* also);

} // namespace tavomi::ui
