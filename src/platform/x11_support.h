// What both X11 services (other programs' windows, sent keys) need around libxcb: replies
// that free themselves, and a guard against SIGPIPE from a server that went away.
#pragma once

#include <xcb/xcb.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <pthread.h>

namespace tavomi::x11 {

// The keysym of a virtual key code's key (a letter's lower-case form); 0 when none.
uint32_t keysymOfVk(int vk);

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <typename T> using Reply = std::unique_ptr<T, FreeReply>;

// The reply to a request, or null. A BadWindow error marks the window as gone: it was
// destroyed after it was listed, which is normal on a live desktop.
template <typename T, typename Cookie>
Reply<T> fetch(xcb_connection_t* c, T* (*reply)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
               Cookie cookie, bool* gone = nullptr) {
    xcb_generic_error_t* error = nullptr;
    Reply<T> r(reply(c, cookie, &error));
    if (error) {
        if (gone && error->error_code == XCB_WINDOW) *gone = true;
        std::free(error);
    }
    return r;
}

class SigpipeBlock {
  public:
    // A write to a server that went away raises SIGPIPE, whose default ends the program; it is
    // held back on this thread while the connection is used and then discarded.
    SigpipeBlock() {
        sigemptyset(&pipe_);
        sigaddset(&pipe_, SIGPIPE);
        sigset_t pending;
        sigemptyset(&pending);
        wasPending_ = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
        blocked_ = pthread_sigmask(SIG_BLOCK, &pipe_, &previous_) == 0;
    }
    ~SigpipeBlock() {
        if (!blocked_) return;
        if (!wasPending_) {
            const timespec none{};
            while (sigtimedwait(&pipe_, nullptr, &none) == -1 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    }
    SigpipeBlock(const SigpipeBlock&) = delete;
    SigpipeBlock& operator=(const SigpipeBlock&) = delete;

  private:
    sigset_t pipe_;
    sigset_t previous_;
    bool wasPending_ = false;
    bool blocked_ = false;
};

} // namespace tavomi::x11
