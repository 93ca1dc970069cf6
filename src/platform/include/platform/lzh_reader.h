// Our own lzh reader: headers of levels 0-2 and the -lh0-, -lh5-, -lh6-, -lh7- methods.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tavomi {

struct LzhItem {
    std::string name; // raw CP932 bytes; "/" where the archive used 0xFF, "\" kept as it was
    std::string method;
    bool folder = false;
    int64_t mtime = 0;
    unsigned mode = 0;
    uint16_t crc = 0;
    uint32_t originalSize = 0;
    size_t dataOffset = 0, packedSize = 0;
};

// The entries of an archive held in memory; false with a description for anything malformed.
// Every offset and size is checked against the bytes given.
bool readLzhHeaders(std::string_view archive, std::vector<LzhItem>& items, std::string& error);
// An entry's bytes, checked against its CRC.
bool lzhItemData(std::string_view archive, const LzhItem& item, std::string& out,
                 std::string& error);
// Decodes one method's data to `original` bytes; false for damaged data.
bool lzhDecode(const std::string& method, std::string_view packed, size_t original,
               std::string& out);

} // namespace tavomi
