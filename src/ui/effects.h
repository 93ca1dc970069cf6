// Image effects as pure functions on ARGB32 images (alpha is kept, colours are worked per
// channel and clamped to 0-255), and the picture conversions of icons and window shapes.
#pragma once

#include <QImage>
#include <QRect>
#include <QRegion>
#include <cstdint>

namespace tavomi::ui {

// round_half_even((3R + 6G + B) / 10), in integers.
int greyOf(QRgb c);

// Filters inside `area` (right and bottom excluded; clipped to the image; an empty area means
// the whole image).
void filterMonochrome(QImage& img, QRect area);
void filterSepia(QImage& img, QRect area);
void filterContrast(QImage& img, QRect area, int amount); // -100..100
void filterMosaic(QImage& img, QRect area, int block);    // block ≤ 1: nothing
void filterBlur(QImage& img, QRect area);                 // 3×3 mean, edges repeated
void filterSharpen(QImage& img, QRect area);              // 5c minus the four neighbours
void filterEmboss(QImage& img, QRect area);               // 128 + g(x+1,y+1) − g(x−1,y−1)
void filterSolarize(QImage& img, QRect area);             // c ≥ 128 → 255 − c
void filterNegate(QImage& img);
// Turned `degrees` anticlockwise about the centre; uncovered pixels take `back`.
QImage filterRotate(const QImage& img, double degrees, QRgb back);
// a × (100 − percent)% + b × percent%, at the size of `a` (b's missing pixels count as a's).
QImage filterCombine(const QImage& a, const QImage& b, int percent);
// 0 縦 top → bottom, 1 横 left → right, 2 斜め左上 top-left corner → bottom-right corner.
void filterGradation(QImage& img, QRgb from, QRgb to, int direction);
// x → W−1−x and/or y → H−1−y.
QImage mirrored(const QImage& img, bool horizontal, bool vertical);

// ---- Conversions
// An icon-like picture of `img`: pixels of the mask colour become transparent. Modes: 0 the
// given colour everywhere, 1 the colour at (0,0) everywhere, 2 the given colour where connected
// to the border (4-connected), 3 the colour at (0,0) where connected to the border; other
// modes: nothing transparent. Transparent pixels are black with alpha 0.
QImage iconFromImage(const QImage& img, QRgb maskColour, int mode);
// Opaque pixels become grey (greyOf), transparent ones stay.
QImage greyIcon(const QImage& icon);
// Opaque pixels take the inverse colour; transparent ones become transparent black.
QImage invertedIcon(const QImage& icon);
// Every pixel (x+i, y+j) of the rectangle with i + j odd takes `colour`.
void checkerboard(QImage& img, int x, int y, int w, int h, QRgb colour);
// The region of pixels whose colour differs from `back`, rows up to the smaller of the
// picture's and `maxHeight`, columns up to the narrower of picture and `maxWidth`.
QRegion regionFromImage(const QImage& img, QRgb back, int maxWidth, int maxHeight);

} // namespace tavomi::ui
