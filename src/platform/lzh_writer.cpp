// Our own lzh writer: level-2 headers and the -lh5- method (LZSS over an 8 KB window, each
// block coded with its own Huffman tables), as the classic archivers read them.
#include "platform/lzh_writer.h"
#include "platform/archive.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <queue>
#include <unistd.h>

namespace tavomi {

namespace {

// Uses a window of 8 KB: distances up to 8192, stored minus one in 13 bits.
constexpr int kDicBits = 13;
constexpr size_t kDicSize = size_t{1} << kDicBits;
// Longest and shortest match; shorter repeats are sent as literal bytes.
constexpr int kMaxMatch = 256;
constexpr int kThreshold = 3;
constexpr int kNC = 256 + kMaxMatch - kThreshold + 1; // 510 literal and length codes
// Position symbols 0 to 13, the bit lengths of a stored distance below 8192.
constexpr int kNP = kDicBits + 1;
constexpr int kNT = 19;
// Widths of the table counts: 9 bits for up to 510 C symbols, 5 for up to 19 T symbols and 4 for
// the 14 P symbols.
constexpr int kCBits = 9, kTBits = 5, kPBits = 4;
constexpr int kMaxCodeLength = 16;
// Items per block; a block's item count is written in 16 bits, and 16384 fits.
constexpr size_t kBlockItems = 16384;
// There are 32768 hash slots over three bytes, and at most 48 earlier positions are tried for each
// match.
constexpr int kHashBits = 15;
constexpr int kChainLimit = 48;

// Computes the same CRC as the reader's bit-by-bit one, through a table built once. Passing `crc`
// continues a sum over further pieces.
uint16_t crc16(std::string_view data, uint16_t crc = 0) {
    static const auto table = [] {
        std::array<uint16_t, 256> t{};
        for (unsigned i = 0; i < 256; ++i) {
            uint16_t c = static_cast<uint16_t>(i);
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? static_cast<uint16_t>((c >> 1) ^ 0xA001) : c >> 1;
            t[i] = c;
        }
        return t;
    }();
    for (unsigned char b : data) crc = static_cast<uint16_t>(table[(crc ^ b) & 0xFF] ^ (crc >> 8));
    return crc;
}

// Fills bytes most significant bit first, the order in which lzhDecode's BitReader takes them.
class BitWriter {
  public:
    // Writes the low `bits` bits of `value`, highest first; a byte goes out as soon as eight bits
    // are collected.
    void put(int bits, unsigned value) {
        for (int i = bits - 1; i >= 0; --i) {
            acc_ = static_cast<uint8_t>((acc_ << 1) | ((value >> i) & 1));
            if (++count_ == 8) {
                out_ += static_cast<char>(acc_);
                acc_ = 0;
                count_ = 0;
            }
        }
    }
    std::string finish() {
        // The last partial byte is padded with zero bits at its low end.
        if (count_) out_ += static_cast<char>(acc_ << (8 - count_));
        acc_ = 0;
        count_ = 0;
        // Leaves the writer empty, so one writer yields one stream.
        return std::move(out_);
    }

