// Keys pressed at the desktop through the XTEST extension: the server takes them as if they
// came from the keyboard, so they reach whatever window has the input focus. A character that
// no key of the keyboard map types is put on an unused key code for as long as it is pressed.
#include "platform/send_keys.h"
#include "x11_support.h"

#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tavomi {
namespace {

using x11::fetch;
using x11::SigpipeBlock;

using Keysym = uint32_t;

struct VkKeysym {
    int vk;
    Keysym sym;
};

// Virtual key codes that have a key of their own on an X keyboard. Letters, digits and F keys
// are ranges (below).
const VkKeysym kVkKeysyms[] = {
    {8, 0xff08},
    {9, 0xff09},
    {12, 0xff0b},
    {13, 0xff0d},
    {16, 0xffe1},
    {17, 0xffe3},
    {18, 0xffe9},
    {19, 0xff13},
    {20, 0xffe5},
    {27, 0xff1b},
    {32, 0x0020},
    {33, 0xff55},
    {34, 0xff56},
    {35, 0xff57},
    {36, 0xff50},
    {37, 0xff51},
    {38, 0xff52},
    {39, 0xff53},
    {40, 0xff54},
    {41, 0xff60},
    {43, 0xff62},
    {44, 0xff61},
    {45, 0xff63},
    {46, 0xffff},
    {47, 0xff6a},
    {91, 0xffeb},
    {92, 0xffec},
    {93, 0xff67},
    {106, 0xffaa},
    {107, 0xffab},
    {108, 0xffac},
    {109, 0xffad},
    {110, 0xffae},
    {111, 0xffaf},
    {144, 0xff7f},
    {145, 0xff14},
    // Punctuation keys as a US keyboard has them.
    {186, 0x003b},
    {187, 0x003d},
    {188, 0x002c},
    {189, 0x002d},
    {190, 0x002e},
    {191, 0x002f},
    {192, 0x0060},
    {219, 0x005b},
    {220, 0x005c},
    {221, 0x005d},
    {222, 0x0027},
};

Keysym keysymOfVk(int vk) {
    if (vk >= 'A' && vk <= 'Z') return static_cast<Keysym>(vk - 'A' + 'a');
    if (vk >= '0' && vk <= '9') return static_cast<Keysym>(vk);
    if (vk >= 96 && vk <= 105) return 0xffb0 + static_cast<Keysym>(vk - 96);   // keypad digits
    if (vk >= 112 && vk <= 135) return 0xffbe + static_cast<Keysym>(vk - 112); // F1-F24
    for (const VkKeysym& k : kVkKeysyms)
        if (k.vk == vk) return k.sym;
    return 0;
}

// Latin-1 characters are their own keysyms; every other character has the Unicode form.
Keysym keysymOfCharacter(char32_t c) {
    if ((c >= 0x20 && c <= 0x7e) || (c >= 0xa0 && c <= 0xff)) return c;
    if (c < 0x100 || c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff)) return 0;
    return 0x01000000 | c;
}

// The keys that hold each modifier, in the order they are pressed; the first the map has is
// used.
struct ModifierKeys {
    int bit;
    Keysym syms[3];
};
constexpr ModifierKeys kModifierKeys[] = {
    {kSendControl, {0xffe3, 0xffe4, 0}},  // Control_L, Control_R
    {kSendAlt, {0xffe9, 0xffea, 0xffe7}}, // Alt_L, Alt_R, Meta_L
    {kSendShift, {0xffe1, 0xffe2, 0}},    // Shift_L, Shift_R
};

constexpr int kMaxFocusDepth = 64;

// How long a client may take to read a key before the key code it came on is mapped back.
constexpr auto kMappingGrace = std::chrono::milliseconds(100);

class XTestKeySender final : public KeySender {
  public:
    explicit XTestKeySender(std::string display) : display_(std::move(display)) {}
    ~XTestKeySender() override {
        if (c_) xcb_disconnect(c_);
    }
    XTestKeySender(const XTestKeySender&) = delete;
    XTestKeySender& operator=(const XTestKeySender&) = delete;

    bool open() {
        std::lock_guard lock(mutex_);
        SigpipeBlock guard;
        return connect();
    }

    bool send(const std::vector<KeyStroke>& keys) override {
        std::lock_guard lock(mutex_);
        SigpipeBlock guard;
        if ((!c_ || xcb_connection_has_error(c_)) && !connect()) return false;
        // The map is read anew for every text: the user may have switched layouts since.
        if (!readMapping()) return false;
        bool sent = true;
        for (const KeyStroke& k : keys) sent = press(k) && sent;
        releaseSpares();
        sync();
        return sent && !xcb_connection_has_error(c_);
    }

    std::vector<unsigned long long> focusPath() override {
        std::lock_guard lock(mutex_);
        SigpipeBlock guard;
        std::vector<unsigned long long> path;
        if ((!c_ || xcb_connection_has_error(c_)) && !connect()) return path;
        auto focus = fetch(c_, xcb_get_input_focus_reply, xcb_get_input_focus(c_));
        if (!focus) return path;
        xcb_window_t w = focus->focus;
        // Windows nest only so deep; a bound keeps a misbehaving server from looping us.
        for (int depth = 0;
             depth < kMaxFocusDepth && w != XCB_NONE && w != XCB_INPUT_FOCUS_POINTER_ROOT;
             ++depth) {
            auto tree = fetch(c_, xcb_query_tree_reply, xcb_query_tree(c_, w));
            if (!tree || w == tree->root) break;
            path.push_back(w);
            w = tree->parent;
        }
        return path;
    }

