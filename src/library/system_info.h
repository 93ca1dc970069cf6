// Readings of the system's own descriptions, kept apart from the family so that tests can feed
// them texts.
#pragma once

#include "core/text.h"

#include <string_view>

namespace tavomi {

struct KernelVersion {
    int major = 0, minor = 0, build = 0;
};

// The first three numbers of a kernel release ("6.8.0-45-generic" → 6, 8, 0); missing ones
// are 0, the build keeps its low 16 bits.
KernelVersion parseKernelRelease(std::string_view release);

// PRETTY_NAME of an os-release file, its quotes and escapes undone; empty when absent.
std::string osReleasePrettyName(std::string_view contents);

// The language's version number for a runtime version: "1.85." and major×10000+minor×100+patch.
Text runtimeVersionText(int major, int minor, int patch);

} // namespace tavomi
