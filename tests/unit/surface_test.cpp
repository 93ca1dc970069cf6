// The drawing surface on its own: pixel rules of the primitives, the fill, composing and
// committing, the turtle's heading arithmetic and the raster operations.
#include "ui/drawing.h"
#include "ui/pictures.h"
#include "ui/surface.h"

#include <gtest/gtest.h>

namespace tavomi::ui {
namespace {

constexpr QRgb kRed = 0xFFFF0000u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFu, kBlack = 0;

Surface white(int w, int h) {
    Surface s;
    s.resize(w, h);
    s.setBack(0xFFFFFFFFu);
    return s;
}

int64_t rgb(QRgb c) {
    return c & 0xFFFFFF;
}

TEST(Surface, LinesCoverBothEndsAndWidthsReachBothSides) {
    Surface s = white(40, 40);
    s.line(5, 10, 15, 10, kRed, 1);
    EXPECT_EQ(s.pixel(5, 10), rgb(kRed));
    EXPECT_EQ(s.pixel(15, 10), rgb(kRed));
    EXPECT_EQ(s.pixel(4, 10), kWhite);
    EXPECT_EQ(s.pixel(16, 10), kWhite);
    EXPECT_EQ(s.pixel(10, 9), kWhite);
    // Width 5 along y = 30: rows 28-32, nothing beyond.
    s.line(5, 30, 30, 30, kBlue, 5);
    for (int y = 28; y <= 32; ++y) EXPECT_EQ(s.pixel(20, y), rgb(kBlue)) << y;
    EXPECT_EQ(s.pixel(20, 27), kWhite);
    EXPECT_EQ(s.pixel(20, 33), kWhite);
    EXPECT_EQ(s.pixel(3, 30), rgb(kBlue)); // the square reaches 2 past the end
    EXPECT_EQ(s.pixel(2, 30), kWhite);
    // A line to a point far away sets only what lies inside and ends at once.
    s.line(0, 0, 1000000, 1000000, kRed, 1);
    EXPECT_EQ(s.pixel(39, 39), rgb(kRed));
}

TEST(Surface, BoxesCoverBothCornersOutlinedOrFilled) {
    Surface s = white(60, 60);
    s.box(10, 10, 50, 30, kBlue, 1, false);
    const std::pair<int, int> set[] = {{10, 10}, {50, 10}, {10, 30}, {50, 30}, {30, 10}, {50, 20}};
    for (auto [x, y] : set) EXPECT_EQ(s.pixel(x, y), rgb(kBlue)) << x << "," << y;
    EXPECT_EQ(s.pixel(30, 20), kWhite);
    EXPECT_EQ(s.pixel(51, 30), kWhite);
    s.box(50, 50, 40, 40, kRed, 1, true); // corners in either order
    EXPECT_EQ(s.pixel(40, 40), rgb(kRed));
    EXPECT_EQ(s.pixel(50, 50), rgb(kRed));
    EXPECT_EQ(s.pixel(45, 45), rgb(kRed));
    EXPECT_EQ(s.pixel(39, 45), kWhite);
    EXPECT_EQ(s.pixel(51, 45), kWhite);
}

TEST(Surface, EllipsesStayInsideTheirBoxAndAreSymmetric) {
    Surface s = white(50, 50);
    s.ellipse(10, 10, 20, 20, kRed, 1, false);
    int topmost = 99, bottommost = -1, leftmost = 99, rightmost = -1;
    for (int y = 0; y < 50; ++y)
        for (int x = 0; x < 50; ++x)
            if (s.pixel(x, y) == rgb(kRed)) {
                topmost = std::min(topmost, y);
                bottommost = std::max(bottommost, y);
                leftmost = std::min(leftmost, x);
                rightmost = std::max(rightmost, x);
            }
    EXPECT_EQ(topmost, 10);
    EXPECT_EQ(leftmost, 10);
    EXPECT_EQ(bottommost, 30);
    EXPECT_EQ(rightmost, 30);
    EXPECT_EQ(s.pixel(20, 20), kWhite); // outline only
    s.ellipse(10, 10, 20, 20, kBlue, 1, true);
    EXPECT_EQ(s.pixel(20, 20), rgb(kBlue));
    EXPECT_EQ(s.pixel(10, 10), kWhite); // the box's corner is outside the ellipse
}

TEST(Surface, FillStopsAtADiagonalGap) {
    // A diagonal line separates two areas that touch only at corners: a 4-connected fill
    // must not leak through it.
    Surface s = white(20, 20);
    s.line(0, 19, 19, 0, kBlack, 1);
    s.fill(2, 2, kRed);
    EXPECT_EQ(s.pixel(0, 0), rgb(kRed));
    EXPECT_EQ(s.pixel(17, 1), rgb(kRed));
    EXPECT_EQ(s.pixel(19, 19), kWhite);
    EXPECT_EQ(s.pixel(2, 18), kWhite);
    EXPECT_EQ(s.pixel(10, 9), 0); // the line itself stays black
    // Filling with the colour already there changes nothing; outside does nothing.
    s.fill(0, 0, kRed);
    s.fill(-1, 5, kBlue);
    EXPECT_EQ(s.pixel(0, 0), rgb(kRed));
}

TEST(Surface, FillReadsThePictureUnderTheDrawing) {
    Surface s = white(10, 10);
    QImage pic(10, 10, QImage::Format_ARGB32);
    pic.fill(0xFF00FF00u);
    for (int y = 0; y < 10; ++y) pic.setPixel(5, y, 0xFF000000u);
    s.setPicture(pic);
    s.fill(1, 1, kBlue);
    EXPECT_EQ(s.pixel(4, 9), rgb(kBlue));
    EXPECT_EQ(s.pixel(6, 0), 0x00FF00);
}

TEST(Surface, CommitMakesTheImageThePictureAndClearRemovesBoth) {
    Surface s = white(8, 8);
    s.point(3, 3, kRed);
    EXPECT_FALSE(s.hasPicture());
    s.commit();
    EXPECT_TRUE(s.hasPicture());
    EXPECT_EQ(qAlpha(s.drawing().pixel(3, 3)), 0);
    EXPECT_EQ(s.pixel(3, 3), rgb(kRed));
    EXPECT_EQ(s.pixel(8, 0), -1);
    EXPECT_EQ(s.pixel(0, -1), -1);
    s.clear();
    EXPECT_FALSE(s.hasPicture());
    EXPECT_EQ(s.pixel(3, 3), kWhite);
}

TEST(Surface, DrawingSurvivesShrinkingAndGrowing) {
    Surface s = white(30, 30);
    s.point(25, 25, kRed);
    s.resize(10, 10);
    EXPECT_EQ(s.pixel(25, 25), -1);
    s.resize(30, 30);
    EXPECT_EQ(s.pixel(25, 25), rgb(kRed));
}

TEST(Surface, ScaledPaintingIsClippedAndMirrors) {
    Surface s = white(10, 10);
    QImage two(2, 1, QImage::Format_ARGB32);
    two.setPixel(0, 0, kRed);
    two.setPixel(1, 0, kBlue);
    s.paint(two, 0, 0, 4, 2); // each source pixel twice as wide and high
    EXPECT_EQ(s.pixel(1, 1), rgb(kRed));
    EXPECT_EQ(s.pixel(2, 1), rgb(kBlue));
    EXPECT_EQ(s.pixel(4, 0), kWhite);
    s.paint(two, 9, 5, -2, 1); // mirrored: blue at 7, red at 8
    EXPECT_EQ(s.pixel(7, 5), rgb(kBlue));
    EXPECT_EQ(s.pixel(8, 5), rgb(kRed));
    s.paint(two, 5, 5, 16000, 16000); // far larger than the drawing: clipped, no copy
    EXPECT_EQ(s.pixel(9, 9), rgb(kRed));
}

TEST(Turtle, HeadingsAndFrames) {
    struct Case {
        float heading;
        double angle;
        float turned;
    };
    const Case cases[] = {
        {90, -90, 0},  {90, 45 * 8, 450},   {90, -100.6f, 349},
        {0, -90, 270}, {10, -730, 0 + 360}, // -720 → remainder 0, +360
        {0, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(turnedHeading(c.heading, c.angle), c.turned) << c.heading << c.angle;
    EXPECT_EQ(turtleFrame(90), 0);
    EXPECT_EQ(turtleFrame(0), 6);
    EXPECT_EQ(turtleFrame(450), 0);
    EXPECT_EQ(turtleFrame(105), 23);
    EXPECT_EQ(turtleFrame(270), 12);
    EXPECT_EQ(turtleFrame(90 + 15 * 24), 0);
}

TEST(Turtle, BuiltInFramesAreTurnedCopiesWithWhiteTransparent) {
    const auto frames = builtInTurtleFrames();
    for (const QImage& f : frames) {
        ASSERT_EQ(f.size(), QSize(32, 32));
        EXPECT_EQ(qAlpha(f.pixel(0, 0)), 0);
        EXPECT_EQ(qAlpha(f.pixel(16, 16)), 255);
    }
    // Frame 0 heads up (the head above the centre), frame 6 right, frame 12 down.
    auto opaque = [](const QImage& f, int x, int y) { return qAlpha(f.pixel(x, y)) == 255; };
    EXPECT_TRUE(opaque(frames[0], 16, 4));
    EXPECT_FALSE(opaque(frames[0], 16, 30));
    EXPECT_TRUE(opaque(frames[6], 27, 16));
    EXPECT_TRUE(opaque(frames[12], 16, 27));
    EXPECT_FALSE(opaque(frames[12], 16, 1));
}

TEST(Rop3, EveryCodeFollowsItsTruthTable) {
    // With P = 11110000, S = 11001100 and D = 10101010 every bit position holds one of the
    // eight operand combinations, so the result's low byte is the code itself.
    for (uint32_t code = 0; code < 256; ++code)
        EXPECT_EQ(rop3(code << 16, 0xF0, 0xCC, 0xAA) & 0xFF, code) << code;
    const struct {
        uint32_t rop;
        uint32_t expected;
    } named[] = {
        {0xCC0020, 0x00FFFF00}, // SRCCOPY: S
        {0x8800C6, 0x0000FF00}, // SRCAND: S & D
        {0x660046, 0x00FF00FF}, // SRCINVERT: S ^ D
        {0x330008, 0xFF0000FF}, // NOTSRCCOPY: ~S
        {0x550009, 0xFFFF0000}, // DSTINVERT: ~D
        {0xF00021, 0x12345678}, // PATCOPY: P
        {0x000042, 0x00000000}, // BLACKNESS
        {0xFF0062, 0xFFFFFFFF}, // WHITENESS
    };
    for (const auto& n : named)
        EXPECT_EQ(rop3(n.rop, 0x12345678, 0x00FFFF00, 0x0000FFFF), n.expected) << std::hex << n.rop;
}

TEST(Rop3, CopiesOntoCyanAsTheExamplesSay) {
    // Red and blue halves copied onto cyan.
    QImage src(2, 1, QImage::Format_ARGB32);
    src.setPixel(0, 0, 0xFFFF0000u);
    src.setPixel(1, 0, 0xFF0000FFu);
    const struct {
        uint32_t rop;
        QRgb left, right;
    } cases[] = {
        {0x8800C6, 0x000000, 0x0000FF},
        {0x660046, 0xFFFFFF, 0x00FF00},
        {0x990066, 0x000000, 0xFF00FF},
    };
    for (const auto& c : cases) {
        QImage dst(2, 1, QImage::Format_ARGB32);
        dst.fill(0xFF00FFFFu);
        ropCopy(dst, 0, 0, 2, 1, src, 0, 0, 2, 1, c.rop, 0xFFFFFFFFu);
        EXPECT_EQ(dst.pixel(0, 0) & 0xFFFFFF, c.left) << std::hex << c.rop;
        EXPECT_EQ(dst.pixel(1, 0) & 0xFFFFFF, c.right) << std::hex << c.rop;
    }
}

TEST(Pictures, SpecificationsSplitOutsideQuotes) {
    const struct {
        const char16_t* text;
        const char16_t* file;
        int number;
        const char16_t* size;
    } cases[] = {
        {u"a.bmp", u"a.bmp", 0, u""},           {u"shell32.dll,3,小", u"shell32.dll", 3, u"小"},
        {u"\"a,b.ico\",2", u"a,b.ico", 2, u""}, {u"x.ico,zz,大", u"x.ico", 0, u"大"},
        {u"x.ico,70000", u"x.ico", 0, u""},
    };
    for (const auto& c : cases) {
        const PictureSpec s = parsePictureSpec(c.text);
        EXPECT_EQ(s.file, Text(c.file));
        EXPECT_EQ(s.number, c.number);
        EXPECT_EQ(s.size, Text(c.size));
    }
}

} // namespace
} // namespace tavomi::ui
