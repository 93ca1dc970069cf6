// Reading and writing whole files for the built-in families.
#pragma once

#include "core/text.h"

#include <string>

namespace tavomi {

// Replaces the file atomically: a temporary file in the same folder, then a rename, so a
// failed write never loses the old file. False when it could not be written.
bool writeFileAtomically(const Text& path, const std::string& bytes);

} // namespace tavomi
