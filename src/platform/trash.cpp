#include "platform/trash.h"

#include <cerrno>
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

} // namespace

FreedesktopTrash::FreedesktopTrash(std::string dataHome) : dataHome_(std::move(dataHome)) {}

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
    const std::string trash = folder();
    if (!makeFolders(trash + "/files") || !makeFolders(trash + "/info")) {
        description = "the trash folder cannot be made: " + std::string(std::strerror(errno));
        return false;
    }
    // The trash lies inside the item (the item is a parent of the trash folder).
    if ((trash + "/").rfind(itemText + "/", 0) == 0) {
        description = "the trash folder lies inside this item";
        return false;
    }

    char stamp[32];
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::strftime(stamp, sizeof stamp, "%Y-%m-%dT%H:%M:%S", &local);
    const std::string info =
        "[Trash Info]\nPath=" + escapePath(itemText) + "\nDeletionDate=" + stamp + "\n";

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
