// Built-in family: search commands and regular-expression patterns.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindPatternsFamily(VocabularyBuilder&) {}

} // namespace tavomi
