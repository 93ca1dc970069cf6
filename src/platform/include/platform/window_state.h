// Window-manager hints Qt has no flag for. Off X11 they do nothing.
#pragma once

class QWindow;

namespace tavomi {

// Keeps a top-level window out of the task bar (skip) or puts it back, through EWMH's
// _NET_WM_STATE_SKIP_TASKBAR: written on the window while it is not mapped (Qt keeps states it
// did not set when it maps the window), asked of the window manager while it is.
void setSkipTaskbar(QWindow* window, bool skip);

} // namespace tavomi
