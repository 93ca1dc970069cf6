// Windows and controls as named objects: creation, the name registries, reference resolution,
// deletion, showing and the close query.
#include "core/brackets.h"
#include "library/strings_convert.h"
#include "platform/dialogs.h"
#include "platform/qt_platform.h"
#include "ui/controls.h"
#include "ui/events.h"
#include "ui/folder_lists.h"
#include "ui/layer.h"
#include "ui/properties.h"
#include "ui/widgets.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <cmath>

namespace tavomi::ui {

namespace {

// Separator between the parts of a reference; resolveReference and lookupInsideWindow cut
// candidate names at each occurrence.
constexpr TextView kNo = u"の";

struct DefaultSize {
    Kind kind;
    int width, height;
};
// Pixel sizes that loadElement gives a new control of each kind; a kind missing here keeps the
// size its widget was made with.
constexpr DefaultSize kDefaultSizes[] = {
    {Kind::Button, 80, 26},    {Kind::TextBox, 120, 24},     {Kind::MultiText, 200, 100},
    {Kind::Picture, 100, 100}, {Kind::Image, 32, 32},        {Kind::Label, 60, 18},
    {Kind::DropList, 120, 24}, {Kind::ComboList, 120, 24},   {Kind::VScroll, 17, 100},
    {Kind::HScroll, 100, 17},  {Kind::Check, 100, 20},       {Kind::Option, 100, 20},
    {Kind::List, 120, 100},    {Kind::Frame, 150, 100},      {Kind::Shape, 60, 40},
    {Kind::Line, 100, 2},      {Kind::FolderList, 160, 120}, {Kind::DriveList, 160, 24},
};

// Kinds without a case, Window and the unavailable kinds among them, give nullptr, and loadElement
// then fails.
QWidget* makeWidget(Kind kind, QWidget* parent) {
    switch (kind) {
    case Kind::Button:
        return new QPushButton(parent);
    case Kind::TextBox: {
        // A single-line box holds up to 64K characters; 内容 refuses longer texts whole.
        auto* e = new QLineEdit(parent);
        e->setMaxLength(65535);
        return e;
    }
    case Kind::MultiText: {
        auto* t = new TextArea(parent);
        t->setLineWrapMode(QPlainTextEdit::NoWrap);
        return t;
    }
    case Kind::Picture:
        return new PictureWidget(parent);
    case Kind::Image:
        return new QLabel(parent);
    case Kind::Label: {
        auto* l = new QLabel(parent);
        l->setAttribute(Qt::WA_TranslucentBackground);
        return l;
    }
    case Kind::DropList:
        return new QComboBox(parent);
    case Kind::ComboList: {
        auto* c = new QComboBox(parent);
        c->setEditable(true);
        return c;
    }
    case Kind::VScroll:
    case Kind::HScroll: {
        auto* s = new QScrollBar(kind == Kind::VScroll ? Qt::Vertical : Qt::Horizontal, parent);
        s->setRange(0, 100);
        s->setPageStep(10);
        return s;
    }
    case Kind::Check:
        return new CheckBox(parent);
    case Kind::Option:
        return new OptionButton(parent);
    case Kind::List:
        return new QListWidget(parent);
    case Kind::Frame:
        return new QGroupBox(parent);
    case Kind::Shape:
        return new ShapeWidget(parent, false);
    case Kind::Line:
        return new ShapeWidget(parent, true);
    case Kind::FolderList:
        return new FolderListWidget(parent);
    case Kind::DriveList: {
        auto* c = new QComboBox(parent);
        fillDriveList(c);
        return c;
    }
    default:
        return nullptr;
    }
}

ObjectId newId(UiState& st) {
    return st.nextId++;
}

// A new element starts as a copy of its kind's template (element 0) of that window.
void copyFromTemplate(const UiObject& tmpl, UiObject& o) {
    QWidget* from = tmpl.widget;
    QWidget* to = o.widget;
    // Only the shared look, text and tag are copied, not the position, which newObj sets itself.
    // The static_casts rely on `to` being of the same kind, and so the same widget class, as the
    // template.
    if (!from || !to) return;
    to->resize(from->size());
    to->setFont(from->font());
    to->setPalette(from->palette());
    to->setAutoFillBackground(from->autoFillBackground());
    to->setEnabled(from->isEnabled());
    to->setToolTip(from->toolTip());
    if (auto* b = qobject_cast<QAbstractButton*>(from))
        static_cast<QAbstractButton*>(to)->setText(b->text());
    else if (auto* l = qobject_cast<QLabel*>(from))
        static_cast<QLabel*>(to)->setText(l->text());
    else if (auto* g = qobject_cast<QGroupBox*>(from))
        static_cast<QGroupBox*>(to)->setTitle(g->title());
    o.tag = tmpl.tag;
}

UiObject& addObject(UiState& st, std::unique_ptr<UiObject> o) {
    UiObject& ref = *o;
    st.objects[o->id] = std::move(o);
    return ref;
}

// The element `index` of a fixed family in a window; index 0 is the hidden template.
UiObject* loadElement(Interp& in, UiState& st, UiObject& window, Kind kind, int index) {
    auto o = std::make_unique<UiObject>();
    // The id is drawn first, so it is spent even when no widget can be made and nullptr is
    // returned.
    o->id = newId(st);
    o->kind = kind;
    o->index = index;
    o->window = window.id;
    o->container = window.id;
    if (kind == Kind::Timer) {
        // A timer has no widget. It is parented to the window widget and carries its id and
        // enabled flag as Qt properties.
        o->timer = new QTimer(windowWidget(window));
        o->timer->setProperty("tavomiId", QVariant::fromValue<qulonglong>(o->id));
        o->timer->setProperty("tavomiEnabled", true);
    } else {
        // Controls go into the window's client area, hidden and at their default size until newObj
        // or a show places them.
        QWidget* w = makeWidget(kind, windowWidget(window)->client());
        if (!w) return nullptr;
        w->setProperty("tavomiId", QVariant::fromValue<qulonglong>(o->id));
        for (const auto& d : kDefaultSizes)
            if (d.kind == kind) w->resize(d.width, d.height);
        w->hide();
        o->widget = w;
    }
    UiObject& ref = addObject(st, std::move(o));
    attachEvents(in, st, ref);
    return &ref;
}

UiObject* getNullObj(Interp& in, UiState& st, UiObject& window, Kind kind) {
    WindowData& w = *window.win;
    // There is one template slot per kind in the window. A slot whose object has gone is refilled
    // by loading a new element 0, and it stays 0 when none can be made.
    ObjectId& slot = w.nullObjects[static_cast<size_t>(kind)];
    if (UiObject* t = st.find(slot)) return t;
    UiObject* t = loadElement(in, st, window, kind, 0);
    slot = t ? t->id : 0;
    return t;
}

bool validObjectName(TextView name) {
    // 「の」 would be read as the separator of a reference; the other listed marks and purely numeric
    // names are refused as well.
    if (name.empty()) return false;
    for (char16_t c : name)
        if (TextView(u"の、,。（）［］").find(c) != TextView::npos) return false;
    return !isNumeric(name);
}

// `NewObj`: the control a creation text names in `window`, found or made.
UiObject* newObj(Interp& in, UiState& st, UiObject& window, TextView text, const Text& alias,
                 Text& resultName, bool& created) {
    // The kind comes from the start of the text; a text that begins with no kind word raises error
    // 103.
    const KindInfo* info = kindOfCreationText(text);
    if (!info) {
        // Plug-in kinds arrive with their own part of the toolkit.
        in.raiseError(103, kIconInformation, Text(text));
        return nullptr;
    }
    TextView rest = text.substr(TextView(info->word).size());
    Text number;
    // The rest after the kind word becomes the number part of the name. For a timer, digits
    // (full-width ones narrowed) are read directly, other text is evaluated to a number, and the
    // value is written back with formatNumber. For other kinds the evaluated rest is appended as
    // it comes.
    if (!trimBlanks(rest).empty()) {
        if (info->kind == Kind::Timer) {
            Text narrow = toNarrowForms(trimBlanks(rest));
            number = formatNumber(isNumeric(narrow) ? parseNumber(narrow)
                                                    : numericValue(in.evaluate(rest)));
        } else {
            number = in.evaluate(rest);
        }
    }
    Text name = Text(info->word) + number;
    // Unavailable kinds are refused only after the name is built, so error 103 shows the full
    // name, such as ツールバー1.
    if (!info->available) {
        in.raiseError(103, kIconInformation, name);
        return nullptr;
    }
    WindowData& w = *window.win;
    UiObject* o = nullptr;
    // A control already registered under the folded name is reused and only made current again;
    // `created` tells the caller which case happened.
    if (auto it = w.collObj.find(nameKey(name)); it != w.collObj.end()) o = st.find(it->second);
    created = !o;
    if (!o) {
        // Elements are numbered from 1 per kind and window. The counter advances only once the
        // element exists, so a failed load skips no number: after two buttons the counter is 2 and
        // the next one is element 3.
        const int index = w.counters[static_cast<size_t>(info->kind)] + 1;
        o = loadElement(in, st, window, info->kind, index);
        if (!o) return nullptr;
        // The template is loaded on demand, so even the first element of a kind starts from
        // element 0's size, font, colours and text.
        if (UiObject* t = getNullObj(in, st, window, info->kind)) copyFromTemplate(*t, *o);
        w.counters[static_cast<size_t>(info->kind)] = index;
        w.controls.push_back(o->id);
        if (o->widget) {
            // New controls sit at the window's pen position. Pictures, checks and options also
            // take the client area's background colour, and each control takes the next tab order
            // number.
            o->widget->move(w.penX, w.penY);
            if (info->kind == Kind::Picture || info->kind == Kind::Check ||
                info->kind == Kind::Option) {
                QPalette p = o->widget->palette();
                p.setColor(QPalette::Window,
                           windowWidget(window)->client()->palette().color(QPalette::Window));
                o->widget->setPalette(p);
            }
            o->widget->setProperty("tavomiTab", w.tabOrder++);
        }
        if (o->timer) o->timer->stop(); // enabled, but a zero interval never fires
    }
    setCurrentObject(in, *o);
    // With a number, the name returned is the alias if one is given, else the kind word plus
    // number. Without a number, only an alias names the control. With neither, error 40 is raised,
    // the object stays made and current, and resultName is left unchanged.
    if (!number.empty())
        resultName = alias.empty() ? name : alias;
    else if (!alias.empty())
        resultName = alias;
    else
        in.raiseError(40, kIconWarning, u"オブジェクトの番号または別名");
    return o;
}

UiObject* windowByName(UiState& st, TextView name) {
    auto it = st.windows.find(nameKey(name));
    return it == st.windows.end() ? nullptr : st.find(it->second);
}

UiObject* objectInWindow(UiState& st, UiObject& window, TextView name) {
    if (!window.win) return nullptr;
    auto it = window.win->collObj.find(nameKey(name));
    return it == window.win->collObj.end() ? nullptr : st.find(it->second);
}

// A current window id that no longer names a window is replaced by the main window's id.
UiObject* currentWindowObject(Interp& in, UiState& st) {
    if (UiObject* w = st.find(in.currentWindow); w && w->win) return w;
    in.currentWindow = st.mainWindow;
    return st.find(st.mainWindow);
}

void pronounMessage(Interp& in, bool topic) {
    if (topic)
        in.raiseErrorText(
            u"「この」が何を表すか分かりません。\n「～について」命令を使ってください。", 90,
            kIconInformation);
    else
        in.raiseErrorText(u"「その」が何を表すか分かりません。\n「使う」命令を使ってください。", 90,
                          kIconInformation);
}

// これ/こ read the topic object and それ/そ the current one. A missing その is reported only when the last
// result is the marker setCurrentObject leaves; otherwise nullptr comes back quietly.
UiObject* pronoun(Interp& in, UiState& st, bool topic, bool silent) {
    UiObject* o = st.find(topic ? in.topicObject : in.currentObject);
    if (!o && !silent && (topic || in.result() == Text(1, kMarker))) pronounMessage(in, topic);
    return o;
}

// The object a window's 「の」 chain names: each following 「の」 (and the end) closes a
// candidate name; the first that the window knows wins.
UiObject* lookupInsideWindow(UiState& st, UiObject& window, TextView text, size_t from,
                             size_t& end) {
    // Every candidate starts at `from` and grows to the next 「の」: in ボタン1の内容 the window is asked
    // for ボタン1, then for ボタン1の内容. `end` is the 1-based position of the 「の」 after the match, or 0
    // when the match ran to the end.
    size_t p = from;
    while (true) {
        size_t next = text.find(kNo, p);
        size_t stop = next == TextView::npos ? text.size() : next;
        if (UiObject* o = objectInWindow(st, window, trimBlanks(text.substr(from, stop - from)))) {
            end = next == TextView::npos ? 0 : next + 1;
            return o;
        }
        if (next == TextView::npos) return nullptr;
        p = next + 1;
    }
}

} // namespace

Text nameKey(TextView name) {
    return foldText(name);
}

KEXWindow* windowWidget(const UiObject& window) {
    return qobject_cast<KEXWindow*>(window.widget.data());
}

// A window's controls belong in its client area, not in the window widget itself. Any other
// container gives its own widget, and an unknown id gives nullptr.
QWidget* parentWidgetOf(UiState& st, ObjectId container) {
    UiObject* c = st.find(container);
    if (!c) return nullptr;
    if (c->win) return windowWidget(*c) ? windowWidget(*c)->client() : nullptr;
    return c->widget;
}

void setCurrentObject(Interp& in, UiObject& o) {
    // The result becomes the single marker character that pronoun checks before it complains about
    // その.
    in.currentObject = o.id;
    in.setResult(Text(1, kMarker));
}

bool nameNumber(Interp& in, TextView rest, int& number) {
    // Literal digits (full-width ones narrowed) are read as they stand; any other text is
    // evaluated and must give a number. The value goes through toInt32Banker and must fit 16 bits:
    // 40000 gives false and leaves `number` unchanged.
    Text t = trimBlanks(rest);
    if (t.empty()) return false;
    Text narrow = toNarrowForms(t);
    double v = 0;
    if (isNumeric(narrow)) {
        v = parseNumber(narrow);
    } else {
        Text e = in.evaluate(t);
        if (!isNumeric(e)) return false;
        v = parseNumber(e);
    }
    int n = 0;
    if (!toInt32Banker(v, n) || n < -32768 || n > 32767) return false;
    number = n;
    return true;
}

void registerName(UiState& st, WindowData& w, UiObject& o, const Text& name) {
    // Names are stored in wide forms and keyed by their folded form. A later name with the same
    // key takes the entry over, while try_emplace keeps the first name given to the object as the
    // one objectName reports.
    Text stored = toWideForms(name);
    Text key = nameKey(stored);
    w.collObj[key] = o.id;
    w.collObAlias.try_emplace(o.id, stored);
}

Text objectName(UiState& st, const UiObject& o) {
    // A window reports its registered name, or its kind word when that is empty. A control without
    // a registered name reports its kind's reported word and its index in wide forms, so the third
    // shape gives シェイプ3 widened.
    if (o.win) return o.win->windowName.empty() ? o.win->windowType : o.win->windowName;
    if (WindowData* w = st.windowData(o.window)) {
        auto it = w->collObAlias.find(o.id);
        if (it != w->collObAlias.end()) return it->second;
    }
    return toWideForms(Text(kindInfo(o.kind).reported) + formatNumber(o.index));
}

UiObject* createWindow(Interp& in, UiState& st, const Text& kindWord, int type, TextView rest,
                       const Text& alias, bool visible) {
    int n = 0;
    const bool numbered = nameNumber(in, rest, n);
    // The lookup name is the bare kind word when nothing follows it, else the kind word plus the
    // number. A window already registered under it becomes current and is returned instead of a
    // second one being made.
    Text lookup = trimBlanks(rest).empty() ? kindWord : kindWord + formatNumber(n);
    if (UiObject* w = windowByName(st, lookup)) {
        in.currentWindow = w->id;
        setCurrentObject(in, *w);
        return w;
    }
    auto o = std::make_unique<UiObject>();
    o->id = newId(st);
    o->kind = Kind::Window;
    o->window = o->id;
    o->container = o->id;
    o->win = std::make_unique<WindowData>();
    auto* widget = new KEXWindow(o->id, st.router.get());
    widget->setWindowTitle(QString::fromStdU16String(in.title));
    o->widget = widget;
    WindowData& w = *o->win;
    // The pen starts in the middle of the client area, where newObj puts the window's first
    // controls.
    w.penX = widget->client()->width() / 2;
    w.penY = widget->client()->height() / 2;
    w.typeNumber = type;
    widget->setWindowFlags(windowTypeFlags(type, false));
    if (w.fixedSize()) widget->setFixedSize(widget->size());
    w.prop[u"種類"] = formatNumber(type);
    ++st.windowCount;
    // Without an alias, the name is the kind word plus the number in wide forms when one was
    // given; it is registered folded in st.windows.
    w.windowName =
        alias.empty() ? kindWord + (numbered ? toWideForms(formatNumber(n)) : Text()) : alias;
    w.windowType = kindWord;
    UiObject& ref = addObject(st, std::move(o));
    attachEvents(in, st, ref);
    st.windows[nameKey(w.windowName)] = ref.id;
    if (visible) {
        if (type == 5)
            widget->showFullScreen();
        else
            widget->show();
    }
    // Events queued by showing are delivered before the new window becomes the current window, the
    // container and the current object.
    in.deliverEvents();
    in.currentWindow = ref.id;
    st.container = ref.id;
    setCurrentObject(in, ref);
    return &ref;
}

UiObject* createFromText(Interp& in, UiState& st, TextView text, const Text& alias, bool visible) {
    Text t = trimBlanks(text);
    Text kindWord;
    int type = windowTypeOf(t, kindWord);
    if (type >= 0)
        return createWindow(in, st, kindWord, type, TextView(t).substr(kindWord.size()), alias,
                            visible);
    UiObject* window = currentWindowObject(in, st);
    if (!window) return nullptr;
    Text name;
    bool created = false;
    UiObject* o = newObj(in, st, *window, t, alias, name, created);
    if (!o) return nullptr;
    // A name that fails validObjectName raises error 91 and leaves the control unnamed, though it
    // is still created and returned.
    if (!name.empty()) {
        if (!validObjectName(name))
            in.raiseErrorText(u"オブジェクト名には、指定できない文字が含まれています。" + kCrLf +
                                  name,
                              91, kIconWarning);
        else
            registerName(st, *window->win, *o, name);
    }
    if (visible && o->widget) o->widget->show();
    // A container set by 場所 (a frame or picture) takes a new control; one made again stays
    // where it is.
    UiObject* box = created ? st.find(st.container) : nullptr;
    // The container must be a control other than the new one. The control is moved into it,
    // centred on it, and shown again, since setParent hides a widget.
    if (box && !box->win && box->widget && o->widget && box->id != o->id) {
        o->widget->setParent(box->widget);
        o->container = box->id;
        o->widget->move(box->widget->width() / 2, box->widget->height() / 2);
        if (visible) o->widget->show();
    }
    return o;
}

void deleteObject(Interp& in, UiState& st, UiObject& o) {
    // A window is only asked to close here; this call removes nothing from the registries.
    if (o.win) {
        if (auto* w = windowWidget(o)) w->close();
        return;
    }
    const ObjectId id = o.id;
    if (WindowData* w = st.windowData(o.window)) {
        // By identity: a newer object that took the same name keeps it.
        std::erase_if(w->collObj, [id](const auto& e) { return e.second == id; });
        w->collObAlias.erase(id);
        w->collObjAnchor.erase(id);
        std::erase(w->controls, id);
    }
    if (o.widget) {
        // deleteLater defers the deletion until control returns to the event loop, so code still
        // running in one of the widget's events keeps a live widget.
        o.widget->hide();
        o.widget->deleteLater();
    }
    if (o.timer) {
        o.timer->stop();
        o.timer->deleteLater();
    }
    // Ids that pointed at this object are cleared, and a container set to it falls back to its
    // window, before the object itself is destroyed.
    if (in.currentObject == id) in.currentObject = 0;
    if (in.topicObject == id) in.topicObject = 0;
    if (st.container == id) st.container = o.window;
    st.objects.erase(id);
}

void releaseWindow(UiState& st, UiObject& w) {
    const ObjectId id = w.id;
    // The ids are collected first and erased afterwards, because erasing from st.objects while
    // walking it would break the loop. The window itself is among them, since its window field is
    // its own id.
    std::vector<ObjectId> gone;
    for (const auto& [oid, o] : st.objects)
        if (o->window == id) gone.push_back(oid);
    std::erase_if(st.windows, [id](const auto& e) { return e.second == id; });
    if (w.widget) w.widget->deleteLater();
    for (ObjectId g : gone) st.objects.erase(g);
}

void showWindow(Interp& in, UiState& st, UiObject& w, bool modal, bool topmost) {
    KEXWindow* widget = windowWidget(w);
    if (!widget) return;
    in.currentWindow = w.id;
    setCurrentObject(in, w);
    in.deliverEvents();
    if (topmost) widget->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    // A plain show is refused with error 112 while another window is modal; the window has already
    // been made current.
    if (!modal && QApplication::activeModalWidget() &&
        QApplication::activeModalWidget() != widget) {
        in.raiseError(112, kIconWarning);
        return;
    }
    if (!modal) {
        if (w.win->typeNumber == 5)
            widget->showFullScreen();
        else
            widget->show();
        return;
    }
    // A modal window holds the statement until it closes, while events keep running.
    widget->setWindowModality(Qt::ApplicationModal);
    widget->show();
    const ObjectId id = w.id;
    // The loop ends on a stop request, or once the window is gone or hidden, sleeping 10 ms
    // between deliveries. Modality is then reset, so a later plain show is not modal.
    while (!in.pollStop()) {
        UiObject* still = st.find(id);
        if (!still || !still->widget || !still->widget->isVisible()) break;
        in.deliverEvents();
        if (in.platform.pump) in.platform.pump->sleepMs(10);
    }
    if (UiObject* still = st.find(id); still && still->widget)
        still->widget->setWindowModality(Qt::NonModal);
}

bool closeQuery(Interp& in, UiState& st, UiObject& w) {
    const ObjectId id = w.id;
    // closeRefused is cleared before the を閉じる event and read after it, so only a refusal made
    // during this event counts, and a pending stop overrides it.
    st.closeRefused = false;
    runWindowEvent(in, st, id, u"を閉じる");
    if (st.closeRefused && !in.stopFlag) {
        st.closeRefused = false;
        return false;
    }
    st.closeRefused = false;
    UiObject* still = st.find(id);
    if (!still) return true;
    // Every loaded window is counted, the closing one and the main window included: with just
    // those two, as with the main window and ウィンドウ1, closing requests a stop.
    int loaded = 0;
    for (const auto& [oid, o] : st.objects)
        if (o->win) ++loaded;
    if (loaded <= 2) in.requestStop();
    --st.windowCount;
    if (id == st.mainWindow) {
        // The main window stays loaded for the rest of the run; only its registry entry goes.
        std::erase_if(st.windows, [id](const auto& e) { return e.second == id; });
        return true;
    }
    // References to the closing window fall back to the main window or are cleared before its
    // objects are released.
    if (in.currentWindow == id) in.currentWindow = st.mainWindow;
    if (st.container == id) st.container = st.mainWindow;
    if (in.currentObject == id) in.currentObject = 0;
    releaseWindow(st, *still);
    return true;
}

UiObject* normalisedLookup(Interp& in, UiState& st, UiObject& window, TextView text, bool split) {
    Text t = trimBlanks(text);
    if (split) {
        size_t b = t.find(kNo);
        if (b != Text::npos) t = trimBlanks(TextView(t).substr(0, b));
    }
    // アクティブ names the object whose widget has focus, read back through its tavomiId property.
    if (t == u"アクティブ") {
        QWidget* f = QApplication::focusWidget();
        if (f) {
            bool ok = false;
            ObjectId id = f->property("tavomiId").toULongLong(&ok);
            if (ok) return st.find(id);
        }
        return nullptr;
    }
    // アクティブウィンドウ is the active Qt window when it is one of the layer's, else the current window.
    if (t == u"アクティブウィンドウ") {
        if (auto* a = qobject_cast<KEXWindow*>(QApplication::activeWindow()))
            return st.find(a->id());
        return st.find(in.currentWindow);
    }
    if (t == u"ウィンドウ０") return st.find(st.mainWindow);
    Text kindWord;
    if (windowTypeOf(t, kindWord) >= 0) {
        TextView rest = TextView(t).substr(kindWord.size());
        int n = 0;
        if (trimBlanks(rest).empty()) return windowByName(st, kindWord);
        return nameNumber(in, rest, n) ? windowByName(st, kindWord + formatNumber(n)) : nullptr;
    }
    Text name;
    int number = 0;
    const KindInfo* info = nullptr;
    // Timers are recognised by their own word; substr(4) skips the four characters of タイマー.
    if (startsWith(t, u"タイマー")) {
        info = &kindInfo(Kind::Timer);
        TextView rest = TextView(t).substr(4);
        // A rest that is not a 16-bit number counts as 0, so ボタン alone looks for ボタン0.
        if (!nameNumber(in, rest, number)) number = 0;
        name = Text(u"タイマー") + formatNumber(number);
    } else {
        size_t wordLength = 0;
        info = kindOfLookupName(t, wordLength);
        if (!info) return nullptr;
        if (!nameNumber(in, TextView(t).substr(wordLength), number)) number = 0;
        name = Text(info->word) + formatNumber(number);
    }
    if (UiObject* w = windowByName(st, name)) return w;
    // Computed names (ボタン(1+1)) are looked up in the window's own names whatever the number
    // of windows.
    if (UiObject* o = objectInWindow(st, window, name)) return o;
    // Number 0 of an available kind names the hidden template, which is loaded on demand.
    if (number == 0 && info->available) return getNullObj(in, st, window, info->kind);
    return nullptr;
}

UiObject* resolveReference(Interp& in, UiState& st, TextView text, bool silent, size_t* position) {
    if (position) *position = 0;
    Text t = trimBlanks(text);
    if (t.empty()) {
        if (!silent) in.raiseError(105, kIconInformation);
        return nullptr;
    }
    if (t == u"それ" || t == u"そ") return pronoun(in, st, false, silent);
    if (t == u"これ" || t == u"こ") return pronoun(in, st, true, silent);
    UiObject* current = currentWindowObject(in, st);
    if (!current) return nullptr;
    UiObject* hit = nullptr;
    Text missing = t;
    // Each prefix that ends before a 「の」 is tried in turn: as a pronoun, a window name, a control
    // name in the current window, then a normalised name. `missing`, the part before the first
    // 「の」, is what error 104 names.
    size_t b = t.find(kNo);
    if (b != Text::npos) {
        missing = t.substr(0, b);
        while (b != Text::npos) {
            Text head = trimBlanks(TextView(t).substr(0, b));
            if (head == u"そ" || head == u"こ") {
                hit = pronoun(in, st, head == u"こ", silent);
                if (!hit) return nullptr;
            } else {
                hit = windowByName(st, head);
                if (!hit) hit = objectInWindow(st, *current, head);
                if (!hit) hit = normalisedLookup(in, st, *current, head, false);
            }
            if (hit) {
                size_t end = b + 1;
                // A window hit goes on inside that window, which becomes current when an inner
                // object answers. With ウィンドウ1のボタン2の内容, ウィンドウ1 is found, then ボタン2, and `position`
                // gets the 1-based position of the second 「の」.
                if (hit->win) {
                    size_t innerEnd = 0;
                    if (UiObject* inner = lookupInsideWindow(st, *hit, t, b + 1, innerEnd)) {
                        in.currentWindow = hit->id;
                        hit = inner;
                        end = innerEnd;
                    }
                }
                if (position) *position = end;
                break;
            }
            b = t.find(kNo, b + 1);
        }
    } else {
        hit = windowByName(st, t);
        if (!hit) hit = objectInWindow(st, *current, t);
    }
    // Without a hit through the parts, the whole text is normalised, cut at its first 「の」 only
    // when a position was asked for; a window found this way becomes current.
    if (!hit) {
        hit = normalisedLookup(in, st, *current, t, position != nullptr);
        if (hit && hit->win) in.currentWindow = hit->id;
    }
    if (!hit) {
        if (!silent) in.raiseError(104, kIconInformation, missing);
        return nullptr;
    }
    setCurrentObject(in, *hit);
    return hit;
}

bool splitPropertyPath(Interp& in, UiState& st, TextView text, UiObject*& object, Text& objectText,
                       Text& property) {
    const Text t = trimBlanks(text);
    size_t position = 0;
    object = resolveReference(in, st, t, true, &position);
    // `position` is 1-based, so position - 1 is the index of the 「の」 and substr(position) starts
    // just after it: ウィンドウ1のボタン2の内容 splits into ウィンドウ1のボタン2 and 内容.
    if (position) {
        objectText = trimBlanks(TextView(t).substr(0, position - 1));
        property = trimBlanks(TextView(t).substr(position));
    } else if (size_t b = object ? Text::npos : t.find(kNo); b != Text::npos) {
        // Nothing answered: the head names what was looked for (a missing or virtual object).
        objectText = trimBlanks(TextView(t).substr(0, b));
        property = trimBlanks(TextView(t).substr(b + 1));
    } else {
        objectText = t;
        property.clear();
    }
    return object != nullptr;
}

} // namespace tavomi::ui
