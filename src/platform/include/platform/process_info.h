// Facts about the processes of this machine.
#pragma once

namespace tavomi {

// True when another process of this runtime runs for the same user.
bool anotherInstanceRunning();

} // namespace tavomi
