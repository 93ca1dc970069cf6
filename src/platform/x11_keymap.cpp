// The keys held on an X display: QueryKeymap tells which key codes are down, the keyboard
// mapping which keysyms those codes carry.
#include "platform/keyboard.h"
#include "x11_support.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace tavomi {
namespace {

using x11::fetch;
using x11::SigpipeBlock;

class X11KeyboardState final : public KeyboardState {
  public:
    ~X11KeyboardState() override {
        if (c_) xcb_disconnect(c_);
    }

    bool connect(const char* display) {
        c_ = xcb_connect(display, nullptr);
        return !xcb_connection_has_error(c_);
    }

    bool isDown(int vk) override {
        SigpipeBlock guard;
        if (!c_ || xcb_connection_has_error(c_)) return false;
        const std::vector<uint32_t> wanted = keysymsOf(vk);
        if (wanted.empty()) return false;
        const xcb_setup_t* setup = xcb_get_setup(c_);
        const uint8_t first = setup->min_keycode, last = setup->max_keycode;
        if (last < first) return false;
        const auto count = static_cast<uint8_t>(last - first + 1);
        // The map is read each time: the user may switch layouts between two questions.
        auto map =
            fetch(c_, xcb_get_keyboard_mapping_reply, xcb_get_keyboard_mapping(c_, first, count));
        auto keys = fetch(c_, xcb_query_keymap_reply, xcb_query_keymap(c_));
        if (!map || !keys || map->keysyms_per_keycode == 0) return false;
        const size_t per = map->keysyms_per_keycode;
        const int length = xcb_get_keyboard_mapping_keysyms_length(map.get());
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map.get());
        const size_t usable =
            std::min<size_t>(length < 0 ? 0 : size_t(length), size_t{count} * per);
        for (size_t i = 0; i + per <= usable; i += per) {
            const size_t code = first + i / per;
            if (code >= 256 || !(keys->keys[code / 8] & (1u << (code % 8)))) continue;
            for (size_t j = 0; j < per; ++j)
                if (std::find(wanted.begin(), wanted.end(), syms[i + j]) != wanted.end())
                    return true;
        }
        return false;
    }

  private:
    // Every keysym whose key counts as the virtual key: both sides of a modifier, both cases
    // of a letter.
    static std::vector<uint32_t> keysymsOf(int vk) {
        switch (vk) {
        case 16:
            return {0xffe1, 0xffe2}; // Shift_L, Shift_R
        case 17:
            return {0xffe3, 0xffe4}; // Control_L, Control_R
        case 18:
            return {0xffe9, 0xffea, 0xffe7}; // Alt_L, Alt_R, Meta_L
        default:
            break;
        }
        const uint32_t sym = x11::keysymOfVk(vk);
        if (!sym) return {};
        if (sym >= 'a' && sym <= 'z') return {sym, sym - 'a' + 'A'};
        return {sym};
    }

    xcb_connection_t* c_ = nullptr;
};

} // namespace

std::unique_ptr<KeyboardState> makeX11KeyboardState() {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return nullptr;
    SigpipeBlock guard;
    auto state = std::make_unique<X11KeyboardState>();
    if (!state->connect(display)) return nullptr;
    return state;
}

} // namespace tavomi
