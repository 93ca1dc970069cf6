// Other programs' windows on X11, against a private Xvfb server. The test plays the window
// manager through its own connection: it makes the client windows, keeps the EWMH properties of
// the root and receives the client messages sent to the root.
#include "platform/send_keys.h"
#include "platform/x11_windows.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string>
#include <string_view>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

namespace tavomi {
namespace {

std::string findOnPath(const char* name) {
    const char* path = std::getenv("PATH");
    std::string_view rest = path ? path : "/usr/bin:/bin";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string_view dir = rest.substr(0, colon);
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (dir.empty()) continue;
        const std::string candidate = std::string(dir) + "/" + name;
        struct stat st;
        if (stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
            access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::string();
}

// A private X server. With -displayfd it reports its display number once it accepts
// connections; without a number given it chooses a free one, so no display in use is reached.
class Xvfb {
  public:
    Xvfb() = default;
    Xvfb(const Xvfb&) = delete;
    Xvfb& operator=(const Xvfb&) = delete;
    ~Xvfb() { stop(); }

    bool start(const std::string& binary, int display, std::string& why) {
        stop();
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0 || fds[1] <= 2) {
            why = "no pipe for -displayfd";
            return false;
        }
        // Everything the child needs is made before fork: it may only exec.
        const std::string displayArg = ":" + std::to_string(display);
        const std::string fdArg = std::to_string(fds[1]);
        std::vector<const char*> argv = {binary.c_str()};
        if (display >= 0) argv.push_back(displayArg.c_str());
        for (const char* a : {"-displayfd", fdArg.c_str(), "-nolisten", "tcp", "-noreset",
                              "-extension", "GLX", "-screen", "0", "320x240x24"})
            argv.push_back(a);
        argv.push_back(nullptr);
        const pid_t parent = getpid();
        const pid_t pid = fork();
        if (pid < 0) {
            why = std::string("fork: ") + std::strerror(errno);
            close(fds[0]);
            close(fds[1]);
            return false;
        }
        if (pid == 0) {
            // The server must not outlive a test run that crashes.
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            const int null = open("/dev/null", O_RDWR);
            if (null >= 0) {
                dup2(null, 0);
                dup2(null, 1);
                dup2(null, 2);
            }
            fcntl(fds[1], F_SETFD, 0);
            execv(argv[0], const_cast<char* const*>(argv.data()));
            _exit(127);
        }
        pid_ = pid;
        close(fds[1]);
        std::string reported;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (reported.find('\n') == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                deadline - std::chrono::steady_clock::now());
            pollfd p{fds[0], POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) break;
            char buf[32];
            const ssize_t n = read(fds[0], buf, sizeof buf);
            if (n <= 0) break;
            reported.append(buf, static_cast<size_t>(n));
        }
        close(fds[0]);
        if (reported.find('\n') == std::string::npos) {
            why = "Xvfb did not report a display";
            stop();
            return false;
        }
        display_ = std::atoi(reported.c_str());
        return true;
    }

    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        // SIGTERM lets it remove its lock file and socket; a server that hangs is killed.
        for (int i = 0; i < 200; ++i) {
            if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
                pid_ = -1;
                return;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    int display() const { return display_; }
    std::string name() const { return ":" + std::to_string(display_); }

  private:
    pid_t pid_ = -1;
    int display_ = -1;
};

// Stands between the code under test and a server, on a display number it holds for the whole
// test: cutting its connections is a server going away, pointing it at another server is a
// new server under the same name, and no display number is ever given up for others to take.
class Relay {
  public:
    Relay() = default;
    Relay(const Relay&) = delete;
    Relay& operator=(const Relay&) = delete;
    ~Relay() {
        if (thread_.joinable()) {
            {
                std::lock_guard lock(m_);
                stop_ = true;
            }
            wake();
            thread_.join();
        }
        for (int fd : {listener_, wake_[0], wake_[1]})
            if (fd >= 0) close(fd);
    }

