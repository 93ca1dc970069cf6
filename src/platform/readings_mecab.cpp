// Readings through MeCab and its IPA dictionary (UTF-8). The library is opened at run time so
// the runtime neither links nor needs it; without it, or without the dictionary, there are no
// readings. Loaded once per process; the interpreter is single-threaded.
#include "platform/readings.h"
#include "platform/utf8.h"

#include <dlfcn.h>
#include <string>
#include <sys/stat.h>

namespace tavomi {

namespace {

// The node record of MeCab 0.99x, up to the fields read here (the library's public layout).
struct MecabNode {
    MecabNode* prev;
    MecabNode* next;
    MecabNode* enext;
    MecabNode* bnext;
    void* rpath;
    void* lpath;
    const char* surface;
    const char* feature;
    unsigned int id;
    unsigned short length;
    unsigned short rlength;
    unsigned short rcAttr;
    unsigned short lcAttr;
    unsigned short posid;
    unsigned char charType;
    unsigned char stat;
};

constexpr unsigned char kNormalNode = 0;
constexpr unsigned char kUnknownNode = 1;

// Lines longer than this are read in pieces: a node counts its bytes in 16 bits.
constexpr size_t kPieceBytes = 8192;

using NewFn = void* (*)(const char*);
using ToNodeFn = const MecabNode* (*)(void*, const char*, size_t);
using VersionFn = const char* (*)();

struct Mecab {
    bool tried = false;
    void* tagger = nullptr;
    ToNodeFn toNode = nullptr;
};

Mecab& mecab() {
    static Mecab m;
    return m;
}

// UTF-16 to UTF-8 and back; a lone surrogate or a broken sequence becomes U+FFFD.
std::string utf8Of(const std::u16string& t) {
    return utf16ToUtf8(t);
}

std::u16string utf16Of(const std::string& s) {
    return utf8ToUtf16(s);
}

bool exists(const char* path) {
    struct stat st;
    return stat(path, &st) == 0;
}

// The reading field (the 8th) of an IPA dictionary feature; empty when it has none.
std::string readingField(const char* feature) {
    if (!feature) return std::string();
    std::string f(feature);
    size_t pos = 0;
    for (int field = 0; field < 7; ++field) {
        pos = f.find(',', pos);
        if (pos == std::string::npos) return std::string();
        ++pos;
    }
    std::string r = f.substr(pos, f.find(',', pos) - pos);
    return r == "*" ? std::string() : r;
}

// Appends the reading of one piece of a line (UTF-8, no line break in it); false when MeCab
// failed or answered nodes that do not lie in the input.
bool readPiece(Mecab& m, const std::string& in, std::string& out) {
    const MecabNode* node = m.toNode(m.tagger, in.data(), in.size());
    if (!node) return false;
    const char* base = in.data();
    const char* limit = base + in.size();
    const char* done = base; // input copied or read up to here
    for (; node; node = node->next) {
        if (node->stat != kNormalNode && node->stat != kUnknownNode) continue;
        const char* s = node->surface;
        if (!s || s < done || s > limit || node->length > limit - s) return false;
        out.append(done, s); // blanks MeCab skipped before the word
        std::string reading =
            node->stat == kNormalNode ? readingField(node->feature) : std::string();
        if (reading.empty())
            out.append(s, node->length);
        else
            out.append(reading);
        done = s + node->length;
    }
    out.append(done, limit);
    return true;
}

// Where to cut a long line: after the last blank or Japanese comma or full stop within the
// piece, else at a character boundary.
size_t cutPoint(const std::string& s, size_t from) {
    size_t end = from + kPieceBytes;
    if (end >= s.size()) return s.size();
    for (size_t i = end; i > from + kPieceBytes / 2; --i) {
        if (s[i - 1] == ' ' || s[i - 1] == '\t') return i;
        if (i >= 3 && s.compare(i - 3, 3, "\xE3\x80\x82") == 0) return i; // 。
        if (i >= 3 && s.compare(i - 3, 3, "\xE3\x80\x81") == 0) return i; // 、
    }
    while (end > from && (static_cast<unsigned char>(s[end]) & 0xC0) == 0x80) --end;
    return end > from ? end : from + kPieceBytes;
}

bool readLine(Mecab& m, const std::string& line, std::string& out) {
    for (size_t from = 0; from < line.size();) {
        size_t to = cutPoint(line, from);
        if (!readPiece(m, line.substr(from, to - from), out)) return false;
        from = to;
    }
    return true;
}

bool load() {
    Mecab& m = mecab();
    if (m.tried) return m.tagger != nullptr;
    m.tried = true;
    void* lib = dlopen("libmecab.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!lib) return false;
    auto create = reinterpret_cast<NewFn>(dlsym(lib, "mecab_new2"));
    auto toNode = reinterpret_cast<ToNodeFn>(dlsym(lib, "mecab_sparse_tonode2"));
    auto version = reinterpret_cast<VersionFn>(dlsym(lib, "mecab_version"));
    auto destroy = reinterpret_cast<void (*)(void*)>(dlsym(lib, "mecab_destroy"));
    // The node layout read above is that of the 0.99x series.
    if (!create || !toNode || !version || !destroy || std::string(version()).compare(0, 4, "0.99"))
        return false;
    std::string rc = exists("/etc/mecabrc") ? "/etc/mecabrc" : "/dev/null";
    const char* dictionaries[] = {"/var/lib/mecab/dic/ipadic-utf8",
                                  "/usr/lib/x86_64-linux-gnu/mecab/dic/ipadic-utf8",
                                  "/usr/share/mecab/dic/ipadic-utf8", nullptr};
    for (const char** dic = dictionaries; *dic; ++dic) {
        if (!exists(*dic)) continue;
        std::string args = "-r " + rc + " -d " + *dic;
        void* tagger = create(args.c_str());
        if (!tagger) continue;
        // A known word proves the dictionary speaks UTF-8 and the layout is right.
        m.tagger = tagger;
        m.toNode = toNode;
        std::string probe;
        if (readLine(m, "日本語", probe) && probe == "ニホンゴ") return true;
        destroy(tagger);
        m.tagger = nullptr;
        m.toNode = nullptr;
    }
    return false;
}

} // namespace

bool readingsAvailable() {
    return load();
}

bool readingOf(const std::u16string& text, std::u16string& reading) {
    if (!load()) return false;
    Mecab& m = mecab();
    std::string in = utf8Of(text);
    std::string out;
    out.reserve(in.size() * 2);
    // Line breaks (and NUL) are kept as they stand; MeCab reads one line at a time.
    const std::string breaks("\r\n\0", 3);
    size_t from = 0;
    while (from <= in.size()) {
        size_t br = in.find_first_of(breaks, from);
        size_t end = br == std::string::npos ? in.size() : br;
        if (!readLine(m, in.substr(from, end - from), out)) return false;
        if (br == std::string::npos) break;
        out.push_back(in[br]);
        from = br + 1;
    }
    reading = utf16Of(out);
    return true;
}

} // namespace tavomi
