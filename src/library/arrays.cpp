// Built-in family: array and table functions. They read an array text and return a new one;
// the variable the array came from is never changed here.
#include "core/arrays.h"
#include "core/brackets.h"
#include "core/interp.h"
#include "library/common.h"
#include "library/families.h"
#include "library/table_text.h"

#include <algorithm>

namespace tavomi {

namespace {

Text numberText(long n) {
    return formatNumber(static_cast<double>(n));
}

Text joinPositions(const std::vector<size_t>& positions) {
    Text out;
    for (size_t i = 0; i < positions.size(); ++i) {
        if (i) out.push_back(u',');
        out.append(formatNumber(static_cast<double>(positions[i])));
    }
    return out;
}

// Padding rows out to a column can multiply a table's size by thousands; beyond this many new
// cells the work is refused (error 11) rather than exhausting memory.
constexpr size_t kMaxPaddingCells = size_t{1} << 24;

// False (error 11 reported) when giving the rows at least `width` cells needs too many new
// cells. Rows beyond the table's end count as empty; rows with fewer than `from` cells are
// left as they are.
bool paddingAllowed(Interp& in, const std::vector<Text>& rows, size_t rowCount, size_t width,
                    size_t from) {
    size_t added = 0;
    for (size_t i = 0; i < rowCount; ++i) {
        size_t have = i < rows.size() && !rows[i].empty() ? splitCells(rows[i]).size() : 0;
        if (have >= from && have < width) added += width - have;
        if (added > kMaxPaddingCells) {
            in.raiseError(11, kIconInformation);
            return false;
        }
    }
    return true;
}

// The cells of a row for inserting and padding: an empty row has none.
std::vector<Text> cellsForEditing(const Text& row) {
    if (row.empty()) return {};
    return splitCells(row);
}

// 配列数: rows, the widest row, or all cells.
Text fnCount(Interp& in, const Text& args) {
    std::vector<Value> p = evalValues(in, args, 2);
    // Counted where the text stands: a large array is not split into pieces for this.
    TextView value = p[0].view();
    if (endsWith(value, kCrLf)) value.remove_suffix(2);
    const Text& mode = p[1].text();
    size_t count = 0;
    size_t b = 0;
    while (!value.empty()) {
        size_t e = value.find(kCrLf, b);
        TextView row = value.substr(b, (e == TextView::npos ? value.size() : e) - b);
        if (mode == u"行") {
            ++count;
        } else {
            size_t cells = 1;
            for (char16_t c : row) cells += c == u',' || c == u'、' || c == u'，';
            count = mode == u"列" ? std::max(count, cells) : count + cells;
        }
        if (e == TextView::npos) break;
        b = e + 2;
    }
    return formatNumber(static_cast<double>(count));
}

// 配列検索: row numbers ("すべて") or positions in the selected column list.
Text fnArraySearch(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 4);
    ColumnChoice column = readColumn(in, p[2]);
    if (!column.ok) return Text();
    MatchMode mode = matchModeFor(p[3]);
    Text text = mode == MatchMode::ContainsFolded ? foldCase(p[1]) : p[1];
    std::vector<Text> rows = splitRows(p[0]);
    std::vector<size_t> found;
    if (column.all) {
        for (size_t r = 0; r < rows.size(); ++r) {
            for (const Text& cell : splitCells(rows[r])) {
                if (cellMatches(unescapeElement(cell), text, mode)) {
                    found.push_back(r + 1);
                    break;
                }
            }
        }
    } else {
        std::vector<ColumnCell> cells = selectColumn(rows, column.n);
        for (size_t i = 0; i < cells.size(); ++i)
            if (cellMatches(cells[i].cell, text, mode)) found.push_back(i + 1);
    }
    return joinPositions(found);
}

// 列検索: the whole rows whose cell in the column (any cell for 0 or "すべて") matches.
Text fnColumnSearch(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 4);
    ColumnChoice column = readColumn(in, p[2]);
    if (!column.ok) return Text();
    MatchMode mode = matchModeFor(p[3]);
    Text text = mode == MatchMode::ContainsFolded ? foldCase(p[1]) : p[1];
    std::vector<Text> rows = splitRows(p[0]);
    std::vector<Text> found;
    long n = column.all ? 0 : column.n;
    std::vector<ColumnCell> cells = selectColumn(rows, n);
    size_t lastRow = rows.size(); // a row is taken once, however many of its cells match
    for (const ColumnCell& c : cells) {
        if (c.row == lastRow || !cellMatches(c.cell, text, mode)) continue;
        found.push_back(rows[c.row]);
        lastRow = c.row;
    }
    return joinRows(found);
}

