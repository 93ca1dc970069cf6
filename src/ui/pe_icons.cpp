/*
 * Rebuilds one icon group of a Windows PE file as the bytes of an .ico file. Pe::open checks the
 * headers, reads the section table and finds the file offset of the resource directory. entries
 * and typeEntries then walk the resource tree from that offset, and firstData follows an entry
 * down to a leaf's file offset and size. peIconGroup reads the chosen group's table, finds each
 * listed image by id, and writes an .ico header, one 16-byte entry per found image and the image
 * bytes. Every read goes through one Reader, and its ok flag makes peIconGroup return empty after
 * any out-of-range read.
 */
#include "ui/pe_icons.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace tavomi::ui {

namespace {

constexpr uint32_t kIconType = 3, kGroupIconType = 14;
constexpr int kMaxEntries = 4096;     // entries looked at in one resource directory
constexpr int kMaxIconsInGroup = 256; // images in one icon group
// firstData refuses leaf data larger than this, so no single image copied into the .ico exceeds
// it.
constexpr uint32_t kMaxImageBytes = 16 * 1024 * 1024;

// Reads little-endian values; every read is checked, a failed one leaves `ok` false.
class Reader {
  public:
    explicit Reader(const QByteArray& d) : d_(d) {}
    bool ok = true;
    uint32_t u8(qsizetype at) { return byte(at); }
    // A byte past the end reads as 0 and clears ok, so a value that straddles the end comes back
    // wrong but flagged.
    uint32_t u16(qsizetype at) { return byte(at) | byte(at + 1) << 8; }
    uint32_t u32(qsizetype at) {
        return byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24;
    }
    // The test is written as a subtraction so that at + n cannot overflow; with a 100-byte buffer,
    // at 96 and n 8 gives 8 <= 4, which is false.
    bool has(uint64_t at, uint64_t n) const {
        return at <= static_cast<uint64_t>(d_.size()) && n <= static_cast<uint64_t>(d_.size()) - at;
    }

  private:
    uint32_t byte(qsizetype at) {
        if (at < 0 || at >= d_.size()) {
            ok = false;
            return 0;
        }
        return static_cast<uint8_t>(d_[at]);
    }
    // Held by reference, so the data must outlive the Reader, as it does inside Pe and
    // peIconGroup.
    const QByteArray& d_;
};

// Filled by open from the 40-byte section header: rva from +12, size from +8, raw file offset from
// +20, raw size from +16.
struct Section {
    uint32_t rva, size, raw, rawSize;
};

struct Pe {
    const QByteArray& data;
    Reader r;
    std::vector<Section> sections;
    uint64_t resourceRaw = 0; // file offset of the resource directory
    uint32_t resourceRva = 0;

    explicit Pe(const QByteArray& d) : data(d), r(d) {}

    // The file offset of an RVA range, when it lies inside one section's raw data.
    std::optional<uint64_t> offsetOf(uint32_t rva, uint32_t size) {
        // Sections are tried in table order, and the first one whose raw data holds the whole
        // range wins. A section at RVA 0x1000 with raw offset 0x400 maps RVA 0x1234 to file offset
        // 0x634. The range is checked against rawSize, not the virtual size.
        for (const Section& s : sections) {
            if (rva < s.rva) continue;
            const uint64_t into = uint64_t(rva) - s.rva;
            // into is 64-bit, so into + size cannot wrap around.
            if (into + size > s.rawSize) continue;
            const uint64_t at = s.raw + into;
            if (r.has(at, size)) return at;
        }
        return std::nullopt;
    }

    bool open() {
        // The 64-byte check covers the field at 0x3C that holds the PE header's offset.
        if (!r.has(0, 64) || r.u16(0) != 0x5A4D) return false; // "MZ"
        const uint32_t pe = r.u32(0x3C);
        if (!r.has(pe, 24) || r.u32(pe) != 0x00004550) return false; // "PE\0\0"
        // The section count is at +6 and the optional header size at +20; the optional header
        // starts 24 bytes after the signature.
        const uint32_t sectionCount = r.u16(pe + 6);
        const uint32_t optionalSize = r.u16(pe + 20);
        const uint64_t optional = uint64_t(pe) + 24;
        // Below 2 bytes there is no room for the magic read next.
        if (!r.has(optional, optionalSize) || optionalSize < 2) return false;
        const uint32_t magic = r.u16(static_cast<qsizetype>(optional));
        // Data directory 2 (resources): after 96 bytes in PE32, 112 in PE32+.
        const uint64_t dirs = optional + (magic == 0x20B ? 112 : magic == 0x10B ? 96 : 0);
        // An unknown magic leaves dirs equal to optional and is refused. The resource entry's RVA
        // lies at dirs+16, and its 8 bytes must end inside the optional header.
        if (dirs == optional || dirs + 24 > optional + optionalSize) return false;
        resourceRva = r.u32(static_cast<qsizetype>(dirs + 16));
        const uint64_t table = optional + optionalSize;
        // At most 96 sections of 40 bytes each are accepted, and the whole table must lie inside
        // the data before any of it is read.
        if (sectionCount > 96 || !r.has(table, uint64_t(sectionCount) * 40)) return false;
        for (uint32_t i = 0; i < sectionCount; ++i) {
            const auto at = static_cast<qsizetype>(table + uint64_t(i) * 40);
            sections.push_back({r.u32(at + 12), r.u32(at + 8), r.u32(at + 20), r.u32(at + 16)});
        }
        // The root directory header is 16 bytes, so at least that much must map to file data.
        const auto root = offsetOf(resourceRva, 16);
        // ok catches any read in open that fell outside the data.
        if (!root || !r.ok) return false;
        resourceRaw = *root;
        return true;
    }