  private:
    std::string out_;
    uint8_t acc_ = 0;
    int count_ = 0;
};

// Code lengths of at most 16 bits for the frequencies; symbols never used get 0. Returns the
// number of symbols used.
int codeLengths(const std::vector<unsigned>& freq, std::vector<uint8_t>& len) {
    const int n = static_cast<int>(freq.size());
    len.assign(static_cast<size_t>(n), 0);
    std::vector<int> used;
    for (int i = 0; i < n; ++i)
        if (freq[static_cast<size_t>(i)]) used.push_back(i);
    // With no symbol or only one, no code is built and every length stays 0; sendBlock sends such
    // a table in its single-symbol form.
    if (used.size() < 2) return static_cast<int>(used.size());
    // A plain Huffman tree for the depths.
    struct Node {
        unsigned long long weight;
        int left, right;
    };
    std::vector<Node> nodes;
    using Item = std::pair<unsigned long long, int>;
    // A min-heap on weight, with ties broken by node index.
    std::priority_queue<Item, std::vector<Item>, std::greater<Item>> heap;
    for (int s : used) {
        // Leaves carry -1 on the left and the symbol on the right.
        nodes.push_back({freq[static_cast<size_t>(s)], -1, s});
        heap.push({freq[static_cast<size_t>(s)], static_cast<int>(nodes.size()) - 1});
    }
    while (heap.size() > 1) {
        auto a = heap.top();
        heap.pop();
        auto b = heap.top();
        heap.pop();
        // The two lightest nodes merge into a new node.
        nodes.push_back({a.first + b.first, a.second, b.second});
        heap.push({a.first + b.first, static_cast<int>(nodes.size()) - 1});
    }
    std::vector<int> depthCount(64, 0);
    // An explicit stack walks the tree. A leaf deeper than 16 is counted at 16, which overfills
    // the code space.
    std::vector<std::pair<int, int>> stack{{heap.top().second, 0}};
    while (!stack.empty()) {
        auto [node, depth] = stack.back();
        stack.pop_back();
        const Node& nd = nodes[static_cast<size_t>(node)];
        if (nd.left < 0) {
            ++depthCount[static_cast<size_t>(std::min(depth, kMaxCodeLength))];
        } else {
            stack.push_back({nd.left, depth + 1});
            stack.push_back({nd.right, depth + 1});
        }
    }
    // Depths beyond 16 were folded onto 16; restore the Kraft sum as the classic coder does.
    unsigned long cum = 0;
    // cum is the Kraft sum in units of 2^-16: a leaf of length l takes 2^(16-l).
    for (int i = 1; i <= kMaxCodeLength; ++i)
        cum += static_cast<unsigned long>(depthCount[static_cast<size_t>(i)])
               << (kMaxCodeLength - i);
    // Each pass takes one leaf out of depth 16 and splits a shorter leaf into two one level
    // deeper. The split keeps the sum and the removal takes away 1, so an excess of 3 needs three
    // passes. A tree that needed no folding already sums to 2^16 and skips the loop.
    while (cum != (1UL << kMaxCodeLength)) {
        --depthCount[kMaxCodeLength];
        for (int i = kMaxCodeLength - 1; i > 0; --i) {
            if (depthCount[static_cast<size_t>(i)]) {
                --depthCount[static_cast<size_t>(i)];
                depthCount[static_cast<size_t>(i) + 1] += 2;
                break;
            }
        }
        --cum;
    }
    // The most frequent symbols get the shortest codes.
    std::vector<int> order = used;
    // The sort is stable, so symbols of equal frequency keep their index order. Only the count per
    // depth survives from the tree, and the lengths are handed out shortest first along this
    // order.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return freq[static_cast<size_t>(a)] > freq[static_cast<size_t>(b)];
    });
    size_t k = 0;
    for (int l = 1; l <= kMaxCodeLength; ++l)
        for (int c = 0; c < depthCount[static_cast<size_t>(l)]; ++c)
            len[static_cast<size_t>(order[k++])] = static_cast<uint8_t>(l);
    return static_cast<int>(used.size());
}

// Canonical codes in the order the decoders build their tables.
std::vector<uint16_t> makeCodes(const std::vector<uint8_t>& len) {
    // Uses the same start values as Table::build in the reader. Within one length, codes rise by
    // symbol index, matching the reader's symbol order; lengths {1,2,2} give 0, 10 and 11.
    unsigned count[kMaxCodeLength + 2] = {}, start[kMaxCodeLength + 2] = {};
    for (uint8_t l : len) ++count[l];
    count[0] = 0;
    start[1] = 0;
    for (int i = 1; i <= kMaxCodeLength; ++i) start[i + 1] = (start[i] + count[i]) << 1;
    std::vector<uint16_t> code(len.size(), 0);
    for (size_t i = 0; i < len.size(); ++i)
        if (len[i]) code[i] = static_cast<uint16_t>(start[len[i]]++);
    return code;
}

