// File operations against the trash, the protection setting and the abort flag.
#include "core/interp.h"
#include "fakes/recording_trash.h"
#include "fakes/test_dialogs.h"
#include "library/families.h"
#include "library/fileops.h"
#include "platform/posix_clock.h"
#include "platform/trash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {
namespace {

namespace fs = std::filesystem;

// A fresh folder under TMPDIR for one test, removed afterwards.
struct Scratch {
    fs::path dir;
    // Removes any leftover folder of the same name first, so files from an earlier run cannot
    // change this test's folder listings.
    explicit Scratch(const std::string& name) {
        const char* tmp = std::getenv("TMPDIR");
        dir = fs::path(tmp && tmp[0] ? tmp : "/tmp") / ("fileops_" + name);
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    // Adds owner permissions back before removing the folder, and passes error codes so that
    // neither step throws from the destructor.
    ~Scratch() {
        std::error_code ec;
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(dir, ec);
    }
    std::string path(const std::string& rel) const { return (dir / rel).string(); }
    void write(const std::string& rel, const std::string& bytes) const {
        // Creates the parent folders, so nested paths such as "src/a.txt" can be written in one
        // call.
        fs::create_directories(fs::path(path(rel)).parent_path());
        std::ofstream(path(rel), std::ios::binary) << bytes;
    }
    std::string read(const std::string& rel) const {
        std::ifstream f(path(rel), std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        return s.str();
    }
};

// One interpreter wired to scripted dialogs, a real clock, a pump and a recording trash; the
// constructor puts the recording trash into the file-operations state, so trash deletes record
// paths instead of moving files.
struct Session {
    TestDialogs dialogs;
    PosixClock clock;
    SleepingPump pump;
    RecordingTrash trash;
    // Declared after dialogs, pump and clock, so those members are built before the Platform
    // pointers to them are used.
    Interp interp{Platform{&dialogs, &pump, &clock}, buildVocabulary()};
    Session() { interp.familyState<FileOpsState>().trash = &trash; }
    // Runs keeping the family state, so the recording trash stays in place.
    void program(const std::u16string& text) { interp.run(text, u"", true); }
    Text value(const Text& name) {
        Text v;
        interp.getVariable(name, Text(), v);
        return v;
    }
};

// Wraps a path in 「」, the quotes the program language uses for text, so that paths can be spliced
// into statements.
Text q(const std::string& path) {
    return u"「" + fromUtf8(path) + u"」";
}

TEST(FileOpsTrash, DeleteGoesToTheTrashAndImmediateDeleteDoesNot) {
    Scratch s("trash");
    s.write("a.txt", "a");
    s.write("b.txt", "b");
    Session r;
    // The plain delete goes through the trash, while the one with すぐ deletes at once; only the
    // first should reach the recording trash.
    r.program(q(s.path("a.txt")) + u"を削除\n" + q(s.path("b.txt")) + u"をすぐ削除");
    ASSERT_EQ(r.trash.moved.size(), 1u);
    EXPECT_EQ(r.trash.moved[0], s.path("a.txt"));
    // The recording trash removes nothing: the file is still there, the other is gone.
    EXPECT_TRUE(fs::exists(s.path("a.txt")));
    EXPECT_FALSE(fs::exists(s.path("b.txt")));
    EXPECT_EQ(r.interp.error.number, 0);
}

TEST(FileOpsTrash, WildcardsSendEveryMatchAndARefusalKeepsTheFile) {
    Scratch s("wild");
    s.write("x1.log", "1");
    s.write("x2.log", "2");
    s.write("keep.txt", "k");
    Session r;
    // The # pattern with an upper-case extension matches both logs but not keep.txt, and the
    // matches are expected in the order x1 then x2.
    r.program(q(s.path("x#.LOG")) + u"を削除");
    EXPECT_EQ(r.trash.moved, (std::vector<std::string>{s.path("x1.log"), s.path("x2.log")}));

    // With refuse set, the trash reports failure; the delete raises error 90 and the file keeps
    // its content.
    r.trash.refuse = true;
    r.program(q(s.path("keep.txt")) + u"を削除");
    EXPECT_EQ(r.interp.error.number, 90);
    EXPECT_EQ(s.read("keep.txt"), "k");
}

TEST(FreedesktopTrashTest, MakesItsFoldersAndKeepsTheOriginalPlace) {
    Scratch s("xdg");
    s.write("work/a b%.txt", "1");
    s.write("work/other/a b%.txt", "2");
    // Given only a data folder, the home trash is data/Trash, created on first use.
    FreedesktopTrash trash(s.path("data"));
    std::string why;
    ASSERT_TRUE(trash.moveToTrash(s.path("work/a b%.txt"), why)) << why;
    ASSERT_TRUE(trash.moveToTrash(s.path("work/other/a b%.txt"), why)) << why;
    EXPECT_EQ(trash.folder(), s.path("data/Trash"));
    EXPECT_EQ(s.read("data/Trash/files/a b%.txt"), "1");
    // A second item with the same name gets a ".2" suffix instead of replacing the first.
    EXPECT_EQ(s.read("data/Trash/files/a b%.txt.2"), "2");
    std::string info = s.read("data/Trash/info/a b%.txt.trashinfo");
    EXPECT_EQ(info.rfind("[Trash Info]\nPath=", 0), 0u) << info;
    // The Path line holds the original path percent-encoded: the space becomes %20 and the percent
    // sign becomes %25.
    EXPECT_NE(info.find("/work/a%20b%25.txt\n"), std::string::npos) << info;
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);
    // The trash folder is made with owner-only permissions.
    EXPECT_EQ(fs::status(s.path("data/Trash")).permissions() & fs::perms::all,
              fs::perms::owner_all);

    // A missing item leaves no stray info file behind.
    EXPECT_FALSE(trash.moveToTrash(s.path("work/none"), why));
    EXPECT_FALSE(why.empty());
    EXPECT_FALSE(fs::exists(s.path("data/Trash/info/none.trashinfo")));
}

TEST(FreedesktopTrashTest, RefusesTheFolderThatHoldsTheTrash) {
    Scratch s("holder");
    s.write("home/x.txt", "x");
    FreedesktopTrash trash(s.path("home/data"));
    std::string why;
    // The trash lives under home/data, so trashing home would move the trash into itself; the call
    // fails and home keeps its file.
    EXPECT_FALSE(trash.moveToTrash(s.path("home"), why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(s.read("home/x.txt"), "x");
}

// Every command that writes or removes files is refused, and changes nothing, under protection.
TEST(FileOpsProtection, RefusedCommandsWriteNothing) {
    Scratch s("protect");
    s.write("keep.txt", "old");
    const struct {
        const char* name;
        std::u16string statement;
    } cases[] = {
        {"save", u"「ok」を" + q(s.path("p.txt")) + u"に保存"},
        {"save over", u"「ok」を" + q(s.path("keep.txt")) + u"に保存"},
        {"append", u"「ok」を" + q(s.path("keep.txt")) + u"に追加保存"},
        {"delete", q(s.path("keep.txt")) + u"をすぐ削除"},
        {"copy", q(s.path("keep.txt")) + u"を" + q(s.path("c.txt")) + u"にコピー"},
        {"move", q(s.path("keep.txt")) + u"を" + q(s.path("m.txt")) + u"に移動"},
        {"attributes", q(s.path("keep.txt")) + u"を「読み取り専用」にファイル属性変更"},
        {"backup", q(s.path("")) + u"を" + q(s.path("bk")) + u"にバックアップ"},
        {"restore", u"「b2s=」を" + q(s.path("r.txt")) + u"に復元"},
        {"restore over", u"「b2s=」を" + q(s.path("keep.txt")) + u"に復元"},
        {"rename", q(s.path("keep.txt")) + u"を「n.txt」に変更"},
        {"trash", q(s.path("keep.txt")) + u"を削除"},
        {"move to the trash", q(s.path("keep.txt")) + u"を「ごみ箱」に移動"},
        {"make folder", u"フォルダ" + q(s.path("f")) + u"を作る"},
        {"remove folder", u"フォルダ" + q(s.path("")) + u"を削除"},
        {"shortcut", u"「/bin/ls」のショートカット" + q(s.path("l")) + u"を作る"},
        {"settings file",
         u"設定ファイルは、" + q(s.path("s.ini")) + u"\n「1」を設定ファイルの「s」の「k」に設定"},
        {"settings file entry",
         u"設定ファイルは、" + q(s.path("keep.txt")) + u"\n設定ファイルの「s」を削除"},
    };
    // A fresh Session for each case, so that flags, errors and trash records cannot carry over
    // from one case to the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session r;
        // With protection flag 1 set, every statement in the table must stop with error 99.
        r.interp.protectionFlags[1] = true;
        r.program(c.statement);
        EXPECT_EQ(r.interp.error.number, 99);
        EXPECT_TRUE(r.trash.moved.empty());
        // After each case, keep.txt keeps its content and its owner write bit, and the folder
        // holds keep.txt alone, so no file, folder, link or settings file was made.
        EXPECT_EQ(s.read("keep.txt"), "old");
        EXPECT_EQ(fs::status(s.path("keep.txt")).permissions() & fs::perms::owner_write,
                  fs::perms::owner_write);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(s.dir)) names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"keep.txt"});
    }
}

