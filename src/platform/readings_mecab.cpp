#include "platform/readings.h"

namespace tavomi {

// Until the MeCab loader is written no reading service is available.
bool readingsAvailable() { return false; }
bool readingOf(const std::u16string&, std::u16string&) { return false; }

} // namespace tavomi
