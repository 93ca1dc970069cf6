// The per-user settings store, the protection setting read from it, and the registry family's
// guards that only show with a prepared store or on the bytes of the files it writes.
#include "core/flow.h"
#include "core/interp.h"
#include "fakes/test_dialogs.h"
#include "library/families.h"
#include "library/registry.h"
#include "platform/posix_clock.h"
#include "platform/settings_store.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tavomi {
namespace {

namespace fs = std::filesystem;

// A folder of its own under TMPDIR, and XDG_CONFIG_HOME / XDG_DATA_HOME pointing into it, so
// test cases running side by side never share a store.
struct TempHome {
    // The made folder's path, which the destructor removes with everything in it.
    std::string dir;
    TempHome() {
        const char* tmp = std::getenv("TMPDIR");
        // TMPDIR is used when set and non-empty, otherwise /tmp; mkdtemp replaces the six X's.
        std::string pattern = std::string(tmp && tmp[0] ? tmp : "/tmp") + "/settings_XXXXXX";
        // mkdtemp creates the folder and rewrites pattern in place, which is why dir is copied
        // from pattern afterwards.
        char* made = ::mkdtemp(pattern.data());
        EXPECT_NE(made, nullptr);
        // The two setenv calls that follow change the whole process's environment, so both the
        // store and the bare-named settings files land under this folder.
        dir = pattern;
        ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    }
    // The path is put in single quotes for the shell.
    ~TempHome() { std::system(("rm -rf '" + dir + "'").c_str()); }
    // The store's folder under the config home; the tests here expect its files to be named after
    // the root, such as HKEY_CURRENT_USER.reg.
    std::string store() const { return dir + "/config/tavomi"; }
};

// Returns a file's whole contents as raw bytes; a file that cannot be opened gives an empty
// string.
std::string readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// A Number value, used as the simplest payload throughout.
SettingsValue number(uint32_t n) {
    SettingsValue v;
    v.type = SettingsValue::Number;
    v.number = n;
    return v;
}

// Every value type, and names holding awkward characters, are written by one store and read back
// by a fresh one, so they must survive the file's text form.
TEST(SettingsStore, EveryValueTypeSurvivesTheFile) {
    TempHome home;
    SettingsValue multi;
    multi.type = SettingsValue::MultiLine;
    // The lines include an empty one and one with a quote and a backslash, so both line splitting
    // and escaping are exercised.
    multi.lines = {u"one", u"", u"t\"h\\ree"};
    SettingsValue bytes;
    bytes.type = SettingsValue::Binary;
    // The explicit length keeps the leading zero byte, which the char-pointer constructor alone
    // would stop at.
    bytes.bytes = std::string("\x00\x01\xff", 3);
    SettingsValue emptyBytes;
    emptyBytes.type = SettingsValue::Binary;
    // The cases include a lone surrogate, an empty name (the key's default value) and a name
    // holding quotes, brackets, "=" and a newline.
    const std::pair<std::u16string, SettingsValue> cases[] = {
        {u"plain", SettingsValue::ofText(u"日本語 text")},
        {u"escapes", SettingsValue::ofText(u"q\"b\\s\r\nline\ttab\x01")},
        {u"astral and lone", SettingsValue::ofText(u"\U0001F600 \xD800 x")},
        {u"empty", SettingsValue::ofText(u"")},
        {u"expand", SettingsValue::ofText(u"%HOME%/x", SettingsValue::Expandable)},
        {u"multi", multi},
        {u"zero lines",
         [] {
             SettingsValue v;
             v.type = SettingsValue::MultiLine;
             return v;
         }()},
        {u"number", number(0xFFFFFFFFu)},
        {u"bytes", bytes},
        {u"no bytes", emptyBytes},
        {u"", SettingsValue::ofText(u"the default value")},
        {u"name \"with\" [odd] = chars\n", SettingsValue::ofText(u"v")},
    };
    {
        // The inner scope ends the writer before fresh opens the same folder.
        SettingsStore s(home.store());
        for (const auto& [name, v] : cases)
            ASSERT_TRUE(s.write(u"HKEY_CURRENT_USER", u"Software\\Odd%Key\\\x01", name, v));
    }
    SettingsStore fresh(home.store());
    for (const auto& [name, v] : cases) {
        auto got = fresh.read(u"HKEY_CURRENT_USER", u"Software\\Odd%Key\\\x01", name);
        ASSERT_TRUE(got.has_value()) << toUtf8(name);
        EXPECT_EQ(*got, v) << toUtf8(name);
    }
    struct stat st {};
    // The root's file must be readable by its owner only (0600) and the store folder private
    // (0700).
    ASSERT_EQ(::stat(fresh.fileOf(u"HKEY_CURRENT_USER").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(home.store().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(SettingsStore, NamesIgnoreCaseAndKeepTheirFirstSpelling) {
    TempHome home;
    SettingsStore s(home.store());
    // The second write spells the key and the name differently, yet it replaces value 1, as the
    // read on the next lines shows.
    ASSERT_TRUE(s.write(u"HKEY_CURRENT_USER", u"Software\\MyApp", u"Colour", number(1)));
    ASSERT_TRUE(s.write(u"HKEY_CURRENT_USER", u"SOFTWARE\\myapp", u"COLOUR", number(2)));
    // Fullwidth letters fold case among themselves but stay a key of their own, apart from the
    // ASCII MyApp.
    ASSERT_TRUE(s.write(u"HKEY_CURRENT_USER", u"software\\ＭｙＡｐｐ", u"x", number(3)));
    // Case folding reaches beyond ASCII: Ärger is later read back as ärger.
    ASSERT_TRUE(s.write(u"HKEY_CURRENT_USER", u"Software\\Ärger", u"y", number(4)));
    EXPECT_EQ(s.read(u"HKEY_CURRENT_USER", u"software\\MYAPP", u"colour")->number, 2u);
    EXPECT_EQ(s.read(u"HKEY_CURRENT_USER", u"Software\\ｍｙａｐｐ", u"X")->number, 3u);
    EXPECT_EQ(s.read(u"HKEY_CURRENT_USER", u"Software\\ärger", u"Y")->number, 4u);
    EXPECT_FALSE(s.read(u"HKEY_CURRENT_USER", u"Software\\MyApp", u"missing"));
    auto keys = s.subkeys(u"HKEY_CURRENT_USER", u"software");
    ASSERT_TRUE(keys);
    // Three subkeys, not four: both ASCII spellings share one key and keep the first spelling,
    // MyApp.
    EXPECT_EQ(*keys, (std::vector<std::u16string>{u"MyApp", u"Ärger", u"ＭｙＡｐｐ"}));
    EXPECT_EQ(*s.valueNames(u"HKEY_CURRENT_USER", u"SOFTWARE\\MYAPP"),
              (std::vector<std::u16string>{u"Colour"}));
    // A missing key gives no list at all, which differs from an empty one.
    EXPECT_FALSE(s.subkeys(u"HKEY_CURRENT_USER", u"Software\\Nope"));
    // An unknown root is refused rather than given a file.
    EXPECT_FALSE(s.write(u"HKEY_NOWHERE", u"a", u"b", number(1)));
    // Root names are matched without regard to case and given back upper-cased.
    EXPECT_EQ(SettingsStore::canonicalRoot(u"hkey_local_machine"), u"HKEY_LOCAL_MACHINE");
}

TEST(SettingsStore, KeysAreRemovedWholeOnlyWhenAskedTo) {
    TempHome home;
    SettingsStore s(home.store());
    ASSERT_TRUE(s.write(u"HKEY_CURRENT_USER", u"A\\B\\C", u"v", number(1)));
    // Without the recursive flag, a key that still has subkeys is not removed.
    EXPECT_FALSE(s.removeKey(u"HKEY_CURRENT_USER", u"A\\B", false));
    EXPECT_TRUE(s.keyExists(u"HKEY_CURRENT_USER", u"A\\B\\C"));
    // The recursive removal matches the path regardless of case and takes C with it, but leaves
    // the parent A.
    EXPECT_TRUE(s.removeKey(u"HKEY_CURRENT_USER", u"a\\b", true));
    EXPECT_FALSE(s.keyExists(u"HKEY_CURRENT_USER", u"A\\B"));
    EXPECT_TRUE(s.keyExists(u"HKEY_CURRENT_USER", u"A"));
    // An empty path would name the root itself, and removing it is refused even when recursive.
    EXPECT_FALSE(s.removeKey(u"HKEY_CURRENT_USER", u"", true));
    EXPECT_FALSE(s.removeValue(u"HKEY_CURRENT_USER", u"A", u"none"));
}

TEST(SettingsStore, AnotherInstanceSeesChangesAndLinesItCannotReadStay) {
    TempHome home;
    // Two instances on one folder; each read by b comes after a write by a.
    SettingsStore a(home.store()), b(home.store());
    ASSERT_TRUE(a.write(u"HKEY_CURRENT_USER", u"K", u"n", number(1)));
    EXPECT_EQ(b.read(u"HKEY_CURRENT_USER", u"K", u"n")->number, 1u);
    ASSERT_TRUE(a.write(u"HKEY_CURRENT_USER", u"K", u"n", number(2)));
    EXPECT_EQ(b.read(u"HKEY_CURRENT_USER", u"K", u"n")->number, 2u);
    // b's write starts from a's latest file, so a's value is kept.
    ASSERT_TRUE(a.write(u"HKEY_CURRENT_USER", u"K", u"fromA", number(3)));
    ASSERT_TRUE(b.write(u"HKEY_CURRENT_USER", u"K", u"fromB", number(4)));
    EXPECT_EQ(a.read(u"HKEY_CURRENT_USER", u"K", u"fromA")->number, 3u);
    EXPECT_EQ(a.read(u"HKEY_CURRENT_USER", u"K", u"fromB")->number, 4u);

    // A hand-edited line that does not parse is written back untouched.
    std::string file = a.fileOf(u"HKEY_CURRENT_USER");
    // Appends a second header for K and a line with an unclosed quote, as a hand edit might.
    std::ofstream(file, std::ios::app) << "[K]\n\"broken=oops\n";
    ASSERT_TRUE(b.write(u"HKEY_CURRENT_USER", u"K", u"later", number(5)));
    // The unparsable line is still in the file after b saves.
    EXPECT_NE(readBytes(file).find("\"broken=oops\n"), std::string::npos);
    // The value from b is still readable by a after the appended lines.
    EXPECT_EQ(a.read(u"HKEY_CURRENT_USER", u"K", u"later")->number, 5u);
}

// Line ends with more than one CR: the file reads the same after every save, kept lines too.
TEST(SettingsStore, ExtraCarriageReturnsDoNotChangeTheFileAtEverySave) {
    TempHome home;
    {
        SettingsStore a(home.store());
        ASSERT_TRUE(a.write(u"HKEY_CURRENT_USER", u"K", u"n", number(1)));
        // Lines ending in two or three CRs before the LF, on a header, a broken line and a value
        // line.
        std::ofstream(a.fileOf(u"HKEY_CURRENT_USER"), std::ios::app)
            << "[K]\r\r\nbroken line\r\r\r\n\"v\"=\"x\"\r\r\n";
    }
    std::string saved;
    // Three rounds, each with a new store; from the second round on, the saved bytes must not
    // change.
    for (int round = 0; round < 3; ++round) {
        SettingsStore s(home.store());
        EXPECT_EQ(s.read(u"HKEY_CURRENT_USER", u"K", u"v"), SettingsValue::ofText(u"x"));
        ASSERT_TRUE(s.write(u"HKEY_CURRENT_USER", u"K", u"n", number(1)));
        std::string now = readBytes(s.fileOf(u"HKEY_CURRENT_USER"));
        // The kept line has lost its extra CRs and ends in a single LF.
        EXPECT_NE(now.find("\nbroken line\n"), std::string::npos);
        if (round > 0) {
            EXPECT_EQ(now, saved);
        }
        saved = now;
    }
}

// Four processes each write 25 differently named values into one key at once. Finding all 100
// names means no writer saved over another's changes from a stale copy of the file.
TEST(SettingsStore, ConcurrentWritersLoseNothing) {
    TempHome home;
    constexpr int kWriters = 4, kEach = 25;
    std::vector<pid_t> children;
    for (int w = 0; w < kWriters; ++w) {
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        // The child writes, then leaves through _exit, so it never returns into the test
        // framework's own code.
        if (pid == 0) {
            SettingsStore s(home.store());
            bool ok = true;
            // ok comes after the write, so a failed write does not stop the later ones from being
            // tried.
            for (int i = 0; i < kEach; ++i)
                ok = s.write(u"HKEY_CURRENT_USER", u"Race",
                             fromUtf8("w" + std::to_string(w) + "_" + std::to_string(i)),
                             number(static_cast<uint32_t>(i))) &&
                     ok;
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // A child that exits with 1 reported a failed write.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    SettingsStore s(home.store());
    auto names = s.valueNames(u"HKEY_CURRENT_USER", u"Race");
    ASSERT_TRUE(names);
    EXPECT_EQ(names->size(), static_cast<size_t>(kWriters * kEach));
}

// Keys nest at most kMaxKeyDepth deep. A file holding a far deeper header (as a program could
// once write) loads, keeps that header as text, and is freed and saved without recursion.
TEST(SettingsStore, DeepKeysAreBoundedAndADeepFileStillLoads) {
    TempHome home;
    std::u16string key = u"Top";
    // "Top" plus kMaxKeyDepth − 1 levels of "\k" reaches exactly the deepest key allowed.
    for (size_t i = 1; i < SettingsStore::kMaxKeyDepth; ++i) key += u"\\k";
    {
        SettingsStore s(home.store());
        ASSERT_TRUE(s.write(u"HKEY_CURRENT_USER", key, u"v", number(1)));
        // One level more is refused, and the key is not created part-way.
        EXPECT_FALSE(s.write(u"HKEY_CURRENT_USER", key + u"\\k", u"v", number(2)));
        EXPECT_FALSE(s.keyExists(u"HKEY_CURRENT_USER", key + u"\\k"));
    }
    EXPECT_EQ(SettingsStore(home.store()).read(u"HKEY_CURRENT_USER", key, u"v")->number, 1u);

    // A header 200000 levels deep, far past the limit.
    std::string deep = "[Deep";
    for (int i = 0; i < 200000; ++i) deep += "\\k";
    std::string file = home.store() + "/HKEY_CURRENT_USER.reg";
    {
        std::ofstream f(file, std::ios::binary);
        // A header line, the deep key with one value, and a normal key after it.
        f << "Tavomi settings 1\n" << deep << "]\n\"x\"=dword:00000007\n[Plain]\n\"y\"=\"ok\"\n";
    }
    {
        SettingsStore s(home.store());
        EXPECT_EQ(s.read(u"HKEY_CURRENT_USER", u"Plain", u"y")->text, u"ok");
        // The deep key is not loaded as a key, yet the key after it still is.
        EXPECT_FALSE(s.keyExists(u"HKEY_CURRENT_USER", u"Deep"));
        ASSERT_TRUE(s.write(u"HKEY_CURRENT_USER", u"Plain", u"z", number(3)));
    }
    std::string text = readBytes(file);
    // After a save, the deep header and its value line are written back byte for byte.
    EXPECT_NE(text.find(deep + "]\n\"x\"=dword:00000007\n"), std::string::npos);
    SettingsStore again(home.store());
    EXPECT_EQ(again.read(u"HKEY_CURRENT_USER", u"Plain", u"z")->number, 3u);
    EXPECT_FALSE(again.keyExists(u"HKEY_CURRENT_USER", u"Deep"));
}

// Anything but a regular file in the store's place reads as no file, at once: a FIFO used to
// block every run at its first read. A write puts a real file in its place.
TEST(SettingsStore, AFifoInTheFilesPlaceIsNotRead) {
    TempHome home;
    // The folders are made by hand, so that the FIFO can sit where the root's file goes.
    ASSERT_EQ(::mkdir((home.dir + "/config").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(home.store().c_str(), 0700), 0);
    std::string file = home.store() + "/HKEY_CURRENT_USER.reg";
    ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    // Only the child touches the FIFO, so a block there cannot hang the test process itself.
    if (pid == 0) {
        ::alarm(10); // a read that blocks ends the child with SIGALRM
        SettingsStore s(home.store());
        // The reads find nothing, and the write then puts a regular file in the FIFO's place; the
        // chain stops at the first step that fails.
        bool ok = !s.read(u"HKEY_CURRENT_USER", u"K", u"v") &&
                  !s.keyExists(u"HKEY_CURRENT_USER", u"K") &&
                  s.write(u"HKEY_CURRENT_USER", u"K", u"v", number(5)) &&
                  s.read(u"HKEY_CURRENT_USER", u"K", u"v")->number == 5u;
        ::_exit(ok ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    // A SIGALRM ending shows up as a non-exit status, which is printed.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// ---- Programs against a store prepared by the test

void testDelete(Interp& in, Statement& st) {
    if (!deleteSettingsForm(in, st)) in.raiseError(201, kIconError, st.object);
}
// Binds the word 削除 to testDelete.
constexpr CommandBinding kTestDelete[] = {{u"削除", testDelete, nullptr, 0}};

std::shared_ptr<const Vocabulary> registryVocabulary() {
    VocabularyBuilder b;
    bindControlFlowFamily(b);
    bindEverydayFamily(b);
    bindFilesFamily(b);
    bindRegistryFamily(b);
    b.bind(kTestDelete);
    return b.build();
}

struct Session {
    TestDialogs dialogs;
    PosixClock clock;
    SleepingPump pump;
    // interp is declared after the dialogs, pump and clock, so those exist before the interpreter
    // takes their addresses.
    Interp interp{Platform{&dialogs, &pump, &clock}, registryVocabulary()};
    // Each run calls loadProtection first, so the protection setting is read anew at every run.
    Session() { interp.beforeRun = loadProtection; }
    void program(const std::u16string& text) { interp.run(text, u"", false); }
    // Texts of the dialog boxes of one kind, in the order they were shown.
    std::vector<std::u16string> shown(TestDialogs::Kind kind) const {
        std::vector<std::u16string> out;
        for (const auto& b : dialogs.boxes)
            if (b.kind == kind) out.push_back(b.text);
        return out;
    }
};

void setProtection(const TempHome& home, const std::u16string& value) {
    SettingsStore s(home.store());
    // Writes the setting the way a prepared store would hold it.
    ASSERT_TRUE(s.setProgramSetting(u"Tavomi", u"Secure", u"Key", value));
}

TEST(Protection, TheSettingIsReadAndCheckedAtEveryRun) {
    struct Case {
        const char16_t* value; // nullptr: no setting at all
        bool broken;
        bool flags[5];
    };
    // The first digit must equal the sum of the others mod 10. For example, in "9388", 3+8+8 = 19
    // and 19 % 10 = 9, so it passes; "5100" fails because 1+0+0 gives 1, not 5.
    const Case cases[] = {
        {nullptr, false, {}},
        {u"", false, {}},
        {u"1100", false, {true, true, false, false, false}}, // 1 = (1+0+0) % 10
        {u"4040", false, {true, false, false, false, true}},
        {u"5100", true, {true, true, false, false, false}}, // broken, but the flags hold
        {u"0", false, {}},
        {u"7", true, {}},
        {u"3x3", true, {}},
        {u"9388", false, {false, false, false, true, false}}, // 8 >= 5 is no category
    };
    for (const Case& c : cases) {
        // Each case gets its own folder and session, so no setting carries over.
        TempHome home;
        if (c.value) setProtection(home, c.value);
        Session r;
        r.program(u"「走った」を表示");
        auto errors = r.shown(TestDialogs::Kind::Error);
        std::string label = c.value ? toUtf8(c.value) : "(none)";
        EXPECT_EQ(!errors.empty(), c.broken) << label;
        if (c.broken && !errors.empty()) {
            EXPECT_NE(errors[0].find(u"保護機能の設定が壊れています。"), std::u16string::npos);
        }
        // The program's message appears even when the setting is broken, so a broken setting does
        // not stop the run.
        EXPECT_EQ(r.shown(TestDialogs::Kind::Message), std::vector<std::u16string>{u"走った"})
            << label;
        for (int f = 0; f < 5; ++f) EXPECT_EQ(r.interp.protectionFlags[f], c.flags[f]) << label;
    }
}

TEST(Protection, RefusedOrDeclinedWritesChangeNothing) {
    // One write to the registry, then one to a settings file.
    const char16_t* write = u"「1」をレジストリの「HKEY_CURRENT_USER\\Software\\P\\V」に設定\n"
                            u"「1」を設定ファイルの「s」の「k」に設定";
    struct Case {
        const char16_t* setting;
        std::vector<int> answers; // to the questions and error reports, in order
        bool registryWritten, fileWritten;
    };
    // The answers are taken in order: with "8440", "No" declines a write and "Ok" acknowledges the
    // error that follows, for each of the two writes.
    const Case cases[] = {
        {u"0000", {}, false, true}, // the registry is protected
        {u"2110", {}, true, false}, // files are protected
        {u"8440", {kAnswerNo, kAnswerOk, kAnswerNo, kAnswerOk}, false, false},
        {u"8440", {kAnswerYes, kAnswerYes}, true, true},
        {u"", {}, true, true},
    };
    for (const Case& c : cases) {
        TempHome home;
        setProtection(home, c.setting);
        Session r;
        // Queues the answers as the int alternative of the dialogs' answer type.
        for (int a : c.answers) r.dialogs.answers.emplace_back(std::in_place_type<int>, a);
        // The bare-named settings file lands under the data folder, at data/tavomi/p.ini.
        r.program(Text(u"設定ファイルは、「p.ini」\n") + write);
        SettingsStore s(home.store());
        EXPECT_EQ(s.read(u"HKEY_CURRENT_USER", u"Software\\P", u"V").has_value(), c.registryWritten)
            << toUtf8(c.setting);
        EXPECT_EQ(::access((home.dir + "/data/tavomi/p.ini").c_str(), F_OK) == 0, c.fileWritten)
            << toUtf8(c.setting);
        bool refused = !c.registryWritten || !c.fileWritten;
        // Error 99 is left as the last error exactly when some write was refused or declined.
        EXPECT_EQ(r.interp.error.number == 99, refused) << toUtf8(c.setting);
    }
}

TEST(Protection, ProgramsCannotRewriteTheSetting) {
    TempHome home;
    setProtection(home, u"2110");
    Session r;
    const std::u16string key = u"HKEY_CURRENT_USER\\Software\\Tavomi Program Settings";
    // The path spells Tavomi and Secure in other cases; the write still fails with 26 and both
    // deletions with 30.
    r.program(u"「0」をレジストリの「" + key +
              u"\\tavomi\\SECURE\\Key」に設定\n"
              u"A＝エラー番号\n"
              u"レジストリの「" +
              key +
              u"\\Tavomi\\Secure」を完全に削除\n"
              u"B＝エラー番号\n"
              u"レジストリの「" +
              key +
              u"」を完全に削除\n"
              u"C＝エラー番号\n"
              u"「［A］,［B］,［C］」を表示");
    EXPECT_EQ(r.shown(TestDialogs::Kind::Message), std::vector<std::u16string>{u"26,30,30"});
    SettingsStore s(home.store());
    // After the run, the setting still holds its first value.
    EXPECT_EQ(s.programSetting(u"Tavomi", u"Secure", u"Key"), u"2110");
}

// ---- The store's folder against the file commands

// Names, modes and contents of everything in the folder.
std::string snapshot(const std::string& folder) {
    // Lists every entry, "." and ".." included, sorted by name; lstat gives a link's own mode
    // instead of its target's, and regular files add their bytes.
    std::string out;
    std::vector<std::string> names;
    if (DIR* d = ::opendir(folder.c_str())) {
        while (dirent* e = ::readdir(d)) names.push_back(e->d_name);
        ::closedir(d);
    }
    std::sort(names.begin(), names.end());
    for (const auto& n : names) {
        struct stat st {};
        ::lstat((folder + "/" + n).c_str(), &st);
        out += n + " " + std::to_string(st.st_mode) + "\n";
        if (S_ISREG(st.st_mode)) out += readBytes(folder + "/" + n) + "\n";
    }
    return out;
}

struct FullSession {
    TestDialogs dialogs;
    PosixClock clock;
    SleepingPump pump;
    // Unlike Session, this one has the whole vocabulary, so every file command is available.
    Interp interp{Platform{&dialogs, &pump, &clock}, buildVocabulary()};
    FullSession() { interp.beforeRun = loadProtection; }
    void program(const std::u16string& text) { interp.run(text, u"", false); }
};

// With only the registry protected, no file command may replace, remove or move the store
// (which would lift the protection for the next run), under any spelling of its path.
TEST(StoreFolder, FileCommandsCannotReachIt) {
    // Wraps a path in 「」 as a text literal of the program.
    auto q = [](const std::string& p) { return u"「" + fromUtf8(p) + u"」"; };
    struct Case {
        const char* name;
        std::function<std::u16string(const std::string& d)> program; // d: the home folder
    };
    // The store's file, relative to the home folder.
    const std::string reg = "/config/tavomi/HKEY_CURRENT_USER.reg";
    const Case cases[] = {
        {"save", [&](auto& d) { return u"「x」を" + q(d + reg) + u"に保存"; }},
        {"save through ..",
         [&](auto& d) {
             // inlink points at the store folder, so resolving inlink/.. gives config and the path
             // reaches the store file, while a purely textual reading would point beside it.
             return u"「x」を" + q(d + "/inlink/../tavomi/HKEY_CURRENT_USER.reg") + u"に保存";
         }},
        {"save through a folder link",
         [&](auto& d) {
             return u"「x」を" + q(d + "/storelink/HKEY_CURRENT_USER.reg") + u"に保存";
         }},
        {"save through a file link",
         [&](auto& d) { return u"「x」を" + q(d + "/filelink") + u"に保存"; }},
        {"append to a hard link",
         [&](auto& d) { return u"「x」を" + q(d + "/hard") + u"に追加保存"; }},
        {"restore", [&](auto& d) { return u"「eA==」を" + q(d + reg) + u"に復元"; }},
        {"delete now", [&](auto& d) { return q(d + reg) + u"をすぐ削除"; }},
        {"delete the folder now", [&](auto& d) { return q(d + "/config/tavomi") + u"をすぐ削除"; }},
        {"delete its parent now", [&](auto& d) { return q(d + "/config") + u"をすぐ削除"; }},
        {"delete by wildcard", [&](auto& d) { return q(d + "/config/*") + u"をすぐ削除"; }},
        {"trash its parent", [&](auto& d) { return q(d + "/config") + u"を削除"; }},
        {"trash the file",
         [&](auto& d) {
             return q(d + "/storelink/HKEY_CURRENT_USER.reg") + u"を「ごみ箱」に移動";
         }},
        {"move away",
         [&](auto& d) { return q(d + reg) + u"を" + q(d + "/w/x.reg") + u"にすぐ移動"; }},
        {"move the parent",
         [&](auto& d) { return q(d + "/config") + u"を" + q(d + "/w/c") + u"に移動"; }},
        {"move into",
         [&](auto& d) {
             return q(d + "/w/HKEY_CURRENT_USER.reg") + u"を" + q(d + "/config/tavomi/") +
                    u"にすぐ移動";
         }},
        {"copy into",
         [&](auto& d) {
             return q(d + "/w/HKEY_CURRENT_USER.reg") + u"を" + q(d + "/storelink") +
                    u"にすぐコピー";
         }},
        {"rename", [&](auto& d) { return q(d + reg) + u"を「x.reg」に変更"; }},
        {"rename the parent", [&](auto& d) { return q(d + "/config") + u"を「c」に変更"; }},
        {"remove the folder",
         [&](auto& d) { return u"フォルダ" + q(d + "/config/tavomi") + u"を削除"; }},
        {"make a folder inside",
         [&](auto& d) { return u"フォルダ" + q(d + "/storelink/sub") + u"を作る"; }},
        {"shortcut inside",
         [&](auto& d) {
             return u"「/bin/ls」のショートカット" + q(d + "/config/tavomi/s") + u"を作る";
         }},
        {"attributes",
         [&](auto& d) {
             return q(d + "/config/tavomi") + u"を「読み取り専用」にファイル属性変更";
         }},
        {"backup into",
         [&](auto& d) {
             // The "." in the target path must not hide that it is the store folder.
             return q(d + "/w") + u"を" + q(d + "/config/./tavomi") + u"にバックアップ";
         }},
        {"settings file",
         [&](auto& d) {
             return u"設定ファイルは、" + q(d + reg) + u"\n「1」を設定ファイルの「s」の「k」に設定";
         }},
        {"settings file entry",
         [&](auto& d) {
             // Settings-file commands reach the store through a file link as well.
             return u"設定ファイルは、" + q(d + "/filelink") +
                    u"\n設定ファイルの「Software\\Tavomi Program Settings\\Tavomi\\Secure」を削除";
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempHome home;
        const std::string& d = home.dir;
        setProtection(home, u"0000"); // the registry only
        ASSERT_EQ(::mkdir((d + "/w").c_str(), 0700), 0);
        std::ofstream(d + "/w/HKEY_CURRENT_USER.reg") << "Tavomi settings 1\n";
        ASSERT_EQ(::symlink(home.store().c_str(), (d + "/storelink").c_str()), 0);
        ASSERT_EQ(::symlink(home.store().c_str(), (d + "/inlink").c_str()), 0);
        ASSERT_EQ(::symlink((d + reg).c_str(), (d + "/filelink").c_str()), 0);
        ASSERT_EQ(::link((d + reg).c_str(), (d + "/hard").c_str()), 0);
        const std::string before = snapshot(home.store());
        FullSession r;
        r.program(c.program(d));
        // Every case must end in the refusal error 99.
        EXPECT_EQ(r.interp.error.number, 99);
        EXPECT_EQ(snapshot(home.store()), before);
        // A new run must still find the registry protected, which would not hold if the file had
        // been replaced, removed or moved.
        FullSession next;
        next.program(u"");
        EXPECT_TRUE(next.interp.protectionFlags[0]);
    }
    // The same commands on the links themselves, and beside the store, are not refused.
    TempHome home;
    const std::string& d = home.dir;
    setProtection(home, u"0000");
    ASSERT_EQ(::symlink((d + reg).c_str(), (d + "/filelink").c_str()), 0);
    const std::string before = snapshot(home.store());
    FullSession r;
    // Deleting the link removes the link alone; saving writes in config, next to the store, not
    // inside it.
    r.program(q(d + "/filelink") + u"をすぐ削除\nA＝エラー番号\n「x」を" +
              q(d + "/config/other.txt") + u"に保存\nB＝エラー番号\n「［A］,［B］」を表示");
    // Only the program's own message box appears, with no error reports.
    EXPECT_EQ(r.dialogs.boxes.size(), 1u);
    // The check guards the index, so an empty list fails without reading past it.
    EXPECT_EQ(r.dialogs.boxes.empty() ? u"" : r.dialogs.boxes[0].text, u"0,0");
    EXPECT_EQ(snapshot(home.store()), before);
    EXPECT_FALSE(fs::exists(d + "/filelink"));
    EXPECT_EQ(readBytes(d + "/config/other.txt"), "x");
}

TEST(SettingsFiles, ABareNameIsWrittenInTheDataFolderInTheCodePage) {
    TempHome home;
    Session r;
    r.program(u"設定ファイルは、「a.ini」\n「日本」を設定ファイルの「sec」の「key」に設定");
    // Any box, an error report above all, fails the test and prints its text.
    for (const auto& b : r.dialogs.boxes) ADD_FAILURE() << toUtf8(b.text);
    // Compared byte for byte, so both the CRLF line ends and the encoding of the value are fixed
    // here.
    EXPECT_EQ(readBytes(home.dir + "/data/tavomi/a.ini"),
              "\x5B\x73\x65\x63\x5D\x0D\x0A\x6B\x65\x79\x3D\x93\xFA\x96\x7B\x0D\x0A");
}

TEST(RegistryFamily, BindsOnlySpellingsTheVocabularyHas) {
    VocabularyBuilder b;
    bindRegistryFamily(b);
    // Every spelling the registry family binds must be known to the vocabulary.
    EXPECT_TRUE(b.unknownKeys().empty());
}

TEST(Associations, AnIdentifierThatPointsElsewhereIsNotFollowed) {
    TempHome home;
    SettingsStore s(home.store());
    ASSERT_TRUE(s.write(u"HKEY_CLASSES_ROOT", u".kex", u"", SettingsValue::ofText(u"KexFile")));
    // The identifier given for .bad names another extension instead of a file type.
    ASSERT_TRUE(s.write(u"HKEY_CLASSES_ROOT", u".bad", u"", SettingsValue::ofText(u".kex")));
    Session r;
    r.program(u"「bad」を「x」に「悪い」として関連付け\nA＝エラー番号\n"
              u"「bad」の関連付けを削除\n「［A］」を表示");
    // The association on bad fails with 26, while its removal goes through without an error.
    EXPECT_EQ(r.shown(TestDialogs::Kind::Message), std::vector<std::u16string>{u"26"});
    // .kex and its identifier are untouched by either command.
    EXPECT_EQ(s.read(u"HKEY_CLASSES_ROOT", u".kex", u"")->text, u"KexFile");
    EXPECT_FALSE(s.keyExists(u"HKEY_CLASSES_ROOT", u".bad"));
    EXPECT_TRUE(s.keyExists(u"HKEY_CLASSES_ROOT", u".kex"));
}

TEST(Associations, ASharedIdentifierStaysWhileAnotherExtensionNamesIt) {
    TempHome home;
    Session r;
    r.program(u"「txt」を「ed %1」に「文書」として関連付け\n"
              u"「log」を「ed %1」に「記録」として関連付け\n");
    SettingsStore s(home.store());
    // The identifier made for txt is the extension upper-cased plus "File".
    EXPECT_EQ(s.read(u"HKEY_CLASSES_ROOT", u".txt", u"")->text, u"TXTFile");
    // .text names the same identifier in lower case, which still counts as the same name.
    ASSERT_TRUE(s.write(u"HKEY_CLASSES_ROOT", u".text", u"", SettingsValue::ofText(u"txtfile")));
    // Removing txt deletes its extension key, but TXTFile stays while .text still names it.
    r.program(u"「txt」の関連付けを削除");
    EXPECT_FALSE(s.keyExists(u"HKEY_CLASSES_ROOT", u".txt"));
    EXPECT_TRUE(s.keyExists(u"HKEY_CLASSES_ROOT", u"TXTFile\\shell\\open\\command"));
    // The leading dot is accepted, and with no extension left naming it, TXTFile goes.
    r.program(u"「.text」の関連付けを削除");
    EXPECT_FALSE(s.keyExists(u"HKEY_CLASSES_ROOT", u"TXTFile"));
    // log's identifier is untouched.
    EXPECT_TRUE(s.keyExists(u"HKEY_CLASSES_ROOT", u"LOGFile\\DefaultIcon"));
    EXPECT_TRUE(r.shown(TestDialogs::Kind::Error).empty());
}

// 削除 belongs to the file-operation family, which hands these forms over; here a stand-in
// command does the same.
TEST(DeleteForms, RegistryKeysAndSettingsFileEntries) {
    TempHome home;
    Session r;
    r.program(u"「1」をレジストリの「HKEY_CURRENT_USER\\Software\\Del\\Sub\\Leaf\\v」に設定\n"
              u"レジストリの「HKEY_CURRENT_USER\\Software\\Del\\Sub」を削除\n"
              u"A＝エラー番号\n"
              u"レジストリの「HKEY_CURRENT_USER\\Software」を完全に削除\n"
              u"B＝エラー番号\n"
              u"レジストリの「HKEY_CURRENT_USER\\Software\\Del\\Nope」を削除\n"
              u"C＝エラー番号\n"
              u"レジストリの「HKEY_CURRENT_USER\\Software\\Del\\Sub」を完全に削除\n"
              u"設定ファイルは、「d.ini」\n"
              u"「1」を設定ファイルの「s1」の「a」に設定\n"
              u"「2」を設定ファイルの「s1」の「b」に設定\n"
              u"「3」を設定ファイルの「s2」の「c」に設定\n"
              u"設定ファイルの「S1」の「A」を削除\n"
              u"設定ファイルの「s2」を削除\n"
              u"「［A］,［B］,［C］」を表示");
    // A is 30 because Sub still held Leaf, B is 16 for the full delete of Software, and C is 30
    // for a key that does not exist.
    EXPECT_EQ(r.shown(TestDialogs::Kind::Message), std::vector<std::u16string>{u"30,16,30"});
    SettingsStore s(home.store());
    EXPECT_TRUE(s.keyExists(u"HKEY_CURRENT_USER", u"Software\\Del"));
    EXPECT_FALSE(s.keyExists(u"HKEY_CURRENT_USER", u"Software\\Del\\Sub"));
    // "S1" and "A" matched s1 and a regardless of case, and s2 went as a whole section.
    EXPECT_EQ(readBytes(home.dir + "/data/tavomi/d.ini"), "[s1]\r\nb=2\r\n");
}

} // namespace
} // namespace tavomi
