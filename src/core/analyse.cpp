/*
 * Reads one program line into a Statement. analyseStatement picks the kind by a fixed order of
 * tests (procedure header, end, label, condition, sentence list, は or ＝ statements, otherwise a
 * command) and fills verb and object. splitByParticles rewrites st.marked by wrapping each found
 * particle in kMarker characters, so the marked text splits into alternating argument text and
 * particle pieces. splitCached keeps those splits per particle list on the Statement, and
 * particleArg and readSplitArguments read them back. splitCallArguments applies the same marking
 * to a call's argument text without a Statement.
 */
#include "core/brackets.h"
#include "core/statement.h"

namespace tavomi {

// Copies every field except the sentence list: sentences is emptied and both sentence flags are
// cleared, so the assigned-to statement never keeps a list built for its old text.
Statement& Statement::operator=(const Statement& o) {
    if (this == &o) return *this;
    kind = o.kind;
    handler = o.handler;
    text = o.text;
    marked = o.marked;
    args = o.args;
    verb = o.verb;
    object = o.object;
    target = o.target;
    extra = o.extra;
    splitMemo = o.splitMemo;
    sentences.clear();
    ifParts = o.ifParts;
    objectPlan = o.objectPlan;
    verbName = o.verbName;
    loopProgram = o.loopProgram;
    loopLine = o.loopLine;
    loopEnd = o.loopEnd;
    sentencesReady = false;
    sentencesSkip = false;
    return *this;
}

namespace {

// The single character that markAt puts on each side of a particle; splitText on it yields text,
// particle, text, and so on.
const Text kMarkerText(1, kMarker);

bool isBlank(char16_t c) {
    return c == u' ' || c == kIdeoSpace;
}

// に and へ count as one particle, so a list asking for either one receives the argument written
// with the other.
bool sameParticle(const Text& listed, const Text& part) {
    if (listed == part) return true;
    return (listed == u"に" || listed == u"へ") && (part == u"に" || part == u"へ");
}

// Inserts markers around the particle at 1-based position a.
void markAt(Text& m, size_t a, const Text& p, bool dropComma) {
    // At the first position there is no text before the particle and no earlier marker to test,
    // and dropComma is not applied, so "を、x" keeps its comma.
    if (a == 1) {
        m = kMarkerText + p + kMarkerText + m.substr(p.size());
        return;
    }
    if (m[a - 2] == kMarker) return; // marked by an earlier split
    Text after = m.substr(a - 1 + p.size());
    // With dropComma the comma right after the particle is removed, so "箱を、棚" becomes marker, を,
    // marker, 棚, and the argument after it starts clean.
    if (dropComma && !after.empty() && after[0] == u'、') after.erase(0, 1);
    m = m.substr(0, a - 1) + kMarkerText + p + kMarkerText + after;
}

// Split point of a sentence without particles: a blank outside brackets, or a round bracket
// that opens an argument list closing the line.
size_t commandSplitPoint(const Text& line) {
    Text trimmed = trimBlanks(line);
    // Whether the line ends in a round closer decides if a round opener may split it: "表示（x）"
    // splits at the opener, position 3, but "表示（x）す" gives 0.
    bool closesRound = !trimmed.empty() && (trimmed.back() == u')' || trimmed.back() == u'）');
    size_t i = 1;
    while (i <= line.size()) {
        char16_t c = line[i - 1];
        if (isBlank(c)) return i;
        if (c == u'(' || c == u'（') return closesRound ? i : 0;
        // Other bracket groups are jumped whole, so blanks inside 「」 or ［］ never split; a round
        // opener never gets here because the test above returns first.
        int g = openerGroup(c);
        if (g)
            i = findMatchingClose(g, line, i) + 1;
        else
            ++i;
    }
    return 0;
}

// Splits a command around を, へ and に; when none is found it falls back to commandSplitPoint.
void analyseCommand(Statement& st) {
    splitByParticles(st, {u"を", u"へ", u"に"});
    std::vector<Text> parts = splitText(st.marked, kMarkerText);
    size_t n = parts.size() > 1 ? parts.size() - 1 : 0;
    if (n > 0) {
        // Exactly one marked particle that set target, plus a へ followed by a blank: the line is
        // read as a verb ending in へ. For "進むへ 3" this gives verb "進むへ" and object "3", and the
        // return skips the verb trimming below.
        if (!st.target.empty() && n == 2) {
            size_t p = st.text.find(u'へ');
            while (p != Text::npos) {
                if (p + 1 < st.text.size() && isBlank(st.text[p + 1])) {
                    st.verb = parts[0] + u"へ";
                    st.object = trimBlanks(parts[2]);
                    return;
                }
                p = st.text.find(u'へ', p + 1);
            }
        }
    } else {
        // No particle: split at the first blank or argument-list opener, and the object loses one
        // enclosing round pair, so "表示（x）" gives verb "表示" and object "x".
        size_t sp = commandSplitPoint(st.text);
        if (sp) {
            st.verb = st.text.substr(0, sp - 1);
            st.object = stripEnclosing(trimBlanks(TextView(st.text).substr(sp - 1)), u'（');
        } else {
            st.verb = st.text;
            st.object.clear();
        }
    }
    st.verb = trimBlanks(st.verb);
    // Only the text after the last 、 outside brackets is kept as the verb: for "A、B", c is 2 and
    // the verb becomes "B".
    size_t c = findLastOutside(st.verb, u"、");
    if (c) st.verb = st.verb.substr(c);
}

} // namespace

// The first test that fits decides the kind. text and marked always start as the whole line, even
// when the line is empty.
Statement analyseStatement(const Text& line, const SettingLookup& settings) {
    Statement st;
    st.text = line;
    st.marked = line;
    if (line.empty()) return st;

    if (startsWith(line, u"手順は　")) {
        st.kind = kKindProcHeader;
        return st;
    }
    if (line == u"終わり") {
        st.kind = kKindEnd;
        return st;
    }
    if (line.back() == u'：') {
        st.kind = kKindLabel;
        return st;
    }
    // もし with なら outside brackets is a condition. One blank or 、 after もし is skipped, so "もし、x なら"
    // leaves the object "x なら".
    if (startsWith(line, u"もし") && findOutside(line, u"なら")) {
        st.kind = kKindCondition;
        st.verb = u"もし";
        size_t from = 2;
        if (line.size() > 2 && (isBlank(line[2]) || line[2] == u'、')) from = 3;
        st.object = line.substr(std::min(from, line.size()));
        return st;
    }
    // A 。 outside brackets anywhere makes a sentence list, and this is checked before any は or ＝
    // reading.
    if (findLastOutside(line, u"。")) {
        st.kind = kKindSentenceList;
        return st;
    }

    size_t marker = 0;
    bool byHa = false;
    // Only the first は outside brackets counts, and only when a 、 or blank follows it; p is
    // 1-based, so line[p] is the character after は.
    if (line.find(u'は') != Text::npos) {
        size_t p = findOutside(line, u"は");
        if (p && p < line.size() && (line[p] == u'、' || isBlank(line[p]))) {
            marker = p;
            byHa = true;
        }
    }
    if (!marker) {
        // Both = and ＝ are searched as ＝ in a copy. The first one not inside a balanced pair gives
        // the split, and marker is stored 1-based.
        Text copy = line;
        for (auto& c : copy)
            if (c == u'=') c = u'＝';
        size_t p = copy.find(u'＝');
        const std::vector<char> inside =
            p == Text::npos ? std::vector<char>() : insidePairMap(copy, kOpeners, kClosers);
        for (; p != Text::npos; p = copy.find(u'＝', p)) {
            if (!inside[p]) {
                marker = p + 1;
                break;
            }
            ++p;
        }
    }
    // Any を outside brackets makes the line a command even when it has は or ＝, and so does having
    // neither.
    size_t wo = findLastOutside(line, u"を");
    if (!marker || wo) {
        st.kind = kKindCommand;
        analyseCommand(st);
        return st;
    }
    // The verb is the text before the marker; after は the right side starts past は and its 、 or
    // blank. For "x は 5", は is at 3, the verb is "x" and index 4 gives "5"; for "a=1", marker is 2
    // and the right side is "1".
    st.verb = trimBlanks(TextView(line).substr(0, marker - 1));
    size_t rhs = byHa ? marker + 1 : marker;
    st.object = rhs < line.size() ? trimBlanks(TextView(line).substr(rhs)) : Text();
    // A verb that the settings lookup knows becomes a setting, with its entry kept in handler; a
    // null lookup skips this case. Otherwise a verb containing の is a property and anything else
    // is an assignment.
    if (const CmdEntry* e = settings ? settings(st.verb) : nullptr) {
        st.kind = kKindSetting;
        st.handler = e;
    } else if (st.verb.find(u'の') != Text::npos) {
        st.kind = kKindProperty;
    } else {
        st.kind = kKindAssign;
    }
    return st;
}

// Each particle is marked at its last occurrence outside brackets, and an occurrence followed by 、
// is preferred (that comma is dropped). Particles are marked in list order but pair up in text
// order. For "箱を棚へ置く" with を, へ, に, this gives object 箱, target 棚, verb 置く and slots 箱, 棚, 棚.
std::vector<Text> splitByParticles(Statement& st, const std::vector<Text>& particles) {
    Text m = st.marked;
    for (const Text& p : particles) {
        if (p.empty()) continue;
        size_t a = findLastOutside(m, p + u"、");
        bool comma = a != 0;
        if (!a) a = findLastOutside(m, p);
        if (!a) continue;
        markAt(m, a, p, comma);
    }
    // marked keeps its markers, so later splits of the same statement add to them and
    // readSplitArguments reads them.
    st.marked = m;
    std::vector<Text> parts = splitText(m, kMarkerText);
    std::vector<Text> slots(particles.size());
    for (size_t k = 1; k < parts.size(); k += 2) {
        Text part = parts[k];
        Text before = trimBlanks(parts[k - 1]);
        // Only one-character particles set object or target; へ and に both set target and are then
        // matched as へ.
        if (part.size() == 1) {
            if (part == u"を") st.object = before;
            if (part == u"へ" || part == u"に") {
                st.target = before;
                part = u"へ";
            }
        }
        for (size_t s = 0; s < particles.size(); ++s)
            if (sameParticle(particles[s], part)) slots[s] = before;
    }
    // The verb is the text after the last marker.
    st.verb = parts.back();
    st.args = slots;
    return slots;
}

// The first call for a particle list runs splitByParticles, which also rewrites marked, object,
// target, verb and args; a repeated list returns the stored slots and changes nothing.
const std::vector<Text>& splitCached(Statement& st, const std::vector<Text>& particles) {
    auto it = st.splitMemo.find(particles);
    if (it != st.splitMemo.end()) return it->second;
    auto slots = splitByParticles(st, particles);
    return st.splitMemo.emplace(particles, std::move(slots)).first->second;
}

// を and に or へ are answered from object and target directly; any other particle is split on its
// own and its only slot is returned.
Text particleArg(Statement& st, const Text& particle) {
    if (particle == u"を") return st.object;
    if (particle == u"に" || particle == u"へ") return st.target;
    return splitCached(st, {particle})[0];
}

// Splits at , 、 and ， outside brackets and always gives at least one piece: an empty text gives
// one empty piece. For example, "a,(b,c),d" gives a, (b,c) and d.
std::vector<Text> splitList(const Text& text) {
    std::vector<Text> out;
    size_t start = 1;
    while (true) {
        size_t p = findSeparator(text, start);
        if (!p) {
            out.push_back(text.substr(std::min(start - 1, text.size())));
            break;
        }
        out.push_back(text.substr(start - 1, p - start));
        start = p + 1;
    }
    return out;
}

// Marks particles in argText much as splitByParticles does, but keeps commas, then picks one of
// three readings by comparing the number found with required.
std::vector<Text> splitCallArguments(const Text& argText, const std::vector<Text>& particles,
                                     int required) {
    Text m = argText;
    int found = 0;
    for (const Text& p : particles) {
        if (p.empty()) continue;
        // An occurrence directly followed by a marker ends a particle that is already marked, so
        // the search steps back before it: once まで is marked, a search for で passes over the で of
        // まで.
        auto findSkipping = [&](const Text& target) -> size_t {
            size_t pos = findLastOutside(m, target);
            while (pos) {
                size_t after = pos - 1 + p.size();
                if (after < m.size() && m[after] == kMarker) {
                    if (pos == 1) return 0;
                    pos = findLastOutside(m, target, pos - 1);
                    continue;
                }
                return pos;
            }
            return 0;
        };
        size_t a = findSkipping(p + u"、");
        if (!a) a = findSkipping(p);
        if (!a) continue;
        Text before = m;
        markAt(m, a, p, false);
        // found counts only the particles whose marking changed the text; markAt leaves the text
        // as it is when a marker stands before the occurrence.
        if (m != before) ++found;
    }
    std::vector<Text> result;
    // No particle was found, or too few were found while at most one was asked for: the arguments
    // are the trimmed comma pieces, in order.
    if (found == 0 || (found < required && particles.size() < 2)) {
        for (auto& piece : splitList(argText)) result.push_back(trimBlanks(piece));
        return result;
    }
    if (found < required) {
        // Some particles are written and some are not: the marked arguments go to their
        // particles and the remaining comma-separated pieces fill the other slots in order.
        std::vector<Text> parts = splitText(m, kMarkerText);
        result.assign(particles.size(), Text());
        std::vector<char> filled(particles.size(), 0);
        std::vector<Text> loose;
        for (size_t k = 0; k < parts.size(); k += 2) {
            Text text = parts[k];
            bool beforeParticle = k + 1 < parts.size();
            if (beforeParticle) {
                // Only the last piece before a particle belongs to it.
                size_t sep = 0;
                // sep ends as the last separator outside brackets, 1-based; the pieces before it
                // are loose, and the rest belongs to the particle.
                for (size_t p = findSeparator(text); p; p = findSeparator(text, p + 1)) sep = p;
                if (sep) {
                    for (auto& piece : splitList(text.substr(0, sep - 1))) loose.push_back(piece);
                    text = text.substr(sep);
                }
                for (size_t s = 0; s < particles.size(); ++s)
                    if (!filled[s] && sameParticle(particles[s], parts[k + 1])) {
                        result[s] = trimBlanks(text);
                        filled[s] = 1;
                        break;
                    }
            } else {
                for (auto& piece : splitList(text)) loose.push_back(piece);
            }
        }
        // Loose non-empty pieces fill the unfilled slots from left to right, and pieces beyond the
        // last slot are dropped. With を and に, required 2, and "5、箱に", に takes 箱 and the loose 5
        // fills を, giving 5 and 箱.
        size_t next = 0;
        for (const Text& piece : loose) {
            Text t = trimBlanks(piece);
            if (t.empty()) continue;
            while (next < particles.size() && filled[next]) ++next;
            if (next >= particles.size()) break;
            result[next] = t;
            filled[next] = 1;
        }
        return result;
    }
    // Enough particles were found: commas right after a marker are removed, then each slot takes
    // the trimmed text before its particle, and a later match overwrites an earlier one.
    Text cleaned;
    for (size_t i = 0; i < m.size(); ++i) {
        if (m[i] == u'、' && i > 0 && m[i - 1] == kMarker) continue;
        cleaned.push_back(m[i]);
    }
    std::vector<Text> parts = splitText(cleaned, kMarkerText);
    result.assign(particles.size(), Text());
    for (size_t k = 1; k < parts.size(); k += 2)
        for (size_t s = 0; s < particles.size(); ++s)
            if (sameParticle(particles[s], parts[k])) result[s] = trimBlanks(parts[k - 1]);
    return result;
}

// Reads the slots from marked as earlier splits left it, without marking anything; a particle with
// no marked occurrence answers with its own text.
std::vector<Text> readSplitArguments(const Statement& st, const std::vector<Text>& particles) {
    std::vector<Text> parts = splitText(st.marked, kMarkerText);
    std::vector<Text> out;
    for (const Text& p : particles) {
        Text answer = p;
        for (size_t k = 1; k < parts.size(); k += 2)
            if (sameParticle(p, parts[k])) answer = trimBlanks(parts[k - 1]);
        out.push_back(answer);
    }
    return out;
}

} // namespace tavomi
