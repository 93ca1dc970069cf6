/*
 * Loads, converts and saves pictures for the interpreter's commands. A spec text is split into
 * file, number and size. readPicture chooses a route by extension and reports a LoadFailure, which
 * loadPicture turns into an interpreter error. pictureSource prefers a picture held by a named
 * object and falls back to loading a file. The 画像コピー and 画像サイズ変更 commands read areas and sizes,
 * mix pixels through rop3 and ropCopy or a QPainter, and write to an object's surface, the
 * clipboard or a file through savePicture, which takes its JPEG settings from DrawingState.
 */
#include "ui/pictures.h"

#include "core/statement.h"
#include "library/common.h"
#include "platform/dialogs.h"
#include "ui/drawing.h"
#include "ui/layer.h"
#include "ui/widgets.h"

#include "ui/pe_icons.h"
#include "ui/properties.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QLabel>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <cmath>

namespace tavomi::ui {

// Commas inside double quotes do not split, and each trimmed part then loses one surrounding pair
// of quotes. For example, `"a,b.ico", 2, 小` gives file a,b.ico, number 2 and size 小. parts always
// has at least one element, so parts[0] exists even for an empty spec.
PictureSpec parsePictureSpec(TextView spec) {
    std::vector<Text> parts;
    Text cur;
    bool quoted = false;
    for (char16_t c : spec) {
        if (c == u'"') quoted = !quoted;
        if (c == u',' && !quoted) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur.push_back(c);
        }
    }
    parts.push_back(cur);
    for (Text& p : parts) {
        p = trimBlanks(p);
        if (p.size() >= 2 && p.front() == u'"' && p.back() == u'"') p = p.substr(1, p.size() - 2);
    }
    PictureSpec s;
    s.file = parts[0];
    if (parts.size() > 1) {
        const Text n = trimBlanks(parts[1]);
        if (isNumeric(n)) {
            const double v = std::nearbyint(numericValue(n));
            // The value is rounded to nearest, and anything outside the 16-bit range becomes 0; a
            // non-numeric part leaves number unchanged.
            s.number = v >= -32768 && v <= 32767 ? static_cast<int>(v) : 0;
        }
    }
    if (parts.size() > 2) s.size = parts[2];
    return s;
}

namespace {

QString qs(TextView t) {
    return QString::fromStdU16String(Text(t));
}

// Opens a reader that refuses pictures over the limits before decoding anything.
bool readWithLimits(QImageReader& r, QImage& out, LoadResult& res) {
    r.setAllocationLimit(kPictureAllocationMb);
    const QSize size = r.size();
    // The size comes from the header, so an oversized picture is refused as Invalid, with its
    // dimensions as the reason, before any pixels are decoded. A failed read sets only the reason,
    // and the caller sets the failure.
    if (size.isValid() && (size.width() > kMaxPictureSide || size.height() > kMaxPictureSide)) {
        res.failure = LoadFailure::Invalid;
        res.reason = QStringLiteral("%1×%2").arg(size.width()).arg(size.height());
        return false;
    }
    if (!r.read(&out) || out.isNull()) {
        res.reason = r.errorString();
        return false;
    }
    out = out.convertToFormat(QImage::Format_ARGB32);
    return true;
}

} // namespace

// Returns a null image when the file cannot be opened.
QImage iconEntry(const QString& file, int side) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return QImage();
    return iconEntry(&f, side);
}

