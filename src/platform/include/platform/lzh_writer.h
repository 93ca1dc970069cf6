// Writers of the archive formats libarchive cannot write: lzh (our own) and cab (libgcab).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavomi {

// One entry of an archive written whole: a file with its bytes, or a folder.
struct LzhEntry {
    std::string name; // UTF-8, "/" between folders; a folder's may end with "/"
    bool folder = false;
    int64_t mtime = 0;
    unsigned mode = 0644;
    std::string data;
};

// An lzh archive with level-2 headers: -lh5- (-lh0- where that does not shrink the data),
// CP932 names, folders in the directory extension. False with a description on failure.
bool writeLzhArchive(int fd, const std::vector<LzhEntry>& entries, std::string& error);
// The archive's bytes, for tests and the fuzz target.
std::string lzhArchiveBytes(const std::vector<LzhEntry>& entries);
// The -lh5- form of the data (an 8 KB window).
std::string lh5Compress(std::string_view data);

// A cab archive with MSZIP folders (libgcab).
bool writeCabArchive(int fd, const std::vector<LzhEntry>& entries, std::string& error);

} // namespace tavomi
