// Built-in family: cutting, searching, converting and formatting texts.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindStringsFamily(VocabularyBuilder&) {}

} // namespace tavomi
