/*
 * Applies pixel filters, geometric transforms and icon or window-shape conversions to QImage by
 * working directly on 32-bit ARGB scanlines. Functions that take an image by reference first
 * convert it to Format_ARGB32 in place, so each row can be read as an array of QRgb. Functions
 * that take a const image return a converted copy. Area filters either map each pixel on its own
 * through perPixel, or read neighbours from a copy so that pixels already written never feed later
 * ones. Channel results pass through withAlpha, which clamps them to 0-255 and keeps each pixel's
 * own alpha.
 */
#include "ui/effects.h"

#include "ui/surface.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace tavomi::ui {

namespace {

int clamp255(int v) {
    return std::clamp(v, 0, 255);
}

// A null rectangle, as from a default QRect(), selects the whole image. Any other area is cut to
// the image bounds, so callers can loop inclusively from top to bottom and left to right without
// bounds checks.
QRect clipArea(const QImage& img, QRect area) {
    if (area.isNull()) return img.rect();
    return area.intersected(img.rect());
}

// Every scanline cast to QRgb below depends on this conversion, which replaces the image with one
// in that format.
void ensureArgb(QImage& img) {
    if (img.format() != QImage::Format_ARGB32) img = img.convertToFormat(QImage::Format_ARGB32);
}

// Applies `f` to each pixel of the area.
template <class F> void perPixel(QImage& img, QRect area, F f) {
    ensureArgb(img);
    const QRect a = clipArea(img, area);
    for (int y = a.top(); y <= a.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = a.left(); x <= a.right(); ++x) row[x] = f(row[x]);
    }
}

// Pixel of a copy with the edges repeated.
QRgb at(const QImage& img, int x, int y) {
    // Coordinates outside the image are clamped to the nearest edge, so a read at x = -1 returns
    // column 0. The image must be ARGB32 and non-empty.
    x = std::clamp(x, 0, img.width() - 1);
    y = std::clamp(y, 0, img.height() - 1);
    return reinterpret_cast<const QRgb*>(img.constScanLine(y))[x];
}

QRgb withAlpha(QRgb c, int r, int g, int b) {
    // Each channel is clamped on its own, so a sepia red of g + 40 = 270 comes out as 255. The
    // alpha byte is taken from c and never computed.
    return qRgba(clamp255(r), clamp255(g), clamp255(b), qAlpha(c));
}

} // namespace

int greyOf(QRgb c) {
    // The weights sum to 10, so n runs 0..2550 and q = n / 10 lands in 0..255. A remainder above 5
    // rounds up, and exactly 5 rounds to the even neighbour: n = 15 gives 2, n = 25 gives 2, n =
    // 35 gives 4.
    const int n = 3 * qRed(c) + 6 * qGreen(c) + qBlue(c);
    int q = n / 10;
    const int r = n % 10;
    if (r > 5 || (r == 5 && (q & 1))) ++q;
    return std::min(q, 255);
}

void filterMonochrome(QImage& img, QRect area) {
    perPixel(img, area, [](QRgb c) {
        const int g = greyOf(c);
        return withAlpha(c, g, g, g);
    });
}

void filterSepia(QImage& img, QRect area) {
    perPixel(img, area, [](QRgb c) {
        const int g = greyOf(c);
        // Red is raised by 40 and green by 20 over the grey, while blue stays grey; grey 230 gives
        // (255 after clamping, 250, 230).
        return withAlpha(c, g + 40, g + 20, g);
    });
}

void filterContrast(QImage& img, QRect area, int amount) {
    // k runs 0..200 and scales each channel's distance from 128 by k/100. Amount 50 maps 200 to
    // 128 + 72 × 1.5 = 236, amount -100 makes every channel 128, and amount 100 maps 0 to -128,
    // which is clamped to 0.
    const int k = 100 + std::clamp(amount, -100, 100);
    auto f = [k](int c) { return static_cast<int>(std::lround((c - 128) * k / 100.0)) + 128; };
    perPixel(img, area,
             [&](QRgb c) { return withAlpha(c, f(qRed(c)), f(qGreen(c)), f(qBlue(c))); });
}

