// Built-in family: sorting. 並び替 reorders the cells of a one-row array, or the rows of a
// table by one of its columns, in the variable that holds them.
#include "core/arrays.h"
#include "core/brackets.h"
#include "core/interp.h"
#include "library/families.h"
#include "library/sorting_order.h"
#include "library/table_text.h"
#include "platform/readings.h"

namespace tavomi {

namespace {

// "variable の n列目": the variable's name and the column. False when the text is no such
// form (then the whole text names the variable).
bool columnForm(Interp& in, const Text& target, Text& name, long& column, bool& failed) {
    if (!endsWith(target, u"列目")) return false;
    size_t no = findLastOutside(target, u"の");
    if (no <= 1 || no + 2 > target.size()) return false;
    Text left = trimBlanks(TextView(target).substr(0, no - 1));
    Text ignored;
    if (!in.getVariableRef(left, ignored)) return false;
    Text number = target.substr(no, target.size() - no - 2);
    name = left;
    failed = !positionNumber(in, readNumber(in, number), column);
    return true;
}

void cmdSort(Interp& in, Statement& st) {
    Text target = trimBlanks(st.object);
    Text name = target;
    long column = 1;
    bool failed = false;
    bool columnGiven = columnForm(in, target, name, column, failed);
    if (failed) return;
    Text value;
    if (!in.getVariableRef(name, value)) return;
    SortOrder order = sortOrderFor(in.evaluate(st.target));

    std::vector<Text> rows = splitRows(value);
    const bool table = columnGiven || rows.size() > 1;
    std::vector<Text> keys;
    if (table) {
        if (column < 1) {
            in.raiseError(10, kIconWarning, formatNumber(static_cast<double>(column)));
            return;
        }
        keys.reserve(rows.size());
        for (const Text& row : rows) {
            if (row.empty()) {
                keys.emplace_back();
                continue;
            }
            std::vector<Text> cells = splitCells(row);
            if (static_cast<size_t>(column) > cells.size()) {
                in.raiseError(10, kIconWarning, formatNumber(static_cast<double>(column)));
                return;
            }
            keys.push_back(std::move(cells[static_cast<size_t>(column) - 1]));
        }
    } else {
        for (const Text& cell : splitCells(rows.empty() ? Text() : rows[0]))
            keys.push_back(unescapeElement(cell));
    }

    if (order == SortOrder::Reading && !readingsAvailable()) {
        in.raiseError(27, kIconError);
        return;
    }
    // A text without a reading of its own (Latin letters, signs) is read as written.
    ReadingFn reading = [](const Text& t, Text& r) {
        if (!readingOf(t, r)) r = t;
        return true;
    };
    std::vector<size_t> perm;
    if (!sortKeys(keys, order, reading, in.rng, perm)) {
        in.raiseError(27, kIconError);
        return;
    }

    std::vector<Text> out;
    out.reserve(perm.size());
    if (table) {
        for (size_t i : perm) out.push_back(std::move(rows[i]));
        in.setVariable(name, joinRows(out));
    } else {
        for (size_t i : perm) out.push_back(escapeElement(keys[i]));
        in.setVariable(name, joinCells(out));
    }
}

constexpr CommandBinding kCommands[] = {
    {u"並び替", cmdSort, nullptr, 0},
};

} // namespace

void bindSortingFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
}

} // namespace tavomi
