// Start-up: reads the command line, picks the presenter, runs the program file.
#include "startup/startup.h"

#include "core/interp.h"
#include "core/source.h"
#include "library/families.h"
#include "library/fileio.h"
#include "library/registry.h"
#include "platform/console_dialogs.h"
#include "platform/display.h"
#include "platform/posix_clock.h"
#include "startup/options.h"
#include "startup/window_module.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {

namespace {

// Written by the SIGINT handler and handed to the interpreter as externalStop; a volatile
// sig_atomic_t is the type a signal handler may write to.
volatile std::sig_atomic_t gStopRequested = 0;

void onInterrupt(int) {
    gStopRequested = 1;
}

bool fileExists(const std::string& path) {
    struct stat sb {};
    return ::stat(path.c_str(), &sb) == 0;
}

// Decodes IN's raw bytes and re-encodes them as .kxq, then writes OUT atomically; each failing
// step prints its own message and gives exit status 1.
int encodeFile(const Options& o) {
    std::string bytes;
    if (!readWholeFile(fromUtf8(o.encodeIn), bytes)) {
        std::fprintf(stderr, "%sが見つかりません。\n", o.encodeIn.c_str());
        return 1;
    }
    std::string out;
    if (!encodeProgram(decodeProgramBytes(bytes), out)) {
        std::fprintf(stderr, "%s: 制御文字を含むプログラムは.kxq形式にできません。\n",
                     o.encodeIn.c_str());
        return 1;
    }
    if (!writeFileAtomically(fromUtf8(o.encodeOut), out)) {
        std::fprintf(stderr, "ファイルへ保存できません。\n%s\n", o.encodeOut.c_str());
        return 1;
    }
    return 0;
}

// An argument is kept as it is unless it is empty or holds a blank, tab or quote; otherwise it is
// wrapped in quotes with each quote backslash-escaped, so a"b becomes "a\"b".
std::string quoteArg(const std::string& a) {
    if (!a.empty() && a.find_first_of(" \t\"") == std::string::npos) return a;
    std::string q = "\"";
    for (char c : a) {
        if (c == '"') q += '\\';
        q += c;
    }
    return q + "\"";
}

} // namespace

int runMain(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    Options o = parseOptions(args, std::getenv("TAVOMI_CODEPAGE"));
    // A bad command line exits with status 2. Help, version and encode are then checked in that
    // order, and each of them ends the run before any presenter is made.
    if (!o.error.empty()) {
        std::fprintf(stderr, "tavomi: %s\n\n%s", o.error.c_str(), usageText());
        return 2;
    }
    if (o.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    if (o.version) {
        std::printf("tavomi 0.1.0\n");
        return 0;
    }
    if (o.encode) return encodeFile(o);

    // GUI dialogs are used only without --console and with a display present; the same choice
    // decides whether a missing program name may be asked for.
    const bool gui = !o.console && displayAvailable();
    // Qt comes with the window module, opened at the first window, GUI dialog or look at the
    // desktop's windows; until then the pump only sleeps.
    WindowModule windowModule;
    ConsoleDialogs console;
    LazyGuiDialogs guiDialogs(windowModule);
    SleepingPump pump;
    PosixClock clock;
    Platform platform;
    platform.dialogs = gui ? static_cast<Dialogs*>(&guiDialogs) : &console;
    platform.pump = &pump;
    platform.clock = &clock;

    std::string program = o.program;
    if (program.empty()) {
        if (!gui) {
            std::fputs(usageText(), stderr);
            return 2;
        }
        std::u16string chosen;
        int r = platform.dialogs->openFile(u"Pelinkoプログラムを指定して実行",
                                           u"Pelinkoファイル|*.kex|", chosen);
        // A negative result falls back to typing the name into an input box, zero ends the run
        // quietly with status 0, and a positive result uses the chosen path.
        if (r < 0) {
            if (!platform.dialogs->inputBox(u"Pelinkoプログラムファイル名を入力してください。",
                                            u"Pelinko", u"", chosen))
                return 0;
        } else if (r == 0) {
            return 0;
        }
        program = toUtf8(chosen);
        if (program.empty()) return 0;
    }
    std::string path = program;
    // A name wrapped in quotes, as one might be typed into the box, loses its quotes before the
    // existence check.
    if (path.size() >= 2 && path.front() == '"' && path.back() == '"')
        path = path.substr(1, path.size() - 2);
    if (!fileExists(path)) {
        std::fprintf(stderr, "%sが見つかりません。\n", path.c_str());
        return 1;
    }

    // The handler only sets the flag, so Ctrl-C is left to the interpreter instead of ending the
    // process at once.
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);

    static constexpr FamilyBinder kUpper[] = {bindWindowForwarders};
    Interp interp(platform, buildVocabulary(kUpper));
    // This is declared after interp, so it is destroyed first. Its constructor installs it as
    // interp's object hooks before runFile runs.
    LazyWindowLayer windows(interp, windowModule);
    interp.codePage = o.codePage;
    interp.beforeRun = loadProtection;
    interp.externalStop = &gStopRequested;
    interp.runMode = kRunInterpreter;
    std::string setting;
    // Program arguments are joined with single spaces, so {"a b","c"} gives "a b" in quotes
    // followed by c.
    for (const auto& a : o.args) setting += (setting.empty() ? "" : " ") + quoteArg(a);
    interp.startupSetting = fromUtf8(setting);
    interp.runFile(fromUtf8(path), false);
    std::fflush(stdout);
    // The exit status is 0 whatever the program did.
    return 0;
}

} // namespace tavomi
