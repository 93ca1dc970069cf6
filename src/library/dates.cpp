// Built-in family: clock, dates and times.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindDatesFamily(VocabularyBuilder&) {}

} // namespace tavomi
