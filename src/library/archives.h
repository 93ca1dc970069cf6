// Archives: what tests reach of the family.
#pragma once

#include "core/interp.h"
#include "platform/archive.h"

#include <memory>
#include <string>
#include <vector>

namespace tavomi {

// Kept per running program in Interp::familyState<ArchiveState>().
struct ArchiveState {
    ArchiveBackend* backend = nullptr; // null: libarchive, made on first use
    std::unique_ptr<ArchiveBackend> ownBackend;
};

// The entries one 圧縮 stores. `list` says the sources came as an array: then names are
// relative to the sources' common ancestor folder. A single absolute source is stored by its
// name (a folder ending with a separator by its contents); a relative one as written, relative
// to `base` (else the current folder); a climbing name under its last part. Folders bring
// their whole tree. False with `missing` set when a source does not exist.
bool planArchiveSources(const std::vector<std::string>& sources, const std::string& base, bool list,
                        std::vector<ArchiveSource>& out, std::string& missing);

} // namespace tavomi