// 配列取り出し: the cells of the column list that contain the text (or do not).
Text fnExtract(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 5);
    ColumnChoice column = readColumn(in, p[2]);
    if (!column.ok) return Text();
    bool invert = p[3] == u"一致しない";
    MatchMode mode = p[4] == u"区別しない" ? MatchMode::ContainsFolded : MatchMode::Contains;
    Text text = mode == MatchMode::ContainsFolded ? foldCase(p[1]) : p[1];
    std::vector<Text> out;
    for (const ColumnCell& c : selectColumn(splitRows(p[0]), column.all ? 0 : column.n))
        if (cellMatches(c.cell, text, mode) != invert) out.push_back(escapeElement(c.cell));
    return joinCells(out);
}

// 列取り出し: one column as a one-row array.
Text fnColumnExtract(Interp& in, const Text& args) {
    std::vector<Text> p = evalArgs(in, args, 2);
    ColumnChoice column = readColumn(in, p[1]);
    if (!column.ok) return Text();
    std::vector<Text> out;
    for (const ColumnCell& c : selectColumn(splitRows(p[0]), column.all ? 0 : column.n))
        out.push_back(escapeElement(c.cell));
    return joinCells(out);
}

// 配列判別: positions of the cells for which the condition holds, with the cell in それ.
Text fnJudge(Interp& in, const Text& args) {
    std::vector<Text> p = argPieces(args);
    p.resize(3);
    Text array = in.evaluate(p[0]);
    // A condition written with "は、" must be quoted to survive the argument split; the quotes
    // are not part of it.
    Text condition = enclosingGroup(p[1]) == 7 ? p[1].substr(1, p[1].size() - 2) : p[1];
    ColumnChoice column = readColumn(in, in.evaluate(p[2]));
    if (!column.ok) return Text();
    std::vector<ColumnCell> cells = selectColumn(splitRows(array), column.all ? 0 : column.n);
    std::vector<size_t> found;
    for (size_t i = 0; i < cells.size(); ++i) {
        in.setResult(cells[i].cell);
        if (in.evaluateCondition(condition, false)) found.push_back(i + 1);
        if (in.pollStop()) return Text();
    }
    return joinPositions(found);
}

bool rowInRange(Interp& in, const Place& place, size_t rows) {
    if (place.n >= 1 && static_cast<size_t>(place.n) <= rows) return true;
    in.raiseError(9, kIconInformation, numberText(place.n));
    return false;
}

bool columnAtLeastOne(Interp& in, long n) {
    if (n >= 1) return true;
    in.raiseError(10, kIconInformation, numberText(n));
    return false;
}

// 配列削除: without an element, a row or a column.
Text fnDelete(Interp& in, const Text& args) {
    std::vector<Text> p = argPieces(args);
    p.resize(2);
    std::vector<Text> rows = splitRows(in.evaluate(p[0]));
    Place place = readPlace(in, p[1]);
    if (place.kind == Place::Invalid) return Text();
    if (place.kind == Place::Row) {
        if (!rowInRange(in, place, rows.size())) return Text();
        rows.erase(rows.begin() + (place.n - 1));
        return joinRows(rows);
    }
    // An element of a one-row array is its column; a row without that cell stays as it is.
    if (!columnAtLeastOne(in, place.n)) return Text();
    const size_t col = static_cast<size_t>(place.n);
    for (Text& row : rows) {
        std::vector<Text> cells = splitCells(row);
        if (col > cells.size()) continue;
        cells.erase(cells.begin() + static_cast<long>(col - 1));
        row = joinCells(cells);
    }
    return joinRows(rows);
}

// 配列挿入: a row before row n, or a column before cell n of every row.
Text fnInsert(Interp& in, const Text& args) {
    std::vector<Text> p = argPieces(args);
    p.resize(3);
    std::vector<Text> rows = splitRows(in.evaluate(p[0]));
    Place place = readPlace(in, p[1]);
    if (place.kind == Place::Invalid) return Text();
    Text item = in.evaluate(p[2]);
    if (!columnAtLeastOne(in, place.n)) return Text();
    const size_t n = static_cast<size_t>(place.n);
    if (place.kind == Place::Row) {
        if (n - 1 <= rows.size()) {
            rows.insert(rows.begin() + static_cast<long>(n - 1), item);
        } else {
            rows.resize(n - 1);
            rows.push_back(item);
        }
        return joinRows(rows);
    }
    std::vector<Text> items = splitCells(item);
    const size_t count = std::max(rows.size(), items.size());
    if (!paddingAllowed(in, rows, count, n - 1, 0)) return Text();
    rows.resize(count);
    for (size_t i = 0; i < count; ++i) {
        std::vector<Text> cells = cellsForEditing(rows[i]);
        if (cells.size() < n - 1) cells.resize(n - 1);
        cells.insert(cells.begin() + static_cast<long>(n - 1),
                     i < items.size() ? items[i] : Text());
        rows[i] = joinCells(cells);
    }
    return joinRows(rows);
}