    bool start(std::string& why) {
        if (pipe2(wake_, O_CLOEXEC) != 0) {
            why = "no pipe for the relay";
            return false;
        }
        // Binding the abstract name is what claims a display number on Linux; start high
        // to stay clear of the numbers people use.
        for (int n = 600; n < 1600 && listener_ < 0; ++n) {
            const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (fd < 0) break;
            sockaddr_un addr{};
            socklen_t len = socketAddress(n, addr);
            if (bind(fd, reinterpret_cast<sockaddr*>(&addr), len) == 0 && listen(fd, 8) == 0) {
                listener_ = fd;
                display_ = n;
            } else {
                close(fd);
            }
        }
        if (listener_ < 0) {
            why = "no free display number for the relay";
            return false;
        }
        thread_ = std::thread([this] { run(); });
        return true;
    }

    std::string name() const { return ":" + std::to_string(display_); }

    // New connections go to this display; -1 refuses them.
    void forwardTo(int display) {
        std::lock_guard lock(m_);
        target_ = display;
    }

    // Closes every relayed connection and returns once they are closed.
    void cut() {
        std::unique_lock lock(m_);
        cutAsked_ = true;
        wake();
        done_.wait(lock, [this] { return !cutAsked_; });
    }

  private:
    static socklen_t socketAddress(int display, sockaddr_un& addr) {
        addr.sun_family = AF_UNIX;
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(display);
        std::memcpy(addr.sun_path + 1, path.data(), path.size()); // sun_path[0] = 0: abstract
        return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
    }

    void wake() {
        const char c = 0;
        [[maybe_unused]] ssize_t n = write(wake_[1], &c, 1);
    }

    static bool sendAll(int fd, const char* p, size_t n) {
        while (n > 0) {
            const ssize_t k = send(fd, p, n, MSG_NOSIGNAL);
            if (k <= 0) return false;
            p += k;
            n -= static_cast<size_t>(k);
        }
        return true;
    }

    void closeLinks() {
        for (auto [a, b] : links_) {
            close(a);
            close(b);
        }
        links_.clear();
    }

    void run() {
        for (;;) {
            std::vector<pollfd> fds = {{wake_[0], POLLIN, 0}, {listener_, POLLIN, 0}};
            for (auto [a, b] : links_) {
                fds.push_back({a, POLLIN, 0});
                fds.push_back({b, POLLIN, 0});
            }
            if (poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR) return;
            std::lock_guard lock(m_);
            if (fds[0].revents) {
                char buf[64];
                [[maybe_unused]] ssize_t n = read(wake_[0], buf, sizeof buf);
                if (stop_) {
                    closeLinks();
                    return;
                }
                if (cutAsked_) {
                    closeLinks();
                    cutAsked_ = false;
                    done_.notify_all();
                    continue;
                }
            }
            std::vector<bool> broken(links_.size(), false);
            for (size_t i = 0; i < links_.size(); ++i) {
                for (int side = 0; side < 2 && !broken[i]; ++side) {
                    if (!fds[2 + 2 * i + side].revents) continue;
                    const int from = side ? links_[i].second : links_[i].first;
                    const int to = side ? links_[i].first : links_[i].second;
                    char buf[16384];
                    const ssize_t n = read(from, buf, sizeof buf);
                    broken[i] = n <= 0 || !sendAll(to, buf, static_cast<size_t>(n));
                }
            }
            for (size_t i = links_.size(); i-- > 0;) {
                if (!broken[i]) continue;
                close(links_[i].first);
                close(links_[i].second);
                links_.erase(links_.begin() + static_cast<std::ptrdiff_t>(i));
            }
            if (fds[1].revents) {
                const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
                if (client < 0) continue;
                int server = -1;
                if (target_ >= 0) {
                    server = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
                    sockaddr_un addr{};
                    const socklen_t len = socketAddress(target_, addr);
                    if (server >= 0 &&
                        connect(server, reinterpret_cast<sockaddr*>(&addr), len) != 0) {
                        close(server);
                        server = -1;
                    }
                }
                if (server < 0) {
                    close(client);
                } else {
                    links_.emplace_back(client, server);
                }
            }
        }
    }

