// Built-in family: other programs, their windows, and power.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindProgramsFamily(VocabularyBuilder&) {}

} // namespace tavomi
