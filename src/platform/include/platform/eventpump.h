// Delivery of pending window events, sleeping and the clock.
#pragma once

#include <cstdint>

namespace tavomi {

class EventPump {
  public:
    virtual ~EventPump() = default;
    // Lets pending events (window messages, timers) run once.
    virtual void deliverPending() = 0;
    virtual void sleepMs(int ms) = 0;
};

class Clock {
  public:
    virtual ~Clock() = default;
    // Milliseconds of a monotonic clock.
    virtual double monotonicMs() = 0;
    // Milliseconds since the system started.
    virtual double uptimeMs() = 0;
};

} // namespace tavomi