// Looks at up to 64 images, and at least one even when imageCount gives 0 or less. It skips
// entries that are over the limit or unreadable, keeps the one with the lowest score, and scales
// it to side×side.
QImage iconEntry(QIODevice* device, int side) {
    QImageReader r(device);
    r.setAllocationLimit(kPictureAllocationMb);
    QImage best;
    const int count = std::min(r.imageCount(), 64);
    for (int i = 0; i < std::max(count, 1); ++i) {
        if (i > 0 && !r.jumpToImage(i)) break;
        const QSize sz = r.size();
        if (sz.isValid() && (sz.width() > kMaxPictureSide || sz.height() > kMaxPictureSide))
            continue;
        QImage e;
        if (!r.read(&e) || e.isNull()) continue;
        // Only the width is scored. For side 32, width 32 scores 0, 48 scores 16, 64 scores 32 and
        // 16 scores 100016, so any larger entry beats any smaller one.
        auto score = [side](const QImage& im) {
            const int w = im.width();
            // Exact first, then the smallest larger, then the largest smaller.
            return w == side ? 0 : w > side ? w - side : 100000 + (side - w);
        };
        if (best.isNull() || score(e) < score(best)) best = e;
    }
    if (best.isNull()) return best;
    best = best.convertToFormat(QImage::Format_ARGB32);
    // An off-size or non-square entry is stretched without keeping its aspect ratio.
    if (best.width() != side || best.height() != side)
        best = best.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return best;
}

LoadResult readPicture(const PictureSpec& spec) {
    LoadResult res;
    // The text 0 is a refusal, checked before any file lookup.
    if (spec.file == u"0") {
        res.failure = LoadFailure::Refused;
        return res;
    }
    const QString file = qs(spec.file);
    const QFileInfo info(file);
    if (spec.file.empty() || !info.exists() || info.isDir()) {
        res.failure = LoadFailure::Missing;
        return res;
    }
    // The extension is what follows the last dot, lower-cased. A name with no dot gets an empty
    // extension and goes to the general reader.
    const size_t dot = spec.file.rfind(u'.');
    const QString ext =
        dot == Text::npos ? QString() : qs(TextView(spec.file).substr(dot + 1)).toLower();
    if (ext == QLatin1String("png")) {
        QFile f(file);
        QByteArray head;
        if (f.open(QIODevice::ReadOnly)) head = f.read(8);
        // A short or unreadable file also fails here as NotPng, which loadPicture does not report.
        if (head != QByteArray("\x89PNG\r\n\x1a\n", 8)) {
            res.failure = LoadFailure::NotPng;
            return res;
        }
        QImageReader r(file, "png");
        if (!readWithLimits(r, res.image, res)) {
            // The image is cleared so that no partly decoded picture is returned.
            res.image = QImage();
            res.failure = LoadFailure::PngUnreadable;
        }
        return res;
    }
    if (ext == QLatin1String("exe") || ext == QLatin1String("dll") || ext == QLatin1String("cpl")) {
        QFile f(file);
        if (!f.open(QIODevice::ReadOnly)) {
            res.failure = LoadFailure::Missing;
            return res;
        }
        // Resource sections lie in the first part of any program file worth its icons.
        QByteArray ico =
            peIconGroup(f.read(qint64(kPictureAllocationMb) * 1024 * 1024), spec.number);
        QBuffer buffer(&ico);
        buffer.open(QIODevice::ReadOnly);
        // 小 asks for 16 pixels and anything else for 32. An empty group result leaves the image
        // null, which becomes Invalid.
        if (!ico.isEmpty()) res.image = iconEntry(&buffer, spec.size == u"小" ? 16 : 32);
        if (res.image.isNull()) res.failure = LoadFailure::Invalid;
        return res;
    }
    // An .ico with an explicit size serves only number 0; any other number leaves the image null
    // and fails as Invalid.
    if (ext == QLatin1String("ico") && (spec.size == u"大" || spec.size == u"小")) {
        if (spec.number == 0) res.image = iconEntry(file, spec.size == u"小" ? 16 : 32);
        if (res.image.isNull()) res.failure = LoadFailure::Invalid;
        return res;
    }
    QImageReader r(file);
    if (!readWithLimits(r, res.image, res)) {
        res.image = QImage();
        // An .ico the general reader rejects is retried through iconEntry at 32 pixels when number
        // is 0.
        if (ext == QLatin1String("ico") && spec.number == 0) {
            res.image = iconEntry(file, 32);
            if (!res.image.isNull()) return res;
        }
        // An Invalid already set for an oversized picture is kept; any other failure becomes
        // Invalid too.
        if (res.failure == LoadFailure::None) res.failure = LoadFailure::Invalid;
    }
    return res;
}

