// libFuzzer entry: arbitrary bytes as a program through preparation, statement analysis,
// particle splits, もし depths, the encoded form and the evaluator. Besides crashes and
// sanitizer reports it checks one property: encoding then decoding gives the text back.

#include "core/interp.h"
#include "core/source.h"
#include "core/statement.h"
#include "core/text.h"
#include "library/families.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Evaluating long lines only repeats what short ones already reach, slowly.
constexpr size_t kMaxEvaluatedLine = 200;

const std::shared_ptr<const tavomi::Vocabulary>& vocabulary() {
    static const auto vocab = tavomi::buildVocabulary();
    return vocab;
}

void checkRoundTrip(const tavomi::Text& text) {
    std::string encoded;
    if (!tavomi::encodeProgram(text, encoded)) return;
    const tavomi::Text decoded = tavomi::decodeEncodedProgram(encoded);
    const tavomi::Text expected = tavomi::normaliseLineEnds(text);
    if (decoded == expected) return;
    size_t i = 0;
    while (i < decoded.size() && i < expected.size() && decoded[i] == expected[i]) ++i;
    auto unit = [](const tavomi::Text& t, size_t k) {
        return k < t.size() ? static_cast<unsigned>(t[k]) : 0u;
    };
    std::fprintf(stderr,
                 "encoded program does not decode to its text: first difference at unit %zu, "
                 "expected U+%04X, decoded U+%04X (lengths %zu and %zu)\n",
                 i, unit(expected, i), unit(decoded, i), expected.size(), decoded.size());
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const tavomi::Text text = tavomi::fromUtf8(bytes);

    tavomi::PreparedText prepared = tavomi::prepareLines(text);
    for (const tavomi::Text& line : prepared.lines) {
        tavomi::Statement st = tavomi::analyseStatement(line, nullptr);
        tavomi::splitByParticles(st, {u"で", u"と", u"から"});
        tavomi::splitCallArguments(line, {u"を", u"に"}, 2);
    }
    tavomi::computeIfDepths(prepared.lines);

    tavomi::decodeEncodedProgram(bytes);
    checkRoundTrip(text);

    // A fresh interpreter per input, so a crash reproduces from its input alone.
    tavomi::Interp interp(tavomi::Platform{}, vocabulary());
    for (const tavomi::Text& line : prepared.lines) {
        if (line.size() >= kMaxEvaluatedLine) continue;
        interp.evaluateArithmetic(line);
        interp.evaluate(line);
    }
    return 0;
}
