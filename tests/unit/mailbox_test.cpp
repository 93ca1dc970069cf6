// The inter-program mailbox: channel file names, the file's form, and the folder and file checks
// that keep other users and planted links out.
#include "platform/mailbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {
namespace {

namespace fs = std::filesystem;

std::string tempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/mailbox_XXXXXX";
    EXPECT_NE(::mkdtemp(pattern.data()), nullptr);
    return pattern;
}

std::string repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

TEST(Mailbox, ChannelFileNames) {
    struct Case {
        std::string name, file;
    } cases[] = {
        {"c1", "c6331"},
        {"", "c"},
        {"\xE8\xA1\xA8", "ce8a1a8"}, // 表: the UTF-8 bytes, never a 5C of CP932
        {"a/../b", "c612f2e2e2f62"}, // no separator or dot survives into the file name
        {std::string(100, 'x'), "c" + repeat("78", 100)}, // the longest name kept in hex
    };
    for (const Case& c : cases) EXPECT_EQ(channelFileName(c.name), c.file) << c.name;
    // Beyond 100 bytes: a fixed-size digest, different for names that differ in one byte.
    std::string a(101, 'x'), b(101, 'x');
    b[50] = 'y';
    EXPECT_EQ(channelFileName(a).size(), 33u);
    EXPECT_EQ(channelFileName(a)[0], 'd');
    EXPECT_NE(channelFileName(a), channelFileName(b));
    EXPECT_EQ(channelFileName(a), channelFileName(std::string(101, 'x')));
}

TEST(Mailbox, FileFormRoundTripsAndRefusesDamage) {
    ChannelMessage m{"123-4.5", "c1", std::string("a\nb\0c", 5)};
    std::string bytes = encodeChannelFile(m);
    ChannelMessage back;
    ASSERT_TRUE(parseChannelFile(bytes, back));
    EXPECT_EQ(back.marker, m.marker);
    EXPECT_EQ(back.name, m.name);
    EXPECT_EQ(back.text, m.text);

    const std::string bad[] = {
        "",
        "TAVOMI-CHANNEL 1\n",
        "TAVOMI-CHANNEL 2\nm\n2 1\nc1x",
        "TAVOMI-CHANNEL 1\n\n2 1\nc1x",      // no marker
        "TAVOMI-CHANNEL 1\nm\n2 2\nc1x",     // text shorter than stated
        "TAVOMI-CHANNEL 1\nm\n2 0\nc1x",     // longer
        "TAVOMI-CHANNEL 1\nm\n9 1\nc1x",     // name past the end
        "TAVOMI-CHANNEL 1\nm\n-2 1\nc1x",    // signs
        "TAVOMI-CHANNEL 1\nm\n2 1x\nc1x",    // trailing garbage in a number
        "TAVOMI-CHANNEL 1\nm\n02 1\nc1x",    // a second spelling of a number
        "TAVOMI-CHANNEL 1\nm\n99999999 1\n", // too long a number
        "TAVOMI-CHANNEL 1\nm\n2 1",          // cut
        "TAVOMI-CHANNEL 1\nm\n0 1500\n" + std::string(1500, 'a'),
    };
    for (const std::string& b : bad) EXPECT_FALSE(parseChannelFile(b, back)) << b;
}

TEST(Mailbox, MarkersDifferBetweenSends) {
    std::string a = newChannelMarker(), b = newChannelMarker();
    EXPECT_NE(a, b);
    EXPECT_EQ(a.substr(0, a.find('-')), std::to_string(::getpid()));
}

TEST(Mailbox, FolderMustBePrivateRealAndOwn) {
    std::string root = tempFolder();
    Mailbox fresh(root + "/box");
    ASSERT_TRUE(fresh.open());
    struct stat sb {};
    ASSERT_EQ(::lstat((root + "/box").c_str(), &sb), 0);
    EXPECT_EQ(sb.st_mode & 0777, 0700u);
    EXPECT_TRUE(fresh.open()); // again: the existing folder passes

    ::mkdir((root + "/open").c_str(), 0755);
    ::chmod((root + "/open").c_str(), 0755);
    EXPECT_FALSE(Mailbox(root + "/open").open());
    ::symlink((root + "/box").c_str(), (root + "/link").c_str());
    EXPECT_FALSE(Mailbox(root + "/link").open());
    std::ofstream(root + "/file") << "x";
    EXPECT_FALSE(Mailbox(root + "/file").open());
    fs::remove_all(root);
}

TEST(Mailbox, WritesReadsAndRefusesForeignFiles) {
    std::string root = tempFolder();
    Mailbox box(root + "/box");
    ASSERT_TRUE(box.open());
    ASSERT_TRUE(box.write({"m1", "c1", "hello"}));
    ChannelMessage got;
    ASSERT_TRUE(box.read("c1", got));
    EXPECT_EQ(got.text, "hello");
    EXPECT_FALSE(box.read("c2", got)); // nothing sent there
    // No temporary file stays behind.
    size_t files = 0;
    for (auto& e : fs::directory_iterator(root + "/box")) files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1u);

    // Another channel's message under this channel's file name is not taken.
    std::string c3 = root + "/box/" + channelFileName("c3");
    std::ofstream(c3) << encodeChannelFile({"m", "other", "x"});
    EXPECT_FALSE(box.read("c3", got));
    // A link in place of a channel file is never followed.
    std::string secret = root + "/secret";
    std::ofstream(secret) << encodeChannelFile({"m", "c4", "secret"});
    ::symlink(secret.c_str(), (root + "/box/" + channelFileName("c4")).c_str());
    EXPECT_FALSE(box.read("c4", got));
    // Too large a file is not read.
    std::ofstream(root + "/box/" + channelFileName("c5"))
        << encodeChannelFile({"m", "c5", std::string(1100, 'a')});
    EXPECT_FALSE(box.read("c5", got));
    // A FIFO is not opened for a read that would wait.
    ::mkfifo((root + "/box/" + channelFileName("c6")).c_str(), 0600);
    EXPECT_FALSE(box.read("c6", got));
    fs::remove_all(root);
}

TEST(Mailbox, RemovesOnlyTheMessageItWasAskedFor) {
    std::string root = tempFolder();
    Mailbox box(root + "/box");
    ASSERT_TRUE(box.open());
    ASSERT_TRUE(box.write({"m1", "c1", "a"}));
    box.removeIfMarker("c1", "m0"); // a newer message than the one received stays
    ChannelMessage got;
    EXPECT_TRUE(box.read("c1", got));
    box.removeIfMarker("c1", "m1");
    EXPECT_FALSE(box.read("c1", got));
    EXPECT_FALSE(fs::exists(root + "/box/" + channelFileName("c1")));
    fs::remove_all(root);
}

} // namespace
} // namespace tavomi
