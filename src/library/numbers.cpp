// Built-in family: mathematics, rounding, radixes, random numbers.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindNumbersFamily(VocabularyBuilder&) {}

} // namespace tavomi
