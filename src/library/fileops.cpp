// Built-in family: file and folder operations. Both "\" and "/" separate folders in what
// programs give; paths made here from the system use "/".
#include "library/fileops.h"

#include "core/arrays.h"
#include "core/regex.h"
#include "library/common.h"
#include "library/families.h"
#include "library/fileio.h"
#include "library/registry.h"
#include "library/store_guard.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace tavomi {

namespace fs = std::filesystem;

namespace {

// Deep enough for any real tree; a walk never follows links, so this only bounds bind-mount
// loops and pathological nesting.
constexpr int kMaxDepth = 256;

// Hidden, system and archive bits live in this extended attribute, as decimal text.
constexpr char kAttributeName[] = "user.tavomi.attributes";

// A backslash from a program and a slash from the system both end a folder, so every split below
// treats mixed spellings alike.
bool isSeparator(char16_t c) {
    return c == u'\\' || c == u'/';
}

// Returns Text::npos when there is no separator, which callers read as a bare name in the current
// folder.
size_t lastSeparator(TextView t) {
    return t.find_last_of(u"\\/");
}

// The folder part (with its final separator) and the name part.
std::pair<Text, Text> splitPath(const Text& path) {
    // For "a\b/c.txt" the cut falls after the "/", giving {"a\b/", "c.txt"}; a path ending in a
    // separator gives an empty name part, and a bare name an empty folder part.
    size_t s = lastSeparator(path);
    if (s == Text::npos) return {Text(), path};
    return {path.substr(0, s + 1), path.substr(s + 1)};
}

// A NUL would cut the name short on its way to the system, so another file would be meant.
bool usablePath(const Text& path) {
    // trimBlanks is used only for the emptiness test, so a name of blanks alone is refused while
    // the path itself keeps any blanks it has.
    return !trimBlanks(path).empty() && path.find(u'\0') == Text::npos;
}

// "." and ".." name the folder itself or its parent, never an item the user picked.
bool namesSelf(const Text& path) {
    // Trailing separators are stripped first, keeping at least one character, so "a/../" is judged
    // by ".." rather than by an empty name; "/" alone gives an empty name and is not a self name.
    Text t = path;
    while (t.size() > 1 && isSeparator(t.back())) t.pop_back();
    size_t cut = lastSeparator(t);
    Text name = cut == Text::npos ? t : t.substr(cut + 1);
    return name == u"." || name == u"..";
}

// An empty folder becomes "/", so text meaning the current folder must not be passed here.
Text withSlash(Text folder) {
    if (folder.empty() || !isSeparator(folder.back())) folder += u'/';
    return folder;
}

// Trailing slashes are removed because lstat on "link/" would follow the link; without them the
// entry itself, even a dangling link, is what is found.
bool lstatPath(const Text& path, struct stat& sb) {
    std::string p = systemPath(path);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return !p.empty() && ::lstat(p.c_str(), &sb) == 0;
}

// Unlike lstatPath this follows links, so a link to a folder counts as a folder and a trailing
// slash does no harm.
bool isFolder(const Text& path) {
    struct stat sb {};
    std::string p = systemPath(path);
    return !p.empty() && ::stat(p.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// The system's message for the code, used as the second line of fault reports.
Text errnoText(int e) {
    return fromUtf8(std::strerror(e));
}

// A file fault as the family reports it: not found 201, path or access 211, else 90.
void reportFault(Interp& in, int e, const Text& path) {
    // Errors that come from the name, the folder layout or permissions share 211 with the system
    // message on a second line; any unlisted errno falls to the 90 form, which gets the same
    // path-plus-message text.
    if (e == ENOENT)
        in.raiseError(201, kIconError, path);
    else if (e == EACCES || e == EPERM || e == ENOTDIR || e == ENAMETOOLONG || e == EISDIR ||
             e == ENOTEMPTY || e == EEXIST || e == EINVAL || e == EROFS)
        in.raiseError(211, kIconError, path + u"\r\n" + errnoText(e));
    else
        in.raiseErrorText(u"ファイルを操作できませんでした。\\n%1", 90, kIconError,
                          path + u"\r\n" + errnoText(e));
}

// Every name other than "0" raises 201 with the name itself as its detail.
void reportMissing(Interp& in, const Text& name) {
    // "0" is what an unbracketed path with "\" evaluates to: a division.
    if (name == u"0")
        in.raiseError(204, kIconInformation, name);
    else
        in.raiseError(201, kIconError, name);
}

// Empty text when the working folder cannot be read, otherwise that folder with a final "/".
Text currentFolder() {
    std::error_code ec;
    fs::path p = fs::current_path(ec);
    if (ec) return Text();
    return withSlash(fromUtf8(p.string()));
}

// ---- Wildcards and listings

// File names match case-insensitively; a malformed pattern matches nothing.
bool nameMatches(TextView name, TextView pattern) {
    // Both sides are folded first, so case never decides a match; only a result of exactly 1
    // counts.
    return wildcardMatch(foldLatinCase(name), foldLatinCase(pattern)) == 1;
}

// One folder item; `folder` is true only for a real folder, never for a link to one.
struct Entry {
    Text name;
    bool folder = false;
};

// The entries of one folder, sorted case-insensitively; links are never taken for folders.
bool readFolder(const Text& folder, std::vector<Entry>& out, int& error) {
    std::error_code ec;
    // An empty folder text means the current folder, read as ".".
    std::string sys = systemPath(folder.empty() ? Text(u".") : folder);
    // With no options, a folder that cannot be opened fails here and `error` gets the system code.
    fs::directory_iterator it(sys, fs::directory_options::none, ec);
    if (ec) {
        error = ec.value();
        return false;
    }
    // A failure partway through stops the loop but keeps what was read, and the function still
    // returns true.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        std::error_code sec;
        // symlink_status does not follow links, so a link to a folder is listed as a non-folder
        // and never walked into; if it fails, the entry is also kept as a non-folder.
        fs::file_status st = it->symlink_status(sec);
        out.push_back(
            {fromUtf8(it->path().filename().string()), st.type() == fs::file_type::directory});
    }
    // Ties after folding fall back to the raw text, so "A.txt" sorts before "a.txt" and the order
    // does not depend on what the system returned.
    std::stable_sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
        Text fa = foldLatinCase(a.name), fb = foldLatinCase(b.name);
        return fa != fb ? fa < fb : a.name < b.name;
    });
    return true;
}

// Default leaves results relative, Full prefixes the base folder, Names strips folders from
// file-tree results.
enum class Form { Default, Full, Names };

// Any other word, empty included, gives Default.
Form formOf(const Text& word) {
    if (word == u"フルパス") return Form::Full;
    if (word == u"名前のみ" || word == u"名前だけ") return Form::Names;
    return Form::Default;
}

// Built by listRequest and by cmdBackup, then read by matchEntries and walkTree.
struct ListRequest {
    Text folder;                // with a final separator, or empty for the current folder
    std::vector<Text> patterns; // empty: everything
};

// The argument as a folder and patterns; false (error 211 raised) when the folder is missing.
bool listRequest(Interp& in, const Text& arg, ListRequest& r) {
    // No argument lists the current folder with no patterns.
    if (arg.empty()) return true;
    // An existing folder is listed whole, with a separator added so entry names can follow it
    // directly.
    if (isFolder(arg)) {
        r.folder = withSlash(arg);
        return true;
    }
    auto [folder, pattern] = splitPath(arg);
    // An empty folder part means the current folder and needs no check.
    if (!folder.empty() && !isFolder(folder)) {
        in.raiseError(211, kIconInformation, arg);
        return false;
    }
    r.folder = folder;
    // Empty pieces from ";;" or a trailing ";" are dropped; if every piece is empty, patterns
    // stays empty and everything is listed.
    for (const Text& p : splitText(pattern, u";"))
        if (!p.empty()) r.patterns.push_back(p);
    return true;
}

