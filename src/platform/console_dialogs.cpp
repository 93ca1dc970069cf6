#include "platform/console_dialogs.h"
#include "platform/utf8.h"

#include <string_view>

namespace tavomi {

namespace {


// Lone surrogates cannot be encoded; they become U+FFFD so the output stays valid UTF-8.
std::string toUtf8(std::u16string_view text) {
    return utf16ToUtf8(text);
}

// Malformed input (stray continuation bytes, overlong forms, encoded surrogates, values past
// U+10FFFF, cut sequences) becomes U+FFFD, one per offending byte sequence.
std::u16string fromUtf8(std::string_view bytes) {
    return utf8ToUtf16(bytes);
}

// CR LF and a lone CR become the stream's newline.
std::u16string withNewlines(std::u16string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u'\r') {
            out += u'\n';
            if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

// Flushed at once so that lines on stdout and stderr appear in the order they were written.
void writeLine(std::FILE* stream, std::u16string_view text) {
    const std::string bytes = toUtf8(withNewlines(text)) + '\n';
    std::fwrite(bytes.data(), 1, bytes.size(), stream);
    std::fflush(stream);
}

// One line without its CR/LF; false at end of input with nothing read.
bool readLine(std::FILE* in, std::u16string& line) {
    std::string bytes;
    int c;
    bool any = false;
    while ((c = std::getc(in)) != EOF) {
        any = true;
        if (c == '\n') break;
        bytes += static_cast<char>(c);
    }
    if (!any) return false;
    if (!bytes.empty() && bytes.back() == '\r') bytes.pop_back();
    line = fromUtf8(bytes);
    return true;
}

// Full-width ASCII to ASCII, Latin letters to lower case, surrounding blanks removed, so
// "ＹＥＳ", " yes " and "６" are read like "yes" and "6".
std::u16string foldAnswer(std::u16string_view text) {
    std::u16string out;
    for (char16_t c : text) {
        if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFEE0);
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
        out += c;
    }
    auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == 0x3000; };
    size_t begin = 0, end = out.size();
    while (begin < end && blank(out[begin])) ++begin;
    while (end > begin && blank(out[end - 1])) --end;
    return out.substr(begin, end - begin);
}

struct AnswerWords {
    std::u16string_view label;    // shown in the choices line
    std::u16string_view words[2]; // also accepted, lower case
};

// Indexed by MsgAnswer.
constexpr AnswerWords kAnswerWords[] = {
    {u"", {}},
    {u"OK", {u"ok"}},
    {u"キャンセル", {u"cancel"}},
    {u"中止", {u"abort"}},
    {u"再試行", {u"retry"}},
    {u"無視", {u"ignore"}},
    {u"はい", {u"y", u"yes"}},
    {u"いいえ", {u"n", u"no"}},
};

// The answer a typed line names, or 0 when it names none.
int parseAnswer(std::u16string_view line) {
    const std::u16string folded = foldAnswer(line);
    if (folded.empty()) return 0;
    if (folded.size() <= 2 && folded.find_first_not_of(u"0123456789") == std::u16string::npos) {
        int number = 0;
        for (char16_t c : folded) number = number * 10 + (c - u'0');
        return number;
    }
    for (int answer = kAnswerOk; answer <= kAnswerNo; ++answer) {
        const AnswerWords& entry = kAnswerWords[answer];
        if (folded == entry.label) return answer;
        for (std::u16string_view word : entry.words) {
            if (!word.empty() && folded == word) return answer;
        }
    }
    return 0;
}

std::u16string choicesLine(int style) {
    std::u16string line;
    for (int answer : buttonAnswers(style)) {
        if (!line.empty()) line += u" / ";
        line += kAnswerWords[answer].label;
        line += u'(';
        line += static_cast<char16_t>(u'0' + answer);
        line += u')';
    }
    return line;
}

} // namespace

ConsoleDialogs::ConsoleDialogs(std::FILE* out, std::FILE* err, std::FILE* in)
    : out_(out), err_(err), in_(in) {}

int ConsoleDialogs::messageBox(const std::u16string& text, int style, const std::u16string&) {
    writeLine(out_, text);
    const std::span<const int> answers = buttonAnswers(style);
    if (answers.size() < 2) return kAnswerOk;

    const std::u16string choices = choicesLine(style);
    writeLine(out_, choices);
    std::u16string line;
    while (readLine(in_, line)) {
        const int answer = parseAnswer(line);
        for (int offered : answers) {
            if (answer == offered) return answer;
        }
        // Not one of this box's choices: show them again and read the next line.
        writeLine(out_, choices);
    }
    return cancelAnswer(style);
}

int ConsoleDialogs::errorReport(const std::u16string& text, int, const std::u16string&) {
    std::fflush(out_);
    writeLine(err_, text);
    return kAnswerOk;
}

bool ConsoleDialogs::inputBox(const std::u16string& prompt, const std::u16string&,
                              const std::u16string& defaultText, std::u16string& answer) {
    std::u16string shown = prompt;
    if (!defaultText.empty()) shown += u"［既定: " + defaultText + u"］";
    writeLine(out_, shown);
    std::u16string line;
    if (!readLine(in_, line)) return false;
    answer = line.empty() ? defaultText : line;
    return true;
}

int ConsoleDialogs::openFile(const std::u16string&, const std::u16string&, std::u16string&) {
    return -1;
}

// No file dialog on a console: saving without a file name is cancelled.
int ConsoleDialogs::saveFile(const std::u16string&, const std::u16string&, std::u16string&, int&) {
    return -1;
}

} // namespace tavomi
