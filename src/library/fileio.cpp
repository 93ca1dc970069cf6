#include "library/fileio.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace tavomi {

namespace {

Text describe(int err) {
    char buf[256];
    return fromUtf8(strerror_r(err, buf, sizeof buf));
}

// A name the system cannot take as it stands: empty, holding a NUL (it would silently name
// another file), or starting with a drive letter, which means nothing here.
bool unusableName(const Text& path) {
    if (path.empty() || path.find(u'\0') != Text::npos) return true;
    bool letter = path.size() >= 2 &&
                  ((path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z'));
    return letter && path[1] == u':' && (path.size() == 2 || path[2] == u'\\' || path[2] == u'/');
}

// Errors that mean the folder or the name is wrong rather than the writing itself.
bool isNameError(int err) {
    switch (err) {
    case ENOENT:
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
    case EINVAL:
    case EISDIR:
    case EACCES:
    case EPERM:
    case EROFS:
        return true;
    default:
        return false;
    }
}

FileStatus writeError(int err, Text& description) {
    description = describe(err);
    return isNameError(err) ? FileStatus::BadName : FileStatus::Fault;
}

bool writeAll(int fd, const std::string& bytes, int& err) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            err = n < 0 ? errno : EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The file to write: a name that ends with a separator names a folder; a symbolic link is
// followed so that the link stays and its target gets the new content.
FileStatus writeTarget(const Text& path, std::string& target, struct stat& sb, bool& exists,
                       Text& description) {
    if (unusableName(path) || path.back() == u'/' || path.back() == u'\\')
        return writeError(ENOENT, description);
    target = systemPath(path);
    struct stat lsb {};
    if (::lstat(target.c_str(), &lsb) == 0 && S_ISLNK(lsb.st_mode)) {
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved)) target = resolved;
    }
    exists = ::stat(target.c_str(), &sb) == 0;
    if (exists && S_ISDIR(sb.st_mode)) return writeError(EISDIR, description);
    if (exists && !S_ISREG(sb.st_mode)) {
        description = u"通常のファイルではありません。";
        return FileStatus::Fault;
    }
    return FileStatus::Ok;
}

std::string parentOf(const std::string& canonical) {
    size_t slash = canonical.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : canonical.substr(0, slash);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Pushes the parts of `path` so that the first part is taken next (the stack's back).
void pushParts(std::vector<std::string>& todo, const std::string& path) {
    std::vector<std::string> parts;
    size_t i = 0;
    while (i <= path.size()) {
        size_t slash = path.find('/', i);
        if (slash == std::string::npos) slash = path.size();
        if (slash > i) parts.push_back(path.substr(i, slash - i));
        i = slash + 1;
    }
    todo.insert(todo.end(), parts.rbegin(), parts.rend());
}

bool textWithin(const std::string& inner, const std::string& outer) {
    return inner == outer ||
           (inner.size() > outer.size() && inner.compare(0, outer.size(), outer) == 0 &&
            (outer == "/" || inner[outer.size()] == '/'));
}

} // namespace

std::string resolvedPath(const std::string& path, bool followLast) {
    std::vector<std::string> todo;
    pushParts(todo, path);
    if (path.empty() || path[0] != '/') {
        std::string cwd(PATH_MAX, '\0');
        if (::getcwd(cwd.data(), cwd.size())) pushParts(todo, cwd.c_str());
    }
    std::string cur = "/";
    bool missing = false;
    int links = 0;
    while (!todo.empty()) {
        std::string part = std::move(todo.back());
        todo.pop_back();
        if (part == ".") continue;
        if (part == "..") {
            cur = parentOf(cur);
            struct stat sb {};
            missing = ::lstat(cur.c_str(), &sb) != 0;
            continue;
        }
        std::string next = joinPath(cur, part);
        struct stat sb {};
        if (!missing && ::lstat(next.c_str(), &sb) != 0) missing = true;
        // The kernel gives up after 40 links; so does this, keeping the link as it stands.
        if (!missing && S_ISLNK(sb.st_mode) && (followLast || !todo.empty()) && links < 40) {
            ++links;
            std::string target(PATH_MAX, '\0');
            ssize_t n = ::readlink(next.c_str(), target.data(), target.size());
            if (n > 0) {
                target.resize(static_cast<size_t>(n));
                if (target[0] == '/') cur = "/";
                pushParts(todo, target);
                continue;
            }
        }
        cur = next;
    }
    return cur;
}

bool liesWithin(const std::string& path, bool pathFollowLast, const std::string& folder,
                bool folderFollowLast) {
    std::string inner = resolvedPath(path, pathFollowLast);
    std::string outer = resolvedPath(folder, folderFollowLast);
    if (textWithin(inner, outer)) return true;
    struct stat fsb {};
    int r = folderFollowLast ? ::stat(outer.c_str(), &fsb) : ::lstat(outer.c_str(), &fsb);
    if (r != 0 || !S_ISDIR(fsb.st_mode)) return false;
    // Every folder on the way up is a real folder (links are resolved), so its device and
    // inode tell whether it is the outer folder under another name.
    for (bool first = true;; first = false) {
        struct stat sb {};
        int got =
            first && !pathFollowLast ? ::lstat(inner.c_str(), &sb) : ::stat(inner.c_str(), &sb);
        if (got == 0 && sb.st_dev == fsb.st_dev && sb.st_ino == fsb.st_ino) return true;
        if (inner == "/") return false;
        inner = parentOf(inner);
    }
}

std::string systemPath(const Text& path) {
    return toUtf8(replaceAll(path, u"\\", u"/"));
}

bool isRegularFile(const Text& path) {
    if (unusableName(path)) return false;
    struct stat sb {};
    return ::stat(systemPath(path).c_str(), &sb) == 0 && S_ISREG(sb.st_mode);
}

FileStatus readRegularFile(const Text& path, std::string& bytes, Text& description) {
    bytes.clear();
    if (unusableName(path)) {
        description = describe(ENOENT);
        return FileStatus::NotFound;
    }
    std::string p = systemPath(path);
    auto failure = [&](int err) {
        description = describe(err);
        bool missing = err == ENOENT || err == ENOTDIR || err == ENAMETOOLONG || err == ELOOP;
        return missing ? FileStatus::NotFound : FileStatus::Fault;
    };
    // Look before opening: opening a device or a FIFO can block or have effects of its own.
    struct stat sb {};
    if (::stat(p.c_str(), &sb) != 0) return failure(errno);
    if (!S_ISREG(sb.st_mode)) {
        description = u"通常のファイルではありません。";
        return FileStatus::Fault;
    }
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return failure(errno);
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        description = u"通常のファイルではありません。";
        return FileStatus::Fault;
    }
    if (static_cast<unsigned long long>(sb.st_size) > kMaxReadBytes) {
        ::close(fd);
        description = describe(EFBIG);
        return FileStatus::Fault;
    }
    bytes.reserve(static_cast<size_t>(sb.st_size));
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            int err = errno;
            ::close(fd);
            bytes.clear();
            description = describe(err);
            return FileStatus::Fault;
        }
        if (n == 0) break;
        // A file that grows while it is read (or a system file reporting no size) is held to
        // the same limit.
        if (bytes.size() + static_cast<size_t>(n) > kMaxReadBytes) {
            ::close(fd);
            bytes.clear();
            description = describe(EFBIG);
            return FileStatus::Fault;
        }
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return FileStatus::Ok;
}

