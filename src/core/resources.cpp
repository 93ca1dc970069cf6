/*
 * Serves the text tables compiled into the binary: table decodes one on first use and caches it in
 * loaded_ by number, and all three lookups read through it. textByName and numberByName locate a
 * "name=" line with findNamed, while namedConstants splits the whole table into lines.
 */
#include "core/resources.h"

#include "core/source.h"

namespace tavomi {

const Text& ResourceTables::table(int number) {
    // A missing table is cached as empty text too, so each number is scanned for only once; the
    // returned reference stays valid because std::map nodes do not move.
    auto it = loaded_.find(number);
    if (it != loaded_.end()) return it->second;
    Text text;
    // The scan stops at the first entry whose bytes pointer is null.
    for (const ResourceTableData* d = kResourceTables; d->bytes; ++d) {
        if (d->number == number) {
            // Line ends become CR LF and trailing CR LF pairs are dropped, so no empty last line
            // remains.
            text = normaliseLineEnds(fromUtf8(std::string_view(d->bytes, d->size)));
            while (endsWith(text, kCrLf)) text.resize(text.size() - 2);
            break;
        }
    }
    return loaded_.emplace(number, std::move(text)).first->second;
}

namespace {

// Start of the value of the line "name=..." in a table (0-based), or npos. Lines are found at
// the table's start or after a line break, so the first line counts like every other.
size_t findNamed(const Text& table, TextView name) {
    size_t from = 0;
    while (from <= table.size()) {
        size_t p = table.find(name, from);
        if (p == Text::npos) return Text::npos;
        size_t end = p + name.size();
        // A hit inside a line, or one not followed by '=', is skipped and the search resumes one
        // unit on; e.g. in "xname=1\r\nname=2" the hit at 1 is skipped and 14 is returned.
        bool lineStart = p == 0 || table[p - 1] == u'\n';
        if (lineStart && end < table.size() && table[end] == u'=') return end + 1;
        from = p + 1;
    }
    return Text::npos;
}

} // namespace

Text ResourceTables::textByName(int number, TextView name) {
    const Text& t = table(number);
    size_t b = findNamed(t, name);
    if (b == Text::npos) return Text();
    // The value ends at CR LF, or at the end of the table on the last line.
    size_t e = t.find(kCrLf, b);
    return t.substr(b, e == Text::npos ? Text::npos : e - b);
}

double ResourceTables::numberByName(int number, TextView name) {
    const Text& t = table(number);
    size_t b = findNamed(t, name);
    if (b == Text::npos) return -1;
    size_t e = t.find(u'\r', b);
    return numericValue(TextView(t).substr(b, e == Text::npos ? Text::npos : e - b));
}

std::vector<std::pair<Text, Text>> ResourceTables::namedConstants(int number) {
    std::vector<std::pair<Text, Text>> out;
    for (const Text& line : splitText(table(number), kCrLf)) {
        size_t eq = line.find(u'=');
        // Lines without '=' are skipped; only the first '=' splits, so the value may contain more
        // of them.
        if (eq == Text::npos) continue;
        out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

} // namespace tavomi
