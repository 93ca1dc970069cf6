// The properties every control shares (position and size, content, visibility, colours, fonts,
// cursor, names and numbers, drops, docking, container, stacking, tag), and the timer's own.
#include "core/resources.h"
#include "library/colour.h"
#include "library/strings_convert.h"
#include "platform/dialogs.h"
#include "ui/controls.h"
#include "ui/drawing.h"
#include "ui/layer.h"
#include "ui/pictures.h"
#include "ui/properties.h"
#include "ui/text_positions.h"
#include "ui/widgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBitmap>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <functional>

namespace tavomi::ui {

namespace {

// Implements the property reads and writes that controls and windows share, plus the timer's
// interval and enabled flag. commonProperty compares the request name against each supported
// property in turn, returning false for names it does not know and true once it has handled one.
// Reads put text in rp.result, and writes that are not allowed set rp.refused. Geometry goes
// through setGeometry and geometryOf, which measure windows by their outer frame and controls by
// their own rectangle. Colours, transparency, tab index and character set are kept as Qt dynamic
// properties on the widget, and anchors live in the owning window's collObjAnchor map, applied by
// applyAnchor.
QWidget* outer(UiObject& o) {
    return o.widget.data();
}

// Client size of the container that geometry and anchors measure against.
QSize containerSize(UiState& st, UiObject& o) {
    // Measures against the container's parent widget; with none the size is 0×0, so docking then
    // works against an empty box.
    if (QWidget* p = parentWidgetOf(st, o.container)) return p->size();
    return {0, 0};
}

// Centering uses the client area of the interpreter's current window, not the object's container;
// with no such window the size is 0×0, so a 200-wide control would go to x -100.
QSize currentClientSize(Interp& in, UiState& st) {
    UiObject* w = st.find(in.currentWindow);
    if (w && windowWidget(*w)) return windowWidget(*w)->client()->size();
    return {0, 0};
}

// For windows, x and y place the frame and w and h are the outer size, from which the current
// frame thickness is taken. E.g. a frame of 810×630 around 800×600 and a request of 1010×730 give
// an inner 1000×700. Fixed-size windows are re-fixed, since a plain resize cannot pass their
// minimum and maximum. Controls take the rectangle directly, with negative sizes raised to 0.
void setGeometry(UiObject& o, int x, int y, int w, int h) {
    QWidget* widget = outer(o);
    if (!widget) return;
    if (o.win) {
        // Windows measure their outer frame in screen pixels.
        QRect frame = widget->frameGeometry(), inner = widget->geometry();
        widget->move(x, y);
        const QSize size(qMax(0, w - (frame.width() - inner.width())),
                         qMax(0, h - (frame.height() - inner.height())));
        if (o.win->fixedSize())
            widget->setFixedSize(size);
        else
            widget->resize(size);
        return;
    }
    widget->setGeometry(x, y, qMax(0, w), qMax(0, h));
}

// Windows report their frame rectangle on screen and controls their geometry within the parent,
// matching what setGeometry takes.
QRect geometryOf(UiObject& o) {
    QWidget* widget = outer(o);
    if (!widget) return {};
    return o.win ? widget->frameGeometry() : widget->geometry();
}

// Checks widget types in a fixed order and returns the first match: text boxes go through
// textBoxText, combos give their current text, scroll bars give their value as a number, and other
// types give empty text.
Text caption(UiObject& o) {
    QWidget* w = o.widget;
    if (!w) return Text();
    if (o.win) return w->windowTitle().toStdU16String();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text().toStdU16String();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text().toStdU16String();
    if (auto* g = qobject_cast<QGroupBox*>(w)) return g->title().toStdU16String();
    if (Text text; textBoxText(o, text)) return text;
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText().toStdU16String();
    if (auto* l = qobject_cast<QListWidget*>(w)) {
        // The focus alone makes an item current without selecting it.
        QListWidgetItem* item = l->currentItem();
        return item && item->isSelected() ? item->text().toStdU16String() : Text();
    }
    if (auto* s = qobject_cast<QScrollBar*>(w)) return num(s->value());
    return Text();
}

// Follows caption's type order; a Label-kind label that sizes itself is resized to the new text.
void setCaption(PropContext& c, UiObject& o, const Text& value) {
    QWidget* w = o.widget;
    if (!w) return;
    const QString q = QString::fromStdU16String(value);
    if (o.win) {
        w->setWindowTitle(q);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(q);
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(q);
        if (o.kind == Kind::Label && labelAutoSize(l)) l->adjustSize();
    } else if (auto* g = qobject_cast<QGroupBox*>(w)) {
        g->setTitle(q);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        // Text longer than the line edit's maximum length is refused with a message, and the old
        // text stays.
        if (q.size() > e->maxLength()) {
            c.in.messageBox(u"64KB以上の内容は代入できません", kIconError, c.in.title);
            return;
        }
        withoutLimit(e, [&] { e->setText(q); });
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        t->setPlainText(toQtLines(value));
    } else if (auto* cb = qobject_cast<QComboBox*>(w)) {
        if (cb->isEditable()) {
            cb->setEditText(q);
        } else {
            // A non-editable combo can only show one of its items: unmatched text selects the
            // first item, or nothing when the list is empty.
            int i = cb->findText(q);
            cb->setCurrentIndex(i >= 0 ? i : (cb->count() ? 0 : -1));
        }
    } else if (auto* l2 = qobject_cast<QListWidget*>(w)) {
        // Only an exact match becomes current; with no match the list is left as it is.
        auto items = l2->findItems(q, Qt::MatchExactly);
        if (!items.isEmpty()) l2->setCurrentItem(items.first());
    } else if (auto* s = qobject_cast<QScrollBar*>(w)) {
        // The text is parsed as a number, and the bar clamps it to its range.
        s->setValue(toInt(numericValue(value)));
    }
}

// Text-entry and list kinds colour their text role, buttons their button text and all other kinds
// the window text; backRole pairs each group with its background role.
QPalette::ColorRole foreRole(UiObject& o) {
    switch (o.kind) {
    case Kind::TextBox:
    case Kind::MultiText:
    case Kind::List:
    case Kind::DropList:
    case Kind::ComboList:
        return QPalette::Text;
    case Kind::Button:
        return QPalette::ButtonText;
    default:
        return QPalette::WindowText;
    }
}

QPalette::ColorRole backRole(UiObject& o) {
    switch (o.kind) {
    case Kind::TextBox:
    case Kind::MultiText:
    case Kind::List:
    case Kind::DropList:
    case Kind::ComboList:
        return QPalette::Base;
    case Kind::Button:
        return QPalette::Button;
    default:
        return QPalette::Window;
    }
}

} // namespace

// Values that systemColourIndex puts at 16 to 22 take the application palette's colour for role
// index − 16, e.g. 18 gives the Window colour; anything else is converted as plain RGB.
QColor qtColour(uint32_t colour) {
    static constexpr QPalette::ColorRole kSystem[] = {
        QPalette::Button,    QPalette::WindowText, QPalette::Window,   QPalette::ToolTipBase,
        QPalette::Highlight, QPalette::Mid,        QPalette::Highlight};
    int index = systemColourIndex(colour);
    if (index >= 16 && index <= 22) return QApplication::palette().color(kSystem[index - 16]);
    int r = 0, g = 0, b = 0;
    colourToRgb(colour, r, g, b);
    return QColor(r, g, b);
}

namespace {

// Packs red in the low byte, green in the next and blue in the third, e.g. pure red becomes
// 0x0000FF, before formatting it as colour text.
Text colourTextOf(const QColor& c) {
    return colourToText(static_cast<uint32_t>(c.red()) | static_cast<uint32_t>(c.green()) << 8 |
                        static_cast<uint32_t>(c.blue()) << 16);
}

// Colours read back as written (system colours keep their own form).
void writeColour(UiObject& o, const char* key, QPalette::ColorRole role, uint32_t colour) {
    QWidget* w = o.widget;
    if (!w) return;
    // A window's colours go on its client area, while the stored value stays on the outer widget,
    // which is where readColour looks.
    if (o.win) w = windowWidget(o)->client();
    QPalette p = w->palette();
    p.setColor(role, qtColour(colour));
    // A label shows its back colour only once 透明化 made it opaque.
    if (role == QPalette::Window)
        w->setAutoFillBackground(o.kind != Kind::Label || w->property("tavomiOpaque").toBool());
    w->setPalette(p);
    o.widget->setProperty(key, QVariant::fromValue<uint>(colour));
    // Shapes draw from their own fields, so the fore colour also becomes the line colour, and
    // every colour write repaints them.
    if (auto* shape = qobject_cast<ShapeWidget*>(o.widget.data())) {
        if (role == QPalette::WindowText) shape->lineColour = qtColour(colour);
        shape->update();
    }
}

// Returns the stored value when one was written; otherwise it returns the palette colour of the
// role as RGB text, so an untouched widget reports its theme colour.
Text readColour(UiObject& o, const char* key, QPalette::ColorRole role) {
    QWidget* w = o.widget;
    if (!w) return Text();
    QVariant v = w->property(key);
    if (v.isValid()) return colourToText(v.toUInt());
    if (o.win) w = windowWidget(o)->client();
    return colourTextOf(w->palette().color(role));
}

struct CursorName {
    const char16_t* name;
    int number;
};
// Names map to cursor numbers 0 to 15 and 98; a read gives back the number, not the name.
constexpr CursorName kCursorNames[] = {
    {u"標準", 0},          {u"矢印", 1},          {u"十文字", 2},        {u"テキスト選択", 3},
    {u"２重の四角形", 4},  {u"移動", 5},          {u"右上左下", 6},      {u"上下", 7},
    {u"左上右下", 8},      {u"左右", 9},          {u"上矢印", 10},       {u"砂時計", 11},
    {u"禁止", 12},         {u"矢印と砂時計", 13}, {u"矢印とヘルプ", 14}, {u"サイズ変更", 15},
    {u"リンクの選択", 98},
};

// Number 0 restores the inherited cursor, 1 to 15 pick a Qt shape by index, and any other number
// leaves the cursor as it is.
void applyCursor(QWidget* w, int n) {
    static constexpr Qt::CursorShape kShapes[] = {
        Qt::ArrowCursor,     Qt::ArrowCursor,   Qt::CrossCursor,     Qt::IBeamCursor,
        Qt::SizeAllCursor,   Qt::SizeAllCursor, Qt::SizeBDiagCursor, Qt::SizeVerCursor,
        Qt::SizeFDiagCursor, Qt::SizeHorCursor, Qt::UpArrowCursor,   Qt::WaitCursor,
        Qt::ForbiddenCursor, Qt::BusyCursor,    Qt::WhatsThisCursor, Qt::SizeAllCursor};
    if (n == 0)
        w->unsetCursor();
    else if (n > 0 && n < static_cast<int>(std::size(kShapes)))
        w->setCursor(kShapes[n]);
}

struct DockName {
    const char16_t* name;
    int side;
};
// Each entry's index equals its side, so a read indexes the table by the stored dock number.
constexpr DockName kDockNames[] = {
    {u"なし", 0}, {u"上側", 1}, {u"下側", 2}, {u"左側", 3}, {u"右側", 4}};

// Counts loaded non-window objects of the given kind in the interpreter's current window whose
// index is above zero.
int countOfKind(Interp& in, UiState& st, Kind k) {
    int n = 0;
    for (const auto& [id, o] : st.objects)
        if (o->loaded && o->window == in.currentWindow && o->kind == k && o->index > 0 && !o->win)
            ++n;
    return n;
}

// Walks back over ASCII and full-width digits, so a name ending in 12 or １２ gives those digits,
// and a name without trailing digits gives empty text.
Text trailingDigits(TextView name) {
    size_t i = name.size();
    auto digit = [](char16_t ch) {
        return (ch >= u'0' && ch <= u'9') || (ch >= u'０' && ch <= u'９');
    };
    while (i > 0 && digit(name[i - 1])) --i;
    return Text(name.substr(i));
}

// Changes one part of the widget's font and keeps the rest; a label is resized to fit the new
// font.
void setFontPart(QWidget* w, const std::function<void(QFont&)>& change) {
    QFont f = w->font();
    change(f);
    w->setFont(f);
    if (auto* l = qobject_cast<QLabel*>(w)) l->adjustSize();
}

} // namespace

// Converts a multi-line box's LF breaks on the way out; returns false and leaves text untouched
// for widgets that are not line or plain text edits.
bool textBoxText(const UiObject& o, Text& text) {
    if (auto* e = qobject_cast<QLineEdit*>(o.widget.data())) {
        text = e->text().toStdU16String();
        return true;
    }
    if (auto* t = qobject_cast<QPlainTextEdit*>(o.widget.data())) {
        // The language's line break is CR LF.
        text = replaceAll(t->toPlainText().toStdU16String(), u"\n", u"\r\n");
        return true;
    }
    return false;
}

// Bits 1, 2, 4 and 8 of omitted mark the left, top, right and bottom margins as unset. If left is
// unset, x is measured from the right edge. If both are set, the width stretches, e.g. a 400-wide
// box with left 10 and right 20 gives x 10 and width 370. If right is unset the width is kept, and
// if left is also unset the control stays where it is; vertical works the same way.
void applyAnchor(UiState& st, WindowData& w, ObjectId id) {
    auto it = w.collObjAnchor.find(id);
    UiObject* o = st.find(id);
    if (it == w.collObjAnchor.end() || !o || !o->widget) return;
    const Anchor& a = it->second;
    QSize box = containerSize(st, *o);
    // A container that is a control measures by its own widget size instead of the parent size.
    UiObject* c = st.find(o->container);
    if (c && !c->win && c->widget) box = c->widget->size();
    QRect g = o->widget->geometry();
    int x = (a.omitted & 1) ? box.width() - g.width() - a.right : a.left;
    int y = (a.omitted & 2) ? box.height() - g.height() - a.bottom : a.top;
    int width = g.width(), height = g.height();
    if (a.omitted & 4) {
        if (a.omitted & 1) x = g.x();
    } else {
        width = box.width() - x - a.right;
    }
    if (a.omitted & 8) {
        if (a.omitted & 2) y = g.y();
    } else {
        height = box.height() - y - a.bottom;
    }
    o->widget->setGeometry(x, y, qMax(0, width), qMax(0, height));
}

// Accepts a window or an object inside one; only anchored objects whose container is holder move,
// so nested containers need their own call.
void applyAllAnchors(UiState& st, UiObject& holder) {
    UiObject* window = holder.win ? &holder : st.find(holder.window);
    if (!window || !window->win) return;
    WindowData& w = *window->win;
    // Anchors of objects that are gone are dropped on the way.
    std::erase_if(w.collObjAnchor, [&st](const auto& e) { return st.find(e.first) == nullptr; });
    std::vector<ObjectId> ids;
    for (const auto& [id, a] : w.collObjAnchor) {
        UiObject* o = st.find(id);
        if (o && o->container == holder.id) ids.push_back(id);
    }
    for (ObjectId id : ids) applyAnchor(st, w, id);
}

// Reads put text in rp.result, writes act at once, and unknown names return false. g is read once
// before any write, so every geometry write starts from the rectangle as it was.
bool commonProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    Interp& in = c.in;
    UiState& st = c.st;
    const Text& n = rq.name;
    QWidget* w = o.widget;
    const bool write = d == kWrite;
    if (!w) return false;
    QRect g = geometryOf(o);
    auto elements = [&] { return listElements(in, rq); };

