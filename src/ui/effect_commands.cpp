// Mirroring, filters, the transparent overlay and transitions of windows and picture boxes. Each
// works on what the object shows (its image) and leaves the result as its picture.
#include "core/statement.h"
#include "library/colour.h"
#include "library/common.h"
#include "platform/dialogs.h"
#include "ui/drawing.h"
#include "ui/effects.h"
#include "ui/layer.h"
#include "ui/properties.h"

#include <QPainter>
#include <cmath>
#include <random>

namespace tavomi::ui {

namespace {

// Resolves the reference text to an object and hands back its surface, or nullptr when nothing
// resolves or the object has no surface; `silent` is passed on to resolveReference, and `object`,
// when given, receives the resolved object even if it has no surface.
SurfaceCanvas* objectSurface(Interp& in, TextView text, bool silent, UiObject** object = nullptr) {
    UiObject* o = resolveReference(in, uiState(in), trimBlanks(text), silent, nullptr);
    if (object) *object = o;
    return o ? surfaceOf(*o) : nullptr;
}

// The image of an object, committed: its picture from now on.
QImage committed(SurfaceCanvas& c) {
    // Committing first makes the picture hold what is currently shown, so the effect starts from
    // the visible image rather than from an older picture.
    c.surface.commit();
    return c.surface.picture();
}

// Every effect ends here: the result becomes the picture, and the repaint is held back while the
// program's drawing lock is on.
void show(Interp& in, SurfaceCanvas& c, const QImage& img) {
    c.surface.setPicture(img);
    c.refresh(uiState(in).drawingLock);
}

// ---- Mirroring

void mirror(Interp& in, Statement& st, bool horizontal, bool vertical) {
    // Mirroring both axes at once is a half turn, which is what cmdTurn180 asks for.
    SurfaceCanvas* c = objectSurface(in, st.object, false);
    if (!c) return;
    show(in, *c, mirrored(committed(*c), horizontal, vertical));
}

void cmdTurn180(Interp& in, Statement& st) {
    mirror(in, st, true, true);
}
void cmdMirrorLeftRight(Interp& in, Statement& st) {
    mirror(in, st, true, false);
}
void cmdMirrorTopBottom(Interp& in, Statement& st) {
    mirror(in, st, false, true);
}

// ---- Filters

// A number argument of a filter: false (error 36 reported) when it is not a number or leaves
// the range of its type or meaning.
bool filterNumber(Interp& in, TextView text, double low, double high, int& out) {
    // The argument is evaluated as an expression before testing, so a variable holding a number is
    // accepted as well as a literal.
    const Text v = trimBlanks(in.evaluate(trimBlanks(text)));
    if (v.empty() || !isNumeric(v)) {
        in.raiseError(36, kIconWarning);
        return false;
    }
    // Rounded to the nearest integer before the range test, so 100.4 passes a 0..100 range as 100;
    // the negated test also rejects NaN, since every comparison with it is false.
    const double n = std::nearbyint(numericValue(v));
    if (!(n >= low && n <= high)) {
        in.raiseError(36, kIconWarning);
        return false;
    }
    out = static_cast<int>(n);
    return true;
}

// The region: から x1,y1 and まで x2,y2 are corners, right and bottom excluded; no から is 0,0,
// no まで the far corner.
QRect filterRegion(Interp& in, Statement& st, const QImage& img) {
    // Example: から 10,20 まで 30,40 gives corners (10,20) and (29,39), a 20 × 20 region; the corners
    // may be given in either order because min and max are taken below.
    const auto& a = splitCached(st, {u"まで", u"から"});
    auto corner = [&](const Text& t, QPoint fallback) {
        if (trimBlanks(t).empty()) return fallback;
        std::vector<Text> parts = splitList(trimBlanks(t));
        // One item is taken as an expression that yields the whole "x,y" list; several items are
        // each evaluated on their own.
        if (parts.size() == 1)
            parts = splitList(in.evaluate(trimBlanks(parts[0])));
        else
            for (Text& p : parts) p = in.evaluate(trimBlanks(p));
        auto value = [&](size_t i) {
            // A missing or non-numeric coordinate counts as 0, and values are clamped to ±1e8 so
            // the int conversion cannot overflow.
            if (i >= parts.size() || !isNumeric(trimBlanks(parts[i]))) return 0;
            return static_cast<int>(
                std::clamp(std::nearbyint(numericValue(trimBlanks(parts[i]))), -1e8, 1e8));
        };
        return QPoint(value(0), value(1));
    };
    const QPoint from = corner(a[1], QPoint(0, 0));
    const QPoint to = corner(a[0], QPoint(img.width(), img.height()));
    const QRect r(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                  QPoint(std::max(from.x(), to.x()) - 1, std::max(from.y(), to.y()) - 1));
    // Equal corners, such as 5,5 to 5,5, give an empty rectangle and so no region; otherwise the
    // region is cut to the image, so parts outside are ignored.
    return r.isEmpty() ? QRect(0, 0, 0, 0) : r.intersected(img.rect());
}

// Shared body of the filters that take only a region; F changes the pixels of `img` inside the
// rectangle.
template <void (*F)(QImage&, QRect)> void regionFilter(Interp& in, Statement& st) {
    SurfaceCanvas* c = objectSurface(in, st.object, false);
    if (!c) return;
    QImage img = committed(*c);
    const QRect r = filterRegion(in, st, img);
    // An empty region ends the command without changing the picture and without repainting.
    if (r.isEmpty()) return;
    F(img, r);
    show(in, *c, img);
}

void cmdMosaic(Interp& in, Statement& st) {
    SurfaceCanvas* c = objectSurface(in, st.object, false);
    if (!c) return;
    int n = 0;
    // The cell size after で is checked before the image is committed, so a bad number leaves the
    // object untouched.
    if (!filterNumber(in, particleArg(st, u"で"), -32768, 32767, n)) return;
    QImage img = committed(*c);
    const QRect r = filterRegion(in, st, img);
    if (r.isEmpty()) return;
    filterMosaic(img, r, n);
    show(in, *c, img);
}

void cmdContrast(Interp& in, Statement& st) {
    SurfaceCanvas* c = objectSurface(in, st.object, false);
    if (!c) return;
    int n = 0;
    // The strength after で must lie in -100..100; anything else raises error 36 and changes
    // nothing.
    if (!filterNumber(in, particleArg(st, u"で"), -100, 100, n)) return;
    QImage img = committed(*c);
    const QRect r = filterRegion(in, st, img);
    if (r.isEmpty()) return;
    filterContrast(img, r, n);
    show(in, *c, img);
}

void cmdNegate(Interp& in, Statement& st) {
    SurfaceCanvas* c = objectSurface(in, st.object, false);
    if (!c) return;
    QImage img = committed(*c);
    // The negation covers the whole image; no region is read.
    filterNegate(img);
    show(in, *c, img);
}

// 色反転, ストライプイン and ストライプアウト: the image becomes the picture, nothing more.
void cmdCommitOnly(Interp& in, Statement& st) {
    // Commits and repaints only, so what was shown becomes the picture with no change to its
    // pixels.
    if (SurfaceCanvas* c = objectSurface(in, st.object, false)) {
        c->surface.commit();
        c->refresh(uiState(in).drawingLock);
    }
}

void cmdRotate(Interp& in, Statement& st) {
    SurfaceCanvas* c = objectSurface(in, st.object, false);
    if (!c) return;
    // Any finite angle up to ±3.4e38 is accepted; fmod then brings it into (-360, 360), so 370
    // becomes 10 and -30 stays -30.
    const Text v = trimBlanks(in.evaluate(trimBlanks(particleArg(st, u"で"))));
    if (v.empty() || !isNumeric(v) || !(std::fabs(numericValue(v)) <= 3.4e38)) {
        in.raiseError(36, kIconWarning);
        return;
    }
    const double degrees = std::fmod(numericValue(v), 360.0);
    // The object's back colour is passed along for the filter to use as the fill.
    show(in, *c, filterRotate(committed(*c), degrees, c->surface.back()));
}

void cmdCombine(Interp& in, Statement& st) {
    // Three objects are involved: the statement's object lies over the one named by と, and the
    // result goes to the target; the mix amount after で must be 0..100.
    const auto& a = splitCached(st, {u"で", u"と"});
    SurfaceCanvas* over = objectSurface(in, st.object, false);
    if (!over) return;
    SurfaceCanvas* first = objectSurface(in, a[1], false);
    if (!first) return;
    SurfaceCanvas* out = objectSurface(in, st.target, false);
    if (!out) return;
    int n = 0;
    if (!filterNumber(in, a[0], 0, 100, n)) return;
    const QImage img = filterCombine(committed(*first), committed(*over), n);
    // The output is committed before its picture is replaced.
    out->surface.commit();
    show(in, *out, img);
}

void cmdGradation(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"から", u"で"});
    SurfaceCanvas* c = objectSurface(in, st.object, false);
    if (!c) return;
    const Text dir = trimBlanks(st.target);
    // 横 selects 1 and 斜め左上 selects 2; any other text, including none, selects 0.
    const int direction = dir == u"横" ? 1 : dir == u"斜め左上" ? 2 : 0;
    // Both colours are evaluated as expressions, read as colour text and converted to RGB values.
    const QRgb from = qtColour(colourFromText(in.evaluate(trimBlanks(a[1])))).rgb();
    const QRgb to = qtColour(colourFromText(in.evaluate(trimBlanks(a[0])))).rgb();
    QImage img = committed(*c);
    filterGradation(img, from, to, direction);
    show(in, *c, img);
}

