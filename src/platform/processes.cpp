// Starting, watching and ending other programs with POSIX calls; power through systemd-logind.
#include "platform/processes.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_map>

// Passed to every spawn, so each child inherits this process's environment.
extern char** environ;

namespace tavomi {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

// The arguments after the program name follow backslash-and-quote rules. A run of 2n backslashes
// before a quote gives n backslashes and lets the quote toggle grouping. A run of 2n+1 gives n
// backslashes and a literal quote. Inside a group, "" gives one literal quote. For example, `prog
// a\\"b c" d` gives prog, `a\b c`, d. A blank-only line gives an empty vector, and "" alone gives
// an empty argument.
std::vector<std::string> splitCommandLine(std::string_view line) {
    std::vector<std::string> out;
    size_t i = 0;
    const size_t n = line.size();
    while (i < n && isBlank(line[i])) ++i;
    if (i >= n) return out;
    // The program name: quotes group, backslashes are plain (they are folder separators).
    std::string program;
    if (line[i] == '"') {
        ++i;
        while (i < n && line[i] != '"') program += line[i++];
        // An unclosed quote makes the rest of the line the program name.
        if (i < n) ++i;
    } else {
        while (i < n && !isBlank(line[i])) program += line[i++];
    }
    out.push_back(std::move(program));
    for (;;) {
        while (i < n && isBlank(line[i])) ++i;
        if (i >= n) break;
        std::string arg;
        bool quoted = false;
        while (i < n) {
            const char c = line[i];
            if (c == '\\') {
                size_t count = 0;
                while (i < n && line[i] == '\\') {
                    ++count;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    arg.append(count / 2, '\\');
                    if (count % 2 == 1) {
                        arg += '"';
                        ++i;
                    }
                    // An even run leaves the quote for the grouping rule below.
                } else {
                    arg.append(count, '\\');
                }
                continue;
            }
            if (c == '"') {
                if (quoted && i + 1 < n && line[i + 1] == '"') {
                    arg += '"';
                    i += 2;
                    continue;
                }
                quoted = !quoted;
                ++i;
                continue;
            }
            if (!quoted && isBlank(c)) break;
            arg += c;
            ++i;
        }
        out.push_back(std::move(arg));
    }
    return out;
}

// Refuses 0, 1, negative ids (which kill treats as group or broadcast targets), ids beyond pid_t's
// range, and this process itself.
bool pidMaySignal(long pid) {
    return pid > 1 && pid <= INT_MAX && pid != static_cast<long>(getpid());
}

namespace {

bool pathExists(const std::string& p) {
    struct stat sb {};
    return !p.empty() && ::stat(p.c_str(), &sb) == 0;
}

// For example, "a" gives ".", "/a" gives "/", and "/x/y" gives "/x".
std::string parentOf(const std::string& p) {
    size_t slash = p.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return p.substr(0, slash);
}

#if !(defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34)))
// Without closefrom in the spawn actions every descriptor above 2 is marked close-on-exec
// before the spawn (nothing runs between fork and exec).
void markDescriptorsCloseOnExec() {
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return;
    const int own = dirfd(dir);
    while (dirent* e = readdir(dir)) {
        char* end = nullptr;
        long fd = std::strtol(e->d_name, &end, 10);
        // Skips ".", "..", the three standard descriptors, and the listing's own descriptor, which
        // closedir releases.
        if (end == e->d_name || *end != '\0' || fd <= 2 || fd == own || fd > INT_MAX) continue;
        int flags = fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0) fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
    closedir(dir);
}
#endif

// Spawns the argument vector; 0 on success with `pid` set, else the errno of the failure.
int spawnVector(const std::vector<std::string>& args, bool detached, pid_t& pid) {
    if (args.empty() || args[0].empty()) return ENOENT;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    // The pointers point into `args`, which outlives the spawn call.
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    // Both init calls are paired with a destroy on every path out.
    if (posix_spawn_file_actions_init(&actions) != 0) return ENOMEM;
    posix_spawnattr_t attr;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return ENOMEM;
    }
    // Standard input never comes from our terminal or pipe; a detached opener gets no output
    // channels either, so it cannot hold our caller's pipes open.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    if (detached) {
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
    // Closes descriptor 3 and up in the child, so only the three standard channels pass through.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
#else
    markDescriptorsCloseOnExec();
#endif
    // With an empty mask the child starts with no signal blocked, even if the calling thread
    // blocks some. With SETSIGDEF on every signal, each disposition is reset to the default.
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
#ifdef POSIX_SPAWN_SETSID
    if (detached) flags |= POSIX_SPAWN_SETSID;
#endif
    posix_spawnattr_setflags(&attr, flags);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all); // ignored signals (SIGPIPE) are not inherited

