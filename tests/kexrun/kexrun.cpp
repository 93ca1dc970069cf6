// Runs one .kex test script with `tavomi --console` and compares what it prints with the
// expectations written in the script's own comments:
//
//   // expect: TEXT          next line of standard output (nothing after the colon: an empty line)
//   // expect stderr: TEXT   a substring that standard error must contain
//   // stdin: TEXT           next line fed to standard input (questions, input boxes)
//   // args: A B             extra command-line arguments after the script path
//   // exit: N               expected exit status (default 0)
//   // server: COMMAND       a helper started in the script's folder before the run; it binds
//                            127.0.0.1 and prints its port as its first line, which the program
//                            reads as TEST_SERVER_PORT; it is stopped after the run
//
// Usage: kexrun [--sandbox DIR] TAVOMI SCRIPT
//   --sandbox DIR  empties DIR first and creates the folders that HOME, XDG_*_HOME and TMPDIR
//                  name inside it, so every run starts from a clean home.
//
// Exit status 0 when the script passes, 1 otherwise.

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawnp so each child gets this process's environment, including the proxy
// removals and TEST_SERVER_PORT that main makes before spawning.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Limit on the program's own run; when it passes before the program exits, its whole process group
// is killed and the run fails.
constexpr auto kTimeout = std::chrono::seconds(20);
// How long output may stay open after the program itself has exited (processes it started).
constexpr auto kExitGrace = std::chrono::seconds(2);
// A runaway program is stopped rather than allowed to fill memory.
constexpr size_t kMaxOutput = 16 * 1024 * 1024;
// File placed in each sandbox this runner prepares; finding it lets a later run empty the folder
// again.
constexpr const char* kSandboxMarker = ".kexrun-sandbox";

struct Expectations {
    // Lines of standard output, matched in order and in full.
    std::vector<std::string> out;
    // Substrings that standard error must contain, in any order.
    std::vector<std::string> err;
    // Lines for standard input, each sent with a newline after it.
    std::vector<std::string> in;
    std::vector<std::string> args;
    int exitCode = 0;
    // Tells an explicit "// exit: 0" apart from the default, since only an explicit one counts as
    // an expectation.
    bool exitGiven = false;
    // The helper's command split into words; empty when the script names no server.
    std::vector<std::string> server;

    // stdin, args and server lines alone are not enough: main fails a script that sets none of
    // these.
    bool any() const { return !out.empty() || !err.empty() || exitGiven; }
};

// Splits text into lines at "\n"; a final newline does not start another line.
std::vector<std::string> splitLines(std::string_view text) {
    // Example: "a\n\nb\n" gives a, an empty line and b; empty text gives no lines, so an expected
    // empty line needs the program to print a newline.
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, nl - start));
        start = nl + 1;
    }
    return lines;
}

// Strips any mix of leading spaces, tabs and kIdeoSpace, so a directive may be indented; the end
// of the line is left alone because trailing blanks belong to the expected text.
std::string_view trimIndent(std::string_view s) {
    static constexpr std::string_view kIdeoSpace = "\xE3\x80\x80";
    for (;;) {
        if (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
            s.remove_prefix(1);
        } else if (s.substr(0, kIdeoSpace.size()) == kIdeoSpace) {
            s.remove_prefix(kIdeoSpace.size());
        } else {
            return s;
        }
    }
}

// Removes ASCII spaces and tabs at both ends; used only for the exit number.
std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

bool startsWith(std::string_view s, std::string_view p) {
    return s.substr(0, p.size()) == p;
}

// "// WORD" followed by the end, a blank or a colon: a line that means to be a directive.
bool looksLikeDirective(std::string_view line) {
    // Example: "// expectation" is an ordinary comment, while "// expect foo" counts as a
    // directive and then fails as unrecognised, so a misspelt directive stops the run instead of
    // being ignored.
    for (std::string_view word : {"// expect", "// stdin", "// args", "// exit", "// server"}) {
        if (startsWith(line, word)) {
            if (line.size() == word.size()) return true;
            char next = line[word.size()];
            if (next == ' ' || next == ':' || next == '\t') return true;
        }
    }
    return false;
}

