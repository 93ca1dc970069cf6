// Our own lzh reader: headers of levels 0-2 and the -lh0-, -lh5-, -lh6- and -lh7- methods.
// Names stay raw CP932 bytes until the caller decodes them: a "\" may be the second byte of
// a character, so splitting waits until after decoding.
#include "platform/lzh_reader.h"

#include <algorithm>
#include <array>

namespace tavomi {

namespace {

// Literal and length symbols: the 256 byte values plus the match lengths 3 to 256, so symbol 509
// means a 256-byte match.
constexpr int kNC = 510;
// The alphabet that codes the C table's lengths. Symbols 0-2 stand for runs of zero lengths and
// 3-18 for the lengths 1-16.
constexpr int kNT = 19;
// Bit widths of the symbol counts in a block: 9 bits hold up to 510 C symbols and 5 bits up to 19
// T symbols.
constexpr int kCBits = 9, kTBits = 5;
// Longest code any table may hold; Table::build rejects anything longer.
constexpr int kMaxBits = 16;

// Little-endian; the caller must have checked that both bytes lie inside `s`.
uint32_t le16(std::string_view s, size_t at) {
    return static_cast<unsigned char>(s[at]) | (static_cast<unsigned char>(s[at + 1]) << 8);
}
uint32_t le32(std::string_view s, size_t at) {
    return le16(s, at) | (le16(s, at + 2) << 16);
}

// Uses the reflected 0xA001 polynomial, starting from 0 and worked a bit at a time; lzhItemData
// compares the result with the CRC stored in the header.
uint16_t crc16(std::string_view data) {
    uint16_t crc = 0;
    for (unsigned char b : data) {
        crc ^= b;
        for (int k = 0; k < 8; ++k)
            crc = (crc & 1) ? static_cast<uint16_t>((crc >> 1) ^ 0xA001) : crc >> 1;
    }
    return crc;
}

// MS-DOS date and time to Unix time (UTC, as the archivers write local time without a zone).
int64_t dosTime(uint32_t v) {
    // Seconds are stored halved in 5 bits, so only even seconds occur. The year counts from 1980
    // in 7 bits.
    int sec = static_cast<int>((v & 0x1F) * 2), min = static_cast<int>((v >> 5) & 0x3F),
        hour = static_cast<int>((v >> 11) & 0x1F);
    int day = static_cast<int>((v >> 16) & 0x1F), mon = static_cast<int>((v >> 21) & 0x0F),
        year = static_cast<int>(((v >> 25) & 0x7F) + 1980);
    // A month outside 1-12 or a day of 0 gives 0, the Unix epoch, instead of a shifted date.
    if (mon < 1 || mon > 12 || day < 1) return 0;
    // Days from the civil date (proleptic Gregorian).
    int y = year - (mon <= 2);
    int era = y / 400;
    int yoe = y - era * 400;
    int doy = (153 * (mon + (mon > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day number of 1 January 1970, counted from 1 March of year 0.
    int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
    return days * 86400 + hour * 3600 + min * 60 + sec;
}

// Reads the packed stream most significant bit first within each byte, the order in which
// BitWriter fills it.
class BitReader {
  public:
    explicit BitReader(std::string_view s) : s_(s) {}
    // Past the end, zero bits are read and `over` is set.
    unsigned get(int n) {
        // Bits are shifted in from the right, so the first bit read ends up as the highest of the
        // n bits.
        unsigned v = 0;
        for (int i = 0; i < n; ++i) v = (v << 1) | bit();
        return v;
    }
    unsigned bit() {
        size_t byte = pos_ >> 3;
        // The position does not advance past the end. Every read there yields 0 and sets `over`,
        // which the caller checks once a table or symbol is complete.
        if (byte >= s_.size()) {
            over = true;
            return 0;
        }
        unsigned b = (static_cast<unsigned char>(s_[byte]) >> (7 - (pos_ & 7))) & 1;
        ++pos_;
        return b;
    }
    // Looks ahead without moving the position or setting `over`; bits past the end read as 0.
    unsigned peek(int n) const {
        unsigned v = 0;
        size_t p = pos_;
        for (int i = 0; i < n; ++i, ++p) {
            size_t byte = p >> 3;
            unsigned b =
                byte < s_.size() ? (static_cast<unsigned char>(s_[byte]) >> (7 - (p & 7))) & 1 : 0;
            v = (v << 1) | b;
        }
        return v;
    }
    void skip(int n) { pos_ += static_cast<size_t>(n); }
    // Sticky: once set it stays set, so one check after a run of reads covers all of them.
    bool over = false;

  private:
    std::string_view s_;
    size_t pos_ = 0;
};

// A canonical Huffman table as the lzh coders build it; a table of one symbol reads no bits.
class Table {
  public:
    // Builds the canonical code from one length per symbol; symbols of length 0 get no code. Fails
    // on a length over 16, or on lengths that leave 16-bit patterns without a code or give one
    // pattern two codes.
    bool build(const std::vector<uint8_t>& len) {
        single_ = -1;
        std::array<unsigned, kMaxBits + 2> count{};
        for (uint8_t l : len) {
            if (l > kMaxBits) return false;
            ++count[l];
        }
        // Unused symbols must take no part of the code space.
        count[0] = 0;
        unsigned long code = 0;
        // start_[l] is the first code of length l: the codes of the shorter lengths, carried one
        // bit deeper at each step. With lengths {1,2,2}, start_[1] is 0 and start_[2] is (0+1)<<1
        // = 2, giving the codes 0, 10 and 11.
        for (int l = 1; l <= kMaxBits; ++l) {
            start_[static_cast<size_t>(l)] = static_cast<unsigned>(code);
            code = (code + count[static_cast<size_t>(l)]) << 1;
            count_[static_cast<size_t>(l)] = count[static_cast<size_t>(l)];
        }
        // A complete code fills exactly 2^16 at depth 16.
        if (code != (1UL << (kMaxBits + 1))) return false;
        // Symbols are sorted by length and, within a length, by index; makeCodes in the writer
        // hands out codes in the same order. offset_[l] is where the run of length l starts.
        symbols_.clear();
        for (int l = 1; l <= kMaxBits; ++l) {
            offset_[static_cast<size_t>(l)] = static_cast<unsigned>(symbols_.size());
            for (size_t s = 0; s < len.size(); ++s)
                if (len[s] == l) symbols_.push_back(static_cast<int>(s));
        }
        return true;
    }
    // Set when a table is sent as a single symbol; build() clears it again for the next block.
    void single(int symbol) { single_ = symbol; }
    int decode(BitReader& br) const {
        // A one-symbol table has no code bits, so nothing is read.
        if (single_ >= 0) return single_;
        unsigned code = 0;
        // Reads one bit per step and stops at the first length whose code range holds the value.
        // With the {1,2,2} table, the bits 1,1 miss at length 1 (1 is not below 0+1). They hit at
        // length 2: 3 - 2 = 1, which is the second symbol of length 2.
        for (int l = 1; l <= kMaxBits; ++l) {
            code = (code << 1) | br.bit();
            unsigned first = start_[static_cast<size_t>(l)];
            if (code >= first && code - first < count_[static_cast<size_t>(l)])
                return symbols_[offset_[static_cast<size_t>(l)] + code - first];
        }
        // Reached only when no code of up to 16 bits matches, as in a table that was never built.
        return -1;
    }

  private:
    std::array<unsigned, kMaxBits + 2> start_{}, count_{}, offset_{};
    std::vector<int> symbols_;
    int single_ = -1;
};

// Reads the lengths of the T or P table. A count of 0 means a single-symbol table whose symbol
// follows in nbit bits. Otherwise n lengths follow, each in 3 bits; a 7 grows by one for every
// further 1 bit until a 0, so 111 1 1 0 is length 9.
bool readPtLengths(BitReader& br, int nn, int nbit, int special, Table& t) {
    int n = static_cast<int>(br.get(nbit));
    if (n == 0) {
        int c = static_cast<int>(br.get(nbit));
        if (c >= nn) return false;
        t.single(c);
        return true;
    }
    // More lengths than the alphabet holds would write past `len`.
    if (n > nn) return false;
    std::vector<uint8_t> len(static_cast<size_t>(nn), 0);
    int i = 0;
    while (i < n) {
        int c = static_cast<int>(br.get(3));
        if (c == 7) {
            // The loop also consumes the 0 bit that ends the run. Lengths beyond 16 fail here,
            // before build() sees them.
            while (br.bit()) {
                if (++c > kMaxBits) return false;
            }
        }
        len[static_cast<size_t>(i++)] = static_cast<uint8_t>(c);
        // Only the T table passes `special` (3): right after its third length, 2 bits tell how
        // many of the following lengths are zero. The P table passes -1, which i never equals.
        if (i == special) {
            int zeros = static_cast<int>(br.get(2));
            if (i + zeros > nn) return false;
            i += zeros;
        }
    }
    // `over` is checked last because the reads above return zeros past the end, and those zeros
    // could still form a valid table.
    return !br.over && t.build(len);
}

// T symbol 0 is one zero length. Symbol 1 is 3 to 18 zero lengths (4 more bits plus 3), and symbol
// 2 is 20 to 531 zero lengths (9 more bits plus 20). A symbol k of 3 or more is the length k - 2,
// so symbol 1 followed by 0101 skips 8 symbols.
bool readCLengths(BitReader& br, const Table& pt, Table& c) {
    int n = static_cast<int>(br.get(kCBits));
    // Uses the same single-symbol form as the T and P tables: a count of 0, then the one symbol in
    // 9 bits.
    if (n == 0) {
        int s = static_cast<int>(br.get(kCBits));
        if (s >= kNC) return false;
        c.single(s);
        return true;
    }
    if (n > kNC) return false;
    std::vector<uint8_t> len(kNC, 0);
    int i = 0;
    while (i < n) {
        int k = pt.decode(br);
        if (k < 0 || br.over) return false;
        if (k <= 2) {
            int zeros = k == 0   ? 1
                        : k == 1 ? static_cast<int>(br.get(4)) + 3
                                 : static_cast<int>(br.get(kCBits)) + 20;
            // A run of zeros may not pass the count given at the start, which also keeps i inside
            // `len`.
            if (i + zeros > n) return false;
            i += zeros;
        } else {
            if (k - 2 > kMaxBits) return false;
            len[static_cast<size_t>(i++)] = static_cast<uint8_t>(k - 2);
        }
    }
    return !br.over && c.build(len);
}

} // namespace

// -lh0- and -lhd- hold stored bytes, so the packed size must equal the original size exactly.
bool lzhDecode(const std::string& method, std::string_view packed, size_t original,
               std::string& out) {
    out.clear();
    if (method == "-lh0-" || method == "-lhd-") {
        if (packed.size() != original) return false;
        out.assign(packed);
        return true;
    }
    // Selects a dictionary of 8, 32 or 64 KB; any other method is refused.
    int dicBits = method == "-lh5-" ? 13 : method == "-lh6-" ? 15 : method == "-lh7-" ? 16 : 0;
    if (!dicBits) return false;
    // Position symbols run from 0 to dicBits, as the bit length of a stored distance. 4 bits hold
    // the count for -lh5- and 5 bits the larger ones.
    const int np = dicBits + 1;
    const int pbit = dicBits == 13 ? 4 : 5;
    // The reservation is capped at 64 MiB, so a large size stated in the header is not claimed up
    // front; the string still grows past the cap when the data is that long.
    out.reserve(std::min<size_t>(original, size_t{1} << 26));
    BitReader br(packed);
    Table tt, ct, pt;
    unsigned blockLeft = 0;
    while (out.size() < original) {
        if (blockLeft == 0) {
            // Each block starts with its number of items in 16 bits, then the T, C and P tables in
            // that order; all three tables are rebuilt for every block.
            blockLeft = br.get(16);
            if (blockLeft == 0 || br.over) return false;
            if (!readPtLengths(br, kNT, kTBits, 3, tt) || !readCLengths(br, tt, ct) ||
                !readPtLengths(br, np, pbit, -1, pt))
                return false;
        }
        --blockLeft;
        int c = ct.decode(br);
        if (c < 0 || br.over) return false;
        if (c < 256) {
            out += static_cast<char>(c);
            continue;
        }
        // The length is c - 253: symbol 256 is a 3-byte match and 509 a 256-byte one.
        size_t length = static_cast<size_t>(c - 256 + 3);
        int p = pt.decode(br);
        if (p < 0 || br.over) return false;
        // Symbols 0 and 1 are the value itself. A larger p has an implied top bit plus p - 1 read
        // bits: with p 5 and bits 0011 the value is 16 | 3 = 19. The copy then starts 20 bytes
        // back, since the value is the distance minus one.
        size_t distance =
            p <= 1 ? static_cast<size_t>(p) : ((size_t{1} << (p - 1)) | br.get(p - 1));
        // A match may not reach before the first output byte.
        if (distance + 1 > out.size()) return false;
        size_t from = out.size() - distance - 1;
        // A match that would run past the stated size is cut, so the loop ends with the output
        // exactly that long.
        length = std::min(length, original - out.size());
        // Copying one byte at a time lets a match overlap the bytes it is producing: a value of 0
        // with length 5 repeats the last byte five times.
        for (size_t k = 0; k < length; ++k) out += out[from + k];
    }
    return !br.over || out.size() == original;
}

// Walks the headers from the start of `s`. Each item's data follows its header directly, and the
// next header follows that data. In every supported level, offset 20 holds the level and offsets 2
// to 18 hold the method, the packed size, the original size and the time.
bool readLzhHeaders(std::string_view s, std::vector<LzhItem>& items, std::string& error) {
    items.clear();
    size_t pos = 0;
    while (pos < s.size()) {
        // The first byte is the header size at levels 0 and 1 and its low byte at level 2, so a
        // zero there ends the walk. lzhArchiveBytes pads its headers so that their size never ends
        // in a zero byte.
        if (s[pos] == 0) return true; // the end mark
        // 24 bytes cover every fixed field read below, including the level-2 CRC at offsets 21-22.
        if (s.size() - pos < 24) {
            error = "truncated header";
            return false;
        }
        std::string_view h = s.substr(pos);
        int level = static_cast<unsigned char>(h[20]);
        LzhItem it;
        it.method.assign(h.substr(2, 5));
        // Only the shape "-l..-" is checked here; an unknown method fails later, in lzhDecode.
        if (it.method.size() != 5 || it.method[0] != '-' || it.method[1] != 'l' ||
            it.method[4] != '-') {
            error = "not an lzh header";
            return false;
        }
        uint32_t packed = le32(h, 7);
        it.originalSize = le32(h, 11);
        size_t headerSize = 0, extStart = 0;
        std::string name, folder;
        if (level == 0 || level == 1) {
            // At levels 0 and 1 the first byte counts the header without its first two bytes (the
            // size and the checksum), so 2 is added. The checksum is the sum of the bytes after
            // it, modulo 256.
            headerSize = static_cast<unsigned char>(h[0]) + 2u;
            size_t nameLength = static_cast<unsigned char>(h[21]);
            // The name and the 2-byte CRC after it must fit inside the header.
            if (headerSize > h.size() || 22 + nameLength + 2 > headerSize) {
                error = "truncated header";
                return false;
            }
            unsigned sum = 0;
            for (size_t k = 2; k < headerSize; ++k) sum += static_cast<unsigned char>(h[k]);
            if ((sum & 0xFF) != static_cast<unsigned char>(h[1])) {
                error = "header checksum";
                return false;
            }
            // Levels 0 and 1 store an MS-DOS time; level 2 stores Unix time directly.
            it.mtime = dosTime(le32(h, 15));
            name.assign(h.substr(22, nameLength));
            it.crc = static_cast<uint16_t>(le16(h, 22 + nameLength));
            if (level == 1) {
                // After the name come the CRC, one more byte and the 2-byte size of the first
                // extension, hence 5.
                if (headerSize < 22 + nameLength + 5) {
                    error = "truncated header";
                    return false;
                }
                extStart = headerSize - 2; // the first extension's size ends the base header
            }
        } else if (level == 2) {
            // At level 2 the size covers the whole header, extensions included. The minimum of 26
            // is the 24 fixed bytes plus the first extension size.
            headerSize = le16(h, 0);
            if (headerSize < 26 || headerSize > h.size()) {
                error = "truncated header";
                return false;
            }
            it.mtime = le32(h, 15);
            it.crc = static_cast<uint16_t>(le16(h, 21));
            extStart = 24;
        } else {
            error = "unsupported header level";
            return false;
        }
        // Extensions: size (2 bytes, counting type, data and the next size) then type and data.
        size_t extBytes = 0;
        if (extStart) {
            size_t at = pos + extStart;
            // A size field past the end counts as no extensions.
            size_t next = at + 2 <= s.size() ? le16(s, at) : 0;
            at += 2;
            // Each size counts the type, the data and the next size field, so the data is next - 3
            // bytes long and the next size sits next - 2 bytes further on. The guard stops a chain
            // after 257 extensions.
            for (int guard = 0; next != 0; ++guard) {
                if (next < 3 || at + next - 2 > s.size() || guard > 256) {
                    error = "bad extension";
                    return false;
                }
                std::string_view ext = s.substr(at, next - 2);
                unsigned char type = static_cast<unsigned char>(ext[0]);
                std::string_view data = ext.substr(1);
                // Type 1 is the file name, 2 the folder, 0x50 the Unix mode (only its permission
                // bits are kept) and 0x54 a Unix time that replaces the header's. Other types, the
                // header CRC among them, are skipped.
                if (type == 0x01) name.assign(data);
                if (type == 0x02) folder.assign(data);
                if (type == 0x50 && data.size() >= 2) it.mode = le16(data, 0) & 0777;
                if (type == 0x54 && data.size() >= 4) it.mtime = le32(data, 0);
                extBytes += next;
                at += next - 2;
                // The next size must be there too: a cut archive ends inside the chain.
                if (at + 2 > s.size()) {
                    error = "bad extension";
                    return false;
                }
                next = le16(s, at);
                at += 2;
            }
        }
        size_t dataStart;
        if (level == 1) {
            // Level 1 counts its extensions in the packed size.
            dataStart = pos + headerSize + extBytes;
            // Subtracting more than the packed size would wrap the unsigned value.
            if (packed < extBytes) {
                error = "bad sizes";
                return false;
            }
            packed -= static_cast<uint32_t>(extBytes);
        } else {
            dataStart = pos + headerSize;
        }
        // The item's data must lie wholly inside `s`. The check compares against the room left, so
        // it does not add to the sizes.
        if (dataStart > s.size() || packed > s.size() - dataStart) {
            error = "truncated data";
            return false;
        }
        // Folder parts are separated by 0xFF; a name may use it or "\" too.
        std::string full = folder.empty() ? name : folder + (name.empty() ? "" : name);
        std::replace(full.begin(), full.end(), '\xFF', '/');
        it.name = full;
        // Only the method marks a folder; its name keeps the trailing slash that came from the
        // folder field.
        it.folder = it.method == "-lhd-";
        it.dataOffset = dataStart;
        it.packedSize = packed;
        items.push_back(std::move(it));
        // The next header starts right after this item's data.
        pos = dataStart + packed;
    }
    return true; // no end mark: taken as the end
}

// Expects an item that readLzhHeaders read from this same archive, so its offset and size lie
// inside `archive`.
bool lzhItemData(std::string_view archive, const LzhItem& it, std::string& out,
                 std::string& error) {
    if (it.folder) {
        out.clear();
        return true;
    }
    std::string_view packed = archive.substr(it.dataOffset, it.packedSize);
    if (!lzhDecode(it.method, packed, it.originalSize, out)) {
        error = "damaged data or unknown method " + it.method;
        return false;
    }
    // The CRC covers the decoded bytes, so a wrong method, table or dictionary shows up here even
    // when decoding ran to the end.
    if (crc16(out) != it.crc) {
        error = "CRC error";
        return false;
    }
    return true;
}

} // namespace tavomi
