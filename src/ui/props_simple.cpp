// The properties of labels, picture boxes, images and shapes.
#include "ui/drawing.h"
#include "ui/properties.h"
#include "ui/widgets.h"

#include <QLabel>

namespace tavomi::ui {

namespace {

// Shares its indices with kAlignNames: 0 left, 1 right, 2 centre. labelAlignment and
// setLabelAlignment work with these indices.
constexpr TextView kPlaceNames[] = {u"左", u"右", u"中央"};
constexpr TextView kAlignNames[] = {u"左揃え", u"右揃え", u"中央揃え"};
// 丸めの正方形 is read back as itself, so a value read can be written again.
constexpr TextView kOutlineNames[] = {u"長方形", u"正方形",       u"楕円",
                                      u"円",     u"丸めの長方形", u"丸めの正方形"};
constexpr TextView kLineKindNames[] = {u"透明", u"標準",     u"破線",
                                       u"点線", u"一点破線", u"二点破線"};
constexpr TextView kFillStyleNames[] = {u"標準",     u"透明",     u"横線", u"縦線",
                                        u"右下斜線", u"右上斜線", u"交差", u"網かけ"};

// Right wins over centre. Example: AlignRight|AlignVCenter gives 1, AlignHCenter|AlignTop gives 2,
// anything else gives 0.
int labelAlignment(const QLabel* l) {
    const Qt::Alignment a = l->alignment();
    return a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : 0;
}

void setLabelAlignment(QLabel* l, int v) {
    const Qt::Alignment h = v == 1 ? Qt::AlignRight : v == 2 ? Qt::AlignHCenter : Qt::AlignLeft;
    // Only the horizontal part is replaced; the label keeps its vertical alignment. Any value
    // other than 1 or 2 means left.
    l->setAlignment(h | (l->alignment() & Qt::AlignVertical_Mask));
}

// The control an access key of a label moves the focus to: the next one in tab order.
QWidget* nextInTabOrder(QLabel* l) {
    QWidget* parent = l->parentWidget();
    if (!parent) return nullptr;
    // A label without the property counts as 0, so any sibling with a positive number can follow
    // it.
    const int own = l->property("tavomiTab").toInt();
    QWidget* best = nullptr;
    int bestTab = 0;
    for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        const QVariant t = w->property("tavomiTab");
        if (w == l || !t.isValid() || t.toInt() <= own || w->focusPolicy() == Qt::NoFocus) continue;
        if (!best || t.toInt() < bestTab) {
            best = w;
            bestTab = t.toInt();
        }
    }
    return best;
}

} // namespace

bool labelAutoSize(const QWidget* w) {
    const QVariant v = w->property("tavomiAutoSize");
    // Auto-sizing is on until it is written off.
    return !v.isValid() || v.toBool();
}

bool labelProperty(PropContext&, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    auto* l = qobject_cast<QLabel*>(o.widget.data());
    if (!l) return false;
    const Text& n = rq.name;
    const bool write = d == kWrite;
    if (n == u"透明化") {
        if (!write) {
            // Reports the inverse of the stored opacity, so a label that was never written reads
            // as transparent.
            rp.result = flag(!l->property("tavomiOpaque").toBool());
            return true;
        }
        // Only 1 makes the label translucent; every other number makes it opaque.
        const bool opaque = toInt(rq.number) != 1;
        l->setProperty("tavomiOpaque", opaque);
        l->setAttribute(Qt::WA_TranslucentBackground, !opaque);
        // Switching translucency on also switched the system background off; it comes back.
        l->setAttribute(Qt::WA_NoSystemBackground, !opaque);
        // An opaque label paints its own background again.
        l->setAutoFillBackground(opaque);
        l->update();
        return true;
    }
    if (n == u"自動調整") {
        if (!write) {
            rp.result = flag(labelAutoSize(l));
            return true;
        }
        l->setProperty("tavomiAutoSize", rq.number != 0);
        // Turning auto-size off keeps the present size. Turning it on fits the label at once.
        if (rq.number != 0) l->adjustSize();
        return true;
    }
    if (n == u"表示位置" || n == u"文字位置") {
        // Only 表示位置 lets an empty value fall back to the source text when the name is looked up.
        const auto names = n == u"表示位置" ? std::span<const TextView>(kPlaceNames)
                                            : std::span<const TextView>(kAlignNames);
        if (!write)
            rp.result = nameOfValue(labelAlignment(l), names);
        else
            setLabelAlignment(l, namedValue(rq, names, n == u"表示位置"));
        return true;
    }
    if (n == u"アクセスキー") {
        if (!write) {
            rp.result = flag(l->property("tavomiAccessKey").toBool());
            return true;
        }
        // Qt shows "&" as an access key only for a label with a buddy.
        const bool on = rq.number != 0;
        l->setProperty("tavomiAccessKey", on);
        QWidget* buddy = on ? nextInTabOrder(l) : nullptr;
        // With no next control, the label becomes its own buddy, so its access key still shows.
        // Turning the property off removes the buddy.
        l->setBuddy(on ? (buddy ? buddy : l) : nullptr);
        l->update();
        return true;
    }
    if (n == u"折り返し") {
        if (!write)
            rp.result = flag(l->wordWrap());
        else
            l->setWordWrap(rq.number != 0);
        return true;
    }
    return false;
}