// One literal or one match in a block.
struct Item {
    uint16_t code; // 0-255 a byte, 256-509 a match length
    // For a match this is the distance minus one (0 to 8191); for a literal it is 0.
    uint16_t distance;
};

// Counts the significant bits, 0 for 0. The result is the P symbol of a stored distance, so 19
// gives 5.
int bitLength(unsigned v) {
    int n = 0;
    while (v) {
        ++n;
        v >>= 1;
    }
    return n;
}

// Counterpart of readPtLengths. Trailing zero lengths are not sent, so the count written is the
// last used symbol plus one.
void writePtLengths(BitWriter& bw, const std::vector<uint8_t>& len, int nbits, int special) {
    int n = static_cast<int>(len.size());
    while (n > 0 && len[static_cast<size_t>(n) - 1] == 0) --n;
    bw.put(nbits, static_cast<unsigned>(n));
    int i = 0;
    while (i < n) {
        int k = len[static_cast<size_t>(i++)];
        // Lengths of 7 and more go as k - 3 ones followed by a zero. For 9 that is the six bits
        // 111110, which the reader takes as 7, then 8 and 9 for the two extra ones.
        if (k <= 6)
            bw.put(3, static_cast<unsigned>(k));
        else
            bw.put(k - 3, (1U << (k - 3)) - 2);
        // After the third T length, up to three zero lengths at positions 3 to 5 are skipped and
        // their count is sent in 2 bits. The -1 passed for P never matches.
        if (i == special) {
            while (i < 6 && len[static_cast<size_t>(i)] == 0) ++i;
            bw.put(2, static_cast<unsigned>(i - 3));
        }
    }
}

// The runs of zero lengths in the C table, as the T alphabet codes them (0-2 runs, 19 codes
// for lengths 1-16 shifted by 2).
template <class Emit> void walkCLengths(const std::vector<uint8_t>& clen, Emit emit) {
    // Trailing zero lengths are not coded; the count the reader receives ends at the same symbol.
    int n = kNC;
    while (n > 0 && clen[static_cast<size_t>(n) - 1] == 0) --n;
    int i = 0;
    while (i < n) {
        int k = clen[static_cast<size_t>(i++)];
        if (k == 0) {
            int count = 1;
            while (i < n && clen[static_cast<size_t>(i)] == 0) {
                ++i;
                ++count;
            }
            // A run of 19 fits neither symbol 1 (3-18) nor symbol 2 (20 and more), so it goes as
            // one single zero and a run of 18. Runs of 20 and more fit in 9 bits, since at most
            // 510 lengths exist.
            if (count <= 2) {
                for (int j = 0; j < count; ++j) emit(0, 0, 0);
            } else if (count <= 18) {
                emit(1, 4, count - 3);
            } else if (count == 19) {
                emit(0, 0, 0);
                emit(1, 4, 15);
            } else {
                emit(2, kCBits, count - 20);
            }
        } else {
            // Length k is sent as T symbol k + 2.
            emit(k + 2, 0, 0);
        }
    }
}

