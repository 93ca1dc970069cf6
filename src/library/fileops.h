// File and folder operations: what other families and tests reach of them.
#pragma once

#include "core/interp.h"
#include "platform/trash.h"

#include <memory>

namespace tavomi {

// Kept per running program in Interp::familyState<FileOpsState>().
struct FileOpsState {
    Text progressProcedure; // the 処理状況 setting; empty: no progress reports
    bool abort = false;     // set by stopping a transfer; long loops end when it is set
    // The trash deletions go to; null means the user's freedesktop trash (made on first use).
    Trash* trash = nullptr;
    std::unique_ptr<Trash> ownTrash;
};

// The path of `path` relative to the folder `base`, cut back to whole folders.
Text relativePath(const Text& base, const Text& path);

// Writes a shortcut as desktop-entry text: to a temporary file in the shortcut's folder first,
// then renamed, so nothing else is overwritten on the way. False with a description on failure.
bool writeShortcut(const Text& file, const Text& target, const Text& arguments,
                   const Text& workFolder, const Text& icon, Text& description);
// The target a shortcut file names; empty when it names none.
Text readShortcutTarget(const Text& file);

// コピー with a destination (に or へ): files and folders are copied. Without one the sentence
// is the clipboard form, which the window family serves; this does nothing then.
void copyFilesCommand(Interp& in, Statement& st);

} // namespace tavomi
