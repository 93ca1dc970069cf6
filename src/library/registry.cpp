// Built-in family: registry, settings files, application settings and file associations.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindRegistryFamily(VocabularyBuilder&) {}

} // namespace tavomi
