// The picture loader on fixtures written by unit/fixtures/pictures/make_fixtures.py, and the
// saved files read back without the toolkit.
#include "ui/pe_icons.h"
#include "ui/pictures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

namespace tavomi::ui {
namespace {

// Builds a path relative to the working directory. The name is widened as Latin-1, so only ASCII
// names are used through here; specs with Japanese size words go through the UTF-8 route at the
// case loop further down.
Text fixture(const char* name) {
    return u"unit/fixtures/pictures/" + QString::fromLatin1(name).toStdU16String();
}

// The whole string is parsed as a picture spec, so an entry such as "icons.dll,2" carries its
// index through parsePictureSpec and not only a file name.
LoadResult load(const char* spec) {
    return readPicture(parsePictureSpec(fixture(spec)));
}

// The same 2×2 picture is stored in BMP and in PNG. Masking with 0xFFFFFF drops alpha, so only RGB
// is compared: red at top left, green at top right, blue at bottom left.
TEST(PictureLoader, ReadsEachLayout) {
    for (const char* name : {"quad.bmp", "quad.png"}) {
        const LoadResult r = load(name);
        ASSERT_EQ(r.failure, LoadFailure::None) << name;
        ASSERT_EQ(r.image.size(), QSize(2, 2)) << name;
        EXPECT_EQ(r.image.pixel(0, 0) & 0xFFFFFF, 0xFF0000u) << name;
        EXPECT_EQ(r.image.pixel(1, 0) & 0xFFFFFF, 0x00FF00u) << name;
        EXPECT_EQ(r.image.pixel(0, 1) & 0xFFFFFF, 0x0000FFu) << name;
    }
}

// Specs take the form file,index,size word: 小 gives 16 pixels, 大 gives 32, and a program file
// without a size word also gives 32. The centre pixel (side/2, e.g. (8,8) for 16) tells which
// entry was chosen.
TEST(PictureLoader, IconSizesComeFromTheBestEntry) {
    const struct {
        const char* spec;
        int side;
        QRgb colour;
    } cases[] = {
        {"sizes.ico,0,小", 16, 0xFF0000}, // exact entries
        {"sizes.ico,0,大", 32, 0x0000FF},
        {"only48.ico,0,大", 32, 0x00FF00}, // scaled down from the only one
        {"only48.ico,0,小", 16, 0x00FF00},
        {"icons.dll,0,小", 16, 0xFF0000}, // icon groups inside a program file
        {"icons.dll,0", 32, 0x0000FF},
        {"icons.dll,1,大", 32, 0x00FF00},
    };
    for (const auto& c : cases) {
        // fromUtf8 is used here because the specs hold Japanese size words, which the Latin-1
        // fixture() helper would garble.
        const PictureSpec s = parsePictureSpec(u"unit/fixtures/pictures/" +
                                               QString::fromUtf8(c.spec).toStdU16String());
        const LoadResult r = readPicture(s);
        ASSERT_EQ(r.failure, LoadFailure::None) << c.spec;
        EXPECT_EQ(r.image.size(), QSize(c.side, c.side)) << c.spec;
        EXPECT_EQ(r.image.pixel(c.side / 2, c.side / 2) & 0xFFFFFF, c.colour) << c.spec;
    }
    // Without a size word an icon is loaded as a picture.
    EXPECT_EQ(load("sizes.ico").failure, LoadFailure::None);
}

// Every failure must also leave the image null, so a caller can't draw a half-decoded picture.
TEST(PictureLoader, BadFilesFailWithoutAPicture) {
    const struct {
        const char* name;
        LoadFailure failure;
    } cases[] = {
        {"truncated.png", LoadFailure::PngUnreadable}, {"huge.png", LoadFailure::PngUnreadable},
        {"notpng.png", LoadFailure::NotPng},           {"wide.bmp", LoadFailure::Invalid},
        {"garbage.bmp", LoadFailure::Invalid},         {"missing.bmp", LoadFailure::Missing},
        {"icons.dll,2", LoadFailure::Invalid},         {"cut.dll", LoadFailure::Invalid},
    };
    for (const auto& c : cases) {
        const LoadResult r = load(c.name);
        EXPECT_EQ(r.failure, c.failure) << c.name;
        EXPECT_TRUE(r.image.isNull()) << c.name;
    }
    // Unlike the other cases, this spec carries no fixture folder prefix.
    EXPECT_EQ(readPicture(parsePictureSpec(u"0")).failure, LoadFailure::Refused);
}

TEST(PeIcons, CutOrDamagedFilesGiveNothingAndReadNothingOutside) {
    QFile f(QStringLiteral("unit/fixtures/pictures/icons.dll"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray whole = f.readAll();
    // The whole file must yield group 0; this is the baseline that the cut and damaged runs are
    // compared against. Index -1 gives an empty result.
    ASSERT_FALSE(peIconGroup(whole, 0).isEmpty());
    EXPECT_TRUE(peIconGroup(whole, -1).isEmpty());
    // Every cut before the last image's end loses that group (the sanitizer build would catch
    // a read past the cut).
    for (qsizetype n = 0; n < whole.size() - 64; n += 5)
        EXPECT_TRUE(peIconGroup(whole.left(n), 1).isEmpty()) << n;
    // Single damaged bytes in the headers and the resource tree: never a fault.
    for (qsizetype at = 0; at < std::min<qsizetype>(whole.size(), 0x400); ++at) {
        // Each pass starts again from the intact bytes, so exactly one byte differs. The results
        // are discarded: the pass criterion is simply that no call faults.
        QByteArray damaged = whole;
        damaged[at] = static_cast<char>(0xFF);
        (void)peIconGroup(damaged, 0);
        (void)peIconGroup(damaged, 1);
    }
}

// Reads four little-endian bytes, e.g. 03 00 00 00 → 3. The top byte is widened to uint32_t before
// shifting by 24 so it never shifts into an int's sign bit.
uint32_t le32(const QByteArray& b, int at) {
    return static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8 |
           static_cast<uint8_t>(b[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(b[at + 3])) << 24;
}

TEST(PictureSaving, BitmapsAre24BitAndReplaceAtomically) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(0xFF102030u);
    img.setPixel(0, 0, 0xFFFF0000u);
    const QString file = dir.filePath(QStringLiteral("a.bmp"));
    ASSERT_TRUE(savePicture(img, file, 0, false));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    // 54 bytes cover the 14-byte file header and the 40-byte info header. Offsets 10, 18, 22 and
    // 28 are the pixel-data offset, width, height and bits per pixel.
    ASSERT_GE(b.size(), 54);
    EXPECT_EQ(b.left(2), QByteArray("BM"));
    EXPECT_EQ(le32(b, 18), 3u); // width
    EXPECT_EQ(le32(b, 22), 2u); // height, bottom-up
    EXPECT_EQ(static_cast<uint8_t>(b[28]) | static_cast<uint8_t>(b[29]) << 8, 24); // bits
    const uint32_t offset = le32(b, 10);
    // Each row holds 3 pixels × 3 bytes = 9, padded to a multiple of 4: (9+3)&~3 = 12.
    const int rowSize = (3 * 3 + 3) & ~3;
    // The top row is stored last; its first pixel is red (stored blue, green, red).
    const int top = static_cast<int>(offset) + rowSize;
    EXPECT_EQ(static_cast<uint8_t>(b[top + 2]), 0xFF);
    EXPECT_EQ(static_cast<uint8_t>(b[top + 0]), 0x00);
    // The first stored row is the bottom row, filled with 0x102030, so its red byte at +2 is 0x10.
    EXPECT_EQ(static_cast<uint8_t>(b[static_cast<int>(offset) + 2]), 0x10);
    // A folder that cannot be written keeps no half file and reports it.
    QString why;
    EXPECT_FALSE(savePicture(img, dir.filePath(QStringLiteral("no/such/b.bmp")), 0, false, &why));
    EXPECT_FALSE(why.isEmpty());
    // Only a.bmp is listed, so the failed save left no temporary or partial file behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.bmp")});
}

// PNG stores its integers big-endian; the top byte is widened for the same reason as in le32.
uint32_t be32(const QByteArray& b, qsizetype at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(b[at])) << 24 |
           static_cast<uint8_t>(b[at + 1]) << 16 | static_cast<uint8_t>(b[at + 2]) << 8 |
           static_cast<uint8_t>(b[at + 3]);
}

TEST(PictureSaving, PngsDecodeWithZlibAlone) {
    QTemporaryDir dir;
    QImage img(3, 2, QImage::Format_ARGB32);
    img.fill(0xFF0000FFu);
    img.setPixel(2, 1, 0xFF11AA22u);
    const QString file = dir.filePath(QStringLiteral("a.png"));
    ASSERT_TRUE(savePicture(img, file, 0, false));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray b = f.readAll();
    ASSERT_EQ(b.left(8), QByteArray("\x89PNG\r\n\x1a\n", 8));
    // Walk the chunks: the header, then the image data joined.
    QByteArray idat;
    uint32_t width = 0, height = 0, depth = 0, type = 0;
    // Each chunk is a 4-byte length, a 4-byte type, the data and a 4-byte CRC, hence the step of
    // 12 + len. CRCs are not checked.
    for (qsizetype at = 8; at + 8 <= b.size();) {
        const uint32_t len = be32(b, at);
        const QByteArray kind = b.mid(at + 4, 4);
        // The bound is checked before reading the data, so a bad length stops the test instead of
        // reading past the buffer.
        ASSERT_LE(at + 12 + qsizetype(len), b.size());
        if (kind == "IHDR") {
            width = be32(b, at + 8);
            height = be32(b, at + 12);
            // Within IHDR, the width sits at chunk offset 8, height at 12, bit depth at 16 and
            // colour type at 17.
            depth = static_cast<uint8_t>(b[at + 16]);
            type = static_cast<uint8_t>(b[at + 17]);
        }
        if (kind == "IDAT") idat += b.mid(at + 8, len);
        at += 12 + qsizetype(len);
    }
    ASSERT_EQ(width, 3u);
    ASSERT_EQ(height, 2u);
    ASSERT_EQ(depth, 8u);
    // Colour type 6 is RGBA and 2 is RGB; any other type fails the next assertion.
    const int channels = type == 6 ? 4 : type == 2 ? 3 : 0;
    ASSERT_NE(channels, 0) << type;
    // Each row is one filter byte plus 3 pixels × channels; for RGBA that is (1+12)×2 = 26 bytes.
    std::vector<unsigned char> raw(static_cast<size_t>((1 + 3 * channels) * 2));
    uLongf rawSize = raw.size();
    ASSERT_EQ(uncompress(raw.data(), &rawSize, reinterpret_cast<const Bytef*>(idat.constData()),
                         static_cast<uLong>(idat.size())),
              Z_OK);
    // The inflated size must match exactly, so a short stream doesn't pass.
    ASSERT_EQ(rawSize, raw.size());
    // Undo the row filters (none, sub, up, average, Paeth) to reach the pixels.
    const size_t stride = 3 * static_cast<size_t>(channels);
    std::vector<unsigned char> px(stride * 2);
    for (size_t y = 0; y < 2; ++y) {
        const unsigned char filter = raw[y * (stride + 1)];
        for (size_t i = 0; i < stride; ++i) {
            const int v = raw[y * (stride + 1) + 1 + i];
            // a is the same channel of the pixel to the left, up is the one above and c is the one
            // above-left. Each is zero outside the image, as the PNG filters require.
            const int a = i >= size_t(channels) ? px[y * stride + i - channels] : 0;
            const int up = y > 0 ? px[(y - 1) * stride + i] : 0;
            const int c = y > 0 && i >= size_t(channels) ? px[(y - 1) * stride + i - channels] : 0;
            int pred = 0;
            if (filter == 1) pred = a;
            if (filter == 2) pred = up;
            if (filter == 3) pred = (a + up) / 2;
            if (filter == 4) {
                const int p = a + up - c, pa = std::abs(p - a), pb = std::abs(p - up),
                          pc = std::abs(p - c);
                // Paeth picks whichever of a, up and c is nearest to a+up−c, preferring a, then
                // up, on ties.
                pred = pa <= pb && pa <= pc ? a : pb <= pc ? up : c;
            }
            px[y * stride + i] = static_cast<unsigned char>((v + pred) & 0xFF);
        }
    }
    // The pixels are in R, G, B(, A) order; the fill 0xFF0000FF gives R 0 and B 0xFF.
    EXPECT_EQ(px[0], 0x00);
    EXPECT_EQ(px[2], 0xFF); // blue
    // Row 1 starts at stride; pixel 2 adds 2 × channels, reaching the pixel set to 0x11AA22.
    const size_t last = stride + 2 * static_cast<size_t>(channels);
    EXPECT_EQ(px[last], 0x11);
    EXPECT_EQ(px[last + 1], 0xAA);
    EXPECT_EQ(px[last + 2], 0x22);
}

TEST(PictureSaving, JpegQualityZeroIsFiftyAndProgressiveWritesSof2) {
    QTemporaryDir dir;
    QImage img(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) img.setPixel(x, y, qRgb(x * 16, y * 16, (x ^ y) * 16));
    // Saves with the given quality and mode and returns the file's bytes. The open result is
    // unchecked; an unreadable file yields empty bytes.
    auto bytes = [&](int q, bool progressive, const char* name) {
        const QString file = dir.filePath(QString::fromLatin1(name));
        EXPECT_TRUE(savePicture(img, file, q, progressive));
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    const QByteArray q0 = bytes(0, false, "0.jpg"), q50 = bytes(50, false, "50.jpg");
    EXPECT_EQ(q0, q50);
    EXPECT_NE(bytes(90, false, "90.jpg"), q50);
    const QByteArray prog = bytes(50, true, "p.jpeg");
    // FF C2 is the JPEG start-of-frame marker for progressive DCT; baseline output must not
    // contain it.
    EXPECT_TRUE(prog.contains(QByteArray("\xFF\xC2", 2)));
    EXPECT_FALSE(q50.contains(QByteArray("\xFF\xC2", 2)));
}

} // namespace
} // namespace tavomi::ui
