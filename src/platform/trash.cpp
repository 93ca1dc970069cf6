#include "platform/trash.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {

namespace {

// Makes the folder and every missing parent, private to the user as the trash layout asks.
bool makeFolders(const std::string& path) {
    std::string part;
    size_t i = 0;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        part = path.substr(0, slash);
        if (!part.empty() && ::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
        i = slash + 1;
    }
    struct stat sb {};
    return ::stat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode);
}

// The Path= value: bytes outside the unreserved set and "/" are %-escaped.
std::string escapePath(const std::string& path) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
            c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string parentOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

bool textWithin(const std::string& inner, const std::string& outer) {
    return inner == outer ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
            (outer == "/" || inner[outer.size()] == '/'));
}

// The path with its links resolved as far as it exists; the missing rest is appended.
std::string canonicalNear(const std::string& path) {
    std::string p = path, rest;
    while (true) {
        char buf[PATH_MAX];
        if (::realpath(p.c_str(), buf)) {
            std::string r = buf;
            return rest.empty() ? r : (r == "/" ? std::string() : r) + rest;
        }
        size_t slash = p.rfind('/');
        if (slash == std::string::npos || p == "/") return path;
        rest = p.substr(slash) + rest;
        p = slash == 0 ? std::string("/") : p.substr(0, slash);
    }
}

// Mount points in the mount table escape blanks and backslashes as \ooo.
std::string unescapeMount(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' &&
            s[i + 2] >= '0' && s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out +=
                static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

// A trash folder of this user: made private when missing; one that is a link, not a folder or
// another user's is refused (someone else could read or swap what goes in).
bool ownFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat sb {};
    return ::lstat(path.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) && sb.st_uid == ::getuid();
}

// The trash of the volume whose top folder is `top`; empty when neither form can be used.
std::string volumeTrash(const std::string& top) {
    const std::string uid = std::to_string(::getuid());
    const std::string base = top == "/" ? std::string() : top;
    // The shared form counts only as a real folder with the sticky bit, never as a link.
    struct stat sb {};
    const std::string shared = base + "/.Trash";
    if (::lstat(shared.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode) && (sb.st_mode & S_ISVTX) &&
        ownFolder(shared + "/" + uid))
        return shared + "/" + uid;
    const std::string own = base + "/.Trash-" + uid;
    return ownFolder(own) ? own : std::string();
}

} // namespace

std::string SystemVolumes::mountPointOf(const std::string& path) {
    std::string best;
    if (std::FILE* f = std::fopen("/proc/self/mountinfo", "re")) {
        char* line = nullptr;
        size_t cap = 0;
        while (::getline(&line, &cap, f) > 0) {
            // Fields: id, parent id, device, root, mount point, ...
            std::string l = line;
            size_t at = 0;
            for (int field = 0; field < 4 && at != std::string::npos; ++field) {
                at = l.find(' ', at);
                if (at != std::string::npos) ++at;
            }
            if (at == std::string::npos) continue;
            size_t end = l.find(' ', at);
            std::string mount =
                unescapeMount(l.substr(at, end == std::string::npos ? end : end - at));
            if (textWithin(path, mount) && mount.size() >= best.size()) best = mount;
        }
        std::free(line);
        std::fclose(f);
    }
    if (!best.empty()) return best;
    // No mount table: the volume ends where the device number changes.
    struct stat sb {};
    if (::stat(path.c_str(), &sb) != 0) return "/";
    std::string cur = path;
    while (cur != "/") {
        struct stat pb {};
        std::string up = parentOf(cur);
        if (::stat(up.c_str(), &pb) != 0 || pb.st_dev != sb.st_dev) break;
        cur = up;
    }
    return cur;
}

FreedesktopTrash::FreedesktopTrash(std::string dataHome, Volumes* volumes)
    : dataHome_(std::move(dataHome)), volumes_(volumes) {}