// Writes one block in the order lzhDecode reads it: the item count, the T table, the C lengths,
// the P table, then each item's codes.
void sendBlock(BitWriter& bw, const std::vector<Item>& items) {
    std::vector<unsigned> cfreq(kNC, 0), pfreq(kNP, 0);
    for (const Item& it : items) {
        ++cfreq[it.code];
        if (it.code >= 256) ++pfreq[static_cast<size_t>(bitLength(it.distance))];
    }
    std::vector<uint8_t> clen, plen, tlen;
    int cused = codeLengths(cfreq, clen);
    std::vector<uint16_t> ccode = makeCodes(clen);
    bw.put(16, static_cast<unsigned>(items.size()));
    // With fewer than two C symbols no code exists, so both the T and the C table go in
    // single-symbol form: a count of 0 followed by the symbol.
    if (cused >= 2) {
        std::vector<unsigned> tfreq(kNT, 0);
        // This first walk only counts T symbols. The second walk below emits the same sequence,
        // coded with the table built from these counts.
        walkCLengths(clen, [&](int sym, int, int) { ++tfreq[static_cast<size_t>(sym)]; });
        int tused = codeLengths(tfreq, tlen);
        if (tused >= 2) {
            writePtLengths(bw, tlen, kTBits, 3);
        } else {
            // The only T symbol in use, sent as a single-symbol table.
            int root = static_cast<int>(
                std::find_if(tfreq.begin(), tfreq.end(), [](unsigned f) { return f != 0; }) -
                tfreq.begin());
            bw.put(kTBits, 0);
            bw.put(kTBits, static_cast<unsigned>(root));
        }
        std::vector<uint16_t> tcode = makeCodes(tlen);
        // The same trimmed count that walkCLengths uses, so the reader reads exactly the runs that
        // are sent.
        int n = kNC;
        while (n > 0 && clen[static_cast<size_t>(n) - 1] == 0) --n;
        bw.put(kCBits, static_cast<unsigned>(n));
        walkCLengths(clen, [&](int sym, int extraBits, int extra) {
            bw.put(tlen[static_cast<size_t>(sym)], tcode[static_cast<size_t>(sym)]);
            if (extraBits) bw.put(extraBits, static_cast<unsigned>(extra));
        });
    } else {
        // The one C symbol in use; lh5Compress never sends an empty block.
        int root = items.empty() ? 0 : items.front().code;
        bw.put(kTBits, 0);
        bw.put(kTBits, 0);
        bw.put(kCBits, 0);
        bw.put(kCBits, static_cast<unsigned>(root));
    }
    // A block with no matches uses no P symbol at all, but the table is still sent because the
    // reader always reads one.
    int pused = codeLengths(pfreq, plen);
    std::vector<uint16_t> pcode = makeCodes(plen);
    if (pused >= 2) {
        writePtLengths(bw, plen, kPBits, -1);
    } else {
        int root = static_cast<int>(
            std::find_if(pfreq.begin(), pfreq.end(), [](unsigned f) { return f != 0; }) -
            pfreq.begin());
        // find_if reaches the end when no distance was used, and 0 is then sent as the single
        // symbol.
        if (root >= kNP) root = 0;
        bw.put(kPBits, 0);
        bw.put(kPBits, static_cast<unsigned>(root));
    }
    for (const Item& it : items) {
        // In a single-symbol C table clen is 0, so no bits go out for the symbol, matching the
        // reader's single-symbol decode.
        bw.put(clen[it.code], ccode[it.code]);
        if (it.code >= 256) {
            int c = bitLength(it.distance);
            bw.put(plen[static_cast<size_t>(c)], pcode[static_cast<size_t>(c)]);
            // The top bit of the distance is implied by its P symbol, so only the c - 1 bits below
            // it follow: 19 (10011) sends symbol 5, then 0011.
            if (c > 1) bw.put(c - 1, it.distance & ((1U << (c - 1)) - 1));
        }
    }
}

// Little-endian, as the reader's le16 and le32 expect.
void put16(std::string& s, unsigned v) {
    s += static_cast<char>(v & 0xFF);
    s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
    put16(s, v & 0xFFFF);
    put16(s, v >> 16);
}

// The size counts the type byte, the data and the following 2-byte size field; the caller writes
// the final size of 0 that ends the chain.
void addExtension(std::string& exts, unsigned char type, const std::string& data) {
    std::string h;
    h += static_cast<char>(type);
    h += data;
    put16(exts, static_cast<unsigned>(h.size() + 2)); // the size field before this header
    exts += h;
}

} // namespace

