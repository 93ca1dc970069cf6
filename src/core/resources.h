// The text tables compiled into the binary (error messages, style words, answer words, ...).
#pragma once

#include "core/text.h"

#include <map>
#include <utility>
#include <vector>

namespace tavomi {

struct ResourceTableData {
    int number;
    const char* bytes;
    size_t size;
};
extern const ResourceTableData kResourceTables[]; // ends with number 0

// Loads a table once per interpreter and answers the three lookups.
class ResourceTables {
  public:
    // The table as text with CR LF line ends; empty when there is no such table.
    const Text& table(int number);
    // Lookup 1: the value after "name=" on its line, or the empty text.
    Text textByName(int number, TextView name);
    // Lookup 2: the number after "name=", or -1 when absent.
    double numberByName(int number, TextView name);
    // Lookup 3: every line with "=" as a named constant.
    std::vector<std::pair<Text, Text>> namedConstants(int number);

  private:
    std::map<int, Text> loaded_;
};

} // namespace tavomi
