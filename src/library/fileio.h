// Reading and writing whole files for the built-in families. Both "\" and "/" separate
// folders; only regular files are read or replaced (a FIFO or a device would hang, or be
// swapped for a plain file).
#pragma once

#include "core/text.h"

#include <string>

namespace tavomi {

enum class FileStatus {
    Ok,
    NotFound, // reading: no such file, or a name that cannot name one
    BadName,  // writing: the folder is missing or refused, or the name names no file
    Fault,    // anything else; the description says what
};

// The path as the system reads it: "\" becomes "/".
std::string systemPath(const Text& path);

// True when the path names an existing regular file.
bool isRegularFile(const Text& path);

// Reads a whole regular file. Files above kMaxReadBytes are refused as a fault rather than
// exhausting memory (a text takes two bytes a character, and a few copies of it).
inline constexpr size_t kMaxReadBytes = size_t{256} << 20;
FileStatus readRegularFile(const Text& path, std::string& bytes, Text& description);

// Replaces the file atomically: a temporary file in the same folder, then a rename, so a
// failed write never loses the old file. A symbolic link is followed, and its target is
// replaced. `description` tells what failed.
FileStatus writeFileAtomically(const Text& path, const std::string& bytes, Text& description);
// Same, for callers that only need to know whether it worked.
bool writeFileAtomically(const Text& path, const std::string& bytes);

// The absolute path as the system resolves it: every existing link, "." and ".." taken in turn
// the way the kernel takes them (a relative path starts at the current folder). The part that
// does not exist yet is appended with its "." and ".." applied. `followLast` says whether a
// final link is followed (a write does; a removal or a rename acts on the link itself).
std::string resolvedPath(const std::string& path, bool followLast);

// True when `path` names the folder `folder` or something inside it, compared by device and
// inode of the folders on the way (so links, "..", bind mounts and other spellings of the
// same folder are caught), and by resolved text where the folder does not exist. Each
// `...Last` flag says whether that path's own final link is followed.
bool liesWithin(const std::string& path, bool pathFollowLast, const std::string& folder,
                bool folderFollowLast);

// Appends to a regular file, creating it when missing. A failed append cuts the file back to
// its old length, so it is never left half-written.
FileStatus appendToFile(const Text& path, const std::string& bytes, Text& description);

} // namespace tavomi
