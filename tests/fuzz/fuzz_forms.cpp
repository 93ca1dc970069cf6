// libFuzzer entry: the byte forms offered to programs. Base64 and byte lists read back what
// they write and take any text; the URL form can be undone (there is no URL reader, so the
// check here reads it); the scrambling of texts is its own inverse.

#include "core/text.h"
#include "library/encoding_forms.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using tavomi::Text;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "byte form property failed: %s\n", what);
    std::abort();
}

int hexValue(char16_t c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return -1;
}

// Reads the URL form back; false when it holds anything the writer never writes.
bool urlDecode(const Text& t, std::string& out) {
    for (size_t i = 0; i < t.size(); ++i) {
        char16_t c = t[i];
        if (c == u'+') {
            out.push_back(' ');
        } else if (c == u'%') {
            if (i + 2 >= t.size() || hexValue(t[i + 1]) < 0 || hexValue(t[i + 2]) < 0) return false;
            out.push_back(static_cast<char>(hexValue(t[i + 1]) * 16 + hexValue(t[i + 2])));
            i += 2;
        } else if (c < 0x80 && c != u' ') {
            out.push_back(static_cast<char>(c));
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const Text text = tavomi::fromUtf8(bytes);

    check(tavomi::base64Decode(tavomi::base64Encode(bytes)) == bytes, "base64 round trip");
    tavomi::base64Decode(text);

    std::string url;
    check(urlDecode(tavomi::urlEncode(bytes), url) && url == bytes, "url form round trip");

    std::string list;
    check(tavomi::parseByteList(tavomi::formatByteList(bytes), list) && list == bytes,
          "byte list round trip");
    tavomi::parseByteList(text, list);

    unsigned key = size >= 2 ? data[0] << 8 | data[1] : 0;
    Text once, twice;
    if (tavomi::scrambleText(text, key, once)) {
        check(tavomi::scrambleText(once, key, twice), "scrambled text scrambles again");
        check(twice == text, "scrambling twice gives the text back");
    }
    return 0;
}