TEST(FileOpsProtection, AskingAndAnsweringNoWritesNothingYesWrites) {
    Scratch s("ask");
    {
        Session r;
        // Flag 4 turns protection into a question, and the queued answer decides: No gives error
        // 99 and no file, Yes saves normally.
        r.interp.protectionFlags[4] = true;
        r.dialogs.answers.push_back(kAnswerNo);
        r.program(u"「ok」を" + q(s.path("p.txt")) + u"に保存");
        EXPECT_EQ(r.interp.error.number, 99);
        EXPECT_FALSE(fs::exists(s.path("p.txt")));
    }
    {
        Session r;
        r.interp.protectionFlags[4] = true;
        r.dialogs.answers.push_back(kAnswerYes);
        r.program(u"「ok」を" + q(s.path("p.txt")) + u"に保存");
        EXPECT_EQ(r.interp.error.number, 0);
        EXPECT_EQ(s.read("p.txt"), "ok");
    }
}

TEST(FileOpsBackup, TheAbortFlagStopsTheLoopAndIsCleared) {
    Scratch s("abort");
    s.write("src/a.txt", "a");
    s.write("src/b.txt", "b");
    s.write("src/c.txt", "c");
    Session r;
    FileOpsState& state = r.interp.familyState<FileOpsState>();
    // Set before the run: the backup copies a.txt, stops before b.txt, and clears the flag so that
    // the next run is not cut short.
    state.abort = true;
    r.program(q(s.path("src")) + u"を" + q(s.path("dst")) + u"にバックアップ");
    EXPECT_FALSE(state.abort);
    EXPECT_TRUE(fs::exists(s.path("dst/a.txt")));
    EXPECT_FALSE(fs::exists(s.path("dst/b.txt")));
    // Without the flag the rest follows, and the copies keep the modification time.
    r.program(q(s.path("src")) + u"を" + q(s.path("dst")) + u"にバックアップ");
    EXPECT_EQ(s.read("dst/c.txt"), "c");
    // The copy keeps the source's modification time rather than the time of copying.
    EXPECT_EQ(fs::last_write_time(s.path("dst/c.txt")), fs::last_write_time(s.path("src/c.txt")));
}