// Appends the matching entries of one folder: once per pattern matched.
void matchEntries(const std::vector<Entry>& entries, const ListRequest& r, bool folders,
                  const Text& prefix, std::vector<Text>& out) {
    for (const Entry& e : entries) {
        // Only entries of the asked kind are kept, and names starting with "." are skipped as
        // hidden.
        if (e.folder != folders || (!e.name.empty() && e.name[0] == u'.')) continue;
        // Folders are shown with a final "/", and `prefix` keeps tree results relative to the
        // request's folder, e.g. "sub/a.txt".
        Text shown = prefix + e.name + (folders ? Text(u"/") : Text());
        if (r.patterns.empty()) {
            out.push_back(shown);
            continue;
        }
        // An entry matching two patterns is appended once for each, in pattern order.
        for (const Text& p : r.patterns)
            if (nameMatches(e.name, p)) out.push_back(shown);
    }
}

// Depth first: a folder's own matches come before anything from its subfolders.
void walkTree(const ListRequest& r, const Text& relative, bool folders, int depth,
              std::vector<Text>& out) {
    // Past kMaxDepth the walk returns quietly, cutting the listing short instead of failing.
    if (depth > kMaxDepth) return;
    std::vector<Entry> entries;
    int error = 0;
    // A folder that cannot be read is skipped without error, so one refused subfolder leaves the
    // rest of the tree listed.
    if (!readFolder(r.folder + relative, entries, error)) return;
    matchEntries(entries, r, folders, relative, out);
    // Hidden folders are not entered, the same rule as for listed names; links are never entered
    // because readFolder never marks them as folders.
    for (const Entry& e : entries)
        if (e.folder && !(e.name.empty() || e.name[0] == u'.'))
            walkTree(r, relative + e.name + u"/", folders, depth + 1, out);
}

// An empty vector gives empty text; no "," follows the last cell.
Text joinRow(const std::vector<Text>& cells) {
    Text out;
    for (size_t i = 0; i < cells.size(); ++i) {
        if (i) out += u',';
        out += escapeElement(cells[i]);
    }
    return out;
}

Text listing(Interp& in, const Text& args, bool folders, bool tree) {
    // Two arguments are evaluated: the folder or pattern text, and the form word.
    std::vector<Text> a = evalArgs(in, args, 2);
    ListRequest r;
    // listRequest has already raised 211 when it returns false.
    if (!listRequest(in, a[0], r)) return Text();
    Form form = formOf(a[1]);
    std::vector<Text> cells;
    if (tree) {
        // A tree walk raises nothing for an unreadable top folder; it just yields no cells.
        walkTree(r, Text(), folders, 0, cells);
    } else {
        std::vector<Entry> entries;
        int error = 0;
        // Unlike the tree walk, a flat listing raises 211 when its folder cannot be read.
        if (!readFolder(r.folder, entries, error)) {
            in.raiseError(211, kIconInformation, a[0]);
            return Text();
        }
        matchEntries(entries, r, folders, Text(), cells);
        // Several patterns: one sorted list, an entry matching two of them twice over.
        if (r.patterns.size() > 1)
            std::stable_sort(cells.begin(), cells.end(), [](const Text& x, const Text& y) {
                // Ordered by folded text only, so entries equal after folding keep the order the
                // patterns produced them in.
                return foldLatinCase(x) < foldLatinCase(y);
            });
    }
    if (form == Form::Full) {
        // Full prefixes the folder as the caller wrote it, or the current folder when none was
        // given, so a relative folder argument stays relative.
        Text base = r.folder.empty() ? currentFolder() : r.folder;
        for (Text& c : cells) c = base + c;
    } else if (form == Form::Names && tree && !folders)
        for (Text& c : cells) c = splitPath(c).second;
    return joinRow(cells);
}

// The four listing functions differ only in the folders and tree flags given to listing.
Text fnFileList(Interp& in, const Text& args) {
    return listing(in, args, false, false);
}
Text fnFolderList(Interp& in, const Text& args) {
    return listing(in, args, true, false);
}
Text fnAllFiles(Interp& in, const Text& args) {
    return listing(in, args, false, true);
}
Text fnAllFolders(Interp& in, const Text& args) {
    return listing(in, args, true, true);
}

// The sources a command names: the item itself, or the entries its wildcard name matches.
// Empty when nothing exists under the name.
std::vector<Text> expandSource(const Text& source) {
    struct stat sb {};
    // An entry existing under the exact name wins, even when that name holds wildcard characters.
    if (lstatPath(source, sb)) return {source};
    auto [folder, pattern] = splitPath(source);
    // A name with none of ?, *, # or [ is no pattern, so a missing plain name gives an empty
    // result.
    if (pattern.empty() || pattern.find_first_of(u"?*#[") == Text::npos) return {};
    std::vector<Entry> entries;
    int error = 0;
    std::vector<Text> out;
    if (!readFolder(folder, entries, error)) return out;
    // Matches here include folders and hidden entries, unlike the listings.
    for (const Entry& e : entries)
        if (e.name != u"." && e.name != u".." && nameMatches(e.name, pattern))
            out.push_back(folder + e.name);
    return out;
}

// ---- Path functions

Text fnFolderOnly(Interp& in, const Text& args) {
    // The folder part keeps its final separator; a bare name gives empty text.
    return splitPath(in.evaluate(args)).first;
}

Text fnNameOnly(Interp& in, const Text& args) {
    return splitPath(in.evaluate(args)).second;
}

Text fnStemOnly(Interp& in, const Text& args) {
    Text name = splitPath(in.evaluate(args)).second;
    size_t dot = name.rfind(u'.');
    // A leading dot belongs to the name: ".bashrc" stays whole, while "a.tar.gz" gives "a.tar".
    if (dot == Text::npos || dot == 0) return name;
    return name.substr(0, dot);
}

Text fnExtensionOnly(Interp& in, const Text& args) {
    Text name = splitPath(in.evaluate(args)).second;
    size_t dot = name.rfind(u'.');
    // No dot gives empty text; otherwise everything after the last dot, folded, so ".bashrc" gives
    // "bashrc" although fnStemOnly keeps that name whole.
    if (dot == Text::npos) return Text();
    return foldLatinCase(name.substr(dot + 1));
}

Text fnRelativePath(Interp& in, const Text& args) {
    // The first argument is the base, the second the path made relative to it.
    std::vector<Text> a = evalArgs(in, args, 2);
    return relativePath(a[0], a[1]);
}

// ---- File facts

Text fnFileSize(Interp& in, const Text& args) {
    Text name = in.evaluate(args);
    struct stat sb {};
    std::string p = systemPath(name);
    // The name is checked before the system is asked; stat follows links, so a link reports its
    // target's size.
    if (!usablePath(name) || ::stat(p.c_str(), &sb) != 0) {
        reportMissing(in, name);
        return Text();
    }
    // The size goes through a double, which is exact up to 2^53 bytes.
    return formatNumber(static_cast<double>(sb.st_size));
}

