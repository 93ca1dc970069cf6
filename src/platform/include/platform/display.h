// Whether a display can be reached: decides the presenter without starting the toolkit.
#pragma once

namespace tavomi {

// True when a display can be reached (DISPLAY or WAYLAND_DISPLAY set).
bool displayAvailable();

} // namespace tavomi