QImage loadPicture(Interp& in, TextView spec) {
    const PictureSpec s = parsePictureSpec(spec);
    LoadResult r = readPicture(s);
    // NotPng raises nothing and returns a null image; every other failure raises its own error
    // with the file name or reason.
    switch (r.failure) {
    case LoadFailure::None:
    case LoadFailure::NotPng:
        break;
    case LoadFailure::Refused:
        in.raiseError(204, kIconInformation, Text());
        break;
    case LoadFailure::Missing:
        in.raiseError(201, kIconError, s.file);
        break;
    case LoadFailure::PngUnreadable:
        in.raiseError(502, kIconError, r.reason.toStdU16String());
        break;
    case LoadFailure::Invalid:
        in.raiseError(999, kIconWarning, u"この画像形式には対応していません。");
        break;
    case LoadFailure::Other:
        in.raiseError(999, kIconWarning, r.reason.toStdU16String());
        break;
    }
    return r.image;
}

// value and text fall back on each other: an empty value becomes the evaluated text, and an empty
// text becomes the value. The text is first resolved as an object. Windows and picture objects
// give their surface picture, image labels their pixmap, and buttons their icon at icon size.
// Anything else is loaded as a file from the value.
QImage pictureSource(Interp& in, const Text& value, const Text& text) {
    Text v = value, t = text;
    if (v.empty()) v = in.evaluate(t);
    if (t.empty()) t = v;
    UiState& st = uiState(in);
    if (UiObject* o = resolveReference(in, st, t, true, nullptr)) {
        if (o->win || o->kind == Kind::Picture) {
            if (SurfaceCanvas* c = surfaceOf(*o)) {
                if (!c->surface.hasPicture()) c->surface.commit();
                return c->surface.picture();
            }
        }
        if (o->kind == Kind::Image) {
            if (auto* l = qobject_cast<QLabel*>(o->widget.data()))
                return l->pixmap().toImage().convertToFormat(QImage::Format_ARGB32);
        }
        if (o->kind == Kind::Button) {
            if (auto* b = qobject_cast<QAbstractButton*>(o->widget.data()))
                return b->icon().pixmap(b->iconSize()).toImage();
        }
    }
    return loadPicture(in, v);
}

bool savePicture(const QImage& image, const QString& file, int quality, bool progressive,
                 QString* why) {
    // The format follows the suffix. png and jpg/jpeg are recognised; any other suffix, including
    // none, is written as BMP under the given name.
    const QString ext = QFileInfo(file).suffix().toLower();
    QByteArray format = "bmp";
    if (ext == QLatin1String("png")) format = "png";
    if (ext == QLatin1String("jpg") || ext == QLatin1String("jpeg")) format = "jpeg";
    // QSaveFile replaces the target only on commit, so a failed write leaves any existing file as
    // it was.
    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly)) {
        if (why) *why = out.errorString();
        return false;
    }
    QImageWriter w(&out, format);
    QImage img = image;
    // BMP and JPEG get an opaque 32-bit format, so alpha is dropped.
    if (format == "bmp" || format == "jpeg") img = img.convertToFormat(QImage::Format_RGB32);
    if (format == "jpeg") {
        // Quality 0 means 50, and other values are clamped, so -5 gives 1 and 150 gives 100.
        w.setQuality(quality == 0 ? 50 : std::clamp(quality, 1, 100));
        w.setProgressiveScanWrite(progressive);
    }
    if (!w.write(img)) {
        if (why) *why = w.errorString();
        out.cancelWriting();
        return false;
    }
    if (!out.commit()) {
        if (why) *why = out.errorString();
        return false;
    }
    return true;
}

