// Built-in family: registry, settings files, application settings and file associations.
// The registry is the user's settings store (platform/settings_store.h); settings files are
// read and written by a small engine of our own, in the language's code page with CR LF, so a
// file keeps its order, comments and spelling.
#include "library/registry.h"

#include "core/arrays.h"
#include "core/brackets.h"
#include "library/common.h"
#include "library/encoding_forms.h"
#include "library/families.h"
#include "library/fileio.h"
#include "library/settings_file.h"
#include "library/store_guard.h"
#include "platform/settings_store.h"

#include <cmath>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {

namespace {

constexpr char16_t kHkcu[] = u"HKEY_CURRENT_USER";
constexpr char16_t kHkcr[] = u"HKEY_CLASSES_ROOT";
constexpr char16_t kSavePlace[] = u"設定の保存先";
constexpr char16_t kByteListMessage[] =
    u"バイナリ配列が正しくありません。\\nバイナリ配列は10進数で指定してください。";

// An empty name means no settings file was chosen; 設定 then reports error 41, deleting an entry
// reports 41 too, and the 設定 function gives its default.
struct SettingsFileState {
    Text name; // as the program set it; empty at program reset
};

// The store is made at the default folder and kept in the interpreter's family state, so later
// calls return the same store.
SettingsStore& storeOf(Interp& in) {
    struct Holder {
        SettingsStore store{SettingsStore::defaultFolder()};
    };
    return in.familyState<Holder>().store;
}

// ---- Places: words joined by "の"

// The text split at its first top-level "の"; `rest` empty when there is none.
bool splitAtNo(const Text& text, Text& first, Text& rest) {
    // p is used as a 1-based position of the の, 0 for none: for 色の赤, p is 2, first is 色 and rest
    // 赤; a later の stays in rest.
    size_t p = findOutside(text, u"の");
    if (p == 0) {
        first = trimBlanks(text);
        rest.clear();
        return false;
    }
    first = trimBlanks(TextView(text).substr(0, p - 1));
    rest = trimBlanks(TextView(text).substr(p));
    return true;
}

// Key paths compared as the store compares them: parts without case, empty parts dropped.
std::vector<Text> keyParts(const Text& path) {
    std::vector<Text> out;
    for (const Text& part : splitText(path, u"\\"))
        if (!part.empty()) out.push_back(settingsFold(part));
    return out;
}

// The key that holds the protection setting cannot be changed by programs: neither it, nor
// anything below it, nor (for deletion) a key above it.
bool touchesProtection(const Text& root, const Text& key, bool alsoAbove) {
    // Only HKEY_CURRENT_USER holds the guarded key. The loop compares the common prefix; a key
    // equal to or below the guarded one always touches it, while a shorter key matching all its
    // parts is an ancestor and counts only with alsoAbove. A key of no parts is the root, so it is
    // an ancestor too.
    if (root != kHkcu) return false;
    std::vector<Text> guarded = keyParts(SettingsStore::programSettingsKey(u"Tavomi", u"Secure"));
    std::vector<Text> parts = keyParts(key);
    size_t n = std::min(parts.size(), guarded.size());
    for (size_t i = 0; i < n; ++i)
        if (parts[i] != guarded[i]) return false;
    return parts.size() >= guarded.size() || alsoAbove;
}

struct RegistryPlace {
    Text root, key, name;
};

// "ROOT\key path\value name"; reports error 32 and returns false when it is not one.
bool parseRegistryPlace(Interp& in, const Text& path, RegistryPlace& out) {
    // At least two backslashes are needed, the first ending the root and the last starting the
    // value name: HKEY_CURRENT_USER\Software\A\Size gives key Software\A and name Size; one
    // backslash leaves no key part and is error 32.
    size_t first = path.find(u'\\');
    size_t last = path.rfind(u'\\');
    if (first == Text::npos || first == last) {
        in.raiseError(32, kIconWarning, path);
        return false;
    }
    // An unknown root is error 32 as well, naming only the root text.
    Text root = SettingsStore::canonicalRoot(path.substr(0, first));
    if (root.empty()) {
        in.raiseError(32, kIconError, path.substr(0, first));
        return false;
    }
    out.root = root;
    out.key = path.substr(first + 1, last - first - 1);
    out.name = path.substr(last + 1);
    return true;
}

// Only the part before the first NUL of a stored text is shown.
Text cutAtZero(const Text& t) {
    size_t z = t.find(u'\0');
    return z == Text::npos ? t : t.substr(0, z);
}

Text valueAsText(const SettingsValue& v) {
    switch (v.type) {
    case SettingsValue::Text:
    case SettingsValue::Expandable:
        return cutAtZero(v.text);
    case SettingsValue::Number:
        // Numbers are stored as 32 bits and shown signed, so 4294967295 reads back as -1, the
        // inverse of how writeRegistry stores them.
        return formatNumber(static_cast<double>(static_cast<int32_t>(v.number)));
    case SettingsValue::MultiLine:
        return joinText(v.lines, u"\r\n");
    // Binary and any other type become a byte list.
    default:
        return formatByteList(v.bytes);
    }
}

// ---- Settings files

// A bare name lives in the user's data folder; a name with a folder part is used as given.
std::string settingsFilePath(const Text& name, bool makeFolder) {
    // Either separator makes the name a path of its own, given to systemPath.
    if (name.find_first_of(u"/\\") != Text::npos) return systemPath(name);
    const char* xdg = std::getenv("XDG_DATA_HOME");
    std::string folder;
    // XDG_DATA_HOME counts only when absolute; otherwise HOME/.local/share is used, or
    // /tmp/.local/share when HOME is unset or empty.
    if (xdg && xdg[0] == '/') {
        folder = xdg;
    } else {
        const char* home = std::getenv("HOME");
        folder = std::string(home && home[0] ? home : "/tmp") + "/.local/share";
    }
    // Folders are made only when writing; mkdir's result is not checked, so an existing folder
    // does not stop the write.
    if (makeFolder) {
        ::mkdir(folder.c_str(), 0700);
        ::mkdir((folder + "/tavomi").c_str(), 0700);
    }
    return folder + "/tavomi/" + toUtf8(name);
}

bool usableFileName(const Text& name) {
    Text n = trimBlanks(name);
    return !n.empty() && n != u"." && n != u"..";
}

// exists is true only for a file that was read; a missing file succeeds with lines untouched and
// exists false, and any other status returns false.
bool loadIni(Interp& in, const std::string& path, std::vector<Text>& lines, bool& exists) {
    std::string bytes;
    Text description;
    FileStatus s = readRegularFile(fromUtf8(path), bytes, description);
    exists = s == FileStatus::Ok;
    if (s == FileStatus::NotFound) return true;
    if (!exists) return false;
    // Bytes are decoded in the interpreter's code page, the same one saveIni encodes with.
    lines = settingsFileLines(decodeCodePage(bytes, in.codePage));
    return true;
}

bool saveIni(Interp& in, const std::string& path, const std::vector<Text>& lines) {
    return writeFileAtomically(fromUtf8(path),
                               encodeCodePage(settingsFileText(lines), in.codePage));
}

// A missing file, like an unreadable one, is false, so the caller falls back to its default.
bool readIni(Interp& in, const Text& file, const Text& section, const Text& key, Text& value) {
    if (!usableFileName(file)) return false;
    std::vector<Text> lines;
    bool exists = false;
    if (!loadIni(in, settingsFilePath(file, false), lines, exists) || !exists) return false;
    return readSettingsEntry(lines, section, key, value);
}

bool writeIni(Interp& in, const Text& file, const Text& section, const Text& key,
              const Text& value) {
    if (!usableFileName(file)) return false;
    std::vector<Text> probe;
    // The entry is first tried on an empty list, so one the engine refuses fails before any folder
    // is made or the file is read.
    if (!writeSettingsEntry(probe, section, key, value)) return false;
    std::string path = settingsFilePath(file, true);
    std::vector<Text> lines;
    bool exists = false;
    // A missing file leaves lines empty, and the save then creates it.
    if (!loadIni(in, path, lines, exists)) return false;
    writeSettingsEntry(lines, section, key, value);
    return saveIni(in, path, lines);
}

// Removes a key, or the whole section when `key` is empty. A missing entry is no fault.
bool removeIni(Interp& in, const Text& file, const Text& section, const Text& key) {
    if (!usableFileName(file) || trimBlanks(section).empty()) return false;
    std::string path = settingsFilePath(file, false);
    std::vector<Text> lines;
    bool exists = false;
    if (!loadIni(in, path, lines, exists)) return false;
    // With no file, or when removeSettingsEntry reports false, the file is not rewritten and the
    // call still succeeds.
    if (!exists || !removeSettingsEntry(lines, section, key)) return true;
    return saveIni(in, path, lines);
}

// ---- 設定 (command)

void writeRegistry(Interp& in, Statement& st, const Text& pathRaw) {
    // Registry writes and associations check protection category 0; settings files use category 1.
    if (!in.checkProtection(0)) return;
    RegistryPlace place;
    if (!parseRegistryPlace(in, in.evaluate(pathRaw), place)) return;
    if (touchesProtection(place.root, place.key, false)) {
        in.raiseError(26, kIconWarning, place.root);
        return;
    }
    // The で-word is taken literally when it is one of the four type names, otherwise evaluated, so
    // a variable can hold the type; no type or an unknown one stores plain text.
    Text kind = trimBlanks(particleArg(st, u"で"));
    if (!kind.empty() && kind != u"バイナリ" && kind != u"数値" && kind != u"複数行文字列" &&
        kind != u"展開可能な文字列")
        kind = in.evaluate(kind);
    Text value = in.evaluate(st.object);
    SettingsValue v;
    if (kind == u"数値") {
        // Only what reads back as the same number is written.
        double n = std::nearbyint(numericValue(value));
        // The negated test also rejects NaN; an in-range n is kept as its 32-bit pattern, so -1 is
        // stored as 4294967295.
        if (!(n >= -2147483648.0 && n <= 2147483647.0)) {
            in.raiseError(26, kIconWarning, place.root);
            return;
        }
        v.type = SettingsValue::Number;
        v.number = static_cast<uint32_t>(static_cast<int32_t>(n));
    } else if (kind == u"バイナリ") {
        v.type = SettingsValue::Binary;
        if (!parseByteList(value, v.bytes)) {
            in.raiseErrorText(kByteListMessage, 90, kIconInformation);
            return;
        }
    } else if (kind == u"複数行文字列") {
        v.type = SettingsValue::MultiLine;
        // An empty value stores no lines rather than one empty line.
        if (!value.empty()) v.lines = splitText(value, u"\r\n");
    } else {
        v = SettingsValue::ofText(value, kind == u"展開可能な文字列" ? SettingsValue::Expandable
                                                                     : SettingsValue::Text);
    }
    // Any failure of the store reports error 26 with the root.
    if (!storeOf(in).write(place.root, place.key, place.name, v))
        in.raiseError(26, kIconWarning, place.root);
}

// 設定 picks its store by the target's first word: レジストリ, 設定ファイル, or otherwise an application name.
void cmdSet(Interp& in, Statement& st) {
    Text first, rest;
    // The result is not needed: without の the whole target is the application name and rest stays
    // empty.
    splitAtNo(st.target, first, rest);
    if (first == u"レジストリ") {
        writeRegistry(in, st, rest);
        return;
    }
    if (first == u"設定ファイル") {
        // The target must be 設定ファイルのsectionのkey, with exactly one more の after the section, and a
        // file must be chosen; otherwise error 41.
        if (!in.checkProtection(1)) return;
        Text sectionRaw, keyRaw;
        const Text& file = in.familyState<SettingsFileState>().name;
        if (!splitAtNo(rest, sectionRaw, keyRaw) || keyRaw.empty() || file.empty() ||
            findOutside(keyRaw, u"の") != 0) {
            in.raiseError(41, kIconWarning, kSavePlace);
            return;
        }
        Text section = in.evaluate(sectionRaw), key = in.evaluate(keyRaw);
        Text value = in.evaluate(st.object);
        // The write is checked against the path without creating folders; a refused write returns
        // at once.
        if (refusedForStore(in, settingsFilePath(file, false), StoreAccess::Write)) return;
        if (!writeIni(in, file, section, key, value)) in.raiseError(39, kIconError);
        return;
    }
    if (first.empty()) {
        in.raiseError(41, kIconWarning, kSavePlace);
        return;
    }
    // Here first names an application whose settings live under AppSettings in the program
    // settings of Tavomi.
    Text value = in.evaluate(st.object);
    Text key = rest.empty() ? Text() : in.evaluate(rest);
    // A key that evaluates empty is error 41 rather than turning into the whole-application form.
    if (!rest.empty() && key.empty()) {
        in.raiseError(41, kIconWarning, kSavePlace);
        return;
    }
    SettingsStore& store = storeOf(in);
    Text section = u"AppSettings\\" + first;
    bool ok = true;
    if (rest.empty()) {
        // Without a key only the removal of the whole application has a meaning; a value
        // with no key to go to is a mistake, not a request to erase everything.
        if (!value.empty()) {
            in.raiseError(41, kIconWarning, kSavePlace);
            return;
        }
        if (store.keyExists(kHkcu, SettingsStore::programSettingsKey(u"Tavomi", section)))
            ok = store.removeProgramSetting(u"Tavomi", section, Text());
    } else if (value.empty()) {
        // An empty value with a key removes that key only when it exists, so removing nothing is
        // no fault.
        if (store.programSetting(u"Tavomi", section, key))
            ok = store.removeProgramSetting(u"Tavomi", section, key);
    } else {
        ok = store.setProgramSetting(u"Tavomi", section, key, value);
    }
    if (!ok) in.raiseError(26, kIconWarning, kHkcu);
}

// ---- 設定 (function): place, default

Text fnSetting(Interp& in, const Text& args) {
    // Pieces are split raw: only the default is evaluated here, and each branch evaluates its own
    // place parts.
    std::vector<Text> pieces = argPieces(args);
    Text placeText = pieces.empty() ? Text() : pieces[0];
    Text fallback = pieces.size() > 1 ? in.evaluate(pieces[1]) : Text();
    Text first, rest;
    // A place needs a の with something after it, else error 35.
    if (!splitAtNo(placeText, first, rest) || rest.empty()) {
        in.raiseError(35, kIconWarning);
        return Text();
    }
    if (first == u"レジストリ") {
        RegistryPlace place;
        if (!parseRegistryPlace(in, in.evaluate(rest), place)) return Text();
        auto v = storeOf(in).read(place.root, place.key, place.name);
        // A missing registry value gives the default, not an error.
        return v ? valueAsText(*v) : fallback;
    }
    if (first == u"設定ファイル") {
        Text sectionRaw, keyRaw, value;
        const Text& file = in.familyState<SettingsFileState>().name;
        // Every settings-file problem, including no chosen file, quietly gives the default.
        if (!splitAtNo(rest, sectionRaw, keyRaw) || file.empty()) return fallback;
        if (readIni(in, file, in.evaluate(sectionRaw), in.evaluate(keyRaw), value)) return value;
        return fallback;
    }
    auto v = storeOf(in).programSetting(u"Tavomi", u"AppSettings\\" + first, in.evaluate(rest));
    return v ? *v : fallback;
}

Text fnSettingsFile(Interp& in, const Text&) {
    return in.familyState<SettingsFileState>().name;
}

void setSettingsFile(Interp& in, Statement& st) {
    // The name is stored as evaluated and resolved by settingsFilePath at each access.
    in.familyState<SettingsFileState>().name = in.evaluate(st.object);
}

// ---- Listing keys and values

Text listOf(Interp& in, const Text& args, bool values) {
    // Unlike a value place, one backslash is enough here and the key may be empty, which lists the
    // root itself.
    std::vector<Text> a = evalArgs(in, args, 1);
    const Text& path = a[0];
    size_t slash = path.find(u'\\');
    if (slash == Text::npos) {
        in.raiseError(32, kIconWarning, path);
        return Text();
    }
    Text root = SettingsStore::canonicalRoot(path.substr(0, slash));
    if (root.empty()) {
        in.raiseError(32, kIconError, path);
        return Text();
    }
    Text key = path.substr(slash + 1);
    SettingsStore& store = storeOf(in);
    auto names = values ? store.valueNames(root, key) : store.subkeys(root, key);
    // An absent list is error 32 naming the whole path.
    if (!names) {
        in.raiseError(32, kIconError, path);
        return Text();
    }
    Text out;
    for (size_t i = 0; i < names->size(); ++i) {
        if (i) out += u',';
        // Names are comma-joined; the unnamed default value shows as (既定), all others are escaped
        // as elements.
        out += (*names)[i].empty() ? Text(u"(既定)") : escapeElement((*names)[i]);
    }
    return out;
}

Text fnSubkeys(Interp& in, const Text& args) {
    return listOf(in, args, false);
}

Text fnValueNames(Interp& in, const Text& args) {
    return listOf(in, args, true);
}

// ---- File associations

Text defaultText(SettingsStore& store, const Text& root, const Text& key) {
    // Only the key's unnamed value counts, and only as text; a number or byte list gives the empty
    // text.
    auto v = store.read(root, key, Text());
    if (!v || (v->type != SettingsValue::Text && v->type != SettingsValue::Expandable))
        return Text();
    return cutAtZero(v->text);
}

// An identifier read from the store names one key of its own: never a path, never another
// extension's key.
bool usableIdentifier(const Text& id) {
    return !id.empty() && id[0] != u'.' && id.find(u'\\') == Text::npos;
}

Text extensionOf(const Text& t) {
    Text e = trimBlanks(t);
    while (!e.empty() && e[0] == u'.') e.erase(0, 1);
    return e;
}

// An extension's key names an identifier, whose keys hold the description, the open command and
// the icon.
void cmdAssociate(Interp& in, Statement& st) {
    if (!in.checkProtection(0)) return;
    const auto& a = splitCached(st, {u"として", u"で"});
    Text ext = extensionOf(in.evaluate(st.object));
    Text command = in.evaluate(st.target);
    Text description = in.evaluate(a[0]);
    // として gives the description and で the icon, which defaults to the command.
    Text icon = a[1].empty() ? command : in.evaluate(a[1]);
    // An empty extension, or one with a backslash, would name no single key: error 39.
    if (ext.empty() || ext.find(u'\\') != Text::npos) {
        in.raiseError(39, kIconError);
        return;
    }
    SettingsStore& store = storeOf(in);
    Text extKey = u"." + ext;
    Text id = defaultText(store, kHkcr, extKey);
    bool ok = true;
    // An existing identifier that is a path or another extension is refused rather than written
    // through.
    if (!usableIdentifier(id) && !id.empty()) {
        in.raiseError(26, kIconWarning, kHkcr);
        return;
    }
    if (id.empty()) {
        // With no identifier, one is made from the folded extension plus File and written as the
        // extension key's default.
        id = settingsFold(ext) + u"File";
        ok = store.write(kHkcr, extKey, Text(), SettingsValue::ofText(id));
    }
    // The && chain stops at the first failed write, leaving earlier keys in place, and reports
    // error 26 once.
    ok = ok && store.write(kHkcr, id, Text(), SettingsValue::ofText(description)) &&
         store.write(kHkcr, id + u"\\shell\\open\\command", Text(),
                     SettingsValue::ofText(command)) &&
         store.write(kHkcr, id + u"\\DefaultIcon", Text(), SettingsValue::ofText(icon));
    if (!ok) in.raiseError(26, kIconWarning, kHkcr);
}

// Removes an extension's key, and its identifier's key when no other extension still names it.
void deleteAssociation(Interp& in, const Text& extRaw) {
    if (!in.checkProtection(0)) return;
    Text ext = extensionOf(in.evaluate(extRaw));
    if (ext.empty() || ext.find(u'\\') != Text::npos) {
        in.raiseError(39, kIconError);
        return;
    }
    SettingsStore& store = storeOf(in);
    Text extKey = u"." + ext;
    // A missing extension key is error 30 naming the full key.
    if (!store.keyExists(kHkcr, extKey)) {
        in.raiseError(30, kIconError, Text(kHkcr) + u"\\" + extKey);
        return;
    }
    // The identifier is read before the extension key goes, since that key holds it.
    Text id = defaultText(store, kHkcr, extKey);
    // The third argument is the same one that 完全 sets in deleteRegistryKey.
    if (!store.removeKey(kHkcr, extKey, true)) {
        in.raiseError(30, kIconError, Text(kHkcr) + u"\\" + extKey);
        return;
    }
    // The identifier may serve other extensions too; its keys go only with the last of them.
    if (!usableIdentifier(id) || !store.keyExists(kHkcr, id)) return;
    // Any remaining extension key whose default folds equal to id keeps it; when the list cannot
    // be read, id is removed anyway.
    auto others = store.subkeys(kHkcr, Text());
    if (others) {
        for (const Text& k : *others)
            if (!k.empty() && k[0] == u'.' &&
                settingsFold(defaultText(store, kHkcr, k)) == settingsFold(id))
                return;
    }
    if (!store.removeKey(kHkcr, id, true)) in.raiseError(30, kIconError, Text(kHkcr) + u"\\" + id);
}

// ---- 削除 of registry keys and settings-file entries

void deleteRegistryKey(Interp& in, Statement& st, const Text& pathRaw) {
    if (!in.checkProtection(0)) return;
    Text path = in.evaluate(pathRaw);
    // 完全 in the target sets removeKey's third argument.
    bool whole = trimBlanks(st.target) == u"完全";
    size_t slash = path.find(u'\\');
    // Without a backslash the whole path is the root and the key stays empty, which is error 30
    // below.
    Text root = SettingsStore::canonicalRoot(slash == Text::npos ? path : path.substr(0, slash));
    if (root.empty()) {
        in.raiseError(32, kIconError, slash == Text::npos ? path : path.substr(0, slash));
        return;
    }
    Text key = slash == Text::npos ? Text() : path.substr(slash + 1);
    std::vector<Text> parts = keyParts(key);
    // Removing with 完全 a key directly under a root, such as HKEY_CURRENT_USER\Software, is refused
    // with error 16.
    if (whole && parts.size() == 1) {
        in.raiseErrorText(u"このキーはシステムに影響を及ぼすため削除できません。\\n%1", 16,
                          kIconError, path);
        return;
    }
    // With alsoAbove, deleting any ancestor of the protection key is refused too; all three cases
    // are error 30.
    if (parts.empty() || touchesProtection(root, key, true) ||
        !storeOf(in).removeKey(root, key, whole))
        in.raiseError(30, kIconError, path);
}

void deleteIniEntry(Interp& in, const Text& rest) {
    if (!in.checkProtection(1)) return;
    const Text& file = in.familyState<SettingsFileState>().name;
    if (file.empty()) {
        in.raiseError(41, kIconWarning, kSavePlace);
        return;
    }
    Text sectionRaw, keyRaw;
    // Without a の the whole rest is the section and the key stays empty, which removes the whole
    // section.
    splitAtNo(rest, sectionRaw, keyRaw);
    Text section = in.evaluate(sectionRaw);
    Text key = keyRaw.empty() ? Text() : in.evaluate(keyRaw);
    // A key given but evaluating blank is error 39 instead of reaching removeIni, where an empty
    // key would remove the section.
    if (!keyRaw.empty() && trimBlanks(key).empty()) {
        in.raiseError(39, kIconError);
        return;
    }
    if (refusedForStore(in, settingsFilePath(file, false), StoreAccess::Write)) return;
    // A blank section also fails in removeIni and is reported here.
    if (!removeIni(in, file, section, key)) in.raiseError(39, kIconError);
}

constexpr CommandBinding kCommands[] = {
    {u"設定", cmdSet, u"で", 0},
    {u"関連", cmdAssociate, u"として で", 0},
};

// The runtime's folder as the user set it in the settings store, else the folder the runtime
// runs from.
Text fnRuntimeFolder(Interp& in, const Text&) {
    // A non-empty MainFolder under Pelinko's Path settings wins.
    if (auto v = storeOf(in).programSetting(u"Pelinko", u"Path", u"MainFolder"); v && !v->empty())
        return *v;
    char buf[4096];
    // readlink writes no terminator, so n bounds the string; the result keeps the trailing slash,
    // /usr/bin/tavomi giving /usr/bin/.
    ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return Text();
    std::string path(buf, static_cast<size_t>(n));
    return fromUtf8(path.substr(0, path.rfind('/') + 1));
}

constexpr FunctionBinding kFunctions[] = {
    {u"設定", fnSetting, nullptr, 1},
    {u"Pelinkoのフォルダ", fnRuntimeFolder, nullptr, 0},
    {u"設定ファイル", fnSettingsFile, nullptr, 0},
    {u"レジストリのサブキー一覧", fnSubkeys, nullptr, 1},
    {u"レジストリの値一覧", fnValueNames, nullptr, 1},
};

// Assigning 設定ファイル runs setSettingsFile.
constexpr SettingBinding kSettings[] = {
    {u"設定ファイル", setSettingsFile},
};

} // namespace

