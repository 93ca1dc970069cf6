// The interpreter context: every piece of a running program's state lives here and is passed
// explicitly, so two interpreters in one process share nothing that changes.
#pragma once

#include "core/codepage.h"
#include "core/elements.h"
#include "core/resources.h"
#include "core/statement.h"
#include "core/tables.h"
#include "core/text.h"
#include "core/value.h"
#include "platform/dialogs.h"
#include "platform/eventpump.h"

#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <random>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace tavomi {

class DesktopWindows;
class KeySender;
class Tray;

// A variable: the name as first written and its value. A number assigned by arithmetic is kept
// as a number and written out as text only when the text is read. While a program writes its
// elements one by one, the variable holds an element form instead, joined to its text only
// when the whole value is read.
class Variable {
  public:
    Text name;

    const Value& value() const { return form_ ? form_->whole() : value_; }
    const Text& text() const { return value().text(); }
    // The number the text reads as (numericValue), computed once per value.
    double number() const { return value().number(); }
    void set(Value v) {
        value_ = std::move(v);
        form_.reset();
        ++changes_;
    }
    // A whole number whose text is its exact decimal form.
    void setNumber(double n) {
        form_.reset();
        if (!value_.assignNumber(n)) value_ = Value::fromNumber(n);
        ++changes_;
    }
    void append(TextView more);
    // Counts changes, so a caller can tell whether evaluating something changed the variable.
    uint64_t changes() const { return changes_; }
    // The element form for reading (null when the variable holds a plain value).
    const std::shared_ptr<ElementForm>& form() const { return form_; }
    // The element form of that kind for a change that follows at once: made from the whole
    // text when the variable holds another, and copied first when a reader still shares it.
    // Null (and nothing changed) when the text is too long for an element form.
    ElementForm* changeForm(ElementForm::Kind kind);

  private:
    Value value_;
    std::shared_ptr<ElementForm> form_;
    uint64_t changes_ = 0;
};

// Hash lookups by text or text view without building a key.
struct TextHash {
    using is_transparent = void;
    size_t operator()(TextView t) const { return std::hash<TextView>{}(t); }
};

// Variable names, each given a number once per interpreter: scopes find variables by number,
// and a compiled expression keeps the number of every name it reads.
class NameTable {
  public:
    static constexpr uint32_t kNone = 0xFFFFFFFFu;
    // The number of the name (Latin case ignored); kNone when no variable ever had it.
    uint32_t find(TextView name) const;
    uint32_t intern(TextView name);
    size_t size() const { return ids_.size(); }

  private:
    std::unordered_map<Text, uint32_t, TextHash, std::equal_to<>> ids_;
};

// A name's variable number, found once it exists (until then looked for again only when new
// names have been numbered).
struct NameRef {
    uint32_t id = NameTable::kNone;
    size_t namesSeen = static_cast<size_t>(-1);
};

class VarTable {
  public:
    Variable* find(uint32_t id) {
        if (index_.empty()) {
            for (size_t i = 0; i < ids_.size(); ++i)
                if (ids_[i] == id) return vars_[i].get();
            return nullptr;
        }
        auto it = index_.find(id);
        return it == index_.end() ? nullptr : vars_[it->second].get();
    }
    // Creates the variable with an empty value when the scope does not have it.
    Variable& insert(uint32_t id, const Text& name);
    bool empty() const { return ids_.empty(); }
    // Variables in creation order.
    std::vector<const Variable*> ordered() const;
    // Forgets every variable but keeps the storage, so a call frame can be used again without
    // allocating.
    void clear();

  private:
    // Creation order; addresses stay put. Entries past ids_.size() are spare, kept for reuse.
    std::vector<std::unique_ptr<Variable>> vars_;
    std::vector<uint32_t> ids_;
    std::unordered_map<uint32_t, uint32_t> index_; // made once a scope has many variables
};

