// Wraps the 16-bit PCRE2 engine for UTF-16 text and adds a separate wildcard matcher. The
// constructor rewrites \s and \S through translatePattern, compiles with fixed options, and keeps
// the compiled code, one reusable match-data block and a limited match context, all three freed by
// the destructor. search is the only call into the engine: matchAll and replace loop over it,
// stepping past empty matches with nextCharacter, and replace expands each match through
// expandReplacement. A failure while compiling or matching records error_ and engineCode_, which
// errorNumber and errorMessage read back. wildcardMatch does not use the engine; it relies on
// classMatch for bracket classes.
#define PCRE2_CODE_UNIT_WIDTH 16
#include "core/regex.h"

#include <pcre2.h>

#include <algorithm>

namespace tavomi {

namespace {

// Compile errors are positive engine codes and are added to this base, while match errors are
// negative and subtracted, so every stored error number ends up above it; e.g. a match result of
// -2 is stored as 5002.
constexpr int kErrorBase = 5000;
// Both limits go into the match context, so a search that exceeds either one fails with a negative
// code rather than running on.
constexpr uint32_t kMatchLimit = 10'000'000;
constexpr uint32_t kDepthLimit = 100'000;

// Reinterprets the same buffer as the engine's 16-bit code units, so no copy is made.
PCRE2_SPTR16 units(TextView t) {
    return reinterpret_cast<PCRE2_SPTR16>(t.data());
}

// \s as ECMAScript has it: tab, line feed, VT, FF, CR, space, U+00A0, U+1680, U+2000-U+200A,
// U+2028, U+2029, U+202F, U+205F, U+3000 (the ideographic space) and U+FEFF. The engine's own
// \s is ASCII unless every class is made Unicode, which \w and \d must not be. (The pattern is
// compiled with \u escapes for four hex digits.)
constexpr char16_t kSpaces[] =
    uR"(\t\n\x0B\f\r\x20\u00A0\u1680\u2000-\u200A\u2028\u2029\u202F\u205F\u3000\uFEFF)";
// Everything else, up to U+10FFFF (written as its surrogate pair), for \S inside a class.
constexpr char16_t kNonSpaces[] =
    uR"(\x00-\x08\x0E-\x1F\x21-\u009F\u00A1-\u167F\u1681-\u1FFF\u200B-\u2027\u202A-\u202E)"
    uR"(\u2030-\u205E\u2060-\u2FFF\u3001-\uD7FF\uE000-\uFEFE\uFF00-)"
    u"\U0010FFFF";

// The pattern with \s and \S spelt out as classes, outside classes and inside them; literal
// text (\Q...\E), other escapes and POSIX class names are copied as they are.
Text translatePattern(TextView p) {
    Text out;
    out.reserve(p.size());
    // Tracks whether the scan is inside a [...] class, because \s and \S are spelt out differently
    // there and ']' matters only there.
    bool inClass = false;
    size_t i = 0, n = p.size();
    while (i < n) {
        char16_t c = p[i];
        if (c == u'\\' && i + 1 < n) {
            char16_t d = p[i + 1];
            if (d == u'Q') {
                // An unterminated \Q runs to the end of the pattern and is copied whole.
                size_t end = p.find(u"\\E", i + 2);
                end = end == TextView::npos ? n : end + 2;
                out.append(p.substr(i, end - i));
                i = end;
                continue;
            }
            if (d == u's' || d == u'S') {
                if (inClass) {
                    // Inside a class only the member list goes in, without brackets of its own; a
                    // following '-' is escaped so it stays literal rather than forming a range
                    // from the list's last member.
                    out.append(d == u's' ? kSpaces : kNonSpaces);
                    // "[\s-x]" is the class, "-" and "x", as in ECMAScript.
                    if (i + 2 < n && p[i + 2] == u'-') out.append(u"\\");
                } else {
                    // Outside a class \s becomes "[list]" and \S becomes "[^list]", with the same
                    // list of spaces in both.
                    out.append(d == u's' ? u"[" : u"[^");
                    out.append(kSpaces);
                    out.push_back(u']');
                }
                i += 2;
                continue;
            }
            // \cX takes the next character whatever it is.
            size_t len = d == u'c' && i + 2 < n ? 3 : 2;
            // Any other escape, "\[" and "\]" included, is copied as a unit, so the escaped
            // character never opens or closes a class here.
            out.append(p.substr(i, len));
            i += len;
            continue;
        }
        if (inClass) {
            if (c == u'[' && i + 1 < n &&
                (p[i + 1] == u':' || p[i + 1] == u'.' || p[i + 1] == u'=')) {
                // [:name:] and its kin: a "]" inside ends nothing.
                char16_t close[] = {p[i + 1], u']', 0};
                // Looks for the matching ":]", ".]" or "=]"; when none exists the "[" falls
                // through and is copied as an ordinary member.
                size_t end = p.find(close, i + 2);
                if (end != TextView::npos) {
                    out.append(p.substr(i, end + 2 - i));
                    i = end + 2;
                    continue;
                }
            } else if (c == u']') {
                // Any unescaped ']' ends the class, even the first one after "[" or "[^", and it
                // is still copied below.
                inClass = false;
            }
            out.push_back(c);
            ++i;
            continue;
        }
        // A (?#...) comment is copied through its first ')' so that brackets and escapes inside it
        // are not interpreted; with no ')' the rest of the pattern is copied.
        if (c == u'(' && p.substr(i, 3) == u"(?#") {
            size_t end = p.find(u')', i);
            end = end == TextView::npos ? n : end + 1;
            out.append(p.substr(i, end - i));
            i = end;
            continue;
        }
        out.push_back(c);
        ++i;
        if (c == u'[') {
            inClass = true;
            // "]" straight after "[" or "[^" closes the class: empty classes are allowed.
            if (i < n && p[i] == u'^') out.push_back(p[i++]);
        }
    }
    return out;
}

} // namespace

Regex::Regex(TextView pattern, bool ignoreCase, bool) {
    pcre2_compile_context_16* cctx = pcre2_compile_context_create_16(nullptr);
    pcre2_set_newline_16(cctx, PCRE2_NEWLINE_CRLF);
    uint32_t options = PCRE2_UTF | PCRE2_MATCH_INVALID_UTF | PCRE2_DOLLAR_ENDONLY |
                       PCRE2_MATCH_UNSET_BACKREF | PCRE2_ALT_BSUX | PCRE2_ALLOW_EMPTY_CLASS;
    if (ignoreCase) options |= PCRE2_CASELESS;
    int err = 0;
    PCRE2_SIZE offset = 0;
    const Text translated = translatePattern(pattern);
    pcre2_code_16* code =
        pcre2_compile_16(units(translated), translated.size(), options, &err, &offset, cctx);
    pcre2_compile_context_free_16(cctx);
    // On failure code_ stays null, so ok() is false and search returns -1; the match data and the
    // match context are never created.
    if (!code) {
        error_ = kErrorBase + err;
        engineCode_ = err;
        return;
    }
    code_ = code;
    // Match data sized from the pattern holds one start/end pair for the whole match plus one per
    // capturing group, and every search reuses it.
    matchData_ = pcre2_match_data_create_from_pattern_16(code, nullptr);
    pcre2_match_context_16* mctx = pcre2_match_context_create_16(nullptr);
    pcre2_set_match_limit_16(mctx, kMatchLimit);
    pcre2_set_depth_limit_16(mctx, kDepthLimit);
    matchContext_ = mctx;
}

Regex::~Regex() {
    pcre2_match_context_free_16(static_cast<pcre2_match_context_16*>(matchContext_));
    pcre2_match_data_free_16(static_cast<pcre2_match_data_16*>(matchData_));
    pcre2_code_free_16(static_cast<pcre2_code_16*>(code_));
}

int Regex::search(TextView subject, size_t from, Match& m) {
    if (!code_) return -1;
    // from equal to the subject size is still searched, so an empty match at the very end can be
    // found.
    if (from > subject.size()) return 0;
    auto* md = static_cast<pcre2_match_data_16*>(matchData_);
    int rc = pcre2_match_16(static_cast<pcre2_code_16*>(code_), units(subject), subject.size(),
                            from, 0, md, static_cast<pcre2_match_context_16*>(matchContext_));
    if (rc == PCRE2_ERROR_NOMATCH) return 0;
    if (rc < 0) {
        // rc is negative here, so subtracting it keeps error_ above kErrorBase.
        error_ = kErrorBase - rc;
        engineCode_ = rc;
        return -1;
    }
    PCRE2_SIZE* ov = pcre2_get_ovector_pointer_16(md);
    uint32_t pairs = pcre2_get_ovector_count_16(md);
    m.start = ov[0];
    // An end before the start is stored as length 0.
    m.length = ov[1] >= ov[0] ? ov[1] - ov[0] : 0;
    m.groups.clear();
    // rc is one more than the highest group that was set, so groups at or beyond rc, and unset
    // groups below it, become (-1, -1). E.g. "(a)|(b)" on "b" gives rc 3 and the groups (-1,-1)
    // and (0,1); "(a)|b" on "b" gives rc 1 and group 1 as (-1,-1).
    for (uint32_t i = 1; i < pairs; ++i) {
        if (static_cast<int>(i) >= rc || ov[2 * i] == PCRE2_UNSET)
            m.groups.emplace_back(-1, -1);
        else
            m.groups.emplace_back(static_cast<long>(ov[2 * i]),
                                  static_cast<long>(ov[2 * i + 1] - ov[2 * i]));
    }
    return 1;
}

Text Regex::errorMessage() const {
    // engineCode_ is never reset, so the message stays that of the last failure even after later
    // calls succeed.
    if (engineCode_ == 0) return Text();
    PCRE2_UCHAR16 buf[256];
    // A negative result, such as for a code the engine does not know or a message longer than the
    // 256-unit buffer, gives empty text.
    int n = pcre2_get_error_message_16(engineCode_, buf, sizeof buf / sizeof buf[0]);
    if (n < 0) return Text();
    return Text(reinterpret_cast<const char16_t*>(buf), static_cast<size_t>(n));
}

size_t Regex::groupCount() const {
    if (!code_) return 0;
    uint32_t n = 0;
    pcre2_pattern_info_16(static_cast<const pcre2_code_16*>(code_), PCRE2_INFO_CAPTURECOUNT, &n);
    return n;
}

namespace {

// The offset one character after `p`: a surrogate pair is one character.
size_t nextCharacter(TextView t, size_t p) {
    // Stepping over a whole pair keeps the next search from starting between the two halves of a
    // surrogate pair; a lone surrogate, or the last unit of the text, steps by one.
    if (p + 1 < t.size() && t[p] >= 0xD800 && t[p] <= 0xDBFF && t[p + 1] >= 0xDC00 &&
        t[p + 1] <= 0xDFFF)
        return p + 2;
    return p + 1;
}

} // namespace

int Regex::matchAll(TextView subject, bool all, std::vector<Match>& out) {
    out.clear();
    size_t from = 0;
    Match m;
    // The "<=" lets a search start at the very end. E.g. "a*" on "ba" yields (0,0), (1,1) and
    // (2,0), after which from is 3 and the loop stops.
    while (from <= subject.size()) {
        int r = search(subject, from, m);
        // On failure out still holds the matches found before it.
        if (r < 0) return -1;
        if (r == 0) break;
        out.push_back(m);
        if (!all) break;
        size_t end = m.start + m.length;
        from = m.length == 0 ? nextCharacter(subject, end) : end;
    }
    return 0;
}

int Regex::replace(TextView subject, TextView replacement, bool all, Text& out) {
    out.clear();
    // copied trails the end of the last match, and the text between matches is copied from there;
    // e.g. "a*" on "ba" with "-" and all set gives "-b--".
    size_t from = 0, copied = 0;
    Match m;
    while (from <= subject.size()) {
        int r = search(subject, from, m);
        if (r < 0) {
            // On failure no partial result is returned.
            out.clear();
            return -1;
        }
        if (r == 0) break;
        size_t end = m.start + m.length;
        out.append(subject.substr(copied, m.start - copied));
        out.append(expandReplacement(replacement, subject, m));
        copied = end;
        if (!all) break;
        from = m.length == 0 ? nextCharacter(subject, end) : end;
    }
    out.append(subject.substr(copied));
    return 0;
}

Text expandReplacement(TextView rep, TextView subject, const Regex::Match& m) {
    Text out;
    out.reserve(rep.size());
    const size_t groups = m.groups.size();
    auto appendGroup = [&](size_t g) {
        // Group numbers are 1-based while m.groups starts at 0; an unset group (start -1) or a
        // span past the end of the subject adds nothing.
        const auto& [start, length] = m.groups[g - 1];
        if (start >= 0 &&
            static_cast<size_t>(start) + static_cast<size_t>(length) <= subject.size())
            out.append(subject.substr(static_cast<size_t>(start), static_cast<size_t>(length)));
    };
    auto isDigit = [](char16_t c) { return c >= u'0' && c <= u'9'; };
    for (size_t i = 0; i < rep.size(); ++i) {
        char16_t c = rep[i];
        // A '$' as the last character is copied literally, as is a '$' followed by anything not
        // handled below.
        if (c != u'$' || i + 1 >= rep.size()) {
            out.push_back(c);
            continue;
        }
        char16_t n = rep[i + 1];
        if (n == u'$') {
            out.push_back(u'$');
            ++i;
        } else if (n == u'&') {
            out.append(subject.substr(m.start, m.length));
            ++i;
        } else if (n == u'`') {
            out.append(subject.substr(0, m.start));
            ++i;
        } else if (n == u'\'') {
            // The position is clamped, so an end past the subject gives empty text.
            out.append(subject.substr(std::min(subject.size(), m.start + m.length)));
            ++i;
        } else if (isDigit(n)) {
            size_t one = static_cast<size_t>(n - u'0');
            // Two digits are used when they name a group; otherwise the first digit alone is tried
            // and the second is copied as text. With three groups "$12" gives group 1 followed by
            // "2", and "$01" gives group 1.
            if (i + 2 < rep.size() && isDigit(rep[i + 2])) {
                size_t two = one * 10 + static_cast<size_t>(rep[i + 2] - u'0');
                if (two >= 1 && two <= groups) {
                    appendGroup(two);
                    i += 2;
                    continue;
                }
            }
            if (one >= 1 && one <= groups) {
                appendGroup(one);
                ++i;
            } else {
                // Only the '$' is written here and the digit is copied on the next pass, so "$0"
                // stays "$0".
                out.push_back(c);
            }
        } else {
            out.push_back(c);
        }
    }
    return out;
}

namespace {

// Matches one class at pattern[p] ("[" already seen at p); sets `next` past "]".
int classMatch(TextView pat, size_t p, char16_t c, size_t& next) {
    size_t i = p + 1;
    bool negate = false;
    // A '!' right after '[' negates the class.
    if (i < pat.size() && pat[i] == u'!') {
        negate = true;
        ++i;
    }
    bool hit = false, first = true;
    // The first member after "[" or "[!" may be ']' itself, taken literally; e.g. "[]a]" holds ']'
    // and 'a'.
    while (i < pat.size() && (pat[i] != u']' || first)) {
        first = false;
        char16_t lo = pat[i];
        // A '-' between two members forms an inclusive range of UTF-16 units; before ']' it is
        // literal, as in "[a-]".
        if (i + 2 < pat.size() && pat[i + 1] == u'-' && pat[i + 2] != u']') {
            char16_t hi = pat[i + 2];
            if (c >= lo && c <= hi) hit = true;
            i += 3;
        } else {
            if (c == lo) hit = true;
            ++i;
        }
    }
    // Running off the end of the pattern means there is no closing ']'.
    if (i >= pat.size()) return -1;
    next = i + 1;
    // E.g. "[!0-9]" with 'x': hit is false and negate is true, so the result is 1.
    return hit != negate ? 1 : 0;
}

} // namespace

int wildcardMatch(TextView text, TextView pat) {
    // Check the classes are closed before matching, so a malformed pattern is told apart.
    for (size_t i = 0; i < pat.size(); ++i) {
        if (pat[i] != u'[') continue;
        size_t next = 0;
        // With character 0 only the structure is checked. Jumping to next - 1 skips the class
        // body, so a '[' inside it, as in "[[]", is not taken as another class.
        if (classMatch(pat, i, 0, next) < 0) return -1;
        i = next - 1;
    }
    // starP and starT remember the last '*' and the text position when it was met, for
    // backtracking.
    size_t t = 0, p = 0, starP = TextView::npos, starT = 0;
    while (t < text.size()) {
        if (p < pat.size()) {
            char16_t pc = pat[p];
            if (pc == u'*') {
                starP = p++;
                starT = t;
                continue;
            }
            // '#' accepts ASCII digits only.
            bool ok = false;
            size_t next = p + 1;
            if (pc == u'?')
                ok = true;
            else if (pc == u'#')
                ok = text[t] >= u'0' && text[t] <= u'9';
            else if (pc == u'[')
                ok = classMatch(pat, p, text[t], next) == 1;
            else
                ok = pc == text[t];
            if (ok) {
                ++t;
                p = next;
                continue;
            }
        }
        // A mismatch with no earlier '*' means no match; otherwise the last '*' absorbs one more
        // text character and matching resumes after it. E.g. "a*c" on "abc": 'c' fails against
        // 'b', the star takes 'b', and then 'c' matches.
        if (starP == TextView::npos) return 0;
        p = starP + 1;
        t = ++starT;
    }
    while (p < pat.size() && pat[p] == u'*') ++p;
    // Trailing '*'s match the empty rest, so "abc*" matches "abc", while an empty text against "?"
    // gives 0.
    return p == pat.size() ? 1 : 0;
}

} // namespace tavomi
