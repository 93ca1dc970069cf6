// The archive backend on libarchive: it reads lzh, zip, cab, tar (plain, gzip, bzip2,
// compress) and rar, and writes zip and tar. Extraction writes every file itself, relative to
// the destination folder and never through a link, so no entry name can reach outside it.
#include "platform/archive.h"
#include "platform/transfer_module.h"

#include "platform/lzh_reader.h"
#include "platform/lzh_writer.h"

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <locale.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {

namespace {

namespace fs = std::filesystem;

// Names pass through libarchive as UTF-8 on this thread, whatever the program's locale:
// names flagged as UTF-8 come out as such, unflagged ones keep their raw bytes.
class Utf8Locale {
  public:
    // If the system has no C.UTF-8 locale, loc_ stays null and the thread keeps its current locale
    // for the whole scope.
    Utf8Locale() {
        loc_ = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        // uselocale changes this thread alone; old_ is what the destructor puts back.
        if (loc_) old_ = uselocale(loc_);
    }
    ~Utf8Locale() {
        if (loc_) {
            // The previous locale is restored before freeing, because a locale still in use by the
            // thread must not be freed.
            uselocale(old_);
            freelocale(loc_);
        }
    }
    // Not copyable, so the restore and the free happen exactly once.
    Utf8Locale(const Utf8Locale&) = delete;
    Utf8Locale& operator=(const Utf8Locale&) = delete;

  private:
    locale_t loc_ = static_cast<locale_t>(0);
    locale_t old_ = static_cast<locale_t>(0);
};

// Owns one POSIX descriptor, -1 meaning none, and closes it on destruction or reset; release hands
// ownership out, as openParent does with the folder it returns.
class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(Fd&& o) noexcept : fd_(o.release()) {}
    Fd& operator=(Fd&& o) noexcept {
        // Takes the other's descriptor first, then closes the one held before.
        reset(o.release());
        return *this;
    }
    int get() const { return fd_; }
    int release() {
        int f = fd_;
        fd_ = -1;
        return f;
    }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

  private:
    int fd_;
};

// Deleters for unique_ptr, so each reader or writer is freed on every return path.
struct ReaderDeleter {
    void operator()(archive* a) const { archive_read_free(a); }
};
struct WriterDeleter {
    void operator()(archive* a) const { archive_write_free(a); }
};
using Reader = std::unique_ptr<archive, ReaderDeleter>;
using Writer = std::unique_ptr<archive, WriterDeleter>;

// Only the readers of the formats we support: "raw", "empty" and "mtree" would take any file.
Reader openReader(const std::string& path, bool cabNamesCp932) {
    // A reader with no format enabled would accept nothing; each call below adds one format or
    // decompression filter.
    Reader a(archive_read_new());
    archive* r = a.get();
    archive_read_support_format_zip(r);
    archive_read_support_format_cab(r);
    archive_read_support_format_tar(r);
    archive_read_support_format_gnutar(r);
    archive_read_support_format_rar(r);
    archive_read_support_format_rar5(r);
    archive_read_support_filter_gzip(r);
    archive_read_support_filter_bzip2(r);
    archive_read_support_filter_compress(r);
    // Cab names without the UTF-8 flag are CP932; the flagged ones stay UTF-8.
    if (cabNamesCp932) archive_read_set_format_option(r, "cab", "hdrcharset", "CP932");
    // Reads in 64 KiB blocks; when opening fails the reader is freed with it and an empty Reader
    // is returned.
    if (archive_read_open_filename(r, path.c_str(), 64 * 1024) != ARCHIVE_OK) return Reader();
    return a;
}

ArchiveFormat formatOf(archive* a) {
    // The mask drops the variant bits, so GNU tar and pax tar both compare as ARCHIVE_FORMAT_TAR.
    int f = archive_format(a) & ARCHIVE_FORMAT_BASE_MASK;
    switch (f) {
    case ARCHIVE_FORMAT_LHA:
        return ArchiveFormat::Lzh;
    case ARCHIVE_FORMAT_ZIP:
        return ArchiveFormat::Zip;
    case ARCHIVE_FORMAT_CAB:
        return ArchiveFormat::Cab;
    case ARCHIVE_FORMAT_RAR:
    case ARCHIVE_FORMAT_RAR_V5:
        return ArchiveFormat::Rar;
    case ARCHIVE_FORMAT_TAR:
        // The filter code tells the compressed tar kinds apart; any other filter, or none, counts
        // as plain Tar.
        switch (archive_filter_code(a, 0)) {
        case ARCHIVE_FILTER_GZIP:
            return ArchiveFormat::TarGzip;
        case ARCHIVE_FILTER_BZIP2:
            return ArchiveFormat::TarBzip2;
        case ARCHIVE_FILTER_COMPRESS:
            return ArchiveFormat::TarCompress;
        default:
            return ArchiveFormat::Tar;
        }
    default:
        return ArchiveFormat::Unknown;
    }
}

// The entry's name decoded by its format's rules.
std::string entryName(const char* raw, ArchiveFormat format) {
    // A null name from libarchive becomes the empty string.
    if (!raw) return std::string();
    // libarchive gives UTF-8 where it knows the charset (flagged names, and lzh names it
    // reads as CP932 itself); the rest are raw bytes. rar, and lzh in the forms it does not
    // convert, turned every 5C into "/".
    return decodeEntryName(raw, true, format == ArchiveFormat::Rar || format == ArchiveFormat::Lzh);
}

// The description is libarchive's own text, or "archive error" when it has none, followed by ": "
// and the path or name.
ArchiveResult libraryFault(archive* a, const std::string& what) {
    ArchiveResult r;
    r.ok = false;
    r.error = archive_errno(a);
    const char* s = archive_error_string(a);
    r.description = (s ? std::string(s) : std::string("archive error")) + ": " + what;
    return r;
}

// Same shape as libraryFault, with the text from strerror for a POSIX error number.
ArchiveResult systemFault(int error, const std::string& what) {
    ArchiveResult r;
    r.ok = false;
    r.error = error;
    r.description = std::string(std::strerror(error)) + ": " + what;
    return r;
}

// ---- Extraction

// The folder that holds `parts` minus its last, walked from `root` without following links
// and made where missing. -1 when a part is a link or no folder.
// A folder no entry may be written into, nor below (the settings store's); null: none.
struct Guard {
    // A folder is identified by device and inode, so it matches however it was reached.
    bool set = false;
    dev_t dev = 0;
    ino_t ino = 0;
    // An unset guard, or a folder that fstat cannot read, never blocks.
    bool blocks(int dirfd) const {
        struct stat sb {};
        return set && ::fstat(dirfd, &sb) == 0 && sb.st_dev == dev && sb.st_ino == ino;
    }
};

// Opens parts[0..count) one name at a time with openat from a dup of root, so root stays open for
// the caller. O_NOFOLLOW makes a link in the way fail with ELOOP, and a file fails with ENOTDIR.
// Parts a, b, c with count 2 open root/a and then root/a/b. The descriptor returned belongs to the
// caller.
int openParent(int root, const std::vector<std::string>& parts, size_t count, bool make, int& error,
               const Guard* guard = nullptr) {
    Fd dir(::dup(root));
    // Root itself is checked too, so a destination inside the guarded folder blocks every entry.
    if (guard && guard->blocks(dir.get())) {
        error = EACCES;
        return -1;
    }
    for (size_t i = 0; i < count; ++i) {
        int next =
            ::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // EEXIST from a racing creator is accepted, and the name is opened again with the same
        // flags, which still refuse a link.
        if (next < 0 && errno == ENOENT && make) {
            if (::mkdirat(dir.get(), parts[i].c_str(), 0755) != 0 && errno != EEXIST) {
                error = errno;
                return -1;
            }
            next = ::openat(dir.get(), parts[i].c_str(),
                            O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        }
        if (next < 0) {
            error = errno;
            return -1;
        }
        dir.reset(next);
        // Checked after every step, so a folder below the guarded one is reached only through it
        // and is blocked there.
        if (guard && guard->blocks(dir.get())) {
            error = EACCES;
            return -1;
        }
    }
    return dir.release();
}

// Makes room for a new entry: a same-named file or link goes, a folder stays (refused).
bool clearPlace(int dir, const std::string& name) {
    struct stat sb {};
    // A name with nothing there counts as cleared; any other lstat failure refuses.
    if (::fstatat(dir, name.c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0) return errno == ENOENT;
    if (S_ISDIR(sb.st_mode)) return false;
    // Without AT_REMOVEDIR this removes the link itself, never what it points to.
    return ::unlinkat(dir, name.c_str(), 0) == 0;
}

// A link target stays inside when, read from the link's folder, it never climbs above the
// destination and passes through no link already on disk.
bool linkTargetInside(int root, const std::vector<std::string>& linkParts,
                      const std::string& target) {
    // Absolute targets, in either slash style, are refused outright.
    if (target.empty() || target[0] == '/' || target[0] == '\\') return false;
    // The walk starts in the link's own folder: its parts without the leaf.
    std::vector<std::string> path(linkParts.begin(), linkParts.end() - 1);
    std::string part;
    std::vector<std::string> pieces;
    // The appended separator makes the last piece get pushed too; "/" and "\" both split.
    for (char c : target + "/") {
        if (c == '/' || c == '\\') {
            pieces.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    for (size_t i = 0; i < pieces.size(); ++i) {
        const std::string& p = pieces[i];
        if (p.empty() || p == ".") continue;
        // Climbing above the destination refuses: link a/l with target ../../x goes from [a] to
        // [], and the second ".." finds the path empty.
        if (p == "..") {
            if (path.empty()) return false;
            path.pop_back();
            continue;
        }
        path.push_back(p);
        // The final piece is not checked on disk, because the link points at it rather than
        // through it; trailing "" or "." pieces still mark it as final.
        bool last = i + 1 == pieces.size() ||
                    std::all_of(pieces.begin() + static_cast<long>(i) + 1, pieces.end(),
                                [](const std::string& q) { return q.empty() || q == "."; });
        if (last) break;
        // A link on the way could lead anywhere: refused.
        std::string sofar;
        for (const std::string& q : path) sofar += (sofar.empty() ? "" : "/") + q;
        struct stat sb {};
        // Looked up relative to root: a part not yet on disk passes, and only an existing link on
        // the way refuses.
        if (::fstatat(root, sofar.c_str(), &sb, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(sb.st_mode))
            return false;
    }
    return true;
}

// One entry as read from either reader; target is used only by the link kinds, and size stays -1
// when the archive does not give one.
struct EntryInfo {
    enum Kind { File, Folder, Symlink, Hardlink, Other } kind = File;
    std::string name, target;
    mode_t perm = 0;
    bool hasTime = false;
    int64_t sec = 0;
    long nsec = 0;
    int64_t size = -1;
};

// Sets access and modification times both to the entry's mtime, on the link itself when a name is
// given and on the open file otherwise; errors are ignored.
void setTimes(int fd, const char* name, const EntryInfo& e) {
    if (!e.hasTime) return;
    timespec t[2];
    t[0].tv_sec = t[1].tv_sec = static_cast<time_t>(e.sec);
    t[0].tv_nsec = t[1].tv_nsec = e.nsec;
    if (name)
        ::utimensat(fd, name, t, AT_SYMLINK_NOFOLLOW);
    else
        ::futimens(fd, t);
}

// Permission bits kept, without setuid, setgid and sticky; the owner can always write what
// was just made.
mode_t keptMode(mode_t perm, mode_t fallback) {
    // 0444 becomes 0644 and 04755 becomes 0755; bits that leave nothing in 0777 use the fallback.
    mode_t m = perm & 0777;
    return m ? m | 0600 : fallback;
}

// Refused entries are collected and extraction goes on; Failed stops it at once.
enum class Placed { Done, Refused, Failed };

// Writes entries below one folder, never through a link and never outside it.
class Extractor {
  public:
    // stat follows links here, so the guard is the folder the path resolves to; an empty or
    // missing path leaves no guard.
    Extractor(int root, const std::string& guarded) : root_(root) {
        struct stat sb {};
        if (!guarded.empty() && ::stat(guarded.c_str(), &sb) == 0)
            guard_ = Guard{true, sb.st_dev, sb.st_ino};
    }
    // Public so that the data callbacks can fill it before returning false.
    ArchiveResult result;

    // `data` writes the file's bytes to the descriptor; false with `result` filled.
    Placed place(const EntryInfo& e, const std::function<bool(int)>& data) {
        std::vector<std::string> parts;
        // Names that splitEntryName rejects and the Other kinds are refused rather than failed, so
        // extraction continues.
        if (!splitEntryName(e.name, parts) || e.kind == EntryInfo::Other) return refuse(e.name);
        int error = 0;
        // All parts but the leaf are folders, made where missing.
        Fd parent(openParent(root_, parts, parts.size() - 1, true, error, &guard_));
        if (parent.get() < 0) {
            // A link or a file stands where a folder of the name would be, or the folder is
            // the settings store's.
            if (error == ELOOP || error == ENOTDIR || error == EACCES) return refuse(e.name);
            return fail(error, e.name);
        }
        const std::string& leaf = parts.back();
        switch (e.kind) {
        case EntryInfo::Hardlink: {
            std::vector<std::string> targetParts;
            int terr = 0;
            Fd targetDir(-1);
            // The target's folders are opened with make false, so the target must already be a
            // regular file extracted below root; one that does not exist yet is refused.
            if (splitEntryName(e.target, targetParts))
                targetDir.reset(
                    openParent(root_, targetParts, targetParts.size() - 1, false, terr, &guard_));
            struct stat sb {};
            if (targetDir.get() < 0 ||
                ::fstatat(targetDir.get(), targetParts.back().c_str(), &sb, AT_SYMLINK_NOFOLLOW) !=
                    0 ||
                !S_ISREG(sb.st_mode))
                return refuse(e.name);
            if (!clearPlace(parent.get(), leaf)) return refuse(e.name);
            // Flags 0: linkat does not follow a link given as the source.
            if (::linkat(targetDir.get(), targetParts.back().c_str(), parent.get(), leaf.c_str(),
                         0) != 0)
                return fail(errno, e.name);
            return Placed::Done;
        }
        case EntryInfo::Folder: {
            // An existing folder is accepted; the check below then makes sure the name is really a
            // folder.
            if (::mkdirat(parent.get(), leaf.c_str(), 0755) != 0 && errno != EEXIST)
                return fail(errno, e.name);
            struct stat sb {};
            if (::fstatat(parent.get(), leaf.c_str(), &sb, AT_SYMLINK_NOFOLLOW) != 0 ||
                !S_ISDIR(sb.st_mode))
                return refuse(e.name);
            ::fchmodat(parent.get(), leaf.c_str(), keptMode(e.perm, 0755) | 0700, 0);
            return Placed::Done;
        }
        case EntryInfo::Symlink: {
            // The target is checked before anything at the name is removed.
            if (!linkTargetInside(root_, parts, e.target)) return refuse(e.name);
            if (!clearPlace(parent.get(), leaf)) return refuse(e.name);
            if (::symlinkat(e.target.c_str(), parent.get(), leaf.c_str()) != 0)
                return fail(errno, e.name);
            setTimes(parent.get(), leaf.c_str(), e);
            return Placed::Done;
        }
        default:
            break;
        }
        if (!clearPlace(parent.get(), leaf)) return refuse(e.name); // a folder of that name
        // O_EXCL with O_NOFOLLOW makes the open fail, rather than write through, if anything
        // appeared at the name after clearPlace; the file stays 0600 until its data is in.
        Fd out(::openat(parent.get(), leaf.c_str(),
                        O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (out.get() < 0) return fail(errno, e.name);
        if (!data(out.get())) {
            ::unlinkat(parent.get(), leaf.c_str(), 0);
            return Placed::Failed;
        }
        ::fchmod(out.get(), keptMode(e.perm, 0644));
        // Times are set after the data, since writing would change the modification time again.
        setTimes(out.get(), nullptr, e);
        return Placed::Done;
    }

    ArchiveResult finish() {
        // Refusals turn an otherwise good result into error -1 that names every refused entry; a
        // failure already in result is returned as it is.
        if (result.ok && !refused_.empty()) {
            result.ok = false;
            result.error = -1;
            result.description = "書庫の外に書き出す項目は取り出しませんでした:";
            for (const std::string& n : refused_) result.description += " " + n;
            result.refused = refused_;
        }
        return result;
    }

  private:
    Placed refuse(const std::string& name) {
        refused_.push_back(name);
        return Placed::Refused;
    }
    Placed fail(int error, const std::string& name) {
        result = systemFault(error, name);
        return Placed::Failed;
    }
    int root_;
    Guard guard_;
    std::vector<std::string> refused_;
};

bool writeAll(int fd, const char* p, size_t left) {
    while (left > 0) {
        // Loops over short writes and retries on EINTR; a write of 0 bytes counts as failure.
        ssize_t w = ::write(fd, p, left);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return false;
        p += w;
        left -= static_cast<size_t>(w);
    }
    return true;
}

// Reads the whole file into memory; a read that stops early keeps what was read and still
// succeeds.
bool readWholeArchive(const std::string& path, std::string& bytes, ArchiveResult& fault) {
    Fd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat sb {};
    if (in.get() < 0 || ::fstat(in.get(), &sb) != 0) {
        fault = systemFault(errno, path);
        return false;
    }
    // Only regular files of at most 2^31 bytes: exactly 2^31 passes, one byte more is refused with
    // EFBIG.
    if (!S_ISREG(sb.st_mode) || sb.st_size > (int64_t{1} << 31)) {
        fault = systemFault(EFBIG, path);
        return false;
    }
    bytes.resize(static_cast<size_t>(sb.st_size));
    size_t got = 0;
    while (got < bytes.size()) {
        ssize_t r = ::read(in.get(), bytes.data() + got, bytes.size() - got);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        got += static_cast<size_t>(r);
    }
    bytes.resize(got);
    return true;
}

// lzh names are CP932: 0xFF and "\" separate folders once decoded.
std::string lzhName(const std::string& raw) {
    return decodeEntryName(raw, false, false);
}

// lzh goes through its own reader: all headers are parsed first, then each item is placed, and its
// data is decoded only inside the callback, so a refused item is never decoded.
ArchiveResult extractLzh(const ExtractRequest& req, int root) {
    std::string bytes, error;
    ArchiveResult fault;
    if (!readWholeArchive(req.archive, bytes, fault)) return fault;
    std::vector<LzhItem> items;
    if (!readLzhHeaders(bytes, items, error) || items.empty()) {
        fault.ok = false;
        fault.error = EILSEQ;
        fault.description = (error.empty() ? "no entries" : error) + ": " + req.archive;
        return fault;
    }
    Extractor x(root, req.protectedFolder);
    for (const LzhItem& it : items) {
        EntryInfo e;
        e.kind = it.folder ? EntryInfo::Folder : EntryInfo::File;
        e.name = lzhName(it.name);
        e.perm = it.mode;
        // An mtime of 0 is taken as no time at all.
        e.hasTime = it.mtime != 0;
        e.sec = it.mtime;
        Placed p = x.place(e, [&](int fd) {
            std::string data, why;
            if (!lzhItemData(bytes, it, data, why)) {
                x.result.ok = false;
                x.result.error = EILSEQ;
                x.result.description = why + ": " + e.name;
                return false;
            }
            if (!writeAll(fd, data.data(), data.size())) {
                x.result = systemFault(errno, e.name);
                return false;
            }
            return true;
        });
        // The first failure ends extraction; items already placed stay on disk.
        if (p == Placed::Failed) return x.result;
    }
    return x.finish();
}

ArchiveResult extractAll(const ExtractRequest& req) {
    // The locale holds for the whole read, names included.
    Utf8Locale utf8;
    std::error_code ec;
    if (!fs::exists(req.archive, ec)) return systemFault(ENOENT, req.archive);
    // Errors here are ignored; the open below reports a destination it cannot use.
    fs::create_directories(req.destination, ec);
    Fd root(::open(req.destination.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (root.get() < 0) return systemFault(errno, req.destination);
    // The request's format picks the lzh reader; nothing here detects it.
    if (req.format == ArchiveFormat::Lzh) return extractLzh(req, root.get());
    Reader reader = openReader(req.archive, true);
    if (!reader) {
        Reader probe(archive_read_new());
        return libraryFault(probe.get(), req.archive);
    }
    archive* a = reader.get();
    Extractor x(root.get(), req.protectedFolder);
    archive_entry* ae = nullptr;
    for (;;) {
        // Warnings still go on to read the entry.
        int rc = archive_read_next_header(a, &ae);
        if (rc == ARCHIVE_EOF) break;
        if (rc < ARCHIVE_WARN) return libraryFault(a, req.archive);
        // Asked per entry, because the format is known only once a header has been read.
        ArchiveFormat format = formatOf(a);
        EntryInfo e;
        e.name = entryName(archive_entry_pathname(ae), format);
        const char* hardlink = archive_entry_hardlink(ae);
        mode_t type = archive_entry_filetype(ae);
        // The hard link target is checked before the file type, so an entry carrying both is made
        // a link.
        if (hardlink) {
            e.kind = EntryInfo::Hardlink;
            e.target = entryName(hardlink, format);
        } else if (type == AE_IFREG) {
            e.kind = EntryInfo::File;
        } else if (type == AE_IFDIR) {
            e.kind = EntryInfo::Folder;
        } else if (type == AE_IFLNK) {
            e.kind = EntryInfo::Symlink;
            e.target = entryName(archive_entry_symlink(ae), format);
        } else {
            e.kind = EntryInfo::Other; // devices, FIFOs and sockets
        }
        e.perm = archive_entry_perm(ae);
        e.hasTime = archive_entry_mtime_is_set(ae);
        e.sec = archive_entry_mtime(ae);
        e.nsec = archive_entry_mtime_nsec(ae);
        if (archive_entry_size_is_set(ae)) e.size = archive_entry_size(ae);
        Placed p = x.place(e, [&](int fd) {
            const void* block = nullptr;
            size_t size = 0;
            // written is the end of the last block written, used to find gaps.
            la_int64_t offset = 0, written = 0;
            for (;;) {
                int d = archive_read_data_block(a, &block, &size, &offset);
                if (d == ARCHIVE_EOF) break;
                if (d < ARCHIVE_WARN) {
                    x.result = libraryFault(a, e.name);
                    return false;
                }
                // A block starting beyond written means a hole in a sparse entry: after a block at
                // 0 of 4096 bytes, one at 65536 seeks there and leaves the gap unwritten.
                if (offset > written && ::lseek(fd, offset, SEEK_SET) < 0) {
                    x.result = systemFault(errno, e.name);
                    return false;
                }
                if (!writeAll(fd, static_cast<const char*>(block), size)) {
                    x.result = systemFault(errno, e.name);
                    return false;
                }
                written = offset + static_cast<la_int64_t>(size);
            }
            if (e.size > written) ::ftruncate(fd, e.size); // a sparse file's hole at its end
            return true;
        });
        if (p == Placed::Failed) return x.result;
        // The refused entry's data is skipped explicitly before the next header.
        if (p == Placed::Refused) archive_read_data_skip(a);
    }
    return x.finish();
}

// ---- Writing

struct NewEntry {
    // path is where the file is on disk; name is what it is called inside the archive.
    std::string path, name;
};

// A file written in one go through the libarchive writer.
bool writeEntry(archive* w, const NewEntry& n, int& error, std::string& what) {
    struct stat sb {};
    what = n.path;
    // lstat, so a link is stored as a link rather than as what it points to.
    if (::lstat(n.path.c_str(), &sb) != 0) {
        error = errno;
        return false;
    }
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> e(archive_entry_new(),
                                                               archive_entry_free);
    archive_entry_copy_pathname(e.get(), n.name.c_str());
    archive_entry_set_mtime(e.get(), sb.st_mtim.tv_sec, sb.st_mtim.tv_nsec);
    archive_entry_set_perm(e.get(), sb.st_mode & 0777);
    Fd in;
    if (S_ISDIR(sb.st_mode)) {
        archive_entry_set_filetype(e.get(), AE_IFDIR);
    } else if (S_ISLNK(sb.st_mode)) {
        char target[4096];
        // Targets up to 4095 bytes; readlink adds no terminator, so the returned length places it.
        ssize_t len = ::readlink(n.path.c_str(), target, sizeof target - 1);
        if (len < 0) {
            error = errno;
            return false;
        }
        target[len] = '\0';
        archive_entry_set_filetype(e.get(), AE_IFLNK);
        archive_entry_copy_symlink(e.get(), target);
    } else if (S_ISREG(sb.st_mode)) {
        // O_NOFOLLOW makes the open fail if the path became a link after the lstat.
        in.reset(::open(n.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (in.get() < 0) {
            error = errno;
            return false;
        }
        archive_entry_set_filetype(e.get(), AE_IFREG);
        archive_entry_set_size(e.get(), sb.st_size);
    } else {
        error = EINVAL; // devices and FIFOs are not stored
        return false;
    }
    // Warnings from the writer are accepted.
    if (archive_write_header(w, e.get()) < ARCHIVE_WARN) {
        error = archive_errno(w);
        what = archive_error_string(w) ? archive_error_string(w) : n.path;
        return false;
    }
    if (in.get() >= 0) {
        char buf[65536];
        for (;;) {
            ssize_t r = ::read(in.get(), buf, sizeof buf);
            if (r < 0 && errno == EINTR) continue;
            if (r < 0) {
                error = errno;
                return false;
            }
            if (r == 0) break;
            if (archive_write_data(w, buf, static_cast<size_t>(r)) < 0) {
                error = archive_errno(w);
                return false;
            }
        }
    }
    return true;
}

// The old archive's entries that no new entry replaces, copied into the writer.
bool copyOldEntries(archive* w, const std::string& path, ArchiveFormat format,
                    const std::set<std::string>& replaced, ArchiveResult& fault) {
    // The old archive is read from its own path while the writer fills the temporary file beside
    // it.
    Reader reader = openReader(path, true);
    if (!reader) {
        Reader probe(archive_read_new());
        fault = libraryFault(probe.get(), path);
        fault.description = "not an archive of its kind: " + path;
        return false;
    }
    archive* a = reader.get();
    archive_entry* e = nullptr;
    for (;;) {
        int rc = archive_read_next_header(a, &e);
        if (rc == ARCHIVE_EOF) return true;
        if (rc < ARCHIVE_WARN) {
            fault = libraryFault(a, path);
            return false;
        }
        // Each entry must be of the format being written: a tar under a name asked for as zip
        // gives EINVAL.
        if (formatOf(a) != format) {
            fault = systemFault(EINVAL, path);
            return false;
        }
        std::string name = entryName(archive_entry_pathname(e), format);
        // Trailing slashes are stripped so "dir/" and "dir" match the keys newNames builds.
        std::string key = name;
        while (!key.empty() && key.back() == '/') key.pop_back();
        if (replaced.count(key)) {
            archive_read_data_skip(a);
            continue;
        }
        // The decoded name is set back on the entry, so the writer stores it in that form.
        archive_entry_copy_pathname(e, name.c_str());
        if (archive_write_header(w, e) < ARCHIVE_WARN) {
            fault = libraryFault(w, name);
            return false;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            int d = archive_read_data_block(a, &block, &size, &offset);
            if (d == ARCHIVE_EOF) break;
            if (d < ARCHIVE_WARN) {
                fault = libraryFault(a, name);
                return false;
            }
            if (archive_write_data(w, block, size) < 0) {
                fault = libraryFault(w, name);
                return false;
            }
        }
    }
}

// Replaces `target` with the file the writer function fills: a temporary file beside it,
// renamed only when everything was written.
template <class Fill> ArchiveResult writeBeside(const std::string& target, Fill fill) {
    // mkostemp replaces the six X's in place, so temp then holds the real name.
    std::string temp = target + ".tmp-XXXXXX";
    int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return systemFault(errno, target);
    Fd file(fd);
    ArchiveResult r = fill(file.get());
    // fsync before rename, so the rename never exposes a file whose data is not yet written out.
    if (r.ok && ::fsync(file.get()) != 0) r = systemFault(errno, target);
    if (r.ok) {
        // umask can be read only by setting it, so it is set and put back at once; with umask 022
        // the file gets 0644 instead of mkostemp's 0600.
        mode_t mask = ::umask(0);
        ::umask(mask);
        ::fchmod(file.get(), 0666 & ~mask);
    }
    // Closed before the rename or unlink.
    file.reset();
    if (r.ok && ::rename(temp.c_str(), target.c_str()) != 0) r = systemFault(errno, target);
    // On any failure the temporary file goes and the target is left as it was.
    if (!r.ok) ::unlink(temp.c_str());
    return r;
}

// Trailing slashes are stripped so a new folder entry replaces the old one written with or without
// them.
std::set<std::string> newNames(const CompressRequest& req) {
    std::set<std::string> names;
    for (const ArchiveSource& s : req.sources) {
        std::string k = s.name;
        while (!k.empty() && k.back() == '/') k.pop_back();
        names.insert(k);
    }
    return names;
}

ArchiveResult compressWithLibarchive(const CompressRequest& req) {
    Utf8Locale utf8;
    // Only an existing zip is appended to; tar formats and a zip not yet present start empty.
    bool append = req.format == ArchiveFormat::Zip && ::access(req.archive.c_str(), F_OK) == 0;
    return writeBeside(req.archive, [&](int fd) -> ArchiveResult {
        Writer writer(archive_write_new());
        archive* w = writer.get();
        if (req.format == ArchiveFormat::Zip) {
            archive_write_set_format_zip(w);
            archive_write_set_format_option(w, "zip", "compression", "deflate");
            archive_write_set_format_option(w, "zip", "hdrcharset", "UTF-8");
        } else {
            archive_write_set_format_pax_restricted(w);
            if (req.format == ArchiveFormat::TarGzip) archive_write_add_filter_gzip(w);
            if (req.format == ArchiveFormat::TarBzip2) archive_write_add_filter_bzip2(w);
            if (req.format == ArchiveFormat::TarCompress) archive_write_add_filter_compress(w);
        }
        // A value of 1 leaves the output unpadded instead of filling out a whole block.
        archive_write_set_bytes_in_last_block(w, 1);
        if (archive_write_open_fd(w, fd) != ARCHIVE_OK) return libraryFault(w, req.archive);
        if (append) {
            ArchiveResult fault;
            // Old entries come first, then every new source, so replaced names appear only once.
            if (!copyOldEntries(w, req.archive, req.format, newNames(req), fault)) return fault;
        }
        for (const ArchiveSource& s : req.sources) {
            int error = 0;
            std::string what;
            // The first source that fails ends the writing, and writeBeside removes the temporary
            // file.
            if (!writeEntry(w, {s.path, s.name}, error, what)) return systemFault(error, what);
        }
        if (archive_write_close(w) != ARCHIVE_OK) return libraryFault(w, req.archive);
        return ArchiveResult();
    });
}

// The entries of an existing lzh or cab archive, read back for an archive written anew.
bool readOldEntries(const std::string& path, ArchiveFormat format,
                    const std::set<std::string>& replaced, std::vector<LzhEntry>& out,
                    ArchiveResult& fault) {
    // lzh is parsed by its own reader, with every item's data decoded into memory.
    if (format == ArchiveFormat::Lzh) {
        std::string bytes, error;
        if (!readWholeArchive(path, bytes, fault)) return false;
        std::vector<LzhItem> items;
        if (!readLzhHeaders(bytes, items, error) || items.empty()) {
            fault = systemFault(EILSEQ, path);
            return false;
        }
        for (const LzhItem& it : items) {
            LzhEntry entry;
            entry.name = lzhName(it.name);
            std::string key = entry.name;
            while (!key.empty() && key.back() == '/') key.pop_back();
            if (replaced.count(key)) continue;
            entry.folder = it.folder;
            entry.mtime = it.mtime;
            // A mode of 0 gets 0755 for folders and 0644 for files.
            entry.mode = it.mode ? it.mode : (it.folder ? 0755 : 0644);
            if (!lzhItemData(bytes, it, entry.data, error)) {
                fault = systemFault(EILSEQ, path);
                fault.description = error + ": " + path;
                return false;
            }
            out.push_back(std::move(entry));
        }
        return true;
    }
    // cab is read through libarchive, with the locale set for the names.
    Utf8Locale utf8;
    Reader reader = openReader(path, true);
    if (!reader) {
        Reader probe(archive_read_new());
        fault = libraryFault(probe.get(), path);
        return false;
    }
    archive* a = reader.get();
    archive_entry* e = nullptr;
    for (;;) {
        int rc = archive_read_next_header(a, &e);
        if (rc == ARCHIVE_EOF) return true;
        if (rc < ARCHIVE_WARN || formatOf(a) != format) {
            fault = libraryFault(a, path);
            // A read failure keeps libarchive's error; a good header of the wrong format becomes
            // EINVAL.
            if (rc >= ARCHIVE_WARN) fault = systemFault(EINVAL, path);
            return false;
        }
        LzhEntry entry;
        entry.name = entryName(archive_entry_pathname(e), format);
        std::string key = entry.name;
        while (!key.empty() && key.back() == '/') key.pop_back();
        entry.folder = archive_entry_filetype(e) == AE_IFDIR;
        entry.mtime = archive_entry_mtime(e);
        entry.mode = archive_entry_perm(e) & 0777;
        // Links are skipped along with replaced names, since these formats keep no links.
        if (replaced.count(key) || archive_entry_filetype(e) == AE_IFLNK) {
            archive_read_data_skip(a);
            continue;
        }
        const void* block = nullptr;
        size_t size = 0;
        la_int64_t offset = 0;
        for (;;) {
            int d = archive_read_data_block(a, &block, &size, &offset);
            if (d == ARCHIVE_EOF) break;
            if (d < ARCHIVE_WARN) {
                fault = libraryFault(a, entry.name);
                return false;
            }
            // A block starting past the data so far leaves a gap, filled with zero bytes before it
            // is appended.
            if (static_cast<size_t>(offset) > entry.data.size())
                entry.data.resize(static_cast<size_t>(offset));
            entry.data.append(static_cast<const char*>(block), size);
        }
        out.push_back(std::move(entry));
    }
}

// lzh and cab: the old entries and the new, all in memory, then one archive written anew.
ArchiveResult compressInMemory(const CompressRequest& req) {
    std::vector<LzhEntry> entries;
    // Any existing archive is read wholly into memory first, since these formats are written anew
    // each time.
    if (::access(req.archive.c_str(), F_OK) == 0) {
        ArchiveResult fault;
        if (!readOldEntries(req.archive, req.format, newNames(req), entries, fault)) return fault;
    }
    for (const ArchiveSource& s : req.sources) {
        struct stat sb {};
        if (::lstat(s.path.c_str(), &sb) != 0) return systemFault(errno, s.path);
        if (S_ISLNK(sb.st_mode)) continue; // these formats keep no links
        LzhEntry entry;
        entry.name = s.name;
        entry.folder = S_ISDIR(sb.st_mode);
        entry.mtime = sb.st_mtim.tv_sec;
        entry.mode = sb.st_mode & 0777;
        if (!entry.folder) {
            if (!S_ISREG(sb.st_mode)) return systemFault(EINVAL, s.path);
            std::error_code ec;
            Fd in(::open(s.path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
            if (in.get() < 0) return systemFault(errno, s.path);
            char buf[65536];
            for (;;) {
                ssize_t r = ::read(in.get(), buf, sizeof buf);
                if (r < 0 && errno == EINTR) continue;
                if (r < 0) return systemFault(errno, s.path);
                if (r == 0) break;
                entry.data.append(buf, static_cast<size_t>(r));
            }
        }
        entries.push_back(std::move(entry));
    }
    return writeBeside(req.archive, [&](int fd) -> ArchiveResult {
        std::string error;
        bool ok = req.format == ArchiveFormat::Lzh ? writeLzhArchive(fd, entries, error)
                                                   : writeCabArchive(fd, entries, error);
        if (ok) return ArchiveResult();
        ArchiveResult r;
        r.ok = false;
        // Falls back to EIO when the writer left errno at 0.
        r.error = errno ? errno : EIO;
        r.description = error + ": " + req.archive;
        return r;
    });
}

class LibarchiveBackend : public ArchiveBackend {
  public:
    // Tries lzh first with its own reader, then libarchive with cab names left raw; the first
    // header must read, or the archive be empty, for the format to count.
    ArchiveFormat detect(const std::string& path) override {
        std::string bytes, error;
        ArchiveResult fault;
        std::vector<LzhItem> items;
        struct stat sb {};
        // Files of 64 MiB or more skip the lzh test and go straight to libarchive.
        if (::stat(path.c_str(), &sb) == 0 && sb.st_size < (int64_t{64} << 20) &&
            readWholeArchive(path, bytes, fault) && readLzhHeaders(bytes, items, error) &&
            !items.empty())
            return ArchiveFormat::Lzh;
        Utf8Locale utf8;
        Reader reader = openReader(path, false);
        if (!reader) return ArchiveFormat::Unknown;
        archive_entry* e = nullptr;
        int rc = archive_read_next_header(reader.get(), &e);
        // EOF is accepted: an archive with no entries still has a format.
        if (rc < ARCHIVE_WARN && rc != ARCHIVE_EOF) return ArchiveFormat::Unknown;
        return formatOf(reader.get());
    }

    ArchiveResult compress(const CompressRequest& r) override {
        switch (r.format) {
        case ArchiveFormat::Zip:
        case ArchiveFormat::Tar:
        case ArchiveFormat::TarGzip:
        case ArchiveFormat::TarBzip2:
        case ArchiveFormat::TarCompress:
            return compressWithLibarchive(r);
        case ArchiveFormat::Lzh:
        case ArchiveFormat::Cab:
            return compressInMemory(r);
        default:
            // Formats with no writer here, rar and Unknown among them, give ENOTSUP.
            return systemFault(ENOTSUP, r.archive);
        }
    }

    ArchiveResult extract(const ExtractRequest& r) override { return extractAll(r); }
};

} // namespace

// Each call makes a new backend; it keeps no state between requests.
std::unique_ptr<ArchiveBackend> makeLibarchiveBackendInModule() {
    return std::make_unique<LibarchiveBackend>();
}

} // namespace tavomi
