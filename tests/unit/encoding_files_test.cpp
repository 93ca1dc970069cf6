// Whole-file reads and writes, and what the saving commands report when the system refuses.
#include "core/interp.h"
#include "fakes/test_dialogs.h"
#include "library/families.h"
#include "library/fileio.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <random>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {
namespace {

namespace fs = std::filesystem;

// Each test gets a new folder under the system temp folder, named with a random number. Teardown
// removes the folder and everything in it, and the error_code keeps a failed removal from
// throwing.
class FileIoTest : public testing::Test {
  protected:
    void SetUp() override {
        std::random_device rd;
        dir_ = fs::temp_directory_path() / ("fileio-" + std::to_string(rd()));
        fs::create_directories(dir_);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // The code under test takes paths as Text, so the UTF-8 path is converted.
    Text path(const std::string& name) const { return fromUtf8((dir_ / name).string()); }

    std::string contents(const std::string& name) const {
        std::ifstream f(dir_ / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(f), {});
    }

    void put(const std::string& name, const std::string& bytes) const {
        // Binary mode stores the bytes as given, CR LF included.
        std::ofstream(dir_ / name, std::ios::binary) << bytes;
    }

    // No temporary file of an atomic write is ever left behind.
    void expectNoLeftovers() const {
        // An entry whose name starts with ".tavomi-" counts as a leftover temporary file.
        for (const auto& e : fs::directory_iterator(dir_))
            EXPECT_EQ(e.path().filename().string().rfind(".tavomi-", 0), std::string::npos)
                << e.path();
    }

    fs::path dir_;
};

// Lowers the file size limit, so that writes fail part-way as on a full disk.
class FileSizeLimit {
  public:
    // The old soft and hard limits are saved, and only the soft limit is lowered. SIGXFSZ is
    // ignored, so an oversize write fails with an error instead of ending the test process. The
    // destructor restores both.
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = saved_;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, oldHandler_);
    }

  private:
    rlimit saved_{};
    void (*oldHandler_)(int) = nullptr;
};

TEST_F(FileIoTest, ReadsOnlyRegularFiles) {
    put("a.txt", "abc");
    std::string bytes;
    Text description;
    EXPECT_EQ(readRegularFile(path("a.txt"), bytes, description), FileStatus::Ok);
    EXPECT_EQ(bytes, "abc");
    // Backslashes separate folders too.
    Text backslashed = path("a.txt");
    // Replaces the last '/' with '\' to check that a backslash also works as a separator.
    backslashed[backslashed.rfind(u'/')] = u'\\';
    EXPECT_EQ(readRegularFile(backslashed, bytes, description), FileStatus::Ok);

    struct Case {
        const char* what;
        Text name;
        FileStatus expected;
    };
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    // A missing name, a path through a file, an empty name, a drive-letter name and a name with a
    // NUL give NotFound. A folder, a FIFO and a device exist but are not regular files, so they
    // give Fault. bytes held "abc", so each failed read must also clear it.
    const Case cases[] = {
        {"missing", path("none.txt"), FileStatus::NotFound},
        {"under a file", path("a.txt/x"), FileStatus::NotFound},
        {"empty", u"", FileStatus::NotFound},
        {"drive", u"C:\\a.txt", FileStatus::NotFound},
        {"nul inside", path("a.txt") + Text(1, u'\0') + u"x", FileStatus::NotFound},
        {"folder", path(""), FileStatus::Fault},
        {"fifo", path("fifo"), FileStatus::Fault},
        {"device", u"/dev/zero", FileStatus::Fault},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readRegularFile(c.name, bytes, description), c.expected);
        EXPECT_TRUE(bytes.empty());
    }
    EXPECT_TRUE(isRegularFile(path("a.txt")));
    EXPECT_FALSE(isRegularFile(path("fifo")));
}

