/*
 * Splits array texts into rows on CR LF and rows into cells on any of three separators, joins them
 * back with CR LF and the ASCII comma, and reads the place, column and match-mode arguments that
 * commands on such texts take. readPlace and readColumn evaluate or convert their argument, then
 * pass the number through positionNumber, which rounds it and reports error 43 beyond ±32767. Each
 * reading failure is reported through the interpreter and gives back a value marked unusable.
 * selectColumn builds on splitCells, and cellMatches leaves the folding of the search text to the
 * caller.
 */
#include "library/table_text.h"

#include "core/arrays.h"
#include "library/icu_lazy.h"

#include <cmath>

namespace tavomi {

namespace {

// Largest magnitude positionNumber accepts after rounding: 32767 passes, 32768 raises error 43.
constexpr long kMaxPosition = 32767;

bool isCellSeparator(char16_t c) {
    // Any of the three splits cells, but joinCells writes only the ASCII comma, so splitting and
    // re-joining turns "、" and "，" into ",".
    return c == u',' || c == u'、' || c == u'，';
}

// The kind a "行目" or "列目" ending gives, and the text before it.
Place::Kind suffixKind(TextView t, TextView& rest) {
    // Both endings are two units long, so rest is the text minus its last two units: "3行目" gives
    // Row with rest "3".
    for (auto [word, kind] :
         {std::pair{TextView(u"行目"), Place::Row}, std::pair{TextView(u"列目"), Place::Column}}) {
        if (endsWith(t, word)) {
            rest = t.substr(0, t.size() - word.size());
            return kind;
        }
    }
    return Place::Invalid;
}

// A number written in either width; false when the text is none.
bool numberIn(TextView t, double& out) {
    // Full-width digits are made half-width before the check, so "１２" reads as 12.
    Text half = toHalfWidth(t);
    if (!isNumeric(half)) return false;
    out = parseNumber(half);
    return true;
}

} // namespace

std::vector<Text> splitRows(TextView value) {
    std::vector<Text> rows;
    // Dropping one final CR LF first makes "a\r\nb\r\n" give two rows rather than three, and makes
    // "\r\n" alone give no rows.
    if (endsWith(value, kCrLf)) value.remove_suffix(2);
    if (value.empty()) return rows;
    size_t b = 0;
    while (true) {
        size_t p = value.find(kCrLf, b);
        if (p == TextView::npos) {
            rows.emplace_back(value.substr(b));
            break;
        }
        rows.emplace_back(value.substr(b, p - b));
        // Steps past both units of the pair; a lone CR or LF stays inside the row text.
        b = p + 2;
    }
    return rows;
}

std::vector<Text> splitCells(TextView row) {
    std::vector<Text> cells;
    size_t b = 0;
    for (size_t i = 0; i < row.size(); ++i) {
        if (isCellSeparator(row[i])) {
            cells.emplace_back(row.substr(b, i - b));
            b = i + 1;
        }
    }
    // The text after the last separator is always kept: "a,b," gives three cells, the last empty,
    // and "" gives one empty cell.
    cells.emplace_back(row.substr(b));
    return cells;
}

Text joinRows(const std::vector<Text>& rows) {
    return joinText(rows, kCrLf);
}

Text joinCells(const std::vector<Text>& cells) {
    return joinText(cells, u",");
}

double readNumber(Interp& in, const Text& raw) {
    return numericValue(in.evaluate(raw));
}

bool positionNumber(Interp& in, double value, long& out) {
    // nearbyint follows the current rounding mode, ties to even by default: 2.5 becomes 2 and 3.5
    // becomes 4.
    double r = std::nearbyint(value);
    // NaN and infinities fail isfinite and are reported the same way as numbers out of range.
    if (!std::isfinite(r) || std::fabs(r) > kMaxPosition) {
        in.raiseError(43, kIconInformation);
        return false;
    }
    out = static_cast<long>(r);
    return true;
}

Place readPlace(Interp& in, const Text& raw) {
    Place place;
    // The trimmed written form is kept because the retry below needs it after the value has been
    // evaluated.
    Text written = trimBlanks(raw);
    Text value = in.evaluate(written);
    TextView rest;
    double number = 0;
    bool haveNumber = false;
    Place::Kind kind = suffixKind(value, rest);
    if (kind != Place::Invalid) {
        haveNumber = numberIn(rest, number);
        // "N行目" with a variable N: the value keeps the name, so the number part is evaluated.
        TextView writtenRest;
        // Retry from the written text: written "i行目" with i holding 2 evaluates to a value whose
        // rest "i" is no number, so the written rest "i" is evaluated on its own and gives 2.
        if (!haveNumber && suffixKind(written, writtenRest) == kind) {
            Text v = in.evaluate(writtenRest);
            haveNumber = numberIn(v, number);
        }
    } else {
        // Without a suffix the whole value must be a number and names an element.
        kind = Place::Element;
        haveNumber = numberIn(value, number);
    }
    if (!haveNumber) {
        in.raiseError(41, kIconInformation, u"対象となる場所");
        return place;
    }
    long n = 0;
    // On either error the place stays default, kind Invalid, so callers need only test kind.
    if (!positionNumber(in, number, n)) return place;
    place.kind = kind;
    place.n = n;
    return place;
}

ColumnChoice readColumn(Interp& in, const Text& evaluated) {
    ColumnChoice c;
    // Compared exactly, so any other spelling of the word goes on to be read as a number.
    if (evaluated == u"すべて") {
        c.all = true;
        return c;
    }
    double v = numericValue(evaluated);
    if (!positionNumber(in, v, c.n)) {
        c.ok = false;
        return c;
    }
    // Negatives pass positionNumber and are reported here with error 10, naming the rounded value:
    // -1.4 rounds to -1.
    if (c.n < 0) {
        in.raiseError(10, kIconInformation, formatNumber(static_cast<double>(c.n)));
        c.ok = false;
    }
    return c;
}

std::vector<ColumnCell> selectColumn(const std::vector<Text>& rows, long column) {
    std::vector<ColumnCell> out;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<Text> cells = splitCells(rows[r]);
        // Column 0 or below flattens the row's cells in order, each tagged with its row index.
        if (column <= 0) {
            for (const Text& c : cells) out.push_back({unescapeElement(c), r});
        } else if (static_cast<size_t>(column) <= cells.size()) {
            out.push_back({unescapeElement(cells[static_cast<size_t>(column) - 1]), r});
        } else {
            out.push_back({Text(), r});
        }
    }
    return out;
}

MatchMode matchModeFor(TextView word) {
    // Only these two exact words choose a mode; anything else, the empty text included, means
    // Contains.
    if (word == u"完全一致") return MatchMode::Exact;
    if (word == u"区別しない") return MatchMode::ContainsFolded;
    return MatchMode::Contains;
}

Text foldCase(TextView t) {
    Text out(t);
    for (auto& c : out) {
        // Each unit is folded on its own, so surrogate halves are passed over and the length never
        // changes.
        if (c >= 0xD800 && c <= 0xDFFF) continue;
        c = icuFoldCase(c);
    }
    return out;
}

bool cellMatches(TextView cell, TextView text, MatchMode mode) {
    switch (mode) {
    case MatchMode::Exact:
        return cell == text;
    case MatchMode::ContainsFolded:
        // Only the cell is folded here; the search text is compared as given.
        return foldCase(cell).find(text) != Text::npos;
    case MatchMode::Contains:
        return cell.find(text) != TextView::npos;
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

} // namespace tavomi