// A loaded program file.
struct Program {
    std::vector<Statement> statements;
    std::unique_ptr<VarTable> fileScope;
    Text sourceName;
    Text sourceFolder;
    std::vector<int16_t> ifDepth;
    std::vector<char> inIfBlock;
    // Per line: the missing もし終わり of the block this line opens has been reported.
    std::vector<char> ifEndReported;
};

// A user procedure.
struct ProcedureParam {
    Text name;
    Text particle;   // empty for a positional parameter
    uint32_t id = 0; // the variable number of the name
};

struct Procedure {
    Text name;   // as written, with a leading "!" for by-reference procedures
    Text params; // parameter list with "," separators
    int firstLine = 0;
    int program = 0;
    // The parameter list read once at registration.
    std::vector<ProcedureParam> parsed;
    bool positional = false; // some parameter takes its argument by position
    int paramError = 0;      // 1: a particle の, 2: a bracketed name after a positional one
};

// What a call written in an expression keeps between evaluations: the procedure it reached
// (while the procedure table is unchanged) and its arguments split and planned.
struct CallSite {
    bool notFunction = false; // no built-in function and no answer word has this name
    uint64_t generation = ~uint64_t{0};
    std::shared_ptr<const Procedure> procedure;
    struct Arguments {
        const Procedure* splitFor = nullptr;
        std::vector<Text> args;
        std::vector<std::shared_ptr<const EvalPlan>> plans;
        std::vector<NameRef> refs;
    };
    // Replaced whole when split again, so a call still binding keeps the split it began with.
    std::shared_ptr<Arguments> arguments;
};

// Error state of the program.
struct ErrorState {
    Text message;
    int number = 0;
    int mode = 0; // 0 show, 1 procedure, 2 ignore, 3 show without Cancel, 4 report to host
    Text procedure;
    Text word;
    int line = 0;
    Text file;
};

enum RunMode : int {
    kRunHostNoDebug = 0,
    kRunHostDebug = 1,
    kRunInterpreter = 2,
    kRunPackaged = 3
};

// Objects of the window layer are known to the core by an opaque id; 0 is none.
using ObjectId = uint64_t;

// What the window layer answers for the language core (objects and their properties). The core
// works without one.
class ObjectHooks {
  public:
    virtual ~ObjectHooks() = default;
    virtual bool readProperty(Interp&, const Text& name, const Text& args, Text& value) {
        return false;
    }
    virtual bool isPropertyTarget(Interp&, const Text& target) { return false; }
    virtual void writeProperty(Interp&, const Text& target, const Text& valueText) {}
    virtual bool objectExists(Interp&, const Text& name) { return false; }
    // Creates the object a 作 sentence names; false when the window layer cannot.
    virtual bool createObject(Interp&, Statement&) { return false; }
    virtual bool isWindow(Interp&, ObjectId) { return false; }
    virtual bool isMainWindow(Interp&, ObjectId) { return false; }
    // 保存 of an object: true when `reference` names a text box, whose text is `text`.
    virtual bool objectText(Interp&, const Text& reference, Text& text) { return false; }
    // 削除 of an object: true when `reference` named one (a text box loses its selection).
    virtual bool deleteSelection(Interp&, const Text& reference) { return false; }
    // The window case of 表示: true when `thing` named a window and it was shown.
    virtual bool showWindow(Interp&, const Text& thing, const Text& mode, const Text& title,
                            const Text& target) {
        return false;
    }
};

// A debugging host attached to the interpreter object.
class HostHooks {
  public:
    virtual ~HostHooks() = default;
    virtual bool report(const Text& text, const Text& kind) { return true; } // true: handled
    virtual Text question(const Text& kind) { return Text(); }
    virtual void pause() {}
};

struct Platform {
    Dialogs* dialogs = nullptr;
    EventPump* pump = nullptr;
    Clock* clock = nullptr;
    // The desktop's top-level windows as the window layer sees them; nullptr: none known.
    DesktopWindows* desktopWindows = nullptr;
    // Presses keys at other programs' windows; nullptr: the window layer picks the desktop's.
    KeySender* keySender = nullptr;
    // The notification area; nullptr: the window layer uses the desktop's.
    Tray* tray = nullptr;
};

