#include "core/resources.h"

#include "core/source.h"

namespace tavomi {

const Text& ResourceTables::table(int number) {
    auto it = loaded_.find(number);
    if (it != loaded_.end()) return it->second;
    Text text;
    for (const ResourceTableData* d = kResourceTables; d->bytes; ++d) {
        if (d->number == number) {
            text = normaliseLineEnds(fromUtf8(std::string_view(d->bytes, d->size)));
            while (endsWith(text, kCrLf)) text.resize(text.size() - 2);
            break;
        }
    }
    return loaded_.emplace(number, std::move(text)).first->second;
}

Text ResourceTables::textByName(int number, TextView name) {
    Text hay = kCrLf + table(number) + kCrLf;
    Text needle = kCrLf + Text(name) + u"=";
    size_t p = hay.find(needle);
    if (p == Text::npos) return Text();
    size_t b = p + needle.size();
    size_t e = hay.find(kCrLf, b);
    return hay.substr(b, e - b);
}

double ResourceTables::numberByName(int number, TextView name) {
    // Searched with a line break in front, so the table's first line is found too.
    Text hay = u"\n" + table(number);
    Text needle = u"\n" + Text(name) + u"=";
    size_t p = hay.find(needle);
    if (p == Text::npos) return -1;
    size_t b = p + needle.size();
    size_t e = hay.find(u'\r', b);
    Text value = hay.substr(b, e == Text::npos ? Text::npos : e - b);
    return numericValue(value);
}

std::vector<std::pair<Text, Text>> ResourceTables::namedConstants(int number) {
    std::vector<std::pair<Text, Text>> out;
    for (const Text& line : splitText(table(number), kCrLf)) {
        size_t eq = line.find(u'=');
        if (eq == Text::npos) continue;
        out.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return out;
}

} // namespace tavomi