// Reads the directives; returns an error text for a malformed one.
std::optional<std::string> parseExpectations(std::string_view script, Expectations& ex) {
    // A three-byte marker at the very start of the file is dropped before splitting.
    if (startsWith(script, "\xEF\xBB\xBF")) script.remove_prefix(3);
    std::vector<std::string> lines = splitLines(script);
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string_view line = lines[i];
        // Drops the carriage return of a CRLF line before the indent is trimmed and the directive
        // matched.
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        line = trimIndent(line);
        if (!looksLikeDirective(line)) continue;
        // One-based line number for the error messages.
        auto where = "line " + std::to_string(i + 1) + ": ";

        // The text of a directive is everything after "KEY: ", so trailing blanks count.
        auto value = [&](std::string_view key, std::string& out) {
            // A bare key gives an empty text; otherwise exactly one space must follow the key and
            // everything after it, further blanks included, is the text, so "// expect:x" matches
            // no key and is reported as unrecognised.
            if (line == key) {
                out.clear();
                return true;
            }
            if (startsWith(line, std::string(key) + " ")) {
                out = std::string(line.substr(key.size() + 1));
                return true;
            }
            return false;
        };
        std::string v;
        if (value("// expect:", v)) {
            ex.out.push_back(v);
        } else if (value("// expect stderr:", v)) {
            // An empty text would be found in any standard error, so it is refused.
            if (v.empty()) return where + "\"// expect stderr:\" needs a text";
            ex.err.push_back(v);
        } else if (value("// stdin:", v)) {
            ex.in.push_back(v);
        } else if (value("// args:", v)) {
            // Split on whitespace with no quoting; several args lines add up in order.
            std::istringstream words(v);
            std::copy(std::istream_iterator<std::string>(words),
                      std::istream_iterator<std::string>(), std::back_inserter(ex.args));
        } else if (value("// server:", v)) {
            // Only one helper per script; its command is split into words like args.
            if (!ex.server.empty()) return where + "a second \"// server:\"";
            std::istringstream words(v);
            std::copy(std::istream_iterator<std::string>(words),
                      std::istream_iterator<std::string>(), std::back_inserter(ex.server));
            if (ex.server.empty()) return where + "\"// server:\" needs a command";
        } else if (value("// exit:", v)) {
            std::string_view n = trimBlanks(v);
            int code = 0;
            // The whole trimmed text must parse as an int: " 3 " gives 3, "3x" is refused; the
            // number is checked before the duplicate.
            auto [end, ec] = std::from_chars(n.data(), n.data() + n.size(), code);
            if (n.empty() || ec != std::errc() || end != n.data() + n.size())
                return where + "\"// exit:\" needs a number, got \"" + v + "\"";
            if (ex.exitGiven) return where + "a second \"// exit:\"";
            ex.exitCode = code;
            ex.exitGiven = true;
        } else {
            // Any line that looks like a directive but matches no key fails the whole script.
            return where + "unrecognised directive: " + std::string(line);
        }
    }
    return std::nullopt;
}

// Reads the file as raw bytes; false when it cannot be opened or reading fails.
bool readFile(const std::string& path, std::string& out) {
    std::ifstream f(path, std::ios::binary);
    if (!f) return false;
    out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    return !f.bad();
}

// Shows control characters so that "\r" or a stray tab is visible in a mismatch report.
std::string visible(std::string_view s) {
    // Example: a, a tab and b print as "a\tb" with quotes; other control bytes become \xNN, and
    // bytes from 0x80 up pass through so UTF-8 text stays readable.
    std::string r = "\"";
    for (unsigned char c : s) {
        if (c == '\r') {
            r += "\\r";
        } else if (c == '\t') {
            r += "\\t";
        } else if (c < 0x20 || c == 0x7F) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            r += buf;
        } else if (c == '"' || c == '\\') {
            r += '\\';
            r += static_cast<char>(c);
        } else {
            r += static_cast<char>(c);
        }
    }
    return r + "\"";
}

