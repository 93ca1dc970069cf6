// What the runtime shows and asks goes through this interface: a GUI, a console or a test
// presenter stands behind it.
#pragma once

#include <span>
#include <string>

namespace tavomi {

// Message-box styles: buttons in the low nibble, icon in 16/32/48/64.
enum MsgStyle : int {
    kButtonsOk = 0,
    kButtonsOkCancel = 1,
    kButtonsAbortRetryIgnore = 2,
    kButtonsYesNoCancel = 3,
    kButtonsYesNo = 4,
    kButtonsRetryCancel = 5,
    kIconError = 16,
    kIconQuestion = 32,
    kIconWarning = 48,
    kIconInformation = 64,
};

// Answers of a message box.
enum MsgAnswer : int {
    kAnswerOk = 1,
    kAnswerCancel = 2,
    kAnswerAbort = 3,
    kAnswerRetry = 4,
    kAnswerIgnore = 5,
    kAnswerYes = 6,
    kAnswerNo = 7,
};

// The answers a box of this style offers, in button order. Button sets outside 0..5 show OK
// only, so a bad style still gives a usable box.
inline std::span<const int> buttonAnswers(int style) {
    static constexpr int ok[] = {kAnswerOk};
    static constexpr int okCancel[] = {kAnswerOk, kAnswerCancel};
    static constexpr int abortRetryIgnore[] = {kAnswerAbort, kAnswerRetry, kAnswerIgnore};
    static constexpr int yesNoCancel[] = {kAnswerYes, kAnswerNo, kAnswerCancel};
    static constexpr int yesNo[] = {kAnswerYes, kAnswerNo};
    static constexpr int retryCancel[] = {kAnswerRetry, kAnswerCancel};
    switch (style & 15) {
    case kButtonsOkCancel:
        return okCancel;
    case kButtonsAbortRetryIgnore:
        return abortRetryIgnore;
    case kButtonsYesNoCancel:
        return yesNoCancel;
    case kButtonsYesNo:
        return yesNo;
    case kButtonsRetryCancel:
        return retryCancel;
    default:
        return ok;
    }
}

// The answer of a box closed without a choice (Escape, the close button, end of input):
// Cancel when the box has it, otherwise No, Abort or OK.
inline int cancelAnswer(int style) {
    for (int preferred : {kAnswerCancel, kAnswerNo, kAnswerAbort}) {
        for (int answer : buttonAnswers(style)) {
            if (answer == preferred) return answer;
        }
    }
    return kAnswerOk;
}

class Dialogs {
  public:
    virtual ~Dialogs() = default;
    // A message box; returns the answer (MsgAnswer).
    virtual int messageBox(const std::u16string& text, int style, const std::u16string& title) = 0;
    // An error report (message with its location line); returns the answer.
    virtual int errorReport(const std::u16string& text, int style, const std::u16string& title) = 0;
    // An input box; false when cancelled.
    virtual bool inputBox(const std::u16string& prompt, const std::u16string& title,
                          const std::u16string& defaultText, std::u16string& answer) = 0;
    // The open-file dialog; filter is "description|pattern|...". Returns 1 chosen, 0 cancelled,
    // -1 when no dialog can be shown here.
    virtual int openFile(const std::u16string& title, const std::u16string& filter,
                         std::u16string& path) = 0;
    // The save dialog with the overwrite prompt; `filterIndex` (0-based) says which filter the
    // user chose. Returns 1 chosen, 0 cancelled, -1 when no dialog can be shown here.
    virtual int saveFile(const std::u16string& title, const std::u16string& filter,
                         std::u16string& path, int& filterIndex) = 0;
};

} // namespace tavomi
