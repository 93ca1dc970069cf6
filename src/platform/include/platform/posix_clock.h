#pragma once

#include "platform/eventpump.h"

namespace tavomi {

class PosixClock : public Clock {
  public:
    double monotonicMs() override;
    double uptimeMs() override;
};

// An event pump for runs without windows: nothing to deliver, sleeping sleeps.
class SleepingPump : public EventPump {
  public:
    void deliverPending() override {}
    void sleepMs(int ms) override;
};

} // namespace tavomi