void filterMosaic(QImage& img, QRect area, int block) {
    // The conversion happens even when block ≤ 1 makes the call do nothing else.
    ensureArgb(img);
    if (block <= 1) return;
    const QRect a = clipArea(img, area);
    // Blocks start at the area's top-left corner and step by `block`. The last block in a row or
    // column is cut at the area's edge, so a 10-pixel-wide area with block 4 has blocks 4, 4 and 2
    // wide.
    for (int by = a.top(); by <= a.bottom(); by += block) {
        for (int bx = a.left(); bx <= a.right(); bx += block) {
            const int ex = std::min(bx + block - 1, a.right());
            const int ey = std::min(by + block - 1, a.bottom());
            long long r = 0, g = 0, b = 0, n = 0;
            for (int y = by; y <= ey; ++y)
                for (int x = bx; x <= ex; ++x) {
                    const QRgb c = at(img, x, y);
                    r += qRed(c);
                    g += qGreen(c);
                    b += qBlue(c);
                    ++n;
                }
            // n is at least 1 because every block covers a pixel or more. Adding n / 2 rounds the
            // mean to nearest: a sum of 10 over 4 pixels gives (10 + 2) / 4 = 3.
            const int mr = static_cast<int>((r + n / 2) / n),
                      mg = static_cast<int>((g + n / 2) / n),
                      mb = static_cast<int>((b + n / 2) / n);
            // Each block is read completely before it is written, and blocks do not overlap, so
            // averaging in place needs no copy.
            for (int y = by; y <= ey; ++y) {
                QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
                for (int x = bx; x <= ex; ++x) row[x] = withAlpha(row[x], mr, mg, mb);
            }
        }
    }
}

void filterBlur(QImage& img, QRect area) {
    ensureArgb(img);
    // Neighbours come from this copy, so a blurred row never feeds the blur of the next row.
    const QImage src = img.copy();
    const QRect a = clipArea(img, area);
    const int w = img.width();
    // Row sums of three, then three rows: 6 additions a pixel whatever the size.
    std::vector<int> sums(static_cast<size_t>(w) * 3 * 3);
    // Writes the horizontal three-pixel sums of row y into one of three slots, each holding R, G
    // and B for every column. The row is clamped to the image, so row -1 repeats row 0. Only the
    // area's columns are filled, but neighbours just outside the area are still read.
    auto rowSums = [&](int y, int slot) {
        const int yy = std::clamp(y, 0, img.height() - 1);
        const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(yy));
        int* out = &sums[static_cast<size_t>(slot) * w * 3];
        for (int x = a.left(); x <= a.right(); ++x) {
            const QRgb l = row[std::max(x - 1, 0)], c = row[x], r = row[std::min(x + 1, w - 1)];
            out[x * 3] = qRed(l) + qRed(c) + qRed(r);
            out[x * 3 + 1] = qGreen(l) + qGreen(c) + qGreen(r);
            out[x * 3 + 2] = qBlue(l) + qBlue(c) + qBlue(r);
        }
    };
    // An empty area leaves the image converted but otherwise unchanged.
    if (a.isEmpty()) return;
    // The slots form a ring. Before the loop, slot 0 holds row top-1 and slot 1 holds row top.
    // Each pass puts row y+1 into slot (y - top + 2) % 3, so s0, s1 and s2 are always rows y-1, y
    // and y+1. At y = top + 1, row top + 2 overwrites slot 0, whose row is no longer needed.
    rowSums(a.top() - 1, 0);
    rowSums(a.top(), 1);
    for (int y = a.top(); y <= a.bottom(); ++y) {
        rowSums(y + 1, (y - a.top() + 2) % 3);
        const int* s0 = &sums[static_cast<size_t>((y - a.top()) % 3) * w * 3];
        const int* s1 = &sums[static_cast<size_t>((y - a.top() + 1) % 3) * w * 3];
        const int* s2 = &sums[static_cast<size_t>((y - a.top() + 2) % 3) * w * 3];
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = a.left(); x <= a.right(); ++x) {
            const int i = x * 3;
            // Adding 4 rounds the nine-pixel mean to nearest; a total of 1000 gives 1004 / 9 =
            // 111.
            row[x] = withAlpha(row[x], (s0[i] + s1[i] + s2[i] + 4) / 9,
                               (s0[i + 1] + s1[i + 1] + s2[i + 1] + 4) / 9,
                               (s0[i + 2] + s1[i + 2] + s2[i + 2] + 4) / 9);
        }
    }
}

