// The properties windows answer before the common table: screen geometry, the client area,
// states and size limits, the window's kind as Qt flags, icon, opacity, staying on top, the
// state it opens in, and the drawing settings kept for the drawing commands.
#include "core/brackets.h"
#include "platform/dialogs.h"
#include "platform/window_state.h"
#include "ui/drawing.h"
#include "ui/layer.h"
#include "ui/properties.h"
#include "ui/widgets.h"

#include <QBitmap>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLayout>
#include <QPixmap>
#include <QScreen>
#include <algorithm>

namespace tavomi::ui {

namespace {

constexpr TextView kStateNames[] = {u"標準", u"最小化", u"最大化"};
constexpr TextView kTypeNames[] = {u"標準",   u"固定",       u"縁無し",
                                   u"ツール", u"固定ツール", u"フルスクリーン"};
constexpr TextView kInitialNames[] = {u"標準", u"中央", u"最大化", u"最小化"};
constexpr TextView kLineStyleNames[] = {u"標準", u"破線", u"点線", u"一点破線", u"二点破線"};
constexpr TextView kFillStyleNames[] = {u"標準",     u"透明",     u"横線", u"縦線",
                                        u"右下斜線", u"右上斜線", u"交差", u"網かけ"};
constexpr TextView kUnitNames[] = {u"標準", u"印刷用", u"ミリメートル", u"センチメートル"};

int propInt(const std::unordered_map<Text, Text>& bag, const Text& key, int fallback) {
    auto it = bag.find(key);
    return it == bag.end() ? fallback : toInt(numericValue(it->second));
}
int propInt(const WindowData& wd, const Text& key, int fallback) {
    return propInt(wd.prop, key, fallback);
}

bool drawingSetting(Direction d, std::unordered_map<Text, Text>& bag, PropRequest& rq,
                    PropReply& rp, int fallback, std::span<const TextView> names) {
    if (d == kRead) {
        const int v = propInt(bag, rq.name, fallback);
        rp.result = names.empty() ? num(v) : nameOfValue(v, names);
        return true;
    }
    int v = names.empty() ? toInt(rq.number) : namedValue(rq, names, false);
    bag[rq.name] = num(v);
    return true;
}

// What the frame adds to the widget's own size (nothing before a window manager framed it).
QSize frameExtra(const QWidget* w) {
    return w->frameGeometry().size() - w->geometry().size();
}

QSize outerSize(const QWidget* w) {
    return w->frameGeometry().size();
}

// A hidden window lays out its client only when shown; reads of the client size need it now.
void relayout(QWidget* w) {
    if (QLayout* l = w->layout()) {
        l->invalidate();
        l->activate();
    }
}

// Qt's own limits from the outer limits, which the user's resizing then keeps to; a fixed
// window keeps its present size.
void applyLimits(UiObject& o) {
    QWidget* w = o.widget;
    WindowData& wd = *o.win;
    if (wd.fixedSize()) {
        w->setFixedSize(w->size());
        return;
    }
    const QSize extra = frameExtra(w);
    w->setMinimumSize(wd.minSizeX > 0 && wd.minSizeY > 0
                          ? QSize(std::max(0, wd.minSizeX - extra.width()),
                                  std::max(0, wd.minSizeY - extra.height()))
                          : QSize(0, 0));
    w->setMaximumSize(wd.maxSizeX > 0 && wd.maxSizeY > 0
                          ? QSize(std::max(0, wd.maxSizeX - extra.width()),
                                  std::max(0, wd.maxSizeY - extra.height()))
                          : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
}

// Sets the outer size, kept within the window's limits as the user's resizing is.
void resizeOuter(UiObject& o, int width, int height) {
    QWidget* w = o.widget;
    const WindowData& wd = *o.win;
    if (wd.maxSizeX > 0 && wd.maxSizeY > 0) {
        width = std::min(width, wd.maxSizeX);
        height = std::min(height, wd.maxSizeY);
    }
    if (wd.minSizeX > 0 && wd.minSizeY > 0) {
        width = std::max(width, wd.minSizeX);
        height = std::max(height, wd.minSizeY);
    }
    const QSize extra = frameExtra(w);
    auto less = [](int size, int frame) {
        return static_cast<int>(
            std::clamp<long long>(static_cast<long long>(size) - frame, 0, QWIDGETSIZE_MAX));
    };
    const QSize inner(less(width, extra.width()), less(height, extra.height()));
    if (wd.fixedSize()) {
        w->setFixedSize(inner);
    } else {
        applyLimits(o);
        w->resize(inner);
    }
    relayout(w);
}

QSize clientSize(UiObject& o) {
    KEXWindow* w = windowWidget(o);
    relayout(w);
    // An empty window is not laid out again: its client cannot be larger than it.
    return w->client()->size().boundedTo(w->size());
}

// The outer size grows by what the client area lacks, whatever the frame and bars take.
void resizeClient(UiObject& o, int width, int height) {
    const QSize client = clientSize(o);
    const QSize outer = outerSize(o.widget);
    // Wide enough for any int written; the limits then bound the result.
    auto grown = [](int now, int wanted, int inner) {
        return static_cast<int>(std::clamp<long long>(static_cast<long long>(now) + wanted - inner,
                                                      0, QWIDGETSIZE_MAX));
    };
    resizeOuter(o, grown(outer.width(), width, client.width()),
                grown(outer.height(), height, client.height()));
}

// The platform answers a state change with a new geometry later: what the program reads next
// is the size the state gave.
void settle(PropContext& c) {
    c.in.deliverEvents();
}

int stateOf(const QWidget* w) {
    return w->isMinimized() ? 1 : w->isMaximized() ? 2 : 0;
}

void setState(QWidget* w, int state) {
    Qt::WindowStates s = w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
    if (state == 1) s |= Qt::WindowMinimized;
    if (state == 2) s |= Qt::WindowMaximized;
    w->setWindowState(s);
}

QRect screenRect(const QWidget* w) {
    const QScreen* s = w->screen();
    return s ? s->geometry() : QRect();
}

int centredX(const QWidget* w) {
    const QRect s = screenRect(w);
    return s.x() + (s.width() - outerSize(w).width()) / 2;
}

int centredY(const QWidget* w) {
    const QRect s = screenRect(w);
    return s.y() + (s.height() - outerSize(w).height()) / 2;
}

void showAsTyped(UiObject& o) {
    QWidget* w = o.widget;
    if (o.win->typeNumber == 5)
        w->showFullScreen();
    else if (w->isFullScreen())
        w->showNormal();
    else
        w->show();
}

// Qt hides a window whose flags change: a shown window is shown again where it was, with the
// client area it had.
void setFlagsKeepingPlace(UiObject& o, Qt::WindowFlags flags) {
    KEXWindow* w = windowWidget(o);
    const bool shown = w->isVisible();
    const QPoint at = w->pos();
    const QSize client = clientSize(o);
    // Leaving the full screen goes back to the place and size the window had before it.
    const bool leavingFullScreen = w->isFullScreen() && o.win->typeNumber != 5;
    const QRect normal = w->normalGeometry();
    if (w->windowFlags() != flags) w->setWindowFlags(flags);
    if (leavingFullScreen) {
        w->setWindowState(w->windowState() & ~Qt::WindowFullScreen);
        if (normal.isValid()) w->setGeometry(normal);
        applyLimits(o);
        relayout(w);
    } else {
        w->move(at);
        resizeClient(o, client.width(), client.height());
    }
    if (!shown) return;
    // Showing again is no opening: the initial state is not applied once more.
    w->setProperty("tavomiReshow", true);
    showAsTyped(o);
    w->setProperty("tavomiReshow", QVariant());
}

// A stored drawing setting: a number, or a name from a table.
// "file,index": the index only when a whole number follows the last comma.
void splitIconValue(const Text& value, Text& file, int& index) {
    file = trimBlanks(value);
    index = 0;
    const size_t comma = file.find_last_of(u",，、");
    if (comma == Text::npos) return;
    const Text tail = trimBlanks(TextView(file).substr(comma + 1));
    if (tail.empty() ||
        !std::all_of(tail.begin(), tail.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; }))
        return;
    if (tail.size() > 9) return;
    index = toInt(numericValue(tail));
    file = trimBlanks(TextView(file).substr(0, comma));
}

QImage iconImage(const Text& file, int index) {
    QImageReader reader(QString::fromStdU16String(file));
    if (index > 0 && !reader.jumpToImage(index)) {
        for (int i = 0; i < index; ++i)
            if (reader.read().isNull()) return QImage();
    }
    return reader.read();
}

bool isJpeg(const Text& file, const QByteArray& format) {
    const QString suffix = QFileInfo(QString::fromStdU16String(file)).suffix().toLower();
    return suffix == u"jpg" || suffix == u"jpeg" || format == "jpeg";
}

// The shape of a picture with one colour cut away; empty when nothing would be left.
QBitmap shapeOf(const QImage& image, QRgb cut) {
    // Black marks what stays (the region a bitmap makes), white what is cut away.
    QImage mask(image.size(), QImage::Format_Mono);
    mask.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    mask.fill(0);
    bool kept = false;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if ((image.pixel(x, y) & 0xffffff) != (cut & 0xffffff)) {
                mask.setPixel(x, y, 1);
                kept = true;
            }
    return kept ? QBitmap::fromImage(mask) : QBitmap();
}

} // namespace

Qt::WindowFlags windowTypeFlags(int type, bool onTop) {
    Qt::WindowFlags flags = Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                            Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint;
    if (type == 1 || type == 4) flags &= ~Qt::WindowMaximizeButtonHint;
    if (type == 2 || type == 5) flags = Qt::Window | Qt::FramelessWindowHint;
    if (type == 3 || type == 4) flags |= Qt::Tool;
    if (onTop) flags |= Qt::WindowStaysOnTopHint;
    return flags;
}

namespace {

// The kind's flags less the switches the program turned off.
Qt::WindowFlags flagsOf(const WindowData& wd, bool onTop) {
    Qt::WindowFlags flags = windowTypeFlags(wd.typeNumber, onTop);
    if (wd.noMinButton) flags &= ~Qt::WindowMinimizeButtonHint;
    if (wd.noMaxButton) flags &= ~Qt::WindowMaximizeButtonHint;
    // Without a system menu the title bar has no buttons either (Qt keeps the menu while a
    // button is there).
    if (wd.noSystemMenu)
        flags &=
            ~(Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // The window manager is told to leave out what is not asked for.
    if ((wd.noMinButton || wd.noMaxButton || wd.noSystemMenu) && !(flags & Qt::FramelessWindowHint))
        flags |= Qt::CustomizeWindowHint;
    return flags;
}

} // namespace

void applyInitialState(UiObject& o) {
    QWidget* w = o.widget;
    if (!o.win || !w || w->property("tavomiReshow").isValid()) return;
    switch (propInt(*o.win, u"初期状態", 0)) {
    case 1:
        w->move(centredX(w), centredY(w));
        break;
    case 2:
        setState(w, 2);
        break;
    case 3:
        setState(w, 1);
        break;
    default:
        break;
    }
}

bool windowProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    KEXWindow* w = windowWidget(o);
    if (!w || !o.win) return false;
    WindowData& wd = *o.win;
    const Text& n = rq.name;
    const bool write = d == kWrite;
    const QPoint at = w->pos();
    const QSize outer = outerSize(w);
    auto elements = [&] { return listElements(c.in, rq); };
    const bool centre = trimBlanks(rq.value) == u"中央";

