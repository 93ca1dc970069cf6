#include "platform/posix_clock.h"

#include <time.h>

namespace tavomi {

namespace {

double readMs(clockid_t id) {
    timespec now{};
    if (clock_gettime(id, &now) != 0) return 0;
    return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

} // namespace

double PosixClock::monotonicMs() {
    return readMs(CLOCK_MONOTONIC);
}

// CLOCK_BOOTTIME keeps counting while the machine is suspended, like an uptime should.
double PosixClock::uptimeMs() {
    return readMs(CLOCK_BOOTTIME);
}

} // namespace tavomi
