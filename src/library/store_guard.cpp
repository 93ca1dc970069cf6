/*
 * Answers whether a file command's path would reach the settings store folder, and through
 * refusedForStore turns a yes into error 99 that names the statement being run. The test first
 * asks liesWithin whether the path lies within the store. For a write it adds a hard-link check on
 * the resolved paths. For other access it asks whether the path encloses the store.
 */
#include "library/store_guard.h"

#include "library/fileio.h"
#include "platform/settings_store.h"

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace tavomi {

namespace {

// True when the regular file at `path` is one of the store's files under another name.
bool hardLinkIntoStore(const std::string& path, const std::string& storeFolder) {
    struct stat sb {};
    // A regular file with fewer than two links has no other name, so the scan of the store folder
    // is skipped.
    if (::stat(path.c_str(), &sb) != 0 || !S_ISREG(sb.st_mode) || sb.st_nlink < 2) return false;
    DIR* dir = ::opendir(storeFolder.c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent* e = ::readdir(dir)) {
        struct stat eb {};
        std::string entry = storeFolder + "/" + e->d_name;
        // lstat compares each store entry as itself rather than its link target, and a match needs
        // both device and inode to agree.
        if (::lstat(entry.c_str(), &eb) == 0 && eb.st_dev == sb.st_dev && eb.st_ino == sb.st_ino) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace

bool reachesSettingsStore(const std::string& path, StoreAccess access,
                          const std::string& storeFolder) {
    if (liesWithin(path, false, storeFolder, true)) return true;
    if (access == StoreAccess::Write)
        return liesWithin(path, true, storeFolder, true) ||
               hardLinkIntoStore(resolvedPath(path, true), resolvedPath(storeFolder, true));
    return liesWithin(storeFolder, true, path, false);
}

bool refusedForStore(Interp& in, const std::string& path, StoreAccess access) {
    if (!reachesSettingsStore(path, access, SettingsStore::defaultFolder())) return false;
    Text statement = in.currentStatementPtr ? in.currentStatementPtr->text : Text();
    // Marker characters are stripped from the statement text before it is shown with the error.
    statement.erase(std::remove(statement.begin(), statement.end(), kMarker), statement.end());
    in.raiseError(99, kIconError, statement);
    return true;
}

} // namespace tavomi
