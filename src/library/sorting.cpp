// Built-in family: sorting in every order.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindSortingFamily(VocabularyBuilder&) {}

} // namespace tavomi