    int listener_ = -1;
    int wake_[2] = {-1, -1};
    int display_ = -1;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable done_;
    int target_ = -1;
    bool cutAsked_ = false;
    bool stop_ = false;
    std::vector<std::pair<int, int>> links_;
};

// DISPLAY for the code under test, restored afterwards (the caller's is never used).
class ScopedDisplay {
  public:
    explicit ScopedDisplay(const char* value) {
        if (const char* old = std::getenv("DISPLAY")) saved_ = old;
        if (value) {
            setenv("DISPLAY", value, 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    ~ScopedDisplay() {
        if (saved_) {
            setenv("DISPLAY", saved_->c_str(), 1);
        } else {
            unsetenv("DISPLAY");
        }
    }
    ScopedDisplay(const ScopedDisplay&) = delete;
    ScopedDisplay& operator=(const ScopedDisplay&) = delete;

  private:
    std::optional<std::string> saved_;
};

struct Message {
    xcb_window_t window = 0;
    xcb_atom_t type = 0;
    uint32_t data[5] = {};
};

// The window manager's side of the desktop.
class FakeWm {
  public:
    explicit FakeWm(const std::string& display) {
        int screen = 0;
        c_ = xcb_connect(display.c_str(), &screen);
        if (xcb_connection_has_error(c_)) return;
        xcb_screen_iterator_t it = xcb_setup_roots_iterator(xcb_get_setup(c_));
        if (it.rem <= 0) return;
        screen_ = it.data;
        // The server is kept between tests (-noreset): start from a root without a client list.
        for (const char* name :
             {"_NET_CLIENT_LIST", "_NET_CLIENT_LIST_STACKING", "_NET_ACTIVE_WINDOW"})
            xcb_delete_property(c_, screen_->root, atom(name));
        sync();
    }
    ~FakeWm() { xcb_disconnect(c_); }
    FakeWm(const FakeWm&) = delete;
    FakeWm& operator=(const FakeWm&) = delete;

    bool ok() const { return screen_ && !xcb_connection_has_error(c_); }

    xcb_atom_t atom(const char* name) {
        auto found = atoms_.find(name);
        if (found != atoms_.end()) return found->second;
        auto cookie = xcb_intern_atom(c_, 0, static_cast<uint16_t>(std::strlen(name)), name);
        xcb_intern_atom_reply_t* r = xcb_intern_atom_reply(c_, cookie, nullptr);
        const xcb_atom_t a = r ? r->atom : XCB_NONE;
        std::free(r);
        atoms_[name] = a;
        return a;
    }

    xcb_window_t window(bool mapped = true) {
        const xcb_window_t w = xcb_generate_id(c_);
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, w, screen_->root, 0, 0, 20, 20, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen_->root_visual, 0, nullptr);
        if (mapped) xcb_map_window(c_, w);
        return w;
    }
    void destroy(xcb_window_t w) { xcb_destroy_window(c_, w); }

    void text(xcb_window_t w, xcb_atom_t property, xcb_atom_t type, std::string_view bytes) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, 8,
                            static_cast<uint32_t>(bytes.size()), bytes.data());
    }
    void text(xcb_window_t w, const char* property, std::string_view utf8) {
        text(w, atom(property), atom("UTF8_STRING"), utf8);
    }
    void words(xcb_window_t w, xcb_atom_t property, xcb_atom_t type,
               const std::vector<uint32_t>& values) {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, w, property, type, 32,
                            static_cast<uint32_t>(values.size()), values.data());
    }
    void rootWindows(const char* property, const std::vector<xcb_window_t>& values) {
        words(screen_->root, atom(property), XCB_ATOM_WINDOW, values);
    }
    void removeRoot(const char* property) {
        xcb_delete_property(c_, screen_->root, atom(property));
    }

    // Only one client may redirect the root's children: this one, as a window manager does.
    bool takeRedirect() {
        const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT;
        auto cookie =
            xcb_change_window_attributes_checked(c_, screen_->root, XCB_CW_EVENT_MASK, &mask);
        xcb_generic_error_t* e = xcb_request_check(c_, cookie);
        std::free(e);
        return e == nullptr;
    }