FileStatus writeFileAtomically(const Text& path, const std::string& bytes, Text& description) {
    std::string target;
    struct stat sb {};
    bool exists = false;
    FileStatus st = writeTarget(path, target, sb, exists, description);
    if (st != FileStatus::Ok) return st;
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "." : target.substr(0, slash + 1);
    if (folder.empty()) folder = "/";
    // A short temporary name, so that a target whose own name is near the length limit can
    // still be written.
    std::string tmp = folder + (folder.back() == '/' ? "" : "/") + ".tavomi-XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) return writeError(errno, description);
    int err = 0;
    if (!writeAll(fd, bytes, err)) {
        ::close(fd);
        ::unlink(tmp.c_str());
        description = describe(err);
        return FileStatus::Fault;
    }
    // Keep the mode and owner of the file being replaced; a new file gets 0666 under umask.
    mode_t mode = 0666;
    if (exists) {
        mode = sb.st_mode & 07777;
        if (::fchown(fd, sb.st_uid, sb.st_gid) != 0) {
            // Only a privileged user may give the file away; the content matters more.
        }
    } else {
        mode_t mask = ::umask(0);
        ::umask(mask);
        mode &= ~mask;
    }
    ::fchmod(fd, mode);
    if (::fsync(fd) != 0) {
        err = errno;
        ::close(fd);
        ::unlink(tmp.c_str());
        description = describe(err);
        return FileStatus::Fault;
    }
    if (::close(fd) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        description = describe(err);
        return FileStatus::Fault;
    }
    if (std::rename(tmp.c_str(), target.c_str()) != 0) {
        err = errno;
        ::unlink(tmp.c_str());
        return writeError(err, description);
    }
    return FileStatus::Ok;
}

bool writeFileAtomically(const Text& path, const std::string& bytes) {
    Text description;
    return writeFileAtomically(path, bytes, description) == FileStatus::Ok;
}

FileStatus appendToFile(const Text& path, const std::string& bytes, Text& description) {
    std::string target;
    struct stat sb {};
    bool exists = false;
    FileStatus st = writeTarget(path, target, sb, exists, description);
    if (st != FileStatus::Ok) return st;
    int fd = ::open(target.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) return writeError(errno, description);
    if (::fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        description = u"通常のファイルではありません。";
        return FileStatus::Fault;
    }
    off_t oldSize = sb.st_size;
    int err = 0;
    if (!writeAll(fd, bytes, err)) {
        if (exists) {
            if (::ftruncate(fd, oldSize) != 0) {
                // Nothing more can be done: the report below still tells of the failure.
            }
            ::close(fd);
        } else {
            ::close(fd);
            ::unlink(target.c_str());
        }
        description = describe(err);
        return FileStatus::Fault;
    }
    if (::close(fd) != 0) return writeError(errno, description);
    return FileStatus::Ok;
}

} // namespace tavomi