// ---- The transparent overlay

// 透過処理: 「ベースと上1と上2＝10,20」を「出力先」で: each overlay is copied onto the
// destination leaving out the colour of its top-left pixel.
void cmdOverlay(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"で"});
    UiObject* dstObject = nullptr;
    // The destination is resolved silently, since it may be missing; the statement's object lists
    // base and overlays joined by と.
    SurfaceCanvas* dst = objectSurface(in, a[0], true, &dstObject);
    const std::vector<Text> items = splitText(trimBlanks(st.object), u"と");
    // With fewer than two items nothing is combined, but an existing destination is still
    // repainted.
    if (items.size() < 2) {
        if (dst) dst->refresh(false);
        return;
    }
    if (!dst) return;
    UiObject* baseObject = nullptr;
    SurfaceCanvas* base = objectSurface(in, items[0], false, &baseObject);
    // The base's picture is copied onto the destination at 0,0 at its full size, unless base and
    // destination are the same object.
    if (base && base != dst) {
        if (!base->surface.hasPicture()) base->surface.commit();
        dst->surface.paint(base->surface.picture(), 0, 0, base->surface.picture().width(),
                           base->surface.picture().height());
    }
    for (size_t i = 1; i < items.size(); ++i) {
        Text name = trimBlanks(items[i]);
        int x = 0, y = 0;
        const size_t eq = name.find(u'＝');
        // An overlay may carry "＝x,y" after its name, giving where its top-left corner lands; with
        // no position it goes to 0,0.
        if (eq != Text::npos) {
            std::vector<Text> pos = splitList(name.substr(eq + 1));
            if (pos.size() == 1)
                pos = splitList(in.evaluate(trimBlanks(pos[0])));
            else
                for (Text& p : pos) p = in.evaluate(trimBlanks(p));
            auto v = [&](size_t k) {
                return k < pos.size() && isNumeric(trimBlanks(pos[k]))
                           ? static_cast<int>(
                                 std::clamp(numericValue(trimBlanks(pos[k])), -1e6, 1e6))
                           : 0;
            };
            x = v(0);
            y = v(1);
            name = trimBlanks(name.substr(0, eq));
        }
        SurfaceCanvas* over = objectSurface(in, name, false);
        if (!over) {
            // An overlay that cannot be resolved raises error 999 and is skipped, and the
            // remaining overlays are still drawn.
            in.raiseError(999, kIconWarning, u"透過処理で失敗しました");
            continue;
        }
        if (!over->surface.hasPicture()) over->surface.commit();
        const QImage shown = over->surface.image();
        if (shown.isNull()) continue;
        // The top-left pixel's colour is the key handed to iconFromImage, so with a plain
        // background in that corner the background drops out.
        const QRgb key = shown.pixel(0, 0);
        dst->surface.paint(iconFromImage(shown, key, 0), x, y, shown.width(), shown.height());
    }
    dst->refresh(false);
}