struct ArithCode;

// What evaluation can know from an argument text alone.
struct EvalPlan {
    enum Kind {
        Empty,
        Literal,
        Quote,
        Embedded,
        List,
        Inner,
        Concat,
        Arith,
        NameCall,
        TooDeep // nested past kMaxNesting: reported, evaluates to nothing
    } kind = Empty;
    Text literal;            // Literal, Quote
    Value constant;          // Literal, Quote: the value; NameCall: the text as written
    Text left, right;        // Concat: the two sides; Inner: left is the inside
    Text name, args;         // NameCall
    std::vector<Text> items; // List pieces
    // Embedded: alternating literal text and pieces; piece kinds 0 text, 1 evaluate, 2 verbatim
    std::vector<std::pair<int, Text>> segments;

    // Filled on first use, so evaluating the plan again looks nothing up by its text.
    mutable std::shared_ptr<const EvalPlan> leftPlan, rightPlan; // Concat, Inner (left)
    mutable std::shared_ptr<const ArithCode> code;               // Arith
    mutable NameRef variable;                                    // NameCall: p.name
    mutable std::shared_ptr<CallSite> call;                      // NameCall: the call
};

// Arithmetic compiled to postfix code.
struct ArithCode {
    enum Op : int { Num = 0, Add = 1, Sub, Mul, Div, Pow, Mod, IntDiv, Eval };
    struct Item {
        int op = Num;
        double value = 0;
        Text text; // Eval
        bool simpleName = false;
        mutable NameRef variable;                     // simpleName: the variable read
        mutable std::shared_ptr<const EvalPlan> plan; // Eval: the operand's plan
    };
    std::vector<Item> code;
};

// A condition read from its text once: subject, right side and comparison mode.
struct RightSide {
    Text text;           // as written, trimmed
    bool quoted = false; // "…": a pattern or a predicate (first: the inside)
    int kind = 0;        // 0 a value, 1 a range first から second, 2 first または second
    Text first, second;
};
struct ConditionParts {
    bool failed = false; // no comparison found (error 3)
    Text subject;
    RightSide right;
    int mode = 0;
    mutable std::shared_ptr<const EvalPlan> subjectPlan, rightPlan;
};

// Reads a whole regular file (never a FIFO or device); false when it cannot be read.
bool readWholeFile(const Text& path, std::string& bytes);
// The extension of a path's file-name part, Latin letters folded; empty when it has none.
Text extensionOf(const Text& path);

class Interp {
  public:
    Interp(Platform platform, std::shared_ptr<const Vocabulary> vocabulary);
    ~Interp();
    Interp(const Interp&) = delete;
    Interp& operator=(const Interp&) = delete;

    // ---- Start-up entry points
    void runFile(const Text& fileName, bool preserve);
    void run(const Text& program, const Text& fileName, bool preserve);
    void resetProgram();
    // Reads a program file (".kxq" decoded); false when it cannot be read.
    bool readProgramFile(const Text& path, Text& text);

    // True when the stop flag is set (also by a stop requested from outside).
    bool pollStop();
    // Ends the program after the running statement.
    void requestStop() { stopFlag = true; }

    // ---- Running another program text inside the running one. Each runs the text to its end
    // and puts the running program's position (line, program, running statement) back.
    // 実行: the text runs in the main program's place with its file variables; procedures it
    // defines are dropped afterwards.
    void runProgramInPlace(const Text& text, const Text& fileName);
    // 参照: the text is added as a program of its own; its variables and procedures stay.
    void includeProgram(const Text& text, const Text& name, const Text& folder);
    // 日本語処理: the text runs as a temporary program that is dropped afterwards.
    void runProgramText(const Text& text);

    // ---- Execution
    void runStatements(int programNumber);
    void executeStatement(Statement& st);
    void runCommandText(const Text& text);
    // Prepares program text into a program record (reporting preparation errors).
    Program prepareProgram(const Text& text);
    void computeIfDepths(Program& p);
    int addProgram(Program p);
    Program& currentProgram();
    // Lets pending events run; false when the stop flag is set.
    void deliverEvents();
    // For loops that offer events on every pass: delivers at most every few milliseconds, so
    // a tight loop does not spend its time repainting windows between passes.
    void deliverEventsSoon();
    void waitSeconds(double seconds);

