// Built-in family: 圧縮 and 解凍. The family decides formats, stored names and reports; the
// archive backend (platform/archive.h) reads and writes the files.
#include "library/archives.h"

#include "core/arrays.h"
#include "library/families.h"
#include "library/fileio.h"
#include "library/store_guard.h"
#include "library/table_text.h"
#include "platform/settings_store.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {

namespace {

// Limit on how many folder levels addTree descends below a source folder; entries deeper than 256
// levels are left out of the archive without an error.
constexpr int kMaxDepth = 256;

// The first call without a backend set makes one and keeps it in ownBackend, so the returned
// reference stays valid for the rest of the run.
ArchiveBackend& backendOf(Interp& in) {
    ArchiveState& s = in.familyState<ArchiveState>();
    if (!s.backend) {
        s.ownBackend = makeArchiveBackend();
        s.backend = s.ownBackend.get();
    }
    return *s.backend;
}

// Every backslash becomes a slash, so "a\b" is split by tidy, parentOf and lastPart as "a/b".
std::string slashes(std::string p) {
    std::replace(p.begin(), p.end(), '\\', '/');
    return p;
}

std::string currentFolder() {
    char buf[4096];
    // Falls back to "." when getcwd fails, for example for a folder path longer than the 4096-byte
    // buffer.
    return ::getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// The path with "." parts, doubled and final separators gone ("/" stays).
std::string tidy(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    // The appended "/" flushes the last part. Example: "./a//b/./" gives the parts a and b and the
    // result "a/b"; ".." parts are kept, and an empty path gives ".".
    for (char c : path + "/") {
        if (c == '/') {
            if (!part.empty() && part != ".") parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    std::string out = !path.empty() && path[0] == '/' ? "/" : "";
    for (size_t i = 0; i < parts.size(); ++i) out += (i ? "/" : "") + parts[i];
    return out.empty() ? "." : out;
}

std::string parentOf(const std::string& path) {
    // Examples: "a/b" gives "a", "/a" gives "/", and "a" gives ".".
    size_t s = path.rfind('/');
    if (s == std::string::npos) return ".";
    return s == 0 ? "/" : path.substr(0, s);
}

std::string lastPart(const std::string& path) {
    size_t s = path.rfind('/');
    return s == std::string::npos ? path : path.substr(s + 1);
}

bool climbs(const std::string& relative) {
    // Wrapping in slashes lets a ".." at the start or end match. "../x" becomes "/../x/" and
    // counts as climbing, while "a..b" does not.
    std::string p = "/" + relative + "/";
    return p.find("/../") != std::string::npos;
}

// The whole tree below a folder, sorted, links taken as themselves.
void addTree(const std::string& disk, const std::string& name, int depth,
             std::vector<ArchiveSource>& out) {
    if (depth > kMaxDepth) return;
    DIR* d = ::opendir(disk.c_str());
    if (!d) return;
    std::vector<std::string> names;
    // The names are collected and sorted before any entry is stored, so the stored order does not
    // depend on readdir's order.
    while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::string path = disk + "/" + n;
        struct stat sb {};
        // lstat records a symbolic link as itself rather than following it; an entry that cannot
        // be read is skipped.
        if (::lstat(path.c_str(), &sb) != 0) continue;
        std::string stored = name.empty() ? n : name + "/" + n;
        if (S_ISDIR(sb.st_mode)) {
            // A folder is stored with a trailing "/" before its own contents.
            out.push_back({path, stored + "/"});
            addTree(path, stored, depth + 1, out);
        } else {
            out.push_back({path, stored});
        }
    }
}

// One source: its disk path and the name it is stored under; a folder brings its tree, or
// only its contents when `contents`.
void addSource(const std::string& disk, const std::string& name, bool contents,
               std::vector<ArchiveSource>& out) {
    struct stat sb {};
    if (::lstat(disk.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode)) {
        // With `contents` the folder itself is not stored, and the empty name makes its entries
        // "x" rather than "name/x".
        if (!contents) out.push_back({disk, name + "/"});
        addTree(disk, contents ? std::string() : name, 0, out);
    } else {
        out.push_back({disk, name});
    }
}

// The folder both paths lie in, compared part by part.
std::string commonAncestor(const std::string& a, const std::string& b) {
    size_t common = 0;
    // `common` keeps the last position where both paths end a part. Example: "/home/u/x" and
    // "/home/u/y" give "/home/u". "/a" and "/ab" give "/", not "/a", because the second path has
    // no separator after "a".
    for (size_t i = 0; i <= a.size() && i <= b.size(); ++i) {
        bool endA = i == a.size() || a[i] == '/', endB = i == b.size() || b[i] == '/';
        if (endA && endB) common = i;
        if (i == a.size() || i == b.size() || a[i] != b[i]) break;
    }
    if (common == 0) return "/";
    return a.substr(0, common);
}

// The option words stand for their option texts; joined with ＆ they are concatenated.
std::vector<std::string> optionTexts(Interp& in, const Text& raw) {
    static const std::pair<const char16_t*, const char*> kWords[] = {
        {u"LHA非表示", "-n1"},
        {u"LHA属性維持", "-a1"},
        {u"LHAフォルダ有効", "-x1"},
        {u"LHAプログレスバー", "-jp1"},
    };
    std::vector<std::string> out;
    Text t = trimBlanks(raw);
    if (t.empty()) return out;
    bool allWords = true;
    std::vector<std::string> words;
    // A half-width "&" is turned into "＆" first, so either sign separates the words.
    for (const Text& piece : splitText(replaceAll(t, u"&", u"＆"), u"＆")) {
        Text w = trimBlanks(piece);
        auto it = std::find_if(std::begin(kWords), std::end(kWords),
                               [&](const auto& k) { return w == k.first; });
        if (it == std::end(kWords)) {
            allWords = false;
            break;
        }
        words.push_back(it->second);
    }
    // When every piece is a known word, their texts are the options: "LHA非表示＆LHAフォルダ有効" gives -n1
    // and -x1. Otherwise the whole argument is evaluated and its value is split on spaces and
    // tabs.
    if (allWords) return words;
    std::string value = toUtf8(in.evaluate(t));
    std::string word;
    for (char c : value + " ") {
        if (c == ' ' || c == '\t') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    return out;
}

// Options that ask for nothing we would not do anyway are accepted; others are named.
std::string unknownOptions(const std::vector<std::string>& options) {
    // Options are joined with spaces; an empty result means every option is accepted.
    std::string unknown;
    for (const std::string& o : options)
        if (o != "-n1" && o != "-jp1" && o != "-x1" && o != "-a1")
            unknown += (unknown.empty() ? "" : " ") + o;
    return unknown;
}

Text faultText(int error, const std::string& description) {
    return u"エラー番号：" + fromUtf8(std::to_string(error)) + u"\r\n" + fromUtf8(description);
}

bool exists(const std::string& path) {
    struct stat sb {};
    return !path.empty() && ::lstat(path.c_str(), &sb) == 0;
}

// The sources the を-argument names: one existing file or folder, else every cell of the
// array.
std::vector<std::string> sourceList(const Text& value, bool& list) {
    list = false;
    std::string single = systemPath(value);
    // A value that names an existing path, as given or tidied, is one source even if it holds
    // commas or line breaks.
    if (exists(single) || exists(tidy(single))) return {single};
    std::vector<std::string> out;
    for (const Text& row : splitRows(value))
        for (const Text& cell : splitCells(row)) {
            Text c = unescapeElement(cell);
            if (!trimBlanks(c).empty()) out.push_back(systemPath(c));
        }
    // `list` is set only for more than one non-blank cell. With no non-blank cell, the single path
    // is returned, so planning reports it as missing.
    list = out.size() > 1;
    if (out.empty()) out.push_back(single);
    return out;
}

ArchiveFormat formatFor(Interp& in, const std::string& archive) {
    ArchiveFormat f = archiveFormatOfName(archive);
    // The content is looked at only when the name gives no format and the file exists, so a new
    // archive with an unknown name stays Unknown.
    if (f == ArchiveFormat::Unknown && exists(archive)) f = backendOf(in).detect(archive);
    return f;
}

void cmdCompress(Interp& in, Statement& st) {
    if (!in.checkProtection(1)) return;
    Text archiveName = in.evaluate(st.target);
    Text baseText = in.evaluate(particleArg(st, u"から"));
    std::vector<std::string> options = optionTexts(in, particleArg(st, u"で"));
    std::string archive = systemPath(archiveName);
    ArchiveFormat format = archiveFormatOfName(archive);
    // RAR and GCA named by the archive name are refused before anything on disk is read.
    if (format == ArchiveFormat::Rar || format == ArchiveFormat::Gca) {
        in.raiseError(205, kIconWarning, fromUtf8(archiveFormatName(format)));
        return;
    }
    if (format == ArchiveFormat::Unknown) format = formatFor(in, archive);
    // Detection by content can also find RAR, which gets error 205 like a name would; no format at
    // all gets 206.
    if (format == ArchiveFormat::Unknown || format == ArchiveFormat::Rar) {
        if (format == ArchiveFormat::Rar)
            in.raiseError(205, kIconWarning, u"RAR");
        else
            in.raiseError(206, kIconWarning);
        return;
    }
    if (std::string bad = unknownOptions(options); !bad.empty()) {
        in.raiseError(207, kIconWarning, faultText(EINVAL, "unknown option: " + bad));
        return;
    }
    bool list = false;
    std::vector<std::string> sources = sourceList(in.evaluate(st.object), list);
    CompressRequest request;
    request.format = format;
    request.archive = archive;
    request.options = options;
    std::string missing;
    std::string base = systemPath(baseText);
    request.base = base;
    // Every source is checked for existence before the store check and before anything is written.
    if (!planArchiveSources(sources, base, list, request.sources, missing)) {
        in.raiseError(207, kIconWarning, faultText(ENOENT, "not found: " + missing));
        return;
    }
    // When the store refuses the archive path, the command returns with no further error of its
    // own.
    if (refusedForStore(in, archive, StoreAccess::Write)) return;
    ArchiveResult r = backendOf(in).compress(request);
    if (!r.ok) in.raiseError(207, kIconWarning, faultText(r.error, r.description));
}

void cmdExtract(Interp& in, Statement& st) {
    if (!in.checkProtection(1)) return;
    Text archiveName = in.evaluate(st.object);
    Text destination = in.evaluate(st.target);
    std::vector<std::string> options = optionTexts(in, particleArg(st, u"で"));
    std::string archive = systemPath(archiveName);
    ArchiveFormat format = formatFor(in, archive);
    if (format == ArchiveFormat::Gca) {
        // The 解凍 command reads the archive from the を-argument and the destination from the
        // target.
        in.raiseError(999, kIconWarning, u"GCA形式の書庫を読むライブラリがありません。");
        return;
    }
    if (format == ArchiveFormat::Unknown) {
        in.raiseError(206, kIconWarning);
        return;
    }
    if (std::string bad = unknownOptions(options); !bad.empty()) {
        in.raiseError(208, kIconWarning, faultText(EINVAL, "unknown option: " + bad));
        return;
    }
    const std::string dest =
        trimBlanks(destination).empty() ? std::string(1, '.') : systemPath(destination);
    if (refusedForStore(in, dest, StoreAccess::Write)) return;
    ExtractRequest request;
    request.format = format;
    request.archive = archive;
    request.destination = dest;
    request.options = options;
    // An archive unpacked above the settings store must not write into it either.
    request.protectedFolder = SettingsStore::defaultFolder();
    std::error_code made; // made now if missing, so that it is known by its inode
    // Creation errors are collected in `made` and not reported. The folder is limited to its owner
    // before the backend extracts.
    std::filesystem::create_directories(request.protectedFolder, made);
    ::chmod(request.protectedFolder.c_str(), 0700);
    ArchiveResult r = backendOf(in).extract(request);
    if (!r.ok) in.raiseError(208, kIconWarning, faultText(r.error, r.description));
}

// 圧縮 takes the から and で particles, and 解凍 only で.
constexpr CommandBinding kCommands[] = {
    {u"圧縮", cmdCompress, u"から で", 0},
    {u"解凍", cmdExtract, u"で", 0},
};

} // namespace

bool planArchiveSources(const std::vector<std::string>& sources, const std::string& base, bool list,
                        std::vector<ArchiveSource>& out, std::string& missing) {
    out.clear();
    // Relative sources are resolved against `base` with backslashes turned into slashes, or
    // against the current folder when `base` is empty.
    const std::string from = base.empty() ? currentFolder() : slashes(base);
    struct Item {
        std::string written, disk;
        bool absolute, contents;
    };
    std::vector<Item> items;
    for (const std::string& raw : sources) {
        std::string s = slashes(raw);
        Item it;
        it.written = s;
        it.absolute = !s.empty() && s[0] == '/';
        it.contents = !s.empty() && s.back() == '/';
        it.disk = tidy(it.absolute ? s : from + "/" + s);
        // Planning stops at the first missing source, and `missing` holds it as written.
        if (!exists(it.disk)) {
            missing = raw;
            return false;
        }
        items.push_back(it);
    }
    if (list) {
        // Names relative to the folder every source lies in.
        std::string ancestor;
        for (size_t i = 0; i < items.size(); ++i) {
            std::string parent = parentOf(items[i].disk);
            // Example: "/d/a/x.txt" and "/d/b" have the parents "/d/a" and "/d", so the ancestor
            // is "/d" and the names are "a/x.txt" and "b".
            ancestor = i == 0 ? parent : commonAncestor(ancestor, parent);
        }
        for (const Item& it : items) {
            // With the root as ancestor, only the leading slash is dropped; otherwise the ancestor
            // and its separator are.
            std::string name = ancestor == "/"
                                   ? it.disk.substr(1)
                                   : it.disk.substr(std::min(ancestor.size() + 1, it.disk.size()));
            // An empty name falls back to the source's last part.
            if (name.empty()) name = lastPart(it.disk);
            addSource(it.disk, name, false, out);
        }
        return true;
    }
    for (const Item& it : items) {
        if (it.absolute) {
            addSource(it.disk, lastPart(it.disk), it.contents, out);
            continue;
        }
        std::string name = tidy(it.written);
        // The sources "." and "./" store the contents of the base folder with no name prefix.
        if (name == ".") {
            addSource(it.disk, std::string(), true, out);
            continue;
        }
        // A climbing name such as "../x/y" is stored as "y", so no entry name reaches above the
        // archive's root.
        if (climbs(name)) name = lastPart(it.disk);
        addSource(it.disk, name, false, out);
    }
    return true;
}

void bindArchivesFamily(VocabularyBuilder& b) {
    // Registers the 圧縮 and 解凍 commands.
    b.bind(kCommands);
}

} // namespace tavomi
