// Regular expressions over UTF-16 texts (PCRE2, 16-bit), set up to read like the patterns
// programs are written for: "$" only at the very end, CR LF line ends, an unset back-reference
// matches empty, \w \d \s are ASCII. Match and depth limits keep a hostile pattern from hanging.
#pragma once

#include "core/text.h"

#include <memory>
#include <vector>

namespace tavomi {

class Regex {
  public:
    struct Match {
        size_t start = 0; // 0-based UTF-16 offset
        size_t length = 0;
        std::vector<std::pair<long, long>> groups; // start, length; -1 when unset
    };

    // Compiles; on failure ok() is false and errorNumber() is above 5000.
    Regex(TextView pattern, bool ignoreCase, bool global = false);
    ~Regex();
    Regex(const Regex&) = delete;
    Regex& operator=(const Regex&) = delete;

    bool ok() const { return code_ != nullptr; }
    int errorNumber() const { return error_; }

    // Searches from `from`; returns 1 match, 0 no match, -1 failure (errorNumber() set).
    int search(TextView subject, size_t from, Match& m);

  private:
    void* code_ = nullptr;
    void* matchData_ = nullptr;
    void* matchContext_ = nullptr;
    int error_ = 0;
};

// "*" any run, "?" one character, "#" one digit, "[...]" a class ("[!...]" negated).
// Returns 1 match, 0 no match, -1 malformed pattern.
int wildcardMatch(TextView text, TextView pattern);

} // namespace tavomi