    // A round trip: every request made before has been handled.
    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    // The client messages that reached this connection. `other` is synced first, so whatever
    // it sent before has been delivered; the reply to our own round trip comes after it.
    std::vector<Message> messages(DesktopWindows& other) {
        other.activeTitle();
        sync();
        std::vector<Message> out;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            if ((e->response_type & 0x7F) == XCB_CLIENT_MESSAGE) {
                const auto* cm = reinterpret_cast<const xcb_client_message_event_t*>(e);
                Message m;
                m.window = cm->window;
                m.type = cm->type;
                if (cm->format == 32)
                    for (int i = 0; i < 5; ++i) m.data[i] = cm->data.data32[i];
                out.push_back(m);
            }
            std::free(e);
        }
        return out;
    }

  private:
    xcb_connection_t* c_ = nullptr;
    xcb_screen_t* screen_ = nullptr;
    std::map<std::string, xcb_atom_t> atoms_;
};

std::string describe(const DesktopWindow& w) {
    return std::to_string(w.handle) + " [" + w.className + "] \"" + w.title + "\"" +
           (w.visible ? " visible" : "") + (w.owned ? " owned" : "");
}

std::vector<std::string> describe(const std::vector<DesktopWindow>& windows) {
    std::vector<std::string> out;
    for (const DesktopWindow& w : windows) out.push_back(describe(w));
    return out;
}

std::vector<unsigned long long> handles(const std::vector<DesktopWindow>& windows) {
    std::vector<unsigned long long> out;
    for (const DesktopWindow& w : windows) out.push_back(w.handle);
    return out;
}

TEST(X11WindowsNoServer, GivesNothing) {
    // Never a real server: no DISPLAY, an empty one, one that cannot be parsed.
    const char* const displays[] = {nullptr, "", ":x", "nohost.invalid:notanumber"};
    for (const char* d : displays) {
        ScopedDisplay display(d);
        EXPECT_EQ(makeX11DesktopWindows(), nullptr) << (d ? d : "(unset)");
    }
}

// What one call sent to the root: nothing when `window` is XCB_NONE, else one client message
// of `type` to `window` whose data word `sourceWord` says the request comes from a pager.
void expectSent(const std::vector<Message>& got, const std::string& title, xcb_window_t window,
                xcb_atom_t type, size_t sourceWord) {
    if (window == XCB_NONE) {
        EXPECT_TRUE(got.empty()) << title;
        return;
    }
    ASSERT_EQ(got.size(), 1u) << title;
    EXPECT_EQ(got[0].window, window) << title;
    EXPECT_EQ(got[0].type, type) << title;
    EXPECT_EQ(got[0].data[sourceWord], 2u) << title << ": source is a pager";
}

class X11Windows : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        binary_ = findOnPath("Xvfb");
        if (binary_.empty()) {
            unavailable_ = "Xvfb is not installed";
            return;
        }
        server_ = std::make_unique<Xvfb>();
        if (!server_->start(binary_, -1, unavailable_)) server_.reset();
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override {
        if (!server_) GTEST_SKIP() << unavailable_;
        wm_ = std::make_unique<FakeWm>(server_->name());
        ASSERT_TRUE(wm_->ok()) << "no connection to " << server_->name();
    }

    std::unique_ptr<DesktopWindows> open() {
        ScopedDisplay display(server_->name().c_str());
        return makeX11DesktopWindows();
    }

    static inline std::string binary_;
    static inline std::string unavailable_;
    static inline std::unique_ptr<Xvfb> server_;
    std::unique_ptr<FakeWm> wm_;
};