// ---- Transitions

// Frames of a transition: each is drawn, events run, and the next waits for its time. Longer
// than five seconds never: the caller has chosen its steps so.
template <class Frame>
void playFrames(Interp& in, SurfaceCanvas& dst, int frames, int msPerFrame, Frame frame) {
    for (int i = 1; i <= frames; ++i) {
        // A stop request jumps straight to the final frame, so the destination is never left
        // mid-transition.
        if (in.pollStop()) {
            dst.surface.setPicture(frame(frames));
            dst.refresh(false);
            return;
        }
        dst.surface.setPicture(frame(i));
        dst.refresh(false);
        // The wait comes only between frames; after the last frame, or when the delay is zero,
        // events are delivered without waiting.
        if (msPerFrame > 0 && i < frames)
            in.waitSeconds(msPerFrame / 1000.0);
        else
            in.deliverEvents();
    }
}

constexpr int kMaxTransitionMs = 5000;

// How many frames of `ms` fit in five seconds.
int frameCount(int wanted, int ms) {
    // With no delay there is no time limit, so the wanted count stands, with at least one frame.
    if (ms <= 0) return std::max(wanted, 1);
    // Example: at 20 ms a frame, 5000 / 20 allows at most 250 frames, so asking for 300 gives 250.
    return std::clamp(wanted, 1, std::max(1, kMaxTransitionMs / ms));
}

