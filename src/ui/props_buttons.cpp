// The default and cancel buttons, the values of check boxes and option buttons and how they
// look, and the scroll bars.
#include "platform/dialogs.h"
#include "ui/controls.h"
#include "ui/properties.h"

#include <QScrollBar>

namespace tavomi::ui {

namespace {

// Reads and writes the properties specific to default and cancel buttons, check boxes, option
// buttons and scroll bars. Each handler returns false when the name or widget type is not its own.
// It returns true once it has handled the request, putting a read's answer into rp.result as text.
// Default and cancel buttons are not stored on the button: they are one object id per slot in the
// owning window's WindowData.
constexpr TextView kCheckNames[] = {u"なし", u"チェック", u"不定"};
// Index 1 is the button look; any other result of namedValue leaves buttonLook false.
constexpr TextView kLookNames[] = {u"標準", u"ボタン"};

} // namespace

bool buttonProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    const Text& n = rq.name;
    if (n != u"エンター" && n != u"キャンセル") return false;
    WindowData* w = c.st.windowData(o.window);
    if (!w) return true;
    // Binds a reference to whichever of the window's two slots the name picks, so the read and
    // both writes below act on that slot directly.
    ObjectId& slot = n == u"エンター" ? w->defaultButton : w->cancelButton;
    // Reading yields "1" only for the button that holds the slot; writing zero clears the slot
    // only when this button holds it, so clearing another button leaves the window's choice alone.
    if (d == kRead)
        rp.result = slot == o.id ? u"1" : u"0";
    else if (toInt(rq.number) != 0)
        slot = o.id; // one per window: the last one set
    else if (slot == o.id)
        slot = 0;
    return true;
}

bool checkProperty(PropContext&, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    auto* box = qobject_cast<CheckBox*>(o.widget.data());
    if (!box) return false;
    const Text& n = rq.name;
    const bool write = d == kWrite;
    if (n == u"チェック") {
        if (!write) {
            const Qt::CheckState s = box->checkState();
            // Maps the three Qt states to 0 unchecked, 1 checked and 2 indeterminate.
            rp.result = s == Qt::Checked ? u"1" : s == Qt::PartiallyChecked ? u"2" : u"0";
            return true;
        }
        const int v = namedValue(rq, kCheckNames, false);
        // Value 2 turns on the third state before setting it; any other nonzero value checks and 0
        // unchecks.
        if (v == 2) box->setTristate(true);
        box->setCheckState(v == 2 ? Qt::PartiallyChecked : v != 0 ? Qt::Checked : Qt::Unchecked);
        return true;
    }
    if (n == u"自動選択") {
        if (!write) {
            rp.result = box->autoToggle ? u"1" : u"0";
            return true;
        }
        // Restyled as a three-state box that follows clicks only when asked to.
        box->autoToggle = rq.number != 0;
        box->setTristate(true);
        return true;
    }
    if (n == u"見た目") {
        if (!write) {
            rp.result = nameOfValue(box->buttonLook ? 1 : 0, kLookNames);
            return true;
        }
        box->buttonLook = namedValue(rq, kLookNames, false) == 1;
        box->setTristate(true);
        box->update();
        return true;
    }
    return false;
}

bool optionProperty(PropContext&, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    auto* option = qobject_cast<OptionButton*>(o.widget.data());
    if (!option) return false;
    const Text& n = rq.name;
    const bool write = d == kWrite;
    if (n == u"チェック") {
        if (!write) {
            rp.result = option->isChecked() ? u"1" : u"0";
            return true;
        }
        if (toInt(rq.number) != 0) {
            // Checking one unchecks the others of its container.
            option->setChecked(true);
        } else {
            // Qt keeps an exclusive button checked; the program may clear it.
            option->setAutoExclusive(false);
            // Exclusivity is off only around the uncheck and comes back at once, so later clicks
            // still switch within the group.
            option->setChecked(false);
            option->setAutoExclusive(true);
        }
        return true;
    }
    if (n == u"見た目") {
        if (!write) {
            rp.result = nameOfValue(option->buttonLook ? 1 : 0, kLookNames);
            return true;
        }
        option->buttonLook = namedValue(rq, kLookNames, false) == 1;
        option->update();
        return true;
    }
    return false;
}

bool scrollBarProperty(PropContext& c, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    auto* bar = qobject_cast<QScrollBar*>(o.widget.data());
    if (!bar) return false;
    const Text& n = rq.name;
    // The five names map to Qt's page step, single step, maximum, minimum and value; two of them
    // accept a second spelling.
    enum { Page, Arrow, Max, Min, Value } which;
    if (n == u"最大幅")
        which = Page;
    else if (n == u"最小幅")
        which = Arrow;
    else if (n == u"最大値" || n == u"最高値")
        which = Max;
    else if (n == u"最小値" || n == u"最低値")
        which = Min;
    else if (n == u"数字")
        which = Value;
    else
        return false;
    if (d == kRead) {
        const int v = which == Page    ? bar->pageStep()
                      : which == Arrow ? bar->singleStep()
                      : which == Max   ? bar->maximum()
                      : which == Min   ? bar->minimum()
                                       : bar->value();
        rp.result = formatNumber(v);
        return true;
    }
    // Scroll bars count in 16 bits.
    if (!(rq.number >= -32768 && rq.number <= 32767)) {
        // An out-of-range write raises an error and leaves the bar unchanged, e.g. 40000 is
        // refused while -32768 is accepted.
        c.in.raiseError(11, kIconError);
        return true;
    }
    const int v = toInt(rq.number);
    switch (which) {
    case Page:
        bar->setPageStep(v);
        break;
    case Arrow:
        bar->setSingleStep(v);
        break;
    case Max:
        // Qt keeps the minimum at or below the maximum, so a maximum below the current minimum
        // lowers the minimum too, and likewise for setMinimum.
        bar->setMaximum(v);
        break;
    case Min:
        bar->setMinimum(v);
        break;
    case Value:
        bar->setValue(v); // kept within the range
        break;
    }
    return true;
}

} // namespace tavomi::ui