TEST_F(X11Windows, ListsTheClientListWithNamesClassesAndStates) {
    FakeWm& wm = *wm_;
    const xcb_window_t notepad = wm.window();
    wm.text(notepad, "_NET_WM_NAME", "メモ帳 - 無題");
    wm.text(notepad, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "not this one");
    wm.text(notepad, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING,
            std::string_view("notepad\0Notepad\0", 16));
    // Only the ICCCM name, in Latin-1.
    const xcb_window_t latin = wm.window();
    wm.text(latin, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, "Caf\xE9 cr\xE8me");
    wm.text(latin, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, std::string_view("xterm\0XTerm\0", 12));
    const xcb_window_t dialog = wm.window();
    wm.text(dialog, "_NET_WM_NAME", "保存の確認");
    wm.words(dialog, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, {notepad});
    const xcb_window_t unmapped = wm.window(false);
    wm.text(unmapped, "_NET_WM_NAME", "隠れた窓");
    const xcb_window_t minimised = wm.window();
    wm.text(minimised, "_NET_WM_NAME", "最小化");
    wm.words(minimised, wm.atom("_NET_WM_STATE"), XCB_ATOM_ATOM,
             {wm.atom("_NET_WM_STATE_ABOVE"), wm.atom("_NET_WM_STATE_HIDDEN")});
    // Ill-formed UTF-8 and a class property without the class part.
    const xcb_window_t broken = wm.window();
    wm.text(broken, "_NET_WM_NAME",
            "ab\xFF"
            "cd\xE3\x81");
    wm.text(broken, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, "solo");
    // Longer than what is read: cut at a whole character.
    std::string longTitle;
    for (int i = 0; i < 3000; ++i) longTitle += "あ";
    const xcb_window_t verbose = wm.window();
    wm.text(verbose, "_NET_WM_NAME", longTitle);
    const xcb_window_t untitled = wm.window();
    const xcb_window_t gone = wm.window();
    wm.destroy(gone);
    wm.rootWindows("_NET_CLIENT_LIST",
                   {dialog, notepad, gone, latin, unmapped, minimised, broken, verbose, untitled});
    wm.sync();

    auto windows = open();
    ASSERT_NE(windows, nullptr);
    const std::vector<DesktopWindow> listed = windows->list();
    std::string cutTitle;
    for (int i = 0; i < 8192 / 3; ++i) cutTitle += "あ";
    auto row = [](xcb_window_t w, const char* cls, const std::string& title, bool visible,
                  bool owned) {
        return describe(DesktopWindow{w, cls, title, visible, owned});
    };
    const std::vector<std::string> expected = {
        row(dialog, "", "保存の確認", true, true),
        row(notepad, "Notepad", "メモ帳 - 無題", true, false),
        row(latin, "XTerm", "Café crème", true, false),
        row(unmapped, "", "隠れた窓", false, false),
        row(minimised, "", "最小化", false, false),
        row(broken, "", "ab\uFFFDcd\uFFFD", true, false),
        row(verbose, "", cutTitle, true, false),
        row(untitled, "", "", true, false),
    };
    EXPECT_EQ(describe(listed), expected);
}

TEST_F(X11Windows, FallsBackToStackingThenToRootChildren) {
    FakeWm& wm = *wm_;
    const xcb_window_t a = wm.window(), b = wm.window(false), c = wm.window();
    struct Case {
        const char* what;
        bool clientList;
        bool stacking;
        std::vector<unsigned long long> expected;
    };
    const Case cases[] = {
        {"client list wins", true, true, {c, a, b}},
        {"stacking list", false, true, {b, c, a}},
        // The root's children come bottom to top, in creation order here.
        {"root children", false, false, {a, b, c}},
    };
    auto windows = open();
    ASSERT_NE(windows, nullptr);
    for (const Case& k : cases) {
        if (k.clientList) {
            wm.rootWindows("_NET_CLIENT_LIST", {c, a, b});
        } else {
            wm.removeRoot("_NET_CLIENT_LIST");
        }
        if (k.stacking) {
            wm.rootWindows("_NET_CLIENT_LIST_STACKING", {b, c, a});
        } else {
            wm.removeRoot("_NET_CLIENT_LIST_STACKING");
        }
        wm.sync();
        EXPECT_EQ(handles(windows->list()), k.expected) << k.what;
    }
}

