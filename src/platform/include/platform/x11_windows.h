// Other programs' top-level windows on an X11 desktop whose window manager follows EWMH.
#pragma once

#include "platform/processes.h"

#include <memory>

namespace tavomi {

// Windows of the X server that DISPLAY names at the time of this call; a later change of
// DISPLAY does not move the object. The order is the window manager's client list, else its
// stacking list, else the root window's children. An empty title never matches in activate()
// or closeByTitle(). nullptr when DISPLAY is unset or empty or no X server answers there.
std::unique_ptr<DesktopWindows> makeX11DesktopWindows();

} // namespace tavomi