void filterSharpen(QImage& img, QRect area) {
    ensureArgb(img);
    const QImage src = img.copy();
    const QRect a = clipArea(img, area);
    for (int y = a.top(); y <= a.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = a.left(); x <= a.right(); ++x) {
            // Reads come from the copy with edges repeated. On a flat area 5v − 4v = v, so only
            // pixels that differ from their neighbours change, and any overshoot is clamped by
            // withAlpha.
            const QRgb c = at(src, x, y), l = at(src, x - 1, y), r = at(src, x + 1, y),
                       u = at(src, x, y - 1), d = at(src, x, y + 1);
            auto ch = [&](int (*get)(QRgb)) {
                return 5 * get(c) - get(l) - get(r) - get(u) - get(d);
            };
            row[x] = withAlpha(row[x], ch(qRed), ch(qGreen), ch(qBlue));
        }
    }
}

void filterEmboss(QImage& img, QRect area) {
    ensureArgb(img);
    const QImage src = img.copy();
    const QRect a = clipArea(img, area);
    for (int y = a.top(); y <= a.bottom(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = a.left(); x <= a.right(); ++x) {
            // Only the grey difference between the lower-right and upper-left neighbours counts. A
            // flat area therefore becomes 128 grey, and the pixel's own colour plays no part.
            const int g = 128 + greyOf(at(src, x + 1, y + 1)) - greyOf(at(src, x - 1, y - 1));
            row[x] = withAlpha(row[x], g, g, g);
        }
    }
}

void filterSolarize(QImage& img, QRect area) {
    // Channels at or above 128 are folded down, so 200 becomes 55 while 127 stays; no output
    // channel exceeds 127.
    auto f = [](int c) { return c >= 128 ? 255 - c : c; };
    perPixel(img, area,
             [&](QRgb c) { return withAlpha(c, f(qRed(c)), f(qGreen(c)), f(qBlue(c))); });
}

void filterNegate(QImage& img) {
    // The alpha byte is kept and the 24 colour bits are flipped, so each channel c becomes 255 −
    // c.
    perPixel(img, QRect(), [](QRgb c) { return (c & 0xFF000000u) | (~c & 0xFFFFFFu); });
}

QImage filterRotate(const QImage& img, double degrees, QRgb back) {
    QImage src = img.convertToFormat(QImage::Format_ARGB32);
    // The result keeps the source size, so corners turned beyond the frame are cut off and
    // uncovered parts keep the fill.
    QImage out(src.size(), QImage::Format_ARGB32);
    // The background is made opaque whatever alpha `back` carried.
    out.fill(back | 0xFF000000u);
    const double r = degrees * M_PI / 180.0, c = std::cos(r), s = std::sin(r);
    const double cx = (src.width() - 1) / 2.0, cy = (src.height() - 1) / 2.0;
    for (int y = 0; y < out.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // The source of each pixel: turned back clockwise (y grows downwards).
            const double dx = x - cx, dy = y - cy;
            // The mapping runs in reverse: each destination pixel looks up where it came from and
            // takes the nearest source pixel, so no holes appear. At 90 degrees c = 0 and s = 1,
            // so the pixel one step right of centre reads the pixel one step below centre.
            const double sx = dx * c - dy * s + cx, sy = dx * s + dy * c + cy;
            const int ix = static_cast<int>(std::lround(sx)),
                      iy = static_cast<int>(std::lround(sy));
            // Where the source point rounds to outside the image, the pixel keeps the background.
            if (ix >= 0 && iy >= 0 && ix < src.width() && iy < src.height())
                row[x] = reinterpret_cast<const QRgb*>(src.constScanLine(iy))[ix];
        }
    }
    return out;
}

