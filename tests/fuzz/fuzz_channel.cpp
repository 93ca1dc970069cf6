// libFuzzer entry: the inter-program channel's file, which any program of the user can write.
// Parsing is bounded and exact: what parses writes back to the very bytes, and every message
// written parses back to its fields.

#include "platform/mailbox.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "channel file property failed: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string bytes(reinterpret_cast<const char*>(data), size);
    tavomi::ChannelMessage m;
    if (tavomi::parseChannelFile(bytes, m))
        check(tavomi::encodeChannelFile(m) == bytes, "a parsed file writes back the same");
    // The input cut in three as a message: written, it reads back.
    size_t a = size / 3, b = 2 * size / 3;
    tavomi::ChannelMessage w{"1-2.3", bytes.substr(0, a), bytes.substr(a, b - a)};
    std::string file = tavomi::encodeChannelFile(w);
    tavomi::ChannelMessage back;
    bool parsed = tavomi::parseChannelFile(file, back);
    check(parsed == (file.size() <= tavomi::kChannelFileMax), "a written file parses");
    if (parsed) check(back.name == w.name && back.text == w.text, "fields read back");
    tavomi::channelFileName(bytes);
    return 0;
}
