// User procedures: registration before the program runs, parameter binding, call and return.
#include "core/brackets.h"
#include "core/interp.h"

namespace tavomi {

namespace {

// Drops one leading '!' and passes the rest through foldLatinCase, so "!Name" and "Name" give the
// same key. This means a by-reference procedure and a plain one with the same name replace each
// other.
Text procedureKey(const Text& name) {
    Text n = !name.empty() && name[0] == u'!' ? name.substr(1) : name;
    return foldLatinCase(n);
}

// Reads a parameter list: names, particles, and the first fault a call will report.
void parseParameters(Procedure& proc, NameTable& names) {
    // With no parameter text, parsed stays empty. callProcedure tests params.empty() before it
    // reads parsed.
    if (proc.params.empty()) return;
    // Set once any positional piece has been seen. A later piece that ends in ］ with nothing after
    // it then records fault 2.
    bool anyPositionalBefore = false;
    for (const Text& raw : splitText(proc.params, u",")) {
        Text piece = trimBlanks(raw);
        size_t close = piece.find(u'］');
        ProcedureParam p;
        // A ］ with text after it marks a particle parameter. For example, "［値］を" gives the name
        // "値" and the particle "を".
        if (close != Text::npos && close + 1 < piece.size()) {
            size_t open = piece.find(u'［');
            // Without ［ the name starts at 0, so "値］を" also yields "値".
            p.name = piece.substr(open == Text::npos ? 0 : open + 1,
                                  close - (open == Text::npos ? 0 : open + 1));
            p.particle = trimBlanks(TextView(piece).substr(close + 1));
            // Only the first fault is kept. A later fault never overwrites a nonzero paramError,
            // and the fault is reported at call time.
            if (p.particle == u"の" && !proc.paramError) proc.paramError = 1;
        } else if (close != Text::npos) {
            if (anyPositionalBefore && !proc.paramError) proc.paramError = 2;
            size_t open = piece.find(u'［');
            p.name = piece.substr(open == Text::npos ? 0 : open + 1,
                                  close - (open == Text::npos ? 0 : open + 1));
            // This flag applies to the whole procedure. One positional piece makes callProcedure
            // split by commas and ignore every particle.
            proc.positional = true;
            anyPositionalBefore = true;
        } else {
            p.name = piece;
            proc.positional = true;
            anyPositionalBefore = true;
        }
        // callProcedure uses the interned id as the key when it inserts the parameter into the
        // callee's scope.
        p.id = names.intern(p.name);
        proc.parsed.push_back(std::move(p));
    }
}

} // namespace

// Scans every statement for the 4-character header prefix. A later header whose key matches an
// earlier one replaces it and moves to the end of procedureOrder_.
void Interp::registerProcedures(int programNumber) {
    Program& prog = *programs[static_cast<size_t>(programNumber)];
    for (size_t i = 0; i < prog.statements.size(); ++i) {
        const Text& text = prog.statements[i].text;
        if (!startsWith(text, u"手順は　")) continue;
        Text name = text.substr(4);
        Text params;
        size_t open = name.find(u'（');
        if (open != Text::npos) {
            // The parameter text runs from （ onward without its enclosure. Both 、 and ， become
            // ",", which parseParameters splits on.
            params = stripEnclosing(TextView(name).substr(open), u'（');
            params = replaceAll(replaceAll(params, u"、", u","), u"，", u",");
            name = name.substr(0, open);
        }
        if (!isValidNameText(name, kNameSet0, false)) {
            // pc points at the header only while the error is raised, so the report names that
            // statement. Returning here leaves every later header in this program unregistered.
            int savedPc = pc;
            pc = static_cast<int>(i);
            raiseErrorText(u"手順名には、指定できない文字が含まれています。" + kCrLf + name, 91,
                           kIconWarning, Text(), Text(), static_cast<int>(i + 1));
            pc = savedPc;
            return;
        }
        Text key = procedureKey(name);
        // The old key is removed from procedureOrder_ as well, so the key appears there once, at
        // its new position.
        if (procedures_.erase(key)) {
            std::erase(procedureOrder_, key);
        }
        auto proc = std::make_shared<Procedure>();
        proc->name = name;
        proc->params = params;
        // The body starts at the statement after the header, which runProcedureBodyKeeping uses as
        // its first line.
        proc->firstLine = static_cast<int>(i + 1);
        proc->program = programNumber;
        parseParameters(*proc, names);
        procedures_[key] = std::move(proc);
        ++procedureGeneration_;
        procedureOrder_.push_back(key);
    }
}

// The order follows procedures_ iteration, not procedureOrder_. The display name is returned, not
// the folded key.
std::vector<Text> Interp::procedureNames() const {
    std::vector<Text> names;
    names.reserve(procedures_.size());
    for (const auto& [key, proc] : procedures_) names.push_back(proc->name);
    return names;
}

const Procedure* Interp::findProcedure(TextView name) const {
    if (name.empty()) return nullptr;
    auto it = procedures_.find(procedureKey(Text(name)));
    return it == procedures_.end() ? nullptr : it->second.get();
}

std::shared_ptr<const Procedure> Interp::sharedProcedure(TextView name) const {
    if (name.empty()) return nullptr;
    auto it = procedures_.find(procedureKey(Text(name)));
    return it == procedures_.end() ? nullptr : it->second;
}

// Returns 0 only when no procedure has that name; once one is found, the result is -1.
int Interp::callProcedure(const Text& name, const Text& argText, bool asFunction,
                          Statement* caller) {
    std::shared_ptr<const Procedure> found = sharedProcedure(name);
    if (!found) return 0;
    return callProcedure(found, argText, asFunction, caller, nullptr);
}

// `proc` is held for the whole call: the table may change while the body runs. `site`, for a
// call written in an expression, keeps the arguments split and planned.
int Interp::callProcedure(const std::shared_ptr<const Procedure>& held, const Text& argText,
                          bool asFunction, Statement* caller, CallSite* site) {
    const Procedure& proc = *held;
    if (proc.params.empty()) {
        // A function call that passes arguments to a procedure without parameters is fault 90.
        if (asFunction && !argText.empty()) {
            raiseErrorText(u"オリジナル関数「%1」は、必要な情報(引数)が定義されていません。\\n"
                           u"オリジナル関数に情報を指定したい場合は、手順名の後に（ ）を使って"
                           u"必要な情報を指定してください。",
                           90, kIconWarning, proc.name);
            return -1;
        }
        // A command call with particle-marked arguments (they are marked in the record's
        // working copy) has arguments the procedure cannot take.
        bool marked = argText.find(kMarker) != Text::npos ||
                      (!argText.empty() && caller && caller->marked.find(kMarker) != Text::npos);
        if (!asFunction && marked) {
            raiseErrorText(u"オリジナル命令「%1」は、必要な情報(引数)が定義されていません。\\n"
                           u"オリジナル命令に情報を指定したい場合は、手順名の後に（ ）を使って"
                           u"必要な情報を指定してください。",
                           90, kIconWarning, proc.name);
            return -1;
        }
        runProcedureBody(proc, nullptr);
        return -1;
    }
    // Faults recorded by parseParameters surface here, on each call, not at registration.
    if (proc.paramError == 1) {
        raiseErrorText(u"助詞に「の」を使うことはできません。", 90, kIconWarning);
        return -1;
    }
    if (proc.paramError == 2) {
        raiseErrorText(u"手順の（ ）で囲まれた必要な情報の指定が正しくありません。", 90,
                       kIconWarning);
        return -1;
    }
    const std::vector<ProcedureParam>& params = proc.parsed;

    std::shared_ptr<CallSite::Arguments> bound = site ? site->arguments : nullptr;
    // A cached split is reused only if it was made for this same Procedure object. Command calls
    // with a caller always split afresh from the caller's statement.
    if (!bound || bound->splitFor != &proc || (!asFunction && caller)) {
        std::vector<Text> args;
        if (proc.positional) {
            // Positional arguments come from argText for a function and from the calling
            // statement's object text for a command.
            Text source = asFunction ? argText : (caller ? caller->object : Text());
            if (!source.empty()) args = splitList(source);
        } else {
            std::vector<Text> particles;
            for (const auto& p : params) particles.push_back(p.particle);
            if (!asFunction && caller) {
                args = splitByParticles(*caller, particles);
            } else {
                args = splitCallArguments(argText, particles, static_cast<int>(particles.size()));
            }
        }
        for (Text& a : args) a = trimBlanks(a);
        bound = std::make_shared<CallSite::Arguments>();
        bound->args = std::move(args);
        // plans and refs are sized to args, so index i is valid for all three; entries start
        // empty.
        bound->plans.assign(bound->args.size(), nullptr);
        bound->refs.assign(bound->args.size(), NameRef());
        bound->splitFor = &proc;
        if (site) site->arguments = bound;
    }
    CallSite::Arguments& split = *bound;

    // A leading '!' in the name turns on copy-back of variable arguments.
    const bool byRef = !proc.name.empty() && proc.name[0] == u'!';
    std::unique_ptr<VarTable> scope = takeScope();
    std::vector<std::pair<size_t, size_t>> copyBack; // parameter, argument naming a variable
    // Surplus arguments are ignored. Parameters without an argument are never inserted, so they
    // are not in the scope.
    for (size_t i = 0; i < params.size() && i < split.args.size(); ++i) {
        const Text& arg = split.args[i];
        Value value;
        // An argument naming an existing variable passes that variable's value. Anything else is
        // evaluated as an expression, and only the first kind is copied back.
        if (!arg.empty() &&
            getVariableFound(findVariable(arg, split.refs[i]), arg, Text(), value)) {
            if (byRef) copyBack.emplace_back(i, i);
        } else {
            value = evaluatePlan(childPlan(split.plans[i], arg));
        }
        scope->insert(params[i].id, params[i].name).set(std::move(value));
    }
    if (byRef) {
        // Copy-back reads the parameters' final values from the callee's scope, kept here.
        const std::vector<Text>& argsNamed = split.args;
        std::unique_ptr<VarTable> keep;
        // keep receives the callee's final local scope instead of having it recycled.
        runProcedureBodyKeeping(proc, std::move(scope), keep);
        for (const auto& [param, arg] : copyBack) {
            Variable* v = keep ? keep->find(params[param].id) : nullptr;
            if (!v) continue;
            const Text& full = v->text();
            // Only the text before the first NUL is written back.
            Text finalValue = full.substr(0, full.find(u'\0'));
            const Text& variable = argsNamed[arg];
            // The write is skipped when the final value equals the argument text with its 「
            // enclosure stripped.
            if (finalValue != stripEnclosing(variable, u'「')) setVariable(variable, finalValue);
        }
        // Recycled only after copy-back has read from it.
        giveBackScope(std::move(keep));
    } else {
        runProcedureBody(proc, std::move(scope));
    }
    return -1;
}

void Interp::runProcedureBody(const Procedure& proc, std::unique_ptr<VarTable> local,
                              ObjectId eventObject) {
    // The final scope is not needed here, so it goes straight back to the pool.
    std::unique_ptr<VarTable> discard;
    runProcedureBodyKeeping(proc, std::move(local), discard, eventObject);
    giveBackScope(std::move(discard));
}

std::unique_ptr<VarTable> Interp::takeScope() {
    // Reuses a cleared scope when one is pooled; otherwise allocates a new one.
    if (spareScopes_.empty()) return std::make_unique<VarTable>();
    std::unique_ptr<VarTable> scope = std::move(spareScopes_.back());
    spareScopes_.pop_back();
    return scope;
}

void Interp::giveBackScope(std::unique_ptr<VarTable> scope) {
    // As many as a deep recursion used, within reason.
    constexpr size_t kSpare = 256;
    // Null scopes and those beyond 256 pooled are dropped and destroyed.
    if (!scope || spareScopes_.size() >= kSpare) return;
    // Cleared before pooling, so the next takeScope starts with no variables.
    scope->clear();
    spareScopes_.push_back(std::move(scope));
}

bool Interp::runEventProcedure(const Text& name, ObjectId object, const Text* entryResult) {
    std::shared_ptr<const Procedure> proc = sharedProcedure(name);
    if (!proc) return false;
    // A pending stop still reports the event as handled, without running the body.
    if (pollStop()) return true;
    // Held for the call: the table may change while the body runs.
    Statement* const interrupted = currentStatementPtr;
    // runProcedureBodyKeeping consumes this to seed result_. The reset afterwards covers early
    // returns, such as a too-deep stack, that skip consuming it.
    entryResult_ = entryResult;
    runProcedureBody(*proc, nullptr, object);
    entryResult_ = nullptr;
    // The body executes other statements, so the interrupted statement pointer is put back.
    currentStatementPtr = interrupted;
    return true;
}

void Interp::runProcedureBodyKeeping(const Procedure& proc, std::unique_ptr<VarTable> local,
                                     std::unique_ptr<VarTable>& finalScope, ObjectId eventObject) {
    // A nameless procedure runs nothing and leaves finalScope untouched. A caller's keep then
    // stays null, and copy-back finds no variables.
    if (proc.name.empty()) return;
    // Checked before any state is saved, so nothing needs restoring on this path.
    if (stackExhausted()) {
        raiseErrorText(u"手順の呼び出しが深すぎます。", 90, kIconError, proc.name);
        return;
    }
    std::unique_ptr<VarTable> savedLocal = std::move(local_);
    const int savedPc = pc;
    const int savedProgram = currentProgramNumber;
    const int savedMode = error.mode;
    const int savedCaller = callerLine;
    const ObjectId savedWindow = currentWindow, savedObject = currentObject,
                   savedTopic = topicObject;
    // An event raised on a window makes that window current for the body.
    if (eventObject && objects && objects->isWindow(*this, eventObject))
        currentWindow = eventObject;
    topicObject = eventObject;
    // callerLine holds the pc of the calling statement.
    callerLine = savedPc;
    local_ = std::move(local);
    currentProgramNumber = proc.program;
    // The procedure's result starts empty unless an event supplied an entry result.
    result_ = entryResult_ ? Value(*entryResult_) : Value();
    entryResult_ = nullptr;
    ++callDepth;

    int i = proc.firstLine;
    // The loop ends on a stop, a return, an out-of-range program or line, or an end statement.
    while (!pollStop() && !returnFlag) {
        if (currentProgramNumber < 0 || currentProgramNumber >= static_cast<int>(programs.size()))
            break;
        auto& statements = programs[static_cast<size_t>(currentProgramNumber)]->statements;
        if (i < 0 || i >= static_cast<int>(statements.size())) break;
        Statement& st = statements[static_cast<size_t>(i)];
        if (st.kind == kKindEnd) break;
        pc = i;
        executeStatement(st);
        // A jump has set pc to its target, so execution resumes after it. For example, a target of
        // 10 continues at 11.
        if (jumpFlag) {
            jumpFlag = false;
            i = pc + 1;
        } else {
            ++i;
        }
    }

    --callDepth;
    // Cleared so the return ends only this call and not the caller's loop.
    returnFlag = false;
    finalScope = std::move(local_);
    local_ = std::move(savedLocal);
    error.mode = savedMode;
    topicObject = savedTopic;
    currentObject = savedObject;
    // After an event the window it happened in stays current when the main window was.
    if (!eventObject || !objects || !objects->isMainWindow(*this, savedWindow))
        currentWindow = savedWindow;
    // After a stop, pc and the program number stay where execution halted instead of returning to
    // the caller.
    if (!stopFlag) {
        pc = savedPc;
        currentProgramNumber = savedProgram;
    }
    callerLine = savedCaller;
}

} // namespace tavomi
