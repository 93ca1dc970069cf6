// Statement records and their analysis into verb and particle-marked arguments.
#pragma once

#include "core/text.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tavomi {

struct CmdEntry;
struct EvalPlan;
struct IfParts;

enum StatementKind : int {
    kKindCommand = 0,
    kKindAssign = 1,
    kKindSetting = 2,
    kKindProperty = 3,
    kKindCondition = 4,
    kKindSentenceList = 5,
    kKindProcHeader = 6,
    kKindEnd = 7,
    kKindLabel = 8,
    kKindCallWhole = 9,
    kKindCallVerb = 10,
};

struct Statement {
    int kind = kKindCommand;
    const CmdEntry* handler = nullptr; // resolved command or setting entry
    Text text;                         // the prepared line, never changed
    Text marked;                       // working copy with particle markers
    std::vector<Text> args;            // slots of the last particle split
    Text verb, object, target, extra;

    // Results of particle splits already made on this record, keyed by the particle list,
    // so a statement that runs many times splits once.
    std::map<std::vector<Text>, std::vector<Text>> splitMemo;
    // Sentences of a kind-5 line, analysed on first run.
    std::vector<std::unique_ptr<Statement>> sentences;
    bool sentencesReady = false;
    bool sentencesSkip = false;
    // A もし line taken apart on first run (condition, one-line parts and their records).
    std::shared_ptr<IfParts> ifParts;
    // An assignment's right side, planned on first run, and the number of its target's name.
    std::shared_ptr<const EvalPlan> objectPlan;
    uint32_t verbName = 0xFFFFFFFFu;
    // A loop's end line, found on its first run in that program at that line.
    const void* loopProgram = nullptr;
    int loopLine = -1, loopEnd = -1;

    Statement() = default;
    Statement(const Statement& o) { *this = o; }
    Statement& operator=(const Statement& o);
    Statement(Statement&&) = default;
    Statement& operator=(Statement&&) = default;
};

// Tells whether a left side names a setting; returns its entry or null.
using SettingLookup = std::function<const CmdEntry*(const Text&)>;

Statement analyseStatement(const Text& line, const SettingLookup& settings);

// Splits the record with the particles, marking them in `marked`; returns one text per particle.
std::vector<Text> splitByParticles(Statement& st, const std::vector<Text>& particles);
// Same, remembered per particle list on the record.
const std::vector<Text>& splitCached(Statement& st, const std::vector<Text>& particles);
// One particle's argument (memoised).
Text particleArg(Statement& st, const Text& particle);

// Splits a call's argument text by the callee's particles, or by position when fewer than
// `required` particles are found.
std::vector<Text> splitCallArguments(const Text& argText, const std::vector<Text>& particles,
                                     int required);

// Reads arguments from the record's existing split without marking anything new.
std::vector<Text> readSplitArguments(const Statement& st, const std::vector<Text>& particles);

// Splits a list at "," "、" "，" outside brackets.
std::vector<Text> splitList(const Text& text);

} // namespace tavomi
