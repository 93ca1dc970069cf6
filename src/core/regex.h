// Regular expressions over UTF-16 texts (PCRE2, 16-bit), set up to read like the patterns
// programs are written for: "$" only at the very end, CR LF line ends, an unset back-reference
// matches empty, \w and \d are ASCII while \s takes the Unicode spaces (U+3000 among them),
// "[^]" is any character. Match and depth limits keep a
// hostile pattern from hanging.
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
    // The engine's description of the last failure (compiling or matching); empty when none.
    Text errorMessage() const;
    // Capturing groups of the pattern.
    size_t groupCount() const;

    // Searches from `from`; returns 1 match, 0 no match, -1 failure (errorNumber() set).
    int search(TextView subject, size_t from, Match& m);

    // The matches in order: every one, or the first only. After an empty match the next search
    // starts one character further on, so the loop always ends. 0 done, -1 failure.
    int matchAll(TextView subject, bool all, std::vector<Match>& out);

    // The subject with the matches (every one, or the first only) replaced by the replacement,
    // whose $ forms are expanded (expandReplacement). 0 done, -1 failure.
    int replace(TextView subject, TextView replacement, bool all, Text& out);

  private:
    void* code_ = nullptr;
    void* matchData_ = nullptr;
    void* matchContext_ = nullptr;
    int error_ = 0;
    int engineCode_ = 0; // the engine's own code of the last failure
};

// Expands a replacement for one match: $1 to $99 the groups (an unset group is empty; a number
// beyond the groups stays as written, and of two digits the longest that names a group is
// used), $& the match, $` the text before it, $' the text after it, $$ a dollar sign.
Text expandReplacement(TextView replacement, TextView subject, const Regex::Match& m);

// "*" any run, "?" one character, "#" one digit, "[...]" a class ("[!...]" negated).
// Returns 1 match, 0 no match, -1 malformed pattern.
int wildcardMatch(TextView text, TextView pattern);

} // namespace tavomi