Text fnFileDate(Interp& in, const Text& args) {
    Text name = in.evaluate(args);
    struct stat sb {};
    std::string p = systemPath(name);
    if (!usablePath(name) || ::stat(p.c_str(), &sb) != 0) {
        reportMissing(in, name);
        return Text();
    }
    std::tm local{};
    std::time_t t = sb.st_mtime;
    // The process's local time zone applies; the year and month are shifted from tm's 1900-based
    // and 0-based forms.
    localtime_r(&t, &local);
    // The form 今 gives: the hour without a leading zero.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%04d/%02d/%02d %d:%02d:%02d", local.tm_year + 1900,
                  local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
    return fromUtf8(buf);
}

// Reads the decimal text cmdSetAttributes stores; a missing attribute or a file system without
// user attributes gives 0.
int storedAttributes(const std::string& path) {
    char buf[32];
    // lgetxattr reads from a link itself; one byte is held back for the terminator written below.
    ssize_t n = ::lgetxattr(path.c_str(), kAttributeName, buf, sizeof buf - 1);
    if (n <= 0) return 0;
    buf[n] = 0;
    // Only the hidden (2), system (4) and archive (32) bits come from the stored text; read-only
    // and folder come from the file's mode.
    return std::atoi(buf) & (2 | 4 | 32);
}

// The attribute bits of an existing entry; -1 when it does not exist.
int attributesOf(const Text& name) {
    std::string p = systemPath(name);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat sb {};
    if (p.empty() || ::lstat(p.c_str(), &sb) != 0) return -1;
    int bits = storedAttributes(p);
    // Read-only (1) is set only when owner, group and others all lack write permission.
    if (!(sb.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) bits |= 1;
    Text base = splitPath(fromUtf8(p)).second;
    // A name starting with "." is hidden (2) whatever the stored bits say.
    if (!base.empty() && base[0] == u'.') bits |= 2;
    // lstat does not follow links, so a link to a folder does not get the folder bit 16.
    if (S_ISDIR(sb.st_mode)) bits |= 16;
    return bits;
}

// One attribute word and the bits it stands for, looked up by attributeWord.
struct AttributeWord {
    const char16_t* word;
    int value;
};
constexpr AttributeWord kAttributeWords[] = {
    {u"通常ファイル", 0}, {u"読み取り専用", 1},     {u"読み取り専用ファイル", 1},
    {u"隠しファイル", 2}, {u"システムファイル", 4}, {u"フォルダ", 6},
    {u"アーカイブ", 32},
};

// The whole word must match; on failure `value` is left as it was.
bool attributeWord(const Text& word, int& value) {
    for (const auto& w : kAttributeWords)
        if (word == w.word) {
            value = w.value;
            return true;
        }
    return false;
}

Text fnFileAttributes(Interp& in, const Text& args) {
    // The pieces are split before evaluation so the second can be tried as a bare word first.
    std::vector<Text> p = argPieces(args);
    if (p.empty()) p.emplace_back();
    Text name = in.evaluate(p[0]);
    int bits = attributesOf(name);
    if (bits < 0) {
        reportMissing(in, name);
        return Text();
    }
    // With only a name, four flags come back as read-only, hidden, system, archive: a hidden
    // read-only file gives "1,1,0,0".
    if (p.size() < 2) {
        auto flag = [&](int b) { return (bits & b) ? Text(u"1") : Text(u"0"); };
        return flag(1) + u"," + flag(2) + u"," + flag(4) + u"," + flag(32);
    }
    int want = 0;
    // The second piece is tried as a literal word, then as an expression whose value is a word; a
    // value of "0" alone means no bits wanted.
    if (!attributeWord(p[1], want)) {
        Text v = in.evaluate(p[1]);
        if (!attributeWord(v, want)) {
            if (v != u"0") {
                in.raiseErrorText(u"取得したい属性を指定して下さい", 48, kIconInformation);
                return Text();
            }
            want = 0;
        }
    }
    // Every wanted bit must be set; a want of 0 always answers "-1".
    return (bits & want) == want ? Text(u"-1") : Text(u"0");
}

Text fnShortcutTarget(Interp& in, const Text& args) {
    // A file that cannot be read gives empty text; a longer target is cut to 255 characters.
    Text t = readShortcutTarget(in.evaluate(args));
    if (t.size() > 255) t.resize(255);
    return t;
}

// Returns the first non-folder name, in readFolder's sorted order, that matches the pattern; links
// count as files here.
Text fnFindFile(Interp& in, const Text& args) {
    Text arg = in.evaluate(args);
    // Empty text in gives empty text out without reading the current folder.
    if (arg.empty()) return Text();
    auto [folder, pattern] = splitPath(arg);
    std::vector<Entry> entries;
    int error = 0;
    // An unreadable folder gives empty text rather than an error.
    if (!readFolder(folder, entries, error)) return Text();
    for (const Entry& e : entries)
        if (!e.folder && nameMatches(e.name, pattern)) return e.name;
    return Text();
}

Text fnFindFolder(Interp& in, const Text& args) {
    Text arg = in.evaluate(args);
    ListRequest r;
    // An existing folder is searched itself; otherwise the folder part of the argument is.
    if (isFolder(arg))
        r.folder = withSlash(arg);
    else
        r.folder = splitPath(arg).first;
    std::vector<Entry> entries;
    int error = 0;
    if (!readFolder(r.folder, entries, error)) return Text();
    for (const Entry& e : entries)
        if (e.name != u"." && e.name != u".." && e.name.find(u'.') == Text::npos) return e.name;
    return Text();
}

Text fnDriveList(Interp&, const Text&) {
    // The system has one root, so the list is just "/".
    return u"/";
}

Text fnDriveSearch(Interp& in, const Text& args) {
    // Only number 0 names a drive, the root; any other gives empty text.
    return toInteger(in.evaluate(args)) == 0 ? Text(u"/") : Text();
}

Text fnWorkFolder(Interp&, const Text&) {
    return currentFolder();
}

void setWorkFolder(Interp& in, Statement& st) {
    Text v = in.evaluate(st.object);
    std::string p = systemPath(v);
    // chdir changes the folder of the whole process, which every relative path and readFolder of
    // "" then use; on failure the old folder stays and 201 is raised.
    if (!usablePath(v) || ::chdir(p.c_str()) != 0) in.raiseError(201, kIconError, v);
}

void setProgress(Interp& in, Statement& st) {
    // Stored blank-trimmed; empty text turns progress calls off, as callProgress checks.
    in.familyState<FileOpsState>().progressProcedure = trimBlanks(in.evaluate(st.object));
}

// Windows-style short byte size: three significant digits, cut rather than rounded.
Text fnByteSizeForm(Interp& in, const Text& args) {
    // Fractions are dropped first; negative, infinite or NaN input gives empty text.
    double n = std::floor(numericValue(in.evaluate(args)));
    if (!std::isfinite(n) || n < 0) return Text();
    // Below 1024 the exact count is shown in bytes.
    if (n < 1024) return formatNumber(n) + u" バイト";
    static const char16_t* units[] = {u"KB", u"MB", u"GB", u"TB", u"PB", u"EB"};
    int u = 0;
    double v = n / 1024;
    // The unit steps up once the value reaches 1000, not 1024, so 1000 KB shows as "0.97 MB"; EB
    // is the last unit however large the value.
    while (v >= 1000 && u < 5) {
        v /= 1024;
        ++u;
    }
    // Three significant digits: 1536 bytes gives 1.5 with two decimals, "1.50 KB"; 150000 bytes
    // gives 146.48, cut to "146 KB".
    int decimals = v < 10 ? 2 : v < 100 ? 1 : 0;
    double scale = std::pow(10.0, decimals);
    // The 1e-9 keeps values such as 2.01, whose product with 100 is 200.99999..., from flooring
    // one unit low.
    double cut = std::floor(v * scale + 1e-9) / scale;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, cut);
    return fromUtf8(buf) + u" " + units[u];
}

