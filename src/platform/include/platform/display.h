// Whether a display can be reached: decides the presenter without starting the toolkit.
#pragma once

namespace tavomi {

// True when a display can be reached (DISPLAY or WAYLAND_DISPLAY set).
bool displayAvailable();
// True when other programs' windows can be reached: a display, and Qt not told to use its
// offscreen platform (whose windows are the runtime's alone).
bool otherProgramsReachable();

} // namespace tavomi
