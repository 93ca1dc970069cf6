// cab archives are written with libgcab: one MSZIP folder holding every file.
#include "platform/lzh_writer.h"

#include <libgcab.h>

#include <gio/gio.h>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tavomi {

namespace {

// Holds one GObject reference and drops it when the scope ends, so every early return below
// releases the cabinet, folder, files and stream.
template <class T> struct GObjectRef {
    T* p = nullptr;
    ~GObjectRef() {
        if (p) g_object_unref(p);
    }
};

} // namespace

bool writeCabArchive(int fd, const std::vector<LzhEntry>& entries, std::string& error) {
    GObjectRef<GCabCabinet> cab{gcab_cabinet_new()};
    GObjectRef<GCabFolder> folder{gcab_folder_new(GCAB_COMPRESSION_MSZIP)};
    GError* gerror = nullptr;
    // Reports the GError message when libgcab gave one, frees it, and sets errno to EIO.
    auto failed = [&](const char* what) {
        error = gerror ? gerror->message : what;
        if (gerror) g_error_free(gerror);
        errno = EIO;
        return false;
    };
    bool any = false;
    for (const LzhEntry& e : entries) {
        if (e.folder) continue; // cab keeps the folders of its files only
        std::string name = e.name;
        // Cab entry names separate folders with backslashes.
        for (char& c : name)
            if (c == '/') c = '\\';
        GBytes* bytes = g_bytes_new(e.data.data(), e.data.size());
        GObjectRef<GCabFile> file{gcab_file_new_with_bytes(name.c_str(), bytes)};
        // The local GBytes reference is dropped once the file has been made from it.
        g_bytes_unref(bytes);
        GDateTime* when = g_date_time_new_from_unix_utc(e.mtime);
        // If the time cannot be converted, no date is set on the file.
        if (when) {
            gcab_file_set_date_time(file.p, when);
            g_date_time_unref(when);
        }
        bool ascii = true;
        // A name with any byte at or above 0x80 is flagged as UTF-8.
        for (unsigned char c : name) ascii = ascii && c < 0x80;
        guint32 attributes = GCAB_FILE_ATTRIBUTE_ARCH;
        if (!ascii) attributes |= GCAB_FILE_ATTRIBUTE_NAME_IS_UTF;
        // A mode without the owner write bit, such as 0444, marks the file read-only; 0644 does
        // not.
        if (!(e.mode & 0200)) attributes |= GCAB_FILE_ATTRIBUTE_RDONLY;
        gcab_file_set_attributes(file.p, attributes);
        if (!gcab_folder_add_file(folder.p, file.p, FALSE, nullptr, &gerror))
            return failed("cannot add a file");
        any = true;
    }
    // Only folder entries, or none at all, leave nothing to write.
    if (!any) {
        error = "a cab archive needs at least one file";
        errno = EINVAL;
        return false;
    }
    if (!gcab_cabinet_add_folder(cab.p, folder.p, &gerror)) return failed("cannot add a folder");
    // The cabinet is written to memory first: libgcab seeks back to fill in its offsets.
    GObjectRef<GOutputStream> memory{g_memory_output_stream_new_resizable()};
    if (!gcab_cabinet_write_simple(cab.p, memory.p, nullptr, nullptr, nullptr, &gerror))
        return failed("cannot write the cabinet");
    if (!g_output_stream_close(memory.p, nullptr, &gerror)) return failed("cannot write");
    auto* m = G_MEMORY_OUTPUT_STREAM(memory.p);
    const char* data = static_cast<const char*>(g_memory_output_stream_get_data(m));
    size_t size = g_memory_output_stream_get_data_size(m);
    // Partial writes continue from where they stopped and EINTR retries; a zero or failed write
    // ends with the system error text.
    for (size_t off = 0; off < size;) {
        ssize_t w = ::write(fd, data + off, size - off);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            error = std::strerror(errno);
            return false;
        }
        off += static_cast<size_t>(w);
    }
    return true;
}

} // namespace tavomi