    // ---- Evaluation
    // The value of an argument text; a variable's value is shared, not copied.
    Value evaluateValue(TextView text);
    // Plans of argument texts, shared and kept as long as anyone holds them.
    std::shared_ptr<const EvalPlan> sharedPlan(TextView text);
    Value evaluatePlan(const EvalPlan& plan);
    Text evaluate(TextView text) { return Text(evaluateValue(text).view()); }
    double evaluateNumber(TextView text);
    double evaluateArithmetic(TextView text);
    // Function call; `found` false when no function of that name answers.
    Text callFunction(const Text& name, const Text& args, bool& found);
    // Evaluates while the named constants of a resource table are active.
    Text evaluateWithNames(TextView text, int table);

    // ---- Conditions
    bool evaluateCondition(const Text& text, bool anyOf);
    bool evaluateSimpleCondition(const Text& text, int mode);
    // A condition without ［…］ parts read once; its holder keeps it and tests it again.
    std::shared_ptr<const ConditionParts> readSimpleCondition(const Text& text, int mode);
    bool testCondition(const ConditionParts& c);
    bool compare(const Text& subject, const Text& rightText, int mode);
    bool compareRead(const Text& subject, const RightSide& right, int mode);
    bool compareValues(const Value& subject, const Value& right, int mode);
    bool matchCase(const Text& subject, const Text& caseText);
    // Runs a もし statement whose condition text follows もし; `holder` keeps its parse.
    // False when its block ran past the end of the program.
    bool runIf(Statement& holder, const Text& rest);
    // Runs the もし block from `start` at depth `depth`; false when it ran past the end.
    bool runIfBlock(int start, int depth, bool executing);

    // ---- Variables
    bool getVariable(const Text& name, const Text& index, Value& value);
    bool getVariable(const Text& name, const Text& index, Text& value);
    bool getVariableRef(const Text& ref, Value& value);
    bool getVariableRef(const Text& ref, Text& value);
    void setVariable(const Text& target, Value value);
    void setVariable(const Text& target, const Text& value) { setVariable(target, Value(value)); }
    // Assigns a number: a plain name keeps the number beside its text.
    void setVariableNumber(const Text& target, double value);
    void setVariableNumber(const Text& target, double value, NameRef& ref);
    // The same for the target of an assignment statement, whose variable number it keeps.
    void assignNumber(Statement& st, double value);
    void declareVariables(const Text& list);
    Variable* findVariable(TextView name); // local, file, global
    Variable* findVariable(uint32_t nameId) {
        if (local_)
            if (Variable* v = local_->find(nameId)) return v;
        if (currentProgramNumber >= 0 && currentProgramNumber < static_cast<int>(programs.size()))
            if (auto& scope = programs[static_cast<size_t>(currentProgramNumber)]->fileScope)
                if (Variable* v = scope->find(nameId)) return v;
        return globals_.find(nameId);
    }
    Variable* findVariable(TextView name, NameRef& ref) {
        return ref.id != NameTable::kNone ? findVariable(ref.id) : findNewVariable(name, ref);
    }
    NameTable names;

