/*
 * Keeps list elements and dictionary values inside plain text by turning the characters that would
 * break that structure into brace codes such as {[} and {*n}. escapeElement and unescapeElement
 * handle list elements, where commas and 、 separate. encodeDictValue and decodeDictValue handle
 * dictionary values, where only braces and CRLF need codes because each entry is one key=value
 * line. dictGet and dictSet find those lines through findKeyLine, and the remaining functions
 * index comma lists from 1.
 */
#include "core/arrays.h"

#include <vector>

namespace tavomi {

// Braces and both commas are always coded, so "a,b" becomes "a{**}b". For an element that
// isNumeric accepts, 、 and CRLF pass through unchanged, and a lone CR always stays as it is.
Text escapeElement(TextView element) {
    bool numeric = isNumeric(element);
    Text out;
    out.reserve(element.size() + 8);
    for (size_t i = 0; i < element.size(); ++i) {
        char16_t c = element[i];
        switch (c) {
        case u'{':
            out.append(u"{[}");
            break;
        case u'}':
            out.append(u"{]}");
            break;
        case u',':
            out.append(u"{**}");
            break;
        case u'，':
            out.append(u"{*/}");
            break;
        case u'、':
            if (numeric)
                out.push_back(c);
            else
                out.append(u"{//}");
            break;
        case u'\r':
            if (!numeric && i + 1 < element.size() && element[i + 1] == u'\n') {
                out.append(u"{*n}");
                ++i;
            } else {
                out.push_back(c);
            }
            break;
        default:
            out.push_back(c);
        }
    }
    return out;
}

Text unescapeElement(TextView element) {
    // A code adds one character and skips the rest of itself: i += 2 plus the loop step passes a
    // three-character code such as {[}, and i += 3 passes a four-character one.
    if (isNumeric(element)) return Text(element);
    // One left-to-right pass, so a brace produced by one code never starts another.
    Text out;
    out.reserve(element.size());
    for (size_t i = 0; i < element.size(); ++i) {
        if (element[i] == u'{') {
            TextView rest = element.substr(i);
            if (startsWith(rest, u"{[}")) {
                out.push_back(u'{');
                i += 2;
                continue;
            }
            if (startsWith(rest, u"{]}")) {
                out.push_back(u'}');
                i += 2;
                continue;
            }
            if (startsWith(rest, u"{**}")) {
                out.push_back(u',');
                i += 3;
                continue;
            }
            if (startsWith(rest, u"{*/}")) {
                out.push_back(u'，');
                i += 3;
                continue;
            }
            if (startsWith(rest, u"{//}")) {
                out.push_back(u'、');
                i += 3;
                continue;
            }
            if (startsWith(rest, u"{*n}")) {
                out.append(kCrLf);
                i += 3;
                continue;
            }
        }
        out.push_back(element[i]);
    }
    return out;
}

// Only braces and CRLF are coded, so the value stays on one line; commas are left as they are.
Text encodeDictValue(TextView value) {
    Text out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        char16_t c = value[i];
        if (c == u'{')
            out.append(u"{[}");
        else if (c == u'}')
            out.append(u"{]}");
        else if (c == u'\r' && i + 1 < value.size() && value[i + 1] == u'\n') {
            out.append(u"{*n}");
            ++i;
        } else
            out.push_back(c);
    }
    return out;
}

Text decodeDictValue(TextView value) {
    Text out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        // A brace that starts no known code is copied unchanged.
        if (value[i] == u'{') {
            TextView rest = value.substr(i);
            if (startsWith(rest, u"{*n}")) {
                out.append(kCrLf);
                i += 3;
                continue;
            }
            if (startsWith(rest, u"{]}")) {
                out.push_back(u'}');
                i += 2;
                continue;
            }
            if (startsWith(rest, u"{[}")) {
                out.push_back(u'{');
                i += 2;
                continue;
            }
        }
        out.push_back(value[i]);
    }
    return out;
}

// Start (0-based, into dict) of the line holding key=, or npos.
static size_t findKeyLine(TextView dict, TextView key) {
    // The CRLF prefix lets the first line match like the others and makes the key start a line,
    // and the trailing = keeps "a" from matching "ab=". For dict "a=1\r\nab=2" with key "ab", p is
    // 5, where "ab" starts in dict.
    Text hay = kCrLf + foldLatinCase(dict);
    Text needle = kCrLf + foldLatinCase(key) + u"=";
    size_t p = hay.find(needle);
    return p == Text::npos ? Text::npos : p; // p in hay = start of line in dict
}

bool dictGet(TextView dict, TextView key, Text& value) {
    value.clear();
    size_t start = findKeyLine(dict, key);
    if (start == Text::npos) return false;
    // The value starts after the key and = and runs to the next CRLF or to the end; value stays
    // empty on a miss.
    size_t b = start + key.size() + 1;
    size_t e = dict.find(kCrLf, b);
    value = decodeDictValue(dict.substr(b, e == TextView::npos ? TextView::npos : e - b));
    return true;
}

bool dictSet(TextView dict, TextView key, TextView value, Text& out) {
    out.clear();
    if (key.empty()) return false;
    Text line = Text(key) + u"=" + encodeDictValue(value);
    // An empty dictionary becomes the single line, and a missing key is appended after CRLF. An
    // existing line is replaced up to its CRLF, so the other lines keep their text and order.
    if (dict.empty()) {
        out = line;
        return true;
    }
    size_t start = findKeyLine(dict, key);
    if (start == Text::npos) {
        out = Text(dict) + kCrLf + line;
        return true;
    }
    size_t e = dict.find(kCrLf, start);
    out = Text(dict.substr(0, start)) + line;
    if (e != TextView::npos) out.append(dict.substr(e));
    return true;
}

Text normaliseCommas(TextView t) {
    Text out(t);
    for (auto& c : out)
        if (c == u'、' || c == u'，') c = u',';
    return out;
}

// Only ASCII commas separate; each of the first i − 1 commas moves b past itself. For "a,b,c", i =
// 2 gives "b", while i = 4 gives the same empty text as an empty element.
Text elementAt(TextView list, long i) {
    if (i < 1) return Text();
    size_t b = 0;
    for (long k = 1; k < i; ++k) {
        size_t p = list.find(u',', b);
        if (p == TextView::npos) return Text();
        b = p + 1;
    }
    size_t e = list.find(u',', b);
    return Text(list.substr(b, e == TextView::npos ? TextView::npos : e - b));
}

// The same walk as elementAt, but 、 and ， also count as commas; i = 0 gives empty.
Text looseElementAt(TextView list, size_t i) {
    auto isComma = [](char16_t c) { return c == u',' || c == u'、' || c == u'，'; };
    if (i < 1) return Text();
    size_t b = 0;
    for (size_t k = 1; k < i; ++k) {
        while (b < list.size() && !isComma(list[b])) ++b;
        if (b >= list.size()) return Text();
        ++b;
    }
    size_t e = b;
    while (e < list.size() && !isComma(list[e])) ++e;
    return Text(list.substr(b, e - b));
}

Text replaceElement(TextView list, long i, TextView value) {
    // An index below 1 replaces the whole list with value. A short list is padded with empty
    // elements, so "a,b" with i = 4 and value "x" becomes "a,b,,x".
    if (i < 1) return Text(value);
    std::vector<Text> parts = splitText(list, u",");
    if (parts.size() < static_cast<size_t>(i)) parts.resize(static_cast<size_t>(i));
    parts[static_cast<size_t>(i) - 1] = Text(value);
    return joinText(parts, u",");
}

} // namespace tavomi
