// Built-in family: file and folder operations.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindFileOpsFamily(VocabularyBuilder&) {}

} // namespace tavomi
