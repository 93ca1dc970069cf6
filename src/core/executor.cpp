// The statement loop, the executor of one statement and command resolution.
#include "core/brackets.h"
#include "core/interp.h"

#include <cstdint>
#include <pthread.h>

namespace tavomi {

bool Interp::pollStop() {
    // Once set, an external stop latches stopFlag. The return value is the latched flag.
    if (externalStop && *externalStop) stopFlag = true;
    return stopFlag;
}

// Sets stackFloor_ from the current thread's stack bounds and reports whether pos already lies
// below it; the comparison treats lower addresses as deeper.
bool Interp::findStackFloor(uintptr_t pos) {
    {
        pthread_attr_t attr;
        void* addr = nullptr;
        size_t size = 0;
        if (pthread_getattr_np(pthread_self(), &attr) == 0) {
            pthread_attr_getstack(&attr, &addr, &size);
            pthread_attr_destroy(&attr);
        }
        // Keep a reserve for the frames between two checks and for reporting the error.
        constexpr size_t kReserve = 1024 * 1024;
        if (addr && size > 2 * kReserve)
            stackFloor_ = reinterpret_cast<uintptr_t>(addr) + kReserve;
        else
            stackFloor_ = pos - 256 * 1024; // unknown bounds: allow a modest depth
    }
    return pos < stackFloor_;
}

void Interp::deliverEvents() {
    if (platform.pump) platform.pump->deliverPending();
    // lastDelivery_ is the timestamp that deliverEventsSoon measures its interval from.
    if (platform.clock) lastDelivery_ = platform.clock->monotonicMs();
    pollStop();
}

void Interp::deliverEventsSoon() {
    constexpr double kIntervalMs = 10;
    // The clock is read only every 64 passes: most loops are far faster than that.
    if (!platform.clock || (++soonPasses_ & 63) == 0) {
        if (!platform.clock || platform.clock->monotonicMs() - lastDelivery_ >= kIntervalMs)
            deliverEvents();
    }
    pollStop();
}

void Interp::waitSeconds(double seconds) {
    if (!platform.clock) return;
    const double end = platform.clock->monotonicMs() + seconds * 1000.0;
    while (!pollStop()) {
        double left = end - platform.clock->monotonicMs();
        if (left <= 0) break;
        deliverEvents();
        // Sleeps in 10 ms slices; when less is left, it sleeps for the remainder plus 1. With 3.4
        // ms left, sleepMs(4) is called.
        if (platform.pump) platform.pump->sleepMs(static_cast<int>(left < 10 ? left + 1 : 10));
    }
}

void Interp::runStatements(int programNumber) {
    const int savedProgram = currentProgramNumber;
    currentProgramNumber = programNumber;
    bool skipping = false;
    // The next index is pc + 1, so a statement that sets pc jumps. An index outside the list ends
    // the loop.
    for (int i = 0;; i = pc + 1) {
        // The statement list is fetched again on every pass, since executing a statement may
        // change the programs.
        auto& statements = programs[static_cast<size_t>(programNumber)]->statements;
        if (i < 0 || i >= static_cast<int>(statements.size())) break;
        pc = i;
        Statement& st = statements[static_cast<size_t>(i)];
        // Everything from a procedure header through its end statement is skipped, so bodies run
        // only when called.
        if (st.kind == kKindProcHeader) skipping = true;
        if (!skipping) executeStatement(st);
        if (st.kind == kKindEnd) skipping = false;
        jumpFlag = false;
        // No procedure runs at top level: a 抜ける here must not end the next call at once.
        if (callDepth == 0) returnFlag = false;
        if (pollStop()) break;
        // A call may have switched the current program, so it is reset for the next statement.
        currentProgramNumber = programNumber;
    }
    currentProgramNumber = savedProgram;
}

void Interp::executeStatement(Statement& st) {
    if (st.text.empty()) return;
    if (stackExhausted()) {
        raiseErrorText(u"手順の呼び出しが深すぎます。", 90, kIconError);
        return;
    }
    switch (st.kind) {
    case kKindCommand: {
        // Evaluations made by this command see it as the current statement; evaluateNameOrCall
        // passes it to procedure calls.
        currentStatementPtr = &st;
        const CmdEntry* handler = st.handler;
        if (!handler) {
            bool finished = false;
            // The first run resolves the handler and caches it in st.handler. If resolution
            // already ran the statement, or reported it, nothing more is done.
            handler = resolveCommand(st, finished);
            if (finished || !handler) return;
        }
        if (handler->command)
            handler->command(*this, st);
        else
            raiseError(1, kIconInformation, st.verb.empty() ? st.text : st.verb);
        break;
    }
    case kKindAssign: {
        if (!st.objectPlan) st.objectPlan = sharedPlan(st.object);
        const Plan& plan = *st.objectPlan;
        // Arithmetic with more than one code item is assigned as a number. A single-operand case
        // goes through evaluatePlan, so a call's text keeps its value.
        if (plan.kind == Plan::Arith && arithmeticOf(plan).code.size() > 1)
            assignNumber(st, runArithmetic(*plan.code));
        else if (plan.kind == Plan::Concat && appendInPlace(st.verb, plan))
            break;
        else
            setVariable(st.verb, evaluatePlan(plan));
        break;
    }
    case kKindSetting:
        if (st.handler && st.handler->setting)
            st.handler->setting(*this, st);
        else
            raiseError(1, kIconInformation, st.text);
        break;
    case kKindProperty:
        // Writes to an object property when the objects layer claims the name; otherwise the name
        // is treated as a variable.
        if (objects && objects->isPropertyTarget(*this, st.verb))
            objects->writeProperty(*this, st.verb, st.object);
        else
            setVariable(st.verb, evaluateValue(st.object));
        break;
    case kKindCondition:
        runIfStatement(st);
        break;
    case kKindSentenceList:
        executeSentenceList(st);
        break;
    case kKindCallWhole:
        callProcedure(st.text, Text(), false, &st);
        break;
    case kKindCallVerb:
        callProcedure(st.verb, st.text, false, &st);
        break;
    default:
        break;
    }
}

// X＝X＆… appends to X where it stands instead of copying the whole text. The right side is
// evaluated first as it would be anyway; when that changed X, the value is built the ordinary
// way from X as it was read.
bool Interp::appendInPlace(const Text& target, const Plan& plan) {
    // An indexed target such as X(1) is never appended in place.
    if (target.find_first_of(u"（(") != Text::npos) return false;
    const Plan& left = childPlan(plan.leftPlan, plan.left);
    if (left.kind != Plan::NameCall || !left.args.empty() || left.name != target) return false;
    Variable* v = findVariable(target);
    if (!v) return false;
    const uint64_t before = v->changes();
    Value old = v->value();
    Value right = evaluatePlan(childPlan(plan.rightPlan, plan.right));
    // The in-place path is taken only if the same variable object still exists and its change
    // count is unchanged after the right side ran.
    if (findVariable(target) == v && v->changes() == before) {
        old = Value(); // the variable now holds its text alone, so it grows where it stands
        v->append(right.view());
        return true;
    }
    Text joined;
    joined.reserve(old.size() + right.size());
    joined.append(old.view());
    joined.append(right.view());
    setVariable(target, Value(std::move(joined)));
    return true;
}

void Interp::executeSentenceList(Statement& st) {
    // The split is done once and kept on the statement. If the text before the last 。 contains なら,
    // the statement is marked skipped and never runs.
    if (!st.sentencesReady) {
        st.sentencesReady = true;
        size_t p = findLastOutside(st.text, u"。");
        // p is 1-based. before ends just ahead of the 。 and after begins just past it; when p is
        // 0, both are empty.
        Text before = st.text.substr(0, p ? p - 1 : 0);
        Text after = p ? st.text.substr(p) : Text();
        if (before.find(u"なら") != Text::npos) {
            st.sentencesSkip = true;
        } else {
            auto lookup = [this](const Text& n) { return vocab->settings.find(n); };
            st.sentences.push_back(std::make_unique<Statement>(analyseStatement(before, lookup)));
            st.sentences.push_back(std::make_unique<Statement>(analyseStatement(after, lookup)));
        }
    }
    if (st.sentencesSkip) return;
    executeStatement(*st.sentences[0]);
    // The second sentence is skipped after a stop or a return.
    if (pollStop() || returnFlag) return;
    executeStatement(*st.sentences[1]);
}

void Interp::runCommandText(const Text& text) {
    Statement st =
        analyseStatement(text, [this](const Text& n) { return vocab->settings.find(n); });
    Statement* saved = currentStatementPtr;
    executeStatement(st);
    // The pointer is restored only if it still refers to this local statement, so it never
    // outlives it; a pointer changed meanwhile is left alone.
    if (currentStatementPtr == &st) currentStatementPtr = saved;
}

// The reported position is always the first occurrence of the name, even when only a later
// occurrence is followed by an inflection that isHiraganaInflection accepts. Positions are
// 1-based; 0 means none.
bool Interp::acceptedPosition(TextView verb, TextView name, size_t& position) const {
    size_t first = findOutside(verb, name, 1);
    if (!first) return false;
    for (size_t p = first; p; p = findOutside(verb, name, p + 1)) {
        if (isHiraganaInflection(verb.substr(p - 1 + name.size()))) {
            position = first;
            return true;
        }
    }
    return false;
}

const CmdEntry* Interp::resolveCommand(Statement& st, bool& finished) {
    finished = false;
    // 「90を右へ」: the final へ left no verb; the へ-argument with its へ is the verb when it
    // names a command ("右へ"), and that argument is then empty.
    if (st.verb.empty() && !st.target.empty() && !st.text.empty() && st.text.back() == u'へ') {
        Text verb = st.target + u"へ";
        if (vocab->commands.find(verb)) {
            st.verb = std::move(verb);
            st.target.clear();
        }
    }
    // Resolution order: exact command, whole text as a procedure, verb as a procedure, procedures
    // by position, commands by position, and finally error 1. A lone "\r" verb ends quietly.
    const CmdEntry* entry = vocab->commands.find(st.verb);
    if (!entry) {
        if (findProcedure(st.text)) {
            // The kind is rewritten so that later runs go straight to callProcedure from
            // executeStatement.
            st.kind = kKindCallWhole;
            callProcedure(st.text, Text(), false, &st);
            finished = true;
            return nullptr;
        }
        if (findProcedure(st.verb)) {
            st.kind = kKindCallVerb;
            callProcedure(st.verb, st.text, false, &st);
            finished = true;
            return nullptr;
        }
        // Search by position: the earliest name followed only by inflection wins; ties go to
        // the entry registered first.
        size_t best = 0;
        const Procedure* bestProc = nullptr;
        for (const Text& key : procedureOrder_) {
            const Procedure& proc = *procedures_.at(key);
            Text name =
                !proc.name.empty() && proc.name[0] == u'!' ? proc.name.substr(1) : proc.name;
            size_t pos = 0;
            // A strict "<" keeps the earlier-registered procedure on ties.
            if (!name.empty() && acceptedPosition(st.verb, name, pos) && (!best || pos < best)) {
                best = pos;
                bestProc = &proc;
            }
        }
        if (bestProc) {
            Text name = bestProc->name;
            callProcedure(name, st.text, false, &st);
            finished = true;
            return nullptr;
        }
        for (const auto& e : vocab->commands.entries()) {
            // Commands that require a perfect match take no part in the search by position.
            if (e->perfectMatch) continue;
            size_t pos = 0;
            if (acceptedPosition(st.verb, e->name, pos) && (!best || pos < best)) {
                best = pos;
                entry = e.get();
            }
        }
        if (!entry) {
            if (st.verb == u"\r") {
                finished = true;
                return nullptr;
            }
            raiseError(1, kIconInformation, st.verb.empty() ? st.text : st.verb);
            finished = true;
            return nullptr;
        }
    }
    st.handler = entry;
    // Arguments are split by the command's particles once, when the command is resolved.
    if (!entry->joshi.empty()) splitCached(st, entry->joshi);
    return entry;
}

} // namespace tavomi
