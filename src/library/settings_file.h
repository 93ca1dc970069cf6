// Settings files (the "[section]" and "key=value" text files of 設定ファイル) as lines in
// memory: reading, writing and removing entries. Pure functions; the caller reads and writes
// the file. Section and key names compare without letter case and width.
#pragma once

#include "core/text.h"

#include <vector>

namespace tavomi {

// The lines of a file's text; CR LF, LF and CR all end a line.
std::vector<Text> settingsFileLines(TextView text);
// The file text of the lines: each ends with CR LF.
Text settingsFileText(const std::vector<Text>& lines);

// The value of the key in the section, blanks around it removed and matching quotes around it
// dropped; false when the section or key is missing.
bool readSettingsEntry(const std::vector<Text>& lines, const Text& section, const Text& key,
                       Text& value);
// Sets the key in the section (both trimmed), adding the section at the end or the key after
// the section's last entry when missing. False, with the lines unchanged, when the names or the
// value cannot be written without changing other entries (line breaks, "=" or a leading "["
// or ";" in the key, "]" in the section, an empty name).
bool writeSettingsEntry(std::vector<Text>& lines, const Text& section, const Text& key,
                        const Text& value);
// Removes the key, or the whole section when the key is empty; true when something changed.
bool removeSettingsEntry(std::vector<Text>& lines, const Text& section, const Text& key);

} // namespace tavomi