Text fnProgramFolder(Interp& in, const Text&) {
    // With no program file name, or one without a folder part, the current folder is returned.
    if (in.programFileName.empty()) return currentFolder();
    Text folder = splitPath(in.programFileName).first;
    if (folder.empty()) return currentFolder();
    std::error_code ec;
    // A relative folder is made absolute against the current folder and normalized; if that fails
    // it is returned as given, with a final "/".
    fs::path abs = fs::absolute(systemPath(folder), ec);
    if (ec) return withSlash(folder);
    return withSlash(fromUtf8(abs.lexically_normal().string()));
}

Text fnProgramName(Interp& in, const Text&) {
    // The name part only; empty when no program file is set.
    return splitPath(in.programFileName).second;
}

// Splits the startup setting at blanks outside double quotes and drops the quotes: `"a b.txt" c`
// gives cells "a b.txt" and "c".
Text fnSelectedFiles(Interp& in, const Text&) {
    std::vector<Text> cells;
    Text cur;
    bool quoted = false, any = false;
    for (char16_t c : in.startupSetting) {
        if (c == u'"') {
            quoted = !quoted;
            // `any` records that a quote was seen, so "" yields an empty cell instead of being
            // skipped.
            any = true;
        } else if (c == u' ' && !quoted) {
            // A run of blanks makes no empty cells unless a quote came in it.
            if (any || !cur.empty()) cells.push_back(cur);
            cur.clear();
            any = false;
        } else {
            cur += c;
        }
    }
    if (any || !cur.empty()) cells.push_back(cur);
    return joinRow(cells);
}

// ---- Special folders, mapped to the desktop's own folders

Text envFolder(const char* name, const char* fallbackUnderHome) {
    // Only an absolute value of the variable counts; otherwise the fallback under HOME, or empty
    // text when HOME is unset or relative.
    const char* v = std::getenv(name);
    if (v && v[0] == '/') return withSlash(fromUtf8(v));
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return Text();
    return withSlash(fromUtf8(std::string(home) + "/" + fallbackUnderHome));
}

// A folder of user-dirs.dirs (XDG_DESKTOP_DIR, ...), or the usual one under home.
Text userDir(const char* key, const char* fallback) {
    Text config = envFolder("XDG_CONFIG_HOME", ".config");
    const char* home = std::getenv("HOME");
    std::string homeText = home ? home : "";
    // A missing user-dirs.dirs reads no lines and leaves the fallback to decide.
    std::ifstream f(systemPath(config) + "user-dirs.dirs");
    std::string line;
    std::string prefix = std::string(key) + "=\"";
    while (std::getline(f, line)) {
        // Only lines starting exactly with KEY=" are taken, so commented or indented lines are
        // passed over.
        if (line.rfind(prefix, 0) != 0) continue;
        std::string v = line.substr(prefix.size());
        size_t end = v.find('"');
        if (end == std::string::npos) continue;
        v.resize(end);
        // A leading $HOME is replaced by the home path, so "$HOME/Desktop" becomes that home
        // followed by "/Desktop".
        if (v.rfind("$HOME", 0) == 0) v = homeText + v.substr(5);
        // A value still not absolute after the replacement is ignored and later lines are tried.
        if (!v.empty() && v[0] == '/') return withSlash(fromUtf8(v));
    }
    if (homeText.empty() || homeText[0] != '/') return Text();
    return withSlash(fromUtf8(homeText + "/" + fallback));
}

Text fnNoFolder(Interp&, const Text&) {
    // Folder words with no counterpart on this system answer empty text.
    return Text();
}
Text fnTempFolder(Interp&, const Text&) {
    // TMPDIR is used only when absolute; otherwise "/tmp/".
    const char* t = std::getenv("TMPDIR");
    return withSlash(fromUtf8(t && t[0] == '/' ? t : "/tmp"));
}
Text fnDesktop(Interp&, const Text&) {
    return userDir("XDG_DESKTOP_DIR", "Desktop");
}
Text fnDocuments(Interp&, const Text&) {
    return userDir("XDG_DOCUMENTS_DIR", "Documents");
}
Text fnApplications(Interp&, const Text&) {
    Text d = envFolder("XDG_DATA_HOME", ".local/share");
    // The desktop's application entries folder under the data home, or empty text when no home is
    // known.
    return d.empty() ? d : d + u"applications/";
}
Text fnStartup(Interp& in, const Text&) {
    // Protection level 2 is checked first; when refused, empty text is returned.
    if (!in.checkProtection(2)) return Text();
    Text d = envFolder("XDG_CONFIG_HOME", ".config");
    return d.empty() ? d : d + u"autostart/";
}
Text fnProfile(Interp&, const Text&) {
    const char* home = std::getenv("HOME");
    return home && home[0] == '/' ? withSlash(fromUtf8(home)) : Text();
}
Text fnAppData(Interp&, const Text&) {
    return envFolder("XDG_DATA_HOME", ".local/share");
}
Text fnProgramFiles(Interp&, const Text&) {
    // A fixed answer, "/opt/".
    return u"/opt/";
}

// ---- Commands

// True when the verb is written with すぐ in front of it.
bool immediate(const Statement& st) {
    // The verb slot holds what follows the last particle, so すぐ stands at its start.
    if (startsWith(trimBlanks(st.verb), u"すぐ")) return true;
    if (st.verb.empty()) return false;
    // Otherwise すぐ may sit in the statement text just before the verb: the last occurrence of the
    // verb is found and the two characters before it compared.
    size_t at = st.text.rfind(st.verb);
    return at != Text::npos && at >= 2 && st.text.compare(at - 2, 2, u"すぐ") == 0;
}

// Guards shared by the file-changing commands: protection, すぐに, an empty or missing source.
bool beginFileCommand(Interp& in, Statement& st, const Text& verbName, Text& source,
                      std::vector<Text>& items) {
    // Protection first, then the すぐに form, then the source, so nothing is evaluated when the
    // command is refused.
    if (!in.checkProtection(1)) return false;
    // The すぐに form leaves すぐ in the target slot; error 48 is raised with the verb name.
    if (st.target == u"すぐ") {
        in.raiseErrorText(u"「すぐに%1」を「すぐ%1」へ変更してください。", 48, kIconInformation,
                          verbName);
        return false;
    }
    source = in.evaluate(st.object);
    // An empty source would stand for the current folder: never acted on.
    if (!usablePath(source) || namesSelf(source)) {
        in.raiseError(201, kIconError, source);
        return false;
    }
    // Wildcards expand here, so every later check and action sees real entries; a pattern matching
    // nothing raises 201 like a missing file.
    items = expandSource(source);
    if (items.empty()) {
        in.raiseError(201, kIconError, source);
        return false;
    }
    return true;
}

