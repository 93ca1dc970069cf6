// Everyday verbs and functions: showing and asking, assigning, calculating, adding and
// subtracting, running text as statements, and the small functions that go with them.
#include "core/interp.h"
#include "library/families.h"
#include "library/programs.h"
#include "platform/process_info.h"

namespace tavomi {

namespace {

constexpr int kStyleWords = 201;

// An empty style is 0. Otherwise the text is evaluated with the kStyleWords names and truncated to
// int, so 3.9 gives 3.
int styleValue(Interp& in, const Text& raw) {
    if (raw.empty()) return 0;
    return static_cast<int>(numericValue(in.evaluateWithNames(raw, kStyleWords)));
}

void cmdShow(Interp& in, Statement& st) {
    // Pieces by particle: a[0] is the title, a[1] the style, and a[2] the thing shown when the
    // statement has no object.
    const auto& a = splitCached(st, {u"として", u"で", u"と"});
    Text thing = st.object.empty() ? a[2] : st.object;
    if (thing.empty()) {
        in.raiseError(1, kIconInformation, st.text);
        return;
    }
    // When the object layer takes the statement over (showWindow returns true), no message box
    // follows.
    if (in.objects && in.objects->showWindow(in, trimBlanks(thing), a[1], a[0], st.target)) return;
    // Notification balloons arrive with the tray icon; a balloon meanwhile shows its text as
    // a message.
    Text text = in.evaluate(thing);
    // Evaluating the text can request a stop; then no box is shown.
    if (in.pollStop()) return;
    Text title = a[0].empty() ? Text() : in.evaluate(a[0]);
    in.messageBox(text, styleValue(in, a[1]), title);
}

void cmdPut(Interp& in, Statement& st) {
    const Text& target = st.target;
    // A name that is a setting cannot be assigned and raises error 12.
    if (in.vocab->settings.find(target)) {
        in.raiseError(12, kIconInformation, target);
        return;
    }
    in.setVariable(target, in.evaluate(st.object));
}

void cmdCalculate(Interp& in, Statement& st) {
    Text expr;
    // If the object names a variable, that variable's value is the expression; otherwise the
    // object text itself is.
    if (!in.getVariableRef(st.object, expr)) expr = st.object;
    in.setResult(formatNumber(in.evaluateArithmetic(expr)));
}

// Adds delta×amount to the variable; a value that is no number makes the step fail.
void addTo(Interp& in, const Text& target, const Text& amountText, double sign) {
    // No amount means 1, and an empty or unset variable counts as 0. Adding 3 to an unset variable
    // gives 3; subtracting 2 from "5" gives 5 + (-1 × 2) = 3. A value that is no number leaves the
    // variable unchanged.
    double amount = amountText.empty() ? 1.0 : in.evaluateNumber(amountText);
    Text value;
    in.getVariableRef(target, value);
    double result = sign * amount;
    if (!value.empty()) {
        if (!isNumeric(value)) return;
        result = parseNumber(value) + sign * amount;
    }
    in.setVariable(target, formatNumber(result));
}

void cmdAdd(Interp& in, Statement& st) {
    addTo(in, st.target, st.object, 1.0);
}

void cmdSubtract(Interp& in, Statement& st) {
    // The variable is the piece before から; the object is the amount.
    addTo(in, splitCached(st, {u"から"})[0], st.object, -1.0);
}

void cmdSwap(Interp& in, Statement& st) {
    Text first = splitCached(st, {u"と"})[0];
    Text second = st.object;
    // Both values are read before either is set, so the second assignment does not see the first
    // one's new value.
    Text firstValue = in.evaluate(first);
    Text secondValue = in.evaluate(second);
    in.setVariable(first, secondValue);
    in.setVariable(second, firstValue);
}

void cmdEnd(Interp& in, Statement& st) {
    // With no object, this program stops; otherwise another program is ended.
    if (st.object.empty()) {
        in.requestStop();
        return;
    }
    endOtherProgram(in, st);
}

void cmdOrder(Interp& in, Statement& st) {
    // The target is folded to half width and lower-case Latin, so "ＫＥＸ" and "Kex" both match
    // "kex".
    Text target = foldLatinCase(toHalfWidth(st.target));
    if (target == u"kex" || target == u"pelinko") {
        in.runCommandText(in.evaluate(st.object));
    } else if (target == u"mci") {
        in.raiseError(404, kIconWarning);
    } else {
        in.raiseError(40, kIconInformation, u"命令対象");
    }
}

void cmdJapanese(Interp& in, Statement& st) {
    Text text = in.evaluate(st.object);
    in.runProgramText(text);
}

void cmdReport(Interp& in, Statement& st) {
    std::vector<Text> values;
    for (const Text& piece : splitList(st.object)) values.push_back(in.evaluate(piece));
    if (in.host) in.host->report(joinText(values, u"\t"), u"報告");
}

void cmdPause(Interp& in, Statement& st) {
    // Only "プログラム" acts, and only with a host: an empty report, then a pause. Any other object
    // does nothing.
    if (st.object == u"プログラム") {
        if (in.host) {
            in.host->report(Text(), u"報告");
            in.host->pause();
        }
        return;
    }
    // Pausing media playback comes with the media commands; a conditional pause needs a host.
}

Text fnResult(Interp& in, const Text&) {
    // A result made of the single marker character is shown as "オブジェクト" instead of the raw marker.
    return in.result() == Text(1, kMarker) ? Text(u"オブジェクト") : in.result();
}

Text fnQuestion(Interp& in, const Text& args) {
    std::vector<Text> p = splitList(args);
    p.resize(3);
    // A blank title falls back to the program's title; messageBox's answer is returned as a
    // number.
    Text title = trimBlanks(p[2]).empty() ? in.title : in.evaluate(p[2]);
    Text text = in.evaluate(p[0]);
    int style = styleValue(in, trimBlanks(p[1]));
    return formatNumber(in.messageBox(text, style, title));
}

Text fnInput(Interp& in, const Text& args) {
    std::vector<Text> p = splitList(args);
    p.resize(3);
    Text prompt = in.evaluate(p[0]);
    Text def = in.evaluate(p[1]);
    Text title = in.evaluate(p[2]); // once: evaluating a title twice would run its calls twice
    if (title.empty()) title = in.title;
    Text answer;
    // Without a dialog service, or when the input is cancelled, the result is empty text.
    if (!in.platform.dialogs || !in.platform.dialogs->inputBox(prompt, title, def, answer))
        return Text();
    return answer;
}

Text fnNewline(Interp&, const Text&) {
    return kCrLf;
}
Text fnTab(Interp&, const Text&) {
    return u"\t";
}
Text fnTitle(Interp& in, const Text&) {
    return in.title;
}
Text fnStartup(Interp& in, const Text&) {
    return in.startupSetting;
}
Text fnErrorMessage(Interp& in, const Text&) {
    return in.error.message;
}
Text fnErrorNumber(Interp& in, const Text&) {
    return formatNumber(in.error.number);
}
Text fnErrorFile(Interp& in, const Text&) {
    return in.error.file;
}
Text fnErrorLine(Interp& in, const Text&) {
    return formatNumber(in.error.line);
}

Text fnUptime(Interp& in, const Text&) {
    if (!in.platform.clock) return u"0";
    // Milliseconds become seconds, so 1500 ms gives 1.5.
    double ms = static_cast<double>(static_cast<long long>(in.platform.clock->uptimeMs()));
    return formatNumber(ms / 1000.0);
}

Text fnRunForm(Interp& in, const Text&) {
    switch (in.runMode) {
    case kRunHostNoDebug:
        return u"KEXA";
    case kRunHostDebug:
        return u"エディタ";
    case kRunPackaged:
        return u"実行ファイル";
    default:
        return u"KEXファイル";
    }
}

Text fnRunning(Interp& in, const Text&) {
    // "1" when the host has declared it running or another instance is found; "0" otherwise.
    return in.hostDeclaredRunning || anotherInstanceRunning() ? u"1" : u"0";
}

void setTitle(Interp& in, Statement& st) {
    in.title = in.evaluate(st.object);
}

void setStartup(Interp& in, Statement& st) {
    // The startup setting is stored only when a host is present; otherwise the statement does
    // nothing.
    if (in.host) in.startupSetting = in.evaluate(st.object);
}

constexpr CommandBinding kCommands[] = {
    {u"表示", cmdShow, u"として で と", 0},
    {u"入", cmdPut, nullptr, 0},
    {u"計算", cmdCalculate, nullptr, 0},
    {u"足", cmdAdd, nullptr, 0},
    {u"引", cmdSubtract, u"から", 0},
    {u"交換", cmdSwap, u"と", 0},
    {u"終了", cmdEnd, nullptr, 0},
    {u"命令", cmdOrder, nullptr, 0},
    {u"日本語処理", cmdJapanese, nullptr, 0},
    {u"報告", cmdReport, nullptr, 0},
    {u"一時停止", cmdPause, u"で", 0},
};

constexpr FunctionBinding kFunctions[] = {
    {u"応答", fnResult, nullptr, 0},
    {u"質問", fnQuestion, nullptr, 2},
    {u"入力", fnInput, nullptr, 1},
    {u"改行", fnNewline, nullptr, 0},
    {u"タブ", fnTab, nullptr, 0},
    {u"タイトル", fnTitle, nullptr, 0},
    {u"コマンドライン", fnStartup, nullptr, 0},
    {u"エラーメッセージ", fnErrorMessage, nullptr, 0},
    {u"エラー番号", fnErrorNumber, nullptr, 0},
    {u"エラーファイル", fnErrorFile, nullptr, 0},
    {u"エラー行", fnErrorLine, nullptr, 0},
    {u"起動時間", fnUptime, nullptr, 0},
    {u"実行形式", fnRunForm, nullptr, 0},
    {u"起動中", fnRunning, nullptr, 0},
};

constexpr SettingBinding kSettings[] = {
    {u"タイトル", setTitle},
    {u"起動時設定", setStartup},
};

} // namespace

void bindEverydayFamily(VocabularyBuilder& b) {
    b.bind(kCommands);
    b.bind(kFunctions);
    b.bind(kSettings);
}

} // namespace tavomi
