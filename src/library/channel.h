// The inter-program channel: what the waiting verbs of other families call.
#pragma once

#include "core/interp.h"

namespace tavomi {

// Delivers a message that arrived on the open channel: the receiving procedure is called once
// per new message. Does nothing while no channel is open.
void pollChannel(Interp& in);

} // namespace tavomi
