#include "platform/posix_clock.h"

#include <time.h>

namespace tavomi {

// A signal (Ctrl+C) ends the sleep early: the caller checks its stop flag afterwards, so a
// stopped program does not sit out the rest of a long wait.
void SleepingPump::sleepMs(int ms) {
    if (ms <= 0) return;
    timespec duration{};
    duration.tv_sec = ms / 1000;
    duration.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
    nanosleep(&duration, nullptr);
}

} // namespace tavomi