TEST_F(FileIoTest, WritesAtomicallyKeepingModeLinksAndOtherKinds) {
    Text description;
    EXPECT_EQ(writeFileAtomically(path("a.txt"), "0123456789", description), FileStatus::Ok);
    // The mode is set to 0640 between the writes, and the replacement must keep it: owner read and
    // write, group read.
    chmod((dir_ / "a.txt").c_str(), 0640);
    EXPECT_EQ(writeFileAtomically(path("a.txt"), "xy", description), FileStatus::Ok);
    EXPECT_EQ(contents("a.txt"), "xy");
    EXPECT_EQ(fs::status(dir_ / "a.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);

    // A link stays a link; its target gets the content.
    fs::create_symlink("a.txt", dir_ / "link");
    EXPECT_EQ(writeFileAtomically(path("link"), "via link", description), FileStatus::Ok);
    EXPECT_TRUE(fs::is_symlink(dir_ / "link"));
    EXPECT_EQ(contents("a.txt"), "via link");

    // A name as long as the system allows is still written.
    std::string longName(255, 'n');
    EXPECT_EQ(writeFileAtomically(path(longName), "long", description), FileStatus::Ok);
    EXPECT_EQ(contents(longName), "long");

    // A folder, a FIFO or a missing folder is refused, and what was there stays.
    fs::create_directory(dir_ / "sub");
    // A folder gives BadName while a FIFO gives Fault; a missing parent, a trailing slash and a
    // drive-letter name also give BadName.
    EXPECT_EQ(writeFileAtomically(path("sub"), "x", description), FileStatus::BadName);
    EXPECT_TRUE(fs::is_directory(dir_ / "sub"));
    ASSERT_EQ(mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    EXPECT_EQ(writeFileAtomically(path("fifo"), "x", description), FileStatus::Fault);
    EXPECT_TRUE(fs::is_fifo(dir_ / "fifo"));
    EXPECT_EQ(writeFileAtomically(path("no/such/x.txt"), "x", description), FileStatus::BadName);
    EXPECT_EQ(writeFileAtomically(path("sub/"), "x", description), FileStatus::BadName);
    EXPECT_EQ(writeFileAtomically(u"C:\\x.txt", "x", description), FileStatus::BadName);
    EXPECT_EQ(appendToFile(path("fifo"), "x", description), FileStatus::Fault);
    EXPECT_EQ(appendToFile(path("sub"), "x", description), FileStatus::BadName);
    expectNoLeftovers();
}

TEST_F(FileIoTest, AppendsAndCreates) {
    Text description;
    EXPECT_EQ(appendToFile(path("new.txt"), "a", description), FileStatus::Ok);
    EXPECT_EQ(appendToFile(path("new.txt"), "bc", description), FileStatus::Ok);
    EXPECT_EQ(contents("new.txt"), "abc");
}

TEST_F(FileIoTest, FailedWritesLeaveTheOldFile) {
    put("old.txt", "old");
    // 20000 bytes against a 4096-byte limit make each write fail part-way.
    const std::string big(20000, 'x');
    Text description;
    {
        FileSizeLimit limit(4096);
        EXPECT_EQ(writeFileAtomically(path("old.txt"), big, description), FileStatus::Fault);
        EXPECT_FALSE(description.empty());
        // Failed appends must leave no partial bytes in the old file and no new file where none
        // was.
        EXPECT_EQ(appendToFile(path("old.txt"), big, description), FileStatus::Fault);
        EXPECT_EQ(appendToFile(path("fresh.txt"), big, description), FileStatus::Fault);
    }
    EXPECT_EQ(contents("old.txt"), "old");
    EXPECT_FALSE(fs::exists(dir_ / "fresh.txt"));
    expectNoLeftovers();
}

// The commands report a failed write as error 203 with the system's reason, and the file
// keeps its old content.
TEST_F(FileIoTest, SavingCommandsReportFailuresAndKeepTheOldFile) {
    put("old.txt", "l1\r\nl2");
    put("big.txt", std::string(20000, 'x'));
    TestDialogs dialogs;
    fs::path cwd = fs::current_path();
    {
        // The interpreter and the limit live in a block, so both are gone before the checks; the
        // current folder is saved before and restored after, since running the script may change
        // it.
        Interp in(Platform{&dialogs, nullptr, nullptr}, buildVocabulary());
        FileSizeLimit limit(4096);
        // big.txt is read first, and each of the four saving lines then writes at least its 20000
        // bytes, so each one must fail.
        in.run(u"X＝開け(「big.txt」)\r\n"
               u"Xを「old.txt」に保存\r\n"
               u"Xを「old.txt」に追加保存\r\n"
               u"Xを「old.txt」の1行目に追加保存\r\n"
               u"Xを「old.txt」にＥＵＣで保存\r\n",
               path("test.kex"), false);
    }
    fs::current_path(cwd);
    EXPECT_EQ(contents("old.txt"), "l1\r\nl2");
    expectNoLeftovers();
    int reports = 0;
    for (const auto& box : dialogs.boxes) {
        if (box.kind != TestDialogs::Kind::Error) continue;
        ++reports;
        EXPECT_NE(box.text.find(u"ファイルへ保存できません。"), Text::npos) << toUtf8(box.text);
        EXPECT_EQ(box.style & 0x70, kIconWarning);
    }
    // Each of the four failed saves gives exactly one error box.
    EXPECT_EQ(reports, 4);
}

} // namespace
} // namespace tavomi
