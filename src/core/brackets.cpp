/*
 * Provides the bracket-skipping searches that program analysis relies on. openerGroup and
 * closerGroup map ASCII and full-width brackets to group numbers, nestsInside decides which
 * openers count inside an open group, and findMatchingClose applies those rules with a stack.
 * findOutside, findSeparator, enclosingGroup and stripEnclosing read brackets through
 * findMatchingClose; nestingDepth uses the same stack rule, and squareClosers reproduces its
 * square answers in one pass. insidePairMap, isInsidePair and findLastOutside use a counting rule
 * instead: a kind of pair hides text only when its openers and closers occur equally often.
 */
#include "core/brackets.h"

#include <algorithm>
#include <vector>

namespace tavomi {

// Square brackets and 「」 are recognised only in their full-width forms, while round and curly
// brackets are recognised in both widths.
int openerGroup(char16_t c) {
    switch (c) {
    case u'（':
    case u'(':
        return 1;
    case u'［':
        return 3;
    case u'｛':
    case u'{':
        return 5;
    case u'「':
        return 7;
    default:
        return 0;
    }
}

int closerGroup(char16_t c) {
    switch (c) {
    case u'）':
    case u')':
        return 1;
    case u'］':
        return 3;
    case u'｝':
    case u'}':
        return 5;
    case u'」':
        return 7;
    default:
        return 0;
    }
}

// Which openers start a nested search inside a group.
static bool nestsInside(int outer, int inner) {
    // Inside 「」 only ［ and 「 open nested groups, inside round or square brackets only round ones
    // do, and inside curly brackets every kind does. Any other opener is a plain character there,
    // so "（「）" closes at its ）.
    switch (outer) {
    case 7:
        return inner == 3 || inner == 7;
    case 1:
    case 3:
        return inner == 1;
    case 5:
        return inner != 0;
    default:
        return false;
    }
}

// pos is the 1-based position of the opener, so the scan starts at index pos, the character after
// it. For "（a（b））" from 1, the inner pair is pushed and popped, and the answer is 6.
size_t findMatchingClose(int group, TextView text, size_t pos) {
    const size_t n = text.size();
    auto notFound = [&]() -> size_t {
        if (n > 0 && closerGroup(text[n - 1]) == group) return n;
        return n + 1;
    };
    // Callers that jump past the answer end their scan on either fallback, since both lie at or
    // beyond the last position.
    if (group == 0 || pos == 0) return notFound();
    // Explicit stack: nesting depth of program text is unbounded.
    std::vector<int> stack;
    stack.push_back(group);
    for (size_t i = pos; i < n; ++i) { // i is the 0-based index of position i+1
        char16_t c = text[i];
        int top = stack.back();
        if (closerGroup(c) == top) {
            stack.pop_back();
            if (stack.empty()) return i + 1;
            continue;
        }
        int og = openerGroup(c);
        if (og && nestsInside(top, og)) stack.push_back(og);
    }
    return notFound();
}

// The match test comes before the bracket jump, so a target that starts with an opener is found at
// that opener. Otherwise a whole group is skipped, and an unclosed group ends the search with 0; a
// start of 0 is read as 1.
size_t findOutside(TextView text, TextView target, size_t start, FindMode mode) {
    const size_t n = text.size();
    if (target.empty()) return 0;
    if (start == 0) start = 1;
    size_t i = start;
    while (i <= n) {
        char16_t c = text[i - 1];
        bool match = mode == FindMode::AnyOf ? target.find(c) != TextView::npos
                                             : text.substr(i - 1, target.size()) == target;
        if (match) return i;
        int g = openerGroup(c);
        if (g) {
            size_t close = findMatchingClose(g, text, i);
            i = close + 1;
        } else {
            ++i;
        }
    }
    return 0;
}

size_t findSeparator(TextView text, size_t start) {
    return findOutside(text, u",、，", start, FindMode::AnyOf);
}

// Pairs whose opener never occurs, or whose counts differ, are ignored. pos is inside when the
// openers and closers up to and including pos differ in number: in "a(b)c", position 2 is inside
// and position 4 is not. Only counts are compared, never order.
bool isInsidePair(TextView text, size_t pos, TextView openers, TextView closers) {
    if (pos == 0) return false;
    const size_t pairs = std::min(openers.size(), closers.size());
    for (size_t k = 0; k < pairs; ++k) {
        char16_t o = openers[k], c = closers[k];
        size_t to = 0, tc = 0;
        for (char16_t ch : text) {
            if (ch == o) ++to;
            if (ch == c) ++tc;
        }
        if (to == 0 || to != tc) continue;
        size_t po = 0, pc = 0;
        for (size_t i = 0; i < pos && i < text.size(); ++i) {
            if (text[i] == o) ++po;
            if (text[i] == c) ++pc;
        }
        if (po != pc) return true;
    }
    return false;
}

// Keeps isInsidePair's counts as running differences per pair in one pass; when no pair is
// balanced every entry is 0.
std::vector<char> insidePairMap(TextView text, TextView openers, TextView closers) {
    const size_t pairs = std::min(openers.size(), closers.size());
    std::vector<size_t> to(pairs, 0), tc(pairs, 0);
    for (char16_t ch : text)
        for (size_t k = 0; k < pairs; ++k) {
            if (ch == openers[k]) ++to[k];
            if (ch == closers[k]) ++tc[k];
        }
    std::vector<char> eligible(pairs, 0);
    bool any = false;
    for (size_t k = 0; k < pairs; ++k) {
        eligible[k] = to[k] > 0 && to[k] == tc[k];
        any = any || eligible[k];
    }
    std::vector<char> inside(text.size(), 0);
    if (!any) return inside;
    std::vector<long> diff(pairs, 0);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t ch = text[i];
        bool in = false;
        for (size_t k = 0; k < pairs; ++k) {
            if (ch == openers[k]) ++diff[k];
            if (ch == closers[k]) --diff[k];
            if (eligible[k] && diff[k] != 0) in = true;
        }
        inside[i] = in;
    }
    return inside;
}

