// Which keys are down right now, as the keyboard's server knows it.
#pragma once

#include <memory>

namespace tavomi {

class KeyboardState {
  public:
    virtual ~KeyboardState() = default;
    // Whether the key with this virtual key code (the classic PC numbering: 65 A, 16 Shift,
    // 17 Control, 18 Alt) is held; false when the server cannot tell.
    virtual bool isDown(int vk) = 0;
};

// The key map of the X server that DISPLAY names; nullptr when DISPLAY is unset or no server
// answers.
std::unique_ptr<KeyboardState> makeX11KeyboardState();

} // namespace tavomi