// The operation's third byte is a truth table. Bit k is the result for pattern = bit 2 of k,
// source = bit 1 and destination = bit 0. For example, 0xCC0020 gives code 0xCC with bits 2, 3, 6
// and 7 set. Those are all the combinations with the source bit set, so the result equals source.
uint32_t rop3(uint32_t rop, uint32_t pattern, uint32_t source, uint32_t destination) {
    const uint32_t code = (rop >> 16) & 0xFF;
    uint32_t out = 0;
    // Each of the eight operand combinations selects the pixels where it holds.
    for (uint32_t k = 0; k < 8; ++k) {
        if (!(code & (1u << k))) continue;
        const uint32_t p = (k & 4) ? pattern : ~pattern;
        const uint32_t s = (k & 2) ? source : ~source;
        const uint32_t d = (k & 1) ? destination : ~destination;
        out |= p & s & d;
    }
    return out;
}

// Nearest-neighbour stretch from the source rectangle to the destination rectangle, with brush as
// the pattern operand. A negative width or height mirrors: dx=10, dw=-10 visits x 0..9, and x 0
// samples near the source's far end.
void ropCopy(QImage& destination, int dx, int dy, int dw, int dh, const QImage& source, int sx,
             int sy, int sw, int sh, uint32_t rop, QRgb brush) {
    if (dw == 0 || dh == 0 || sw == 0 || sh == 0 || source.isNull() || destination.isNull()) return;
    // The destination is converted in place, so the caller's image may change format.
    if (destination.format() != QImage::Format_ARGB32)
        destination = destination.convertToFormat(QImage::Format_ARGB32);
    const QImage src = source.format() == QImage::Format_ARGB32
                           ? source
                           : source.convertToFormat(QImage::Format_ARGB32);
    // The destination span runs between dx and dx+dw whichever is smaller, clipped to the image.
    const int x0 = std::max(std::min(dx, dx + dw), 0);
    const int x1 = std::min(std::max(dx, dx + dw), destination.width());
    const int y0 = std::max(std::min(dy, dy + dh), 0);
    const int y1 = std::min(std::max(dy, dy + dh), destination.height());
    // Nearest source pixel of each destination pixel; only the visible part is visited.
    for (int y = y0; y < y1; ++y) {
        // The +0.5 samples pixel centres. With dh 20 and sh 10, rows 0 and 1 read source row sy
        // and rows 2 and 3 read sy+1.
        const double fy = (y - dy + 0.5) * sh / dh;
        const int syy = sy + static_cast<int>(std::floor(fy));
        if (syy < 0 || syy >= src.height()) continue;
        const QRgb* srow = reinterpret_cast<const QRgb*>(src.constScanLine(syy));
        QRgb* drow = reinterpret_cast<QRgb*>(destination.scanLine(y));
        for (int x = x0; x < x1; ++x) {
            const double fx = (x - dx + 0.5) * sw / dw;
            const int sxx = sx + static_cast<int>(std::floor(fx));
            if (sxx < 0 || sxx >= src.width()) continue;
            // Only the colour bits go through the operation; alpha is forced to opaque.
            drow[x] = (rop3(rop, brush, srow[sxx], drow[x]) & 0xFFFFFF) | 0xFF000000u;
        }
    }
}