TEST_F(X11Windows, ActiveTitleFollowsTheRootProperty) {
    FakeWm& wm = *wm_;
    const xcb_window_t named = wm.window();
    wm.text(named, "_NET_WM_NAME", "作業中の窓");
    const xcb_window_t gone = wm.window();
    wm.destroy(gone);
    wm.rootWindows("_NET_CLIENT_LIST", {named});
    struct Case {
        const char* what;
        std::optional<xcb_window_t> active; // nullopt: no property at all
        std::string expected;
    };
    const Case cases[] = {
        {"named window", named, "作業中の窓"},
        {"None", XCB_NONE, ""},
        {"destroyed window", gone, ""},
        {"no property", std::nullopt, ""},
    };
    auto windows = open();
    ASSERT_NE(windows, nullptr);
    for (const Case& k : cases) {
        if (k.active) {
            wm.rootWindows("_NET_ACTIVE_WINDOW", {*k.active});
        } else {
            wm.removeRoot("_NET_ACTIVE_WINDOW");
        }
        wm.sync();
        EXPECT_EQ(windows->activeTitle(), k.expected) << k.what;
    }
}

TEST_F(X11Windows, ActivateAsksTheWindowManagerForTheBestMatch) {
    FakeWm& wm = *wm_;
    const xcb_window_t draft = wm.window(), copy = wm.window(), sheet = wm.window();
    wm.text(draft, "_NET_WM_NAME", "下書き - 報告書");
    wm.text(copy, "_NET_WM_NAME", "報告書 - 表計算 (2)");
    wm.text(sheet, "_NET_WM_NAME", "報告書 - 表計算");
    wm.rootWindows("_NET_CLIENT_LIST", {draft, copy, sheet});
    ASSERT_TRUE(wm.takeRedirect());
    wm.sync();
    struct Case {
        std::string title;
        xcb_window_t expected; // XCB_NONE: no match, nothing sent
    };
    const Case cases[] = {
        // Exact beats an earlier window that begins with it.
        {"報告書 - 表計算", sheet},
        // Begins-with beats an earlier window that ends with it.
        {"報告書", copy},
        {"下書き", draft},
        {"表計算", sheet},
        {"- 報告書", draft},
        // Neither the start nor the end of a title.
        {"計算 (", XCB_NONE},
        {"まったく別の窓", XCB_NONE},
        {"", XCB_NONE},
    };
    auto windows = open();
    ASSERT_NE(windows, nullptr);
    const xcb_atom_t activeWindow = wm.atom("_NET_ACTIVE_WINDOW");
    for (const Case& k : cases) {
        EXPECT_EQ(windows->activate(k.title), k.expected != XCB_NONE) << k.title;
        expectSent(wm.messages(*windows), k.title, k.expected, activeWindow, 0);
    }
}

TEST_F(X11Windows, CloseByTitleAsksForExactTitlesOnly) {
    FakeWm& wm = *wm_;
    const xcb_window_t longer = wm.window(), exact = wm.window();
    wm.text(longer, "_NET_WM_NAME", "報告書 - 表計算");
    wm.text(exact, "_NET_WM_NAME", "報告書");
    wm.rootWindows("_NET_CLIENT_LIST", {longer, exact});
    ASSERT_TRUE(wm.takeRedirect());
    wm.sync();
    struct Case {
        std::string title;
        xcb_window_t expected;
    };
    const Case cases[] = {
        {"報告書", exact}, {"報告書 - 表計算", longer}, {"表計算", XCB_NONE}, {"報告", XCB_NONE},
        {"", XCB_NONE},
    };
    auto windows = open();
    ASSERT_NE(windows, nullptr);
    const xcb_atom_t closeWindow = wm.atom("_NET_CLOSE_WINDOW");
    for (const Case& k : cases) {
        EXPECT_EQ(windows->closeByTitle(k.title), k.expected != XCB_NONE) << k.title;
        expectSent(wm.messages(*windows), k.title, k.expected, closeWindow, 1);
    }
}

