// Built-in family: text encodings, detection, Base64 and URL forms.
#include "core/interp.h"
#include "library/families.h"

namespace tavomi {

void bindEncodingsFamily(VocabularyBuilder&) {}

} // namespace tavomi
