/*
 * Keeps at most one message per channel as a small file in a private per-user folder, so separate
 * processes can pass messages to each other. open creates and checks the folder that the other
 * methods use. Channel names become file names through channelFileName. write renames a finished
 * temp file over the channel's file, so a reader sees either the whole old file or the whole new
 * one. read and removeIfMarker accept only this user's regular files.
 */
#include "platform/mailbox.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {

namespace {

constexpr std::string_view kMagic = "TAVOMI-CHANNEL 1\n";
// Names up to 100 bytes are spelled out in hex, which gives file names of at most 201 characters
// ("c" plus 200 digits). Longer names are hashed.
constexpr size_t kHexNameLimit = 100;

// Starts from the seed and folds in each byte by xor, then multiplication. The same bytes hashed
// with two different seeds give the two halves that channelFileName joins.
uint64_t fnv1a(std::string_view bytes, uint64_t seed) {
    uint64_t h = seed;
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}

// Writes two lowercase digits per byte, high half first. For example, the byte 0x41 becomes "41".
std::string hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        out += kDigits[c >> 4];
        out += kDigits[c & 15];
    }
    return out;
}

// Always writes 16 zero-padded digits, and buf has room for them plus the terminator. Two calls
// therefore join into a fixed 32-digit name.
std::string hex64(uint64_t v) {
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(v));
    return buf;
}

// Parses the decimal digits before `end` and consumes them along with the terminator. It takes 1
// to 5 digits (at most 99999), no sign, and no leading zero except "0" itself. On "12 34\n" with '
// ' it sets 12 and leaves "34\n". On failure `s` is left as it was.
bool readNumber(std::string_view& s, char end, size_t& out) {
    size_t stop = s.find(end);
    if (stop == std::string_view::npos || stop == 0 || stop > 5) return false;
    if (stop > 1 && s[0] == '0') return false; // one spelling per number, as written
    auto [p, ec] = std::from_chars(s.data(), s.data() + stop, out);
    if (ec != std::errc() || p != s.data() + stop) return false;
    s.remove_prefix(stop + 1);
    return true;
}

} // namespace

// For "ab" this gives "c6162". Because of the "c" and "d" prefixes, a hex spelling and a hashed
// spelling can never be the same file name.
std::string channelFileName(std::string_view name) {
    if (name.size() <= kHexNameLimit) return "c" + hex(name);
    // Two differently seeded hashes: 128 bits, so channels of long names rarely share a file,
    // and when they do, the name recorded inside tells them apart.
    return "d" + hex64(fnv1a(name, 0xcbf29ce484222325ULL)) +
           hex64(fnv1a(name, 0x84222325cbf29ce4ULL));
}

// The file holds the magic line, the marker line, a line with the name and text lengths, and then
// name and text back to back with no separator. With marker "7-3.5", name "x" and text "hi", the
// magic line is followed by "7-3.5\n1 2\nxhi". parseChannelFile accepts only markers of 1 to 64
// bytes that contain no newline.
std::string encodeChannelFile(const ChannelMessage& m) {
    return std::string(kMagic) + m.marker + "\n" + std::to_string(m.name.size()) + " " +
           std::to_string(m.text.size()) + "\n" + m.name + m.text;
}

bool parseChannelFile(std::string_view s, ChannelMessage& m) {
    if (s.size() > kChannelFileMax || s.substr(0, kMagic.size()) != kMagic) return false;
    s.remove_prefix(kMagic.size());
    size_t nl = s.find('\n');
    if (nl == std::string_view::npos || nl == 0 || nl > 64) return false;
    std::string marker(s.substr(0, nl));
    s.remove_prefix(nl + 1);
    size_t nameLength = 0, textLength = 0;
    if (!readNumber(s, ' ', nameLength) || !readNumber(s, '\n', textLength)) return false;
    // The text must fill the rest exactly, so a cut or padded file is refused. `m` is assigned
    // only after every check has passed.
    if (nameLength > s.size() || textLength != s.size() - nameLength) return false;
    m.marker = std::move(marker);
    m.name = std::string(s.substr(0, nameLength));
    m.text = std::string(s.substr(nameLength));
    return true;
}