// Refuses a relative path, and refuses to delete an existing folder unless it holds the marker
// file or is an empty directory.
bool prepareSandbox(const fs::path& dir) {
    std::error_code ec;
    if (!dir.is_absolute()) {
        std::printf("kexrun: --sandbox needs an absolute path: %s\n", dir.c_str());
        return false;
    }
    // Only a folder this runner made itself (or an empty one) is ever emptied.
    if (fs::exists(dir, ec)) {
        bool ours = fs::exists(dir / kSandboxMarker, ec);
        bool empty = fs::is_directory(dir, ec) && fs::is_empty(dir, ec);
        if (!ours && !empty) {
            std::printf("kexrun: refusing to empty %s: it is not a kexrun sandbox\n", dir.c_str());
            return false;
        }
        fs::remove_all(dir, ec);
        if (ec) {
            std::printf("kexrun: cannot empty %s: %s\n", dir.c_str(), ec.message().c_str());
            return false;
        }
    }
    fs::create_directories(dir, ec);
    // The marker is written right after the folder is recreated, so the next run with the same
    // folder may empty it.
    std::ofstream(dir / kSandboxMarker).put('\n');
    // The trailing slash keeps a variable naming a sibling such as /s/box2 from counting as inside
    // /s/box; variables outside the sandbox are left alone and their folders are not created.
    std::string prefix = dir.string() + "/";
    for (const char* var : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR",
                            "XDG_RUNTIME_DIR"}) {
        const char* v = std::getenv(var);
        if (v && startsWith(v, prefix)) {
            fs::create_directories(v, ec);
            // Desktop libraries refuse a runtime folder that others may enter.
            if (!ec && std::string_view(var) == "XDG_RUNTIME_DIR")
                fs::permissions(v, fs::perms::owner_all, ec);
        }
        if (ec) {
            std::printf("kexrun: cannot create %s: %s\n", v, ec.message().c_str());
            return false;
        }
    }
    return true;
}

struct RunResult {
    std::string out, err;
    int status = 0; // as from waitpid
    // Set when kTimeout passed before the program exited; its group was killed.
    bool timedOut = false;
    // Set when either stream passed kMaxOutput.
    bool tooLarge = false;
    // Non-empty when a pipe, the spawn or poll failed; main then reports only this.
    std::string spawnError;
};

// The program is spawned as leader of its own group, whose id equals its pid, so -pid reaches it
// and everything it started that stayed in the group; the second call reaches the pid itself.
void killGroup(pid_t pid) {
    ::kill(-pid, SIGKILL);
    ::kill(pid, SIGKILL);
}

// Keeps the standard descriptors occupied so that the pipes made below never land on 0-2.
void occupyStandardDescriptors() {
    // open returns the lowest free descriptor; because lower ones were handled first, a closed fd
    // gets /dev/null on that very number, and any other result is closed again.
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) == -1) {
            int nul = ::open("/dev/null", O_RDWR);
            if (nul != fd && nul >= 0) ::close(nul);
        }
    }
}