    // The high bit of the name word marks a named entry, whose id then holds a string offset; the
    // high bit of the offset word marks a subdirectory.
    struct Entry {
        uint32_t id;
        bool named;
        uint32_t target; // offset from the resource directory's start
        bool directory;
    };

    // The entries of the directory at `at` (an offset from the resource start).
    std::vector<Entry> entries(uint32_t at) {
        std::vector<Entry> out;
        const uint64_t dir = resourceRaw + at;
        if (!r.has(dir, 16)) return out;
        // Named and id counts are added, since both kinds of 8-byte entries follow the 16-byte
        // header.
        const uint32_t count =
            r.u16(static_cast<qsizetype>(dir + 12)) + r.u16(static_cast<qsizetype>(dir + 14));
        // The kMaxEntries cap and the per-entry has() check bound the work whatever the counts
        // claim.
        for (uint32_t i = 0; i < count && i < static_cast<uint32_t>(kMaxEntries); ++i) {
            const uint64_t e = dir + 16 + uint64_t(i) * 8;
            if (!r.has(e, 8)) break;
            const uint32_t name = r.u32(static_cast<qsizetype>(e));
            const uint32_t off = r.u32(static_cast<qsizetype>(e + 4));
            out.push_back({name & 0x7FFFFFFF, (name & 0x80000000u) != 0, off & 0x7FFFFFFF,
                           (off & 0x80000000u) != 0});
        }
        return out;
    }

    // The data of the first language under a name entry.
    std::optional<std::pair<uint64_t, uint32_t>> firstData(const Entry& e, int depth = 0) {
        // The depth limit stops a directory that points back at itself from recursing without end.
        if (depth > 3) return std::nullopt;
        if (e.directory) {
            const auto subs = entries(e.target);
            if (subs.empty()) return std::nullopt;
            // Only the first subentry is followed at each level, so the first language is taken.
            return firstData(subs.front(), depth + 1);
        }
        // A leaf points at a 16-byte data entry holding an RVA and a size. The RVA goes through
        // offsetOf because it is not relative to the resource start.
        const uint64_t at = resourceRaw + e.target;
        if (!r.has(at, 16)) return std::nullopt;
        const uint32_t rva = r.u32(static_cast<qsizetype>(at));
        const uint32_t size = r.u32(static_cast<qsizetype>(at + 4));
        if (size > kMaxImageBytes) return std::nullopt;
        const auto off = offsetOf(rva, size);
        if (!off) return std::nullopt;
        return std::make_pair(*off, size);
    }

    // Takes the root's id (not named) subdirectory of the type and returns its entries, one per
    // resource; returns empty when the type is absent.
    std::vector<Entry> typeEntries(uint32_t type) {
        for (const Entry& e : entries(0))
            if (!e.named && e.id == type && e.directory) return entries(e.target);
        return {};
    }
};

// Little-endian writers, matching Reader's byte order.
void put16(QByteArray& b, uint32_t v) {
    b.append(static_cast<char>(v & 0xFF));
    b.append(static_cast<char>((v >> 8) & 0xFF));
}
void put32(QByteArray& b, uint32_t v) {
    put16(b, v & 0xFFFF);
    put16(b, v >> 16);
}

} // namespace

// n counts group entries in directory order. The group data is a 6-byte header with the count at
// +4, followed by 14-byte entries with the icon id at +12.
QByteArray peIconGroup(const QByteArray& file, int n) {
    Pe pe(file);
    if (n < 0 || !pe.open()) return {};
    const auto groups = pe.typeEntries(kGroupIconType);
    if (n >= static_cast<int>(groups.size())) return {};
    const auto group = pe.firstData(groups[static_cast<size_t>(n)]);
    if (!group || group->second < 6) return {};
    const auto g = static_cast<qsizetype>(group->first);
    const uint32_t count = pe.r.u16(g + 4);
    // A count of 3, for example, needs 6 + 42 = 48 bytes of group data.
    if (count == 0 || count > kMaxIconsInGroup || 6 + uint64_t(count) * 14 > group->second)
        return {};
    const auto icons = pe.typeEntries(kIconType);
    struct Image {
        QByteArray head; // width, height, colours, reserved, planes, bits
        QByteArray data;
    };
    std::vector<Image> images;
    for (uint32_t i = 0; i < count; ++i) {
        const qsizetype e = g + 6 + static_cast<qsizetype>(i) * 14;
        const uint32_t id = pe.r.u16(e + 12);
        // An entry with no matching id or unreadable data is dropped, so images may end up fewer
        // than count.
        for (const auto& icon : icons) {
            if (icon.named || icon.id != id) continue;
            const auto d = pe.firstData(icon);
            if (!d) break;
            Image im;
            // The entry's first 8 bytes become the start of the .ico entry; the size written after
            // them is the real data size.
            im.head = file.mid(e, 8);
            im.data = file.mid(static_cast<qsizetype>(d->first), d->second);
            images.push_back(std::move(im));
            break;
        }
    }
    if (!pe.r.ok || images.empty()) return {};
    QByteArray ico;
    // The reserved, type and image-count fields of the .ico header, with the count of images
    // actually found.
    put16(ico, 0);
    put16(ico, 1);
    put16(ico, static_cast<uint32_t>(images.size()));
    // Image data starts after the 6-byte header and 16 bytes per entry; two images of 1000 and
    // 2000 bytes get offsets 38 and 1038.
    uint32_t offset = 6 + static_cast<uint32_t>(images.size()) * 16;
    for (const Image& im : images) {
        ico.append(im.head);
        put32(ico, static_cast<uint32_t>(im.data.size()));
        put32(ico, offset);
        offset += static_cast<uint32_t>(im.data.size());
    }
    for (const Image& im : images) ico.append(im.data);
    return ico;
}

} // namespace tavomi::ui