QImage filterCombine(const QImage& a, const QImage& b, int percent) {
    QImage out = a.convertToFormat(QImage::Format_ARGB32);
    const QImage other = b.convertToFormat(QImage::Format_ARGB32);
    // Percent is clamped, and each channel mixes as (p × (100 − n) + q × n + 50) / 100; n = 25
    // with p = 200 and q = 100 gives 17550 / 100 = 175. Alpha comes from `a`, and the loops stop
    // at the smaller size, leaving a's pixels where b has none.
    const int n = std::clamp(percent, 0, 100);
    for (int y = 0; y < out.height() && y < other.height(); ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const QRgb* o = reinterpret_cast<const QRgb*>(other.constScanLine(y));
        for (int x = 0; x < out.width() && x < other.width(); ++x) {
            auto mix = [n](int p, int q) { return (p * (100 - n) + q * n + 50) / 100; };
            row[x] = withAlpha(row[x], mix(qRed(row[x]), qRed(o[x])),
                               mix(qGreen(row[x]), qGreen(o[x])), mix(qBlue(row[x]), qBlue(o[x])));
        }
    }
    return out;
}

void filterGradation(QImage& img, QRgb from, QRgb to, int direction) {
    ensureArgb(img);
    const int w = img.width(), h = img.height();
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // Any direction other than 1 or 2 is vertical. The span is the largest position, so t
            // runs from 0 at the first pixel to 1 at the last; with w = 5 and direction 1, x = 2
            // gives t = 0.5. A one-pixel extent gives a span of 0 and t = 0, which is the `from`
            // colour.
            const int span = direction == 1 ? w - 1 : direction == 2 ? w + h - 2 : h - 1;
            const int pos = direction == 1 ? x : direction == 2 ? x + y : y;
            const double t = span > 0 ? double(pos) / span : 0;
            auto mix = [t](int p, int q) { return static_cast<int>(std::lround(p + (q - p) * t)); };
            // qRgb makes every pixel opaque, overwriting the previous content and alpha.
            row[x] = qRgb(mix(qRed(from), qRed(to)), mix(qGreen(from), qGreen(to)),
                          mix(qBlue(from), qBlue(to)));
        }
    }
}

QImage mirrored(const QImage& img, bool horizontal, bool vertical) {
    return img.convertToFormat(QImage::Format_ARGB32)
        .mirrored(horizontal, vertical); // x → W−1−x, y → H−1−y
}

// ---- Conversions

