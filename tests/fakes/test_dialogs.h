// Test presenter: records every box and answers from a script, so tests can drive programs that
// ask questions and check what they showed.
#pragma once

#include "platform/dialogs.h"

#include <deque>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace tavomi {

class TestDialogs : public Dialogs {
  public:
    enum class Kind { Message, Error, Input, OpenFile, SaveFile };

    struct Box {
        Kind kind;
        std::u16string text; // message, error text, input prompt; the filter for OpenFile
        int style;           // message/error style; 0 for the others
        std::u16string title;
        std::u16string detail; // the default text of an input box; empty otherwise
    };

    // An int answers a message box or error report (MsgAnswer). A text answers an input box
    // (what was typed) or the open-file dialog (the chosen path); nullopt cancels either.
    using Answer = std::variant<int, std::optional<std::u16string>>;

    std::vector<Box> boxes;     // every box shown, in order
    std::deque<Answer> answers; // used front first, one per box

    // With the queue empty a box gets its first button, an input box and the open-file
    // dialog are cancelled. An answer of the wrong kind throws: the script and the program
    // disagree, and the test must fail.
    int messageBox(const std::u16string& text, int style, const std::u16string& title) override {
        boxes.push_back({Kind::Message, text, style, title, {}});
        return nextButton(style);
    }

    int errorReport(const std::u16string& text, int style, const std::u16string& title) override {
        boxes.push_back({Kind::Error, text, style, title, {}});
        return nextButton(style);
    }

    bool inputBox(const std::u16string& prompt, const std::u16string& title,
                  const std::u16string& defaultText, std::u16string& answer) override {
        boxes.push_back({Kind::Input, prompt, 0, title, defaultText});
        std::optional<std::u16string> text = nextText();
        if (!text) return false;
        answer = std::move(*text);
        return true;
    }

    int openFile(const std::u16string& title, const std::u16string& filter,
                 std::u16string& path) override {
        boxes.push_back({Kind::OpenFile, filter, 0, title, {}});
        std::optional<std::u16string> chosen = nextText();
        if (!chosen) return 0;
        path = std::move(*chosen);
        return 1;
    }

    // Answered like openFile; the chosen filter is `saveFilterIndex`.
    int saveFile(const std::u16string& title, const std::u16string& filter, std::u16string& path,
                 int& filterIndex) override {
        boxes.push_back({Kind::SaveFile, filter, 0, title, {}});
        std::optional<std::u16string> chosen = nextText();
        if (!chosen) return 0;
        path = std::move(*chosen);
        filterIndex = saveFilterIndex;
        return 1;
    }
    int saveFilterIndex = 0;

  private:
    int nextButton(int style) {
        if (answers.empty()) return buttonAnswers(style).front();
        const int* answer = std::get_if<int>(&answers.front());
        if (answer == nullptr) throw std::logic_error("TestDialogs: a text answer for a box");
        const int result = *answer;
        answers.pop_front();
        return result;
    }

    std::optional<std::u16string> nextText() {
        if (answers.empty()) return std::nullopt;
        auto* text = std::get_if<std::optional<std::u16string>>(&answers.front());
        if (text == nullptr) throw std::logic_error("TestDialogs: a button answer for a text box");
        std::optional<std::u16string> result = std::move(*text);
        answers.pop_front();
        return result;
    }
};

} // namespace tavomi