// Built from the process id and the monotonic seconds and nanoseconds, e.g. "1234-56.789".
// removeIfMarker compares against it to recognize one particular message.
std::string newChannelMarker() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::to_string(::getpid()) + "-" + std::to_string(ts.tv_sec) + "." +
           std::to_string(ts.tv_nsec);
}

// Uses the runtime folder when it is an absolute path. The /tmp fallback carries the uid so each
// user gets their own folder name, and open's owner and mode check applies to it.
std::string Mailbox::defaultFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') return std::string(runtime) + "/tavomi-ipc";
    return "/tmp/tavomi-ipc-" + std::to_string(::getuid());
}

bool Mailbox::open() {
    // EEXIST is accepted so that a folder from an earlier run is reused. The umask can only remove
    // bits from mode 0700.
    if (::mkdir(folder_.c_str(), 0700) != 0 && errno != EEXIST) return false;
    // Checked after making it: a folder someone else made first, or a link planted in its
    // place, is never used.
    struct stat sb {};
    if (::lstat(folder_.c_str(), &sb) != 0) return false;
    // Uses lstat rather than stat, so a symbolic link fails S_ISDIR instead of being followed.
    return S_ISDIR(sb.st_mode) && sb.st_uid == ::getuid() && (sb.st_mode & 077) == 0;
}

std::string Mailbox::pathOf(std::string_view name) const {
    return folder_ + "/" + channelFileName(name);
}

// The temp file is made in the same folder, so rename replaces the channel's file in one step. On
// any failure the temp file is removed and the previous message stays.
bool Mailbox::write(const ChannelMessage& m) {
    std::string bytes = encodeChannelFile(m);
    if (bytes.size() > kChannelFileMax) return false;
    std::string temp = folder_ + "/.send-XXXXXX";
    int fd = ::mkstemp(temp.data());
    if (fd < 0) return false;
    // A short write counts as a failure and is not retried.
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    ok = ::close(fd) == 0 && ok;
    if (ok) ok = ::rename(temp.c_str(), pathOf(m.name).c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

namespace {

// The file at `path` when it is a regular file of this user's and small enough; `sb` is what
// was read.
bool readOwnFile(const std::string& path, std::string& bytes, struct stat& sb) {
    // O_NOFOLLOW refuses a symbolic link, and O_NONBLOCK keeps a FIFO at the path from blocking
    // the open. fstat runs on the open descriptor, so it checks the same file that is then read.
    int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_uid == ::getuid() &&
              static_cast<size_t>(sb.st_size) <= kChannelFileMax;
    if (ok) {
        // The buffer is one byte larger than the limit. A file that grew after fstat fills it
        // completely and is refused by the check after the loop.
        char buf[kChannelFileMax + 1];
        size_t got = 0;
        for (;;) {
            ssize_t n = ::read(fd, buf + got, sizeof buf - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                ok = n == 0;
                break;
            }
            got += static_cast<size_t>(n);
            if (got == sizeof buf) break;
        }
        ok = ok && got <= kChannelFileMax;
        if (ok) bytes.assign(buf, got);
    }
    ::close(fd);
    return ok;
}

} // namespace

// A different recorded name means another long name hashed to the same file, so nothing is
// returned. `m` is left untouched on any failure.
bool Mailbox::read(std::string_view name, ChannelMessage& m) {
    std::string bytes;
    struct stat sb {};
    if (!readOwnFile(pathOf(name), bytes, sb)) return false;
    ChannelMessage got;
    if (!parseChannelFile(bytes, got) || got.name != name) return false;
    m = std::move(got);
    return true;
}

void Mailbox::removeIfMarker(std::string_view name, const std::string& marker) {
    std::string path = pathOf(name), bytes;
    struct stat read {
    }, now{};
    ChannelMessage m;
    // A missing, foreign or unparseable file, or one holding another marker, is left in place
    // without any report.
    if (!readOwnFile(path, bytes, read) || !parseChannelFile(bytes, m) || m.marker != marker)
        return;
    // Only the very file that was read: a message renamed into place since then stays.
    if (::lstat(path.c_str(), &now) == 0 && now.st_ino == read.st_ino && now.st_dev == read.st_dev)
        ::unlink(path.c_str());
}

} // namespace tavomi
