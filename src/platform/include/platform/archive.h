// Archives: reading and writing lzh, zip, cab and tar files through a backend, so the family
// that builds the requests can be tested on a fake.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace tavomi {

enum class ArchiveFormat { Unknown, Lzh, Zip, Cab, Tar, TarGzip, TarBzip2, TarCompress, Rar, Gca };

// The format an archive's file name selects, or Unknown.
ArchiveFormat archiveFormatOfName(const std::string& fileName);
// The format's name as reports show it ("LZH", "ZIP", ... "TAR" for the whole tar family).
std::string archiveFormatName(ArchiveFormat f);

struct ArchiveSource {
    std::string path; // on disk
    std::string name; // stored name, "/" between folders, UTF-8; a folder's name ends with "/"
};

struct CompressRequest {
    ArchiveFormat format = ArchiveFormat::Unknown;
    std::string archive;
    std::string base; // the folder names are relative to (the trace shows it)
    std::vector<ArchiveSource> sources;
    std::vector<std::string> options;
};

struct ExtractRequest {
    ArchiveFormat format = ArchiveFormat::Unknown;
    std::string archive;
    std::string destination;
    std::vector<std::string> options;
    // A folder that no entry may be written into or below (the settings store's).
    std::string protectedFolder;
};

struct ArchiveResult {
    bool ok = true;
    int error = 0;                    // errno, or the archive library's number; -1: refused
    std::string description;          // what failed, UTF-8
    std::vector<std::string> refused; // entries not extracted because they would leave it
};

// The classic command line the request stands for: a trace for tests, never run.
std::string compressCommandText(const CompressRequest& r);
std::string extractCommandText(const ExtractRequest& r);

class ArchiveBackend {
  public:
    virtual ~ArchiveBackend() = default;
    // The format of an existing file by its content (only the supported readers are asked).
    virtual ArchiveFormat detect(const std::string& path) = 0;
    // Writes the archive: a temporary file beside it, renamed over it on success. zip, lzh and
    // cab keep the entries of an existing archive that no new entry replaces; tar starts anew.
    virtual ArchiveResult compress(const CompressRequest& r) = 0;
    // Extracts every entry below the destination (made with its parents). Entries that would
    // write outside it (climbing or absolute names, links leading out, devices, FIFOs) are
    // refused and named; the rest is extracted.
    virtual ArchiveResult extract(const ExtractRequest& r) = 0;
};

std::unique_ptr<ArchiveBackend> makeArchiveBackend();

// Entry names as stored: the UTF-8 name from raw bytes. UTF-8 names stay; others are CP932,
// whose second bytes may be 5C ("\"); `slashesWere5C` undoes a reader that turned every 5C
// into "/" (a "/" right after a CP932 lead byte was a 5C). Splitting into folders comes after.
std::string decodeEntryName(const std::string& raw, bool utf8Allowed, bool slashesWere5C);
// The folders and name of a decoded entry name ("/" and "\" both separate; "." and empty
// parts dropped). False for an absolute name or one with a ".." part.
bool splitEntryName(const std::string& name, std::vector<std::string>& parts);
// A UTF-8 name as CP932 bytes for the archives that store code-page names; a character CP932
// lacks becomes "?".
std::string entryNameToCp932(const std::string& utf8);

} // namespace tavomi
