// Preparation of program text into lines: comments, continuation, bracket check, もし depths,
// and the encoded program form.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace tavomi {

// A problem found while preparing; the interpreter reports it.
struct PrepDiagnostic {
    Text message;
    int number = 0;
    int icon = 0;
    Text word;
    int line = 0; // 1-based
    Text arg;     // %1 of a catalogue message (used when `message` is empty)
};

struct PreparedText {
    std::vector<Text> lines;
    std::vector<PrepDiagnostic> diagnostics;
    bool unclosedComment = false; // nothing runs
    bool stopped = false;         // a stop was requested while preparing: nothing runs
};

// Line ends LF, CR LF and CR all become CR LF.
Text normaliseLineEnds(TextView text);

// `stopRequested` is asked now and then, so a long preparation can be stopped.
PreparedText prepareLines(TextView programText,
                          const std::function<bool()>& stopRequested = nullptr);

struct IfDepths {
    std::vector<int16_t> depth;
    std::vector<char> counted;
    bool failed = false;
    int failedHeaderLine = 0; // 1-based line of a header whose block has no end
};

IfDepths computeIfDepths(const std::vector<Text>& lines);

// The encoded (.kxq) form. decode yields program text; encode is its inverse.
Text decodeEncodedProgram(std::string_view fileBytes);
// Fails (returns false) when the text holds a control character the form uses as a code.
bool encodeProgram(TextView programText, std::string& fileBytes);

} // namespace tavomi
