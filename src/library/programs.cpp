// Built-in family: other programs, their windows, and power.
#include "library/programs.h"

#include "core/arrays.h"
#include "library/channel.h"
#include "library/common.h"
#include "library/families.h"

#include <chrono>
#include <thread>

namespace tavomi {

namespace {

// Protection category of commands that affect other programs or the system.
constexpr int kProtectPrograms = 2;
// Table of program nicknames (メモ帳 and the like) used while a command line is evaluated.
constexpr int kNicknameTable = 203;

struct ProgramsState {
    std::unique_ptr<Processes> ownProcesses;
    std::unique_ptr<Power> ownPower;
    std::unique_ptr<DesktopWindows> ownWindows;
    ProgramServices services;
};

// Cuts a text to at most `limit` UTF-16 units without splitting a surrogate pair.
Text cutUnits(Text t, size_t limit) {
    if (t.size() <= limit) return t;
    size_t n = limit;
    if (n > 0 && t[n - 1] >= 0xD800 && t[n - 1] <= 0xDBFF) --n;
    t.resize(n);
    return t;
}

// The を-argument as the program wrote it, or its value.
bool namesWindows(Interp& in, const Text& object) {
    if (object == u"ウィンドウズ") return true;
    return in.evaluate(object) == u"ウィンドウズ";
}

bool powerAction(Interp& in, PowerAction action) {
    std::string fault;
    if (programServices(in).power->perform(action, fault)) return true;
    in.raiseError(999, kIconWarning, fromUtf8(fault));
    return false;
}

// Starts a command line; the process id, or 0 after an error was reported.
long startCommandLine(Interp& in, const Text& line) {
    std::vector<std::string> args = splitCommandLine(toUtf8(line));
    if (args.empty() || args[0].empty()) {
        in.raiseError(201, kIconError, line);
        return 0;
    }
    // Either separator names folders in a program path.
    for (char& c : args[0])
        if (c == '\\') c = '/';
    StartResult r = programServices(in).processes->start(args);
    switch (r.fault) {
    case StartFault::None:
        return r.pid;
    case StartFault::FileNotFound:
        in.raiseError(201, kIconError, line);
        break;
    case StartFault::PathNotFound:
        in.raiseError(202, kIconError, line);
        break;
    case StartFault::NotProgram:
        in.raiseError(209, kIconError, line);
        break;
    case StartFault::Other:
        in.raiseError(999, kIconWarning, fromUtf8(r.detail));
        break;
    }
    return 0;
}

// 起動 and 起動して待 share everything up to the wait; `pid` is 0 when nothing was started.
void startProgram(Interp& in, Statement& st, long& pid) {
    pid = 0;
    if (!in.checkProtection(kProtectPrograms)) return;
    const auto& a = splitCached(st, {u"で", u"として"});
    // The window style (で) has no meaning for a program started from an argument vector.
    const bool elevated = a.size() > 1 && (a[1] == u"管理者権限" || a[1] == u"「管理者権限」");
    Text line = in.evaluateWithNames(st.object, kNicknameTable);
    if (elevated) {
        // Raising a program's rights is left to the user's own tools: the launch result
        // number says it failed (32 or less), as the command reports no error of its own.
        in.setResult(u"0");
        return;
    }
    pid = startCommandLine(in, line);
    if (pid > 0) in.setResult(formatNumber(static_cast<double>(pid)));
}

void cmdStart(Interp& in, Statement& st) {
    long pid = 0;
    startProgram(in, st, pid);
}

void cmdStartAndWait(Interp& in, Statement& st) {
    long pid = 0;
    startProgram(in, st, pid);
    if (pid <= 0) return;
    Processes* processes = programServices(in).processes;
    // Events keep being delivered, so the program's event procedures run during the wait.
    while (processes->state(pid) == ProcessState::Running && !in.pollStop()) {
        in.deliverEvents();
        pollChannel(in);
        if (in.platform.pump) {
            in.platform.pump->sleepMs(20);
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
}

void cmdOpen(Interp& in, Statement& st) {
    if (!in.checkProtection(kProtectPrograms)) return;
    const auto& a = splitCached(st, {u"で"});
    Text action = a.empty() || a[0].empty() ? Text(u"Open") : in.evaluate(a[0]);
    Text document = in.evaluate(st.object);
    if (startsWith(st.verb, u"エクセル")) {
        in.raiseErrorText(u"Pelinkoには「エクセル開く」という命令はありません。\\n正しくは、\\n"
                          u"エクセルの「%1」を開く\\nとしてください。",
                          2011, kIconError, document);
        return;
    }
    // The desktop's opener knows one action; opening for editing or browsing lands there too,
    // but printing or other actions must not silently become an open.
    Text folded = foldLatinCase(action);
    if (folded != u"open" && folded != u"edit" && folded != u"explore" && folded != u"開く" &&
        folded != u"開") {
        in.raiseErrorText(u"%1は、関連づけされていません。", 210, kIconError, document);
        return;
    }
    if (document.empty()) {
        in.raiseError(201, kIconError, document);
        return;
    }
    StartResult r = programServices(in).processes->openDocument(toUtf8(document));
    switch (r.fault) {
    case StartFault::None:
        break;
    case StartFault::FileNotFound:
    case StartFault::PathNotFound:
        in.raiseError(201, kIconError, document);
        break;
    case StartFault::NotProgram:
    case StartFault::Other:
        in.raiseError(210, kIconError, document);
        break;
    }
}

// Power verbs act only on "ウィンドウズ"; 強制終了 checks protection before the argument.
void powerVerb(Interp& in, Statement& st, PowerAction action, bool checkFirst) {
    if (checkFirst && !in.checkProtection(kProtectPrograms)) return;
    if (!namesWindows(in, st.object)) return;
    if (!checkFirst && !in.checkProtection(kProtectPrograms)) return;
    powerAction(in, action);
}

void cmdReboot(Interp& in, Statement& st) {
    powerVerb(in, st, PowerAction::Reboot, false);
}
void cmdLogOff(Interp& in, Statement& st) {
    powerVerb(in, st, PowerAction::LogOff, false);
}
void cmdForceOff(Interp& in, Statement& st) {
    powerVerb(in, st, PowerAction::PowerOffForced, true);
}
void cmdStandby(Interp& in, Statement& st) {
    powerVerb(in, st, PowerAction::Suspend, false);
}
void cmdHibernate(Interp& in, Statement& st) {
    powerVerb(in, st, PowerAction::Hibernate, false);
}

void cmdActivate(Interp& in, Statement& st) {
    if (!in.checkProtection(kProtectPrograms)) return;
    // A window that cannot be found is not reported.
    programServices(in).windows->activate(toUtf8(in.evaluate(st.object)));
}

Text fnProgramList(Interp& in, const Text&) {
    if (!in.checkProtection(kProtectPrograms)) return Text();
    std::vector<Text> cells;
    for (const DesktopWindow& w : programServices(in).windows->list()) {
        if (!w.visible || w.owned || w.title.empty()) continue;
        cells.push_back(escapeElement(fromUtf8(w.title)));
    }
    return joinText(cells, u",");
}

Text fnWindowHandles(Interp& in, const Text& args) {
    if (!in.checkProtection(kProtectPrograms)) return Text();
    const bool shownOnly = evalArgs(in, args, 1)[0] == u"表示中";
    std::vector<Text> rows;
    for (const DesktopWindow& w : programServices(in).windows->list()) {
        if (shownOnly && (!w.visible || w.owned)) continue;
        rows.push_back(escapeElement(formatNumber(static_cast<double>(w.handle))) + u"," +
                       escapeElement(cutUnits(fromUtf8(w.className), 199)) + u"," +
                       escapeElement(fromUtf8(w.title)));
    }
    return joinText(rows, kCrLf);
}

Text fnActiveTitle(Interp& in, const Text&) {
    return cutUnits(fromUtf8(programServices(in).windows->activeTitle()), 255);
}

// A whole decimal process id written in half- or full-width digits; false otherwise.
bool parseProcessId(const Text& value, long& pid) {
    Text t = trimBlanks(toHalfWidth(value));
    if (t.empty() || t.size() > 10) return false;
    long long n = 0;
    for (char16_t c : t) {
        if (c < u'0' || c > u'9') return false;
        n = n * 10 + (c - u'0');
    }
    pid = static_cast<long>(n);
    return true;
}

constexpr CommandBinding kCommands[] = {
    {u"起動して待", cmdStartAndWait, u"で として", 0},
    {u"起動", cmdStart, u"で として", 0},
    {u"開", cmdOpen, u"で", 0},
    {u"アクティブ", cmdActivate, nullptr, 0},
    {u"再起動", cmdReboot, nullptr, 0},
    {u"ログオフ", cmdLogOff, nullptr, 0},
    {u"強制終了", cmdForceOff, nullptr, 0},
    {u"スタンバイ", cmdStandby, nullptr, 0},
    {u"休止状態", cmdHibernate, nullptr, 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"起動中プログラム一覧", fnProgramList, nullptr, 0},
    {u"ウィンドウハンドル一覧", fnWindowHandles, nullptr, 1},
    {u"アクティブウィンドウの名前", fnActiveTitle, nullptr, 0},
};

} // namespace

ProgramServices& programServices(Interp& in) {
    auto& s = in.familyState<ProgramsState>();
    if (!s.services.processes) {
        if (!s.ownProcesses) s.ownProcesses = makePosixProcesses();
        s.services.processes = s.ownProcesses.get();
    }
    if (!s.services.power) {
        if (!s.ownPower) s.ownPower = makeLogindPower();
        s.services.power = s.ownPower.get();
    }
    if (!s.services.windows) s.services.windows = in.platform.desktopWindows;
    if (!s.services.windows) {
        if (!s.ownWindows) s.ownWindows = makeNoDesktopWindows();
        s.services.windows = s.ownWindows.get();
    }
    return s.services;
}

void endOtherProgram(Interp& in, Statement& st) {
    if (st.object == u"ウィンドウズ") {
        if (!in.checkProtection(kProtectPrograms)) return;
        powerAction(in, PowerAction::PowerOff);
        return;
    }
    if (!in.checkProtection(kProtectPrograms)) return;
    Text value = in.evaluate(st.object);
    if (value == u"ウィンドウズ") {
        powerAction(in, PowerAction::PowerOff);
        return;
    }
    ProgramServices& services = programServices(in);
    long pid = 0;
    if (parseProcessId(value, pid)) {
        switch (services.processes->terminate(pid)) {
        case TerminateResult::Done:
            return;
        case TerminateResult::Failed:
            // Found but not ours to end: saying nothing would pass the failure off as done.
            in.raiseErrorText(u"%1というソフトを終了できません。", 90, kIconError, value);
            return;
        case TerminateResult::Refused:
        case TerminateResult::NotFound:
            break; // falls back to the window titles
        }
    }
    if (services.windows->closeByTitle(toUtf8(value))) return;
    in.raiseErrorText(u"%1というソフトは見つかりません。", 90, kIconError, value);
}

void bindProgramsFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
}

} // namespace tavomi
