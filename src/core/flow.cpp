// Control flow: もし blocks, loops, switches, leaving and jumping. Each construct runs the lines
// it governs itself and then moves the program counter past its block (the jump protocol).
#include "core/flow.h"

#include "core/arrays.h"
#include "core/brackets.h"
#include "core/interp.h"

#include <cmath>

namespace tavomi {

// A もし line taken apart: it depends on the text only, so it is done once per line.
struct IfParts {
    // Set only when なら is found; a line left false raises error 2 each time it runs.
    bool valid = false; // false: no なら (error 2)
    Text condition;
    // Set by a のどれか ending; only the ［…］ path (evaluateCondition) reads it.
    bool anyOf = false;
    bool negated = false; // でないなら: the block runs when the condition does not hold
    Text thenPart, elsePart;
    // Branch records, analysed from thenPart and elsePart on first use and kept for later runs.
    std::unique_ptr<Statement> thenStatement, elseStatement;
    // A condition without ［…］ parts, read on first use.
    std::shared_ptr<const ConditionParts> simple;
};

namespace {

// findText gives 1-based positions, with 0 for none, so n - 1 is the 0-based start of なら. In 「X
// でないなら Y」 the first なら is the one inside でないなら (n == p + 3), so the then-branch needs a later なら.
std::shared_ptr<IfParts> parseIf(const Text& rest) {
    auto parts = std::make_shared<IfParts>();
    size_t n = findText(rest, u"なら");
    if (!n) return parts;
    parts->valid = true;
    // The condition is everything before the first なら, with trailing blanks, one 、 and a のどれか or
    // でない suffix removed.
    Text cond = trimRightBlanks(TextView(rest).substr(0, n - 1));
    if (endsWith(cond, u"、")) cond.pop_back();
    if (endsWith(cond, u"のどれか")) {
        cond.resize(cond.size() - 4);
        parts->anyOf = true;
    } else if (endsWith(cond, u"でない")) {
        cond.resize(cond.size() - 3);
    }
    parts->condition = trimBlanks(cond);
    size_t p = findText(rest, u"でないなら");
    size_t n2 = n;
    if (p && n == p + 3) n2 = findText(rest, u"なら", p + 5);
    // 0-based index helpers that stay inside the text.
    auto from = [&](size_t i) { return i < rest.size() ? rest.substr(i) : Text(); };
    // Out-of-range requests give empty text instead of a throwing substr, so a branch at the very
    // end of the line is just empty.
    auto span = [&](size_t b, size_t e) {
        return (b < e && e <= rest.size()) ? rest.substr(b, e - b) : Text();
    };
    // Each branch starts one character past its keyword (n2 + 2, p + 5), which skips one
    // separator; a middle branch stops one character before the next keyword.
    if (!p) {
        parts->thenPart = from(n2 + 2);
    } else if (!n2) {
        parts->elsePart = from(p + 5);
    } else if (n2 < p) {
        parts->thenPart = span(n2 + 2, p >= 2 ? p - 2 : 0);
        parts->elsePart = from(p + 5);
    } else {
        parts->elsePart = span(p + 5, n2 >= 2 ? n2 - 2 : 0);
        parts->thenPart = from(n2 + 2);
    }
    // Only the block form reads negated; the inline form treats the でないなら part as its else-branch
    // instead.
    parts->negated = p != 0;
    return parts;
}

} // namespace

void Interp::runIfStatement(Statement& st) {
    runIf(st, st.object);
}

bool Interp::runIf(Statement& holder, const Text& rest) {
    // The parse is cached on the statement, so `rest` is read only on the line's first run.
    if (!holder.ifParts) holder.ifParts = parseIf(rest);
    IfParts& parts = *holder.ifParts;
    if (!parts.valid) {
        raiseError(2, kIconWarning);
        return true;
    }
    bool result;
    if (parts.condition.find(u'［') == Text::npos) {
        if (!parts.simple) parts.simple = readSimpleCondition(parts.condition, 0);
        result = testCondition(*parts.simple);
    } else {
        result = evaluateCondition(parts.condition, parts.anyOf);
    }
    // Inline form: the branch text on the same line runs as one statement and no block is walked.
    // A false condition with no else-part does nothing.
    if (!parts.thenPart.empty() || !parts.elsePart.empty()) {
        const Text& part = result ? parts.thenPart : parts.elsePart;
        if (part.empty()) return true;
        auto& record = result ? parts.thenStatement : parts.elseStatement;
        if (!record)
            record = std::make_unique<Statement>(
                analyseStatement(part, [this](const Text& n) { return vocab->settings.find(n); }));
        Statement* saved = currentStatementPtr;
        executeStatement(*record);
        // The running statement goes back to the もし line unless the branch made some other
        // statement current.
        if (currentStatementPtr == record.get()) currentStatementPtr = saved;
        return true;
    }
    if (parts.negated) result = !result;
    Program& prog = currentProgram();
    // pc is the もし line itself. The block is one level deeper than the header when the next line's
    // depth differs: header depth 0 and next line depth 1 give block depth 1.
    const int header = pc;
    if (header < 0 || header >= static_cast<int>(prog.ifDepth.size())) return true;
    int depth = prog.ifDepth[static_cast<size_t>(header)];
    if (header + 1 < static_cast<int>(prog.ifDepth.size()) &&
        prog.ifDepth[static_cast<size_t>(header) + 1] != depth)
        ++depth;
    return runIfBlock(header + 1, depth, result);
}

// `executing` says whether the current branch runs. Lines at the block's depth are branch keywords
// or its own statements. Deeper lines belong to nested constructs and run only while executing. On
// leaving, pc is put on the block's last line with jumpFlag set, so the caller resumes after it.
bool Interp::runIfBlock(int start, int depth, bool executing) {
    const int programNumber = currentProgramNumber;
    auto prog = [&]() -> Program& { return *programs[static_cast<size_t>(programNumber)]; };
    // Past the end: the block has no もし終わり. Each such block is reported once (a 他でもし
    // branch is part of the block of its もし, which reports), and every enclosing block ends
    // here too, so none runs the lines again.
    auto ranPastEnd = [&]() {
        Program& p = prog();
        // opener is the line whose runIf started this walk; opener + 1 is the 1-based line number
        // reported.
        const int opener = start - 1;
        if (opener >= 0 && opener < static_cast<int>(p.statements.size()) &&
            !startsWith(p.statements[static_cast<size_t>(opener)].text, u"他でもし")) {
            if (p.ifEndReported.size() < p.statements.size())
                p.ifEndReported.resize(p.statements.size(), 0);
            char& reported = p.ifEndReported[static_cast<size_t>(opener)];
            if (!reported) {
                reported = 1;
                raiseError(24, kIconInformation, Text(), Text(), opener + 1);
            }
        }
        // pc on the last line with jumpFlag makes any enclosing walk step past the end, so it
        // reaches ranPastEnd too.
        pc = static_cast<int>(p.statements.size()) - 1;
        jumpFlag = true;
        return false;
    };
    int b = start;
    while (true) {
        if (b < 0 || b >= static_cast<int>(prog().statements.size())) return ranPastEnd();
        Statement& st = prog().statements[static_cast<size_t>(b)];
        int d = b < static_cast<int>(prog().ifDepth.size()) ? prog().ifDepth[static_cast<size_t>(b)]
                                                            : 0;
        bool ends = false;
        int next = b + 1;
        if (d == depth) {
            const Text& t = st.text;
            if (t == u"もし終わり") {
                ends = true;
            } else if (t == u"他なら" || t == u"でないなら") {
                if (executing)
                    ends = true;
                else
                    executing = true;
            } else if (startsWith(t, u"他でもし")) {
                // Only when no earlier branch ran, the 他でもし line is run as a もし of its own, with
                // the keyword and one separator removed. Its own walk decides whether any later
                // branch runs, so this walk ends either way.
                if (!executing) {
                    pc = b;
                    Text rest = t.substr(4);
                    if (!rest.empty() &&
                        (rest[0] == u' ' || rest[0] == kIdeoSpace || rest[0] == u'、'))
                        rest.erase(0, 1);
                    if (!runIf(st, rest)) return ranPastEnd();
                    // The nested walk left jumpFlag set for its caller; this walk sets its own
                    // final position below.
                    jumpFlag = false;
                }
                ends = true;
            } else if (executing) {
                pc = b;
                executeStatement(st);
                // A statement that jumped (a nested construct or 飛) continues the walk from the
                // line after where it left pc.
                if (jumpFlag) {
                    jumpFlag = false;
                    next = pc + 1;
                }
            }
        } else if (d > depth && executing) {
            pc = b;
            executeStatement(st);
            if (jumpFlag) {
                jumpFlag = false;
                next = pc + 1;
            }
        }
        // Only blockBreakFlag is cleared below, so a return or loop break passes through to the
        // enclosing loop or procedure.
        if (ends || stopFlag || returnFlag || loopBreakFlag || blockBreakFlag) break;
        b = next;
    }
    if (stopFlag) return true;
    blockBreakFlag = false;
    // The block's last line: the one before the first following line one level up.
    const auto& depths = prog().ifDepth;
    int last = static_cast<int>(prog().statements.size()) - 1;
    for (int i = start; i < static_cast<int>(depths.size()); ++i)
        if (depths[static_cast<size_t>(i)] == depth - 1) {
            last = i - 1;
            break;
        }
    pc = last;
    jumpFlag = true;
    return true;
}

namespace {

// 繰り返し終わり and leaving verbs also contain 繰り返, so 終わり and 抜け exclude them from the openers.
bool isLoopStart(const Statement& s) {
    return s.kind == kKindCommand && contains(s.verb, u"繰り返") && !contains(s.verb, u"終わり") &&
           !contains(s.verb, u"抜け");
}
bool isLoopEnd(const Statement& s) {
    return contains(s.verb, u"繰り返") && contains(s.verb, u"終わり");
}

// The line that ends the loop body starting after `loopLine`, or -1.
int findLoopEnd(const std::vector<Statement>& sts, int loopLine) {
    int nested = 0;
    for (int b = loopLine + 1; b < static_cast<int>(sts.size()); ++b) {
        const Statement& s = sts[static_cast<size_t>(b)];
        // A kKindEnd line stops the search. It closes the body only when no inner loop is open.
        if (s.kind == kKindEnd) return nested == 0 ? b : -1;
        if (isLoopEnd(s)) {
            if (nested == 0) return b;
            --nested;
        } else if (isLoopStart(s)) {
            ++nested;
        }
    }
    return -1;
}

double roundedNumber(Interp& in, const Text& text) {
    // Uses the default rounding mode, where halves go to even: 2.5 gives 2 and 3.5 gives 4.
    return std::nearbyint(in.evaluateNumber(text));
}

void cmdLoop(Interp& in, Statement& st) {
    in.returnFlag = false;
    in.loopBreakFlag = false;
    // Pieces by particle: count before 回, end value before まで, start value before から. The に piece
    // is not read here.
    const auto& a = splitCached(st, {u"回", u"に", u"まで", u"から"});
    const Text& countArg = a[0];
    const Text& untilArg = a[2];
    const Text& fromArg = a[3];
    Text counter = st.target;
    const Text& bodyArg = st.object;
    bool endless = startsWith(st.text, u"永遠に");
    bool perElement = contains(st.verb, u"それぞれ");
    double count = 0;
    bool counted = false;
    // The count is rounded. A negative count is error 8, and 0 gives no passes.
    if (!countArg.empty()) {
        count = roundedNumber(in, countArg);
        if (count < 0) {
            in.raiseError(8, kIconWarning, u"繰り返し回数にマイナスを指定することはできません。");
            return;
        }
        counted = true;
    }
    std::vector<Text> elements;
    if (perElement) {
        Text value;
        // Numeric elements are kept as written and others are unescaped. The pass count is the
        // element count, an empty value gives none, and 永遠に no longer applies.
        if (in.getVariableRef(bodyArg, value)) {
            for (Text& e : splitText(normaliseCommas(value), u","))
                elements.push_back(isNumeric(e) ? e : unescapeElement(e));
            if (value.empty()) elements.clear();
            count = static_cast<double>(elements.size());
            counted = true;
            endless = false;
        }
    } else {
        // A counter written with 永遠 in front makes the loop endless; those two characters and one
        // 、 are removed to leave the counter name.
        if (counter == u"永遠" || startsWith(counter, u"永遠")) {
            endless = true;
            counter = counter.substr(2);
            if (startsWith(counter, u"、")) counter.erase(0, 1);
        }
        // With no count, end value or 永遠, the loop is endless, except that a line whose verb has
        // 終わり is error 91.
        if (countArg.empty() && untilArg.empty() && !endless) {
            if (contains(st.verb, u"終わり")) {
                in.raiseErrorText(u"「もし」または「繰り返せ」の文法が正しくありません。", 91,
                                  kIconInformation);
                return;
            }
            endless = true;
        }
    }
    bool hasEnd = false;
    double endValue = 0;
    // An end value replaces the pass count: the loop ends by comparing the counter instead.
    if (!untilArg.empty()) {
        endValue = roundedNumber(in, untilArg);
        hasEnd = true;
        endless = true;
        counted = false;
    }
    Text counterVar;
    NameRef counterRef; // the counter's variable, found once
    Text elementVar;
    // For それぞれ, the target is the element variable, or with カウントして the counter; in that case,
    // elements go to それ.
    if (perElement) {
        if (contains(st.verb, u"カウントして"))
            counterVar = counter;
        else
            elementVar = counter;
    } else {
        counterVar = counter;
    }
    if (!counterVar.empty()) {
        Text current;
        in.getVariableRef(counterVar, current);
        // The start is the から piece (not rounded), or else the variable's current number. It is
        // written back before the first pass.
        double startValue = !fromArg.empty() ? in.evaluateNumber(fromArg) : numericValue(current);
        in.setVariable(counterVar, formatNumber(startValue));
    }

    // Inline body: the statements quoted in the を-argument.
    std::vector<Statement> inlineBody;
    bool inlineMode = !bodyArg.empty() && !perElement;
    if (inlineMode) {
        // Positions are 1-based, so body is the text strictly between the first 「 and the last 」.
        // It is then cut at each 。 outside brackets, from the end: 「A。B」 gives the statements A
        // and B in order.
        size_t open = findOutside(bodyArg, u"「");
        size_t close = findLastOutside(bodyArg, u"」");
        if (!open || !close || close <= open) {
            in.raiseError(22, kIconInformation);
            return;
        }
        Text body = bodyArg.substr(open, close - open - 1);
        std::vector<Text> parts;
        while (true) {
            size_t p = findLastOutside(body, u"。");
            if (!p) {
                parts.insert(parts.begin(), body);
                break;
            }
            parts.insert(parts.begin(), body.substr(p));
            body = body.substr(0, p - 1);
        }
        // A なら in any piece but the last ends the command without running the loop.
        for (size_t i = 0; i + 1 < parts.size(); ++i)
            if (contains(parts[i], u"なら")) return;
        auto lookup = [&in](const Text& n) { return in.vocab->settings.find(n); };
        for (const Text& s : parts) inlineBody.push_back(analyseStatement(trimBlanks(s), lookup));
    }

    const int programNumber = in.currentProgramNumber;
    const int loopLine = in.pc;
    int endLine = -1;
    if (!inlineMode) {
        // The end depends on the program and the line alone: searched on the first run only.
        const Program* prog = in.programs[static_cast<size_t>(programNumber)].get();
        // The end line is found again when the same record runs from another program or line.
        if (st.loopProgram != prog || st.loopLine != loopLine) {
            st.loopEnd = findLoopEnd(prog->statements, loopLine);
            st.loopProgram = prog;
            st.loopLine = loopLine;
        }
        endLine = st.loopEnd;
        if (endLine < 0) {
            in.raiseErrorText(u"「繰り返し終わり」がありません。", 91, kIconInformation);
            return;
        }
    }
    // Only plain names (no （, ( or の) may be updated directly through the found variable.
    const bool counterPlain = counterVar.find_first_of(u"（(の") == Text::npos;
    bool leftByJump = false;
    for (double pass = 0;; ++pass) {
        if (endless) in.deliverEventsSoon();
        if (!endless && counted && pass >= count) break;
        if (in.pollStop() || in.returnFlag || in.loopBreakFlag) break;
        if (perElement && pass < static_cast<double>(elements.size())) {
            const Text& e = elements[static_cast<size_t>(pass)];
            if (!elementVar.empty() && !inlineMode)
                in.setVariable(elementVar, e);
            else
                in.setResult(e);
        }
        if (inlineMode) {
            for (Statement& s : inlineBody) {
                in.executeStatement(s);
                if (in.pollStop() || in.returnFlag || in.loopBreakFlag) break;
            }
        } else {
            auto& sts = in.programs[static_cast<size_t>(programNumber)]->statements;
            // Landing on endLine still counts as inside, so a nested block that ends just before
            // 繰り返し終わり finishes the pass normally. Landing on or before the loop line, or past
            // endLine, leaves the loop.
            for (int b = loopLine + 1; b < endLine;) {
                in.pc = b;
                in.executeStatement(sts[static_cast<size_t>(b)]);
                if (in.pollStop() || in.returnFlag || in.loopBreakFlag) break;
                if (in.jumpFlag) {
                    in.jumpFlag = false;
                    b = in.pc + 1;
                    if (b <= loopLine || b > endLine) {
                        // A jump out of the body leaves the loop where the jump led.
                        leftByJump = true;
                        break;
                    }
                } else {
                    ++b;
                }
            }
        }
        if (leftByJump) break;
        if (!counterVar.empty()) {
            double v = 0;
            if (Variable* var = in.findVariable(counterVar, counterRef)) {
                v = var->number();
                // The counter found is the one the next value goes to, as a number when exact.
                const double next = v + 1;
                // Whole numbers below 1e15 in magnitude are exact, so their text form can be
                // derived from the number alone.
                if (counterPlain && next == std::trunc(next) && std::fabs(next) < 1e15)
                    var->setNumber(next);
                else
                    in.setVariableNumber(counterVar, next, counterRef);
            } else {
                Text current;
                in.getVariableRef(counterVar, current);
                v = numericValue(current);
                in.setVariableNumber(counterVar, v + 1, counterRef);
            }
            // The check uses the value before the increment. から1 まで3 runs passes with 1, 2 and 3
            // and leaves 4. Only exact equality ends the loop.
            if (hasEnd && v == endValue) break;
        }
    }
    // A 抜ける aimed at this loop is consumed here and does not reach an enclosing one.
    in.loopBreakFlag = false;
    if (leftByJump) {
        in.jumpFlag = true;
        return;
    }
    if (!inlineMode && !in.stopFlag) {
        // Leaving pc on 繰り返し終わり makes the caller resume after it instead of walking the body lines
        // again.
        in.pc = endLine;
        in.jumpFlag = true;
    }
}

// The first scan finds the matching case label or 他の場合, skipping nested switches. The second runs
// the lines after that label up to the next label, then skips to the matching 分岐終わり.
void cmdSwitch(Interp& in, Statement& st) {
    if (st.target.empty()) {
        in.raiseError(40, kIconInformation, u"変数");
        return;
    }
    Text subject = in.evaluate(st.target);
    const int programNumber = in.currentProgramNumber;
    auto& sts = in.programs[static_cast<size_t>(programNumber)]->statements;
    const int size = static_cast<int>(sts.size());
    int nested = 0;
    int matched = -1;
    Text inlineStatement;
    int b = in.pc + 1;
    for (;; ++b) {
        if (b >= size) {
            in.raiseError(42, kIconInformation);
            return;
        }
        const Text& t = sts[static_cast<size_t>(b)].text;
        // No case matched and there is no 他の場合, so the switch ends on its 分岐終わり.
        if (t == u"分岐終わり") {
            if (nested == 0) {
                in.pc = b;
                in.jumpFlag = true;
                return;
            }
            --nested;
        } else if (t == u"終わり") {
            in.raiseError(42, kIconInformation);
            return;
        } else if (t == u"他の場合" && nested == 0) {
            matched = b;
            break;
        } else if (contains(t, u"について分岐")) {
            ++nested;
        } else if (nested == 0) {
            size_t p = findOutside(t, u"の場合");
            if (!p) continue;
            Text values;
            Text after;
            // Text after の場合 is an inline statement. It starts one character past の場合, skipping a
            // separator: 「1,2の場合 X」 tests 1 and 2 and keeps X.
            if (endsWith(t, u"の場合")) {
                values = t.substr(0, t.size() - 3);
            } else {
                size_t first = findText(t, u"の場合");
                values = t.substr(0, first - 1);
                after = first - 1 + 4 < t.size() ? t.substr(first - 1 + 4) : Text();
            }
            bool hit = false;
            // Any one listed value that matchCase accepts selects the case.
            for (const Text& v : splitList(values))
                if (in.matchCase(subject, trimBlanks(v))) {
                    hit = true;
                    break;
                }
            if (hit) {
                matched = b;
                inlineStatement = after;
                break;
            }
        }
    }
    if (!inlineStatement.empty()) {
        in.pc = matched;
        in.runCommandText(inlineStatement);
    }
    // Once passing starts, later lines only move nested, so a nested switch's 分岐終わり is not taken
    // for this one's.
    bool passing = false;
    nested = 0;
    for (b = matched + 1;; ++b) {
        // Stop, return and 抜ける leave pc where it is, for the enclosing construct to handle.
        if (in.pollStop() || in.returnFlag || in.loopBreakFlag) return;
        if (b >= size) {
            in.raiseError(42, kIconInformation);
            return;
        }
        const Statement& s = sts[static_cast<size_t>(b)];
        const Text& t = s.text;
        if (t == u"分岐終わり" && nested == 0) break;
        if (t == u"終わり") {
            in.raiseError(42, kIconInformation);
            return;
        }
        if (passing) {
            if (contains(t, u"について分岐")) ++nested;
            if (t == u"分岐終わり") --nested;
            continue;
        }
        if (t == u"他の場合" || findOutside(t, u"の場合")) {
            passing = true;
            continue;
        }
        in.pc = b;
        in.executeStatement(sts[static_cast<size_t>(b)]);
        // A nested switch that ended on its 分岐終わり resumes the walk on the line after it.
        if (in.jumpFlag) {
            in.jumpFlag = false;
            b = in.pc;
        }
    }
    in.pc = b;
    in.jumpFlag = true;
}

void cmdLeave(Interp& in, Statement& st) {
    static const std::vector<Text> kParticles{u"から", u"で"};
    const auto& a = splitCached(st, kParticles);
    // The target comes from the から piece, or else the object. A で piece is evaluated and stored as
    // それ before leaving.
    const Text what = a[0].empty() ? st.object : a[0];
    if (!a[1].empty()) {
        // The value's plan is kept on the record (a command has no right side of its own).
        if (!st.objectPlan) st.objectPlan = in.sharedPlan(a[1]);
        in.setResult(in.evaluatePlan(*st.objectPlan));
    }
    // Each target only sets a flag. The もし flag is cleared by the innermost もし walk, and the loop
    // flag by cmdLoop. Both the loop and return flags stop any もし walk they pass through.
    if (what == u"もし")
        in.blockBreakFlag = true;
    else if (what == u"繰り返し" || what == u"繰り返せ")
        in.loopBreakFlag = true;
    else if (what.empty() || what == u"手順")
        in.returnFlag = true;
    else
        in.raiseError(41, kIconWarning, u"抜ける対象");
}

void cmdJump(Interp& in, Statement& st) {
    Text target = st.target;
    if (target.empty()) {
        in.raiseError(29, kIconWarning, Text());
        return;
    }
    // A trailing ： is added when missing. The first label line in the current program that matches
    // wins, and the caller continues on the line after it.
    if (!endsWith(target, u"：")) target += u"：";
    auto& sts = in.currentProgram().statements;
    for (size_t i = 0; i < sts.size(); ++i)
        if (sts[i].kind == kKindLabel && sts[i].text == target) {
            in.pc = static_cast<int>(i);
            in.jumpFlag = true;
            return;
        }
    in.raiseError(29, kIconWarning, target);
}

Text fnJudge(Interp& in, const Text& args) {
    std::vector<Text> p = splitList(args);
    // Missing arguments become empty. With both answers empty, the result is 1 or 0. Otherwise
    // both answer texts are evaluated before the condition, and an empty one is evaluated from
    // empty text.
    p.resize(3);
    Text yes = trimBlanks(p[1]), no = trimBlanks(p[2]);
    if (yes.empty() && no.empty()) {
        yes = u"1";
        no = u"0";
    } else {
        yes = in.evaluate(yes);
        no = in.evaluate(no);
    }
    return in.evaluateCondition(trimBlanks(p[0]), false) ? yes : no;
}

constexpr CommandBinding kCommands[] = {
    {u"繰り返", cmdLoop, nullptr, 0},
    {u"分岐", cmdSwitch, nullptr, 0},
    {u"抜", cmdLeave, u"から で", 0},
    {u"飛", cmdJump, nullptr, 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"判別", fnJudge, nullptr, 3},
};

} // namespace

void bindControlFlowFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
}

} // namespace tavomi