// `to` is painted over a copy of `from` at opacity alpha/255: 0 leaves `from` and 255 gives `to`
// wherever `to` is opaque.
QImage blend(const QImage& from, const QImage& to, int alpha) {
    QImage out = from.convertToFormat(QImage::Format_ARGB32);
    QPainter p(&out);
    p.setOpacity(alpha / 255.0);
    p.drawImage(0, 0, to);
    return out;
}

void fade(Interp& in, Statement& st, bool fadeIn) {
    const Text speedText = trimBlanks(splitCached(st, {u"で"})[0]);
    // An empty speed raises error 40 naming 速度 before any object is resolved.
    if (speedText.empty()) {
        in.raiseError(40, kIconInformation, u"速度");
        return;
    }
    SurfaceCanvas* dst = objectSurface(in, st.target, true);
    SurfaceCanvas* src = objectSurface(in, st.object, false);
    if (!src || !dst) return;
    const Text v = in.evaluate(speedText);
    const double s = isNumeric(v) ? numericValue(v) : 0;
    // The speed is how much alpha rises each frame, clamped to 1..255; text that is not a number
    // counts as 0 and so becomes 1.
    int step = static_cast<int>(std::clamp(std::nearbyint(s), 1.0, 255.0));
    // When source and destination are the same object, its shown image is committed first so that
    // start and source match.
    const QImage source = src == dst ? committed(*src) : src->surface.image();
    const QImage start = fadeIn ? committed(*dst) : source;
    QImage end = fadeIn
                     ? source
                     : QImage(dst->surface.width(), dst->surface.height(), QImage::Format_ARGB32);
    if (!fadeIn) end.fill(dst->surface.back());
    // The start image is laid over the back colour, so its transparent parts fade from the back
    // colour instead of from transparency.
    QImage base(dst->surface.width(), dst->surface.height(), QImage::Format_ARGB32);
    base.fill(dst->surface.back());
    {
        QPainter p(&base);
        p.drawImage(0, 0, start);
    }
    int frames = (255 + step - 1) / step;
    // Example: speed 1 needs 255 frames of 20 ms, 5100 ms, beyond the limit, so the step becomes 2
    // and there are 128 frames, 2560 ms; speed 10 gives 26 frames, 520 ms.
    if (frames * 20 > kMaxTransitionMs) {
        step = (255 * 20 + kMaxTransitionMs - 1) / kMaxTransitionMs;
        frames = (255 + step - 1) / step;
    }
    dst->surface.commit();
    playFrames(in, *dst, frames, 20,
               [&](int i) { return blend(base, end, std::min(255, i * step)); });
}