// Runs greedy LZSS with hash chains. At each position it takes the longest match among up to 48
// earlier positions with the same three-byte hash, if that match is 3 bytes or more; otherwise it
// emits one literal. Items are sent every 16384 items, then the rest at the end, and empty input
// gives an empty string.
std::string lh5Compress(std::string_view data) {
    std::vector<Item> items;
    items.reserve(std::min(data.size(), kBlockItems));
    BitWriter bw;
    // head holds the latest position for each hash, and prev links each position to the previous
    // one with the same hash; -1 ends a chain.
    std::vector<int32_t> head(size_t{1} << kHashBits, -1);
    std::vector<int32_t> prev(data.size(), -1);
    auto hashAt = [&](size_t i) {
        return ((static_cast<unsigned char>(data[i]) << 10) ^
                (static_cast<unsigned char>(data[i + 1]) << 5) ^
                static_cast<unsigned char>(data[i + 2])) &
               ((1U << kHashBits) - 1);
    };
    auto insert = [&](size_t i) {
        // The last two positions have no three bytes to hash, so they are never inserted.
        if (i + 2 >= data.size()) return;
        unsigned h = hashAt(i);
        prev[i] = head[h];
        head[h] = static_cast<int32_t>(i);
    };
    size_t i = 0;
    while (i < data.size()) {
        int bestLen = 0;
        size_t bestDist = 0;
        // A match needs at least 3 bytes left, and hashAt also reads i + 2.
        if (i + kThreshold <= data.size()) {
            unsigned h = hashAt(i);
            int32_t cand = head[h];
            size_t maxLen = std::min<size_t>(kMaxMatch, data.size() - i);
            // The chain runs from newest to oldest, so once one candidate is too far away, all
            // later ones are too.
            for (int chain = 0; cand >= 0 && chain < kChainLimit; ++chain) {
                size_t c = static_cast<size_t>(cand);
                size_t dist = i - c;
                if (dist > kDicSize - 1) break;
                // A candidate that differs at the current best length cannot beat it, so it is
                // skipped without a full compare.
                if (data[c + static_cast<size_t>(bestLen)] ==
                    data[i + static_cast<size_t>(bestLen)]) {
                    size_t l = 0;
                    while (l < maxLen && data[c + l] == data[i + l]) ++l;
                    if (static_cast<int>(l) > bestLen) {
                        bestLen = static_cast<int>(l);
                        bestDist = dist;
                        // A match of the greatest possible length ends the search.
                        if (l == maxLen) break;
                    }
                }
                cand = prev[c];
            }
        }
        if (bestLen >= kThreshold) {
            // A match of 5 bytes found 20 bytes back becomes code 258 with distance 19.
            items.push_back({static_cast<uint16_t>(256 + bestLen - kThreshold),
                             static_cast<uint16_t>(bestDist - 1)});
            // Every position a match covers goes into the hash, so later searches can start inside
            // it.
            for (int k = 0; k < bestLen; ++k) insert(i + static_cast<size_t>(k));
            i += static_cast<size_t>(bestLen);
        } else {
            items.push_back({static_cast<unsigned char>(data[i]), 0});
            insert(i);
            ++i;
        }
        if (items.size() == kBlockItems) {
            sendBlock(bw, items);
            items.clear();
        }
    }
    if (!items.empty()) sendBlock(bw, items);
    // finish pads the last byte with zero bits.
    return bw.finish();
}