// Walks start positions from the end and builds the inside map only once a textual match appears;
// only the first character of a match is tested. Searching "a、(b、c)" for 、 skips position 5 as
// inside and answers 2.
size_t findLastOutside(TextView text, TextView target, size_t start) {
    const size_t n = text.size();
    if (target.empty() || target.size() > n) return 0;
    size_t last = n - target.size() + 1; // last possible 1-based start
    if (start != 0 && start < last) last = start;
    std::vector<char> inside;
    bool mapped = false;
    for (size_t p = last; p >= 1; --p) {
        if (text.substr(p - 1, target.size()) == target) {
            if (!mapped) {
                inside = insidePairMap(text, kOpeners, kClosers);
                mapped = true;
            }
            if (!inside[p - 1]) return p;
        }
    }
    return 0;
}

std::vector<size_t> squareClosers(TextView text) {
    const size_t n = text.size();
    constexpr size_t kNone = SIZE_MAX;
    auto isRoundOpen = [](char16_t c) { return c == u'（' || c == u'('; };
    auto isRoundClose = [](char16_t c) { return c == u'）' || c == u')'; };
    // The round closer each round opener pairs with (a closer with nothing open is passed).
    std::vector<size_t> roundMatch(n, kNone), open;
    for (size_t i = 0; i < n; ++i) {
        if (isRoundOpen(text[i])) {
            open.push_back(i);
        } else if (isRoundClose(text[i]) && !open.empty()) {
            roundMatch[open.back()] = i;
            open.pop_back();
        }
    }
    // next[i]: the first "］" at or after index i outside the round pairs that open there.
    // Inside square brackets only round ones nest, so that is where a search from i stops.
    std::vector<size_t> next(n + 1, kNone);
    // An unmatched round opener gives kNone, because findMatchingClose never closes the square
    // group after it, so "［(］)" gets n + 1 for its ［.
    for (size_t i = n; i-- > 0;) {
        char16_t c = text[i];
        if (c == u'］')
            next[i] = i;
        else if (isRoundOpen(c))
            next[i] = roundMatch[i] == kNone ? kNone : next[roundMatch[i] + 1];
        else
            next[i] = next[i + 1];
    }
    // The same fallback as findMatchingClose: n when the text ends in ］, otherwise n + 1.
    const size_t notFound = (n > 0 && closerGroup(text[n - 1]) == 3) ? n : n + 1;
    std::vector<size_t> out(n, 0);
    for (size_t i = 0; i < n; ++i)
        if (text[i] == u'［') out[i] = next[i + 1] == kNone ? notFound : next[i + 1] + 1;
    return out;
}

// Unlike findMatchingClose, any opener starts a group at top level, and a closer with no group
// open is ignored. In "（a「b」）", 「 does not nest inside round brackets, so the depth is 1.
size_t nestingDepth(TextView text, size_t limit) {
    std::vector<int> stack;
    size_t deepest = 0;
    for (char16_t c : text) {
        if (!stack.empty() && closerGroup(c) == stack.back()) {
            stack.pop_back();
            continue;
        }
        int og = openerGroup(c);
        if (og && (stack.empty() || nestsInside(stack.back(), og))) {
            stack.push_back(og);
            deepest = std::max(deepest, stack.size());
            if (deepest > limit) break;
        }
    }
    return deepest;
}

// Nonzero only when the first character's group closes exactly at the last position, so "（a）b"
// gives 0. Because of findMatchingClose's fallback, "（（a）" gives 1.
int enclosingGroup(TextView text) {
    if (text.empty()) return 0;
    int g = openerGroup(text[0]);
    if (!g || text.size() < 2) return 0;
    return findMatchingClose(g, text, 1) == text.size() ? g : 0;
}

// Only the group of opener is stripped, one layer at a time: "（（x））" becomes "（x）".
Text stripEnclosing(TextView text, char16_t opener) {
    int g = openerGroup(opener);
    if (text.size() >= 2 && g && openerGroup(text[0]) == g &&
        findMatchingClose(g, text, 1) == text.size())
        return Text(text.substr(1, text.size() - 2));
    return Text(text);
}

// Matches do not overlap, so "aaa" holds "aa" once.
size_t countOccurrences(TextView text, TextView target) {
    if (target.empty()) return 0;
    size_t count = 0, i = 0;
    while ((i = text.find(target, i)) != TextView::npos) {
        ++count;
        i += target.size();
    }
    return count;
}

// Any forbidden character refuses the name, and a name that isNumeric accepts is refused unless
// numericAllowed is set.
bool isValidNameText(TextView name, TextView forbidden, bool numericAllowed) {
    for (char16_t c : name)
        if (forbidden.find(c) != TextView::npos) return false;
    if (!numericAllowed && isNumeric(name)) return false;
    return true;
}

} // namespace tavomi
