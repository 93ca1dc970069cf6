// The programs family's outside services and the form of 終了 that ends other programs.
#pragma once

#include "core/interp.h"
#include "platform/processes.h"

namespace tavomi {

// What the programs family reaches the machine through. A test may put fakes into any slot;
// empty slots get the real services on first use. Kept per running program.
struct ProgramServices {
    Processes* processes = nullptr;
    Power* power = nullptr;
    DesktopWindows* windows = nullptr;
};

// The services of this interpreter, the real ones filled in where no fake was set.
ProgramServices& programServices(Interp& in);

// 終了 with a を-argument: "ウィンドウズ" powers the machine off; a process id ends that process;
// otherwise the window with that title is asked to close (error 90 when there is none).
void endOtherProgram(Interp& in, Statement& st);

} // namespace tavomi
