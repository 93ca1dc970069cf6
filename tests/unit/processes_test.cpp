// Other programs and power: command-line splitting, real spawning and reaping of harmless
// programs, the pid guard, and the commands against recording fakes (nothing real is powered
// off, killed or opened).
#include "core/interp.h"
#include "fakes/test_dialogs.h"
#include "library/families.h"
#include "library/programs.h"
#include "platform/posix_clock.h"
#include "platform/processes.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace tavomi {
namespace {

using Args = std::vector<std::string>;

// Whitespace (spaces or tabs) separates arguments and runs of it collapse, so a blank line gives
// an empty list; quotes only toggle grouping, so `a"b c"d` stays one argument "ab cd", and inside
// quotes a doubled quote gives one literal quote.
TEST(SplitCommandLine, FollowsTheWindowsRules) {
    struct Case {
        const char* line;
        Args expected;
    };
    const Case cases[] = {
        {"", {}},
        {"   ", {}},
        {"prog", {"prog"}},
        {"  prog  a   b ", {"prog", "a", "b"}},
        {"prog\ta\tb", {"prog", "a", "b"}},
        // The program name keeps its backslashes and ends at its closing quote.
        {R"("C:\Program Files\x.exe" a)", {R"(C:\Program Files\x.exe)", "a"}},
        {R"(C:\dir\x.exe a\b)", {R"(C:\dir\x.exe)", R"(a\b)"}},
        {R"(p "a b" c)", {"p", "a b", "c"}},
        {R"(p "")", {"p", ""}},
        {R"(p a"b c"d)", {"p", "ab cd"}},
        // Backslashes before a quote: 2n -> n and the quote groups; 2n+1 -> n and a quote.
        {R"(p a\"b)", {"p", R"(a"b)"}},
        {R"(p a\\"b c")", {"p", R"(a\b c)"}},
        {R"(p a\\\"b)", {"p", R"(a\"b)"}},
        {R"(p a\\b)", {"p", R"(a\\b)"}},
        {R"(p "a""b")", {"p", R"(a"b)"}},
        // An unclosed quote runs to the end.
        {R"(p "a b)", {"p", "a b"}},
        {"p 日本 \"語 句\"", {"p", "日本", "語 句"}},
    };
    // The raw line is streamed after the check so that a failing case names its own input.
    for (const Case& c : cases) EXPECT_EQ(splitCommandLine(c.line), c.expected) << c.line;
}

// The guard refuses -1, 0, 1, the test's own pid and an out-of-range value, and accepts 2;
// terminate() answers Refused for the refused ones instead of acting. Under POSIX kill(), -1 and 0
// would address every process or the caller's group.
TEST(PidGuard, OnlyOtherProcessesAboveOne) {
    EXPECT_FALSE(pidMaySignal(-1));
    EXPECT_FALSE(pidMaySignal(0));
    EXPECT_FALSE(pidMaySignal(1));
    EXPECT_FALSE(pidMaySignal(static_cast<long>(getpid())));
    // 1L << 40 does not fit in a 32-bit pid_t, so a narrowing cast could wrap it onto some other
    // pid.
    EXPECT_FALSE(pidMaySignal(1L << 40));
    EXPECT_TRUE(pidMaySignal(2));
    auto processes = makePosixProcesses();
    for (long pid : {-1L, 0L, 1L, static_cast<long>(getpid())})
        EXPECT_EQ(processes->terminate(pid), TerminateResult::Refused) << pid;
}

// An unset or empty TMPDIR falls back to /tmp; a TMPDIR ending in "/" gives a doubled slash, which
// POSIX paths accept.
std::string tempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/" + name;
}

// Polls every 10 ms for ms/10 rounds, so 5000 gives 500 polls; any ms below 10 polls nothing and
// returns false.
bool waitEnded(Processes& p, long pid, int ms) {
    for (int i = 0; i < ms / 10; ++i) {
        if (p.state(pid) == ProcessState::Ended) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(PosixProcesses, StartsReapsAndEnds) {
    auto processes = makePosixProcesses();
    // A bare name needs a lookup along PATH to be found.
    StartResult r = processes->start({"true"});
    ASSERT_EQ(r.fault, StartFault::None) << r.detail;
    ASSERT_GT(r.pid, 1);
    ASSERT_TRUE(waitEnded(*processes, r.pid, 5000));
    // Reaped already: no zombie is left for anyone to wait for.
    int status = 0;
    // -1 here means state() already collected the child when it reported Ended; a zombie left
    // behind would be collected by this call instead and its pid returned.
    EXPECT_EQ(waitpid(static_cast<pid_t>(r.pid), &status, WNOHANG), -1);

    StartResult sleeper = processes->start({"/bin/sleep", "30"});
    ASSERT_EQ(sleeper.fault, StartFault::None);
    // sleep 30 cannot have exited yet, so the first state() must report Running.
    EXPECT_EQ(processes->state(sleeper.pid), ProcessState::Running);
    EXPECT_EQ(processes->terminate(sleeper.pid), TerminateResult::Done);
    EXPECT_TRUE(waitEnded(*processes, sleeper.pid, 5000));
    // Once the child is reaped, its pid is no longer known and terminate() reports NotFound.
    EXPECT_EQ(processes->terminate(sleeper.pid), TerminateResult::NotFound);
}

TEST(PosixProcesses, InheritedDescriptorsAreClosed) {
    // A pipe end open in this process must not live on in the child: with it closed there, the
    // read end sees the end of the data at once instead of when the child exits.
    int fds[2];
    ASSERT_EQ(pipe(fds), 0); // no close-on-exec on purpose
    auto processes = makePosixProcesses();
    StartResult r = processes->start({"/bin/sleep", "2"});
    ASSERT_EQ(r.fault, StartFault::None);
    // Only copies of the write end held elsewhere remain, and read() returns 0 only once no write
    // end is open anywhere.
    close(fds[1]);
    const auto t0 = std::chrono::steady_clock::now();
    char c;
    EXPECT_EQ(read(fds[0], &c, 1), 0);
    const auto waited = std::chrono::steady_clock::now() - t0;
    close(fds[0]);
    // One second is well under the child's two-second sleep, which separates "closed in the child"
    // from "held until the child exits".
    EXPECT_LT(waited, std::chrono::milliseconds(1000));
    // Only cleanup; the answer is not checked.
    processes->terminate(r.pid);
}

// A missing bare name or a missing file gives FileNotFound and a missing directory gives
// PathNotFound; plain text, a file with unknown content and a directory give NotProgram, and the
// pid stays 0 on each failure.
TEST(PosixProcesses, FaultsByKind) {
    const std::string text = tempPath("processes_test_plain.txt");
    const std::string noMagic = tempPath("processes_test_nomagic");
    std::ofstream(text) << "just text\n";
    std::ofstream(noMagic) << "\x01\x02 not a program\n";
    // Making the file executable by its owner means its failure comes from its content, not from
    // permissions.
    chmod(noMagic.c_str(), 0700);
    auto processes = makePosixProcesses();
    struct Case {
        Args args;
        StartFault fault;
    };
    const Case cases[] = {
        {{"tv_no_such_prog"}, StartFault::FileNotFound},
        {{"/tmp/tv_no_such_prog"}, StartFault::FileNotFound},
        {{"/tv_no_such_dir/x"}, StartFault::PathNotFound},
        {{text}, StartFault::NotProgram},
        {{noMagic}, StartFault::NotProgram},
        {{"/"}, StartFault::NotProgram},
    };
    for (const Case& c : cases) {
        StartResult r = processes->start(c.args);
        EXPECT_EQ(r.fault, c.fault) << c.args[0];
        EXPECT_EQ(r.pid, 0) << c.args[0];
    }
    // openDocument reports a missing document with the same fault kind as start().
    EXPECT_EQ(processes->openDocument(tempPath("tv_no_such_doc.txt")).fault,
              StartFault::FileNotFound);
    std::remove(text.c_str());
    std::remove(noMagic.c_str());
}

// ---- The commands against recording fakes

struct FakeProcesses : Processes {
    std::vector<Args> started;
    std::vector<std::string> opened;
    std::vector<long> terminated;
    // start() and openDocument() both return this, so 4242 is the pid the interpreter tests expect
    // as a result.
    StartResult answer{4242, StartFault::None, ""};
    int runningPolls = 0; // state() says Running this many times
    int polls = 0;
    TerminateResult terminateAnswer = TerminateResult::NotFound;

    StartResult start(const Args& args) override {
        started.push_back(args);
        return answer;
    }
    // Answers Running for the first runningPolls calls and Ended after that, so runningPolls 5
    // ends a wait on the sixth poll.
    ProcessState state(long) override {
        ++polls;
        return polls <= runningPolls ? ProcessState::Running : ProcessState::Ended;
    }
    TerminateResult terminate(long pid) override {
        terminated.push_back(pid);
        return terminateAnswer;
    }
    StartResult openDocument(const std::string& d) override {
        opened.push_back(d);
        return answer;
    }
};

// Records every action, refused ones too; when ok is false it sets a fault text and reports
// failure.
struct FakePower : Power {
    std::vector<PowerAction> actions;
    bool ok = true;
    bool perform(PowerAction a, std::string& fault) override {
        actions.push_back(a);
        if (!ok) fault = "refused";
        return ok;
    }
};

// activate() records the title and always reports failure; closeByTitle() records a title only
// when a listed window has exactly that title.
struct FakeWindows : DesktopWindows {
    std::vector<DesktopWindow> windows;
    std::vector<std::string> closed, activated;
    std::string active;
    std::vector<DesktopWindow> list() override { return windows; }
    std::string activeTitle() override { return active; }
    bool activate(const std::string& t) override {
        activated.push_back(t);
        return false;
    }
    bool closeByTitle(const std::string& t) override {
        for (const auto& w : windows)
            if (w.title == t) {
                closed.push_back(t);
                return true;
            }
        return false;
    }
};

// Counts deliveries and can ask the program to stop after some of them.
struct CountingPump : EventPump {
    Interp* in = nullptr;
    int delivered = 0;
    // delivered is already 1 when first compared, so the default -1 never sets stopFlag.
    int stopAfter = -1;
    void deliverPending() override {
        ++delivered;
        // Raising stopFlag from inside a delivery stands in for a stop request that arrives during
        // a wait.
        if (in && delivered == stopAfter) in->stopFlag = true;
    }
    // Waits cost no real time, so wait loops run as fast as they poll.
    void sleepMs(int) override {}
};

// interp is declared last, so the dialogs, pump and clock it points to are built before it,
// because members are initialised in declaration order.
struct Session {
    TestDialogs dialogs;
    PosixClock clock;
    CountingPump pump;
    FakeProcesses processes;
    FakePower power;
    FakeWindows windows;
    Interp interp{Platform{&dialogs, &pump, &clock}, buildVocabulary()};

    // The back-pointer can only be set once interp exists; without it, stopAfter has no effect.
    Session() { pump.in = &interp; }
    void program(const std::u16string& text) {
        interp.run(u"", u"", false); // a fresh program, then the fakes, then the text
        ProgramServices& s = programServices(interp);
        s.processes = &processes;
        s.power = &power;
        s.windows = &windows;
        interp.run(text, u"", true);
    }
    // Assigns the expression to X with the full-width ＝, runs it as a new program, and reads X
    // back as text.
    Text show(const std::u16string& expression) {
        program(u"X＝" + expression);
        Text v;
        interp.getVariable(u"X", Text(), v);
        return v;
    }
};

// The quoted part stays one argument, and the command's result is the fake's pid. The name メモ帳 is
// passed on as notepad.exe.
TEST(ProgramsFamily, StartSplitsTheLineAndAnswersThePid) {
    Session s;
    s.program(u"「/bin/prog \"a b\" c」を起動");
    ASSERT_EQ(s.processes.started.size(), 1u);
    EXPECT_EQ(s.processes.started[0], (Args{"/bin/prog", "a b", "c"}));
    EXPECT_EQ(s.interp.result(), u"4242");

    Session nick;
    nick.program(u"メモ帳を起動");
    ASSERT_EQ(nick.processes.started.size(), 1u);
    EXPECT_EQ(nick.processes.started[0], (Args{"notepad.exe"}));
}

// Each fault kind maps to its own error number, and polls staying at 0 shows that a failed start
// skips the wait of 起動して待.
TEST(ProgramsFamily, StartFaultsMapToErrors) {
    const std::pair<StartFault, int> cases[] = {{StartFault::FileNotFound, 201},
                                                {StartFault::PathNotFound, 202},
                                                {StartFault::NotProgram, 209},
                                                {StartFault::Other, 999}};
    for (auto [fault, number] : cases) {
        Session s;
        s.processes.answer = StartResult{0, fault, "why"};
        s.program(u"「x y」を起動して待");
        EXPECT_EQ(s.interp.error.number, number);
        EXPECT_EQ(s.processes.polls, 0) << "nothing started, nothing to wait for";
    }
}

// Five Running answers and then Ended take six polls, with at least one event delivery per Running
// poll. In the second session, stopFlag raised on the fourth delivery ends a wait that would
// otherwise poll a million times; the bound of 10 leaves some slack.
TEST(ProgramsFamily, WaitDeliversEventsAndStopsOnRequest) {
    Session s;
    s.processes.runningPolls = 5;
    s.program(u"「p」を起動して待");
    EXPECT_EQ(s.processes.polls, 6);
    EXPECT_GE(s.pump.delivered, 5);

    Session stopped;
    stopped.processes.runningPolls = 1000000;
    stopped.pump.stopAfter = 4;
    stopped.program(u"「p」を起動して待");
    EXPECT_LT(stopped.processes.polls, 10);
}

// Only the exact argument ウィンドウズ reaches Power; ウィンドウ, x and an empty string do nothing and raise
// no error. A refused action becomes error 999.
TEST(ProgramsFamily, PowerVerbsActOnlyOnWindows) {
    struct Case {
        const char16_t* program;
        std::vector<PowerAction> expected;
    };
    const Case cases[] = {
        {u"「ウィンドウズ」を再起動", {PowerAction::Reboot}},
        {u"「ウィンドウズ」をログオフ", {PowerAction::LogOff}},
        {u"「ウィンドウズ」を強制終了", {PowerAction::PowerOffForced}},
        {u"「ウィンドウズ」をスタンバイ", {PowerAction::Suspend}},
        {u"「ウィンドウズ」を休止状態", {PowerAction::Hibernate}},
        {u"「ウィンドウズ」を終了", {PowerAction::PowerOff}},
        {u"「ウィンドウ」を再起動\n「x」を休止状態\n「」を強制終了", {}},
    };
    for (const Case& c : cases) {
        Session s;
        s.program(c.program);
        EXPECT_EQ(s.power.actions, c.expected) << toUtf8(c.program);
        EXPECT_EQ(s.interp.error.number, 0) << toUtf8(c.program);
    }
    Session refused;
    refused.power.ok = false;
    refused.program(u"「ウィンドウズ」を再起動");
    EXPECT_EQ(refused.interp.error.number, 999) << "a refusal is not passed off as done";
}

TEST(ProgramsFamily, ProtectionRefusesOrAsks) {
    // 強制終了 checks before looking at its argument; the other power verbs after.
    Session s;
    // The flags set after this survive the reset run inside program(), as the expected 99 shows.
    s.interp.run(u"", u"", false);
    s.interp.protectionFlags[2] = true;
    s.program(u"「x」を再起動");
    EXPECT_EQ(s.interp.error.number, 0);
    s.program(u"「x」を強制終了");
    // Error 99 is raised before the argument is looked at, which is why "x" is not enough here
    // while it was for 再起動.
    EXPECT_EQ(s.interp.error.number, 99);
    s.program(u"「ウィンドウズ」を再起動\n「p」を起動\n「d」を開く\n「4242」を終了");
    EXPECT_EQ(s.interp.error.number, 99);
    // None of power, start, open or terminate reaches a fake once protection refuses.
    EXPECT_TRUE(s.power.actions.empty());
    EXPECT_TRUE(s.processes.started.empty());
    EXPECT_TRUE(s.processes.opened.empty());
    EXPECT_TRUE(s.processes.terminated.empty());

    Session ask;
    ask.interp.run(u"", u"", false);
    // This flag asks through a dialog instead of refusing; answers are taken in order, so No skips
    // スタンバイ and Yes lets 休止状態 through.
    ask.interp.protectionFlags[4] = true;
    ask.dialogs.answers.push_back(kAnswerNo);
    ask.dialogs.answers.push_back(kAnswerYes);
    ask.program(u"「ウィンドウズ」をスタンバイ\n「ウィンドウズ」を休止状態");
    EXPECT_EQ(ask.power.actions, (std::vector<PowerAction>{PowerAction::Hibernate}));
}

TEST(ProgramsFamily, EndByIdThenByTitle) {
    Session s;
    s.processes.terminateAnswer = TerminateResult::Done;
    // Full-width digits are read as the id 4242.
    s.program(u"「４２４２」を終了");
    EXPECT_EQ(s.processes.terminated, (std::vector<long>{4242}));
    EXPECT_EQ(s.interp.error.number, 0);

    // An id that is not found falls back to the titles, then reports the text.
    Session t;
    // The default answer, NotFound, makes each id try the titles next: 4243 matches a window title
    // and is closed, while 4244 matches nothing and gives error 90 with that text.
    t.windows.windows = {{7, "Cls", "4243", true, false}};
    t.program(u"「4243」を終了\n「4244」を終了");
    EXPECT_EQ(t.processes.terminated, (std::vector<long>{4243, 4244}));
    EXPECT_EQ(t.windows.closed, (std::vector<std::string>{"4243"}));
    EXPECT_EQ(t.interp.error.number, 90);
    EXPECT_EQ(t.interp.error.message, u"4244というソフトは見つかりません。");

    Session denied;
    denied.processes.terminateAnswer = TerminateResult::Failed;
    denied.program(u"「4242」を終了");
    // A pid that is found but cannot be ended is also reported as error 90.
    EXPECT_EQ(denied.interp.error.number, 90);

    // A title is never taken for an id.
    Session title;
    // 12ab is not all digits, so terminate() is never called for it.
    title.program(u"「12ab」を終了");
    EXPECT_TRUE(title.processes.terminated.empty());
}

TEST(ProgramsFamily, OpenPassesTheDocumentAndChecksTheAction) {
    Session s;
    s.program(u"「a b.txt」を開く");
    EXPECT_EQ(s.processes.opened, (std::vector<std::string>{"a b.txt"}));
    Session print;
    // An action other than the default is rejected with 210 before openDocument() is called.
    print.program(u"「a.txt」を「print」で開く");
    EXPECT_TRUE(print.processes.opened.empty());
    EXPECT_EQ(print.interp.error.number, 210);
    Session missing;
    missing.processes.answer = StartResult{0, StartFault::FileNotFound, ""};
    // A missing document maps to 201, the same number start() uses.
    missing.program(u"「a.txt」を開く");
    EXPECT_EQ(missing.interp.error.number, 201);
}

TEST(ProgramsFamily, WindowLists) {
    Session s;
    // Going by the expected lists, the fields are handle, class, title, a visible flag and an
    // owned flag.
    s.windows.windows = {{11, "Main", "Editor, one", true, false},
                         {12, "Tool", "palette", true, true},
                         {13, "Hidden", "secret", false, false},
                         {14, "Main", "", true, false}};
    // 300 characters come back as 255, so the active window's title is cut to that length.
    s.windows.active = std::string(300, 'a');
    // A comma inside a title is escaped; owned, hidden and untitled windows are left out.
    EXPECT_EQ(s.show(u"起動中プログラム一覧"), u"Editor{**} one");
    const Text all = s.show(u"ウィンドウハンドル一覧(「すべて」)");
    // すべて keeps every window, including hidden, owned and untitled ones, and lines are joined with
    // CR LF.
    EXPECT_EQ(all, u"11,Main,Editor{**} one\r\n12,Tool,palette\r\n13,Hidden,secret\r\n14,Main,");
    // 表示中 drops the hidden and the owned window but keeps the untitled one.
    EXPECT_EQ(s.show(u"ウィンドウハンドル一覧(「表示中」)"), u"11,Main,Editor{**} one\r\n14,Main,");
    EXPECT_EQ(s.show(u"アクティブウィンドウの名前").size(), 255u);
    s.program(u"「palette」をアクティブ");
    EXPECT_EQ(s.windows.activated, (std::vector<std::string>{"palette"}));
}

} // namespace
} // namespace tavomi
