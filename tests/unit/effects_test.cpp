// Filters on 3×3 images and the picture conversions, with the edge cases of their rules.
#include "ui/effects.h"

#include <gtest/gtest.h>

namespace tavomi::ui {
namespace {

// Fills a w×h ARGB32 image row by row from the list with alpha forced to FF. The list must hold
// exactly w·h colours, because the iterator is not checked.
QImage image(int w, int h, std::initializer_list<QRgb> pixels) {
    QImage img(w, h, QImage::Format_ARGB32);
    auto it = pixels.begin();
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) img.setPixel(x, y, 0xFF000000u | *it++);
    return img;
}

// Drops the alpha byte so the tests compare only red, green and blue.
QRgb at(const QImage& img, int x, int y) {
    return img.pixel(x, y) & 0xFFFFFF;
}

// The cases fit weights of 0.3, 0.6 and 0.1. 255·0.3 is 76.5, which rounds down to the even 76,
// while 255·0.1 is 25.5, which rounds up to the even 26.
TEST(Effects, GreyRoundsHalfToEven) {
    EXPECT_EQ(greyOf(qRgb(255, 0, 0)), 76); // 76.5
    EXPECT_EQ(greyOf(qRgb(0, 0, 255)), 26); // 25.5
    EXPECT_EQ(greyOf(qRgb(5, 0, 0)), 2);    // 1.5
    EXPECT_EQ(greyOf(qRgb(255, 255, 255)), 255);
    EXPECT_EQ(greyOf(qRgb(0, 255, 0)), 153);
}

// An empty QRect applies a filter to the whole image, as the sepia change at (2,1) shows.
TEST(Effects, PerPixelFiltersInTheirRegion) {
    QImage img = image(
        3, 3,
        {0xFF0000, 0x00FF00, 0x0000FF, 0x808080, 0x102030, 0xFFFFFF, 0x000000, 0xC8C8C8, 0x7F7F7F});
    QImage grey = img;
    filterMonochrome(grey, QRect(0, 0, 2, 1)); // only the first two pixels
    EXPECT_EQ(at(grey, 0, 0), 0x4C4C4Cu);      // 76
    EXPECT_EQ(at(grey, 1, 0), 0x999999u);      // 153
    EXPECT_EQ(at(grey, 2, 0), 0x0000FFu);
    QImage sepia = img;
    filterSepia(sepia, QRect());
    // Pure red has grey 76, and sepia here is grey+40, grey+20 and grey; white goes past 255 and
    // is clamped.
    EXPECT_EQ(at(sepia, 0, 0), qRgb(116, 96, 76) & 0xFFFFFF);
    EXPECT_EQ(at(sepia, 2, 1), 0xFFFFFFu); // clamped
    QImage sol = img;
    // Channels of 200 and 255 are inverted, so 200 becomes 55 and red becomes black, while 127 is
    // kept.
    filterSolarize(sol, QRect());
    EXPECT_EQ(at(sol, 0, 0), 0x000000u);
    EXPECT_EQ(at(sol, 1, 2), qRgb(55, 55, 55) & 0xFFFFFF);
    EXPECT_EQ(at(sol, 2, 2), 0x7F7F7Fu);
    QImage con = img;
    filterContrast(con, QRect(), 100); // doubles the distance from 128
    EXPECT_EQ(at(con, 1, 2), 0xFFFFFFu);
    // 127 is 1 below 128, so doubling gives 126; 200 becomes 272, which is clamped to 255.
    EXPECT_EQ(at(con, 2, 2), qRgb(126, 126, 126) & 0xFFFFFF);
    con = img;
    // At −100 every channel collapses to 128.
    filterContrast(con, QRect(), -100);
    EXPECT_EQ(at(con, 0, 0), 0x808080u);
    QImage neg = image(2, 1, {0x102030, 0xFFFFFF});
    filterNegate(neg);
    EXPECT_EQ(at(neg, 0, 0), 0xEFDFCFu);
    EXPECT_EQ(at(neg, 1, 0), 0x000000u);
    // Negating twice gives back the original pixels.
    filterNegate(neg);
    EXPECT_EQ(at(neg, 0, 0), 0x102030u);
}

TEST(Effects, NeighbourFiltersRepeatTheEdges) {
    // A white dot in the middle of black.
    QImage dot = image(3, 3, {0, 0, 0, 0, 0xFFFFFF, 0, 0, 0, 0});
    QImage blur = dot;
    // With edges repeated, the corner's 3×3 neighbourhood holds (0,0) four times, its two edge
    // neighbours twice each and the centre once. The white centre contributes 255/9, which is 28,
    // to every pixel.
    filterBlur(blur, QRect());
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(at(blur, x, y), qRgb(28, 28, 28) & 0xFFFFFF);
    QImage sharp = dot;
    filterSharpen(sharp, QRect());
    EXPECT_EQ(at(sharp, 1, 1), 0xFFFFFFu);
    EXPECT_EQ(at(sharp, 1, 0), 0x000000u); // 0 − 255 clamped
    QImage emboss = dot;
    filterEmboss(emboss, QRect());
    EXPECT_EQ(at(emboss, 0, 0), 0xFFFFFFu); // 128 + 255 − 0
    EXPECT_EQ(at(emboss, 2, 2), 0x000000u); // 128 + 0 − 255
    EXPECT_EQ(at(emboss, 1, 1), 0x808080u);
    QImage mosaic = dot;
    // A 3×3 block averages the whole image to 28, while a block size of 1 leaves it unchanged.
    filterMosaic(mosaic, QRect(), 3);
    EXPECT_EQ(at(mosaic, 0, 0), qRgb(28, 28, 28) & 0xFFFFFF);
    QImage none = dot;
    filterMosaic(none, QRect(), 1);
    EXPECT_EQ(none, dot);
}

TEST(Effects, MirrorRotateCombineGradation) {
    QImage img(20, 20, QImage::Format_ARGB32);
    img.fill(0xFFFFFFFFu);
    img.setPixel(0, 0, 0xFFFF0000u);
    EXPECT_EQ(at(mirrored(img, true, false), 19, 0), 0xFF0000u);
    EXPECT_EQ(at(mirrored(img, true, true), 19, 19), 0xFF0000u);
    // Mirroring in both directions twice restores the image.
    EXPECT_EQ(mirrored(mirrored(img, true, true), true, true), img);
    // A quarter turn anticlockwise takes the top-right corner to the top-left.
    QImage corner = image(3, 3, {0, 0, 0xFF0000, 0, 0, 0, 0, 0, 0});
    const QImage turned = filterRotate(corner, 90, 0x00FF00);
    EXPECT_EQ(at(turned, 0, 0), 0xFF0000u);
    // A 45° turn of a 4×1 strip leaves the top-left pixel uncovered, so it takes the back colour.
    const QImage half = filterRotate(image(4, 1, {1, 2, 3, 4}), 45, 0x00FF00);
    EXPECT_EQ(at(half, 0, 0), 0x00FF00u); // uncovered: the back colour
    const QImage mix = filterCombine(image(1, 1, {0x000000}), image(1, 1, {0xC8C8C8}), 25);
    // 25 gives the second image a quarter of the weight: 0·0.75 + 200·0.25 = 50.
    EXPECT_EQ(at(mix, 0, 0), qRgb(50, 50, 50) & 0xFFFFFF);
    QImage g(3, 3, QImage::Format_ARGB32);
    // Mode 0 runs from the first colour in the top row to the second in the bottom row, so row 1
    // is halfway.
    filterGradation(g, qRgb(0, 0, 0), qRgb(200, 100, 0), 0);
    EXPECT_EQ(at(g, 2, 0), 0u);
    EXPECT_EQ(at(g, 0, 1), qRgb(100, 50, 0) & 0xFFFFFF);
    EXPECT_EQ(at(g, 0, 2), qRgb(200, 100, 0) & 0xFFFFFF);
    // In mode 2, pixel (2,0) gets the halfway shade and (2,2) the end colour.
    filterGradation(g, qRgb(0, 0, 0), qRgb(200, 100, 0), 2);
    EXPECT_EQ(at(g, 2, 0), qRgb(100, 50, 0) & 0xFFFFFF);
    EXPECT_EQ(at(g, 2, 2), qRgb(200, 100, 0) & 0xFFFFFF);
}

TEST(Conversions, MaskModesAndTheEnclosedDot) {
    // 16×16: white frame, black inside, a white dot in the middle.
    QImage img(16, 16, QImage::Format_ARGB32);
    img.fill(0xFFFFFFFFu);
    for (int y = 1; y < 15; ++y)
        for (int x = 1; x < 15; ++x) img.setPixel(x, y, 0xFF000000u);
    img.setPixel(8, 8, 0xFFFFFFFFu);
    // Mode 2 makes the back colour transparent only where it connects to the border, so the
    // enclosed white dot stays opaque.
    const QImage border = iconFromImage(img, 0xFFFFFF, 2);
    EXPECT_EQ(qAlpha(border.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(border.pixel(15, 7)), 0);
    EXPECT_EQ(border.pixel(8, 8), 0xFFFFFFFFu);
    // Mode 0 clears every back-coloured pixel to transparent black, including the enclosed dot.
    const QImage all = iconFromImage(img, 0xFFFFFF, 0);
    EXPECT_EQ(qAlpha(all.pixel(8, 8)), 0);
    EXPECT_EQ(all.pixel(0, 0), 0u); // transparent black
    EXPECT_EQ(all.pixel(5, 5), 0xFF000000u);
    // Mode 1: the top-left pixel's colour.
    QImage red(3, 3, QImage::Format_ARGB32);
    red.fill(0xFF00FF00u);
    red.setPixel(0, 0, 0xFFFF0000u);
    red.setPixel(2, 2, 0xFFFF0000u);
    // Mode 1 ignores the given colour and keys on the top-left pixel's red, so (2,2) turns
    // transparent too.
    const QImage m1 = iconFromImage(red, 0, 1);
    EXPECT_EQ(qAlpha(m1.pixel(2, 2)), 0);
    EXPECT_EQ(qAlpha(m1.pixel(1, 1)), 255);
    // An unknown mode returns the picture only converted to ARGB32.
    EXPECT_EQ(iconFromImage(red, 0, 7), red.convertToFormat(QImage::Format_ARGB32));
}

TEST(Conversions, GreyAndInvertedIconsKeepTheirMask) {
    QImage icon(2, 1, QImage::Format_ARGB32);
    icon.setPixel(0, 0, 0xFF000000u);
    icon.setPixel(1, 0, 0x00123456u);
    // Opaque pixels have their colour inverted, while a transparent pixel becomes 0.
    const QImage inv = invertedIcon(icon);
    EXPECT_EQ(inv.pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(inv.pixel(1, 0), 0u);
    icon.setPixel(0, 0, 0xFFFF0000u);
    // The grey is greyOf of red, 76 or 0x4C, and the alpha of the transparent pixel is kept.
    EXPECT_EQ(greyIcon(icon).pixel(0, 0), 0xFF4C4C4Cu);
    EXPECT_EQ(qAlpha(greyIcon(icon).pixel(1, 0)), 0);
}

TEST(Conversions, CheckerboardAndRegion) {
    QImage img(3, 3, QImage::Format_ARGB32);
    img.fill(0xFFFFFFFFu);
    checkerboard(img, 0, 0, 3, 3, 0xFF0000);
    int changed = 0;
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x)
            if (at(img, x, y) == 0xFF0000u) {
                ++changed;
                // Only cells where x+y is odd are painted, which is 4 of the 9.
                EXPECT_EQ((x + y) % 2, 1);
            }
    EXPECT_EQ(changed, 4);
    // Runs of non-back pixels; the last column opaque ends its run at the picture's width.
    QImage pic = image(4, 2, {0xFFFFFF, 0, 0, 0xFFFFFF, 0, 0xFFFFFF, 0xFFFFFF, 0});
    // A width and height larger than the picture are limited to its edges.
    const QRegion r = regionFromImage(pic, 0xFFFFFF, 100, 100);
    EXPECT_EQ(r, QRegion(1, 0, 2, 1) + QRegion(0, 1, 1, 1) + QRegion(3, 1, 1, 1));
    // Limiting to 2 columns and 1 row cuts the row-0 run from x 1–2 down to x 1.
    EXPECT_EQ(regionFromImage(pic, 0xFFFFFF, 2, 1), QRegion(1, 0, 1, 1));
}

} // namespace
} // namespace tavomi::ui