// The absolute, lexically normal system path.
std::string absolutePath(const Text& path) {
    std::error_code ec;
    std::string p = systemPath(path);
    // Lexical only: links are not resolved, so "link/.." collapses to the current folder's path
    // whatever the link points to.
    fs::path abs = fs::absolute(p, ec);
    // When the absolute form cannot be made, the system path is returned unchanged.
    if (ec) return p;
    std::string s = abs.lexically_normal().string();
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

bool isRoot(const Text& path) {
    // Any spelling that normalizes to "/", such as "/..//" or "\", counts as the root.
    return absolutePath(path) == "/";
}

// True when the destination `inner` is the source `outer` or lies inside it: by text, and by
// the device and inode of the folders on the way, so a link such as "me -> ." or a bind mount
// cannot hide that a copy would land in its own source. `followOuter`: the source is walked
// through when it is a link (a backup does; a copy copies the link itself).
bool within(const std::string& inner, const std::string& outer, bool followOuter) {
    // The text test needs a separator after `outer`, so "/a/bc" is not inside "/a/b"; with outer
    // "/" every absolute path is inside.
    bool text = inner == outer ||
                (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
                 (outer == "/" || inner[outer.size()] == '/'));
    // liesWithin is asked only when the texts differ; `inner` always has its final link followed.
    return text || liesWithin(inner, true, outer, followOuter);
}

// Copies access and modification times; AT_SYMLINK_NOFOLLOW gives a copied link its own times, not
// its target's, and failures are ignored.
void copyTimes(const std::string& from, const std::string& to) {
    struct stat sb {};
    if (::lstat(from.c_str(), &sb) != 0) return;
    struct timespec times[2] = {sb.st_atim, sb.st_mtim};
    ::utimensat(AT_FDCWD, to.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// Copies a file, link or folder tree; links are copied as links, never followed.
bool copyItem(const std::string& from, const std::string& to, int depth, int& error) {
    // ELOOP past kMaxDepth stops bind-mount loops and trees too deep to copy.
    if (depth > kMaxDepth) {
        error = ELOOP;
        return false;
    }
    std::error_code ec;
    fs::file_status st = fs::symlink_status(from, ec);
    if (ec) {
        error = ec.value();
        return false;
    }
    if (st.type() == fs::file_type::symlink) {
        // Whatever single entry is at the destination is removed first, since copy_symlink does
        // not overwrite.
        fs::remove(to, ec);
        fs::copy_symlink(from, to, ec);
    } else if (st.type() == fs::file_type::directory) {
        // An existing folder is merged into: create_directories reports no error when it is
        // already there.
        fs::create_directories(to, ec);
        if (ec) {
            error = ec.value();
            return false;
        }
        fs::directory_iterator it(from, ec);
        // The first failing child stops the copy with its `error` passed up; an iteration error
        // ends the loop and is reported below through `ec`.
        for (; !ec && it != fs::directory_iterator(); it.increment(ec))
            if (!copyItem(it->path().string(), to + "/" + it->path().filename().string(), depth + 1,
                          error))
                return false;
    } else if (st.type() == fs::file_type::regular) {
        // overwrite_existing replaces a file already at the destination.
        fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec);
    } else {
        error = EINVAL; // devices and pipes are not copied
        return false;
    }
    if (ec) {
        error = ec.value();
        return false;
    }
    // Times are set last, after a folder's contents, because writing into a folder changes its
    // modification time.
    copyTimes(from, to);
    return true;
}

// Where one source item goes: into the destination when that is a folder (or several items
// go), else the destination itself.
std::string destinationFor(const Text& item, const Text& dest, bool several) {
    // `dest` is never empty here, since copyOrMove checked it with usablePath before this is
    // called.
    std::string d = absolutePath(dest);
    // The name comes from the normalized source, so "a/b/" and "a/b/." both give "b".
    std::string name = fs::path(absolutePath(item)).filename().string();
    // Several items always go into the folder, even one not made yet; a trailing separator does
    // the same for one item.
    bool intoFolder = several || isSeparator(dest.back()) || isFolder(dest);
    // At the root no extra "/" is added: "/" with "f" gives "/f".
    return intoFolder ? (d == "/" ? "/" : d + "/") + name : d;
}

// Moves the items to the trash, stopping at the first that cannot go (it stays in place).
void sendToTrash(Interp& in, const std::vector<Text>& items) {
    // A trash set in the family state is used; otherwise one FreedesktopTrash is made on first
    // need and kept for later calls.
    FileOpsState& state = in.familyState<FileOpsState>();
    Trash* trash = state.trash;
    if (!trash) {
        if (!state.ownTrash) state.ownTrash = std::make_unique<FreedesktopTrash>();
        trash = state.ownTrash.get();
    }
    // Store checks run for every item before any is moved, so a refusal leaves all items in place.
    for (const Text& item : items)
        if (refusedForStore(in, absolutePath(item), StoreAccess::Remove)) return;
    for (const Text& item : items) {
        if (isRoot(item)) {
            in.raiseError(211, kIconError, item);
            return;
        }
        std::string why;
        // The trash gets the absolute path; `why` carries its reason into the 90 report.
        if (!trash->moveToTrash(absolutePath(item), why)) {
            in.raiseErrorText(u"ごみ箱へ移動できませんでした。\\n%1", 90, kIconError,
                              item + u"\r\n" + fromUtf8(why));
            return;
        }
    }
}

void copyOrMove(Interp& in, Statement& st, bool move) {
    // Shared by コピー and 移動; the verb name only feeds the すぐに message.
    Text verbName = move ? u"移動" : u"コピー";
    Text source;
    std::vector<Text> items;
    if (!beginFileCommand(in, st, verbName, source, items)) return;
    // The destination is evaluated only after the sources have passed beginFileCommand's checks.
    Text dest = in.evaluate(st.target);
    if (!usablePath(dest)) {
        in.raiseError(211, kIconError, dest);
        return;
    }
    // Moving to either spelling of the trash word goes through sendToTrash instead of a rename.
    if (move && (dest == u"ごみ箱" || dest == u"ゴミ箱")) {
        sendToTrash(in, items);
        return;
    }
    bool several = items.size() > 1;
    // Nothing is done when any item would reach the settings store.
    for (const Text& item : items)
        if ((move && refusedForStore(in, absolutePath(item), StoreAccess::Remove)) ||
            refusedForStore(in, destinationFor(item, dest, several), StoreAccess::Write))
            return;
    for (const Text& item : items) {
        std::string from = absolutePath(item);
        std::string to = destinationFor(item, dest, several);
        // An item already at its destination is skipped without error.
        if (from == to) continue;
        // A folder copied or moved into itself would never end.
        if (within(to, from, false)) {
            reportFault(in, EINVAL, item);
            return;
        }
        // Without すぐ, replacing an existing entry is asked first, as the desktop does.
        struct stat existing {};
        // The question is per item; any answer but yes skips only that item and the rest go on.
        if (!immediate(st) && ::lstat(to.c_str(), &existing) == 0 &&
            in.messageBox(fromUtf8(to) + u"\r\nは既に存在します。置き換えますか？",
                          kIconWarning | kButtonsYesNo, Text()) != kAnswerYes)
            continue;
        // Folders needed on the way are made without asking.
        std::error_code made;
        // Parent folders of the destination are made even for a plain file target such as
        // "new/dir/f.txt".
        fs::create_directories(fs::path(to).parent_path(), made);
        int error = made ? made.value() : 0;
        if (made) {
            reportFault(in, error, dest);
            return;
        }
        if (move) {
            if (from == "/") {
                reportFault(in, EPERM, item);
                return;
            }
            // rename is tried first; within one file system it is a single step and replaces an
            // existing destination file.
            if (::rename(from.c_str(), to.c_str()) == 0) continue;
            // Any error but EXDEV is final; EXDEV means the destination is on another file system.
            if (errno != EXDEV) {
                reportFault(in, errno, item);
                return;
            }
            // Across file systems: copy, then remove the original only when the copy is whole.
            if (!copyItem(from, to, 0, error)) {
                reportFault(in, error, item);
                return;
            }
            std::error_code ec;
            // remove_all runs only after copyItem returned true for the whole tree.
            fs::remove_all(from, ec);
            if (ec) {
                reportFault(in, ec.value(), item);
                return;
            }
        } else if (!copyItem(from, to, 0, error)) {
            reportFault(in, error, item);
            return;
        }
    }
}

void cmdCopy(Interp& in, Statement& st) {
    // Goes through copyFilesCommand, which returns without doing anything when no destination was
    // given.
    copyFilesCommand(in, st);
}

void cmdMove(Interp& in, Statement& st) {
    copyOrMove(in, st, true);
}

// Renames within the file's own folder: only the name part of the new name counts. An existing
// entry under the new name is never replaced.
void cmdRename(Interp& in, Statement& st) {
    Text source;
    std::vector<Text> items;
    if (!beginFileCommand(in, st, u"変更", source, items)) return;
    // Any folder part of the new name is dropped: "x/y.txt" renames to "y.txt" in the item's own
    // folder.
    Text newName = splitPath(in.evaluate(st.target)).second;
    // Exactly one item must result, so a wildcard matching several entries is refused with 211.
    if (items.size() != 1 || !usablePath(newName) || namesSelf(newName)) {
        in.raiseError(211, kIconError, newName);
        return;
    }
    std::string from = absolutePath(items[0]);
    std::string to = fs::path(from).parent_path().string() + "/" + toUtf8(newName);
    if (from == to) return;
    if (refusedForStore(in, from, StoreAccess::Remove) ||
        refusedForStore(in, to, StoreAccess::Write))
        return;
    // RENAME_NOREPLACE makes the existence check and the rename one step, so nothing created
    // meanwhile is replaced.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return;
    int e = errno;
    // EINVAL or ENOSYS means the flag is not supported by the file system or the kernel.
    if (e == EINVAL || e == ENOSYS) {
        // A file system without the no-replace flag: check, then rename.
        struct stat sb {};
        if (::lstat(to.c_str(), &sb) == 0) {
            reportFault(in, EEXIST, fromUtf8(to));
            return;
        }
        if (::rename(from.c_str(), to.c_str()) == 0) return;
        e = errno;
    }
    // EEXIST is reported with the name already taken; other errors with the source as the program
    // wrote it.
    reportFault(in, e, e == EEXIST ? fromUtf8(to) : source);
}

void cmdDelete(Interp& in, Statement& st) {
    // Registry keys, settings-file entries and associations are the registry family's forms.
    if (deleteSettingsForm(in, st)) return;
    const Text& object = st.object;
    // The フォルダ form removes one empty folder; a フォルダリスト word is left to the forms below.
    if (startsWith(object, u"フォルダ") && !startsWith(object, u"フォルダリスト")) {
        if (!in.checkProtection(1)) return;
        // The four characters of フォルダ are cut off and the rest is evaluated as the folder.
        Text folder = in.evaluate(object.substr(4));
        if (!usablePath(folder) || isRoot(folder)) {
            in.raiseError(211, kIconError, folder);
            return;
        }
        std::string p = absolutePath(folder);
        if (refusedForStore(in, p, StoreAccess::Remove)) return;
        // rmdir removes only an empty folder, so one with contents fails with the system's
        // message.
        if (::rmdir(p.c_str()) != 0)
            in.raiseError(211, kIconError, folder + u"\r\n" + errnoText(errno));
        return;
    }
    // in.objects gets the next chance; when it deletes a selection the command ends there.
    if (in.objects && in.objects->deleteSelection(in, trimBlanks(object))) return;
    Text source;
    std::vector<Text> items;
    if (!beginFileCommand(in, st, u"削除", source, items)) return;
    // Every item is checked for the root, then all for the store, before anything is removed.
    for (const Text& item : items)
        if (isRoot(item)) {
            in.raiseError(211, kIconError, item);
            return;
        }
    for (const Text& item : items)
        if (refusedForStore(in, absolutePath(item), StoreAccess::Remove)) return;
    // Without すぐ the items go to the trash; with it they are removed for good.
    if (!immediate(st)) {
        sendToTrash(in, items);
        return;
    }
    for (const Text& item : items) {
        std::error_code ec;
        // remove_all never follows a link: a link is removed, not what it points to.
        fs::remove_all(absolutePath(item), ec);
        if (ec) {
            reportFault(in, ec.value(), item);
            return;
        }
    }
}

void cmdSetAttributes(Interp& in, Statement& st) {
    if (!in.checkProtection(1)) return;
    Text name = in.evaluate(st.object);
    int value = 0;
    // The target is tried as a literal word, then evaluated; several cells set bits by position
    // (read-only, hidden, system, archive), so "1,0,0,1" gives 33.
    if (!attributeWord(trimBlanks(st.target), value)) {
        Text v = trimBlanks(in.evaluate(st.target));
        if (v.empty()) {
            in.raiseError(40, kIconInformation, u"取得したい属性");
            return;
        }
        std::vector<Text> cells = splitList(v);
        if (cells.size() > 1) {
            static const int bits[] = {1, 2, 4, 32};
            for (size_t i = 0; i < cells.size() && i < 4; ++i)
                if (toInteger(trimBlanks(cells[i])) != 0) value |= bits[i];
        } else if (!attributeWord(v, value)) {
            // A single value that is no word is read as a number, keeping its low 16 bits.
            value = static_cast<int>(toInteger(v) & 0xFFFF);
        }
    }
    std::string p = systemPath(name);
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    struct stat sb {};
    if (!usablePath(name) || ::lstat(p.c_str(), &sb) != 0) {
        reportMissing(in, name);
        return;
    }
    if (refusedForStore(in, p, StoreAccess::Write)) return;
    if (S_ISLNK(sb.st_mode)) return; // a link has no mode of its own to change
    mode_t mode = sb.st_mode & 07777;
    // Read-only clears every write bit; clearing read-only adds back only the owner's write bit,
    // leaving group and others as they were.
    mode = (value & 1) ? mode & ~(S_IWUSR | S_IWGRP | S_IWOTH) : mode | S_IWUSR;
    if (::chmod(p.c_str(), mode) != 0) {
        reportFault(in, errno, name);
        return;
    }
    // Only hidden, system and archive are stored; 0 removes the attribute, so later reads give 0.
    int extra = value & (2 | 4 | 32);
    if (extra) {
        std::string text = std::to_string(extra);
        // Where the file system keeps no user attributes, the bits are not kept: no error.
        ::lsetxattr(p.c_str(), kAttributeName, text.data(), text.size(), 0);
    } else {
        ::lremovexattr(p.c_str(), kAttributeName);
    }
}

// Calls the progress procedure with percent, done and total only when the whole percent changes: 3
// of 7 gives 42, 4 of 7 gives 57.
void callProgress(Interp& in, FileOpsState& state, size_t done, size_t total, int& last) {
    if (state.progressProcedure.empty() || total == 0) return;
    int percent = static_cast<int>(done * 100 / total);
    if (percent == last) return;
    last = percent;
    Text args = formatNumber(percent) + u"," + formatNumber(static_cast<double>(done)) + u"," +
                formatNumber(static_cast<double>(total));
    in.callProcedure(state.progressProcedure, args, true, nullptr);
}

void cmdBackup(Interp& in, Statement& st) {
    if (!in.checkProtection(1)) return;
    Text source = in.evaluate(st.object);
    Text dest = in.evaluate(st.target);
    if (!usablePath(source) || !usablePath(dest)) {
        in.raiseError(201, kIconError, source);
        return;
    }
    // The source is read like a listing argument: a folder, or a folder part with ";"-separated
    // patterns.
    ListRequest r;
    if (isFolder(source)) {
        r.folder = withSlash(source);
    } else {
        auto [folder, pattern] = splitPath(source);
        if (!folder.empty() && !isFolder(folder)) {
            in.raiseError(201, kIconError, source);
            return;
        }
        r.folder = folder;
        for (const Text& p : splitText(pattern, u";"))
            if (!p.empty()) r.patterns.push_back(p);
    }
    // Paths are compared and joined in absolute form; an empty folder part means the current
    // folder.
    std::string from = absolutePath(r.folder.empty() ? Text(u".") : r.folder);
    std::string to = absolutePath(dest);
    if (within(to, from, true)) {
        reportFault(in, EINVAL, dest); // a backup inside its own source would grow forever
        return;
    }
    if (refusedForStore(in, to, StoreAccess::Write)) return;
    std::vector<Text> files;
    // Files only, hidden ones and those under hidden folders left out, each relative to the source
    // folder.
    walkTree(r, Text(), false, 0, files);
    FileOpsState& state = in.familyState<FileOpsState>();
    int last = -1;
    for (size_t i = 0; i < files.size(); ++i) {
        std::string rel = toUtf8(files[i]);
        std::string src = from + "/" + rel, dst = to + "/" + rel;
        struct stat ss {
        }, ds{};
        if (::lstat(src.c_str(), &ss) != 0) continue; // gone since the listing
        bool exists = ::lstat(dst.c_str(), &ds) == 0;
        // A file is copied when the destination lacks it or is older, compared to the nanosecond;
        // copyItem copies the time too, so an unchanged file is skipped next run.
        bool newer =
            !exists || ss.st_mtim.tv_sec > ds.st_mtim.tv_sec ||
            (ss.st_mtim.tv_sec == ds.st_mtim.tv_sec && ss.st_mtim.tv_nsec > ds.st_mtim.tv_nsec);
        if (newer) {
            std::error_code ec;
            fs::create_directories(fs::path(dst).parent_path(), ec);
            int error = ec ? ec.value() : 0;
            if (ec || !copyItem(src, dst, 0, error)) {
                // The stop flag is cleared before reporting so a later backup does not start out
                // stopped.
                state.abort = false;
                reportFault(in, error, fromUtf8(dst));
                return;
            }
        }
        // Progress counts every listed file, copied or skipped.
        callProgress(in, state, i + 1, files.size(), last);
        // pollStop, or a 中止 of ダウンロード setting the flag, ends the loop after the current file.
        if (in.pollStop() || state.abort) break;
    }
    state.abort = false;
}

// 作: the folder and shortcut forms. Every other sentence creates an object, which the window
// layer does; without it the object cannot be made.
void cmdMake(Interp& in, Statement& st) {
    const Text what = trimBlanks(st.object);
    // The folder list is a kind word, not a folder named リスト….
    if (startsWith(what, u"フォルダリスト") && in.objects && in.objects->createObject(in, st))
        return;
    // The rest after the four characters of フォルダ is evaluated and created with its parents; an
    // existing folder is no error.
    if (startsWith(what, u"フォルダ")) {
        if (!in.checkProtection(1)) return;
        Text folder = in.evaluate(trimBlanks(TextView(what).substr(4)));
        if (!usablePath(folder)) {
            in.raiseError(211, kIconInformation, folder);
            return;
        }
        if (refusedForStore(in, absolutePath(folder), StoreAccess::Write)) return;
        std::error_code ec;
        fs::create_directories(absolutePath(folder), ec);
        // A failed creation raises 202 with the folder as written.
        if (ec) in.raiseError(202, kIconError, folder);
        return;
    }
    if (startsWith(what, u"ショートカット")) {
        if (!in.checkProtection(1)) return;
        Text file = in.evaluate(trimBlanks(TextView(what).substr(7)));
        if (!usablePath(file)) {
            in.raiseError(212, kIconError);
            return;
        }
        // The .lnk ending is added when missing, compared after case folding.
        if (!endsWith(foldLatinCase(file), u".lnk")) file += u".lnk";
        if (refusedForStore(in, systemPath(file), StoreAccess::Write)) return;
        // The target and its arguments are split at the first blank outside double quotes.
        Text command = in.evaluate(particleArg(st, u"の"));
        Text target = command, arguments;
        bool quoted = false;
        // Quotes stay in the target here; writeShortcut strips one surrounding pair.
        for (size_t i = 0; i < command.size(); ++i) {
            if (command[i] == u'"') quoted = !quoted;
            if (command[i] == u' ' && !quoted) {
                target = command.substr(0, i);
                arguments = command.substr(i + 1);
                break;
            }
        }
        Text icon = in.evaluate(particleArg(st, u"で"));
        // Without a で argument, the target with every quote removed becomes the icon.
        if (icon.empty()) icon = replaceAll(target, u"\"", u"");
        Text description;
        // The shortcut's working folder is the folder part of the shortcut file itself.
        if (!writeShortcut(file, target, arguments, splitPath(file).first, icon, description)) {
            in.raiseError(999, kIconWarning, description);
            in.raiseError(212, kIconError);
        }
        return;
    }
    // 自己解凍書庫 is accepted and does nothing.
    if (startsWith(what, u"自己解凍書庫")) return;
    if (in.objects && in.objects->createObject(in, st)) return;
    // Raised with the object word when no form above and no object maker took the sentence.
    in.raiseError(103, kIconInformation, what);
}

// 中止: ダウンロード stops the running transfer or backup at its next block. Printing and
// browsers come with their own parts; until then there is nothing of theirs to stop.
void cmdAbort(Interp& in, Statement& st) {
    Text what = trimBlanks(st.object);
    // The bare words are taken as written; anything else is evaluated first, so a variable can
    // hold them.
    if (!what.empty() && what != u"ダウンロード" && what != u"印刷") what = in.evaluate(what);
    if (what == u"ダウンロード") {
        // Only sets the flag; cmdBackup checks it after each file and clears it.
        in.familyState<FileOpsState>().abort = true;
        return;
    }
    // 印刷 is accepted with nothing to stop.
    if (what == u"印刷") return;
    in.raiseError(41, kIconInformation, u"中止する対象");
}

// Command words and their handlers; only 作 lists particles, of which cmdMake reads の and で through
// particleArg.
constexpr CommandBinding kCommands[] = {
    {u"中止", cmdAbort, nullptr, 0},
    {u"移動", cmdMove, nullptr, 0},
    {u"コピー", cmdCopy, nullptr, 0},
    {u"削除", cmdDelete, nullptr, 0},
    {u"ファイル属性変更", cmdSetAttributes, nullptr, 0},
    {u"変更", cmdRename, nullptr, 0},
    {u"バックアップ", cmdBackup, nullptr, 0},
    {u"作", cmdMake, u"の で として", 0},
};

// Function words and their handlers; several folder words share fnNoFolder, and スタートメニューフォルダ and
// プログラムフォルダ both lead to the applications folder.
constexpr FunctionBinding kFunctions[] = {
    {u"ファイル検索", fnFindFile, nullptr, 0},
    {u"フォルダ検索", fnFindFolder, nullptr, 0},
    {u"ドライブ検索", fnDriveSearch, nullptr, 0},
    {u"ファイルサイズ", fnFileSize, nullptr, 1},
    {u"ファイル更新日", fnFileDate, nullptr, 1},
    {u"ファイル属性", fnFileAttributes, nullptr, 1},
    {u"フォルダだけ", fnFolderOnly, nullptr, 1},
    {u"名称だけ", fnStemOnly, nullptr, 1},
    {u"名前だけ", fnNameOnly, nullptr, 1},
    {u"拡張子だけ", fnExtensionOnly, nullptr, 1},
    {u"ファイル一覧", fnFileList, nullptr, 1},
    {u"フォルダ一覧", fnFolderList, nullptr, 1},
    {u"ドライブ一覧", fnDriveList, nullptr, 0},
    {u"全ファイル一覧", fnAllFiles, nullptr, 1},
    {u"全フォルダ一覧", fnAllFolders, nullptr, 1},
    {u"作業フォルダ", fnWorkFolder, nullptr, 0},
    {u"相対パス", fnRelativePath, nullptr, 2},
    {u"ショートカット取得", fnShortcutTarget, nullptr, 1},
    {u"選択されたファイル", fnSelectedFiles, nullptr, 0},
    {u"ウィンドウズフォルダ", fnNoFolder, nullptr, 0},
    {u"システムフォルダ", fnNoFolder, nullptr, 0},
    {u"テンポラリフォルダ", fnTempFolder, nullptr, 0},
    {u"デスクトップフォルダ", fnDesktop, nullptr, 0},
    {u"マイドキュメントフォルダ", fnDocuments, nullptr, 0},
    {u"お気に入りフォルダ", fnNoFolder, nullptr, 0},
    {u"スタートメニューフォルダ", fnApplications, nullptr, 0},
    {u"プログラムフォルダ", fnApplications, nullptr, 0},
    {u"スタートアップフォルダ", fnStartup, nullptr, 0},
    {u"送るフォルダ", fnNoFolder, nullptr, 0},
    {u"今の位置", fnProgramFolder, nullptr, 0},
    {u"ファイルサイズ形式", fnByteSizeForm, nullptr, 1},
    {u"アプリのファイル名", fnProgramName, nullptr, 0},
    {u"プログラムファイルフォルダ", fnProgramFiles, nullptr, 0},
    {u"プロファイルフォルダ", fnProfile, nullptr, 0},
    {u"アプリケーションデータフォルダ", fnAppData, nullptr, 0},
};

// 作業フォルダ is both a function that reads the working folder and a setting that changes it.
constexpr SettingBinding kSettings[] = {
    {u"処理状況", setProgress},
    {u"作業フォルダ", setWorkFolder},
};

} // namespace

Text relativePath(const Text& base, const Text& path) {
    // Comparison is on folded text with "/" turned into "\", so spellings that differ only in case
    // or separator share their folders.
    auto norm = [](const Text& t) {
        Text n = foldLatinCase(t);
        std::replace(n.begin(), n.end(), u'/', u'\\');
        return n;
    };
    Text b = norm(base), p = norm(path);
    // The common part ends at a separator, so only whole folders are shared.
    size_t common = 0;
    // common ends just after the last shared separator: base "a\b\c" and path "a\b\d.txt" share
    // "a\b\".
    for (size_t i = 0; i < b.size() && i < p.size() && b[i] == p[i]; ++i)
        if (b[i] == u'\\') common = i + 1;
    // Equal paths are wholly common, giving empty text.
    if (b.size() == p.size() && b == p) common = b.size();
    // Each separator left in the base after the common part is one step up; base "a\b\c\" and path
    // "a\x.txt" give two steps, "..\..\x.txt", while a base without a final separator is read as a
    // file in its folder.
    size_t up =
        static_cast<size_t>(std::count(b.begin() + static_cast<long>(common), b.end(), u'\\'));
    // The output uses "\" when the path has one or neither side has "/"; otherwise "/".
    Text sep = path.find(u'\\') != Text::npos ||
                       (path.find(u'/') == Text::npos && base.find(u'/') == Text::npos)
                   ? Text(u"\\")
                   : Text(u"/");
    Text out;
    for (size_t i = 0; i < up; ++i) out += u".." + sep;
    // The rest comes from the original path, so its own case and separators are kept.
    return out + path.substr(std::min(common, path.size()));
}

bool writeShortcut(const Text& file, const Text& target, const Text& arguments,
                   const Text& workFolder, const Text& icon, Text& description) {
    auto clean = [](Text t) {
        // A line break would start another key of the entry.
        for (char16_t& c : t)
            if (c == u'\r' || c == u'\n') c = u' ';
        return toUtf8(t);
    };
    // One surrounding pair of quotes is removed; Exec quotes the target again.
    Text bare = target;
    if (bare.size() >= 2 && bare.front() == u'"' && bare.back() == u'"')
        bare = bare.substr(1, bare.size() - 2);
    // Both Exec and X-Tavomi-Target are written; readShortcutTarget takes the latter first, so the
    // target comes back without Exec's quoting.
    std::string text = "[Desktop Entry]\nType=Application\nName=" +
                       clean(splitPath(splitPath(file).second).second) + "\nExec=\"" + clean(bare) +
                       "\"" + (arguments.empty() ? "" : " " + clean(arguments)) +
                       "\nPath=" + clean(workFolder) + "\n" +
                       (icon.empty() ? std::string() : "Icon=" + clean(icon) + "\n") +
                       "X-Tavomi-Target=" + clean(bare) + "\n";
    Text d;
    // Written through writeFileAtomically, so a failed write keeps any older shortcut.
    if (writeFileAtomically(file, text, d) != FileStatus::Ok) {
        description = d;
        return false;
    }
    return true;
}

Text readShortcutTarget(const Text& file) {
    std::string bytes;
    Text d;
    // A file that is missing, not regular or unreadable gives empty text.
    if (readRegularFile(file, bytes, d) != FileStatus::Ok) return Text();
    Text exec;
    for (const Text& raw : splitText(fromUtf8(bytes), u"\n")) {
        Text line = raw;
        // Lines ending in CR LF are accepted too.
        if (!line.empty() && line.back() == u'\r') line.pop_back();
        // X-Tavomi-Target wins at once, wherever it appears.
        if (startsWith(line, u"X-Tavomi-Target=")) return line.substr(16);
        // URL= is used only when no Exec has been seen yet; a later Exec still replaces it.
        if (startsWith(line, u"URL=") && exec.empty()) exec = line.substr(4);
        if (startsWith(line, u"Exec=")) {
            Text v = line.substr(5);
            // A quoted Exec gives the text inside its first pair of quotes, an unquoted one the
            // text up to its first blank.
            if (!v.empty() && v[0] == u'"') {
                size_t end = v.find(u'"', 1);
                exec = v.substr(1, end == Text::npos ? Text::npos : end - 1);
            } else {
                exec = v.substr(0, v.find(u' '));
            }
        }
    }
    return exec;
}

// Registers this family's commands, functions and settings with the vocabulary.
void bindFileOpsFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
    b.bind(kSettings);
}

void copyFilesCommand(Interp& in, Statement& st) {
    // Without a destination the command returns at once, with no evaluation and no error.
    if (st.target.empty()) return;
    copyOrMove(in, st, false);
}

} // namespace tavomi
