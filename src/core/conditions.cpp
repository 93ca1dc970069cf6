// Conditions: comparison words and operators, predicates, patterns and compound conditions.
#include "core/brackets.h"
#include "core/interp.h"
#include "core/regex.h"
#include "core/width.h"

#include <cmath>
#include <sys/stat.h>

namespace tavomi {

namespace {

// A phrase of the condition language paired with the comparison mode it selects. Modes 0-5 are
// equal, not equal, greater, less, at least and at most, and higher numbers name ranges, choices
// and predicates.
struct Word {
    const char16_t* text;
    int mode;
};

// Words that end a condition and set its mode. readCondition checks them in this order and takes
// the first one the text ends with.
constexpr Word kComparisonWords[] = {{u"より上", 2},     {u"より大きい", 2}, {u"より下", 3},
                                     {u"より小さい", 3}, {u"未満", 3},       {u"以上", 4},
                                     {u"以下", 5},       {u"でない", 1}};

// Searched in table order, so each two-unit operator comes before the one-unit operator it starts
// with. "＞＝" is found before "＞" could split it into "＞" and "＝".
constexpr Word kOperators[] = {{u"＞＝", 4}, {u"≧", 4},  {u"＜＝", 5}, {u"≦", 5},  {u"＜＞", 1},
                               {u"！＝", 1}, {u"≠", 1},  {u"＞", 2},   {u"＜", 3}, {u"＝", 0},
                               {u">=", 4},   {u"<=", 5}, {u"<>", 1},   {u"!=", 1}, {u">", 2},
                               {u"<", 3},    {u"=", 0}};

// Names that choose a predicate instead of a pattern when written alone in double quotes on the
// right side. 101 and 102 are the file and folder tests.
constexpr Word kPredicates[] = {
    {u"存在する", 10}, {u"ファイル", 101}, {u"フォルダ", 102},    {u"大文字", 11}, {u"小文字", 12},
    {u"ひらがな", 13}, {u"カタカナ", 14},  {u"半角", 15},         {u"全角", 16},   {u"数字", 17},
    {u"数値", 17},     {u"文字", 18},      {u"オブジェクト", 20}, {u"空", 21}};

bool isDoubleQuote(char16_t c) {
    return c == u'"' || c == u'\u201D';
}

// Backslashes become slashes and the path goes to the POSIX stat as UTF-8. An empty path counts as
// missing, and stat is not called for it.
bool statPath(const Text& path, struct stat& sb) {
    if (path.empty()) return false;
    std::string p = toUtf8(replaceAll(path, u"\\", u"/"));
    return ::stat(p.c_str(), &sb) == 0;
}

// ASCII printable characters and the half-width katakana block.
bool isHalfWidthChar(char16_t c) {
    return (c >= 0x20 && c < 0x7F) || (c >= 0xFF61 && c <= 0xFF9F);
}

// Only Latin letters, ASCII and full-width, are raised. The full-width ones lie 32 below their
// capitals just as the ASCII ones do, so the same subtraction serves both.
Text upperLatin(TextView t) {
    Text out(t);
    for (auto& c : out) {
        if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
        if (c >= u'ａ' && c <= u'ｚ') c = static_cast<char16_t>(c - 32);
    }
    return out;
}

Text lowerLatin(TextView t) {
    return foldLatinCase(t);
}

Text lowerAll(TextView t) {
    return foldLatinCase(t);
}

// Besides the range, the long-vowel mark and both kinds of space are allowed. An empty text passes
// because no character fails.
bool onlyChars(TextView t, char16_t lo, char16_t hi) {
    for (char16_t c : t)
        if (!((c >= lo && c <= hi) || c == u'ー' || c == kIdeoSpace || c == u' ')) return false;
    return true;
}

// v is left untouched when the text is not numeric.
bool toDouble(const Text& t, double& v) {
    if (!isNumeric(t)) return false;
    v = parseNumber(t);
    return true;
}

// The number a numeric text reads as once written in the general number format and read again.
double asFormatted(double v) {
    // Whole numbers below 1e15 are kept as they are. Others take the rounding the general format
    // gives, so an ordering agrees with the texts the numbers would print as.
    if (v == std::trunc(v) && std::fabs(v) < 1e15) return v;
    return parseNumber(formatNumber(v));
}

// Two small whole numbers compare exactly. Any other pair is equal when both print as the same
// text.
bool sameFormatted(double a, double b) {
    if (a == std::trunc(a) && std::fabs(a) < 1e15 && b == std::trunc(b) && std::fabs(b) < 1e15)
        return a == b;
    return formatNumber(a) == formatNumber(b);
}

// What the right side of a comparison says by its text: a pattern or predicate in double
// quotes, a range "A から B", a choice "A または B", or a value.
void readRight(RightSide& r, int& mode) {
    const Text& rightText = r.text;
    r.quoted = rightText.size() >= 2 && isDoubleQuote(rightText.front()) &&
               isDoubleQuote(rightText.back());
    // A quoted right side is never evaluated. It means mode 19 (a pattern) unless the inside is
    // exactly one of the predicate names.
    if (r.quoted) {
        Text inside = rightText.substr(1, rightText.size() - 2);
        mode = 19;
        for (const auto& p : kPredicates)
            if (inside == p.text) mode = p.mode;
        r.first = inside;
        return;
    }
    // Ideographic spaces count as spaces, so " から " (4 units) and " または " (5 units) are found with
    // either kind. A range wins when both appear, and a right side with neither keeps kind 0 and
    // the mode it came with.
    Text spaced = replaceAll(rightText, u"　", u" ");
    size_t k = spaced.find(u" から ");
    size_t m = spaced.find(u" または ");
    if (k != Text::npos) {
        mode = 6;
        r.kind = 1;
        // For example, "1 から 10" gives first "1", second "10" and mode 6.
        r.first = trimBlanks(TextView(spaced).substr(0, k));
        r.second = trimBlanks(TextView(spaced).substr(k + 4));
    } else if (m != Text::npos) {
        mode = 7;
        r.kind = 2;
        r.first = trimBlanks(TextView(spaced).substr(0, m));
        r.second = trimBlanks(TextView(spaced).substr(m + 5));
    }
}

} // namespace

// A comparison of two values by modes 0-5, as compareRead makes it, reading numbers kept
// beside the values instead of writing them out and reading them back.
bool Interp::compareValues(const Value& subject, const Value& right, int mode) {
    // A whole number kept as a number against another whole number: equal texts mean equal
    // numbers and different ones compare as numbers, so the numbers decide either way.
    if (subject.isWholeNumber() && right.isNumeric()) {
        // Only a right number below 1e15 with no fraction goes this way. A fractional or large one
        // falls through to the formatted comparisons below.
        const double a = subject.number(), b = right.number();
        if (b == std::trunc(b) && std::fabs(b) < 1e15) {
            switch (mode) {
            case 0:
                return a == b;
            case 1:
                return a != b;
            default:
                return mode == 2 ? a > b : mode == 3 ? a < b : mode == 4 ? a >= b : a <= b;
            }
        }
    }
    // Different texts that both read as numbers, or an empty subject against a number, are
    // compared as numbers. This matches compareRead, which rewrites both in the general format.
    if (subject.view() != right.view() && right.isNumeric() &&
        (subject.isNumeric() || subject.empty())) {
        const double a = subject.number(), b = right.number();
        switch (mode) {
        case 0:
            return sameFormatted(a, b);
        case 1:
            return !sameFormatted(a, b);
        default: {
            const double x = asFormatted(a), y = asFormatted(b);
            return mode == 2 ? x > y : mode == 3 ? x < y : mode == 4 ? x >= y : x <= y;
        }
        }
    }
    // This covers equal texts and any non-numeric side. Equality is judged by text, and an
    // ordering mode holds whenever either side is not numeric.
    switch (mode) {
    case 0:
        return subject.view() == right.view();
    case 1:
        return subject.view() != right.view();
    default: {
        if (!subject.isNumeric() || !right.isNumeric()) return true;
        const double a = subject.number(), b = right.number();
        return mode == 2 ? a > b : mode == 3 ? a < b : mode == 4 ? a >= b : a <= b;
    }
    }
}

// With anyOf, the condition holds when any bracketed part does; otherwise every part must hold,
// and the scan stops at the first that fails. Once a part is found, text outside the ［］ parts is
// not read.
bool Interp::evaluateCondition(const Text& text, bool anyOf) {
    // Bracketed parts: ［…］ whose brackets stand outside quotes and round brackets.
    std::vector<Text> parts;
    // The map is built only when a ［ occurs. An empty map ends the loop at once, and the text is
    // read as one condition.
    const std::vector<char> inside = text.find(u'［') == Text::npos
                                         ? std::vector<char>()
                                         : insidePairMap(text, u"「（(", u"」）)");
    size_t from = 0;
    while (!inside.empty()) {
        size_t open = Text::npos;
        for (size_t i = from; i < text.size(); ++i)
            if (text[i] == u'［' && !inside[i]) {
                open = i;
                break;
            }
        // An unmatched ［ or ］ stops the scan, and the parts collected so far are used.
        if (open == Text::npos) break;
        size_t close = Text::npos;
        for (size_t i = open + 1; i < text.size(); ++i)
            if (text[i] == u'］' && !inside[i]) {
                close = i;
                break;
            }
        if (close == Text::npos) break;
        parts.push_back(text.substr(open + 1, close - open - 1));
        from = close + 1;
    }
    // With no bracketed part, or an empty first one such as "［］", the whole text is one simple
    // condition, brackets and all. "［A＝1］［B＝2］" instead gives the parts "A＝1" and "B＝2".
    if (parts.empty() || parts[0].empty()) return evaluateSimpleCondition(text, 0);
    bool any = false;
    for (const Text& part : parts) {
        bool r = evaluateSimpleCondition(part, 0);
        if (!anyOf && !r) return false;
        any = any || r;
    }
    return anyOf ? any : true;
}

namespace {

// Splits a condition into subject and right side. findOutside's result is used as a 1-based
// position with 0 for not found, which is why the subject ends at sep - 1.
void readCondition(const Text& textIn, int mode, ConditionParts& c) {
    Text text = textIn;
    // A trailing comparison word sets the mode and is cut off. For example, "X は 5 以上" becomes "X
    // は 5" with mode 4.
    for (const auto& w : kComparisonWords) {
        if (endsWith(text, w.text)) {
            text = trimRightBlanks(TextView(text).substr(0, text.size() - TextView(w.text).size()));
            mode = w.mode;
            break;
        }
    }
    // Separators are tried in order: "は、", then "は" followed by a space, then "が" followed by a
    // space, then "が、". With a one-unit particle, text[p] is the unit right after it, which must
    // be a space.
    size_t sep = findOutside(text, u"は、");
    if (!sep) {
        for (size_t p = findOutside(text, u"は"); p; p = findOutside(text, u"は", p + 1))
            if (p < text.size() && (text[p] == u' ' || text[p] == kIdeoSpace)) {
                sep = p;
                break;
            }
    }
    if (!sep) {
        for (size_t p = findOutside(text, u"が"); p; p = findOutside(text, u"が", p + 1))
            if (p < text.size() && (text[p] == u' ' || text[p] == kIdeoSpace)) {
                sep = p;
                break;
            }
    }
    if (!sep) sep = findOutside(text, u"が、");
    Text subjectText, right;
    if (sep) {
        subjectText = text.substr(0, sep - 1);
        // Skips the particle and the one unit after it (the comma or space). min keeps substr in
        // range when the particle ends the text.
        right = text.substr(std::min(sep + 1, text.size()));
    } else {
        size_t at = 0, len = 0;
        // Operators are looked for only when no ordering word set the mode. The first operator of
        // the table found anywhere in the text decides, not the leftmost one.
        if (mode == 0 || mode == 1) {
            for (const auto& op : kOperators) {
                size_t p = findOutside(text, op.text);
                if (p) {
                    at = p;
                    len = TextView(op.text).size();
                    mode = op.mode;
                    break;
                }
            }
        }
        // With neither a particle nor an operator, the parts are marked failed, and testCondition
        // raises error 3 each time they are tested.
        if (!at) {
            c.failed = true;
            return;
        }
        subjectText = text.substr(0, at - 1);
        right = text.substr(at - 1 + len);
    }
    c.subject = trimBlanks(subjectText);
    c.right.text = trimBlanks(right);
    c.mode = mode;
    // readRight may turn the mode into 6, 7, 19 or a predicate.
    readRight(c.right, c.mode);
}

} // namespace

std::shared_ptr<const ConditionParts> Interp::readSimpleCondition(const Text& text, int mode) {
    // The reading depends on the text alone and is kept; only the values are evaluated again.
    Text key = text;
    // The key is the text followed by one unit for the mode, so the same text read with different
    // modes is kept apart.
    key.push_back(static_cast<char16_t>(u'0' + mode));
    auto it = conditionCache_.find(key);
    if (it == conditionCache_.end()) {
        auto parts = std::make_shared<ConditionParts>();
        readCondition(text, mode, *parts);
        // The whole cache is dropped once it holds 100000 readings. Readings already handed out
        // live on through their shared pointers.
        if (conditionCache_.size() >= 100000) conditionCache_.clear();
        it = conditionCache_.emplace(std::move(key), std::move(parts)).first;
    }
    return it->second;
}

bool Interp::evaluateSimpleCondition(const Text& text, int mode) {
    // Holding the shared pointer keeps the parts alive even if the cache is cleared while the
    // values are evaluated.
    std::shared_ptr<const ConditionParts> held = readSimpleCondition(text, mode);
    return testCondition(*held);
}

bool Interp::testCondition(const ConditionParts& c) {
    if (c.failed) {
        raiseError(3, kIconInformation);
        return false;
    }
    Value subject = evaluatePlan(childPlan(c.subjectPlan, c.subject));
    // Plain comparisons (unquoted, no range or choice, modes 0-5) evaluate the right side to a
    // Value and keep its number. Everything else goes through compareRead on the subject's text.
    if (!c.right.quoted && c.right.kind == 0 && c.mode <= 5) {
        Value right = evaluatePlan(childPlan(c.rightPlan, c.right.text));
        return compareValues(subject, right, c.mode);
    }
    return compareRead(Text(subject.view()), c.right, c.mode);
}

// Reads the right side afresh on each call, without the cache. matchCase uses it.
bool Interp::compare(const Text& subject, const Text& rightText, int mode) {
    RightSide r;
    r.text = rightText;
    readRight(r, mode);
    return compareRead(subject, r, mode);
}

bool Interp::compareRead(const Text& subjectIn, const RightSide& side, int mode) {
    Text subject = subjectIn;
    Text right;
    Text low, high;
    std::vector<Text> either;
    // A quoted right side is the pattern or predicate text itself and is not evaluated. Ranges and
    // choices evaluate each end.
    if (side.quoted) {
        right = side.first;
    } else if (side.kind == 1) {
        low = evaluate(side.first);
        high = evaluate(side.second);
    } else if (side.kind == 2) {
        either.push_back(evaluate(side.first));
        either.push_back(evaluate(side.second));
    } else {
        right = evaluate(side.text);
    }
    // Numeric texts are rewritten in the general number format before comparing, so two spellings
    // of one number compare equal in mode 0. An empty subject counts as a number here.
    if (mode <= 5 && subject != right && isNumeric(right) &&
        (isNumeric(subject) || subject.empty())) {
        subject = formatNumber(numericValue(subject));
        right = formatNumber(numericValue(right));
    }
    switch (mode) {
    case 0:
        return subject == right;
    case 1:
        return subject != right;
    case 2:
    case 3:
    case 4:
    case 5: {
        double a = 0, b = 0;
        // An ordering with a non-numeric side holds, so "abc" より上 "3" is true.
        if (!toDouble(subject, a) || !toDouble(right, b)) return true;
        return mode == 2 ? a > b : mode == 3 ? a < b : mode == 4 ? a >= b : a <= b;
    }
    case 6: {
        // Range ends are inclusive, a non-numeric subject counts as 0, and a non-numeric end sets
        // no bound. For example, 5 against "1 から 10" holds and 11 does not.
        double v = isNumeric(subject) ? parseNumber(subject) : 0, b = 0;
        if (toDouble(low, b) && v < b) return false;
        if (toDouble(high, b) && v > b) return false;
        return true;
    }
    case 7: {
        bool numeric = true;
        // The choices are normalised as numbers only when each is numeric or empty. The subject is
        // then rewritten the same way, whatever it holds.
        for (const Text& e : either) numeric = numeric && (e.empty() || isNumeric(e));
        if (numeric) {
            for (Text& e : either) e = formatNumber(numericValue(e));
            subject = formatNumber(numericValue(subject));
        }
        for (const Text& e : either)
            if (subject == e) return true;
        return false;
    }
    case 10: {
        struct stat sb {};
        return statPath(subject, sb);
    }
    case 101: {
        struct stat sb {};
        return statPath(subject, sb) && !S_ISDIR(sb.st_mode);
    }
    case 102: {
        Text path = subject;
        // A trailing separator is dropped so "dir/" is looked up as "dir". A path of just "/" or
        // "\" keeps it.
        if (!path.empty() && (path.back() == u'\\' || path.back() == u'/') && path.size() > 1)
            path.pop_back();
        struct stat sb {};
        return statPath(path, sb) && S_ISDIR(sb.st_mode);
    }
    case 11:
    case 12: {
        // Upper and lower case need a non-numeric text with at least one half-width character,
        // unchanged by raising (or lowering) its Latin letters. For example, "ABC" and "A1" are
        // upper case, while "ＡＢＣ" alone is neither.
        if (subject.empty() || isNumeric(subject)) return false;
        bool half = false;
        for (char16_t c : subject) half = half || isHalfWidthChar(c);
        if (!half) return false;
        return mode == 11 ? subject == upperLatin(subject) : subject == lowerLatin(subject);
    }
    case 13:
        // The hiragana range runs from ぁ to ん, and the katakana range below runs from ァ to ヶ.
        return onlyChars(subject, 0x3041, 0x3093);
    case 14:
        return onlyChars(subject, 0x30A1, 0x30F6);
    case 15:
        // Half-width means narrowing changes nothing, and full-width means widening changes
        // nothing. Both need a non-empty text.
        return !subject.empty() && subject == toNarrowForms(subject);
    case 16:
        return !subject.empty() && subject == toWideForms(subject);
    case 17:
        return !subject.empty() && isNumeric(subject);
    case 18:
        // "文字" holds for any non-numeric text, the empty one included.
        return !isNumeric(subject);
    case 20:
        // False when no object handler is set.
        return objects && objects->objectExists(*this, subject);
    case 21:
        return subject.empty();
    case 19: {
        Text pattern = right;
        // A pattern that names a variable is replaced by that variable's text.
        if (Variable* v = findVariable(pattern)) pattern = v->text();
        Regex re(pattern, true);
        // The pattern is tried as a regular expression first: search gives 1 on a match, 0 on
        // none, and a negative result raises error 38 with the expression's error number. A
        // pattern that does not compile is matched as a wildcard with Latin case ignored, and a
        // negative result there raises error 28.
        if (re.ok()) {
            Regex::Match m;
            int r = re.search(subject, 0, m);
            if (r >= 0) return r == 1;
            raiseError(38, kIconWarning, formatNumber(re.errorNumber()));
            return false;
        }
        int w = wildcardMatch(lowerAll(subject), lowerAll(pattern));
        if (w >= 0) return w == 1;
        raiseError(28, kIconError);
        return false;
    }
    default:
        return false;
    }
}

// A case label may end in one of the five words of kCaseWords, which sets the mode, and the rest
// goes to compare. Ranges, choices and quoted patterns therefore work as in conditions, so "10 以上"
// tests subject >= 10.
bool Interp::matchCase(const Text& subject, const Text& caseTextIn) {
    static constexpr Word kCaseWords[] = {
        {u"より上", 2}, {u"より下", 3}, {u"以上", 4}, {u"以下", 5}, {u"でない", 1}};
    Text caseText = caseTextIn;
    int mode = 0;
    for (const auto& w : kCaseWords)
        if (endsWith(caseText, w.text)) {
            caseText = trimRightBlanks(
                TextView(caseText).substr(0, caseText.size() - TextView(w.text).size()));
            mode = w.mode;
            break;
        }
    return compare(subject, trimBlanks(caseText), mode);
}

} // namespace tavomi