TEST_F(X11Windows, SurvivesTheServerGoingAwayAndReconnects) {
    std::string why;
    Relay relay;
    ASSERT_TRUE(relay.start(why)) << why;
    relay.forwardTo(server_->display());
    Xvfb other;
    ASSERT_TRUE(other.start(binary_, -1, why)) << why;
    FakeWm otherWm(other.name());
    ASSERT_TRUE(otherWm.ok());
    // The other server numbers the EWMH atoms differently: atoms kept from the first
    // connection would read the wrong properties there, and the first server's back.
    for (int i = 0; i < 40; ++i) otherWm.atom(("TAVOMI_TEST_" + std::to_string(i)).c_str());
    struct Desk {
        const Xvfb& server;
        FakeWm& wm;
        xcb_window_t window;
    };
    Desk desks[] = {{*server_, *wm_, wm_->window()}, {other, otherWm, otherWm.window()}};
    for (Desk& d : desks) {
        d.wm.text(d.window, "_NET_WM_NAME", d.server.name());
        d.wm.rootWindows("_NET_CLIENT_LIST", {d.window});
        d.wm.rootWindows("_NET_ACTIVE_WINDOW", {d.window});
        d.wm.sync();
    }

    std::unique_ptr<DesktopWindows> windows;
    {
        ScopedDisplay display(relay.name().c_str());
        windows = makeX11DesktopWindows();
    }
    ASSERT_NE(windows, nullptr);
    EXPECT_EQ(windows->activeTitle(), server_->name());
    // Asked while no server answers, the broken connection is noticed before the next server
    // is there; asked only afterwards, the first call itself runs into it and must still
    // answer.
    const struct {
        const char* what;
        bool askWhileDown;
        const Desk& next;
    } rounds[] = {{"asked while down", true, desks[1]},
                  {"first asked on the next server", false, desks[0]}};
    for (const auto& round : rounds) {
        relay.forwardTo(-1);
        relay.cut();
        if (round.askWhileDown) {
            EXPECT_TRUE(windows->list().empty());
            EXPECT_EQ(windows->activeTitle(), "");
            EXPECT_FALSE(windows->activate(":"));
            EXPECT_FALSE(windows->closeByTitle(round.next.server.name()));
        }
        relay.forwardTo(round.next.server.display());
        EXPECT_EQ(handles(windows->list()), std::vector<unsigned long long>{round.next.window})
            << round.what;
        EXPECT_EQ(windows->activeTitle(), round.next.server.name()) << round.what;
    }
}

// ---- Activation on a server without a window manager, and keys through XTEST

// A client with a window of its own that has the input focus and records the keys it gets.
class KeyWatcher {
  public:
    explicit KeyWatcher(const std::string& display) {
        c_ = xcb_connect(display.c_str(), nullptr);
        if (xcb_connection_has_error(c_)) return;
        xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const uint32_t mask = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, 0, 0, 50, 50, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK,
                          &mask);
        xcb_map_window(c_, window_);
        sync();
        xcb_set_input_focus(c_, XCB_INPUT_FOCUS_POINTER_ROOT, window_, XCB_CURRENT_TIME);
        sync();
    }
    ~KeyWatcher() { xcb_disconnect(c_); }
    KeyWatcher(const KeyWatcher&) = delete;
    KeyWatcher& operator=(const KeyWatcher&) = delete;

    bool ok() const { return window_ != 0 && !xcb_connection_has_error(c_); }

    void sync() { std::free(xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr)); }

    xcb_window_t focus() {
        auto* r = xcb_get_input_focus_reply(c_, xcb_get_input_focus(c_), nullptr);
        const xcb_window_t w = r ? r->focus : XCB_NONE;
        std::free(r);
        return w;
    }

    // What arrived: "+keysym" for a press (with "s" for Shift and "c" for Control held),
    // "-keysym" for a release, "map" for a change of the keyboard map. A key code that types
    // nothing now is written "#" (it was lent for a character and has been given back).
    std::vector<std::string> events() {
        sync();
        std::vector<std::string> out;
        while (xcb_generic_event_t* e = xcb_poll_for_event(c_)) {
            const uint8_t type = e->response_type & 0x7F;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                const auto* k = reinterpret_cast<const xcb_key_press_event_t*>(e);
                std::string s = type == XCB_KEY_PRESS ? "+" : "-";
                if (k->state & XCB_MOD_MASK_SHIFT) s += "s";
                if (k->state & XCB_MOD_MASK_CONTROL) s += "c";
                const uint32_t sym = keysym(k->detail);
                char hex[16];
                std::snprintf(hex, sizeof hex, "%x", sym);
                out.push_back(s + (sym ? hex : "#"));
            } else if (type == XCB_MAPPING_NOTIFY) {
                out.push_back("map");
            }
            std::free(e);
        }
        return out;
    }

    xcb_window_t window() const { return window_; }

  private:
    uint32_t keysym(uint8_t code) {
        auto* r =
            xcb_get_keyboard_mapping_reply(c_, xcb_get_keyboard_mapping(c_, code, 1), nullptr);
        uint32_t sym = 0;
        if (r && xcb_get_keyboard_mapping_keysyms_length(r) > 0)
            sym = xcb_get_keyboard_mapping_keysyms(r)[0];
        std::free(r);
        return sym;
    }

    xcb_connection_t* c_ = nullptr;
    xcb_window_t window_ = 0;
};