QImage iconFromImage(const QImage& img, QRgb maskColour, int mode) {
    QImage out = img.convertToFormat(QImage::Format_ARGB32);
    // A null image, or a mode outside 0..3, is returned converted but otherwise unchanged.
    if (out.isNull() || mode < 0 || mode > 3) return out;
    // Only the 24 colour bits are compared, so pixels match the key whatever their alpha. Modes 1
    // and 3 take the key from the top-left pixel.
    const QRgb key = ((mode == 1 || mode == 3) ? out.pixel(0, 0) : maskColour) & 0xFFFFFF;
    const int w = out.width(), h = out.height();
    std::vector<uint8_t> clear(static_cast<size_t>(w) * h, 0);
    auto isKey = [&](int x, int y) {
        return (reinterpret_cast<const QRgb*>(out.constScanLine(y))[x] & 0xFFFFFF) == key;
    };
    // Modes 0 and 1 clear every matching pixel, wherever it lies.
    if (mode <= 1) {
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) clear[static_cast<size_t>(y) * w + x] = isKey(x, y);
    } else {
        // Candidates black, the rest white; fills from every black border pixel mark red.
        QImage work(w, h, QImage::Format_ARGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                work.setPixel(x, y, isKey(x, y) ? 0xFF000000u : 0xFFFFFFFFu);
        // A fill starts only at a border pixel that is still black, so border pixels reached by an
        // earlier fill are not filled again. Matching pixels enclosed by other colours stay black
        // and are not cleared.
        auto seed = [&](int x, int y) {
            if (work.pixel(x, y) == 0xFF000000u) scanlineFill(work, x, y, 0xFFFF0000u, nullptr);
        };
        for (int x = 0; x < w; ++x) {
            seed(x, 0);
            seed(x, h - 1);
        }
        for (int y = 0; y < h; ++y) {
            seed(0, y);
            seed(w - 1, y);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                clear[static_cast<size_t>(y) * w + x] = work.pixel(x, y) == 0xFFFF0000u;
    }
    // Cleared pixels become 0, which is fully transparent black.
    for (int y = 0; y < h; ++y) {
        QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < w; ++x)
            if (clear[static_cast<size_t>(y) * w + x]) row[x] = 0;
    }
    return out;
}

QImage greyIcon(const QImage& icon) {
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    perPixel(out, QRect(), [](QRgb c) {
        // Only fully transparent pixels are skipped; partly transparent ones turn grey and keep
        // their alpha.
        if (qAlpha(c) == 0) return c;
        const int g = greyOf(c);
        return withAlpha(c, g, g, g);
    });
    return out;
}

QImage invertedIcon(const QImage& icon) {
    QImage out = icon.convertToFormat(QImage::Format_ARGB32);
    perPixel(out, QRect(), [](QRgb c) {
        // Fully transparent pixels are set to 0 rather than keeping their colour bits; all other
        // pixels keep their alpha.
        return qAlpha(c) == 0 ? QRgb(0) : (c & 0xFF000000u) | (~c & 0xFFFFFFu);
    });
    return out;
}

void checkerboard(QImage& img, int x, int y, int w, int h, QRgb colour) {
    ensureArgb(img);
    // The rectangle is clipped, but parity is taken from the unclipped corner (x, y), so the
    // pattern lines up the same however much is cut. (x, y) itself is left alone and (x + 1, y) is
    // painted, always opaque.
    const QRect a = QRect(x, y, w, h).intersected(img.rect());
    for (int yy = a.top(); yy <= a.bottom(); ++yy) {
        QRgb* row = reinterpret_cast<QRgb*>(img.scanLine(yy));
        for (int xx = a.left(); xx <= a.right(); ++xx)
            if (((xx - x) + (yy - y)) & 1) row[xx] = colour | 0xFF000000u;
    }
}

QRegion regionFromImage(const QImage& img, QRgb back, int maxWidth, int maxHeight) {
    QRegion region;
    const QImage src = img.convertToFormat(QImage::Format_ARGB32);
    // Negative limits make the loops do nothing.
    const int w = std::min(src.width(), maxWidth), h = std::min(src.height(), maxHeight);
    for (int y = 0; y < h; ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(src.constScanLine(y));
        int x = 0;
        // Each pass skips a run of background pixels, then takes the following run of other
        // colours as one rectangle one pixel tall; alpha is ignored in both comparisons. A row A B
        // B A with background A adds one rectangle covering columns 1 and 2.
        while (x < w) {
            while (x < w && (row[x] & 0xFFFFFF) == (back & 0xFFFFFF)) ++x;
            const int start = x;
            while (x < w && (row[x] & 0xFFFFFF) != (back & 0xFFFFFF)) ++x;
            if (x > start) region += QRect(start, y, x - start, 1);
        }
    }
    return region;
}

} // namespace tavomi::ui