RunResult runProgram(const std::vector<std::string>& argv, const std::string& input) {
    RunResult r;
    int inPipe[2], outPipe[2], errPipe[2];
    // Close-on-exec on every end keeps stray copies out of the child: if it inherited the write
    // end of its own input, that input would never reach end of file.
    if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
        pipe2(errPipe, O_CLOEXEC) != 0) {
        r.spawnError = std::string("pipe: ") + std::strerror(errno);
        return r;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Each dup2 in the child places a copy at 0, 1 or 2 that stays open across exec, while the
    // originals close.
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);

    // Own process group, so a timeout also ends whatever the program started; default signal
    // handling, since this runner ignores SIGPIPE and ignored signals survive exec.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);

    std::vector<char*> cargv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);

    pid_t pid = 0;
    // posix_spawnp searches PATH when argv[0] has no slash, and returns its error as rc rather
    // than through errno.
    int rc = posix_spawnp(&pid, cargv[0], &actions, &attr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(inPipe[0]);
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (rc != 0) {
        r.spawnError = "cannot start " + argv[0] + ": " + std::strerror(rc);
        ::close(inPipe[1]);
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        return r;
    }

    int inFd = inPipe[1], outFd = outPipe[0], errFd = errPipe[0];
    // Non-blocking, so drain reads until nothing is left and a write to a full input pipe returns
    // at once instead of stalling the loop.
    for (int fd : {inFd, outFd, errFd}) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    size_t written = 0;
    if (input.empty()) {
        ::close(inFd); // end of input right away: a question is cancelled, never waits
        inFd = -1;
    }

    auto closeFd = [](int& fd) {
        if (fd >= 0) ::close(fd);
        fd = -1;
    };
    // Reads everything currently available, returning once the buffer passes kMaxOutput so the
    // loop can stop the program; end of file or a read error closes the descriptor, which is how
    // the loop learns a stream is finished.
    auto drain = [&](int& fd, std::string& into) {
        char buf[65536];
        for (;;) {
            ssize_t n = ::read(fd, buf, sizeof buf);
            if (n > 0) {
                into.append(buf, static_cast<size_t>(n));
                if (into.size() > kMaxOutput) return;
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            closeFd(fd); // end of file or error
            return;
        }
    };

    const auto deadline = Clock::now() + kTimeout;
    bool reaped = false;
    Clock::time_point exitedAt;
    for (;;) {
        if (!reaped) {
            // Checked without blocking on every pass; once the program is reaped, no more input is
            // written.
            pid_t w = ::waitpid(pid, &r.status, WNOHANG);
            if (w == pid) {
                reaped = true;
                exitedAt = Clock::now();
                closeFd(inFd);
            }
        }
        // Normal end: the program has exited and both streams reached end of file.
        if (reaped && outFd < 0 && errFd < 0) break;
        auto now = Clock::now();
        // The timeout applies only before the program exits; afterwards only the grace period
        // counts.
        if (!reaped && now >= deadline) {
            r.timedOut = true;
            killGroup(pid);
            ::waitpid(pid, &r.status, 0);
            break;
        }
        // Example: the program exits at 1.0 s but a process it started keeps standard output open;
        // at 3.0 s the group is killed and the loop ends with what was read.
        if (reaped && now >= exitedAt + kExitGrace) {
            killGroup(pid); // leftovers still holding the output open
            break;
        }

        pollfd fds[3];
        nfds_t n = 0;
        if (outFd >= 0) fds[n++] = {outFd, POLLIN, 0};
        if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
        if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
        // The 50 ms poll limit also paces the waitpid checks; with no descriptors left poll just
        // sleeps, and EINTR is not a failure.
        if (::poll(n ? fds : nullptr, n, 50) < 0 && errno != EINTR) {
            r.spawnError = std::string("poll: ") + std::strerror(errno);
            killGroup(pid);
            if (!reaped) ::waitpid(pid, &r.status, 0);
            break;
        }
        for (nfds_t i = 0; i < n; ++i) {
            if (fds[i].revents == 0) continue;
            // A hang-up on an output pipe also wakes poll; the read then returns end of file and
            // drain closes it.
            if (fds[i].fd == outFd) {
                drain(outFd, r.out);
            } else if (fds[i].fd == errFd) {
                drain(errFd, r.err);
            } else if (fds[i].fd == inFd) {
                // POLLERR or POLLHUP on the write end means the program closed its input.
                if (fds[i].revents & (POLLERR | POLLHUP)) {
                    closeFd(inFd); // the program closed its input: the rest is not wanted
                    continue;
                }
                // Writes as much of the rest as the pipe takes: with 7 bytes of input and 4
                // accepted, written is 4 and the next POLLOUT sends the last 3, after which the
                // end is closed so the program sees end of file.
                ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
                if (w > 0)
                    written += static_cast<size_t>(w);
                else if (w < 0 && errno != EAGAIN && errno != EINTR)
                    closeFd(inFd);
                if (written == input.size()) closeFd(inFd);
            }
        }
        // Checked after each batch, since drain stops reading past the limit but leaves the
        // program running.
        if (r.out.size() > kMaxOutput || r.err.size() > kMaxOutput) {
            r.tooLarge = true;
            killGroup(pid);
            if (!reaped) ::waitpid(pid, &r.status, 0);
            break;
        }
    }
    // Whatever is still open after a timeout, overflow or early break is closed here.
    closeFd(inFd);
    closeFd(outFd);
    closeFd(errFd);
    return r;
}

// A helper server for the run: started in `folder` in a process group of its own; its first
// line of output is the port it listens on.
struct Server {
    // 0 when no helper runs; otherwise the pid leading its group, which stays set even when the
    // port line is bad, so the caller must still stop it.
    pid_t pid = 0;
    std::string port;
    std::string error;
};

Server startServer(const std::vector<std::string>& argv, const std::string& folder) {
    Server s;
    int outPipe[2];
    if (pipe2(outPipe, O_CLOEXEC) != 0) {
        s.error = std::string("pipe: ") + std::strerror(errno);
        return s;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only standard output is redirected; the helper shares the runner's standard input and
    // standard error.
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                        POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> cargv;
    for (const auto& a : argv) cargv.push_back(const_cast<char*>(a.c_str()));
    cargv.push_back(nullptr);
    int rc = posix_spawnp(&s.pid, cargv[0], &actions, &attr, cargv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    ::close(outPipe[1]);
    if (rc != 0) {
        s.pid = 0;
        s.error = "cannot start " + argv[0] + ": " + std::strerror(rc);
        ::close(outPipe[0]);
        return s;
    }
    // The first line, within a few seconds.
    std::string line;
    // Reads until a newline arrives, the helper closes its output, or 10 s pass; each 100 ms poll
    // timeout only rechecks the deadline.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (line.find('\n') == std::string::npos && Clock::now() < deadline) {
        pollfd p{outPipe[0], POLLIN, 0};
        if (::poll(&p, 1, 100) <= 0) continue;
        char buf[256];
        ssize_t n = ::read(outPipe[0], buf, sizeof buf);
        if (n <= 0) break;
        line.append(buf, static_cast<size_t>(n));
    }
    ::close(outPipe[0]);
    // Everything after the first newline is dropped; without a newline the whole text is checked.
    line = line.substr(0, line.find('\n'));
    int port = 0;
    auto [end, ec] = std::from_chars(line.data(), line.data() + line.size(), port);
    // The line must be only the digits of a port from 1 to 65535, e.g. "8080"; " 8080" or "8080"
    // followed by a carriage return is refused.
    if (line.empty() || ec != std::errc() || end != line.data() + line.size() || port <= 0 ||
        port > 65535) {
        s.error = "the server printed no port: " + visible(line);
        return s;
    }
    s.port = line;
    return s;
}

void stopServer(Server& s) {
    if (s.pid <= 0) return;
    ::kill(-s.pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 20; ++i) {
        if (::waitpid(s.pid, &status, WNOHANG) == s.pid) {
            s.pid = 0;
            return;
        }
        ::usleep(50 * 1000);
    }
    killGroup(s.pid);
    ::waitpid(s.pid, &status, 0);
    s.pid = 0;
}

struct Report {
    std::vector<std::string> problems;
    void add(std::string s) { problems.push_back(std::move(s)); }
};

void compareStdout(const std::vector<std::string>& expected, const std::string& actualText,
                   Report& rep) {
    std::vector<std::string> actual = splitLines(actualText);
    size_t common = std::min(expected.size(), actual.size());
    size_t i = 0;
    while (i < common && expected[i] == actual[i]) ++i;
    if (i == common && expected.size() == actual.size()) return;
    std::string msg = "standard output differs at line " + std::to_string(i + 1) + " (expected " +
                      std::to_string(expected.size()) + " lines, got " +
                      std::to_string(actual.size()) + ")\n";
    msg += "  expected: " + (i < expected.size() ? visible(expected[i]) : "<no line>") + "\n";
    msg += "  actual:   " + (i < actual.size() ? visible(actual[i]) : "<no line>");
    rep.add(msg);
}

std::string describeStatus(int status) {
    // Example: a normal exit with 3 gives "exit status 3"; a program killed by SIGKILL gives
    // signal 9 with the system's name for it.
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char* name = strsignal(WTERMSIG(status));
        return "killed by signal " + std::to_string(WTERMSIG(status)) + " (" + (name ? name : "?") +
               ")";
    }
    return "status " + std::to_string(status);
}

// Prints captured output, cut short when a runaway program produced a flood of it.
void printCapped(const std::string& text) {
    // At most 64 KiB of each stream is printed and the rest is only counted.
    constexpr size_t kShown = 64 * 1024;
    size_t n = std::min(text.size(), kShown);
    std::fwrite(text.data(), 1, n, stdout);
    if (n < text.size()) {
        std::printf("\n<%zu more bytes not shown>\n", text.size() - n);
    } else if (n > 0 && text.back() != '\n') {
        // Marks output whose last line lacks a newline, which the line count would otherwise hide.
        std::printf("\n<no newline at end>\n");
    }
}

int usage() {
    std::printf("usage: kexrun [--sandbox DIR] TAVOMI SCRIPT.kex\n");
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    // Ignored so that writing to a program that already closed its input fails with EPIPE instead
    // of killing the runner; both spawns restore the default for the child.
    std::signal(SIGPIPE, SIG_IGN);
    occupyStandardDescriptors();

    std::vector<std::string> args(argv + 1, argv + argc);
    std::optional<fs::path> sandbox;
    // --sandbox is recognised only as the first argument, followed by its folder.
    if (args.size() >= 2 && args[0] == "--sandbox") {
        sandbox = fs::path(args[1]);
        args.erase(args.begin(), args.begin() + 2);
    }
    if (args.size() != 2) return usage();
    const std::string& tavomi = args[0];
    const std::string& script = args[1];

    std::string source;
    if (!readFile(script, source)) {
        std::printf("FAIL %s: cannot read the script\n", script.c_str());
        return 1;
    }
    Expectations ex;
    if (auto err = parseExpectations(source, ex)) {
        std::printf("FAIL %s: %s\n", script.c_str(), err->c_str());
        return 1;
    }
    // Reported before the sandbox or a helper is set up.
    if (!ex.any()) {
        std::printf("FAIL %s: no expectations (add \"// expect:\", \"// expect stderr:\" or "
                    "\"// exit:\" lines)\n",
                    script.c_str());
        return 1;
    }
    // The sandbox is prepared before anything is spawned, since both the helper and the program
    // inherit the environment naming its folders.
    if (sandbox && !prepareSandbox(*sandbox)) return 1;

    // The script's args follow the script path.
    std::vector<std::string> command = {tavomi, "--console", script};
    command.insert(command.end(), ex.args.begin(), ex.args.end());
    std::string input;
    // Example: stdin lines yes and no become "yes\nno\n"; no stdin lines give empty input, which
    // runProgram closes at once.
    for (const auto& line : ex.in) input += line + "\n";

    Server server;
    if (!ex.server.empty()) {
        // Transfers go straight to the helper on 127.0.0.1, never through a proxy.
        for (const char* var : {"http_proxy", "https_proxy", "HTTP_PROXY", "HTTPS_PROXY",
                                "all_proxy", "ALL_PROXY", "no_proxy", "NO_PROXY"})
            ::unsetenv(var);
        // The helper runs in the script's folder, made absolute against the runner's current
        // folder.
        fs::path folder = fs::absolute(fs::path(script)).parent_path();
        server = startServer(ex.server, folder.string());
        if (!server.error.empty()) {
            // A helper that started but printed no usable port is still running, so it is stopped
            // before failing.
            stopServer(server);
            std::printf("FAIL %s: %s\n", script.c_str(), server.error.c_str());
            return 1;
        }
        ::setenv("TEST_SERVER_PORT", server.port.c_str(), 1);
    }
    RunResult r = runProgram(command, input);
    // Stopped right after the run whether it passed or not; with no helper, pid 0 makes this do
    // nothing.
    stopServer(server);
    Report rep;
    // A spawn failure, timeout or flood skips every comparison, since the output is incomplete.
    if (!r.spawnError.empty()) {
        rep.add(r.spawnError);
    } else if (r.timedOut) {
        rep.add("timed out after " + std::to_string(kTimeout.count()) + " s and was killed");
    } else if (r.tooLarge) {
        rep.add("printed more than " + std::to_string(kMaxOutput) + " bytes and was stopped");
    } else {
        compareStdout(ex.out, r.out, rep);
        for (const auto& part : ex.err) {
            if (r.err.find(part) == std::string::npos)
                rep.add("standard error lacks " + visible(part));
        }
        bool exitedNormally = WIFEXITED(r.status);
        // A program ended by a signal fails even when the expected status is the default 0.
        if (!exitedNormally || WEXITSTATUS(r.status) != ex.exitCode)
            rep.add("expected exit status " + std::to_string(ex.exitCode) + ", got " +
                    describeStatus(r.status));
        // A sanitizer report is a failure even when the program's status looks right.
        for (std::string_view mark :
             {"ERROR: AddressSanitizer", "ERROR: LeakSanitizer", ": runtime error: "}) {
            if (r.err.find(mark) != std::string::npos)
                rep.add("sanitizer report in standard error (" + std::string(mark) + ")");
        }
    }

    if (rep.problems.empty()) {
        std::printf("PASS %s\n", script.c_str());
        return 0;
    }
    std::printf("FAIL %s\n", script.c_str());
    for (const auto& p : rep.problems) std::printf("* %s\n", p.c_str());
    std::printf("--- command:");
    for (const auto& c : command) std::printf(" %s", c.c_str());
    // Counted with splitLines, so a final newline adds no line.
    std::printf("\n--- actual standard output (%zu lines) ---\n", splitLines(r.out).size());
    printCapped(r.out);
    std::printf("--- standard error ---\n");
    printCapped(r.err);
    std::printf("--- end ---\n");
    return 1;
}