TEST(FileOpsReplace, AnExistingTargetIsReplacedOnlyWhenTheAnswerIsYesOrWithSugu) {
    Scratch s("replace");
    const struct {
        const char* name;
        const char16_t* verb;
        int answer; // 0: no box expected
        const char* kept;
    } cases[] = {
        {"copy, no", u"にコピー", kAnswerNo, "old"},
        {"copy, yes", u"にコピー", kAnswerYes, "new"},
        {"move, no", u"に移動", kAnswerNo, "old"},
        {"move, yes", u"に移動", kAnswerYes, "new"},
        {"immediate copy", u"にすぐコピー", 0, "new"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s.write("from.txt", "new");
        s.write("to.txt", "old");
        Session r;
        // An answer is queued only when a box is expected; the immediate copy must ask nothing,
        // which the box count below checks.
        if (c.answer) r.dialogs.answers.push_back(c.answer);
        r.program(q(s.path("from.txt")) + u"を" + q(s.path("to.txt")) + c.verb);
        EXPECT_EQ(r.dialogs.boxes.size(), c.answer ? 1u : 0u);
        EXPECT_EQ(s.read("to.txt"), c.kept);
        EXPECT_EQ(r.interp.error.number, 0);
    }
}

// Links are never followed: a loop ends, and deleting a tree removes a link, not its target.
TEST(FileOpsLinks, WalksAndDeletionsStayOffLinkTargets) {
    Scratch s("links");
    s.write("tree/sub/f.txt", "f");
    s.write("outside/keep.txt", "k");
    // loop points from inside the tree back to the tree, so a walk that followed links would never
    // end; away points outside the tree.
    fs::create_directory_symlink(s.path("tree"), s.path("tree/sub/loop"));
    fs::create_directory_symlink(s.path("outside"), s.path("tree/away"));
    Session r;
    r.program(u"A＝全フォルダ一覧(" + q(s.path("tree")) + u")\nB＝全ファイル一覧(" +
              q(s.path("tree")) + u")\n" + q(s.path("tree")) + u"をすぐ削除");
    // Only sub/ is listed as a folder, because neither link is entered as one.
    EXPECT_EQ(r.value(u"A"), u"sub/");
    // A link is an entry of its folder, listed as a file and never entered.
    EXPECT_EQ(r.value(u"B"), u"away,sub/f.txt,sub/loop");
    // The whole tree is removed, links included, while the folder that away pointed to keeps its
    // file.
    EXPECT_FALSE(fs::exists(s.path("tree")));
    EXPECT_EQ(s.read("outside/keep.txt"), "k");
}

// A destination inside the source is refused however it is spelled: a link back to the
// source's own folder ("me -> .") once let a copy nest folders until the depth limit.
TEST(FileOpsLinks, ACopyIntoItselfThroughALinkIsRefused) {
    Scratch s("self");
    s.write("w/src/a.txt", "a");
    // me points at its own folder w, so w/me/src is w/src again; alias is a second name for w/src.
    fs::create_directory_symlink(".", s.path("w/me"));
    fs::create_directory_symlink(s.path("w/src"), s.path("w/alias"));
    const struct {
        const char* name;
        std::u16string statement;
    } cases[] = {
        {"copy through me", q(s.path("w/src")) + u"を" + q(s.path("w/me/src/inner")) + u"にコピー"},
        {"copy through an alias",
         q(s.path("w/src")) + u"を" + q(s.path("w/alias/inner")) + u"にすぐコピー"},
        {"relative", u"作業フォルダは、" + q(s.path("w")) + u"\n「src」を「me/me/src/x」にコピー"},
        {"move through me", q(s.path("w/src")) + u"を" + q(s.path("w/me/src/inner")) + u"に移動"},
        {"backup through me",
         q(s.path("w/src")) + u"を" + q(s.path("w/me/src/bk")) + u"にバックアップ"},
    };
    // The relative case sets the program's working folder, so the folder is saved here and
    // restored after each case.
    const fs::path cwd = fs::current_path(); // one case changes the working folder
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session r;
        r.program(c.statement);
        fs::current_path(cwd);
        // Every spelling of a destination inside the source gives error 211 and leaves src holding
        // only a.txt.
        EXPECT_EQ(r.interp.error.number, 211);
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(s.path("w/src")))
            names.push_back(e.path().filename());
        EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
    }
    // A copy beside the source, through the same link, still works.
    Session r;
    // w/me/copy resolves to w/copy, which is beside src and not inside it, so the copy goes ahead.
    r.program(q(s.path("w/src")) + u"を" + q(s.path("w/me/copy")) + u"にコピー");
    EXPECT_EQ(r.interp.error.number, 0);
    EXPECT_EQ(s.read("w/copy/a.txt"), "a");
}