namespace {

// A size or a position written as two values ("10,20", a variable holding them); each is kept
// as written (for reports) and as its value.
std::vector<Text> twoValues(Interp& in, TextView text) {
    // A single item is evaluated and split again, so a variable holding 10,20 gives two values;
    // with several items, each is evaluated on its own.
    std::vector<Text> parts = splitList(trimBlanks(text));
    if (parts.size() == 1)
        parts = splitList(in.evaluate(trimBlanks(parts[0])));
    else
        for (Text& p : parts) p = in.evaluate(trimBlanks(p));
    for (Text& p : parts) p = trimBlanks(p);
    return parts;
}

// A missing or non-numeric value takes the fallback.
double valueAt(const std::vector<Text>& v, size_t i, double fallback) {
    return i < v.size() && isNumeric(v[i]) ? numericValue(v[i]) : fallback;
}

struct Area {
    int x = 0, y = 0, w = 0, h = 0;
    bool hasPosition = false, hasSize = false;
};

// "x,y" or "x,yからw,h".
Area readArea(Interp& in, TextView text) {
    Area a;
    const Text t = trimBlanks(text);
    if (t.empty()) return a;
    // Without から only the position is read and the size stays 0. Values are rounded and clamped to
    // ±1e8 before becoming int.
    const size_t from = t.find(u"から");
    auto toInt = [](double v) {
        return static_cast<int>(std::clamp(std::nearbyint(v), -1e8, 1e8));
    };
    const std::vector<Text> pos =
        twoValues(in, from == Text::npos ? TextView(t) : TextView(t).substr(0, from));
    a.x = toInt(valueAt(pos, 0, 0));
    a.y = toInt(valueAt(pos, 1, 0));
    a.hasPosition = true;
    if (from != Text::npos) {
        // from + 2 skips the two characters of から.
        const std::vector<Text> size = twoValues(in, TextView(t).substr(from + 2));
        a.w = toInt(valueAt(size, 0, 0));
        a.h = toInt(valueAt(size, 1, 0));
        a.hasSize = true;
    }
    return a;
}

// With no text the result is 0xCC0020, which rop3 turns into a plain copy of the source. A value
// starting with &h or &H reads up to eight hex digits and stops at the first other character.
// Anything else goes through toInteger.
uint32_t ropOf(Interp& in, TextView written) {
    const Text t = trimBlanks(written);
    if (t.empty()) return 0xCC0020;
    Text v = trimBlanks(in.evaluate(t));
    if (v.size() > 2 && v[0] == u'&' && (v[1] == u'h' || v[1] == u'H')) {
        uint32_t n = 0;
        for (size_t i = 2; i < v.size() && i < 10; ++i) {
            const char16_t c = v[i];
            const int d = c >= u'0' && c <= u'9'   ? c - u'0'
                          : c >= u'a' && c <= u'f' ? c - u'a' + 10
                          : c >= u'A' && c <= u'F' ? c - u'A' + 10
                                                   : -1;
            if (d < 0) break;
            n = n << 4 | static_cast<uint32_t>(d);
        }
        return n;
    }
    return static_cast<uint32_t>(toInteger(v));
}

// Compares absolute values, so negative (mirroring) sizes are limited too; the error names the
// text as written.
bool tooLarge(Interp& in, double w, double h, const Text& written) {
    if (std::fabs(w) <= kMaxPictureSide && std::fabs(h) <= kMaxPictureSide) return false;
    in.raiseError(8, kIconInformation, written);
    return true;
}

// The pattern colour comes from the widget's tavomiFill property, or opaque black when it is unset
// or there is no widget.
QRgb fillColourOf(UiObject& o) {
    if (o.widget) {
        const QVariant v = o.widget->property("tavomiFill");
        if (v.isValid()) return qtColour(v.toUInt()).rgb();
    }
    return 0xFF000000u;
}

// 画像コピー: from an object, the screen, the active window or the clipboard, onto an object or
// the clipboard, with any three-operand raster operation.
void cmdCopyImage(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"で"});
    UiState& s = uiState(in);
    const uint32_t rop = ropOf(in, a[0]);
    UiObject* src = nullptr;
    Text srcName, srcArea;
    // Each side is split into an object and an area; when no object is found, the whole text is
    // kept as the name.
    splitPropertyPath(in, s, trimBlanks(st.object), src, srcName, srcArea);
    if (!src) srcName = trimBlanks(st.object);
    UiObject* dst = nullptr;
    Text dstName, dstArea;
    splitPropertyPath(in, s, trimBlanks(st.target), dst, dstName, dstArea);
    if (!dst) dstName = trimBlanks(st.target);

    QImage image;
    // A clipboard source ignores areas and the operation, and the target is resolved from its full
    // text.
    if (srcName == u"クリップボード") {
        dst = resolveReference(in, s, trimBlanks(st.target), false, nullptr);
        if (!dst) return;
        const QImage clip = QGuiApplication::clipboard()->image();
        if (!clip.isNull()) setObjectPicture(*dst, clip.convertToFormat(QImage::Format_ARGB32));
        return;
    }
    if (srcName == u"画面" || srcName == u"アクティブウィンドウ") {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return;
        // An id of 0 grabs the whole primary screen; the active window's id narrows the grab to
        // that window.
        WId id = 0;
        if (srcName == u"アクティブウィンドウ") {
            if (QWidget* w = QApplication::activeWindow()) id = w->winId();
        }
        image = screen->grabWindow(id).toImage().convertToFormat(QImage::Format_ARGB32);
    } else {
        if (!src) src = resolveReference(in, s, srcName, false, nullptr);
        if (!src) return;
        if (SurfaceCanvas* c = surfaceOf(*src))
            image = c->surface.image();
        else
            image = pictureSource(in, Text(), srcName);
    }
    // The clipboard receives the whole source image, without areas or the operation.
    if (dstName == u"クリップボード") {
        QGuiApplication::clipboard()->setImage(image);
        return;
    }
    if (!dst) dst = resolveReference(in, s, dstName, false, nullptr);
    if (!dst) return;
    Area sa = readArea(in, srcArea), da = readArea(in, dstArea);
    // A missing source size means the whole image, and a missing destination size copies the
    // source size, so no stretching happens.
    if (!sa.hasSize) {
        sa.w = image.width();
        sa.h = image.height();
    }
    if (!da.hasSize) {
        da.w = sa.w;
        da.h = sa.h;
    }
    if (tooLarge(in, sa.w, sa.h, trimBlanks(st.object)) ||
        tooLarge(in, da.w, da.h, trimBlanks(st.target)))
        return;
    SurfaceCanvas* c = surfaceOf(*dst);
    if (!c) {
        in.raiseError(106, kIconInformation, u"画像を表示できないオブジェクト");
        return;
    }
    QImage shown = c->surface.image();
    ropCopy(shown, da.x, da.y, da.w, da.h, image, sa.x, sa.y, sa.w, sa.h, rop, fillColourOf(*dst));
    // The changed rectangle is normalised from a possibly negative size before replace.
    c->surface.replace(shown,
                       QRect(QPoint(std::min(da.x, da.x + da.w), std::min(da.y, da.y + da.h)),
                             QSize(std::abs(da.w), std::abs(da.h))));
    c->refresh(s.drawingLock);
}

