// Built-in family: search commands and regular-expression patterns. Matches become texts of the
// array model: whole matches or a group one cell per match, several groups one row per match.
#include "core/arrays.h"
#include "core/interp.h"
#include "core/regex.h"
#include "library/common.h"
#include "library/families.h"
#include "library/table_text.h"

namespace tavomi {

namespace {

constexpr TextView kNoGroups = u"パターンにサブマッチ「( )」が指定されていません";

// The match list of a search: one item per match (a cell, or a row of cells for several
// groups).
struct MatchList {
    std::vector<Text> items;
    bool rows = false; // items are rows of several groups
};

// A failure of the engine: its description and number, as the match-list forms report it.
void reportEngineFault(Interp& in, const Regex& re) {
    in.raiseError(38, kIconWarning, re.errorMessage() + u":" + formatNumber(re.errorNumber()));
}

// False when the pattern fails or has no groups though groups were asked for (reported).
bool buildMatchList(Interp& in, const Text& pattern, const Text& subject, bool ignoreCase, bool all,
                    bool groups, MatchList& list) {
    Regex re(pattern, ignoreCase);
    std::vector<Regex::Match> matches;
    if (!re.ok() || re.matchAll(subject, all, matches) < 0) {
        reportEngineFault(in, re);
        return false;
    }
    if (groups && !matches.empty() && re.groupCount() == 0) {
        in.raiseErrorText(Text(kNoGroups), 28, kIconInformation);
        return false;
    }
    list.rows = groups && re.groupCount() > 1;
    for (const Regex::Match& m : matches) {
        if (!groups) {
            list.items.push_back(escapeElement(TextView(subject).substr(m.start, m.length)));
            continue;
        }
        std::vector<Text> cells;
        for (const auto& [start, length] : m.groups) {
            Text g = start < 0
                         ? Text()
                         : subject.substr(static_cast<size_t>(start), static_cast<size_t>(length));
            cells.push_back(escapeElement(g));
        }
        list.items.push_back(joinCells(cells));
    }
    return true;
}

Text joinList(const MatchList& list) {
    return list.rows ? joinRows(list.items) : joinCells(list.items);
}

// パターン検索: every whole match, case ignored.
void cmdPatternSearch(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"から"});
    Text pattern = in.evaluate(st.object);
    Text subject = in.evaluate(a[0]);
    MatchList list;
    if (!buildMatchList(in, pattern, subject, true, true, false, list)) {
        in.setResult(Text());
        return;
    }
    in.setResult(joinCells(list.items));
}

// パターンサブマッチ: the groups of the first match, case distinguished.
void cmdPatternSubmatch(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"から"});
    Text pattern = in.evaluate(st.object);
    Text subject = in.evaluate(a[0]);
    MatchList list;
    if (!buildMatchList(in, pattern, subject, false, false, true, list) || list.items.empty()) {
        in.setResult(Text());
        return;
    }
    // One group is its text; several are a row of cells, which stays as written.
    in.setResult(list.rows ? list.items[0] : unescapeElement(list.items[0]));
}

// 検索 with a variable: the number (from 0) of the last element equal to the text. The forms
// on list and text boxes and the browser belong to those controls.
void cmdSearch(Interp& in, Statement& st) {
    const auto& a = splitCached(st, {u"から"});
    const Text& where = a[0].empty() ? st.object : a[0];
    Text value;
    if (!a[0].empty() && in.getVariableRef(a[0], value)) {
        Text wanted = in.evaluate(st.object);
        std::vector<Text> elements = splitCells(value);
        for (size_t i = elements.size(); i-- > 0;) {
            if (unescapeElement(elements[i]) == wanted) {
                in.setResult(formatNumber(static_cast<double>(i)));
                return;
            }
        }
        return;
    }
    in.raiseError(105, kIconInformation, where);
}

// パターン置き換え(text, pattern, replacement, "区別する", "先頭のみ")
Text fnPatternReplace(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 5);
    Regex re(p[1], p[3] != u"区別する");
    Text out;
    if (!re.ok() || re.replace(p[0], p[2], p[4] != u"先頭のみ", out) < 0) {
        in.raiseError(38, kIconWarning, formatNumber(re.errorNumber()));
        return Text();
    }
    return out;
}

// パターン取り出し(text, pattern, options...): the option words may stand in any order.
Text fnPatternExtract(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 2);
    bool groups = false, ignoreCase = true, all = true;
    for (size_t i = 2; i < p.size(); ++i) {
        if (p[i] == u"サブマッチ") groups = true;
        if (p[i] == u"区別する") ignoreCase = false;
        if (p[i] == u"先頭のみ") all = false;
    }
    MatchList list;
    if (!buildMatchList(in, p[1], p[0], ignoreCase, all, groups, list)) return Text();
    if (all) return joinList(list);
    if (list.items.empty()) return Text();
    return list.rows ? list.items[0] : unescapeElement(list.items[0]);
}

constexpr CommandBinding kCommands[] = {
    {u"パターン検索", cmdPatternSearch, u"から", 0},
    {u"パターンサブマッチ", cmdPatternSubmatch, u"から", 0},
    {u"検索", cmdSearch, u"から", 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"パターン置き換え", fnPatternReplace, nullptr, 3},
    {u"パターン取り出し", fnPatternExtract, nullptr, 2},
};

} // namespace

void bindPatternsFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
}

} // namespace tavomi
