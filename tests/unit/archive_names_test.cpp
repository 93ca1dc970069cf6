// Name rules of archives and downloads: CP932 names whose second bytes are 5C, stored names
// of 圧縮's sources, file names taken from addresses, page charsets; and our lzh writer and
// reader against each other and against other tools.
#include "library/archives.h"
#include "library/encoding_codecs.h"
#include "library/internet.h"
#include "platform/archive.h"
#include "platform/lzh_reader.h"
#include "platform/lzh_writer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

namespace tavomi {
namespace {

namespace fs = std::filesystem;

// Turns a UTF-8 literal into CP932 bytes, so cases can spell the raw bytes an archive stores with
// readable characters.
std::string sjis(const char* utf8) {
    return encodeCodePage(fromUtf8(utf8), CodePage::Cp932);
}

// Each case passes raw entry bytes and its two flags straight to decodeEntryName, then checks both
// the decoded name and the parts splitEntryName breaks it into.
TEST(ArchiveNames, FiveCIsDecodedBeforeSplitting) {
    struct Case {
        std::string raw;
        bool utf8, slashes;
        std::string name;
        std::vector<std::string> parts;
    } cases[] = {
        // 表 and ソ end in 5C: one name, not three folders.
        {sjis("表ソ.txt"), false, false, "表ソ.txt", {"表ソ.txt"}},
        {sjis("sub\\能.txt"), false, false, "sub\\能.txt", {"sub", "能.txt"}},
        // A reader that turned every 5C into "/": undone after a lead byte only.
        {"\x95/\x83/.txt", true, true, "表ソ.txt", {"表ソ.txt"}},
        {"sub/\x97/.txt", true, true, "sub/予.txt", {"sub", "予.txt"}},
        // Valid UTF-8 stays where allowed, and is CP932 where not.
        {"日本語.txt", true, false, "日本語.txt", {"日本語.txt"}},
        {"a/./b//c", true, false, "a/./b//c", {"a", "b", "c"}},
    };
    for (const Case& c : cases) {
        // splitEntryName sees the decoded name, not the raw bytes; splitting the raw bytes would
        // cut names whose second byte is 5C into folders.
        std::string name = decodeEntryName(c.raw, c.utf8, c.slashes);
        EXPECT_EQ(name, c.name) << c.name;
        std::vector<std::string> parts;
        // Every case here is accepted, and "a/./b//c" shows that "." parts and the empty parts
        // between doubled separators are dropped rather than refused.
        EXPECT_TRUE(splitEntryName(name, parts)) << c.name;
        EXPECT_EQ(parts, c.parts) << c.name;
    }
    // Names that would leave the destination.
    for (const char* bad :
         {"../e.txt", "sub/../../e.txt", "..\\e.txt", "/tmp/e.txt", "\\x", "a/..", "", "./"}) {
        // Each of these must be refused: a parent step anywhere, an absolute path with either
        // separator, a name ending in "..", and names that leave no part at all ("" and "./").
        std::vector<std::string> parts;
        EXPECT_FALSE(splitEntryName(bad, parts)) << bad;
    }
}

// Extensions match without regard to case ("a.LZH"), double extensions are recognised, and a bare
// "zip" with no dot is Unknown.
TEST(ArchiveNames, FormatsByExtension) {
    struct Case {
        const char* name;
        ArchiveFormat f;
    } cases[] = {
        {"a.LZH", ArchiveFormat::Lzh},          {"a.zip", ArchiveFormat::Zip},
        {"a.cab", ArchiveFormat::Cab},          {"a.tar", ArchiveFormat::Tar},
        {"a.tgz", ArchiveFormat::TarGzip},      {"a.tar.gz", ArchiveFormat::TarGzip},
        {"a.tbz", ArchiveFormat::TarBzip2},     {"a.tb2", ArchiveFormat::TarBzip2},
        {"a.tar.bz2", ArchiveFormat::TarBzip2}, {"a.taz", ArchiveFormat::TarCompress},
        {"a.Z", ArchiveFormat::TarCompress},    {"a.tar.z", ArchiveFormat::TarCompress},
        {"a.rar", ArchiveFormat::Rar},          {"a.gca", ArchiveFormat::Gca},
        {"a.qqq", ArchiveFormat::Unknown},      {"zip", ArchiveFormat::Unknown},
    };
    for (const Case& c : cases) EXPECT_EQ(archiveFormatOfName(c.name), c.f) << c.name;
}

// Both texts are the same form that archives_family_test compares its backend trace against.
TEST(ArchiveNames, CommandTraceOfARequest) {
    CompressRequest r;
    r.format = ArchiveFormat::Lzh;
    r.archive = "x.lzh";
    r.base = "/data/";
    r.sources = {{"/data/a.txt", "a.txt"}};
    // With no options the line holds "-d1", then the archive, the base folder and each stored name
    // in double quotes; the stored name is the pair's "a.txt", not its full path.
    EXPECT_EQ(compressCommandText(r), "a -d1 \"x.lzh\" \"/data/\" \"a.txt\"");
    ExtractRequest e;
    e.format = ArchiveFormat::Lzh;
    e.archive = "x.lzh";
    e.destination = "out";
    e.options = {"-n1"};
    // Extract options are joined straight onto "x" and followed by two spaces before the quoted
    // archive and destination.
    EXPECT_EQ(extractCommandText(e), "x-n1  \"x.lzh\" \"out\"");
}

// Temporary folder tree: the constructor makes a unique folder under TMPDIR, or /tmp when that is
// unset or empty, plus four small files that each hold their own relative path, and the destructor
// removes it all.
struct Tree {
    std::string root;
    Tree() {
        const char* tmp = std::getenv("TMPDIR");
        // mkdtemp rewrites the trailing XXXXXX in place, so root must be a writable buffer ending
        // in exactly those six characters.
        root = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/archives_XXXXXX";
        EXPECT_NE(::mkdtemp(root.data()), nullptr);
        for (const char* f : {"src/a.txt", "src/sub/b.bin", "src2/x/a1.txt", "src2/y/b1.txt"}) {
            // Parent folders come first because ofstream creates none; "src/sub" and "src2/x"
            // exist only through this call.
            fs::create_directories(fs::path(root + "/" + f).parent_path());
            // The temporary stream writes f and closes at the end of the statement, so every file
            // is complete before a test reads it.
            std::ofstream(root + "/" + f) << f;
        }
    }
    ~Tree() { fs::remove_all(root); }
};

// Keeps only the stored names, which are all the cases compare.
std::vector<std::string> names(const std::vector<ArchiveSource>& s) {
    std::vector<std::string> out;
    for (const ArchiveSource& a : s) out.push_back(a.name);
    return out;
}

// A source ending in "/" stores only its contents, while the same folder without the slash is
// stored under its own name, each folder entry followed by what it holds.
TEST(ArchiveNames, StoredNamesOfSources) {
    Tree t;
    const std::string& r = t.root;
    struct Case {
        std::vector<std::string> sources;
        std::string base;
        bool list;
        std::vector<std::string> stored;
    } cases[] = {
        {{"a.txt"}, r + "/src/", false, {"a.txt"}},
        {{"src/"}, r, false, {"src/", "src/a.txt", "src/sub/", "src/sub/b.bin"}},
        {{r + "/src/"}, "", false, {"a.txt", "sub/", "sub/b.bin"}},
        {{r + "/src"}, "", false, {"src/", "src/a.txt", "src/sub/", "src/sub/b.bin"}},
        {{r + "/src/sub/b.bin"}, "", false, {"b.bin"}},
        // A climbing name is stored under its last part.
        {{"../src/a.txt"}, r + "/src2", false, {"a.txt"}},
        // A list: relative to the folder the sources share, not the shortest one.
        {{r + "/src2/x/a1.txt", r + "/src2/y/b1.txt"}, "", true, {"x/a1.txt", "y/b1.txt"}},
        {{"src2/x/a1.txt", "src/a.txt"}, r, true, {"src2/x/a1.txt", "src/a.txt"}},
    };
    for (const Case& c : cases) {
        std::vector<ArchiveSource> out;
        std::string missing;
        // out and missing are fresh for each case, so no entries carry over; a failed plan stops
        // the test and shows the reported source.
        ASSERT_TRUE(planArchiveSources(c.sources, c.base, c.list, out, missing)) << missing;
        EXPECT_EQ(names(out), c.stored) << c.sources[0];
    }
    std::vector<ArchiveSource> out;
    std::string missing;
    // A missing source fails planning and is reported as written ("none.txt"), not joined to base.
    EXPECT_FALSE(planArchiveSources({"none.txt"}, r, false, out, missing));
    EXPECT_EQ(missing, "none.txt");
}

// The last path segment is taken without query or fragment and percent-decoded as UTF-8; "%zz"
// stays literal, while a segment that is empty, "." or "..", or decodes to a separator or NUL, is
// refused.
TEST(InternetNames, FileNamesOfAddresses) {
    struct Case {
        const char* url;
        bool ok;
        const char* name;
    } cases[] = {
        {"http://h/d/q.txt?x=1", true, "q.txt"},
        {"http://h/d/q.txt#frag", true, "q.txt"},
        {"https://h:8080/%E6%97%A5.txt", true, "日.txt"},
        {"http://h/a%20b", true, "a b"},
        {"http://h/bad%zz", true, "bad%zz"},
        {"http://h/d/..%2Fesc.txt", false, ""},
        {"http://h/d/%2e%2e", false, ""},
        {"http://h/d/.", false, ""},
        {"http://h/d/", false, ""},
        {"http://h", false, ""},
        {"http://h/a%5Cb", false, ""},
        {"http://h/a%00b", false, ""},
    };
    for (const Case& c : cases) {
        Text name;
        EXPECT_EQ(fileNameOfAddress(c.url, name), c.ok) << c.url;
        if (c.ok) {
            // The name is compared only for accepted addresses.
            EXPECT_EQ(toUtf8(name), c.name) << c.url;
        }
    }
}

// A meta declaration in the body wins over the Content-Type charset, a quoted header charset is
// read, windows-31j counts as Shift_JIS, and with no usable declaration the result is
// kEncShiftJis.
TEST(InternetNames, DeclaredCharsets) {
    struct Case {
        const char* body;
        const char* type;
        int encoding;
    } cases[] = {
        {"<META HTTP-EQUIV=\"Content-Type\" CONTENT=\"text/html; charset=EUC-JP\">", "", kEncEuc},
        {"<meta charset=\"utf-8\">", "text/html; charset=Shift_JIS", kEncUtf8},
        {"<meta charset=iso-2022-jp>", "", kEncJis},
        {"<p>charset=utf-8 in the text is no declaration</p>", "", kEncShiftJis},
        {"<p>", "text/html; charset=UTF-8", kEncUtf8},
        {"<p>", "text/html; charset=\"euc-jp\"", kEncEuc},
        {"<p>", "text/html; charset=windows-31j", kEncShiftJis},
        {"<meta charset=", "", kEncShiftJis},
    };
    for (const Case& c : cases) EXPECT_EQ(declaredEncoding(c.body, c.type), c.encoding) << c.body;
}

TEST(LzhWriter, ReadsBackWhatItWrites) {
    // The fixed seed makes text and noise the same on every run.
    std::mt19937 rng(7);
    std::string text;
    // Eight letters in random order give repeated substrings to find, while noise below takes any
    // byte value.
    for (int i = 0; i < 50000; ++i) text += "abcdefgh"[rng() % 8];
    std::string noise;
    for (int i = 0; i < 5000; ++i) noise += static_cast<char>(rng());
    std::string runs(70000, 'x');
    for (const std::string& data : {std::string(), std::string("a"), text, noise, runs}) {
        std::string packed = lh5Compress(data), back;
        // The decoder is given the original size, as an archive header would supply it.
        ASSERT_TRUE(lzhDecode("-lh5-", packed, data.size(), back)) << data.size();
        EXPECT_EQ(back, data);
    }
    std::vector<LzhEntry> entries = {
        {"sub/", true, 0, 0755, ""},
        {"sub/深い/表ソ.txt", false, 1700000000, 0644, text},
        {"noise.bin", false, 1700000000, 0600, noise},
    };
    std::string archive = lzhArchiveBytes(entries), error;
    std::vector<LzhItem> items;
    ASSERT_TRUE(readLzhHeaders(archive, items, error)) << error;
    ASSERT_EQ(items.size(), 3u);
    EXPECT_TRUE(items[0].folder);
    // Stored names are raw CP932 bytes, so they are decoded with both flags off, the same path as
    // the first test's CP932 names.
    EXPECT_EQ(decodeEntryName(items[1].name, false, false), "sub/深い/表ソ.txt");
    EXPECT_EQ(items[1].method, "-lh5-");
    EXPECT_EQ(items[2].method, "-lh0-"); // noise does not shrink
    EXPECT_EQ(items[1].mtime, 1700000000);
    std::string data;
    ASSERT_TRUE(lzhItemData(archive, items[1], data, error)) << error;
    EXPECT_EQ(data, text);
    // Damage is noticed, never read past: every cut through the headers, each in a buffer of
    // exactly its size (no string terminator to hide a read one byte over).
    std::vector<size_t> cuts = {archive.size() / 2};
    // Every length from 1 to 199 is tried, plus half the archive; the loop ends early for archives
    // shorter than 200 bytes.
    for (size_t cut = 1; cut < 200 && cut < archive.size(); ++cut) cuts.push_back(cut);
    for (size_t cut : cuts) {
        auto buffer = std::make_unique<char[]>(cut);
        std::memcpy(buffer.get(), archive.data(), cut);
        std::string_view part(buffer.get(), cut);
        std::vector<LzhItem> got;
        // A cut may still parse here; the only demand is that reading headers and each item's data
        // stays inside part, whatever they answer.
        if (readLzhHeaders(part, got, error))
            for (const LzhItem& it : got) lzhItemData(part, it, data, error);
    }
    std::string flipped = archive;
    // One byte in the middle is flipped, damaging a header or stored data; the two file items must
    // then not both come back intact.
    flipped[archive.size() / 2] ^= 0x55;
    // items is overwritten by this read; if it fails or the count changes, nothing further is
    // asserted.
    if (readLzhHeaders(flipped, items, error) && items.size() == 3) {
        EXPECT_FALSE(lzhItemData(flipped, items[1], data, error) && data == text &&
                     lzhItemData(flipped, items[2], data, error) && data == noise);
    }
}

// A level-1 header keeps its name in an extension after the base header; every cut of the
// archive is refused, none read past its end (each cut sits in a buffer of exactly its size).
TEST(LzhReader, CutLevelOneArchivesAreRefusedWithoutReadingPast) {
    // h is a level-1 base header built byte by byte; its first two bytes are placeholders filled
    // once every other byte is known.
    std::string h;
    h += '\0'; // header size − 2, set below
    h += '\0'; // checksum, set below
    h += "-lh0-";
    h += std::string("\x0d\0\0\0", 4);         // packed: extension (8) + data (5)
    h += std::string("\x05\0\0\0", 4);         // original size
    h += std::string("\0\0\0\0\x20\x01\0", 7); // time, attribute, level 1, no name
    h += std::string("\xd2\x34U\x08\0", 5);    // CRC-16 of "hello", OS, extension size
    h[0] = static_cast<char>(h.size() - 2);
    unsigned sum = 0;
    // The sum starts at index 2, so neither placeholder byte is part of it.
    for (size_t k = 2; k < h.size(); ++k) sum += static_cast<unsigned char>(h[k]);
    h[1] = static_cast<char>(sum & 0xFF);
    // The extension holds a type byte, the five name bytes and a two-byte zero next-extension
    // size, eight bytes as the header states, followed by the five data bytes.
    const std::string archive = h + "\x01" + "a.txt" + std::string(2, '\0') + "hello";

    std::vector<LzhItem> items;
    std::string error, data;
    ASSERT_TRUE(readLzhHeaders(archive, items, error)) << error;
    ASSERT_EQ(items.size(), 1u);
    // The name can only come from the extension, since the base header's name has length zero.
    EXPECT_EQ(items[0].name, "a.txt");
    ASSERT_TRUE(lzhItemData(archive, items[0], data, error)) << error;
    EXPECT_EQ(data, "hello");
    // Unlike the writer test, every cut must be refused, including those inside the data after the
    // headers, so the reader must check that the packed size fits.
    for (size_t cut = 1; cut < archive.size(); ++cut) {
        auto buffer = std::make_unique<char[]>(cut);
        std::memcpy(buffer.get(), archive.data(), cut);
        std::vector<LzhItem> got;
        EXPECT_FALSE(readLzhHeaders(std::string_view(buffer.get(), cut), got, error)) << cut;
    }
}

// Other tools read what we write (skipped where they are not installed).
TEST(LzhWriter, OtherToolsReadIt) {
    // Tree gives a temporary folder that is removed afterwards; its source files are not used
    // here.
    Tree t;
    std::string file = t.root + "/t.lzh";
    std::string big;
    // Numbers built from i times 7919 mod 1000 make a long text from few distinct pieces.
    for (int i = 0; i < 20000; ++i) big += std::to_string(i * 7919 % 1000);
    std::ofstream(file, std::ios::binary)
        << lzhArchiveBytes({{"sub/", true, 1700000000, 0755, ""},
                            {"sub/深い/c.txt", false, 1700000000, 0644, "deep"},
                            {"日本語.txt", false, 1700000000, 0644, "日本語"},
                            {"表ソ.txt", false, 1700000000, 0644, big}});
    // Each tool is first probed with command -v, so a machine without it passes that part
    // silently.
    if (std::system("command -v lha >/dev/null 2>&1") == 0) {
        EXPECT_EQ(std::system(("lha t '" + file + "' >/dev/null 2>&1").c_str()), 0);
    }
    if (std::system("command -v lsar >/dev/null 2>&1") == 0) {
        std::string listing = t.root + "/listing";
        // lsar's status is not checked; its listing only has to contain "表ソ.txt", the name whose
        // second bytes are 5C.
        std::system(("lsar '" + file + "' > '" + listing + "' 2>/dev/null").c_str());
        std::ifstream in(listing);
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(text.find("表ソ.txt"), std::string::npos) << text;
    }
}

} // namespace
} // namespace tavomi