    // Writes take comma-separated elements, passing the current x and y as defaults; 中央 centers in
    // the current window's client area, e.g. a client 800 wide and a control 200 wide give x 300.
    if (n == u"位置") {
        if (!write) {
            rp.result = num(g.x()) + u"," + num(g.y());
        } else if (trimBlanks(rq.value) == u"中央") {
            QSize client = currentClientSize(in, st);
            setGeometry(o, (client.width() - g.width()) / 2, (client.height() - g.height()) / 2,
                        g.width(), g.height());
        } else {
            auto e = elements();
            setGeometry(o, elementInt(e, 0, g.x()), elementInt(e, 1, g.y()), g.width(), g.height());
        }
        return true;
    }
    if (n == u"大きさ") {
        if (!write) {
            rp.result = num(g.width()) + u"," + num(g.height());
        } else {
            auto e = elements();
            setGeometry(o, g.x(), g.y(), elementInt(e, 0, g.width()), elementInt(e, 1, g.height()));
        }
        return true;
    }
    if (n == u"縦" || n == u"横") {
        const bool vertical = n == u"縦";
        if (!write) {
            rp.result = num(vertical ? g.y() : g.x());
        } else if (trimBlanks(rq.value) == u"中央") {
            QSize client = currentClientSize(in, st);
            if (vertical)
                setGeometry(o, g.x(), (client.height() - g.height()) / 2, g.width(), g.height());
            else
                setGeometry(o, (client.width() - g.width()) / 2, g.y(), g.width(), g.height());
        } else {
            int v = toInt(rq.number);
            setGeometry(o, vertical ? g.x() : v, vertical ? v : g.y(), g.width(), g.height());
        }
        return true;
    }
    if (n == u"幅" || n == u"高さ") {
        const bool width = n == u"幅";
        if (!write)
            rp.result = num(width ? g.width() : g.height());
        else
            setGeometry(o, g.x(), g.y(), width ? toInt(rq.number) : g.width(),
                        width ? g.height() : toInt(rq.number));
        return true;
    }
    if (n == u"名前") {
        if (!write)
            rp.result = caption(o);
        else
            setCaption(c, o, rq.value);
        return true;
    }
    // Combo and drop lists keep their current height, ignoring the fourth element.
    if (n == u"位置と大きさ") {
        if (!write) {
            rp.result =
                num(g.x()) + u"," + num(g.y()) + u"," + num(g.width()) + u"," + num(g.height());
        } else {
            auto e = elements();
            int height = o.kind == Kind::ComboList || o.kind == Kind::DropList
                             ? g.height()
                             : elementInt(e, 3, g.height());
            setGeometry(o, elementInt(e, 0, g.x()), elementInt(e, 1, g.y()),
                        elementInt(e, 2, g.width()), height);
        }
        return true;
    }
    // Windows return false. A read lists four margins and leaves a place empty for each omitted
    // one, e.g. only left 10 and bottom 5 give "10,,,5". A write drops the old anchor first; blank
    // text just removes it, and empty or missing elements set their omitted bit.
    if (n == u"相対位置") {
        if (o.win) return false;
        WindowData* wd = st.windowData(o.window);
        if (!wd) return true;
        if (!write) {
            auto it = wd->collObjAnchor.find(o.id);
            if (it == wd->collObjAnchor.end()) return true;
            const Anchor& a = it->second;
            const int margins[] = {a.left, a.top, a.right, a.bottom};
            for (int i = 0; i < 4; ++i) {
                if (i) rp.result += u",";
                if (!(a.omitted & (1 << i))) rp.result += num(margins[i]);
            }
            return true;
        }
        wd->collObjAnchor.erase(o.id);
        if (trimBlanks(rq.value).empty()) return true;
        auto e = elements();
        Anchor a;
        int* margins[] = {&a.left, &a.top, &a.right, &a.bottom};
        for (size_t i = 0; i < 4; ++i) {
            if (i >= e.size() || trimBlanks(e[i]).empty())
                a.omitted |= 1 << i;
            else
                *margins[i] = toInt(numericValue(e[i]));
        }
        wd->collObjAnchor[o.id] = a;
        // The anchor is applied at once only when visible; otherwise it just stays in the map.
        if (windowVisibleFor(st, o)) applyAnchor(st, *wd, o.id);
        return true;
    }
    if (n == u"内容") {
        if (!write)
            rp.result = caption(o);
        else
            setCaption(c, o, rq.value);
        return true;
    }
    // Windows report whether they are really on screen and controls only their own flag, so a
    // control of a hidden window still reads as shown.
    if (n == u"表示") {
        if (!write)
            rp.result = flag(o.win ? w->isVisible() : !w->isHidden());
        else
            w->setVisible(rq.number != 0);
        return true;
    }
    if (n == u"有効") {
        if (!write)
            rp.result = flag(w->isEnabled());
        else
            w->setEnabled(rq.number != 0);
        return true;
    }
    if (n == u"色" || n == u"背景" || n == u"塗りつぶし色") {
        // Lines accept only 色; their other colour names return false.
        if (o.kind == Kind::Line && n != u"色") return false;
        const bool fill = n == u"塗りつぶし色";
        const char* key = n == u"色" ? "tavomiFore" : fill ? "tavomiFill" : "tavomiBack";
        QPalette::ColorRole role = n == u"色" ? foreRole(o) : backRole(o);
        if (!write) {
            rp.result = readColour(o, key, role);
            return true;
        }
        uint32_t colour = colourFromText(rq.value);
        // The fill colour has no palette role: it is stored, and only shape widgets draw with it.
        if (fill) {
            w->setProperty(key, QVariant::fromValue<uint>(colour));
            if (auto* shape = qobject_cast<ShapeWidget*>(w)) {
                shape->fillColour = qtColour(colour);
                shape->update();
            }
            return true;
        }
        writeColour(o, key, role, colour);
        return true;
    }
    if (n == u"透明色") {
        if (!write) {
            QVariant v = w->property("tavomiTransparent");
            rp.result = v.isValid() ? colourToText(v.toUInt()) : Text(u"-1");
            return true;
        }
        const Text v = trimBlanks(rq.value);
        // -1 removes the transparent colour, so a read then gives -1.
        if (v == u"-1") {
            w->setProperty("tavomiTransparent", QVariant());
        } else {
            w->setProperty("tavomiTransparent", QVariant::fromValue<uint>(colourFromText(v)));
        }
        // A picture already shown is loaded again with the new transparency.
        if (!o.pictureFile.empty() && (o.kind == Kind::Picture || o.kind == Kind::Image || o.win)) {
            PropRequest again{u"絵", o.pictureFile, o.pictureFile, 0};
            PropReply ignored;
            commonProperty(c, kWrite, o, again, ignored);
        }
        return true;
    }
    // Read-only: gives the object id.
    if (n == u"イメージ") {
        if (write)
            rp.refused = true;
        else
            rp.result = num(static_cast<double>(o.id));
        return true;
    }
    if (n == u"絵") {
        if (!write) {
            rp.result = o.pictureFile;
            return true;
        }
        // Windows and picture boxes show it on their drawing surface, through the loader that
        // reports what went wrong.
        if (o.win || o.kind == Kind::Picture) {
            QImage image;
            // An empty name clears the picture; a file that fails to load leaves the old picture
            // and file name.
            if (!rq.value.empty()) {
                image = loadPicture(c.in, rq.value);
                if (image.isNull()) return true;
            }
            setObjectPicture(o, image);
            o.pictureFile = rq.value;
            fitPicture(o);
            return true;
        }
        const QString file = QString::fromStdU16String(rq.value);
        QPixmap pm;
        if (!rq.value.empty() && !pm.load(file)) return true; // unreadable: keep the old one
        // The transparent colour becomes a mask, so pixels of that colour are not drawn.
        if (QVariant t = w->property("tavomiTransparent"); t.isValid() && !pm.isNull())
            pm.setMask(pm.createMaskFromColor(qtColour(t.toUInt())));
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            b->setIcon(QIcon(pm));
            b->setIconSize(pm.size());
        } else if (auto* l = qobject_cast<QLabel*>(w)) {
            l->setPixmap(pm);
            // An image takes its picture's size unless it stretches the picture to its own.
            if (o.kind == Kind::Image && !pm.isNull() && !l->hasScaledContents())
                l->resize(pm.size());
        } else if (auto* p = qobject_cast<PictureWidget*>(w)) {
            p->surface() = pm.toImage();
            p->update();
        }
        o.pictureFile = rq.value;
        fitPicture(o);
        return true;
    }
    // A write takes this control out and sorts the window's other controls by stored tab index,
    // keeping list order on ties. It inserts this control at the requested place, clamped to
    // 0…count, then renumbers all from 0 and chains Qt's tab order. E.g. others at 0, 1, 2 and a
    // request of 1 give this control 1 and move the old 1 and 2 to 2 and 3.
    if (n == u"タブインデックス") {
        if (!write) {
            rp.result = num(w->property("tavomiTab").toInt());
            return true;
        }
        WindowData* wd = st.windowData(o.window);
        if (!wd) return true;
        // Reorder the window's controls by their positions with this one at the new place.
        std::vector<UiObject*> order;
        for (ObjectId id : wd->controls)
            if (UiObject* x = st.find(id); x && x->widget && x != &o) order.push_back(x);
        std::stable_sort(order.begin(), order.end(), [](UiObject* a, UiObject* b) {
            return a->widget->property("tavomiTab").toInt() <
                   b->widget->property("tavomiTab").toInt();
        });
        size_t at = static_cast<size_t>(std::clamp(toInt(rq.number), 0, int(order.size())));
        order.insert(order.begin() + static_cast<std::ptrdiff_t>(at), &o);
        for (size_t i = 0; i < order.size(); ++i) {
            order[i]->widget->setProperty("tavomiTab", static_cast<int>(i));
            if (i > 0) QWidget::setTabOrder(order[i - 1]->widget, order[i]->widget);
        }
        return true;
    }
    // Reads whether Tab can reach the control; turning it off leaves click focus.
    if (n == u"タブ移動") {
        if (!write)
            rp.result = flag(w->focusPolicy() & Qt::TabFocus);
        else
            w->setFocusPolicy(rq.number != 0 ? Qt::StrongFocus : Qt::ClickFocus);
        return true;
    }
    if (n == u"フォント名") {
        if (!write)
            rp.result = w->font().family().toStdU16String();
        else
            setFontPart(w, [&](QFont& f) { f.setFamily(QString::fromStdU16String(rq.value)); });
        return true;
    }
    if (n == u"フォントサイズ") {
        if (!write)
            rp.result = num(w->font().pointSizeF());
        else if (rq.number > 0 && rq.number < 2048)
            setFontPart(w, [&](QFont& f) { f.setPointSizeF(rq.number); });
        return true;
    }
    // The character set is only stored and read back; the font is not changed.
    if (n == u"文字セット") {
        if (!write)
            rp.result = num(w->property("tavomiCharset").toInt());
        else
            w->setProperty("tavomiCharset", toInt(rq.number));
        return true;
    }
    if (n == u"太字" || n == u"斜体" || n == u"下線" || n == u"取り消し線") {
        QFont f = w->font();
        const bool on = rq.number != 0;
        if (!write) {
            bool v = n == u"太字"   ? f.bold()
                     : n == u"斜体" ? f.italic()
                     : n == u"下線" ? f.underline()
                                    : f.strikeOut();
            rp.result = flag(v);
            return true;
        }
        setFontPart(w, [&](QFont& x) {
            if (n == u"太字")
                x.setBold(on);
            else if (n == u"斜体")
                x.setItalic(on);
            else if (n == u"下線")
                x.setUnderline(on);
            else
                x.setStrikeOut(on);
        });
        return true;
    }
    // An existing file gives a pixmap cursor and stores 99 with the file name, while a name from
    // kCursorNames or a number picks a shape. Number 98 shows a pointing hand but is also stored
    // as 99 with no file, so it reads back as empty text.
    if (n == u"マウスカーソル") {
        if (!write) {
            rp.result = o.cursor == 99 ? o.cursorFile : num(o.cursor);
            return true;
        }
        const Text v = trimBlanks(rq.value);
        if (!v.empty() && QFileInfo(QString::fromStdU16String(v)).isFile()) {
            QPixmap pm(QString::fromStdU16String(v));
            if (!pm.isNull()) w->setCursor(QCursor(pm));
            o.cursor = 99;
            o.cursorFile = v;
            return true;
        }
        int number = -1;
        for (const auto& cn : kCursorNames)
            if (v == cn.name) number = cn.number;
        if (number < 0) number = toInt(numericValue(v));
        if (number == 98) {
            w->setCursor(Qt::PointingHandCursor);
            o.cursor = 99;
            o.cursorFile.clear();
            return true;
        }
        applyCursor(w, number);
        o.cursor = number;
        return true;
    }
    if (n == u"ヒント") {
        if (!write)
            rp.result = w->toolTip().toStdU16String();
        else
            w->setToolTip(QString::fromStdU16String(rq.value));
        return true;
    }
    // Read-only: the three names give the native window id.
    if (n == u"ハンドル" || n == u"ＤＣハンドル" || n == u"コンテキストハンドル") {
        if (write)
            rp.refused = true;
        else
            rp.result = num(static_cast<double>(w->winId()));
        return true;
    }
    // Read-only: 番号 is the digits at the end of the object's name, and 数 counts same-kind objects
    // through countOfKind.
    if (n == u"オブジェクト名" || n == u"オブジェクト数" || n == u"オブジェクト番号") {
        if (write) {
            rp.refused = true;
            return true;
        }
        if (n == u"オブジェクト名")
            rp.result = objectName(st, o);
        else if (n == u"オブジェクト数")
            rp.result = num(countOfKind(in, st, o.kind));
        else
            rp.result = trailingDigits(objectName(st, o));
        return true;
    }
    if (n == u"ドラッグ＆ドロップ") {
        if (!write) {
            rp.result = num(o.dropMode);
            return true;
        }
        // Any nonzero mode accepts drops on the widget, on a window's client area and on a scroll
        // area's viewport, where drops arrive.
        o.dropMode = toInt(rq.number);
        w->setAcceptDrops(o.dropMode != 0);
        if (o.win) windowWidget(o)->client()->setAcceptDrops(o.dropMode != 0);
        if (auto* scrolling = qobject_cast<QAbstractScrollArea*>(w))
            scrolling->viewport()->setAcceptDrops(o.dropMode != 0);
        return true;
    }
    // Takes a name from kDockNames or a number. Sides 1 and 2 stretch across the container at its
    // top or bottom edge and keep the height; 3 and 4 stretch down its left or right edge and keep
    // the width. Other values are only stored. E.g. in a 400×300 container, a 30-high control on
    // side 2 goes to y 270, 400 wide.
    if (n == u"配置") {
        if (!write) {
            rp.result = o.dock >= 0 && o.dock < int(std::size(kDockNames))
                            ? Text(kDockNames[o.dock].name)
                            : num(o.dock);
            return true;
        }
        int side = -1;
        for (const auto& dn : kDockNames)
            if (trimBlanks(rq.value) == dn.name) side = dn.side;
        if (side < 0) side = toInt(numericValue(rq.value));
        o.dock = side;
        QSize box = containerSize(st, o);
        switch (side) {
        case 1:
            w->setGeometry(0, 0, box.width(), g.height());
            break;
        case 2:
            w->setGeometry(0, box.height() - g.height(), box.width(), g.height());
            break;
        case 3:
            w->setGeometry(0, 0, g.width(), box.height());
            break;
        case 4:
            w->setGeometry(box.width() - g.width(), 0, g.width(), box.height());
            break;
        default:
            break;
        }
        return true;
    }
    // A read names the container, or gives empty text when there is none. A write moves a control
    // into a window's client area or into a control, keeping whether it was shown, because
    // reparenting hides a widget in Qt. Windows, unknown targets and the object itself are
    // ignored.
    if (n == u"表示場所") {
        if (!write) {
            if (UiObject* box = st.find(o.container)) rp.result = objectName(st, *box);
            return true;
        }
        if (o.win) return true;
        const ObjectId self = o.id;
        UiObject* box = resolveReference(in, st, rq.value, false, nullptr);
        // The object is found again by its saved id rather than used through o once the reference
        // has been resolved.
        UiObject* me = st.find(self);
        if (!box || !me || !me->widget || box == me) return true;
        QWidget* parent = box->win ? windowWidget(*box)->client() : box->widget.data();
        if (!parent) return true;
        const bool shown = !me->widget->isHidden();
        me->widget->setParent(parent);
        me->widget->setVisible(shown);
        me->container = box->id;
        setCurrentObject(in, *me);
        return true;
    }
    // Write-only: 0 brings the control in front of its siblings, and any other value sends it
    // behind them.
    if (n == u"階層") {
        if (!write) {
            rp.refused = true;
            return true;
        }
        if (toInt(rq.number) == 0)
            w->raise();
        else
            w->lower();
        return true;
    }
    if (n == u"情報") {
        if (!write)
            rp.result = o.tag;
        else
            o.tag = rq.value;
        return true;
    }
    return false;
}

