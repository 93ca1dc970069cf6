// libFuzzer entry: lzh archives, read from outside, and our -lh5- coder. The first byte picks:
// a round trip (our coder's output decodes to its input), or the reader on any bytes (headers,
// every method's decoder, names), which must stay inside the bytes it is given.

#include "platform/archive.h"
#include "platform/lzh_reader.h"
#include "platform/lzh_writer.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "lzh property failed: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    switch (data[0] % 3) {
    case 0: {
        std::string packed = tavomi::lh5Compress(bytes), back;
        check(tavomi::lzhDecode("-lh5-", packed, bytes.size(), back), "our data decodes");
        check(back == bytes, "round trip");
        std::string archive = tavomi::lzhArchiveBytes({{"a/表.txt", false, 0, 0644, bytes}}), error;
        std::vector<tavomi::LzhItem> items;
        check(tavomi::readLzhHeaders(archive, items, error) && items.size() == 1, "headers");
        check(tavomi::lzhItemData(archive, items[0], back, error) && back == bytes, "entry");
        break;
    }
    case 1: {
        std::vector<tavomi::LzhItem> items;
        std::string error, out;
        if (tavomi::readLzhHeaders(bytes, items, error))
            for (const tavomi::LzhItem& it : items) {
                // A stated size is not trusted for memory: the data bounds what may come out.
                if (it.originalSize > 64 * (it.packedSize + 64)) continue;
                tavomi::lzhItemData(bytes, it, out, error);
            }
        for (const char* m : {"-lh5-", "-lh6-", "-lh7-"}) tavomi::lzhDecode(m, bytes, 4096, out);
        break;
    }
    default: {
        std::string name = tavomi::decodeEntryName(bytes, data[0] & 4, data[0] & 8);
        std::vector<std::string> parts;
        if (tavomi::splitEntryName(name, parts))
            for (const std::string& p : parts)
                check(!p.empty() && p != "." && p != ".." && p.find('/') == std::string::npos &&
                          p.find('\\') == std::string::npos,
                      "a part of a name never climbs or separates");
        break;
    }
    }
    return 0;
}
