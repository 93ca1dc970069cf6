// libFuzzer entry: patterns compiled and matched. The first byte picks letter case, the rest
// is a pattern and a subject separated by a zero byte. No crash, and no hang: the engine's
// match and depth limits bound every search.

#include "core/regex.h"
#include "core/text.h"

#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const bool ignoreCase = data[0] & 1;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    size_t zero = rest.find('\0');
    const tavomi::Text pattern = tavomi::fromUtf8(rest.substr(0, zero));
    const tavomi::Text subject =
        zero == std::string_view::npos ? tavomi::Text() : tavomi::fromUtf8(rest.substr(zero + 1));

    tavomi::Regex re(pattern, ignoreCase, true);
    if (re.ok()) {
        std::vector<tavomi::Regex::Match> matches;
        re.matchAll(subject, true, matches);
        tavomi::Text replaced;
        re.replace(subject, u"[$1$&$`$']", true, replaced);
        re.groupCount();
    } else {
        re.errorMessage();
    }
    tavomi::wildcardMatch(subject, pattern);
    return 0;
}
