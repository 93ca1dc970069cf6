// The per-user settings store. File form (UTF-8, one file per root, LF line ends):
//
//   Tavomi settings 1
//   [Software\App]
//   @="the default value"
//   "Name"="text with \"quotes\", \\ and \n escapes"
//   "Path"=expand:"%HOME%/x"
//   "Lines"=multi:"one","two"
//   "Count"=dword:0000002a
//   "Data"=hex:01,02,ff
//
// Key names in a [header] escape control characters and "%" as %XX. A line that cannot be
// read is kept as it is and written back, so a hand-edited mistake never loses the lines
// around it; so is a header deeper than the key depth bound, with the lines below it.
// Loading, saving and freeing walk the tree with loops of their own, never by recursion.
#include "platform/settings_store.h"
#include "platform/utf8.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {

namespace {

// Skipped only when it is the file's first line; every save writes it first.
constexpr const char* kHeader = "Tavomi settings 1";

// canonicalRoot accepts only these names after folding, and each accepted name also names its
// root's file.
constexpr const char16_t* kRoots[] = {
    u"HKEY_CLASSES_ROOT",     u"HKEY_CURRENT_USER",   u"HKEY_LOCAL_MACHINE", u"HKEY_USERS",
    u"HKEY_PERFORMANCE_DATA", u"HKEY_CURRENT_CONFIG", u"HKEY_DYN_DATA",
};

// Upper-cases ASCII, Latin-1, full-width Latin, Greek and Cyrillic letters one UTF-16 unit at a
// time, so names compare without case. Example: U+00E9 becomes U+00C9, and U+0451 becomes U+0401
// by subtracting 80; 0xF7, 0xFF and final sigma 0x3C2 stay as they are.
char16_t foldChar(char16_t c) {
    if (c >= u'a' && c <= u'z') return c - 32;
    if (c < 0x80) return c;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return c - 32;
    if (c >= 0xFF41 && c <= 0xFF5A) return c - 32; // full-width Latin
    if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return c - 32;
    if (c >= 0x430 && c <= 0x44F) return c - 32;
    if (c >= 0x450 && c <= 0x45F) return c - 80;
    return c;
}

// Every text survives a round trip, lone surrogates too.
std::string toBytes(const std::u16string& t) {
    return utf16ToUtf8(t, true);
}

std::u16string fromBytes(std::string_view s) {
    return utf8ToUtf16(s, true);
}

const char* kHex = "0123456789abcdef";

// Escapes the quote and backslash with a backslash, CR and LF as \r and \n, and other control
// bytes and DEL as \x with two lower-case hex digits; bytes from 0x80 up stay as UTF-8. Example: a
// tab becomes \x09.
std::string quote(const std::u16string& t) {
    std::string out = "\"";
    for (char c : toBytes(t)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\n') {
            out += "\\n";
        } else if (u < 0x20 || u == 0x7F) {
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads a quoted text at `pos`; moves `pos` past it.
bool unquote(std::string_view line, size_t& pos, std::u16string& out) {
    // Returns false on a missing closing quote, a backslash at the end, an unknown escape or a \x
    // without two hex digits; out and pos change only on success.
    if (pos >= line.size() || line[pos] != '"') return false;
    std::string bytes;
    for (size_t i = pos + 1; i < line.size(); ++i) {
        char c = line[i];
        if (c == '"') {
            out = fromBytes(bytes);
            pos = i + 1;
            return true;
        }
        if (c != '\\') {
            bytes += c;
            continue;
        }
        if (++i >= line.size()) return false;
        char e = line[i];
        if (e == 'r') {
            bytes += '\r';
        } else if (e == 'n') {
            bytes += '\n';
        } else if (e == 'x') {
            // Both hex digits must lie inside the line.
            if (i + 2 >= line.size()) return false;
            int h = hexDigit(line[i + 1]), l = hexDigit(line[i + 2]);
            if (h < 0 || l < 0) return false;
            bytes += static_cast<char>(h * 16 + l);
            i += 2;
        } else if (e == '"' || e == '\\') {
            bytes += e;
        } else {
            return false;
        }
    }
    return false;
}

// Control bytes, DEL and "%" itself become %XX, so a key name fits on one header line and
// decodeKeyName can tell escapes from literal text. Example: "a%b" becomes "a%25b".
std::string encodeKeyName(const std::u16string& name) {
    std::string out;
    for (char c : toBytes(name)) {
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || c == '%') {
            out += '%';
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out;
}

std::u16string decodeKeyName(std::string_view s) {
    std::string bytes;
    for (size_t i = 0; i < s.size(); ++i) {
        // A "%" that is not followed by two valid hex digits is kept as a literal character.
        if (s[i] == '%' && i + 2 < s.size()) {
            int h = hexDigit(s[i + 1]), l = hexDigit(s[i + 2]);
            if (h >= 0 && l >= 0) {
                bytes += static_cast<char>(h * 16 + l);
                i += 2;
                continue;
            }
        }
        bytes += s[i];
    }
    return fromBytes(bytes);
}

std::vector<std::u16string> splitPath(const std::u16string& path) {
    std::vector<std::u16string> parts;
    std::u16string cur;
    for (char16_t c : path) {
        if (c == u'\\') {
            if (!cur.empty()) parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (!cur.empty()) parts.push_back(cur);
    return parts;
}

// Snapshot used to tell whether the tree in memory is stale. The default, with size -1, stands for
// no regular file.
struct Identity {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = -1;
    long long mtimeNs = -1;
    bool operator==(const Identity&) const = default;
};

// Only a regular file counts: anything else in the store's place reads as no file.
Identity identityOf(const std::string& path) {
    Identity id;
    struct stat s {};
    // size stays -1 here, which load takes as no file to parse.
    if (::stat(path.c_str(), &s) != 0 || !S_ISREG(s.st_mode)) return id;
    id.dev = s.st_dev;
    id.ino = s.st_ino;
    id.size = s.st_size;
    id.mtimeNs = static_cast<long long>(s.st_mtim.tv_sec) * 1000000000LL + s.st_mtim.tv_nsec;
    return id;
}

// Reads a regular file. Opening does not wait (a FIFO put in the file's place would block
// every run), and what was opened is checked again before it is read.
bool readAll(const std::string& path, std::string& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat s {};
    if (::fstat(fd, &s) != 0 || !S_ISREG(s.st_mode)) {
        ::close(fd);
        return false;
    }
    out.clear();
    char buf[65536];
    for (;;) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        // End of file, or an error other than EINTR, stops reading; the function still returns
        // true with whatever was read.
        if (n <= 0) break;
        out.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

// Loops because write may accept only part of the data; EINTR retries, and 0 or any other error
// gives false.
bool writeAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Creates the folder and any missing parents, private to the user.
void makeFolders(const std::string& path) {
    // Searching starts at index 1 so a leading "/" gives no empty path. Example: "/a/b" makes "/a"
    // and then "/a/b". mkdir errors, such as a folder that already exists, are ignored.
    for (size_t p = path.find('/', 1); p != std::string::npos; p = path.find('/', p + 1))
        ::mkdir(path.substr(0, p).c_str(), 0700);
    ::mkdir(path.c_str(), 0700);
}

} // namespace

// Both child lookup and value lookup compare through this fold, so "Name" and "NAME" are the same
// entry, while the stored name keeps its own spelling.
std::u16string settingsFold(const std::u16string& name) {
    std::u16string out = name;
    for (char16_t& c : out) c = foldChar(c);
    return out;
}

// One key: name keeps the spelling it was created with, values keep their order, and children are
// keyed by folded name, so subkeys come out in folded-name order.
struct SettingsStore::Node {
    std::u16string name;
    std::vector<std::pair<std::u16string, SettingsValue>> values;
    std::map<std::u16string, std::unique_ptr<Node>> children; // by folded name
    std::vector<std::string> unreadable;                      // lines kept as they were

    Node() = default;
    Node(Node&&) = default;
    Node& operator=(Node&&) = default;
    // The subtree is taken apart level by level: freeing it by recursion would overflow the
    // stack on a deep enough tree.
    ~Node() {
        std::vector<std::unique_ptr<Node>> pending;
        for (auto& [fold, c] : children) pending.push_back(std::move(c));
        children.clear();
        while (!pending.empty()) {
            std::unique_ptr<Node> n = std::move(pending.back());
            pending.pop_back();
            // Each node's children are moved out before n is dropped, so n's own destructor finds
            // an empty map and does not descend.
            for (auto& [fold, c] : n->children) pending.push_back(std::move(c));
            n->children.clear();
        }
    }

    Node* child(const std::u16string& n) {
        auto it = children.find(settingsFold(n));
        return it == children.end() ? nullptr : it->second.get();
    }
    // An existing child with the same folded name is returned unchanged and keeps its first
    // spelling.
    Node* makeChild(const std::u16string& n) {
        auto& slot = children[settingsFold(n)];
        if (!slot) {
            slot = std::make_unique<Node>();
            slot->name = n;
        }
        return slot.get();
    }
    // Linear search over values, comparing folded names.
    SettingsValue* value(const std::u16string& n) {
        std::u16string f = settingsFold(n);
        for (auto& [vn, v] : values)
            if (settingsFold(vn) == f) return &v;
        return nullptr;
    }
};

// Per-root cache: the parsed tree, the Identity of the file it came from, and whether it has been
// loaded at all.
struct SettingsStore::RootState {
    Node tree;
    Identity identity;
    bool loaded = false;
};

namespace {

// parseTree calls this only for non-empty lines. A leading "@" gives the empty name, the key's
// default value.
void parseValueLine(SettingsStore::Node& node, const std::string& line) {
    size_t pos = 0;
    std::u16string name;
    if (line[0] == '@') {
        pos = 1;
    } else if (!unquote(line, pos, name)) {
        node.unreadable.push_back(line);
        return;
    }
    if (pos >= line.size() || line[pos] != '=') {
        node.unreadable.push_back(line);
        return;
    }
    std::string_view rest = std::string_view(line).substr(pos + 1);
    SettingsValue v;
    bool ok = false;
    auto startsWith = [&](std::string_view p) { return rest.substr(0, p.size()) == p; };
    // Each quoted form must end exactly at its closing quote; any text after it makes the line
    // unreadable.
    if (!rest.empty() && rest[0] == '"') {
        size_t p = 0;
        ok = unquote(rest, p, v.text) && p == rest.size();
        v.type = SettingsValue::Text;
    } else if (startsWith("expand:")) {
        size_t p = 7;
        ok = unquote(rest, p, v.text) && p == rest.size();
        v.type = SettingsValue::Expandable;
    } else if (startsWith("multi:")) {
        v.type = SettingsValue::MultiLine;
        size_t p = 6;
        ok = true;
        // Texts are separated by commas, and a trailing comma with nothing after it fails. A bare
        // "multi:" is accepted as an empty list, which formatValue writes back the same way.
        while (ok && p < rest.size()) {
            std::u16string one;
            ok = unquote(rest, p, one);
            v.lines.push_back(one);
            if (ok && p < rest.size()) ok = rest[p++] == ',' && p < rest.size();
        }
    } else if (startsWith("dword:")) {
        v.type = SettingsValue::Number;
        std::string_view digits = rest.substr(6);
        // At most 8 hex digits, so the number fits in 32 bits; dword:0000002a gives 42.
        ok = !digits.empty() && digits.size() <= 8;
        for (char c : digits) {
            int d = hexDigit(c);
            if (d < 0) ok = false;
            v.number = v.number * 16 + static_cast<uint32_t>(d < 0 ? 0 : d);
        }
    } else if (startsWith("hex:")) {
        v.type = SettingsValue::Binary;
        std::string_view digits = rest.substr(4);
        ok = true;
        // Each byte is two hex digits, followed by a comma unless it is the last byte: "01,02,ff"
        // gives three bytes, and a bare "hex:" gives none.
        for (size_t p = 0; ok && p < digits.size(); p += 3) {
            int h = hexDigit(digits[p]), l = p + 1 < digits.size() ? hexDigit(digits[p + 1]) : -1;
            ok = h >= 0 && l >= 0 && (p + 2 == digits.size() || digits[p + 2] == ',');
            if (ok) v.bytes += static_cast<char>(h * 16 + l);
        }
    }
    // An unknown type prefix leaves ok false. A name already present (after folding) is also kept
    // raw, so the first value wins.
    if (!ok || node.value(name)) {
        node.unreadable.push_back(line);
        return;
    }
    node.values.emplace_back(std::move(name), std::move(v));
}

void parseTree(SettingsStore::Node& root, const std::string& text) {
    SettingsStore::Node* cur = &root;
    bool keepRaw = false; // below a header too deep to read: lines are kept as they are
    size_t start = 0;
    bool first = true;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Every CR before the LF goes: a line written back ends with LF alone, so a kept line
        // reads the same after the next save.
        while (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the very first line can be the header; anywhere else the same text is read as an
        // ordinary line.
        if (first && line == kHeader) {
            first = false;
            continue;
        }
        first = false;
        // Blank lines and ";" comment lines are dropped and do not survive a save, except that
        // comments below a header that is too deep are kept.
        if (line.empty() || line[0] == ';') {
            if (keepRaw && !line.empty()) root.unreadable.push_back(line);
            continue;
        }
        if (line[0] == '[' && line.back() == ']') {
            std::string_view inner = std::string_view(line).substr(1, line.size() - 2);
            std::vector<std::string_view> parts;
            size_t p = 0;
            // Collects at most kMaxKeyDepth + 1 parts, which is enough to tell that the header is
            // too deep without splitting all of it; empty parts from doubled backslashes are
            // skipped.
            while (p <= inner.size() && parts.size() <= SettingsStore::kMaxKeyDepth) {
                size_t q = inner.find('\\', p);
                if (q == std::string_view::npos) q = inner.size();
                if (q > p) parts.push_back(inner.substr(p, q - p));
                p = q + 1;
            }
            // A header that is too deep, and the lines below it, go to the root's unreadable list,
            // so a save writes them back under a "[]" section at the top.
            keepRaw = parts.size() > SettingsStore::kMaxKeyDepth;
            if (keepRaw) {
                root.unreadable.push_back(line);
                continue;
            }
            // Each header starts again from the root, and missing keys are created, so a header
            // alone makes an empty key.
            cur = &root;
            for (std::string_view part : parts) cur = cur->makeChild(decodeKeyName(part));
            continue;
        }
        if (keepRaw)
            root.unreadable.push_back(line);
        else
            parseValueLine(*cur, line);
    }
}

// Writes the forms parseValueLine reads. dword is always 8 lower-case hex digits, and Text, like
// any type not listed, is written as a plain quoted text.
std::string formatValue(const SettingsValue& v) {
    std::string out;
    switch (v.type) {
    case SettingsValue::Expandable:
        return "expand:" + quote(v.text);
    case SettingsValue::MultiLine:
        out = "multi:";
        for (size_t i = 0; i < v.lines.size(); ++i) out += (i ? "," : "") + quote(v.lines[i]);
        return out;
    case SettingsValue::Number: {
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", static_cast<unsigned>(v.number));
        return buf;
    }
    case SettingsValue::Binary:
        out = "hex:";
        for (size_t i = 0; i < v.bytes.size(); ++i) {
            unsigned char b = static_cast<unsigned char>(v.bytes[i]);
            if (i) out += ',';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        return out;
    default:
        return quote(v.text);
    }
}

// Writes the node and everything below it, parents before children and children in name
// order, with a stack of its own.
void formatNode(const SettingsStore::Node& top, const std::string& topPath, std::string& out) {
    // Children are pushed in reverse order, so popping visits them in ascending folded-name order,
    // each subtree complete before its next sibling.
    std::vector<std::pair<const SettingsStore::Node*, std::string>> stack;
    stack.emplace_back(&top, topPath);
    while (!stack.empty()) {
        auto [n, path] = std::move(stack.back());
        stack.pop_back();
        // The root (empty path) gets a section only when it holds values or kept lines; every
        // other key gets a header even when empty, so empty keys persist.
        if (!path.empty() || !n->values.empty() || !n->unreadable.empty()) {
            out += "\n[" + path + "]\n";
            for (const auto& [name, v] : n->values)
                out +=
                    (name.empty() ? std::string("@") : quote(name)) + "=" + formatValue(v) + "\n";
            for (const auto& raw : n->unreadable) out += raw + "\n";
        }
        for (auto it = n->children.rbegin(); it != n->children.rend(); ++it)
            stack.emplace_back(it->second.get(),
                               path + (path.empty() ? "" : "\\") + encodeKeyName(it->second->name));
    }
}

} // namespace

SettingsStore::SettingsStore(std::string folder) : folder_(std::move(folder)) {}
SettingsStore::~SettingsStore() = default;

// XDG_CONFIG_HOME is used only when it is an absolute path; otherwise the folder is
// HOME/.config/tavomi, with /tmp in place of HOME when HOME is unset or empty.
std::string SettingsStore::defaultFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/tavomi";
    const char* home = std::getenv("HOME");
    return std::string(home && home[0] ? home : "/tmp") + "/.config/tavomi";
}

// Returns the upper-case root name when the folded input equals one of kRoots, and an empty string
// otherwise; hkey_current_user gives HKEY_CURRENT_USER.
std::u16string SettingsStore::canonicalRoot(const std::u16string& root) {
    std::u16string up = settingsFold(root);
    for (const char16_t* r : kRoots)
        if (up == r) return up;
    return {};
}

// Example: the root HKEY_CURRENT_USER is stored in HKEY_CURRENT_USER.reg inside the folder.
std::string SettingsStore::fileOf(const std::u16string& root) const {
    return folder_ + "/" + toBytes(root) + ".reg";
}

SettingsStore::RootState* SettingsStore::load(const std::u16string& root) {
    // Only a root already written in canonical upper case is accepted here.
    if (canonicalRoot(root) != root || root.empty()) return nullptr;
    auto& slot = roots_[root];
    if (!slot) slot = std::make_unique<RootState>();
    std::string path = fileOf(root);
    Identity now = identityOf(path);
    // The cached tree is reused while device, inode, size and modification time all match; any
    // difference, including the file appearing or vanishing, reloads it.
    if (slot->loaded && now == slot->identity) return slot.get();
    slot->tree = Node();
    std::string text;
    // A missing or non-regular file leaves an empty tree, which still counts as loaded.
    if (now.size >= 0 && readAll(path, text)) parseTree(slot->tree, text);
    slot->identity = now;
    slot->loaded = true;
    return slot.get();
}

// Each edit runs under an exclusive flock on a per-root lock file and works on a freshly checked
// tree. Only when edit returns true is the whole tree written to a temporary file in the same
// folder, synced, and renamed over the store, so readers see either the old file or the new one.
template <class F> bool SettingsStore::change(const std::u16string& root, F&& edit) {
    if (canonicalRoot(root) != root || root.empty()) return false;
    makeFolders(folder_); // failure shows at the lock file
    std::string lockPath = folder_ + "/" + toBytes(root) + ".lock";
    int lock = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (lock < 0) return false;
    // Retries when the wait is interrupted; any other error gives up.
    while (::flock(lock, LOCK_EX) != 0)
        if (errno != EINTR) {
            ::close(lock);
            return false;
        }
    bool ok = false;
    RootState* state = load(root); // re-reads what another process wrote meanwhile
    // An edit that returns false writes no file, and change then returns false.
    if (state && edit(state->tree)) {
        std::string text = std::string(kHeader) + "\n";
        formatNode(state->tree, "", text);
        std::string tmp = folder_ + "/." + toBytes(root) + ".XXXXXX";
        // mkostemp replaces the XXXXXX in tmp in place, which is why the string's own buffer is
        // passed.
        int fd = ::mkostemp(tmp.data(), O_CLOEXEC); // mode 0600
        if (fd >= 0) {
            ::fchmod(fd, 0600);
            ok = writeAll(fd, text) && ::fsync(fd) == 0;
            ok = ::close(fd) == 0 && ok;
            std::string path = fileOf(root);
            if (ok) ok = ::rename(tmp.c_str(), path.c_str()) == 0;
            if (!ok) ::unlink(tmp.c_str());
        }
        // The memory copy now holds the edit: on failure it must be read again.
        if (ok)
            state->identity = identityOf(fileOf(root));
        else
            state->loaded = false;
    }
    ::flock(lock, LOCK_UN);
    ::close(lock);
    return ok;
}

namespace {

// Walks the key one part at a time; an empty key gives n itself, the root.
SettingsStore::Node* findNode(SettingsStore::Node* n, const std::u16string& key) {
    for (const auto& part : splitPath(key)) {
        if (!n) return nullptr;
        n = n->child(part);
    }
    return n;
}

} // namespace

std::optional<SettingsValue> SettingsStore::read(const std::u16string& root,
                                                 const std::u16string& key,
                                                 const std::u16string& name) {
    RootState* s = load(root);
    Node* n = s ? findNode(&s->tree, key) : nullptr;
    SettingsValue* v = n ? n->value(name) : nullptr;
    // Returns a copy, so later edits to the tree do not change it.
    if (!v) return std::nullopt;
    return *v;
}

bool SettingsStore::keyExists(const std::u16string& root, const std::u16string& key) {
    RootState* s = load(root);
    return s && findNode(&s->tree, key);
}

bool SettingsStore::write(const std::u16string& root, const std::u16string& key,
                          const std::u16string& name, const SettingsValue& value) {
    std::vector<std::u16string> parts = splitPath(key);
    // The depth is checked before anything is locked or created, with the same bound parseTree
    // uses, so every written key reads back.
    if (parts.size() > kMaxKeyDepth) return false;
    return change(root, [&](Node& tree) {
        Node* n = &tree;
        for (const auto& part : parts) n = n->makeChild(part);
        // An existing value with the same folded name is overwritten in place and keeps its old
        // spelling and position.
        if (SettingsValue* old = n->value(name))
            *old = value;
        else
            n->values.emplace_back(name, value);
        return true;
    });
}

bool SettingsStore::removeValue(const std::u16string& root, const std::u16string& key,
                                const std::u16string& name) {
    return change(root, [&](Node& tree) {
        Node* n = findNode(&tree, key);
        // A missing key or value returns false, so the file is left untouched and the call reports
        // failure.
        if (!n) return false;
        std::u16string f = settingsFold(name);
        for (auto it = n->values.begin(); it != n->values.end(); ++it) {
            if (settingsFold(it->first) == f) {
                n->values.erase(it);
                return true;
            }
        }
        return false;
    });
}

bool SettingsStore::removeKey(const std::u16string& root, const std::u16string& key, bool tree) {
    std::vector<std::u16string> parts = splitPath(key);
    // An empty key would name the root itself, which cannot be removed.
    if (parts.empty()) return false;
    std::u16string last = parts.back();
    parts.pop_back();
    std::u16string parentPath;
    // parentPath ends with a backslash, which splitPath ignores.
    for (const auto& p : parts) parentPath += p + u"\\";
    return change(root, [&](Node& t) {
        Node* parent = findNode(&t, parentPath);
        Node* n = parent ? parent->child(last) : nullptr;
        // Without tree, only a key with no subkeys may go; values inside it do not prevent
        // removal.
        if (!n || (!tree && !n->children.empty())) return false;
        parent->children.erase(settingsFold(last));
        return true;
    });
}

std::optional<std::vector<std::u16string>> SettingsStore::subkeys(const std::u16string& root,
                                                                  const std::u16string& key) {
    RootState* s = load(root);
    Node* n = s ? findNode(&s->tree, key) : nullptr;
    if (!n) return std::nullopt;
    std::vector<std::u16string> out;
    // Names come in folded-name order, spelled as first created.
    for (const auto& [f, c] : n->children) out.push_back(c->name);
    return out;
}

std::optional<std::vector<std::u16string>> SettingsStore::valueNames(const std::u16string& root,
                                                                     const std::u16string& key) {
    RootState* s = load(root);
    Node* n = s ? findNode(&s->tree, key) : nullptr;
    if (!n) return std::nullopt;
    std::vector<std::u16string> out;
    // In stored order: file order first, then the order in which new values were written.
    for (const auto& [name, v] : n->values) out.push_back(name);
    return out;
}

std::u16string SettingsStore::programSettingsKey(const std::u16string& app,
                                                 const std::u16string& section) {
    // app and section are inserted as they stand, so a backslash in either adds levels.
    return u"Software\\Tavomi Program Settings\\" + app + u"\\" + section;
}

std::optional<std::u16string> SettingsStore::programSetting(const std::u16string& app,
                                                            const std::u16string& section,
                                                            const std::u16string& key) {
    auto v = read(u"HKEY_CURRENT_USER", programSettingsKey(app, section), key);
    // Only Text and Expandable values count, and expandable text is returned as stored.
    if (!v || (v->type != SettingsValue::Text && v->type != SettingsValue::Expandable))
        return std::nullopt;
    return v->text;
}

bool SettingsStore::setProgramSetting(const std::u16string& app, const std::u16string& section,
                                      const std::u16string& key, const std::u16string& value) {
    return write(u"HKEY_CURRENT_USER", programSettingsKey(app, section), key,
                 SettingsValue::ofText(value));
}

bool SettingsStore::removeProgramSetting(const std::u16string& app, const std::u16string& section,
                                         const std::u16string& key) {
    // An empty key name removes the whole section key together with its subkeys.
    if (key.empty()) return removeKey(u"HKEY_CURRENT_USER", programSettingsKey(app, section), true);
    return removeValue(u"HKEY_CURRENT_USER", programSettingsKey(app, section), key);
}

} // namespace tavomi