// True when the object was one of the settings forms and was handled; false leaves the statement
// to other forms.
bool deleteSettingsForm(Interp& in, Statement& st) {
    Text object = trimBlanks(st.object);
    if (startsWith(object, u"レジストリの")) {
        // レジストリの is six UTF-16 units, so substr drops exactly the prefix.
        deleteRegistryKey(in, st, object.substr(6));
        return true;
    }
    if (startsWith(object, u"設定ファイルの")) {
        // 設定ファイルの is seven UTF-16 units.
        deleteIniEntry(in, object.substr(7));
        return true;
    }
    Text first, rest;
    // The extension comes before the first の: txtの関連付け removes the association of txt.
    if (splitAtNo(object, first, rest) && (rest == u"関連付け" || rest == u"関連づけ")) {
        deleteAssociation(in, first);
        return true;
    }
    return false;
}

void loadProtection(Interp& in) {
    // All flags are cleared first, so a missing or empty setting leaves no protection.
    for (bool& f : in.protectionFlags) f = false;
    // A store of its own at the default folder reads the key, apart from the interpreter's shared
    // one.
    SettingsStore store(SettingsStore::defaultFolder());
    auto v = store.read(kHkcu, SettingsStore::programSettingsKey(u"Tavomi", u"Secure"), u"Key");
    if (!v) return;
    if (v->type != SettingsValue::Text && v->type != SettingsValue::Expandable) {
        in.raiseErrorText(u"保護機能の設定が壊れています。", 0, kIconInformation);
        return;
    }
    const Text& digits = v->text;
    if (digits.empty()) return;
    bool valid = true;
    // Rule: the first digit is the sum of all the others, modulo 10.
    int sum = 0;
    // Flags come from the digits between the first and the last: 3120 sets flags 1 and 2, its sum
    // 1+2+0 = 3 matches the first digit, and the final 0 only takes part in the sum.
    for (size_t i = 0; i < digits.size(); ++i) {
        char16_t c = digits[i];
        // A non-digit marks the setting broken, but the scan goes on, so flags from the other
        // digits still apply.
        if (c < u'0' || c > u'9') {
            valid = false;
            continue;
        }
        int d = c - u'0';
        if (i > 0) sum += d;
        // Digits above 4 set no flag.
        if (i > 0 && i + 1 < digits.size() && d <= 4) in.protectionFlags[d] = true;
    }
    // A broken setting is reported, and the flags already set stay set.
    if (!valid || sum % 10 != digits[0] - u'0')
        in.raiseErrorText(u"保護機能の設定が壊れています。", 0, kIconInformation);
}

void bindRegistryFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
    b.bind(kSettings);
}

} // namespace tavomi
