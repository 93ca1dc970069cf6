// Keys a program sends as if they were typed: the notation programs write them in, and the
// service that presses them at another program's window.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

namespace tavomi {

// Modifier bits of a sent key, numbered as scripts see the shift state.
inline constexpr int kSendShift = 1;
inline constexpr int kSendControl = 2;
inline constexpr int kSendAlt = 4;

// One key pressed and released while `mods` are held: a key by its virtual key code (the
// classic PC numbering scripts see as key codes: 13 Enter, 65 A, 112 F1, ...), or, with `vk`
// 0, the key that types the character `ch`.
struct KeyStroke {
    int vk = 0;
    char32_t ch = 0;
    int mods = 0;
    bool operator==(const KeyStroke&) const = default;
};

// Bounds of one text: a count in braces, and the keys all counts together may give.
inline constexpr int kMaxKeyRepeat = 10000;
inline constexpr size_t kMaxSentKeys = 100000;

// Reads the send-keys notation into `keys`:
//  - a character types itself; "~" is Enter; a line break (CR LF, CR or LF) is one Enter and
//    a tab character is Tab;
//  - "+", "^" and "%" hold Shift, Control and Alt for the next key, or for every key of a
//    group in round brackets ("+(ab)");
//  - braces name a key ({ENTER}, {TAB}, {F5}, {PGDN}, ...; letter case does not matter) or
//    stand for one character, also one the notation uses itself ({+}, {~}, {{}, {}}); a
//    count after a blank repeats the key ({LEFT 3}, {x 10}).
// False, with nothing in `keys`, when the text is malformed (an unknown name, an unclosed
// brace or bracket, a stray ")", a modifier with no key after it, a count out of bounds,
// groups nested more than 32 deep).
bool parseSendKeys(std::u16string_view text, std::vector<KeyStroke>& keys);

// Presses keys at whatever window has the keyboard focus on the desktop.
class KeySender {
  public:
    virtual ~KeySender() = default;
    // Presses and releases each key in order; false when they could not be sent.
    virtual bool send(const std::vector<KeyStroke>& keys) = 0;
    // The window that has the keyboard focus and its ancestors below the root, innermost
    // first; empty when no window has it (keys then go to whichever is under the pointer).
    virtual std::vector<unsigned long long> focusPath() { return {}; }
};

// Keys through the XTEST extension of the X server that DISPLAY names; nullptr when DISPLAY is
// unset, no server answers or the server lacks the extension.
std::unique_ptr<KeySender> makeXTestKeySender();

} // namespace tavomi
