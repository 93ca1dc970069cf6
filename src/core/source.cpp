#include "core/source.h"

#include "core/brackets.h"
#include "core/codepage.h"

#include <algorithm>
#include <array>

namespace tavomi {

Text normaliseLineEnds(TextView text) {
    Text out;
    out.reserve(text.size() + text.size() / 16);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t c = text[i];
        if (c == u'\r') {
            out.append(kCrLf);
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else if (c == u'\n') {
            out.append(kCrLf);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

namespace {

// Counts round openers (or closers) of a line the way the bracket check does: the full-width
// form first, the half-width one only when no full-width one follows; never inside 「」.
size_t countRound(TextView line, const std::vector<char>& inQuote, char16_t full, char16_t half) {
    size_t count = 0, pos = 0; // pos: 1-based position of the last counted one
    bool fullLeft = true;      // once none follows, none follows any later position either
    while (true) {
        size_t p = fullLeft ? findText(line, TextView(&full, 1), pos + 1) : 0;
        if (!p) {
            fullLeft = false;
            p = findText(line, TextView(&half, 1), pos + 1);
        }
        if (!p) break;
        if (!inQuote[p - 1]) ++count;
        pos = p;
    }
    return count;
}

char16_t closerOf(char16_t opener) {
    return opener == u'（' ? u'）' : opener == u'「' ? u'」' : u'］';
}

// Position (0-based) where a line comment begins, or npos; also returns the bracket state
// at the end of the line. `state` on entry is the state carried from a continued line.
// With `openersMustClose`, an opener whose closer does not follow on the line hides nothing:
// a line that ends and is not continued cannot hold a bracket open past its end.
size_t findLineComment(TextView line, char16_t& state, bool openersMustClose) {
    size_t lastClose[3] = {TextView::npos, TextView::npos, TextView::npos};
    if (openersMustClose) {
        lastClose[0] = line.rfind(u'）');
        lastClose[1] = line.rfind(u'」');
        lastClose[2] = line.rfind(u'］');
    }
    for (size_t j = 0; j < line.size(); ++j) {
        char16_t c = line[j];
        if (state == 0) {
            if (c == u'\u2019' || c == u'\'') return j;
            if (j + 1 < line.size() &&
                ((c == u'/' && line[j + 1] == u'/') || (c == u'ー' && line[j + 1] == u'ー')))
                return j;
            if (c == u'（' || c == u'「' || c == u'［') {
                size_t close = lastClose[c == u'（' ? 0 : c == u'「' ? 1 : 2];
                if (!openersMustClose || (close != TextView::npos && close > j)) state = c;
            }
        } else if (c == closerOf(state)) {
            state = 0;
        }
    }
    return TextView::npos;
}

bool endsWithContinuation(TextView line) {
    return !line.empty() && (line.back() == u'、' || line.back() == u'_');
}

PrepDiagnostic nestingDiagnostic(size_t lineIndex) {
    PrepDiagnostic d;
    d.number = 44; // message from the error catalogue
    d.icon = 48;
    d.arg = formatNumber(static_cast<double>(kMaxNesting));
    d.line = static_cast<int>(lineIndex + 1);
    return d;
}

} // namespace

PreparedText prepareLines(TextView programText, const std::function<bool()>& stopRequested) {
    PreparedText out;
    auto stopping = [&]() {
        if (!stopRequested || !stopRequested()) return false;
        out.lines.clear();
        out.stopped = true;
        return true;
    };
    Text text;
    text.reserve(programText.size());
    for (char16_t c : programText)
        if (c != u'\t') text.push_back(c);
    text = normaliseLineEnds(text);

    // Block comments become as many line breaks as they span, so line numbers stay right.
    while (true) {
        if (stopping()) return out;
        size_t p = findOutside(text, u"/*", 1);
        if (!p) break;
        size_t q = findText(text, u"*/", p + 2);
        if (!q) {
            PrepDiagnostic d;
            d.message = u"コメントの終了記号「*/」がありません。";
            d.number = 91;
            d.icon = 64;
            d.word = u"/*";
            d.line = 1 + static_cast<int>(countOccurrences(TextView(text).substr(0, p - 1), kCrLf));
            out.diagnostics.push_back(d);
            out.unclosedComment = true;
            return out;
        }
        Text comment = text.substr(p - 1, q + 1 - p + 1);
        Text breaks;
        for (size_t k = countOccurrences(comment, kCrLf); k > 0; --k) breaks.append(kCrLf);
        text = replaceAll(text, comment, breaks);
    }

    out.lines = splitText(text, kCrLf);
    auto& lines = out.lines;

    // A line nested too deeply is reported and does not run.
    auto checkNesting = [&](size_t index) {
        if (nestingDepth(lines[index], kMaxNesting) <= kMaxNesting) return true;
        out.diagnostics.push_back(nestingDiagnostic(index));
        lines[index].clear();
        return false;
    };

    // Only the first unbalanced line is reported; the pass goes on over every later line.
    bool pending = false, bracketReported = false;
    size_t groupFirst = 0;
    Text group;
    char16_t carry = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if ((i & 255) == 0 && stopping()) return out;
        Text& line = lines[i];
        char16_t state = pending ? carry : 0;
        size_t cpos = findLineComment(line, state, !endsWithContinuation(line));
        if (cpos != TextView::npos) {
            line = trimSpaces(TextView(line).substr(0, cpos));
            checkNesting(i);
            continue;
        }
        carry = state;
        char16_t last = line.empty() ? 0 : line.back();
        if (last == u'、' || last == u'_') {
            if (!pending) groupFirst = i;
            pending = true;
            if (last == u'、') {
                group.append(line);
            } else {
                group.append(TextView(line).substr(0, line.size() - 1));
                group.append(kCrLf);
            }
            line.clear();
            continue;
        }
        if (pending) {
            group.append(line);
            line.clear();
            lines[groupFirst] = trimSpaces(group);
            group.clear();
            pending = false;
            checkNesting(groupFirst);
            continue;
        }
        if (!checkNesting(i)) continue;
        if (!bracketReported) {
            std::vector<char> inQuote = insidePairMap(line, u"「", u"」");
            size_t opens = countRound(line, inQuote, u'（', u'(');
            size_t closes = countRound(line, inQuote, u'）', u')');
            if (opens != closes) {
                PrepDiagnostic d;
                size_t diff = opens > closes ? opens - closes : closes - opens;
                Text num = formatNumber(static_cast<double>(diff));
                d.message =
                    (closes < opens ? u"）" : u"（") + Text(u"が") + num + u"ヶ所不足しています";
                d.number = 0;
                d.icon = 64;
                d.line = static_cast<int>(i + 1);
                out.diagnostics.push_back(d);
                bracketReported = true;
            }
        }
        line = trimSpaces(line);
    }
    // A continuation mark on the last line: its pieces are dropped (their lines are empty).
    return out;
}

IfDepths computeIfDepths(const std::vector<Text>& lines) {
    IfDepths r;
    r.depth.assign(lines.size(), 0);
    r.counted.assign(lines.size(), 0);
    std::vector<size_t> open; // header indices of open blocks
    for (size_t i = 0; i < lines.size(); ++i) {
        const Text& l = lines[i];
        bool isEnd = l == u"もし終わり";
        bool header = !isEnd && startsWith(l, u"もし") && endsWith(l, u"なら");
        int16_t d = static_cast<int16_t>(std::min<size_t>(open.size(), INT16_MAX));
        if (header) {
            r.depth[i] = d;
            r.counted[i] = !open.empty();
            open.push_back(i);
        } else if (isEnd) {
            if (open.empty()) {
                // A stray end is counted like any block end, then closes the whole pass.
                r.depth[i] = 1;
                r.counted[i] = 1;
                return r;
            }
            r.depth[i] = d;
            r.counted[i] = 1;
            open.pop_back();
        } else {
            r.depth[i] = d;
            r.counted[i] = !open.empty();
        }
    }
    if (!open.empty()) {
        // The innermost open block is the one whose scan reaches the end first.
        r.failed = true;
        r.failedHeaderLine = static_cast<int>(open.back() + 1);
        // Lines after that header keep depth 0, as the pass stops there.
        for (size_t i = open.back() + 1; i < lines.size(); ++i) {
            r.depth[i] = 0;
            r.counted[i] = 0;
        }
    }
    return r;
}

namespace {

constexpr unsigned char kScramble = 0xA5;
constexpr char16_t kLineSeparator = 0x1E;
struct Code {
    char16_t code;
    const char16_t* word;
};
constexpr std::array<Code, 13> kCodes{{{0x01, u"手順は"},
                                       {0x02, u"終わり"},
                                       {0x03, u"　"},
                                       {0x04, u"に"},
                                       {0x05, u"の"},
                                       {0x06, u"を"},
                                       {0x07, u"し"},
                                       {0x08, u"変え"},
                                       {0x0B, u"メニュー"},
                                       {0x0C, u"「"},
                                       {0x0E, u"」"},
                                       {0x0F, u"（"},
                                       {0x10, u"）"}}};

// Reverses the bytes and maps those at even source positions; its own inverse.
std::string scramble(std::string_view in) {
    std::string out(in);
    size_t n = in.size();
    size_t m = (n % 2 == 0 && n > 0) ? n - 1 : n; // an even-length input keeps its last byte
    for (size_t i = 0; i < m; ++i) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        if (i % 2 == 0) b ^= kScramble;
        out[m - 1 - i] = static_cast<char>(b);
    }
    return out;
}

// Reverses by code points so surrogate pairs survive.
Text reverseChars(TextView t) {
    Text out;
    out.reserve(t.size());
    size_t i = t.size();
    while (i > 0) {
        char16_t c = t[i - 1];
        if (c >= 0xDC00 && c <= 0xDFFF && i >= 2 && t[i - 2] >= 0xD800 && t[i - 2] <= 0xDBFF) {
            out.push_back(t[i - 2]);
            out.push_back(c);
            i -= 2;
        } else {
            out.push_back(c);
            --i;
        }
    }
    return out;
}

bool isCodeChar(char16_t c) {
    if (c == kLineSeparator) return true;
    for (const auto& k : kCodes)
        if (k.code == c) return true;
    return false;
}

} // namespace

Text decodeEncodedProgram(std::string_view fileBytes) {
    Text text = decodeProgramBytes(scramble(fileBytes));
    std::vector<Text> lines = splitText(text, TextView(&kLineSeparator, 1));
    for (auto& l : lines) {
        l = reverseChars(l);
        Text expanded;
        expanded.reserve(l.size());
        for (char16_t c : l) {
            const char16_t* word = nullptr;
            for (const auto& k : kCodes)
                if (k.code == c) word = k.word;
            if (word)
                expanded.append(word);
            else
                expanded.push_back(c);
        }
        l = std::move(expanded);
    }
    return joinText(lines, kCrLf);
}

bool encodeProgram(TextView programText, std::string& fileBytes) {
    Text text = normaliseLineEnds(programText);
    for (char16_t c : text)
        if (isCodeChar(c)) return false;
    // Longer words first keeps the form compact; any order decodes back exactly.
    std::array<Code, 13> order = kCodes;
    std::stable_sort(order.begin(), order.end(), [](const Code& a, const Code& b) {
        return TextView(a.word).size() > TextView(b.word).size();
    });
    for (const auto& k : order) text = replaceAll(text, k.word, TextView(&k.code, 1));
    std::vector<Text> lines = splitText(text, kCrLf);
    for (auto& l : lines) l = reverseChars(l);
    Text joined = joinText(lines, TextView(&kLineSeparator, 1));
    // CP932 when it holds every character and cannot be mistaken for UTF-8 when read back.
    // The reader drops one leading byte-order mark, so a text that starts with U+FEFF gets
    // one in front to keep its own (U+FEFF has no CP932 form).
    static constexpr std::string_view kMark = "\xEF\xBB\xBF";
    std::string bytes = toUtf8(joined);
    if (!joined.empty() && joined.front() == 0xFEFF) bytes.insert(0, kMark);
    if (representableInCp932(joined)) {
        std::string cp = encodeCp932(joined);
        if (cp == bytes || !isValidUtf8(cp)) bytes = std::move(cp);
    }
    fileBytes = scramble(bytes);
    return true;
}

} // namespace tavomi