// The enabled flag is kept as a Qt property because the timer's running state cannot hold it: with
// interval 0 the timer is stopped even while enabled.
bool timerProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    QTimer* t = o.timer;
    if (!t) return false;
    const Text& n = rq.name;
    const bool enabled = t->property("tavomiEnabled").toBool();
    // Starting an active QTimer restarts it, so each call with an enabled flag and a positive
    // interval begins the count again.
    auto apply = [t](bool on) {
        t->setProperty("tavomiEnabled", on);
        if (on && t->interval() > 0)
            t->start();
        else
            t->stop();
    };
    if (n == u"時間" || n == u"間隔") {
        if (d == kRead) {
            rp.result = num(t->interval());
            return true;
        }
        // Any value above 60000 brings a warning, yet 60001 to 65535 are still set; negative
        // values warn and are not set.
        if (rq.number > 60000)
            c.in.messageBox(u"タイマーの間隔は、１分以下です。", kIconWarning, c.in.title);
        else if (rq.number < 0)
            c.in.messageBox(u"間隔の値が正しくありません。", kIconWarning, c.in.title);
        // The interval is a 16-bit unsigned count of milliseconds; others are refused.
        if (rq.number >= 0 && rq.number <= 65535) {
            t->setInterval(toInt(rq.number));
            apply(enabled);
        }
        return true;
    }
    if (n == u"有効") {
        if (d == kRead)
            rp.result = flag(enabled);
        else
            apply(rq.number != 0);
        return true;
    }
    return false;
}

} // namespace tavomi::ui