// 画像サイズ変更: the source picture scaled into an object or a file.
void cmdResizeImage(Interp& in, Statement& st) {
    // a[0], the text after で, holds the new size.
    const auto& a = splitCached(st, {u"で"});
    const Text sourceText = trimBlanks(st.object);
    const Text sourceValue = sourceText.empty() ? Text() : in.evaluate(sourceText);
    if (sourceValue.empty()) {
        in.raiseError(40, kIconWarning, u"元の画像");
        return;
    }
    const Text targetText = trimBlanks(st.target);
    if (targetText.empty()) {
        in.raiseError(40, kIconWarning, u"出力先");
        return;
    }
    UiState& s = uiState(in);
    UiObject* dst = nullptr;
    Text dstName, rest;
    splitPropertyPath(in, s, targetText, dst, dstName, rest);
    // Without an object, a last の followed by at least two list items marks a position, so
    // out.pngの10,20 saves to out.png with the picture at 10,20. Otherwise the whole text is the
    // file.
    if (!dst) {
        // A file, optionally followed by の and a position.
        const size_t no = targetText.rfind(u'の');
        if (no != Text::npos && no + 1 < targetText.size() &&
            splitList(targetText.substr(no + 1)).size() > 1) {
            dstName = targetText.substr(0, no);
            rest = targetText.substr(no + 1);
        } else {
            dstName = targetText;
            rest.clear();
        }
    }
    // Image objects are refused as targets.
    if (dst && dst->kind == Kind::Image) {
        in.raiseError(106, kIconInformation, u"イメージ");
        return;
    }
    const QImage source = pictureSource(in, sourceValue, sourceText);
    if (source.isNull()) return;
    const Area at = readArea(in, rest);
    // The new size: none, one value for both, or width and height; "%" of the source.
    std::vector<Text> written = splitList(trimBlanks(a[0]));
    if (written.size() == 1)
        written = splitList(in.evaluate(trimBlanks(written[0])));
    else
        for (Text& w : written) w = in.evaluate(trimBlanks(w));
    // With no size written, both sides keep the source's size. One value serves both, because the
    // index is clamped to the last item. A trailing % or ％ scales the source, so 50% of 640×480
    // gives 320×240. Non-numeric text gives 0, which stops the command below.
    auto dimension = [&](size_t i, int sourceSize) -> double {
        if (written.empty() || trimBlanks(written[0]).empty()) return sourceSize;
        Text t = trimBlanks(written[std::min(i, written.size() - 1)]);
        if (!t.empty() && (t.back() == u'%' || t.back() == u'％')) {
            t.pop_back();
            return std::nearbyint(sourceSize * (isNumeric(t) ? numericValue(t) : 0) / 100.0);
        }
        return std::nearbyint(isNumeric(t) ? numericValue(t) : 0);
    };
    const double nw = dimension(0, source.width()), nh = dimension(1, source.height());
    const Text sizeText = trimBlanks(a[0]);
    // Both the new size and the canvas including the offset must stay within the limit.
    if (tooLarge(in, nw, nh, sizeText) || tooLarge(in, at.x + nw, at.y + nh, sizeText)) return;
    if (nw <= 0 || nh <= 0) return;
    if (!dst) {
        // The saved picture is the offset plus the new size, white wherever the picture does not
        // cover.
        QImage out(at.x + static_cast<int>(nw), at.y + static_cast<int>(nh), QImage::Format_ARGB32);
        if (out.isNull()) return;
        out.fill(Qt::white);
        {
            QPainter p(&out);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            p.drawImage(QRect(at.x, at.y, static_cast<int>(nw), static_cast<int>(nh)), source);
        }
        // The file name is evaluated only once the picture is ready.
        const Text file = in.evaluate(dstName);
        QString why;
        DrawingState& d = in.familyState<DrawingState>();
        if (!savePicture(out, QString::fromStdU16String(file), d.jpegQuality, d.jpegProgressive,
                         &why))
            in.raiseError(999, kIconWarning, why.toStdU16String());
        return;
    }
    if (SurfaceCanvas* c = surfaceOf(*dst)) {
        c->surface.paint(source, at.x, at.y, static_cast<int>(nw), static_cast<int>(nh), true);
        c->refresh(s.drawingLock);
    }
}

