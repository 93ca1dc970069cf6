// Built-in family: reading and saving text, CSV, TSV and byte-list files.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindFilesFamily(VocabularyBuilder&) {}

} // namespace tavomi