std::string FreedesktopTrash::folder() const {
    std::string home = dataHome_;
    if (home.empty()) {
        const char* xdg = std::getenv("XDG_DATA_HOME");
        if (xdg && xdg[0] == '/') {
            home = xdg;
        } else {
            const char* h = std::getenv("HOME");
            home = std::string(h && h[0] ? h : "/") + "/.local/share";
        }
    }
    while (home.size() > 1 && home.back() == '/') home.pop_back();
    return home + "/Trash";
}

bool FreedesktopTrash::moveToTrash(const std::string& path, std::string& description) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::path item = fs::path(path);
    if (item.is_relative()) item = fs::current_path(ec) / item;
    item = item.lexically_normal();
    if (!item.has_filename()) item = item.parent_path();
    std::string itemText = item.string();
    while (itemText.size() > 1 && itemText.back() == '/') itemText.pop_back();
    struct stat sb {};
    if (::lstat(itemText.c_str(), &sb) != 0) {
        description = std::strerror(errno);
        return false;
    }
    std::string base = fs::path(itemText).filename().string();
    if (base.empty() || base == "." || base == "..") {
        description = "this item cannot be moved to the trash";
        return false;
    }
    // The item's entry lies in its folder, so the folder's volume decides which trash it can
    // be renamed into.
    const std::string parent = canonicalNear(parentOf(itemText));
    const std::string itemReal = (parent == "/" ? std::string() : parent) + "/" + base;
    Volumes& volumes = volumes_ ? *volumes_ : systemVolumes_;
    const std::string top = volumes.mountPointOf(parent);
    std::string trash = folder();
    std::string shownPath = itemText; // Path= of the info file
    if (top != volumes.mountPointOf(canonicalNear(trash))) {
        trash = volumeTrash(top);
        if (trash.empty()) {
            description = "the trash folder of the volume " + top +
                          " cannot be made: " + std::string(std::strerror(errno));
            return false;
        }
        // A volume's own trash keeps paths relative to its top folder, so they stay right
        // wherever the volume is mounted next.
        shownPath = itemReal.substr(top == "/" ? 1 : top.size() + 1);
        if (!ownFolder(trash + "/files") || !ownFolder(trash + "/info")) {
            description = "the trash folder cannot be made: " + std::string(std::strerror(errno));
            return false;
        }
    } else if (!makeFolders(trash + "/files") || !makeFolders(trash + "/info")) {
        description = "the trash folder cannot be made: " + std::string(std::strerror(errno));
        return false;
    }
    // The trash lies inside the item (the item is a parent of the trash folder).
    if ((trash + "/").rfind(itemText + "/", 0) == 0 || textWithin(canonicalNear(trash), itemReal)) {
        description = "the trash folder lies inside this item";
        return false;
    }

    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info =
        "[Trash Info]\nPath=" + escapePath(shownPath) + "\nDeletionDate=" + stamp + "\n";

    // The info file is made first with O_EXCL: it reserves the name against another process.
    for (int n = 1; n < 100000; ++n) {
        std::string name = n == 1 ? base : base + "." + std::to_string(n);
        std::string infoPath = trash + "/info/" + name + ".trashinfo";
        std::string target = trash + "/files/" + name;
        int fd = ::open(infoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            description = std::strerror(errno);
            return false;
        }
        bool written = writeAll(fd, info);
        ::close(fd);
        struct stat tb {};
        if (written && ::lstat(target.c_str(), &tb) == 0) {
            ::unlink(infoPath.c_str()); // a stray file without its info: try the next name
            continue;
        }
        if (!written || ::rename(itemText.c_str(), target.c_str()) != 0) {
            int e = errno;
            ::unlink(infoPath.c_str());
            description =
                e == EXDEV ? "the item is on another file system than the trash" : std::strerror(e);
            return false;
        }
        return true;
    }
    description = "no free name in the trash";
    return false;
}

} // namespace tavomi
