// The control-flow verbs (loops, switches, leaving, jumping) and 判別.
#pragma once

#include "core/tables.h"

namespace tavomi {

void bindControlFlowFamily(VocabularyBuilder& b);

} // namespace tavomi