// Each entry becomes a level-2 header followed by its body. One zero byte after the last entry is
// the end mark where readLzhHeaders stops.
std::string lzhArchiveBytes(const std::vector<LzhEntry>& entries) {
    std::string out;
    for (const LzhEntry& e : entries) {
        // Folders and name, CP932; the folder part with 0xFF between and after its parts.
        std::string name = e.name;
        while (!name.empty() && name.back() == '/') name.pop_back();
        std::string folder, leaf = name;
        // A folder entry's whole name is its folder field, and it gets no file-name extension.
        if (e.folder) {
            folder = name;
            leaf.clear();
        } else if (size_t slash = name.rfind('/'); slash != std::string::npos) {
            folder = name.substr(0, slash);
            leaf = name.substr(slash + 1);
        }
        std::string dirField;
        if (!folder.empty()) {
            // The name is converted first; then each "/" becomes 0xFF and one more 0xFF closes the
            // field, so readLzhHeaders can join folder and name directly. For example, a/b and
            // c.txt become a, 0xFF, b, 0xFF and then c.txt.
            dirField = entryNameToCp932(folder);
            std::replace(dirField.begin(), dirField.end(), '/', '\xFF');
            dirField += '\xFF';
        }
        std::string method = "-lhd-", body;
        uint16_t crc = 0;
        if (!e.folder) {
            // The CRC of the uncompressed bytes, which lzhItemData checks after decoding.
            crc = crc16(e.data);
            body = lh5Compress(e.data);
            method = "-lh5-";
            // Data that compression does not shrink is stored as -lh0-; empty data always ends up
            // here.
            if (body.size() >= e.data.size()) {
                body = e.data;
                method = "-lh0-";
            }
        }
        std::string exts;
        addExtension(exts, 0x00, std::string(2, '\0')); // header CRC, filled below
        if (!e.folder) addExtension(exts, 0x01, entryNameToCp932(leaf));
        if (!dirField.empty()) addExtension(exts, 0x02, dirField);
        std::string perm;
        // The Unix mode, with the type bits for a folder or a regular file; the reader keeps only
        // the permission bits.
        put16(perm, (e.folder ? 0040000u : 0100000u) | (e.mode & 0777));
        addExtension(exts, 0x50, perm);
        put16(exts, 0); // no further extension
        std::string h;
        put16(h, 0); // header size, below
        h += method;
        // The packed size, original size and mtime go in as 32-bit values at offsets 7, 11 and 15,
        // where readLzhHeaders reads them.
        put32(h, static_cast<uint32_t>(body.size()));
        put32(h, static_cast<uint32_t>(e.folder ? 0 : e.data.size()));
        put32(h, static_cast<uint32_t>(e.mtime));
        h += static_cast<char>(0x20); // reserved in level 2: readers check for 0x20
        // The level byte at offset 20.
        h += static_cast<char>(2);
        // The data CRC at offsets 21-22.
        put16(h, crc);
        // One byte at offset 23, which readLzhHeaders skips.
        h += 'U';
        // The first extension's size is the first two bytes of `exts`.
        h += exts;
        // A header whose size ends in a zero byte would read as the end mark: one pad byte.
        if ((h.size() & 0xFF) == 0) h += '\0';
        // The size covers the whole header with its extensions. It is set before the CRC is taken,
        // because the CRC covers these bytes.
        h[0] = static_cast<char>(h.size() & 0xFF);
        h[1] = static_cast<char>((h.size() >> 8) & 0xFF);
        // The common extension (type 0) comes first: its CRC sits after the base header, its
        // size field and its type byte.
        uint16_t hcrc = crc16(h);
        // 27 is 24 base bytes, 2 for the first size and 1 for the type. The CRC was computed while
        // this field still held zeros.
        const size_t at = 24 + 2 + 1;
        h[at] = static_cast<char>(hcrc & 0xFF);
        h[at + 1] = static_cast<char>(hcrc >> 8);
        out += h;
        out += body;
    }
    out += '\0';
    return out;
}

// Every entry's size is checked against the 32-bit header fields before any byte is built or
// written, and EFBIG is left in errno.
bool writeLzhArchive(int fd, const std::vector<LzhEntry>& entries, std::string& error) {
    for (const LzhEntry& e : entries) {
        if (e.data.size() > 0xFFFFFFFFu) {
            error = "file too large for lzh";
            errno = EFBIG;
            return false;
        }
    }
    // The whole archive is built in memory first, then written.
    std::string bytes = lzhArchiveBytes(entries);
    size_t off = 0;
    while (off < bytes.size()) {
        ssize_t w = ::write(fd, bytes.data() + off, bytes.size() - off);
        // An interrupted write is retried, and a partial write continues from where it stopped.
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