// A non-numeric value counts as 0. The rounded value is stored, clamped to 16-bit range, even when
// it is outside 0..100, and an error is raised afterwards; savePicture clamps it again, and 0
// there means 50.
void setJpegQuality(Interp& in, Statement& st) {
    const Text v = in.evaluate(st.object);
    DrawingState& d = in.familyState<DrawingState>();
    const double n = isNumeric(v) ? std::nearbyint(numericValue(v)) : 0;
    d.jpegQuality = static_cast<int>(std::clamp(n, -32768.0, 32767.0));
    if (n < 0 || n > 100) in.raiseError(8, kIconInformation, trimBlanks(st.object));
}

void setJpegProgressive(Interp& in, Statement& st) {
    const Text v = in.evaluate(st.object);
    // Only a value numerically equal to 1 turns progressive writing on.
    in.familyState<DrawingState>().jpegProgressive = isNumeric(v) && numericValue(v) == 1;
}

constexpr SettingBinding kSettings[] = {
    {u"JPEGプログレッシブ", setJpegProgressive},
    {u"JPEG圧縮率", setJpegQuality},
};

} // namespace

constexpr CommandBinding kCommands[] = {
    {u"画像コピー", cmdCopyImage, u"で", 0},
    {u"画像サイズ変更", cmdResizeImage, nullptr, 0},
};

void bindPicturesFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kSettings);
}

} // namespace tavomi::ui
