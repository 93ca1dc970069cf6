// The settings store's folder belongs to the registry commands alone: it holds the protection
// setting, so a file command that replaced, removed or moved it would lift the protection for
// the next run. Every file command asks here before it touches a path.
#pragma once

#include "core/interp.h"

#include <string>

namespace tavomi {

enum class StoreAccess {
    Write,  // the path is written or created (a final link is followed, as writes do)
    Remove, // the path is removed, moved or renamed (a final link is taken as itself)
};

// True when the access would reach the store folder `storeFolder`: the path is the folder or
// lies inside it (under any spelling: links, "..", a hard link of one of its files), or, for a
// removal, the path is a folder that holds it.
bool reachesSettingsStore(const std::string& path, StoreAccess access,
                          const std::string& storeFolder);

// The same against the user's store folder; a refused path reports error 99 with the
// protection message, whatever the protection setting, and returns true.
bool refusedForStore(Interp& in, const std::string& path, StoreAccess access);

} // namespace tavomi