// 配列処理: every cell of the place replaced by the expression's value, the cell in それ.
Text fnProcess(Interp& in, const Text& args) {
    std::vector<Text> p = argPieces(args);
    p.resize(3);
    std::vector<Text> rows = splitRows(in.evaluate(p[0]));
    Place place = readPlace(in, p[1]);
    if (place.kind == Place::Invalid) return Text();
    const Text& expression = p[2];
    auto process = [&](Text& cell) {
        in.setResult(unescapeElement(cell));
        cell = escapeElement(in.evaluate(expression));
        return !in.pollStop();
    };
    size_t first = 0, last = rows.size();
    long column = 0; // 0: every cell
    if (place.kind == Place::Row) {
        if (!rowInRange(in, place, rows.size())) return Text();
        first = static_cast<size_t>(place.n) - 1;
        last = first + 1;
    } else if (place.kind == Place::Column) {
        if (!columnAtLeastOne(in, place.n)) return Text();
        column = place.n;
    }
    for (size_t r = first; r < last; ++r) {
        std::vector<Text> cells = splitCells(rows[r]);
        if (column > 0) {
            if (static_cast<size_t>(column) > cells.size()) continue;
            if (!process(cells[static_cast<size_t>(column) - 1])) return Text();
        } else {
            for (Text& cell : cells)
                if (!process(cell)) return Text();
        }
        rows[r] = joinCells(cells);
    }
    return joinRows(rows);
}

// 配列交換: two rows, two columns or two elements exchanged.
Text fnSwap(Interp& in, const Text& args) {
    std::vector<Text> p = argPieces(args);
    p.resize(3);
    std::vector<Text> rows = splitRows(in.evaluate(p[0]));
    Place a = readPlace(in, p[1]);
    if (a.kind == Place::Invalid) return Text();
    Place b = readPlace(in, p[2]);
    if (b.kind == Place::Invalid) return Text();
    if (a.kind != b.kind) {
        in.raiseErrorText(u"異なる方向の要素を交換することはできません。", 8, kIconInformation);
        return Text();
    }
    if (a.kind == Place::Row) {
        if (!rowInRange(in, a, rows.size()) || !rowInRange(in, b, rows.size())) return Text();
        std::swap(rows[static_cast<size_t>(a.n) - 1], rows[static_cast<size_t>(b.n) - 1]);
        return joinRows(rows);
    }
    if (!columnAtLeastOne(in, a.n) || !columnAtLeastOne(in, b.n)) return Text();
    const size_t ca = static_cast<size_t>(a.n), cb = static_cast<size_t>(b.n);
    if (!paddingAllowed(in, rows, rows.size(), std::max(ca, cb), std::min(ca, cb))) return Text();
    for (Text& row : rows) {
        std::vector<Text> cells = cellsForEditing(row);
        // A row that has neither cell stays as it is; one that has only one of them is padded,
        // so its value moves to the other column.
        if (cells.size() < std::min(ca, cb)) continue;
        if (cells.size() < std::max(ca, cb)) cells.resize(std::max(ca, cb));
        std::swap(cells[ca - 1], cells[cb - 1]);
        row = joinCells(cells);
    }
    return joinRows(rows);
}

constexpr FunctionBinding kFunctions[] = {
    {u"配列数", fnCount, nullptr, 1},
    {u"配列検索", fnArraySearch, nullptr, 2},
    {u"列検索", fnColumnSearch, nullptr, 0},
    {u"配列取り出し", fnExtract, nullptr, 2},
    {u"列取り出し", fnColumnExtract, nullptr, 2},
    {u"配列判別", fnJudge, nullptr, 2},
    {u"配列削除", fnDelete, nullptr, 2},
    {u"配列挿入", fnInsert, nullptr, 3},
    {u"配列処理", fnProcess, nullptr, 3},
    {u"配列交換", fnSwap, nullptr, 3},
};

} // namespace

void bindArraysFamily(VocabularyBuilder& b) {
    b.bind(kFunctions);
}

} // namespace tavomi
