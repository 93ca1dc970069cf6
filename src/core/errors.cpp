// Error reporting by number, with the location of the failing statement and the program's
// chosen error mode.
#include "core/interp.h"

#include <ctime>

namespace tavomi {

namespace {

// Returns the part after the last backslash or slash. A path with neither comes back whole, and a
// path ending in a separator gives an empty text.
Text fileNamePart(const Text& path) {
    size_t p = path.find_last_of(u"\\/");
    return p == Text::npos ? path : path.substr(p + 1);
}

// Local wall-clock time, year first, used to stamp reports logged in mode 4.
Text nowText() {
    std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y/%m/%d %H:%M:%S", &tm);
    return fromUtf8(buf);
}

} // namespace

// The message text is looked up in resource table 106, keyed by the error number written as text.
Text Interp::errorMessage(int number) {
    return resources.textByName(106, formatNumber(number));
}

// The number is stored before reporting, so the location suffix and any error procedure can read
// it.
void Interp::raiseError(int number, int icon, const Text& arg, const Text& word, int line) {
    error.number = number;
    reportError(errorMessage(number), icon, arg, word, line);
}

void Interp::raiseErrorText(const Text& message, int number, int icon, const Text& arg,
                            const Text& word, int line) {
    error.number = number;
    reportError(message, icon, arg, word, line);
}

// Returns the answer from a dialog or host question when one is asked, and 0 otherwise. A line of
// -1 locates the error at the current statement (pc + 1) in the current program's source. Any
// other line is reported against the program file's name alone.
int Interp::reportError(const Text& message, int icon, const Text& arg, const Text& word,
                        int line) {
    // The host branch below sets runStatus to 3 while it waits for an answer, so a report raised
    // during that wait is dropped.
    if (runStatus == 3) return 0;
    Text msg = replaceAll(message, u"\\n", kCrLf);
    msg = replaceAll(msg, u"%1", arg);
    msg = replaceAll(msg, u"%d", u"");
    error.message = msg;
    if (runMode != kRunPackaged) {
        Text location;
        if (line == -1) {
            error.line = pc + 1;
            error.file = currentProgram().sourceName;
            location = error.file + u" " + formatNumber(error.line);
        } else {
            error.line = line;
            error.file = fileNamePart(programFileName);
            location = formatNumber(line);
        }
        msg += kCrLf + u"［" + location + u"行目 エラー番号" + formatNumber(error.number) + u"］";
    }
    // A pending stop ends the report quietly, but only while runStatus is 0.
    if (pollStop() && runStatus == 0) return 0;
    error.word = word.empty() ? arg : word;
    switch (error.mode) {
    case 1: {
        // While the error procedure runs, the mode is 3, so an error raised inside it is shown in
        // a dialog instead of calling the procedure again.
        error.mode = 3;
        int handled = findProcedure(error.procedure)
                          ? callProcedure(error.procedure, Text(), false, nullptr)
                          : 0;
        error.mode = 1;
        if (handled) return 0;
        // An error procedure that does not exist cannot take the report: show it instead.
        [[fallthrough]];
    }
    case 3:
    case 0: {
        // Only mode 0 offers Cancel. Cancelling sets stopFlag, which ends the statement loop.
        int style = icon | (error.mode == 0 ? kButtonsOkCancel : kButtonsOk);
        if (runMode == kRunHostDebug && hostAdvancedErrors && host) {
            runStatus = 3;
            host->report(msg, u"エラー");
            Text answer = host->question(u"エラー");
            runStatus = 0;
            // A host answer of "True" counts as empty text before it is read as a number.
            int a = static_cast<int>(numericValue(answer == u"True" ? Text() : answer));
            if (a == kAnswerCancel) stopFlag = true;
            return a;
        }
        int answer =
            platform.dialogs ? platform.dialogs->errorReport(msg, style, title) : kAnswerOk;
        if (answer == kAnswerCancel) stopFlag = true;
        return answer;
    }
    case 2:
        return 0;
    case 4:
        if (runMode == kRunHostDebug && host)
            host->report(u"** エラー:" + nowText() + kCrLf + msg, u"報告");
        return 0;
    }
    return 0;
}

} // namespace tavomi