void cmdFadeIn(Interp& in, Statement& st) {
    fade(in, st, true);
}
void cmdFadeOut(Interp& in, Statement& st) {
    fade(in, st, false);
}

struct TwoNumbers {
    int first = 0, second = 0;
};

TwoNumbers transitionNumbers(Interp& in, Statement& st) {
    TwoNumbers n;
    // The text after で holds up to two numbers, such as "5,10"; missing or non-numeric ones are 0,
    // and values are clamped to the int range before conversion.
    const Text t = trimBlanks(splitCached(st, {u"で"})[0]);
    if (t.empty()) return n;
    std::vector<Text> parts = splitList(t);
    if (parts.size() == 1)
        parts = splitList(in.evaluate(trimBlanks(parts[0])));
    else
        for (Text& p : parts) p = in.evaluate(trimBlanks(p));
    auto v = [&](size_t i) {
        return i < parts.size() && isNumeric(trimBlanks(parts[i]))
                   ? static_cast<int>(std::clamp(std::nearbyint(numericValue(trimBlanks(parts[i]))),
                                                 -2147483648.0, 2147483647.0))
                   : 0;
    };
    n.first = v(0);
    n.second = v(1);
    return n;
}

void slide(Interp& in, Statement& st, bool slideIn) {
    const TwoNumbers n = transitionNumbers(in, st);
    SurfaceCanvas* dst = objectSurface(in, st.target, true);
    SurfaceCanvas* src = objectSurface(in, st.object, false);
    if (!dst || !src) return;
    // The second number is the delay per frame, clamped to 0..100 ms; the first is how many pixels
    // the picture moves each frame.
    const int ms = std::clamp(n.second, 0, 100);
    const QImage source = src == dst ? committed(*src) : src->surface.image();
    const QImage under = committed(*dst);
    const int w = dst->surface.width();
    int step = std::max(n.first, 1);
    int frames = (w + step - 1) / std::max(step, 1);
    // Example: width 640, step 1 and 10 ms asks for 640 frames, but at most 500 fit, so the step
    // becomes ceil(640/500) = 2 and there are 320 frames.
    const int most = frameCount(frames, ms);
    if (frames > most) {
        step = (w + most - 1) / most;
        frames = (w + step - 1) / step;
    }
    frames = std::max(frames, 1);
    playFrames(in, *dst, frames, ms, [&](int i) {
        QImage out(dst->surface.width(), dst->surface.height(), QImage::Format_ARGB32);
        out.fill(dst->surface.back());
        QPainter p(&out);
        // The movement is capped at the width, so the last frame always ends exactly in place.
        const int moved = std::min(w, i * step);
        // Sliding in draws the source moving from just left of the surface to 0 over the
        // destination's committed image; sliding out moves the source rightwards, leaving the back
        // colour behind.
        if (slideIn) {
            p.drawImage(0, 0, under);
            p.drawImage(moved - w, 0, source);
        } else {
            p.drawImage(moved, 0, source);
        }
        return out;
    });
}

void cmdSlideIn(Interp& in, Statement& st) {
    slide(in, st, true);
}
void cmdSlideOut(Interp& in, Statement& st) {
    slide(in, st, false);
}

