/*
 * Decides from environment variables whether a graphical display exists and whether other programs
 * can be reached through it.
 */
#include "platform/display.h"

#include <cstdlib>
#include <initializer_list>
#include <string_view>

namespace tavomi {

bool displayAvailable() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0') return true;
    }
    return false;
}

bool otherProgramsReachable() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    // Qt's offscreen platform counts as unreachable even when a display is set.
    return displayAvailable() && !(platform && std::string_view(platform).starts_with("offscreen"));
}

} // namespace tavomi
