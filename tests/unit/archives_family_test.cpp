// 圧縮 and 解凍 on a fake backend: the requests (shown as their command lines), the formats
// that never reach a backend, and the protection setting.
#include "core/interp.h"
#include "fakes/test_dialogs.h"
#include "library/archives.h"
#include "library/families.h"
#include "platform/posix_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace tavomi {
namespace {

namespace fs = std::filesystem;

// Records requests only: compress and extract append the request's command text to trace and
// return a default ArchiveResult, and detect answers Unknown for every file.
struct FakeArchives : ArchiveBackend {
    std::vector<std::string> trace;
    ArchiveFormat detect(const std::string&) override { return ArchiveFormat::Unknown; }
    ArchiveResult compress(const CompressRequest& r) override {
        trace.push_back(compressCommandText(r));
        return ArchiveResult();
    }
    ArchiveResult extract(const ExtractRequest& r) override {
        trace.push_back(extractCommandText(r));
        return ArchiveResult();
    }
};

struct Session {
    TestDialogs dialogs;
    PosixClock clock;
    SleepingPump pump;
    FakeArchives fake;
    // interp is declared after the members it points to, so they are built before it and destroyed
    // after it.
    Interp interp{Platform{&dialogs, &pump, &clock}, buildVocabulary()};
    std::string dir;
    Session() {
        // The fake is installed before any program runs, so every request in a Session goes to it.
        interp.familyState<ArchiveState>().backend = &fake;
        const char* tmp = std::getenv("TMPDIR");
        dir = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/archfam_XXXXXX";
        EXPECT_NE(::mkdtemp(dir.data()), nullptr);
        fs::create_directories(dir + "/src");
        std::ofstream(dir + "/src/a.txt") << "a";
    }
    ~Session() { fs::remove_all(dir); }
    void program(const std::u16string& text) { interp.run(text, u"", true); }
    Text error() {
        Text v;
        bool found = false;
        // The error number is read through the language's own エラー番号 function.
        v = interp.callFunction(u"エラー番号", Text(), found);
        return v;
    }
};

TEST(ArchivesFamily, RequestsAsCommandLines) {
    Session s;
    Text src = fromUtf8(s.dir + "/src/");
    Text lzh = fromUtf8(s.dir + "/x.lzh");
    s.program(u"「a.txt」を「" + lzh + u"」に「" + src +
              u"」から圧縮\n"
              u"「a.txt」を「" +
              lzh + u"」に「" + src +
              u"」からLHA非表示で圧縮\n"
              u"「" +
              lzh + u"」を「" + fromUtf8(s.dir) + u"/out」にLHA非表示で解凍");
    // Three statements give three requests: a plain compress, one with LHA非表示, and the extract.
    ASSERT_EQ(s.fake.trace.size(), 3u);
    std::string base = s.dir + "/src/";
    EXPECT_EQ(s.fake.trace[0], "a -d1 \"" + s.dir + "/x.lzh\" \"" + base + "\" \"a.txt\"");
    // LHA非表示 gives "-n1" where the plain request had "-d1", followed by the same two spaces as in
    // the extract line.
    EXPECT_EQ(s.fake.trace[1], "a -n1  \"" + s.dir + "/x.lzh\" \"" + base + "\" \"a.txt\"");
    EXPECT_EQ(s.fake.trace[2], "x-n1  \"" + s.dir + "/x.lzh\" \"" + s.dir + "/out\"");
}

TEST(ArchivesFamily, RefusalsNeverReachTheBackend) {
    Session s;
    Text a = fromUtf8(s.dir + "/src/a.txt");
    s.program(u"「" + a + u"」を「" + fromUtf8(s.dir) + u"/x.rar」に圧縮");
    // rar and gca are refused with 205, and the option "-v" on a zip with 207.
    EXPECT_EQ(s.error(), u"205");
    s.program(u"「" + a + u"」を「" + fromUtf8(s.dir) + u"/x.gca」に圧縮");
    EXPECT_EQ(s.error(), u"205");
    s.program(u"「" + a + u"」を「" + fromUtf8(s.dir) + u"/x.zip」に「-v」で圧縮");
    EXPECT_EQ(s.error(), u"207");
    // Files are protected: refused with 99 before anything is written.
    s.interp.protectionFlags[1] = true;
    s.program(u"「" + a + u"」を「" + fromUtf8(s.dir) + u"/x.zip」に圧縮");
    EXPECT_EQ(s.error(), u"99");
    // The empty trace shows that all four refusals happen before compress is called.
    EXPECT_TRUE(s.fake.trace.empty());
}

} // namespace
} // namespace tavomi
