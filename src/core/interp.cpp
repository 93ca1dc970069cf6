// The interpreter object: loading and running whole programs, and program reset.
#include "core/interp.h"

#include "core/brackets.h"
#include "core/source.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tavomi {

// A null vocabulary becomes an empty one, and slot 0 holds a program record before any run, so
// currentProgram always has one to return.
Interp::Interp(Platform p, std::shared_ptr<const Vocabulary> vocabulary)
    : platform(p), vocab(std::move(vocabulary)) {
    if (!vocab) vocab = std::make_shared<Vocabulary>();
    programs.push_back(std::make_unique<Program>());
    rng.seed(static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
}

// Cached plans fill their child links on first use, and a text can be its own operand (an
// expression that does not parse evaluates as one name), so the links may form cycles: cut them.
Interp::~Interp() {
    for (auto& [text, plan] : planCache_) {
        plan->leftPlan.reset();
        plan->rightPlan.reset();
        plan->code.reset();
        plan->call.reset();
    }
    for (auto& [text, code] : arithCache_)
        for (auto& item : code->code) item.plan.reset();
}

Program& Interp::currentProgram() {
    // A program number out of range falls back to program 0.
    if (currentProgramNumber < 0 || currentProgramNumber >= static_cast<int>(programs.size()))
        return *programs[0];
    return *programs[static_cast<size_t>(currentProgramNumber)];
}

int Interp::messageBox(const Text& text, int style, const Text& boxTitle) {
    // Without a dialog presenter, every box answers OK unseen. An empty title uses the
    // interpreter's title.
    if (!platform.dialogs) return kAnswerOk;
    return platform.dialogs->messageBox(text, style, boxTitle.empty() ? title : boxTitle);
}

void Interp::resetProgram() {
    title = u"Pelinko";
    error = ErrorState{};
    processingState = 0;
    callerLine = -1;
    namedConstants_ = nullptr;
    arithCache_.clear();
    planCache_.clear();
    globals_ = VarTable();
    local_.reset();
    procedures_.clear();
    // A new generation makes each cached call site look its procedure up again.
    ++procedureGeneration_;
    procedureOrder_.clear();
    pc = 0;
    currentProgramNumber = 0;
    rng.seed(static_cast<uint64_t>(std::chrono::system_clock::now().time_since_epoch().count()));
    stopFlag = false;
    returnFlag = loopBreakFlag = blockBreakFlag = jumpFlag = false;
    runStatus = 0;
    result_ = Value();
    currentStatementPtr = nullptr;
    familyStates_.clear();
    currentWindow = currentObject = topicObject = 0;
}

bool Interp::checkProtection(int category) {
    // Category 3 is also refused when category 2 is protected. A category outside 0-3 is refused
    // only by the user's answer when flag 4 asks.
    bool refused = category >= 0 && category <= 3 && protectionFlags[category];
    if (category == 3 && protectionFlags[2]) refused = true;
    Text statement = currentStatementPtr ? currentStatementPtr->text : Text();
    // kMarker characters are removed before the statement text is shown in the question or the
    // error.
    statement.erase(std::remove(statement.begin(), statement.end(), kMarker), statement.end());
    if (!refused && protectionFlags[4]) {
        Text question = u"システムに影響を及ぼす可能性がある命令を実行しようとしています。\r"
                        u"この命令を実行しますか？\r" +
                        statement;
        // Any answer but Yes refuses, and every refusal raises error 99 with the statement text.
        refused = messageBox(question, kIconWarning | kButtonsYesNo, Text()) != kAnswerYes;
    }
    if (refused) raiseError(99, kIconError, statement);
    return !refused;
}

Text extensionOf(const Text& path) {
    // Example: "dir.v2\prog" has no dot in its name part and gives empty text; "a/B.KXQ" gives
    // "kxq".
    size_t slash = path.find_last_of(u"\\/");
    Text name = slash == Text::npos ? path : path.substr(slash + 1);
    size_t dot = name.rfind(u'.');
    return dot == Text::npos ? Text() : foldLatinCase(name.substr(dot + 1));
}

bool readWholeFile(const Text& path, std::string& bytes) {
    std::string p = toUtf8(replaceAll(path, u"\\", u"/"));
    // O_NONBLOCK keeps open from waiting on a FIFO, and the S_ISREG check then rejects it.
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat sb {};
    // Only regular files: a FIFO or a device would block or never end.
    if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
        ::close(fd);
        return false;
    }
    bytes.clear();
    bytes.reserve(static_cast<size_t>(sb.st_size));
    char buf[65536];
    while (true) {
        // Reads until read returns 0, retrying any read that a signal interrupted.
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(buf, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

bool Interp::readProgramFile(const Text& path, Text& text) {
    std::string bytes;
    if (!readWholeFile(path, bytes)) return false;
    text = extensionOf(path) == u"kxq" ? decodeEncodedProgram(bytes) : decodeProgramBytes(bytes);
    return true;
}

void Interp::runFile(const Text& fileNameIn, bool preserve) {
    Text fileName = fileNameIn;
    if (fileName.size() >= 2 && fileName.front() == u'"' && fileName.back() == u'"')
        fileName = fileName.substr(1, fileName.size() - 2);
    Text text;
    if (extensionOf(fileName) == u"kxq") {
        // Only an unreadable .kxq file is an error (201). Any other unreadable file runs as empty
        // text.
        if (!readProgramFile(fileName, text)) raiseError(201, kIconError, fileName);
    } else {
        readProgramFile(fileName, text);
    }
    // The file name is the program's in both forms (packaged runs keep the executable's).
    if (runMode != kRunPackaged) programFileName = fileName;
    run(text, programFileName, preserve);
}

Program Interp::prepareProgram(const Text& text) {
    PreparedText prepared = prepareLines(text, [this] { return pollStop(); });
    for (const auto& d : prepared.diagnostics) {
        if (d.message.empty())
            raiseError(d.number, d.icon, d.arg, d.word, d.line);
        else
            raiseErrorText(d.message, d.number, d.icon, Text(), d.word, d.line);
    }
    Program prog;
    auto lookup = [this](const Text& n) { return vocab->settings.find(n); };
    prog.statements.reserve(prepared.lines.size());
    for (size_t i = 0; i < prepared.lines.size(); ++i) {
        // A stopped preparation leaves nothing to run.
        if ((i & 255) == 0 && pollStop()) {
            prog.statements.clear();
            break;
        }
        prog.statements.push_back(analyseStatement(prepared.lines[i], lookup));
    }
    return prog;
}

void Interp::computeIfDepths(Program& p) {
    std::vector<Text> lines;
    lines.reserve(p.statements.size());
    for (const auto& st : p.statements) lines.push_back(st.text);
    IfDepths d = tavomi::computeIfDepths(lines);
    p.ifDepth = std::move(d.depth);
    p.inIfBlock = std::move(d.counted);
    p.ifEndReported.assign(p.statements.size(), 0);
    if (d.failed) {
        // failedHeaderLine is 1-based. Marking that header keeps runIfBlock from reporting the
        // same missing もし終わり again.
        p.ifEndReported[static_cast<size_t>(d.failedHeaderLine - 1)] = 1;
        raiseError(24, kIconInformation, Text(), Text(), d.failedHeaderLine);
    }
}

int Interp::addProgram(Program p) {
    programs.push_back(std::make_unique<Program>(std::move(p)));
    return static_cast<int>(programs.size()) - 1;
}

void Interp::run(const Text& program, const Text& fileName, bool preserve) {
    // The user's protection setting is read at every run and stays in force for all of it.
    if (beforeRun) beforeRun(*this);
    if (!preserve) {
        programFileName = fileName;
        if (!fileName.empty()) {
            Text path = replaceAll(fileName, u"\\", u"/");
            size_t slash = path.rfind(u'/');
            if (slash != Text::npos) {
                std::string folder = toUtf8(path.substr(0, slash + 1));
                if (chdir(folder.c_str()) != 0) {
                    // A folder that cannot be entered leaves the current one: the run goes on.
                }
            }
        }
        resetProgram();
        programs.clear();
        programs.push_back(std::make_unique<Program>());
    }
    // With preserve, the outer program's pc is put back after the nested run.
    const int savedPc = pc;
    currentProgramNumber = 0;
    Program prog = prepareProgram(program);
    {
        Text path = replaceAll(fileName, u"\\", u"/");
        size_t slash = path.rfind(u'/');
        // The slash position found in the converted path also fits fileName, since each backslash
        // became exactly one slash.
        prog.sourceFolder = slash == Text::npos ? Text() : fileName.substr(0, slash + 1);
    }
    // The old slot's file scope survives only with preserve. runProgramInPlace passes the main
    // program's file variables in this way.
    auto fileScope = std::move(programs[0]->fileScope);
    *programs[0] = std::move(prog);
    if (preserve) programs[0]->fileScope = std::move(fileScope);
    // Depths and procedures are computed before any line runs, so a block or a call on the first
    // line finds them.
    computeIfDepths(*programs[0]);
    registerProcedures(0);
    deliverEvents();
    pc = 0;
    runStatements(0);
    if (preserve) {
        // A stop raised inside the nested text does not carry over into the program that ran it.
        stopFlag = false;
        pc = savedPc;
    } else {
        error.file.clear();
    }
    startupSetting.clear();
}

void Interp::runProgramInPlace(const Text& text, const Text& fileName) {
    const Position at = position();
    // The running statement belongs to the main program: keep that record alive and whole.
    std::unique_ptr<Program> main = std::move(programs[0]);
    programs[0] = std::make_unique<Program>();
    programs[0]->fileScope = std::move(main->fileScope);
    auto saved = saveProcedures();
    run(text, fileName, true);
    // File variables changed by the text go back to the main program.
    main->fileScope = std::move(programs[0]->fileScope);
    programs[0] = std::move(main);
    // Procedures of the program that ran are removed again; the main program's stay.
    restoreProcedures(std::move(saved));
    restorePosition(at);
}

void Interp::includeProgram(const Text& text, const Text& name, const Text& folder) {
    const Position at = position();
    Program prog = prepareProgram(text);
    prog.sourceName = name;
    prog.sourceFolder = folder;
    const int number = addProgram(std::move(prog));
    // The included program is current while it runs, until restorePosition puts the caller's
    // program back.
    currentProgramNumber = number;
    computeIfDepths(*programs[static_cast<size_t>(number)]);
    registerProcedures(number);
    runStatements(number);
    restorePosition(at);
}

void Interp::runProgramText(const Text& text) {
    const Position at = position();
    const int number = addProgram(prepareProgram(text));
    computeIfDepths(*programs[static_cast<size_t>(number)]);
    runStatements(number);
    // The temporary program is dropped only while it is still last. Programs added during its run
    // (by 参照) keep their places.
    if (number == static_cast<int>(programs.size()) - 1) programs.pop_back();
    restorePosition(at);
}

} // namespace tavomi