TEST_F(X11Windows, ActivateGivesTheFocusItselfWhereNoWindowManagerRuns) {
    FakeWm& wm = *wm_;
    KeyWatcher other(server_->name());
    ASSERT_TRUE(other.ok());
    const xcb_window_t target = wm.window();
    wm.text(target, "_NET_WM_NAME", "対象");
    wm.words(target, wm.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, {4242});
    wm.rootWindows("_NET_CLIENT_LIST", {other.window(), target});
    wm.sync();
    auto windows = open();
    ASSERT_NE(windows, nullptr);
    const std::vector<DesktopWindow> listed = windows->list();
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].pid, 0);
    EXPECT_EQ(listed[1].pid, 4242);

    // A window manager is announced: it is only asked.
    const xcb_window_t check = wm.window(false);
    wm.rootWindows("_NET_SUPPORTING_WM_CHECK", {check});
    wm.sync();
    EXPECT_TRUE(windows->activate("対象"));
    EXPECT_EQ(other.focus(), other.window());
    // None: the window gets the focus at once, by title or by handle.
    wm.removeRoot("_NET_SUPPORTING_WM_CHECK");
    wm.sync();
    EXPECT_TRUE(windows->activate("対象"));
    EXPECT_EQ(other.focus(), target);
    ASSERT_TRUE(windows->activateHandle(other.window()));
    EXPECT_EQ(other.focus(), other.window());
    EXPECT_FALSE(windows->activateHandle(12345));
}

TEST_F(X11Windows, XTestPressesKeysAtTheFocusedWindow) {
    KeyWatcher watcher(server_->name());
    ASSERT_TRUE(watcher.ok());
    std::unique_ptr<KeySender> sender;
    {
        ScopedDisplay display(server_->name().c_str());
        sender = makeXTestKeySender();
    }
    ASSERT_NE(sender, nullptr);
    // The focused window is a child of the root here (no window manager frames it).
    EXPECT_EQ(sender->focusPath(), std::vector<unsigned long long>{watcher.window()});
    // The first key from the test device makes the server announce a keyboard change.
    ASSERT_TRUE(sender->send({{0, 'x', 0}}));
    watcher.events();
    ASSERT_TRUE(sender->send({{0, 'a', 0},
                              {0, 'A', 0},
                              {0, 'b', kSendControl},
                              {13, 0, 0},
                              {65, 0, kSendShift},
                              {0, U'あ', 0},
                              {0, U'あ', 0}}));
    // Shift (ffe1) and Control (ffe3) go down around the key; the character no key types is
    // put on a spare key code for as long as the text is sent, then the map is restored.
    const std::vector<std::string> expected = {
        "+61",  "-61",    "+ffe1", "+s61",  "-s61",  "-sffe1", "+ffe3", "+c62",
        "-c62", "-cffe3", "+ff0d", "-ff0d", "+ffe1", "+s61",   "-s61",  "-sffe1",
        "map",  "+#",     "-#",    "+#",    "-#",    "map"};
    EXPECT_EQ(watcher.events(), expected);
    // Nothing can be typed for a character the keysym space lacks, nor for an unknown code.
    EXPECT_FALSE(sender->send({{0, 0xD800, 0}}));
    EXPECT_FALSE(sender->send({{3, 0, 0}}));
    EXPECT_TRUE(watcher.events().empty());
}

TEST(XTestNoServer, GivesNothing) {
    ScopedDisplay display(nullptr);
    EXPECT_EQ(makeXTestKeySender(), nullptr);
}

} // namespace
} // namespace tavomi