    if (n == u"横" || n == u"縦") {
        const bool x = n == u"横";
        if (!write)
            rp.result = num(x ? at.x() : at.y());
        else if (x)
            w->move(centre ? centredX(w) : toInt(rq.number), at.y());
        else
            w->move(at.x(), centre ? centredY(w) : toInt(rq.number));
        return true;
    }
    if (n == u"幅" || n == u"高さ") {
        const bool x = n == u"幅";
        if (!write)
            rp.result = num(x ? outer.width() : outer.height());
        else
            resizeOuter(o, x ? toInt(rq.number) : outer.width(),
                        x ? outer.height() : toInt(rq.number));
        return true;
    }
    if (n == u"中の幅" || n == u"中の高さ") {
        const bool x = n == u"中の幅";
        const QSize client = clientSize(o);
        if (!write)
            rp.result = num(x ? client.width() : client.height());
        else
            resizeClient(o, x ? toInt(rq.number) : client.width(),
                         x ? client.height() : toInt(rq.number));
        return true;
    }
    if (n == u"位置") {
        if (!write) {
            rp.result = num(at.x()) + u"," + num(at.y());
        } else if (centre) {
            w->move(centredX(w), centredY(w));
        } else {
            auto e = elements();
            w->move(elementInt(e, 0, at.x()), elementInt(e, 1, at.y()));
        }
        return true;
    }
    if (n == u"大きさ") {
        if (!write) {
            rp.result = num(outer.width()) + u"," + num(outer.height());
            return true;
        }
        for (int s = 0; s < 3; ++s)
            if (trimBlanks(rq.value) == kStateNames[s] || trimBlanks(rq.source) == kStateNames[s]) {
                setState(w, s);
                settle(c);
                return true;
            }
        auto e = elements();
        resizeOuter(o, elementInt(e, 0, outer.width()), elementInt(e, 1, outer.height()));
        return true;
    }
    if (n == u"中の大きさ") {
        const QSize client = clientSize(o);
        if (!write) {
            rp.result = num(client.width()) + u"," + num(client.height());
            return true;
        }
        auto e = elements();
        resizeClient(o, elementInt(e, 0, client.width()), elementInt(e, 1, client.height()));
        return true;
    }
    if (n == u"状態") {
        if (!write) {
            rp.result = nameOfValue(stateOf(w), kStateNames);
            return true;
        }
        if (int s = namedValue(rq, kStateNames, false); s >= 0 && s <= 2) {
            setState(w, s);
            settle(c);
        }
        return true;
    }
    if (n == u"位置と大きさ") {
        if (!write) {
            rp.result = num(at.x()) + u"," + num(at.y()) + u"," + num(outer.width()) + u"," +
                        num(outer.height()) + u"," + num(stateOf(w));
            return true;
        }
        auto e = elements();
        const int state = elementInt(e, 4, 0);
        // The rectangle is the normal one: a maximised window is restored before it is placed.
        if (stateOf(w) != 0) setState(w, 0);
        w->move(elementInt(e, 0, at.x()), elementInt(e, 1, at.y()));
        resizeOuter(o, elementInt(e, 2, outer.width()), elementInt(e, 3, outer.height()));
        if (state >= 1 && state <= 2) setState(w, state);
        settle(c);
        return true;
    }
    if (n == u"最大サイズ" || n == u"最小サイズ") {
        const bool max = n == u"最大サイズ";
        int& x = max ? wd.maxSizeX : wd.minSizeX;
        int& y = max ? wd.maxSizeY : wd.minSizeY;
        if (!write) {
            rp.result = num(x) + u"," + num(y);
            return true;
        }
        auto e = elements();
        x = std::max(0, elementInt(e, 0, 0));
        y = std::max(0, elementInt(e, 1, 0));
        // The present size keeps to the new limits at once.
        resizeOuter(o, outer.width(), outer.height());
        return true;
    }
    if (n == u"種類") {
        if (!write) {
            rp.result = nameOfValue(wd.typeNumber, kTypeNames);
            return true;
        }
        const int type = namedValue(rq, kTypeNames, false);
        if (type < 0 || type > 5) return true;
        if (wd.fixedSize()) {
            // Released before the new kind decides its limits.
            w->setMinimumSize(0, 0);
            w->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
        }
        wd.typeNumber = type;
        wd.prop[u"種類"] = num(type);
        setFlagsKeepingPlace(o, flagsOf(wd, w->windowFlags() & Qt::WindowStaysOnTopHint));
        settle(c);
        return true;
    }
    if (n == u"最前面") {
        const bool on = w->windowFlags() & Qt::WindowStaysOnTopHint;
        if (!write) {
            rp.result = flag(on);
            return true;
        }
        wd.prop[u"最前面"] = flag(rq.number != 0);
        // A request: the window manager may ignore it.
        setFlagsKeepingPlace(o, flagsOf(wd, rq.number != 0));
        return true;
    }
    if (n == u"タスクバー表示") {
        if (!write) {
            rp.result = flag(!wd.noTaskbar);
            return true;
        }
        const bool skip = rq.number == 0;
        if (skip == wd.noTaskbar) return true;
        wd.noTaskbar = skip;
        // The state is written while the window is not mapped: a shown window goes away and
        // comes back, where it was.
        const bool shown = w->isVisible();
        const QPoint place = w->pos();
        if (shown) w->hide();
        if (w->windowHandle()) setSkipTaskbar(w->windowHandle(), skip);
        if (shown) {
            w->setProperty("tavomiReshow", true);
            showAsTyped(o);
            w->move(place);
            w->setProperty("tavomiReshow", QVariant());
            c.in.deliverEvents();
        }
        return true;
    }
    if (n == u"最小化ボタン" || n == u"最大化ボタン" || n == u"システムメニュー") {
        const Qt::WindowType hint = n == u"最小化ボタン"   ? Qt::WindowMinimizeButtonHint
                                    : n == u"最大化ボタン" ? Qt::WindowMaximizeButtonHint
                                                           : Qt::WindowSystemMenuHint;
        if (!write) {
            rp.result = flag(w->windowFlags() & hint);
            return true;
        }
        bool& off = n == u"最小化ボタン"   ? wd.noMinButton
                    : n == u"最大化ボタン" ? wd.noMaxButton
                                           : wd.noSystemMenu;
        off = rq.number == 0;
        setFlagsKeepingPlace(o, flagsOf(wd, w->windowFlags() & Qt::WindowStaysOnTopHint));
        return true;
    }
    if (n == u"変形" || n == u"変形画像") {
        if (!write) {
            rp.result = flag(propInt(wd, u"変形", 0) != 0);
            return true;
        }
        const bool fromValue = n == u"変形画像";
        const Text file = fromValue ? trimBlanks(rq.value) : o.pictureFile;
        if (fromValue ? file.empty() : rq.number == 0) {
            // Removing the shape keeps the kind.
            w->clearMask();
            wd.prop[u"変形"] = u"0";
            return true;
        }
        // The picture is checked first: a shape that fails leaves kind and shape as they were
        // (a blank shape would be an invisible window nobody can close).
        QImageReader reader(QString::fromStdU16String(file));
        if (isJpeg(file, reader.format())) {
            c.in.raiseErrorText(u"「変形」設定項目を利用する場合は、「絵」設定項目にJPEG形式は"
                                u"指定できません。",
                                90, kIconInformation);
            return true;
        }
        const QImage image = reader.read();
        if (image.isNull()) return true;
        const QRgb cut = fromValue
                             ? windowWidget(o)->client()->palette().color(QPalette::Window).rgb()
                             : image.pixel(0, 0);
        const QBitmap shape = shapeOf(image, cut);
        if (shape.isNull()) return true;
        if (wd.typeNumber != 2) {
            wd.typeNumber = 2;
            wd.prop[u"種類"] = u"2";
            setFlagsKeepingPlace(o, flagsOf(wd, w->windowFlags() & Qt::WindowStaysOnTopHint));
        }
        if (fromValue) o.pictureFile = file;
        w->setMask(shape);
        wd.prop[u"変形"] = u"1";
        return true;
    }
    if (n == u"透明度") {
        if (!write) {
            rp.result = num(propInt(wd, u"透明度", 0));
            return true;
        }
        const int v = std::clamp(toInt(rq.number), 0, 100);
        wd.prop[u"透明度"] = num(v);
        w->setWindowOpacity(1.0 - v / 100.0);
        return true;
    }
    if (n == u"初期状態") {
        if (!write) {
            rp.result = nameOfValue(propInt(wd, u"初期状態", 0), kInitialNames);
            return true;
        }
        wd.prop[u"初期状態"] = num(namedValue(rq, kInitialNames, false));
        return true;
    }
    if (n == u"アイコン") {
        if (!write) {
            auto it = wd.prop.find(u"アイコン");
            if (it != wd.prop.end()) rp.result = it->second;
            return true;
        }
        Text value = rq.value;
        if (findSeparator(rq.source)) {
            value.clear();
            for (const Text& e : elements()) value += (value.empty() ? u"" : u",") + e;
        }
        wd.prop[u"アイコン"] = value;
        Text file;
        int index = 0;
        splitIconValue(value, file, index);
        if (file.empty()) {
            w->setWindowIcon(QIcon());
            return true;
        }
        // A file no reader knows leaves the icon as it was.
        const QImage image = iconImage(file, index);
        if (!image.isNull()) w->setWindowIcon(QIcon(QPixmap::fromImage(image)));
        return true;
    }
    if (n == u"表示") {
        if (!write) {
            rp.result = flag(w->isVisible());
            return true;
        }
        if (rq.number != 0)
            showAsTyped(o);
        else
            w->hide();
        return true;
    }
    if (n == u"オブジェクト再描画") {
        if (!write)
            rp.result = flag(propInt(wd, n, 1) != 0);
        else
            wd.prop[n] = flag(rq.number != 0);
        return true;
    }
    if (drawingSettingsProperty(d, wd.prop, rq, rp)) return true;
    if (n == u"描画ロック") {
        if (!write) {
            rp.result = flag(c.st.drawingLock);
            return true;
        }
        c.st.drawingLock = rq.number != 0;
        wd.prop[u"再描画"] = flag(rq.number != 0);
        if (c.st.drawingLock) w->update();
        // What was drawn while the lock held shows now.
        if (!c.st.drawingLock)
            if (SurfaceCanvas* sc = existingSurfaceOf(o)) sc->refresh(false);
        return true;
    }
    return commonProperty(c, d, o, rq, rp);
}

bool drawingSettingsProperty(Direction d, std::unordered_map<Text, Text>& bag, PropRequest& rq,
                             PropReply& rp) {
    const Text& n = rq.name;
    if (n == u"再描画") {
        if (d == kRead)
            rp.result = flag(propInt(bag, n, 0) != 0);
        else
            bag[n] = flag(rq.number != 0);
        return true;
    }
    if (n == u"描画モード") return drawingSetting(d, bag, rq, rp, 13, {});
    if (n == u"描画スタイル") return drawingSetting(d, bag, rq, rp, 0, kLineStyleNames);
    if (n == u"塗りつぶしスタイル") return drawingSetting(d, bag, rq, rp, 1, kFillStyleNames);
    if (n == u"座標") {
        if (d == kRead) {
            rp.result = nameOfValue(propInt(bag, u"座標", 0), kUnitNames);
            return true;
        }
        // Only the unit names change it.
        for (int i = 0; i < static_cast<int>(std::size(kUnitNames)); ++i)
            if (trimBlanks(rq.value) == kUnitNames[i] || trimBlanks(rq.source) == kUnitNames[i])
                bag[u"座標"] = num(i);
        return true;
    }
    return false;
}

} // namespace tavomi::ui
