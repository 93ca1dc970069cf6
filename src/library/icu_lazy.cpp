#include "library/icu_lazy.h"

#include <dlfcn.h>
#include <memory>
#include <unicode/ucol.h>
#include <unicode/uvernum.h>

// ICU's headers rename every entry point with its version (ucol_open is ucol_open_72); spelling a
// name through the macros gives the symbol this build's headers expect.
#define TAVOMI_ICU_TEXT2(x) #x
#define TAVOMI_ICU_TEXT(x) TAVOMI_ICU_TEXT2(x)

namespace tavomi {

namespace {

struct Icu {
    decltype(&u_foldCase) foldCase = nullptr;
    decltype(&ucol_open) open = nullptr;
    decltype(&ucol_close) close = nullptr;
    decltype(&ucol_setStrength) setStrength = nullptr;
    decltype(&ucol_getSortKey) sortKey = nullptr;
};

template <class F> bool bind(void* lib, F& f, const char* name) {
    f = reinterpret_cast<F>(::dlsym(lib, name));
    return f != nullptr;
}

// Opened once per process, like any shared library the process maps; nullptr when it cannot be.
const Icu* icu() {
    static const Icu* const loaded = []() -> const Icu* {
        static Icu f;
        void* lib = ::dlopen("libicui18n.so." TAVOMI_ICU_TEXT(U_ICU_VERSION_MAJOR_NUM),
                             RTLD_NOW | RTLD_LOCAL);
        if (!lib) return nullptr;
        const bool all = bind(lib, f.foldCase, TAVOMI_ICU_TEXT(u_foldCase)) &&
                         bind(lib, f.open, TAVOMI_ICU_TEXT(ucol_open)) &&
                         bind(lib, f.close, TAVOMI_ICU_TEXT(ucol_close)) &&
                         bind(lib, f.setStrength, TAVOMI_ICU_TEXT(ucol_setStrength)) &&
                         bind(lib, f.sortKey, TAVOMI_ICU_TEXT(ucol_getSortKey));
        return all ? &f : nullptr;
    }();
    return loaded;
}

} // namespace

char16_t icuFoldCase(char16_t c) {
    if (c < 0x80) return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 0x20) : c;
    const Icu* f = icu();
    if (!f) return c;
    const UChar32 folded = f->foldCase(c, U_FOLD_CASE_DEFAULT);
    return folded <= 0xFFFF ? static_cast<char16_t>(folded) : c;
}

bool icuCollationKeys(const std::vector<Text>& texts, std::vector<std::string>& keys) {
    const Icu* f = icu();
    if (!f) return false;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UCollator, decltype(f->close)> coll(f->open("ja", &status), f->close);
    if (U_FAILURE(status) || !coll) return false;
    f->setStrength(coll.get(), UCOL_SECONDARY);
    keys.clear();
    keys.reserve(texts.size());
    std::vector<uint8_t> buf(256);
    for (const Text& t : texts) {
        const auto length = static_cast<int32_t>(t.size());
        int32_t n =
            f->sortKey(coll.get(), t.data(), length, buf.data(), static_cast<int32_t>(buf.size()));
        if (n > static_cast<int32_t>(buf.size())) {
            buf.resize(static_cast<size_t>(n));
            n = f->sortKey(coll.get(), t.data(), length, buf.data(), n);
        }
        // The key ends with a zero byte, which adds nothing to the comparison.
        const size_t len = n > 0 ? static_cast<size_t>(n) - 1 : 0;
        keys.emplace_back(reinterpret_cast<const char*>(buf.data()), len);
    }
    return true;
}

} // namespace tavomi