    // ---- Procedures
    void registerProcedures(int programNumber);
    const Procedure* findProcedure(TextView name) const;
    // 0 when the name is no procedure, -1 when handled.
    int callProcedure(const Text& name, const Text& argText, bool asFunction, Statement* caller);
    std::shared_ptr<const Procedure> sharedProcedure(TextView name) const;
    // Runs a procedure's body; `eventObject` is the object whose event called it (0: none): it
    // is the topic object (これ) for the call and, when it is a window, the current window.
    void runProcedureBody(const Procedure& proc, std::unique_ptr<VarTable> local,
                          ObjectId eventObject = 0);
    // Runs the procedure of that exact name for an event of `object`; false when none exists.
    // Nothing runs once the program is stopping. The interrupted statement stays the running
    // one afterwards.
    // `entryResult`, when given, is what それ holds as the procedure starts (a dropped file).
    bool runEventProcedure(const Text& name, ObjectId object, const Text* entryResult = nullptr);
    // Procedure table snapshot, so a program run by 実行 leaves no procedures behind.
    using ProcedureTable = std::unordered_map<Text, std::shared_ptr<const Procedure>>;
    std::pair<ProcedureTable, std::vector<Text>> saveProcedures() const {
        return {procedures_, procedureOrder_};
    }
    void restoreProcedures(std::pair<ProcedureTable, std::vector<Text>> s) {
        procedures_ = std::move(s.first);
        procedureOrder_ = std::move(s.second);
        ++procedureGeneration_;
    }
    // Names of all procedures, and a count that changes whenever the table does (callers that
    // index the names another way know when to rebuild).
    std::vector<Text> procedureNames() const;
    uint64_t procedureGeneration() const { return procedureGeneration_; }

    // ---- Errors
    void raiseError(int number, int icon, const Text& arg = Text(), const Text& word = Text(),
                    int line = -1);
    void raiseErrorText(const Text& message, int number, int icon, const Text& arg = Text(),
                        const Text& word = Text(), int line = -1);
    int reportError(const Text& message, int icon, const Text& arg, const Text& word, int line);
    Text errorMessage(int number);

    // True when the native stack is nearly used up: deep recursion of the program (or of
    // nesting in its text) must end with an error, not a crash.
    bool stackExhausted() {
        char here = 0;
        const auto pos = reinterpret_cast<uintptr_t>(&here);
        return stackFloor_ ? pos < stackFloor_ : findStackFloor(pos);
    }

    // ---- Result slot
    void setResult(Text t) { result_ = Value(std::move(t)); }
    void setResult(Value v) { result_ = std::move(v); }
    const Text& result() const { return result_.text(); }
    const Value& resultValue() const { return result_; }

    // ---- Protection of the machine
    // Passes when the category (0 registry, 1 files, 2 programs and the system, 3 external
    // code) is not protected; otherwise asks or refuses with error 99, as the user chose.
    bool checkProtection(int category);
    // Flags of categories 0-3 and 4 "ask before every checked command"; filled at the start of
    // every run by `beforeRun` (the settings family reads the user's setting).
    bool protectionFlags[5] = {false, false, false, false, false};

    // Called at the start of every run, before the program is prepared.
    std::function<void(Interp&)> beforeRun;

    // State a built-in family keeps for the running program, made on first use and dropped at
    // program reset, so the families need no globals.
    // The state if the family has made it; nullptr otherwise.
    template <class T> T* existingFamilyState() {
        auto it = familyStates_.find(std::type_index(typeid(T)));
        return it == familyStates_.end() ? nullptr : std::static_pointer_cast<T>(it->second).get();
    }
    template <class T> T& familyState() {
        auto& slot = familyStates_[std::type_index(typeid(T))];
        if (!slot) slot = std::make_shared<T>();
        return *std::static_pointer_cast<T>(slot);
    }

    // ---- Message boxes through the presenter
    int messageBox(const Text& text, int style, const Text& title);

    // State (public to the built-in families; the executor and the families share it).
    Platform platform;
    std::shared_ptr<const Vocabulary> vocab;
    ResourceTables resources;
    ObjectHooks* objects = nullptr;
    HostHooks* host = nullptr;
    CodePage codePage = CodePage::Cp932;

    int runMode = kRunInterpreter;
    Text programFileName;
    Text startupSetting;
    Text title = u"Pelinko";
    bool hostDeclaredRunning = false;
    bool hostAdvancedErrors = false;

