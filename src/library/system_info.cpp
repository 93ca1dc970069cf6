// Built-in family: what the program can learn of the system and of the runtime itself.
#include "library/system_info.h"

#include "core/interp.h"
#include "library/common.h"
#include "library/families.h"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace tavomi {

// Reads up to three dot-separated digit runs from the start and stops at the first other
// character, so "5.15.0-91-generic" gives 5, 15, 0 and "6.1" leaves the third part 0. Each run
// stops growing once it reaches 1000000000. The third number keeps only its low 16 bits, so 70000
// becomes 4464.
KernelVersion parseKernelRelease(std::string_view release) {
    int numbers[3] = {0, 0, 0};
    size_t i = 0;
    for (int& n : numbers) {
        if (i >= release.size() || release[i] < '0' || release[i] > '9') break;
        long long v = 0;
        while (i < release.size() && release[i] >= '0' && release[i] <= '9') {
            // Bounded: a long run of digits must not overflow.
            if (v < 1000000000) v = v * 10 + (release[i] - '0');
            ++i;
        }
        n = static_cast<int>(std::min<long long>(v, 2147483647));
        if (i >= release.size() || release[i] != '.') break;
        ++i;
    }
    return {numbers[0], numbers[1], numbers[2] & 0xFFFF};
}

// Checks every line, drops a trailing CR, and uses only lines that begin with PRETTY_NAME=. A
// quoted value ends at its closing quote or at the line end. An unquoted value is taken as it
// stands. Empty contents or no match give an empty string.
std::string osReleasePrettyName(std::string_view contents) {
    std::string_view key = "PRETTY_NAME=";
    std::string found;
    size_t at = 0;
    // The <= lets an empty last piece after a final newline be checked; at then passes the size
    // and the loop ends.
    while (at <= contents.size()) {
        size_t end = contents.find('\n', at);
        if (end == std::string_view::npos) end = contents.size();
        std::string_view line = contents.substr(at, end - at);
        at = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, key.size()) != key) continue;
        std::string_view v = line.substr(key.size());
        std::string out;
        if (!v.empty() && (v[0] == '"' || v[0] == '\'')) {
            const char quote = v[0];
            for (size_t i = 1; i < v.size() && v[i] != quote; ++i) {
                // Inside double quotes a backslash takes the next character as it is.
                if (quote == '"' && v[i] == '\\' && i + 1 < v.size()) ++i;
                out += v[i];
            }
        } else {
            out = std::string(v);
        }
        found = out; // the last assignment wins, as in a shell
    }
    return found;
}

Text runtimeVersionText(int major, int minor, int patch) {
    // Packs the parts as major×10000+minor×100+patch after the fixed prefix, so 2, 3, 4 gives
    // 20304.
    return u"1.85." + formatNumber(double(major) * 10000 + double(minor) * 100 + double(patch));
}

namespace {

KernelVersion kernel() {
    struct utsname u {};
    // A failed uname gives a default KernelVersion.
    if (::uname(&u) != 0) return {};
    return parseKernelRelease(u.release);
}

std::string kernelRelease() {
    struct utsname u {};
    return ::uname(&u) == 0 ? std::string(u.release) : std::string();
}

Text majorMinor(const KernelVersion& k) {
    return formatNumber(k.major) + u"." + formatNumber(k.minor);
}

// Returns at most the first 64 KiB; an unopenable file gives an empty string, the same as an empty
// file.
std::string readSmallFile(const char* path) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return std::string();
    std::string out(64 * 1024, '\0');
    f.read(out.data(), static_cast<std::streamsize>(out.size()));
    out.resize(static_cast<size_t>(f.gcount()));
    return out;
}

Text fnSystemVersion(Interp&, const Text&) {
    return majorMinor(kernel());
}

Text fnBuildNumber(Interp&, const Text&) {
    return formatNumber(kernel().build);
}

// The family names of one other platform's versions; this one has none.
Text fnSystemKind(Interp&, const Text&) {
    return Text();
}

Text fnSystemDetails(Interp&, const Text&) {
    // The second path is tried when the first is missing, unreadable or empty.
    std::string contents = readSmallFile("/etc/os-release");
    if (contents.empty()) contents = readSmallFile("/usr/lib/os-release");
    // Three CRLF-separated lines: the distribution name, the full kernel release, and major.minor.
    return fromUtf8(osReleasePrettyName(contents)) + u"\r\n" + fromUtf8(kernelRelease()) + u"\r\n" +
           majorMinor(kernel());
}

Text fnEnvironment(Interp& in, const Text& args) {
    const std::string name = toUtf8(in.evaluate(args));
    // The name goes to getenv as a C string, so an embedded NUL would cut it, and no variable name
    // can hold '='. These names, like unset variables, give empty text.
    if (name.empty() || name.find('\0') != std::string::npos || name.find('=') != std::string::npos)
        return Text();
    const char* v = std::getenv(name.c_str());
    return v ? fromUtf8(v) : Text();
}

Text fnAdministrator(Interp&, const Text&) {
    // Only an effective user id of 0 counts as administrator.
    return ::geteuid() == 0 ? u"1" : u"0";
}

// Styled widgets are always on here.
Text fnThemed(Interp&, const Text&) {
    return u"1";
}

Text fnRuntimeVersion(Interp&, const Text&) {
    return runtimeVersionText(TAVOMI_VERSION_MAJOR, TAVOMI_VERSION_MINOR, TAVOMI_VERSION_PATCH);
}

// The form ファイル更新日 gives, so that the two compare.
Text fnRuntimeDate(Interp&, const Text&) {
    struct stat sb {};
    // Uses the modification time of the running executable; a failed stat gives empty text.
    if (::stat("/proc/self/exe", &sb) != 0) return Text();
    std::tm local{};
    std::time_t t = sb.st_mtime;
    localtime_r(&t, &local);
    char buf[64];
    // Month, day, minute and second are zero-padded, the hour is not.
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return fromUtf8(buf);
}

// The last field is 1 only for 環境変数, the one entry that evaluates its argument text.
constexpr FunctionBinding kFunctions[] = {
    {u"ウィンドウズのバージョン", fnSystemVersion, nullptr, 0},
    {u"ウィンドウズのビルド番号", fnBuildNumber, nullptr, 0},
    {u"ウィンドウズの種類", fnSystemKind, nullptr, 0},
    {u"ウィンドウズの詳細情報", fnSystemDetails, nullptr, 0},
    {u"環境変数", fnEnvironment, nullptr, 1},
    {u"管理者権限", fnAdministrator, nullptr, 0},
    {u"デスクトップテーマ有効", fnThemed, nullptr, 0},
    {u"Pelinkoのバージョン", fnRuntimeVersion, nullptr, 0},
    {u"Pelinkoの最終更新日", fnRuntimeDate, nullptr, 0},
};

} // namespace

void bindSystemInfoFamily(VocabularyBuilder& b) {
    b.bind(kFunctions);
}

} // namespace tavomi
