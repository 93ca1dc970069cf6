// libFuzzer entry: the picture loader. The first byte picks the extension the bytes are saved
// under (png, bmp, ico with and without a size word, gif, jpg, dll, exe); whatever they hold,
// loading ends without fault, a failure comes with no picture, and a picture never exceeds the side
// limit.

#include "core/text.h"
#include "ui/pictures.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "picture property failed: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const char* const kinds[] = {"png", "bmp", "ico", "ico", "ico",
                                        "gif", "jpg", "dll", "exe"};
    static const char16_t* const words[] = {u"", u"", u"",      u",0,大", u",0,小",
                                            u"", u"", u",1,小", u""};
    const size_t k = data[0] % 9;
    const char* tmp = std::getenv("TMPDIR");
    const std::string file = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/fuzz_pictures." +
                             std::to_string(::getpid()) + "." + kinds[k];
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    tavomi::Text spec(file.begin(), file.end());
    spec += words[k];
    const tavomi::ui::LoadResult r = tavomi::ui::readPicture(tavomi::ui::parsePictureSpec(spec));
    check(r.failure == tavomi::ui::LoadFailure::None || r.image.isNull(), "failure with a picture");
    check(r.image.width() <= tavomi::ui::kMaxPictureSide &&
              r.image.height() <= tavomi::ui::kMaxPictureSide,
          "picture over the side limit");
    ::unlink(file.c_str());
    return 0;
}
