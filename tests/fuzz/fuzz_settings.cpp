// libFuzzer entry: the two settings formats. The first byte picks one.
// - The settings store's file: whatever it holds loads without fault, and after a change is
//   saved a fresh load shows the same keys and values (plus the change), and saving again
//   writes the same text.
// - Settings files ([section] and key=value lines): any text reads; writing an entry reads
//   back as written (blanks around it and matching quotes aside) and leaves the other
//   entries as they were; the file text of the lines reads back as the same lines.

#include "core/text.h"
#include "library/settings_file.h"
#include "platform/settings_store.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using tavomi::Text;
using tavomi::TextView;

void check(bool ok, const char* what) {
    if (ok) return;
    std::fprintf(stderr, "settings property failed: %s\n", what);
    std::abort();
}

const std::string& folder() {
    static const std::string f = [] {
        const char* tmp = std::getenv("TMPDIR");
        return std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/fuzz_settings." +
               std::to_string(::getpid());
    }();
    return f;
}

std::string readAll(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

constexpr const char16_t* kRoot = u"HKEY_CURRENT_USER";
constexpr const char16_t* kProbeKey = u"FuzzProbe\u0001";

// Every key below the root with its values, in enumeration order, walked without recursion.
std::vector<std::pair<Text, std::vector<std::pair<Text, tavomi::SettingsValue>>>>
dump(tavomi::SettingsStore& store) {
    std::vector<std::pair<Text, std::vector<std::pair<Text, tavomi::SettingsValue>>>> out;
    std::vector<Text> pending{Text()};
    while (!pending.empty()) {
        Text key = std::move(pending.back());
        pending.pop_back();
        if (key == kProbeKey) continue;
        auto names = store.valueNames(kRoot, key);
        auto subkeys = store.subkeys(kRoot, key);
        if (!names || !subkeys) continue; // a name holding "\" cannot be addressed
        std::vector<std::pair<Text, tavomi::SettingsValue>> values;
        for (const Text& n : *names) {
            auto v = store.read(kRoot, key, n);
            if (v) values.emplace_back(n, *v);
        }
        out.emplace_back(key, std::move(values));
        for (auto it = subkeys->rbegin(); it != subkeys->rend(); ++it)
            pending.push_back(key.empty() ? *it : key + u"\\" + *it);
    }
    return out;
}

void fuzzStore(std::string_view bytes) {
    const std::string& dir = folder();
    ::mkdir(dir.c_str(), 0700);
    std::string file;
    {
        tavomi::SettingsStore probe(dir);
        file = probe.fileOf(kRoot);
    }
    {
        std::ofstream f(file, std::ios::binary | std::ios::trunc);
        f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    tavomi::SettingsStore first(dir);
    auto before = dump(first);
    if (first.keyExists(kRoot, kProbeKey)) return;
    tavomi::SettingsValue probe = tavomi::SettingsValue::ofText(u"x");
    if (!first.write(kRoot, kProbeKey, u"v", probe)) return;
    const std::string saved = readAll(file);

    tavomi::SettingsStore second(dir);
    check(dump(second) == before, "keys and values after saving");
    auto v = second.read(kRoot, kProbeKey, u"v");
    check(v && *v == probe, "the saved change");
    check(second.write(kRoot, kProbeKey, u"v", probe), "second save");
    check(readAll(file) == saved, "saving again writes the same text");
}

// The input as: file text, then after a zero byte section, key and value separated by 0x01.
void fuzzSettingsFile(std::string_view bytes) {
    size_t zero = bytes.find('\0');
    const Text text = tavomi::fromUtf8(bytes.substr(0, zero));
    std::vector<Text> lines = tavomi::settingsFileLines(text);
    check(tavomi::settingsFileLines(tavomi::settingsFileText(lines)) == lines,
          "file text of the lines reads back");
    if (zero == std::string_view::npos) return;
    std::vector<Text> parts(1);
    for (char16_t c : tavomi::fromUtf8(bytes.substr(zero + 1))) {
        if (c == 1 && parts.size() < 3)
            parts.emplace_back();
        else
            parts.back().push_back(c);
    }
    parts.resize(3);
    const Text &section = parts[0], &key = parts[1], &value = parts[2];

    // Every other entry's value, as the lines have it before the change.
    std::vector<std::pair<std::pair<Text, Text>, std::pair<bool, Text>>> others;
    Text current;
    for (const Text& line : lines) {
        Text t = tavomi::trimBlanks(line);
        if (t.size() >= 2 && t[0] == u'[' && t.find(u']') != Text::npos) {
            current = tavomi::trimBlanks(TextView(t).substr(1, t.find(u']') - 1));
            continue;
        }
        size_t eq = t.find(u'=');
        if (eq == Text::npos) continue;
        Text k = tavomi::trimBlanks(TextView(t).substr(0, eq));
        if (tavomi::equalsFolded(current, tavomi::trimBlanks(section)) &&
            tavomi::equalsFolded(k, tavomi::trimBlanks(key)))
            continue;
        Text v;
        bool found = tavomi::readSettingsEntry(lines, current, k, v);
        others.push_back({{current, k}, {found, v}});
    }

    std::vector<Text> changed = lines;
    if (!tavomi::writeSettingsEntry(changed, section, key, value)) {
        check(changed == lines, "a refused write changes nothing");
        return;
    }
    changed = tavomi::settingsFileLines(tavomi::settingsFileText(changed));
    Text back, expected = tavomi::trimBlanks(value);
    if (expected.size() >= 2 && (expected.front() == u'"' || expected.front() == u'\'') &&
        expected.back() == expected.front())
        expected = expected.substr(1, expected.size() - 2);
    check(tavomi::readSettingsEntry(changed, section, key, back), "written entry is found");
    check(back == expected, "written entry reads back");
    for (const auto& [where, was] : others) {
        Text v;
        bool found = tavomi::readSettingsEntry(changed, where.first, where.second, v);
        check(found == was.first && v == (found ? was.second : Text()),
              "other entries stay as they were");
    }
    tavomi::removeSettingsEntry(changed, section, key);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 1)
        fuzzStore(rest);
    else
        fuzzSettingsFile(rest);
    return 0;
}
