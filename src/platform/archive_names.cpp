// What every archive backend shares: formats by file name, entry names, the command trace.
#include "platform/archive.h"

#include <algorithm>
#include <cerrno>
#include <iconv.h>
#include <string_view>

namespace tavomi {

namespace {

// Folds only ASCII A to Z, so bytes at or above 0x80 in CP932 or UTF-8 names pass through
// unchanged.
std::string lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

// The size check comes first so the offset given to compare cannot wrap below zero; an empty tail
// matches every string.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// n is the count of continuation bytes the lead byte needs, and 9 marks a byte that starts no
// valid sequence (a stray continuation byte, 0xC0, 0xC1, 0xF5 and above); the second-byte checks
// reject overlong forms, encoded surrogates and values past U+10FFFF.
bool validUtf8(const std::string& s) {
    size_t i = 0;
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        size_t n = c < 0x80                   ? 0
                   : (c >= 0xC2 && c <= 0xDF) ? 1
                   : (c >= 0xE0 && c <= 0xEF) ? 2
                   : (c >= 0xF0 && c <= 0xF4) ? 3
                                              : 9;
        // A sequence cut off by the end fails here; for example a lone 0xE3 as the last byte has n
        // = 2, and i + 2 reaches the size.
        if (n == 9 || i + n >= s.size()) return false;
        for (size_t k = 1; k <= n; ++k) {
            unsigned char d = static_cast<unsigned char>(s[i + k]);
            if ((d & 0xC0) != 0x80) return false;
        }
        if (n == 2) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xE0 && d < 0xA0) || (c == 0xED && d >= 0xA0)) return false;
        } else if (n == 3) {
            unsigned char d = static_cast<unsigned char>(s[i + 1]);
            if ((c == 0xF0 && d < 0x90) || (c == 0xF4 && d >= 0x90)) return false;
        }
        i += n + 1;
    }
    return true;
}

// The byte after one of these is the second half of a two-byte CP932 character.
bool isCp932Lead(unsigned char c) {
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

// Names between CP932 and UTF-8: what does not convert becomes `standIn`, once for every
// unconvertible byte, or for every whole sequence when the input is UTF-8.
std::string convertName(const char* to, const char* from, const std::string& in,
                        std::string_view standIn) {
    iconv_t cd = iconv_open(to, from);
    // When iconv cannot open this pair of encodings, the name comes back unchanged.
    if (cd == reinterpret_cast<iconv_t>(-1)) return in;
    const bool fromUtf8 = std::string_view(from) == "UTF-8";
    std::string out;
    char buf[256];
    char* src = const_cast<char*>(in.data());
    size_t left = in.size();
    while (left > 0) {
        char* dst = buf;
        size_t room = sizeof buf;
        // Whatever fitted into buf is appended before the error is looked at, so converted text is
        // never lost.
        size_t r = iconv(cd, &src, &left, &dst, &room);
        out.append(buf, static_cast<size_t>(dst - buf));
        if (r == static_cast<size_t>(-1) && errno != E2BIG) {
            out += standIn;
            do {
                ++src;
                --left;
            } while (fromUtf8 && left > 0 && (static_cast<unsigned char>(*src) & 0xC0) == 0x80);
        }
    }
    iconv_close(cd);
    return out;
}

std::string cp932ToUtf8(const std::string& raw) {
    return convertName("UTF-8", "CP932", raw, "\xEF\xBF\xBD");
}

std::string quoted(const std::string& s) {
    return "\"" + s + "\"";
}

} // namespace

// The match ignores case and the first ending in the table that fits wins; for example
// "Backup.TGZ" becomes "backup.tgz" and gives TarGzip.
ArchiveFormat archiveFormatOfName(const std::string& fileName) {
    std::string n = lower(fileName);
    static const std::pair<const char*, ArchiveFormat> kEndings[] = {
        {".tar.gz", ArchiveFormat::TarGzip},    {".tar.bz2", ArchiveFormat::TarBzip2},
        {".tar.z", ArchiveFormat::TarCompress}, {".lzh", ArchiveFormat::Lzh},
        {".zip", ArchiveFormat::Zip},           {".cab", ArchiveFormat::Cab},
        {".tar", ArchiveFormat::Tar},           {".tgz", ArchiveFormat::TarGzip},
        {".tbz", ArchiveFormat::TarBzip2},      {".tb2", ArchiveFormat::TarBzip2},
        {".taz", ArchiveFormat::TarCompress},   {".z", ArchiveFormat::TarCompress},
        {".rar", ArchiveFormat::Rar},           {".gca", ArchiveFormat::Gca},
    };
    for (const auto& [ending, format] : kEndings)
        if (endsWith(n, ending)) return format;
    return ArchiveFormat::Unknown;
}