// Volumes as a test sees them: everything under `top` is another file system.
struct FakeVolumes : Volumes {
    std::string top;
    // A path belongs to the fake volume when it equals top or starts with top and a slash, so a
    // sibling such as top + "x" still reports "/".
    std::string mountPointOf(const std::string& path) override {
        return path == top || path.rfind(top + "/", 0) == 0 ? top : std::string("/");
    }
};

// Items on another volume go to that volume's own trash, in the forms the trash layout names.
TEST(FreedesktopTrashTest, AnotherVolumeUsesItsOwnTrash) {
    // The uid is part of the names of per-user volume trash folders.
    const std::string uid = std::to_string(::getuid());
    enum Shared { None, Sticky, NotSticky, Link };
    const struct {
        const char* name;
        Shared shared;
        const char* trash; // under the volume
    } cases[] = {
        {"no .Trash", None, ".Trash-"},
        {"sticky .Trash", Sticky, ".Trash/"},
        {".Trash without the sticky bit", NotSticky, ".Trash-"},
        {".Trash as a link", Link, ".Trash-"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Scratch s("volume");
        s.write("vol/d/a b.txt", "1");
        s.write("elsewhere/x", "");
        FakeVolumes volumes;
        // canonical resolves any link in TMPDIR, so top is spelled as a resolved path.
        volumes.top = fs::canonical(s.path("vol")).string();
        // 01777 includes the sticky bit: only a real, sticky .Trash is used as the shared trash;
        // the other cases fall back to .Trash- plus the uid.
        if (c.shared == Sticky || c.shared == NotSticky) {
            fs::create_directory(s.path("vol/.Trash"));
            ::chmod(s.path("vol/.Trash").c_str(), c.shared == Sticky ? 01777 : 0777);
        } else if (c.shared == Link) {
            fs::create_directory(s.path("elsewhere/t"));
            ::chmod(s.path("elsewhere/t").c_str(), 01777);
            // A .Trash that is a link counts as no shared trash, even though its target is sticky.
            fs::create_directory_symlink(s.path("elsewhere/t"), s.path("vol/.Trash"));
        }
        FreedesktopTrash trash(s.path("data"), &volumes);
        std::string why;
        ASSERT_TRUE(trash.moveToTrash(s.path("vol/d/a b.txt"), why)) << why;
        // With uid 1000, for example, this is vol/.Trash-1000 in the fallback cases and
        // vol/.Trash/1000 with a sticky .Trash.
        std::string folder = "vol/" + std::string(c.trash) + uid;
        EXPECT_EQ(s.read(folder + "/files/a b.txt"), "1");
        // On a volume, Path is relative to the volume's top: d/a%20b.txt rather than an absolute
        // path.
        EXPECT_EQ(
            s.read(folder + "/info/a b.txt.trashinfo").rfind("[Trash Info]\nPath=d/a%20b.txt\n", 0),
            0u);
        EXPECT_EQ(fs::status(s.path(folder)).permissions() & fs::perms::all, fs::perms::owner_all);
        EXPECT_FALSE(fs::exists(s.path("vol/d/a b.txt")));
        EXPECT_FALSE(fs::exists(s.path("data/Trash")));
        // No uid folder appears in the link target, so the link was not followed.
        EXPECT_FALSE(fs::exists(s.path("elsewhere/t/" + uid)));
        // An item beside the volume still goes to the home trash.
        ASSERT_TRUE(trash.moveToTrash(s.path("elsewhere/x"), why)) << why;
        EXPECT_TRUE(fs::exists(s.path("data/Trash/files/x")));
    }
}

// A volume trash that another hand made into a link is never used: the item stays.
TEST(FreedesktopTrashTest, AVolumeTrashThatIsALinkIsRefused) {
    Scratch s("volume_link");
    s.write("vol/a.txt", "a");
    fs::create_directory(s.path("other"));
    // The per-user volume trash is a link to other: the move must fail, the item must stay, and
    // other must stay empty.
    fs::create_directory_symlink(s.path("other"),
                                 s.path("vol/.Trash-" + std::to_string(::getuid())));
    FakeVolumes volumes;
    volumes.top = fs::canonical(s.path("vol")).string();
    FreedesktopTrash trash(s.path("data"), &volumes);
    std::string why;
    EXPECT_FALSE(trash.moveToTrash(s.path("vol/a.txt"), why));
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(s.read("vol/a.txt"), "a");
    EXPECT_TRUE(fs::is_empty(s.path("other")));
}

// A real second file system, where the test may mount one (as root); skipped elsewhere.
TEST(FreedesktopTrashTest, ARealTmpfsDeletionKeepsTheItemInItsVolume) {
    Scratch s("tmpfs");
    fs::create_directories(s.path("mnt"));
    // Mounting needs root, so the test is skipped when not running as root or when the mount
    // fails.
    if (::geteuid() != 0 || ::mount("none", s.path("mnt").c_str(), "tmpfs", 0, "size=1m") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here";
    // Declared after Scratch, so it is destroyed first: the mount is detached before the folder is
    // removed, on every exit path including failed assertions.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{s.path("mnt")};
    s.write("mnt/sub/f.txt", "f");
    FreedesktopTrash trash(s.path("data"));
    std::string why;
    ASSERT_TRUE(trash.moveToTrash(s.path("mnt/sub/f.txt"), why)) << why;
    // With no .Trash on the new mount, the item goes to .Trash- plus the uid on that mount.
    EXPECT_EQ(s.read("mnt/.Trash-" + std::to_string(::getuid()) + "/files/f.txt"), "f");
    EXPECT_FALSE(fs::exists(s.path("mnt/sub/f.txt")));
    EXPECT_FALSE(fs::exists(s.path("data/Trash/files/f.txt")));
}

// Example: from /p/q/r/ to /p/s, the shared part is /p/ and two folders remain to climb, giving
// ../../s; bc and bd share a letter but are compared as whole names.
TEST(FileOpsPaths, RelativePathCutsBackToWholeFolders) {
    const struct {
        const char16_t *base, *path, *expected;
    } cases[] = {
        {u"C:\\a\\b\\", u"C:\\a\\c\\d.txt", u"..\\c\\d.txt"},
        {u"C:\\a\\bc\\", u"C:\\a\\bd\\x", u"..\\bd\\x"},
        {u"c:/A/", u"C:\\a\\x.txt", u"x.txt"},
        {u"/p/q/r/", u"/p/s", u"../../s"},
        {u"/x/", u"/y/z", u"../y/z"},
    };
    // The third case matches the drive and folder names without regard to letter case and accepts
    // either slash.
    for (const auto& c : cases)
        EXPECT_EQ(relativePath(c.base, c.path), Text(c.expected)) << toUtf8(c.base);
}

TEST(FileOpsShortcut, WrittenByRenameAndReadBack) {
    Scratch s("shortcut");
    s.write("LinkTmp.lnk", "user file");
    Text why;
    ASSERT_TRUE(writeShortcut(fromUtf8(s.path("go.lnk")), u"\"/usr/bin/tool\"", u"-x 1",
                              fromUtf8(s.dir.string()), Text(), why));
    EXPECT_EQ(readShortcutTarget(fromUtf8(s.path("go.lnk"))), u"/usr/bin/tool");
    // The user's own LinkTmp.lnk keeps its content, and afterwards the folder holds only it and
    // go.lnk, so writing leaves no temporary file behind.
    EXPECT_EQ(s.read("LinkTmp.lnk"), "user file");
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(s.dir)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"LinkTmp.lnk", "go.lnk"}));
    // A line break in a field cannot add keys of its own.
    ASSERT_TRUE(writeShortcut(fromUtf8(s.path("bad.lnk")), u"/bin/a\nX-Tavomi-Target=/evil", Text(),
                              Text(), Text(), why));
    // The newline in the target is read back as a space, so the second line did not become a key
    // of its own.
    EXPECT_EQ(readShortcutTarget(fromUtf8(s.path("bad.lnk"))), u"/bin/a X-Tavomi-Target=/evil");
}

} // namespace
} // namespace tavomi
