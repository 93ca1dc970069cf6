// Built-in family: dictionary functions. A dictionary is a text of key=value lines (values
// encoded onto one line); these read, list, remove and store entries.
#include "core/arrays.h"
#include "core/brackets.h"
#include "core/interp.h"
#include "library/common.h"
#include "library/families.h"
#include "library/table_text.h"

namespace tavomi {

namespace {

constexpr TextView kEmptyKey = u"辞書の名前を空にすることはできません。";

// The lines of a dictionary text; a final CR LF starts no empty line.
std::vector<Text> dictLines(TextView dict) {
    return splitRows(dict);
}

// 辞書(dictionary, key): the decoded value, key compared without letter case.
Text fnDict(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 2);
    Text value;
    dictGet(p[0], p[1], value);
    return value;
}

// 辞書一覧(dictionary): every line's key as a one-row array.
Text fnDictKeys(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 1);
    std::vector<Text> keys;
    for (const Text& line : dictLines(p[0])) {
        size_t eq = line.find(u'=');
        keys.push_back(escapeElement(eq == Text::npos ? Text() : line.substr(0, eq)));
    }
    return joinCells(keys);
}

// 辞書削除(dictionary, key): without the lines of exactly that key, and without lines that
// are no entries.
Text fnDictRemove(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 2);
    std::vector<Text> kept;
    for (const Text& line : dictLines(p[0])) {
        size_t eq = line.find(u'=');
        if (eq == Text::npos || TextView(line).substr(0, eq) == p[1]) continue;
        kept.push_back(line);
    }
    return joinRows(kept);
}

// 辞書保存: を value, に "variable の key".
void cmdDictStore(Interp& in, Statement& st) {
    const Text& target = st.target;
    size_t no = findOutside(target, u"の");
    if (no == 0) {
        in.raiseError(35, kIconWarning);
        return;
    }
    Text name = trimBlanks(TextView(target).substr(0, no - 1));
    Text key = in.evaluate(TextView(target).substr(no));
    Text dict;
    // The store says whether the variable exists; a missing one starts as an empty dictionary.
    if (!in.getVariableRef(name, dict)) dict.clear();
    Text value = in.evaluate(st.object);
    Text updated;
    if (!dictSet(dict, key, value, updated)) {
        // The dictionary stays as it was: an empty key names no entry.
        in.raiseErrorText(Text(kEmptyKey), 90, kIconInformation);
        return;
    }
    in.setVariable(name, updated);
}

constexpr CommandBinding kCommands[] = {
    {u"辞書保存", cmdDictStore, nullptr, 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"辞書", fnDict, nullptr, 2},
    {u"辞書削除", fnDictRemove, nullptr, 2},
    {u"辞書一覧", fnDictKeys, nullptr, 1},
};

} // namespace

void bindDictionaryFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
}

} // namespace tavomi
