// The engine's own verbs: waiting for events, running and including program files, and the
// settings of error mode and local variables.
#include "core/interp.h"
#include "core/source.h"
#include "library/channel.h"
#include "library/families.h"

namespace tavomi {

namespace {

// Each pass hands out events and channel messages, then checks for a stop, sleeping 20 ms between
// passes. Without a pump, only one pass is made.
void cmdWaitForEvents(Interp& in, Statement&) {
    while (true) {
        in.deliverEvents();
        pollChannel(in);
        if (in.pollStop()) break;
        if (in.platform.pump)
            in.platform.pump->sleepMs(20);
        else
            break; // nothing could ever deliver an event or a stop
    }
}

void cmdWait(Interp& in, Statement& st) {
    if (st.object.empty()) {
        in.raiseError(36, kIconWarning);
        return;
    }
    // An empty object raises error 36 instead of waiting.
    in.waitSeconds(in.evaluateNumber(st.object));
}

void cmdBreather(Interp& in, Statement&) {
    in.deliverEvents();
    pollChannel(in);
}

void cmdRunFile(Interp& in, Statement& st) {
    Text file = in.evaluate(st.object);
    if (file.empty()) {
        in.raiseError(40, kIconWarning, u"ファイル名");
        return;
    }
    // A name with no extension gets ".kex", so "game" becomes "game.kex".
    if (extensionOf(file).empty()) file += u".kex";
    Text text;
    if (!in.readProgramFile(file, text)) {
        in.raiseError(201, kIconWarning, file);
        return;
    }
    in.runProgramInPlace(text, file);
}

void cmdInclude(Interp& in, Statement& st) {
    Text file = in.evaluate(st.object);
    Text path = replaceAll(file, u"\\", u"/");
    size_t slash = path.rfind(u'/');
    Text name = slash == Text::npos ? file : file.substr(slash + 1);
    Text folder = slash == Text::npos ? Text() : file.substr(0, slash + 1);
    // A program already loaded with the same name and folder is not read again, so a repeated
    // include does nothing.
    for (const auto& p : in.programs)
        if (p->sourceName == name && p->sourceFolder == folder) return;
    Text text;
    if (!in.readProgramFile(file, text)) {
        in.raiseError(201, kIconError, file);
        return;
    }
    in.includeProgram(text, name, folder);
}

void setErrorMode(Interp& in, Statement& st) {
    const Text& v = st.object;
    if (v == u"表示")
        in.error.mode = 0;
    else if (v == u"無視")
        in.error.mode = 2;
    else if (v == u"続ける")
        in.error.mode = 3;
    else if (v == u"報告")
        in.error.mode = 4;
    else {
        // Any other word is kept in error.procedure, with mode 1.
        in.error.mode = 1;
        in.error.procedure = v;
    }
}

void setLocalVariables(Interp& in, Statement& st) {
    in.declareVariables(st.object);
}

constexpr CommandBinding kCommands[] = {
    {u"待機", cmdWaitForEvents, nullptr, 0}, {u"待", cmdWait, nullptr, 0},
    {u"休憩", cmdBreather, nullptr, 0},      {u"実行", cmdRunFile, nullptr, 0},
    {u"参照", cmdInclude, nullptr, 0},
};

constexpr SettingBinding kSettings[] = {
    {u"エラー", setErrorMode},
    {u"ここだけの変数", setLocalVariables},
};

} // namespace

void bindEngineFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kSettings);
}

} // namespace tavomi