    // Program records live behind pointers: a running statement keeps its address while
    // included files are appended or the main program is swapped by 実行.
    std::vector<std::unique_ptr<Program>> programs;
    int pc = 0;
    int currentProgramNumber = 0;
    bool jumpFlag = false;
    bool returnFlag = false;
    bool loopBreakFlag = false;
    bool blockBreakFlag = false;
    bool stopFlag = false;
    int runStatus = 0;
    int callerLine = -1;
    int callDepth = 0;
    // The window layer's current window, current object (それ/その) and topic object (これ/この);
    // a procedure call saves and restores them.
    ObjectId currentWindow = 0, currentObject = 0, topicObject = 0;
    // The command statement that started last (its record lives in a program or in the
    // statement-text runner that set it).
    Statement* currentStatementPtr = nullptr;

    ErrorState error;
    int processingState = 0;
    std::mt19937_64 rng;

    // A stop requested from outside (a signal handler) is picked up between statements.
    volatile std::sig_atomic_t* externalStop = nullptr;

  private:
    using Plan = EvalPlan;

    // Where the running program stands, put back when a nested run ends.
    struct Position {
        int pc, program;
        Statement* statement;
    };
    Position position() const { return {pc, currentProgramNumber, currentStatementPtr}; }
    void restorePosition(const Position& p) {
        pc = p.pc;
        currentProgramNumber = p.program;
        currentStatementPtr = p.statement;
    }

    int callProcedure(const std::shared_ptr<const Procedure>& proc, const Text& argText,
                      bool asFunction, Statement* caller, CallSite* site);
    void runProcedureBodyKeeping(const Procedure& proc, std::unique_ptr<VarTable> local,
                                 std::unique_ptr<VarTable>& finalScope, ObjectId eventObject = 0);
    bool acceptedPosition(TextView verb, TextView name, size_t& position) const;
    void executeSentenceList(Statement& st);
    bool appendInPlace(const Text& target, const EvalPlan& plan);
    void runIfStatement(Statement& st);
    const CmdEntry* resolveCommand(Statement& st, bool& finished);
    Value evaluateNameOrCall(const Plan& plan);
    bool readElement(Variable& v, const Text& index, Value& value);
    bool readDictionaryPath(const Text& name, Value& value);
    bool assignDictionaryPath(const Text& target, const Value& value);
    bool assignIndexed(const Text& target, size_t open, const Value& value);
    const Plan& planFor(TextView text, std::shared_ptr<const Plan>& holder);
    const Plan& childPlan(std::shared_ptr<const Plan>& slot, const Text& text);
    const ArithCode& compileArithmetic(TextView text, std::shared_ptr<const ArithCode>& holder);
    const ArithCode& arithmeticOf(const Plan& plan);
    double runArithmetic(const ArithCode& code);
    bool getVariableFound(Variable* v, const Text& name, const Text& index, Value& value);
    Variable* findNewVariable(TextView name, NameRef& ref);

    Value result_;
    VarTable globals_;
    std::unique_ptr<VarTable> local_;
    ProcedureTable procedures_;
    uint64_t procedureGeneration_ = 0;
    const Text* entryResult_ = nullptr; // consumed by the next procedure body
    std::vector<Text> procedureOrder_;  // folded keys in registration order
    std::unordered_map<Text, std::shared_ptr<ArithCode>, TextHash, std::equal_to<>> arithCache_;
    std::unordered_map<Text, std::shared_ptr<Plan>, TextHash, std::equal_to<>> planCache_;
    const std::vector<std::pair<Text, Text>>* namedConstants_ = nullptr;
    std::unordered_map<Text, std::shared_ptr<const ConditionParts>, TextHash, std::equal_to<>>
        conditionCache_;
    std::unordered_map<std::type_index, std::shared_ptr<void>> familyStates_;
    uintptr_t stackFloor_ = 0; // lowest safe address of the running thread's stack
    bool findStackFloor(uintptr_t pos);
    // Scopes of finished calls, emptied, for the next calls to use again.
    std::vector<std::unique_ptr<VarTable>> spareScopes_;
    std::unique_ptr<VarTable> takeScope();
    void giveBackScope(std::unique_ptr<VarTable> scope);
    unsigned soonPasses_ = 0;
    double lastDelivery_ = -1e300;
};

} // namespace tavomi