  private:
    struct Place {
        uint8_t code = 0;
        bool shifted = false;
    };

    bool connect() {
        if (c_) xcb_disconnect(c_);
        c_ = xcb_connect(display_.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) return false;
        const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c_, &xcb_test_id);
        if (!ext || !ext->present) return false;
        const xcb_setup_t* setup = xcb_get_setup(c_);
        minCode_ = setup->min_keycode;
        maxCode_ = setup->max_keycode;
        return maxCode_ >= minCode_;
    }

    bool readMapping() {
        const auto count = static_cast<uint8_t>(maxCode_ - minCode_ + 1);
        auto reply = fetch(c_, xcb_get_keyboard_mapping_reply,
                           xcb_get_keyboard_mapping(c_, minCode_, count));
        if (!reply || reply->keysyms_per_keycode == 0) return false;
        perCode_ = reply->keysyms_per_keycode;
        const int length = xcb_get_keyboard_mapping_keysyms_length(reply.get());
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(reply.get());
        const size_t usable = std::min<size_t>(length < 0 ? 0 : static_cast<size_t>(length),
                                               size_t{count} * perCode_);
        map_.assign(syms, syms + usable);
        spares_.clear();
        for (size_t code = 0; code * perCode_ + perCode_ <= map_.size(); ++code) {
            bool empty = true;
            for (size_t i = 0; i < perCode_; ++i) empty = empty && map_[code * perCode_ + i] == 0;
            if (empty) spares_.push_back(static_cast<uint8_t>(minCode_ + code));
        }
        lent_.clear();
        return true;
    }

    // Where the keyboard map has the keysym: plain first, else with Shift.
    bool find(Keysym sym, Place& place) const {
        for (size_t column = 0; column < 2 && column < perCode_; ++column)
            for (size_t code = 0; code * perCode_ + column < map_.size(); ++code)
                if (map_[code * perCode_ + column] == sym) {
                    place.code = static_cast<uint8_t>(minCode_ + code);
                    place.shifted = column == 1;
                    return true;
                }
        return false;
    }

    uint8_t modifierCode(const ModifierKeys& keys) const {
        Place p;
        for (Keysym s : keys.syms)
            if (s != 0 && find(s, p)) return p.code;
        return 0;
    }

    // An unused key code that types `sym` (lent for this text); 0 when the map has none free.
    uint8_t borrow(Keysym sym) {
        if (auto it = lent_.find(sym); it != lent_.end()) return it->second;
        if (spares_.empty()) return 0;
        if (lent_.size() == spares_.size()) {
            // Every spare is lent: the keys typed on them must be read before they change.
            sync();
            std::this_thread::sleep_for(kMappingGrace);
            lent_.clear();
        }
        const uint8_t code = spares_[lent_.size()];
        std::vector<xcb_keysym_t> row(perCode_, 0);
        row[0] = sym;
        if (perCode_ > 1) row[1] = sym;
        xcb_change_keyboard_mapping(c_, 1, code, static_cast<uint8_t>(perCode_), row.data());
        lent_[sym] = code;
        return code;
    }

    void releaseSpares() {
        if (lent_.empty()) return;
        sync();
        std::this_thread::sleep_for(kMappingGrace);
        std::vector<xcb_keysym_t> row(perCode_, 0);
        for (const auto& [sym, code] : lent_)
            xcb_change_keyboard_mapping(c_, 1, code, static_cast<uint8_t>(perCode_), row.data());
        lent_.clear();
    }

    void fake(uint8_t type, uint8_t code) {
        xcb_test_fake_input(c_, type, code, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    }

    bool press(const KeyStroke& k) {
        const Keysym sym = k.vk ? keysymOfVk(k.vk) : keysymOfCharacter(k.ch);
        if (sym == 0) return false;
        Place place;
        if (!find(sym, place)) {
            place.code = borrow(sym);
            if (place.code == 0) return false;
        }
        std::vector<uint8_t> held;
        const int mods = k.mods | (place.shifted ? kSendShift : 0);
        for (const ModifierKeys& m : kModifierKeys) {
            if (!(mods & m.bit)) continue;
            const uint8_t code = modifierCode(m);
            if (code != 0 && code != place.code) held.push_back(code);
        }
        for (uint8_t code : held) fake(XCB_KEY_PRESS, code);
        fake(XCB_KEY_PRESS, place.code);
        fake(XCB_KEY_RELEASE, place.code);
        for (auto it = held.rbegin(); it != held.rend(); ++it) fake(XCB_KEY_RELEASE, *it);
        xcb_flush(c_);
        return true;
    }

    // A round trip: the server has handled every request sent before.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    std::mutex mutex_;
    const std::string display_;
    xcb_connection_t* c_ = nullptr;
    uint8_t minCode_ = 0, maxCode_ = 0;
    size_t perCode_ = 0;
    std::vector<xcb_keysym_t> map_;
    std::vector<uint8_t> spares_;
    std::map<Keysym, uint8_t> lent_;
};

} // namespace

std::unique_ptr<KeySender> makeXTestKeySender() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    auto sender = std::make_unique<XTestKeySender>(display);
    if (!sender->open()) return nullptr;
    return sender;
}

uint32_t x11::keysymOfVk(int vk) {
    return tavomi::keysymOfVk(vk);
}

} // namespace tavomi