    // A bare name is looked up on PATH, while a name with a slash is used as given. rc is an errno
    // value, and `pid` is meaningful only when rc is 0.
    const bool search = args[0].find('/') == std::string::npos;
    int rc = search ? posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ)
                    : posix_spawn(&pid, argv[0], &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    return rc;
}

// Maps a spawn errno to a fault class and keeps strerror's text in `detail`. For example, ENOENT
// for "/a/b/app" is PathNotFound when "/a/b" is missing and FileNotFound when it exists.
StartResult faultFor(int err, const std::string& program) {
    StartResult r;
    r.detail = std::strerror(err);
    const bool hasSlash = program.find('/') != std::string::npos;
    switch (err) {
    case ENOENT:
        r.fault = hasSlash && !pathExists(parentOf(program)) ? StartFault::PathNotFound
                                                             : StartFault::FileNotFound;
        break;
    case ENOTDIR:
        r.fault = StartFault::PathNotFound;
        break;
    case ENOEXEC:
    case EISDIR:
        r.fault = StartFault::NotProgram;
        break;
    case EACCES:
        // A file that exists but cannot be executed is a document, not a program.
        r.fault = !hasSlash || pathExists(program) ? StartFault::NotProgram : StartFault::Other;
        break;
    default:
        r.fault = StartFault::Other;
        break;
    }
    return r;
}

struct Child {
    // Atomic because the reaper thread sets it while state() reads it from other threads.
    std::atomic<bool> ended{false};
    // Set only in track, before the child is published in the map under the mutex.
    bool reaperRunning = false;
};

class PosixProcesses : public Processes {
  public:
    StartResult start(const std::vector<std::string>& args) override {
        pid_t pid = 0;
        int err = spawnVector(args, false, pid);
        // An empty vector gives ENOENT with an empty name, which becomes FileNotFound. Only a
        // started child is tracked.
        if (err != 0) return faultFor(err, args.empty() ? std::string() : args[0]);
        track(pid);
        StartResult r;
        r.pid = pid;
        return r;
    }

    ProcessState state(long pid) override {
        std::shared_ptr<Child> child;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = children_.find(pid);
            if (it != children_.end()) child = it->second;
        }
        if (child) {
            // When a reaper thread exists, only that thread waits, so the same pid is never waited
            // on twice. ECHILD means the child was already reaped.
            if (!child->reaperRunning && !child->ended) {
                int status = 0;
                pid_t got = waitpid(static_cast<pid_t>(pid), &status, WNOHANG);
                if (got == pid || (got < 0 && errno == ECHILD)) child->ended = true;
            }
            return child->ended ? ProcessState::Ended : ProcessState::Running;
        }
        // For pids that were not started here, signal 0 only probes. EPERM means the process
        // exists but belongs to someone else.
        if (pid <= 0 || pid > INT_MAX) return ProcessState::Ended;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) return ProcessState::Running;
        return ProcessState::Ended;
    }

    TerminateResult terminate(long pid) override {
        if (!pidMaySignal(pid)) return TerminateResult::Refused;
        // A pidfd names exactly this process, so a reused id cannot be hit between lookup and
        // signal, and no group or broadcast form of kill is ever reached.
        long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0U);
        if (fd < 0) return errno == ESRCH ? TerminateResult::NotFound : TerminateResult::Failed;
        // Sends SIGTERM only, which asks the process to end and does not force it. errno is saved
        // first because close may change it.
        long rc = ::syscall(SYS_pidfd_send_signal, static_cast<int>(fd), SIGTERM, nullptr, 0U);
        const int err = errno;
        ::close(static_cast<int>(fd));
        if (rc == 0) return TerminateResult::Done;
        return err == ESRCH ? TerminateResult::NotFound : TerminateResult::Failed;
    }

    // Addresses go to xdg-open unchanged. Anything else is treated as a path with backslashes
    // turned into slashes, so "docs\a.txt" becomes "docs/a.txt". A missing file is reported
    // without spawning anything.
    StartResult openDocument(const std::string& document) override {
        std::string target = document;
        if (!looksLikeAddress(target)) {
            for (char& c : target)
                if (c == '\\') c = '/';
            if (!pathExists(target)) {
                StartResult r;
                r.fault = target.find('/') != std::string::npos && !pathExists(parentOf(target))
                              ? StartFault::PathNotFound
                              : StartFault::FileNotFound;
                r.detail = std::strerror(ENOENT);
                return r;
            }
            // A name starting with "-" must not read as an option of the opener.
            if (target[0] == '-') target = "./" + target;
        }
        pid_t pid = 0;
        int err = spawnVector({"xdg-open", target}, true, pid);
        if (err != 0) {
            // Any failure to spawn the opener is reported as Other, with a prefix naming it.
            StartResult r = faultFor(err, "xdg-open");
            r.fault = StartFault::Other;
            r.detail = "xdg-open: " + r.detail;
            return r;
        }
        track(pid);
        StartResult r;
        r.pid = pid;
        return r;
    }

  private:
    static bool looksLikeAddress(const std::string& s) {
        size_t colon = s.find(':');
        if (colon == std::string::npos || colon < 2) return false; // "C:" is a drive, not a scheme
        for (size_t i = 0; i < colon; ++i) {
            const char c = s[i];
            const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                            (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
            if (!ok) return false;
        }
        return true;
    }

    // Every child is reaped by a thread of its own that waits for it, so no zombie is left
    // behind even when the program never asks about it again.
    void track(pid_t pid) {
        // Shared by the thread and the map, so the Child outlives whichever lets go last.
        auto child = std::make_shared<Child>();
        try {
            std::thread([pid, child] {
                int status = 0;
                // Retries only on EINTR. Any other outcome, ECHILD included, also marks the child
                // ended.
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
                child->ended = true;
            }).detach();
            child->reaperRunning = true;
        } catch (const std::exception&) {
            // No thread: state() reaps without blocking when asked.
        }
        std::lock_guard<std::mutex> lock(mutex_);
        // The reaper may finish before this insertion; `ended` is then already true when state()
        // looks.
        children_[pid] = std::move(child);
    }

    std::mutex mutex_;
    std::unordered_map<long, std::shared_ptr<Child>> children_;
};

