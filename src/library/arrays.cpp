// Built-in family: array and table functions.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindArraysFamily(VocabularyBuilder&) {}

} // namespace tavomi