// The source replaces the destination in cells (dots) or rows (lines) in random order, over 32
// frames; with no source the destination dissolves to its back colour.
void dissolve(Interp& in, Statement& st, bool rows) {
    const TwoNumbers n = transitionNumbers(in, st);
    SurfaceCanvas* dst = objectSurface(in, st.target, true);
    if (!dst) return;
    // The source may be missing; `source` then stays filled with the back colour, so the
    // destination dissolves into it.
    SurfaceCanvas* src = objectSurface(in, st.object, true);
    const int ms = std::clamp(n.second, 0, 100);
    // The first number is the cell size in pixels, clamped to 1..4096; with `rows` each cell is a
    // full-width band that tall.
    const int cell = std::clamp(n.first, 1, 4096);
    const int w = dst->surface.width(), h = dst->surface.height();
    QImage source(w, h, QImage::Format_ARGB32);
    source.fill(dst->surface.back());
    if (src) {
        QPainter p(&source);
        p.drawImage(0, 0, src == dst ? committed(*src) : src->surface.image());
    }
    QImage current = committed(*dst);
    // A current image of another size is redrawn onto a back-coloured canvas of the destination's
    // size so that cells line up with the source.
    if (current.size() != source.size()) {
        QImage sized(w, h, QImage::Format_ARGB32);
        sized.fill(dst->surface.back());
        QPainter p(&sized);
        p.drawImage(0, 0, current);
        current = sized;
    }
    std::vector<QRect> cells;
    for (int y = 0; y < h; y += cell) {
        if (rows) {
            cells.emplace_back(0, y, w, cell);
            continue;
        }
        for (int x = 0; x < w; x += cell) cells.emplace_back(x, y, cell, cell);
    }
    // The program's own random generator sets the order in which cells are replaced.
    std::shuffle(cells.begin(), cells.end(), in.rng);
    const int frames = frameCount(32, ms);
    size_t done = 0;
    playFrames(in, *dst, frames, ms, [&](int i) {
        // `done` persists across frames, so each cell is copied just once and `current` builds up;
        // example: 100 cells over 32 frames gives 3 by frame 1 and 6 by frame 2.
        const size_t upto = cells.size() * static_cast<size_t>(i) / static_cast<size_t>(frames);
        QPainter p(&current);
        for (; done < upto; ++done) p.drawImage(cells[done].topLeft(), source, cells[done]);
        // The final frame copies every cell still left, which also lets playFrames finish at once
        // when stopped.
        if (i == frames)
            for (; done < cells.size(); ++done)
                p.drawImage(cells[done].topLeft(), source, cells[done]);
        return current;
    });
}

void cmdRandomLines(Interp& in, Statement& st) {
    dissolve(in, st, true);
}
void cmdRandomDots(Interp& in, Statement& st) {
    dissolve(in, st, false);
}

// Maps each command name to its handler; 色反転, ストライプイン and ストライプアウト all go to the commit-only
// handler.
constexpr CommandBinding kCommands[] = {
    {u"透過処理", cmdOverlay, nullptr, 1},
    {u"フェードイン", cmdFadeIn, nullptr, 1},
    {u"フェードアウト", cmdFadeOut, nullptr, 1},
    {u"右回転", cmdTurn180, nullptr, 1},
    {u"左右回転", cmdMirrorLeftRight, nullptr, 1},
    {u"上下回転", cmdMirrorTopBottom, nullptr, 1},
    {u"色反転", cmdCommitOnly, nullptr, 1},
    {u"ネガポジ", cmdNegate, nullptr, 1},
    {u"ストライプイン", cmdCommitOnly, nullptr, 1},
    {u"ストライプアウト", cmdCommitOnly, nullptr, 1},
    {u"スライドイン", cmdSlideIn, nullptr, 1},
    {u"スライドアウト", cmdSlideOut, nullptr, 1},
    {u"ランダムライン", cmdRandomLines, nullptr, 1},
    {u"ランダムドット", cmdRandomDots, nullptr, 1},
    {u"白黒", regionFilter<filterMonochrome>, nullptr, 1},
    {u"モザイク", cmdMosaic, nullptr, 1},
    {u"コントラスト", cmdContrast, nullptr, 1},
    {u"セピア", regionFilter<filterSepia>, nullptr, 1},
    {u"ぼかし", regionFilter<filterBlur>, nullptr, 1},
    {u"エンボス", regionFilter<filterEmboss>, nullptr, 1},
    {u"ソラリゼーション", regionFilter<filterSolarize>, nullptr, 1},
    {u"鮮明化", regionFilter<filterSharpen>, nullptr, 1},
    {u"合成", cmdCombine, nullptr, 1},
    {u"回転", cmdRotate, nullptr, 1},
    {u"グラデーション", cmdGradation, nullptr, 1},
};

} // namespace

// Registers every command in the table above with the vocabulary builder.
void bindEffectsFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
}

} // namespace tavomi::ui
