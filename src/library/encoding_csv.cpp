/*
 * Converts between comma- or tab-separated text and the table text, whose cells are escaped
 * elements joined by commas and whose rows end in CR LF. tableFromDelimited reads the input field
 * by field through readField, which handles quoting, and escapes each cell. delimitedFromTable
 * splits the table into rows and cells, unescapes them, and writes each one with writeField, which
 * quotes as the format demands. The format is taken from a word or from a file name's extension.
 */
#include "library/encoding_csv.h"

#include "core/arrays.h"

namespace tavomi {

namespace {

char16_t separatorOf(TableFormat format) {
    return format == TableFormat::Tsv ? u'\t' : u',';
}

bool isLineEnd(char16_t c) {
    return c == u'\r' || c == u'\n';
}

Text trimmed(TextView t) {
    size_t b = 0, e = t.size();
    while (b < e && t[b] == u' ') ++b;
    while (e > b && t[e - 1] == u' ') --e;
    return Text(t.substr(b, e - b));
}

// One field from position i (just after a separator or a line start); i ends on the
// separator, the line end or the end of the text.
Text readField(TextView t, size_t& i, char16_t sep) {
    size_t n = t.size();
    size_t start = i;
    while (i < n && t[i] == u' ') ++i;
    // Inside quotes every character, separators and line ends included, is kept until a closing
    // quote, and a doubled quote gives one quote; for example  "a""b" ,x gives a"b, with i on the
    // comma.
    if (i < n && t[i] == u'"') {
        size_t open = i++;
        Text field;
        while (i < n) {
            char16_t c = t[i];
            if (c != u'"') {
                field.push_back(c);
                ++i;
                continue;
            }
            if (i + 1 < n && t[i + 1] == u'"') {
                field.push_back(u'"');
                i += 2;
                continue;
            }
            // A closing quote is followed, after blanks, by a separator or a line end; any
            // other quote is part of the field.
            size_t k = i + 1;
            while (k < n && t[k] == u' ') ++k;
            if (k >= n || t[k] == sep || isLineEnd(t[k])) {
                i = k;
                return field;
            }
            field.push_back(u'"');
            ++i;
        }
        // No closing quote before the end: the quote was literal, and the field ends with its
        // line like an unquoted one.
        i = open;
        // For example the text "ab"c,d has no closing quote, so the field is "ab"c with its quotes
        // kept, and i stops on the comma.
        size_t e = i;
        while (e < n && t[e] != sep && !isLineEnd(t[e])) ++e;
        Text plain = trimmed(t.substr(open, e - open));
        i = e;
        return plain;
    }
    // An unquoted field loses its leading and trailing blanks through trimming.
    i = start;
    size_t e = i;
    while (e < n && t[e] != sep && !isLineEnd(t[e])) ++e;
    Text plain = trimmed(t.substr(i, e - i));
    i = e;
    return plain;
}

bool isBareNumber(TextView v) {
    // readField trims blanks at either end, so a value with such blanks is never written bare.
    return !v.empty() && v.front() != u' ' && v.back() != u' ' && isNumeric(v);
}

void writeQuoted(Text& out, TextView v) {
    out.push_back(u'"');
    for (char16_t c : v) {
        if (c == u'"') out.push_back(u'"');
        out.push_back(c);
    }
    out.push_back(u'"');
}

void writeField(Text& out, TextView v, TableFormat format) {
    if (format == TableFormat::Csv) {
        // CSV quotes every value that is not a bare number, the empty text included, which is
        // written as two quotes.
        if (isBareNumber(v))
            out.append(v);
        else
            writeQuoted(out, v);
        return;
    }
    // TSV quotes only where a bare value would not read back: blanks at the ends, tabs, quotes or
    // line ends.
    bool quote = !v.empty() && (v.front() == u' ' || v.back() == u' ');
    for (char16_t c : v)
        if (c == u'\t' || c == u'"' || isLineEnd(c)) quote = true;
    if (quote)
        writeQuoted(out, v);
    else
        out.append(v);
}

} // namespace

bool tableFormatFromWord(TextView word, TableFormat& format) {
    Text w;
    for (char16_t c : toHalfWidth(word))
        w.push_back(c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c);
    // The word is made half-width, upper-cased, then full-width, so csv, Csv and ＣＳＶ all match.
    w = toFullWidth(w);
    if (w == u"ＣＳＶ" || w == u"カンマ区切り") {
        format = TableFormat::Csv;
    } else if (w == u"ＴＳＶ" || w == u"タブ区切り") {
        format = TableFormat::Tsv;
    } else if (w == u"テキスト") {
        format = TableFormat::Text;
    } else {
        return false;
    }
    return true;
}

TableFormat tableFormatFromName(TextView fileName) {
    // Only the last four characters count, in ASCII lower case: DATA.CSV is Csv, while a.txt and
    // names under four characters are Text.
    if (fileName.size() < 4) return TableFormat::Text;
    Text ext;
    for (char16_t c : fileName.substr(fileName.size() - 4))
        ext.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c);
    if (ext == u".csv") return TableFormat::Csv;
    if (ext == u".tsv") return TableFormat::Tsv;
    return TableFormat::Text;
}

Text tableFromDelimited(TextView t, TableFormat format) {
    char16_t sep = separatorOf(format);
    Text out;
    out.reserve(t.size() + t.size() / 8);
    size_t i = 0, n = t.size();
    bool firstCell = true;
    // Empty input gives one empty cell and no row end.
    while (true) {
        Text field = readField(t, i, sep);
        if (!firstCell) out.push_back(u',');
        out.append(escapeElement(field));
        firstCell = false;
        // A separator at the very end still yields one more, empty, cell on the next pass.
        if (i < n && t[i] == sep) {
            ++i;
            continue;
        }
        if (i >= n) break;
        // A line end: CR LF, CR or LF.
        if (t[i] == u'\r' && i + 1 < n && t[i + 1] == u'\n') ++i;
        ++i;
        out.append(kCrLf);
        // A final line end adds no empty row, so a,b followed by CR LF gives one row.
        if (i >= n) break;
        firstCell = true;
    }
    return out;
}

Text delimitedFromTable(TextView table, TableFormat format) {
    char16_t sep = separatorOf(format);
    Text out;
    out.reserve(table.size() + table.size() / 4);
    size_t rowStart = 0;
    while (true) {
        size_t rowEnd = table.find(kCrLf, rowStart);
        TextView row =
            table.substr(rowStart, rowEnd == TextView::npos ? TextView::npos : rowEnd - rowStart);
        // An empty row is an empty line; otherwise every cell is written.
        if (!row.empty()) {
            size_t cellStart = 0;
            while (true) {
                size_t cellEnd = cellStart;
                // A cell ends at a half-width comma, 、 or ，, since a table row may use any of the
                // three.
                while (cellEnd < row.size() && row[cellEnd] != u',' && row[cellEnd] != u'、' &&
                       row[cellEnd] != u'，')
                    ++cellEnd;
                if (cellStart > 0) out.push_back(sep);
                writeField(out, unescapeElement(row.substr(cellStart, cellEnd - cellStart)),
                           format);
                if (cellEnd >= row.size()) break;
                cellStart = cellEnd + 1;
            }
        }
        if (rowEnd == TextView::npos) break;
        out.append(kCrLf);
        rowStart = rowEnd + 2;
    }
    return out;
}

} // namespace tavomi