bool pictureProperty(PropContext&, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    auto* p = qobject_cast<PictureWidget*>(o.widget.data());
    if (!p) return false;
    const Text& n = rq.name;
    const bool write = d == kWrite;
    if (n == u"自動調整") {
        if (!write) {
            // Unlike a label, a picture box reads auto-size as off until it is written.
            rp.result = flag(p->property("tavomiAutoSize").toBool());
            return true;
        }
        p->setProperty("tavomiAutoSize", rq.number != 0);
        if (rq.number != 0) fitPicture(o);
        return true;
    }
    if (n == u"枠") {
        if (!write) {
            // Any frame shape other than NoFrame reads as 1.
            rp.result = num(p->frameShape() == QFrame::NoFrame ? 0 : 1);
            return true;
        }
        p->setFrameStyle(toInt(rq.number) == 0 ? QFrame::NoFrame : QFrame::Box | QFrame::Plain);
        return true;
    }
    // Names not handled here are looked up among the drawing settings stored in the object's
    // property bag.
    return drawingSettingsProperty(d, o.prop, rq, rp);
}

// Does nothing unless auto-size is on and a picture file is recorded. The box gets the picture's
// size plus the frame on both sides. Example: a 100×50 picture with a frame width of 1 gives
// 102×52.
void fitPicture(UiObject& o) {
    auto* p = qobject_cast<PictureWidget*>(o.widget.data());
    if (!p || !p->property("tavomiAutoSize").toBool() || o.pictureFile.empty()) return;
    // The picture lives on the box's drawing surface once 絵 has set one.
    SurfaceCanvas* canvas = existingSurfaceOf(o);
    const QImage& picture = canvas ? canvas->surface.picture() : p->surface();
    if (picture.isNull()) return;
    const int frame = 2 * p->frameWidth();
    p->resize(picture.width() + frame, picture.height() + frame);
}

bool imageProperty(PropContext&, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    auto* l = qobject_cast<QLabel*>(o.widget.data());
    // Answers only 拡大縮小; every other name goes to the next handler.
    if (!l || rq.name != u"拡大縮小") return false;
    if (d == kRead)
        rp.result = flag(l->hasScaledContents());
    else
        l->setScaledContents(rq.number != 0);
    return true;
}

bool shapeProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    auto* s = qobject_cast<ShapeWidget*>(o.widget.data());
    if (!s) return false;
    const Text& n = rq.name;
    const bool write = d == kWrite;
    // Points at the shape field that the name selects. Any other name leaves the pointer null.
    int* field = n == u"形"                   ? &s->outline
                 : n == u"線の太さ"           ? &s->lineWidth
                 : n == u"線の種類"           ? &s->lineStyle
                 : n == u"塗りつぶしスタイル" ? &s->fillStyle
                                              : nullptr;
    if (field) {
        std::span<const TextView> names; // 線の太さ is a number
        if (n == u"形")
            names = kOutlineNames;
        else if (n == u"線の種類")
            names = kLineKindNames;
        else if (n == u"塗りつぶしスタイル")
            names = kFillStyleNames;
        if (!write) {
            rp.result = names.empty() ? num(*field) : nameOfValue(*field, names);
            return true;
        }
        const int v = names.empty() ? toInt(rq.number) : namedValue(rq, names, false);
        // Out of the table, a value would paint nothing sensible: it changes nothing.
        if (v < 0 || (names.empty() ? v > 255 : v >= static_cast<int>(names.size()))) return true;
        *field = v;
        s->update();
        return true;
    }
    if (n == u"線の色") {
        // The border is painted with the fore colour: the two names are one setting.
        PropRequest fore{Text(u"色"), rq.source, rq.value, rq.number};
        return commonProperty(c, d, o, fore, rp);
    }
    return false;
}

} // namespace tavomi::ui
