// The values of check boxes and option buttons, and how they look.
#include "ui/controls.h"
#include "ui/properties.h"

namespace tavomi::ui {

namespace {

constexpr TextView kCheckNames[] = {u"なし", u"チェック", u"不定"};
constexpr TextView kLookNames[] = {u"標準", u"ボタン"};

int toInt(double v) {
    int n = 0;
    return toInt32Banker(v, n) ? n : 0;
}

} // namespace

bool checkProperty(PropContext&, Direction d, UiObject& o, PropRequest& rq, PropReply& rp) {
    auto* box = qobject_cast<CheckBox*>(o.widget.data());
    if (!box) return false;
    const Text& n = rq.name;
    const bool write = d == kWrite;
    if (n == u"チェック") {
        if (!write) {
            const Qt::CheckState s = box->checkState();
            rp.result = s == Qt::Checked ? u"1" : s == Qt::PartiallyChecked ? u"2" : u"0";
            return true;
        }
        const int v = namedValue(rq, kCheckNames, false);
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

} // namespace tavomi::ui
