// Arrays and tables as texts: rows separated by CR LF, cells by "," (or "、" "，"), each cell
// escaped. The splitting, the argument forms and the cell comparisons that the array, pattern
// and sorting families share.
#pragma once

#include "core/interp.h"

#include <vector>

namespace tavomi {

// The rows of an array text. A final CR LF ends the last row rather than starting an empty
// one; the empty text has no rows.
std::vector<Text> splitRows(TextView value);
// The cells of a row as stored (escaped); an empty row has one empty cell.
std::vector<Text> splitCells(TextView row);
Text joinRows(const std::vector<Text>& rows);
Text joinCells(const std::vector<Text>& cells);

// The number reader of raw count arguments: the evaluated text as a number, or, when it is no
// number, the leading number of its half-width form (0 when there is none).
double readNumber(Interp& in, const Text& raw);

// A whole number for a row, column or element: rounded; false with error 43 reported when it
// is beyond the 16-bit range the positions of arrays have.
bool positionNumber(Interp& in, double value, long& out);

// A place argument: a number (element n), "n行目" (row n) or "n列目" (column n).
struct Place {
    enum Kind { Invalid, Element, Row, Column } kind = Invalid;
    long n = 0;
};
// Reads a place from its raw argument text (the number part is evaluated). An unusable place
// reports error 41; a number beyond 16 bits error 43. Both give kind Invalid.
Place readPlace(Interp& in, const Text& raw);

// The column argument of searches and filters: "すべて", or a number (0: every cell).
struct ColumnChoice {
    bool all = false; // "すべて"
    long n = 0;
    bool ok = true; // false after an error was reported
};
ColumnChoice readColumn(Interp& in, const Text& evaluated);

// One cell of a selected column list and the row (0-based) it came from.
struct ColumnCell {
    Text cell; // unescaped
    size_t row = 0;
};
// Column 0: every cell of every row in order; column n: the n-th cell of each row, empty when
// a row has fewer cells.
std::vector<ColumnCell> selectColumn(const std::vector<Text>& rows, long column);

// How a search text is compared with a cell.
enum class MatchMode {
    Exact,          // "完全一致": the whole cell equals the text
    ContainsFolded, // "区別しない": the cell contains the text, letter case ignored
    Contains,       // anything else: the cell contains the text
};
MatchMode matchModeFor(TextView word);
// The text with letter case folded (one unit per unit, so positions stay the same).
Text foldCase(TextView t);
// `text` must be given folded for ContainsFolded.
bool cellMatches(TextView cell, TextView text, MatchMode mode);

} // namespace tavomi