// Every tar variant shares the name "TAR", and Unknown gives an empty string.
std::string archiveFormatName(ArchiveFormat f) {
    switch (f) {
    case ArchiveFormat::Lzh:
        return "LZH";
    case ArchiveFormat::Zip:
        return "ZIP";
    case ArchiveFormat::Cab:
        return "CAB";
    case ArchiveFormat::Tar:
    case ArchiveFormat::TarGzip:
    case ArchiveFormat::TarBzip2:
    case ArchiveFormat::TarCompress:
        return "TAR";
    case ArchiveFormat::Rar:
        return "RAR";
    case ArchiveFormat::Gca:
        return "GCA";
    case ArchiveFormat::Unknown:
        break;
    }
    return "";
}

std::string decodeEntryName(const std::string& raw, bool utf8Allowed, bool slashesWere5C) {
    // The name is kept as it is only when UTF-8 is allowed and the bytes are valid UTF-8;
    // otherwise it is read as CP932.
    if (utf8Allowed && validUtf8(raw)) return raw;
    std::string bytes = raw;
    // A slash that is the second byte of a double-byte character belongs to that character, so it
    // is turned back into 0x5C; for example 0x81 followed by '/' becomes 0x81 0x5C.
    if (slashesWere5C) {
        for (size_t i = 0; i < bytes.size(); ++i) {
            unsigned char c = static_cast<unsigned char>(bytes[i]);
            if (isCp932Lead(c) && i + 1 < bytes.size()) {
                if (bytes[i + 1] == '/') bytes[i + 1] = '\\';
                ++i; // the second byte is never a lead byte of its own
            }
        }
    }
    return cp932ToUtf8(bytes);
}

std::string entryNameToCp932(const std::string& utf8) {
    // Each character with no CP932 form becomes a single "?".
    return convertName("CP932", "UTF-8", utf8, "?");
}

// Only relative names pass: empty names, a leading slash of either kind, a NUL, a ".." component
// or nothing left all fail. Empty and "." components are dropped, so "a//./b\c" gives a, b, c. On
// failure, parts may still hold the components read before it.
bool splitEntryName(const std::string& name, std::vector<std::string>& parts) {
    parts.clear();
    if (name.empty() || name[0] == '/' || name[0] == '\\') return false;
    std::string part;
    auto flush = [&] {
        if (part == "..") return false;
        if (!part.empty() && part != ".") parts.push_back(part);
        part.clear();
        return true;
    };
    for (char c : name) {
        if (c == '\0') return false;
        if (c == '/' || c == '\\') {
            if (!flush()) return false;
        } else {
            part += c;
        }
    }
    return flush() && !parts.empty();
}

// Lzh gets "a ", Zip "-r ", Cab "-a -r " and every other format "-c ", and Lzh without options
// gets "-d1". For example: Lzh, archive x.lzh, no base, sources a and b give a -d1 "x.lzh"  "a"
// "b".
std::string compressCommandText(const CompressRequest& r) {
    std::string command;
    switch (r.format) {
    case ArchiveFormat::Lzh:
        command = "a ";
        break;
    case ArchiveFormat::Zip:
        command = "-r ";
        break;
    case ArchiveFormat::Cab:
        command = "-a -r ";
        break;
    default:
        command = "-c ";
    }
    std::string options;
    for (const std::string& o : r.options) options += o + " ";
    if (options.empty() && r.format == ArchiveFormat::Lzh) options = "-d1";
    std::string text = command + options + " " + quoted(r.archive) + " " +
                       (r.base.empty() ? std::string() : quoted(r.base)) + " ";
    for (size_t i = 0; i < r.sources.size(); ++i)
        text += (i ? " " : "") + quoted(r.sources[i].name);
    return text;
}

// Gca uses "e", Zip and Cab "-x" and all others "x". For example, an Lzh request with no options,
// archive a.lzh and destination d gives x "a.lzh" "d".
std::string extractCommandText(const ExtractRequest& r) {
    std::string command = r.format == ArchiveFormat::Gca   ? "e"
                          : r.format == ArchiveFormat::Zip ? "-x"
                          : r.format == ArchiveFormat::Cab ? "-x"
                                                           : "x";
    std::string options;
    for (const std::string& o : r.options) options += (options.empty() ? "" : " ") + o;
    return command + (options.empty() ? "" : options + " ") + " " + quoted(r.archive) + " " +
           quoted(r.destination);
}

} // namespace tavomi
