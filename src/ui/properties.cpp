// Reading and writing object properties: the path split, the value forms, the dispatch to
// the handler of the object's kind and the errors every property shares.
#include "ui/properties.h"

#include "core/brackets.h"
#include "core/statement.h"
#include "platform/dialogs.h"
#include "ui/layer.h"

namespace tavomi::ui {

namespace {

struct KindHandler {
    Kind kind;
    PropertyHandler own; // nullptr: the common table only
    bool common;
};

// Kinds not listed here have no handler: reading gives the empty text, writing does nothing.
constexpr KindHandler kHandlers[] = {
    {Kind::Window, windowProperty, false},
    {Kind::Button, buttonProperty, true},
    {Kind::TextBox, textBoxProperty, true},
    {Kind::MultiText, textBoxProperty, true},
    {Kind::Picture, pictureProperty, true},
    {Kind::Image, imageProperty, true},
    {Kind::Label, labelProperty, true},
    {Kind::DropList, listProperty, true},
    {Kind::ComboList, listProperty, true},
    {Kind::VScroll, scrollBarProperty, true},
    {Kind::HScroll, scrollBarProperty, true},
    {Kind::Check, checkProperty, true},
    {Kind::Option, optionProperty, true},
    {Kind::List, listProperty, true},
    {Kind::Frame, nullptr, true},
    {Kind::Shape, shapeProperty, true},
    {Kind::FolderList, folderListProperty, true},
    {Kind::DriveList, folderListProperty, true},
    {Kind::Timer, timerProperty, false},
};

const KindHandler* handlerFor(Kind k) {
    for (const auto& h : kHandlers)
        if (h.kind == k) return &h;
    return nullptr;
}

// Names that denote no control but a service of another part of the runtime.
bool isVirtualObject(TextView name) {
    static constexpr TextView kNames[] = {u"メディア", u"ＭＩＤＩ", u"MIDI",         u"ＣＤ",
                                          u"CD",       u"ＭＰ３",   u"MP3",          u"ビデオ",
                                          u"動画",     u"メニュー", u"タスクトレイ", u"呼び出し元"};
    for (TextView n : kNames)
        if (equalsFolded(name, n)) return true;
    return false;
}

PropRequest makeRequest(Interp& in, const Text& property, const Text& source) {
    PropRequest rq;
    rq.name = property;
    rq.source = trimBlanks(source);
    const Text& s = rq.source;
    if (startsWith(s, u"（")) {
        Text inside = stripEnclosing(s, u'（');
        if (findSeparator(inside))
            rq.value = inside;
        else
            rq.value = in.evaluate(s);
    } else if (findSeparator(s)) {
        rq.value = s;
    } else {
        rq.value = in.evaluate(s);
        rq.number = numericValue(rq.value);
    }
    return rq;
}

bool currentWindowVisible(Interp& in, UiState& st) {
    UiObject* w = st.find(in.currentWindow);
    return w && w->widget && w->widget->isVisible();
}

// The name of a control that オブジェクトをクリア unloaded: its window still holds the name, so
// a property of it reports the missing object. `o` is what the path resolved to (a window
// when the chain named one but nothing inside it answered), `objectText` and `property` the
// parts of the split; `missing` receives the name to report.
bool unloadedControl(Interp& in, UiState& st, UiObject* o, const Text& objectText,
                     const Text& property, Text& missing) {
    auto holds = [&st](UiObject* window, const Text& name) {
        if (!window || !window->win || name.empty()) return false;
        auto it = window->win->collObj.find(nameKey(name));
        return it != window->win->collObj.end() && !st.find(it->second);
    };
    if (!o) {
        missing = objectText;
        return holds(st.find(in.currentWindow), objectText);
    }
    const size_t b = property.find(u'の');
    if (!o->win || b == Text::npos) return false;
    missing = trimBlanks(TextView(property).substr(0, b));
    return holds(o, missing);
}

} // namespace

std::vector<Text> listElements(Interp& in, const PropRequest& rq) {
    Text s = rq.source;
    if (startsWith(s, u"（")) s = stripEnclosing(s, u'（');
    if (findSeparator(s)) {
        std::vector<Text> out;
        for (const Text& e : splitList(s)) out.push_back(in.evaluate(trimBlanks(e)));
        return out;
    }
    return splitList(rq.value);
}

bool isObjectPropertyPath(Interp& in, UiState& st, const Text& text) {
    UiObject* o = nullptr;
    Text objectText, property;
    const bool found = splitPropertyPath(in, st, text, o, objectText, property);
    if (Text missing; unloadedControl(in, st, o, objectText, property, missing)) return true;
    if (found) return !property.empty();
    if (isVirtualObject(objectText)) return true;
    // A path whose object part is written with a kind word names an object even when that
    // object is gone: writing to it reports the missing object instead of making a variable.
    return !property.empty() && beginsWithKindWord(objectText);
}

void writeObjectProperty(Interp& in, UiState& st, const Text& text, const Text& source) {
    UiObject* o = nullptr;
    Text objectText, property;
    splitPropertyPath(in, st, text, o, objectText, property);
    if (objectText.empty()) {
        in.raiseError(41, kIconInformation, u"設定項目");
        return;
    }
    if (Text missing; unloadedControl(in, st, o, objectText, property, missing)) {
        in.raiseError(104, kIconInformation, missing);
        return;
    }
    if (!o) {
        // Services whose part has not landed yet say so honestly.
        in.raiseError(isVirtualObject(objectText) ? 103 : 104, kIconInformation, objectText);
        return;
    }
    if (property.empty()) {
        in.raiseError(41, kIconInformation, u"設定項目");
        return;
    }
    PropRequest rq = makeRequest(in, property, source);
    // Evaluating the value may have run code that deleted the object.
    o = st.find(o->id);
    if (!o) return;
    const KindHandler* h = handlerFor(o->kind);
    if (!h) return;
    PropContext c{in, st};
    PropReply rp;
    bool handled = h->common && commonProperty(c, kWrite, *o, rq, rp);
    if (!handled && h->own) handled = h->own(c, kWrite, *o, rq, rp);
    if (!handled)
        in.raiseError(102, kIconInformation, property);
    else if (rp.refused)
        in.raiseError(110, kIconInformation, property);
}

bool readObjectProperty(Interp& in, UiState& st, const Text& text, const Text& args, Text& value) {
    UiObject* o = nullptr;
    Text objectText, property;
    splitPropertyPath(in, st, text, o, objectText, property);
    if (Text missing; unloadedControl(in, st, o, objectText, property, missing)) {
        in.raiseError(104, kIconInformation, missing);
        value.clear();
        return true;
    }
    if (!o) {
        if (!isVirtualObject(objectText)) return false;
        in.raiseError(103, kIconInformation, objectText);
        value.clear();
        return true;
    }
    if (property.empty()) return false;
    if (!args.empty()) property += u"（" + args + u"）";
    value.clear();
    const KindHandler* h = handlerFor(o->kind);
    if (!h) return true;
    PropContext c{in, st};
    PropRequest rq;
    rq.name = property;
    PropReply rp;
    bool handled = h->common && commonProperty(c, kRead, *o, rq, rp);
    if (!handled && h->own) handled = h->own(c, kRead, *o, rq, rp);
    if (!handled) {
        if (currentWindowVisible(in, st)) in.raiseError(102, kIconInformation, property);
        return true;
    }
    if (rp.refused) {
        in.raiseError(109, kIconInformation, property);
        return true;
    }
    value = std::move(rp.result);
    return true;
}

} // namespace tavomi::ui
