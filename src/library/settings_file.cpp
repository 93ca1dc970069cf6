/*
 * Edits settings files held as a vector of lines: text is split into lines, joined back with CR
 * LF, and entries are found, set or removed in place. Every entry operation first gets the named
 * section's line range from findSection, then scans that range with keyOf, comparing names through
 * equalsFolded. Lines that are neither headers nor key=value pairs, such as comments and blanks,
 * are kept as they are.
 */
#include "library/settings_file.h"

namespace tavomi {

namespace {

// "[name]" lines: the section name, else false.
bool sectionOf(const Text& line, Text& name) {
    Text t = trimBlanks(line);
    if (t.size() < 2 || t[0] != u'[') return false;
    size_t close = t.find(u']');
    if (close == Text::npos) return false;
    // Text after the closing bracket is ignored, so "[a] ;x" names section a.
    name = trimBlanks(TextView(t).substr(1, close - 1));
    return true;
}

bool keyOf(const Text& line, Text& key, Text& value) {
    Text t = trimBlanks(line);
    if (t.empty() || t[0] == u';' || t[0] == u'[') return false;
    // Only the first "=" splits, so "a=b=c" gives key a and value b=c.
    size_t eq = t.find(u'=');
    if (eq == Text::npos) return false;
    key = trimBlanks(TextView(t).substr(0, eq));
    value = trimBlanks(TextView(t).substr(eq + 1));
    return true;
}

// [begin, end) of the section's lines after its header; begin = npos when missing.
std::pair<size_t, size_t> findSection(const std::vector<Text>& lines, const Text& section) {
    size_t begin = Text::npos;
    for (size_t i = 0; i < lines.size(); ++i) {
        Text name;
        if (!sectionOf(lines[i], name)) continue;
        // The next header of any name ends the section, and a later header repeating the name is
        // never reached, so only the first such section counts: [a], x=1, [b] with section a gives
        // {1, 2}.
        if (begin != Text::npos) return {begin, i};
        if (equalsFolded(name, section)) begin = i + 1;
    }
    return {begin, lines.size()};
}

// The text cannot be written into the format without changing other entries.
bool injects(const Text& t) {
    return t.find_first_of(u"\r\n") != Text::npos;
}

} // namespace

std::vector<Text> settingsFileLines(TextView text) {
    std::vector<Text> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find_first_of(u"\r\n", start);
        if (end == Text::npos) {
            lines.emplace_back(text.substr(start));
            break;
        }
        lines.emplace_back(text.substr(start, end - start));
        start = end + 1;
        // A CR right before LF makes one break, and a final break adds no empty line, so "a\r\n"
        // gives just a.
        if (text[end] == u'\r' && start < text.size() && text[start] == u'\n') ++start;
    }
    return lines;
}

Text settingsFileText(const std::vector<Text>& lines) {
    Text text;
    // The last line also gets CR LF; no lines give empty text.
    for (const Text& l : lines) text += l + u"\r\n";
    return text;
}

bool readSettingsEntry(const std::vector<Text>& lines, const Text& section, const Text& key,
                       Text& value) {
    auto [b, e] = findSection(lines, trimBlanks(section));
    if (b == Text::npos) return false;
    for (size_t i = b; i < e; ++i) {
        Text k, v;
        // The first matching key in the section wins.
        if (keyOf(lines[i], k, v) && equalsFolded(k, trimBlanks(key))) {
            // A value written in matching quotes reads without them.
            if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            value = v;
            return true;
        }
    }
    return false;
}

bool writeSettingsEntry(std::vector<Text>& lines, const Text& sectionRaw, const Text& keyRaw,
                        const Text& value) {
    Text section = trimBlanks(sectionRaw), key = trimBlanks(keyRaw);
    if (section.empty() || key.empty() || injects(section) || injects(key) || injects(value) ||
        key[0] == u'[' || key[0] == u';' || key.find(u'=') != Text::npos ||
        section.find(u']') != Text::npos)
        return false;
    Text line = key + u"=" + value;
    auto [b, e] = findSection(lines, section);
    if (b == Text::npos) {
        lines.push_back(u"[" + section + u"]");
        lines.push_back(line);
        return true;
    }
    // insertAt moves past each non-blank line, so a new key lands after the last entry but before
    // the blank lines ahead of the next header: [a], x=1, blank, [b] plus y puts y at index 2.
    size_t insertAt = b;
    for (size_t i = b; i < e; ++i) {
        Text k, v;
        if (keyOf(lines[i], k, v) && equalsFolded(k, key)) {
            lines[i] = line;
            return true;
        }
        if (!trimBlanks(lines[i]).empty()) insertAt = i + 1;
    }
    lines.insert(lines.begin() + static_cast<long>(insertAt), line);
    return true;
}

bool removeSettingsEntry(std::vector<Text>& lines, const Text& section, const Text& key) {
    auto [b, e] = findSection(lines, trimBlanks(section));
    if (b == Text::npos) return false;
    if (trimBlanks(key).empty()) {
        // b - 1 is the header line, so the header and every line up to the next header go.
        lines.erase(lines.begin() + static_cast<long>(b - 1), lines.begin() + static_cast<long>(e));
        return true;
    }
    for (size_t i = b; i < e; ++i) {
        Text k, v;
        // Only the first matching key is removed.
        if (keyOf(lines[i], k, v) && equalsFolded(k, trimBlanks(key))) {
            lines.erase(lines.begin() + static_cast<long>(i));
            return true;
        }
    }
    return false;
}

} // namespace tavomi
