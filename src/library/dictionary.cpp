// Built-in family: dictionary functions.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindDictionaryFamily(VocabularyBuilder&) {}

} // namespace tavomi