class LogindPower : public Power {
  public:
    // Runs busctl against logind's Manager and waits for it to exit. "b true" lets logind ask the
    // user for authorization. LogOff ends the current session when XDG_SESSION_ID is set, and
    // otherwise ends everything of this uid. PowerOffForced is sent as a plain PowerOff.
    bool perform(PowerAction action, std::string& fault) override {
        std::vector<std::string> args = {"busctl",
                                         "call",
                                         "--allow-interactive-authorization=yes",
                                         "org.freedesktop.login1",
                                         "/org/freedesktop/login1",
                                         "org.freedesktop.login1.Manager"};
        switch (action) {
        case PowerAction::LogOff: {
            const char* session = std::getenv("XDG_SESSION_ID");
            if (session && *session) {
                args.insert(args.end(), {"TerminateSession", "s", session});
            } else {
                args.insert(args.end(), {"TerminateUser", "u", std::to_string(getuid())});
            }
            break;
        }
        case PowerAction::Reboot:
            args.insert(args.end(), {"Reboot", "b", "true"});
            break;
        case PowerAction::PowerOff:
        case PowerAction::PowerOffForced:
            args.insert(args.end(), {"PowerOff", "b", "true"});
            break;
        case PowerAction::Suspend:
            args.insert(args.end(), {"Suspend", "b", "true"});
            break;
        case PowerAction::Hibernate:
            args.insert(args.end(), {"Hibernate", "b", "true"});
            break;
        }
        pid_t pid = 0;
        // Spawned detached, so busctl's reply and errors go to /dev/null.
        int err = spawnVector(args, true, pid);
        if (err != 0) {
            fault = std::string("busctl: ") + std::strerror(err);
            return false;
        }
        int status = 0;
        while (waitpid(pid, &status, 0) < 0) {
            if (errno != EINTR) {
                fault = "busctl: " + std::string(std::strerror(errno));
                return false;
            }
        }
        // A nonzero exit or a death by signal both count as refusal.
        if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
        fault = "systemd-logind refused the request";
        return false;
    }
};

// Every method reports nothing found or failure.
class NoDesktopWindows : public DesktopWindows {
  public:
    std::vector<DesktopWindow> list() override { return {}; }
    std::string activeTitle() override { return std::string(); }
    bool activate(const std::string&) override { return false; }
    bool closeByTitle(const std::string&) override { return false; }
};

} // namespace

// Callers see only the interfaces, while the implementations stay in this file.
std::unique_ptr<Processes> makePosixProcesses() {
    return std::make_unique<PosixProcesses>();
}
std::unique_ptr<Power> makeLogindPower() {
    return std::make_unique<LogindPower>();
}
std::unique_ptr<DesktopWindows> makeNoDesktopWindows() {
    return std::make_unique<NoDesktopWindows>();
}

} // namespace tavomi
