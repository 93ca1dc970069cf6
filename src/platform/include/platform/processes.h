// Other programs, documents, desktop windows and the power of the machine. Everything here that
// affects the machine is reached through these interfaces, so tests can put recording fakes in.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tavomi {

// Splits a command line into an argument vector the way the Windows C runtime does: blanks
// (space, tab) separate arguments; "..." groups blanks into one argument; inside quotes "" is a
// literal quote; 2n backslashes before a quote give n backslashes and the quote groups, 2n+1
// give n backslashes and a literal quote; other backslashes are plain. The first argument (the
// program) ends at the first blank, or at its closing quote when it starts with one, and keeps
// its backslashes. Texts are UTF-8; only ASCII bytes delimit.
std::vector<std::string> splitCommandLine(std::string_view line);

enum class StartFault { None, FileNotFound, PathNotFound, NotProgram, Other };

struct StartResult {
    long pid = 0;
    StartFault fault = StartFault::None;
    std::string detail; // the system's description of a fault
};

enum class ProcessState { Running, Ended };

enum class TerminateResult {
    Done,     // the process was found and asked to end
    Refused,  // pid 0, 1, negative or this process: never signalled
    NotFound, // no such process
    Failed    // found but not ours to end
};

// True when a process id may be signalled at all: above 1 and not this process. (0 and -1 would
// reach our own group or every process.)
bool pidMaySignal(long pid);

class Processes {
  public:
    virtual ~Processes() = default;
    // Starts args[0] (searched on PATH when it has no "/") with the rest as its arguments, in
    // the current folder, never through a shell. The child is reaped when it ends.
    virtual StartResult start(const std::vector<std::string>& args) = 0;
    // A process started here is Running until it has been reaped; any other id is Running
    // while a process of that id exists.
    virtual ProcessState state(long pid) = 0;
    // Asks the process to end (SIGTERM through a pidfd).
    virtual TerminateResult terminate(long pid) = 0;
    // Opens a document or address with the desktop's associated program, detached; the opener
    // is never waited on. A missing local file is FileNotFound.
    virtual StartResult openDocument(const std::string& document) = 0;
};

enum class PowerAction { LogOff, Reboot, PowerOff, PowerOffForced, Suspend, Hibernate };

class Power {
  public:
    virtual ~Power() = default;
    // False with a description when the action could not be asked for or was refused.
    virtual bool perform(PowerAction action, std::string& fault) = 0;
};

struct DesktopWindow {
    unsigned long long handle = 0;
    std::string className;
    std::string title;
    bool visible = false;
    bool owned = false;
    long pid = 0; // the process that shows it; 0 when it does not say
};

// Top-level windows of the desktop in the desktop's order.
class DesktopWindows {
  public:
    virtual ~DesktopWindows() = default;
    virtual std::vector<DesktopWindow> list() = 0;
    virtual std::string activeTitle() = 0;
    // Brings forward the window whose title is exactly this, else one whose title begins or
    // ends with it; false when there is none.
    virtual bool activate(const std::string& title) = 0;
    // Brings forward the window of that handle (as listed); false when it is not there.
    virtual bool activateHandle(unsigned long long) { return false; }
    // Posts a close request to the window with exactly this title; false when there is none.
    virtual bool closeByTitle(const std::string& title) = 0;
};

// POSIX processes: posix_spawn, descriptors above 2 closed in the child, a reaper per child.
std::unique_ptr<Processes> makePosixProcesses();
// systemd-logind over the system D-Bus (busctl started with an argument vector).
std::unique_ptr<Power> makeLogindPower();
// No windows of other programs are visible (no X11 access, or offscreen).
std::unique_ptr<DesktopWindows> makeNoDesktopWindows();

} // namespace tavomi
