/*
 * Exercises the console fallback for dialog boxes and the scripted dialog double. A Console
 * fixture connects a ConsoleDialogs to an in-memory or temporary input stream and two temporary
 * output files, then reads back what was printed and what input was left unread. The console tests
 * cover answer parsing for each button set, the choices prompt, input boxes with defaults, UTF-8
 * encoding in both directions and the unavailable file dialog. The TestDialogs tests check that
 * queued answers are consumed in call order, that every box is recorded, what happens once the
 * queue runs out, and that a mismatched answer kind throws.
 */
#include "fakes/test_dialogs.h"
#include "platform/console_dialogs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

namespace tavomi {
namespace {

using FilePtr = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Flushes pending writes and rewinds before reading, so the whole file is returned each time. The
// position is left at the end.
std::string contents(std::FILE* f) {
    std::fflush(f);
    std::rewind(f);
    std::string text;
    for (int c; (c = std::getc(f)) != EOF;) text += static_cast<char>(c);
    return text;
}

// A console presenter reading `input` and writing to two temporary files.
struct Console {
    // Declared before in, because members are built in declaration order: input must already hold
    // the moved text when fmemopen takes its buffer, and it must outlive the stream.
    std::string input;
    FilePtr in{nullptr, std::fclose};
    FilePtr out{std::tmpfile(), std::fclose};
    FilePtr err{std::tmpfile(), std::fclose};
    // Declared last, so all three streams exist when it is constructed and it is destroyed before
    // they close.
    ConsoleDialogs dialogs;

    explicit Console(std::string text)
        : input(std::move(text)),
          // fmemopen rejects a zero size; an empty input is an at-once end of input.
          in(input.empty() ? std::tmpfile() : fmemopen(input.data(), input.size(), "r"),
             std::fclose),
          dialogs(out.get(), err.get(), in.get()) {}

    std::string out_text() { return contents(out.get()); }
    std::string err_text() { return contents(err.get()); }
    // Reads from the current position on, showing how much input the dialogs did not consume.
    std::string unread() {
        std::string rest;
        for (int c; (c = std::getc(in.get())) != EOF;) rest += static_cast<char>(c);
        return rest;
    }
};

struct QuestionCase {
    int style;
    const char* input;
    int expected;
};

class QuestionTest : public ::testing::TestWithParam<QuestionCase> {};

// Each case gets a fresh console, so no input is left over from an earlier case.
TEST_P(QuestionTest, ReadsTheAnswer) {
    const QuestionCase& c = GetParam();
    Console console(c.input);
    EXPECT_EQ(console.dialogs.messageBox(u"質問", c.style, u"題"), c.expected);
}

// Numeric answers follow the codes shown in the choice lines: OK 1, Cancel 2, Abort 3, Retry 4,
// Ignore 5, Yes 6, No 7. So "７" selects No. In the last case neither "x" nor "8" is valid, and at
// end of input Yes/No falls back to No.
INSTANTIATE_TEST_SUITE_P(
    Answers, QuestionTest,
    ::testing::Values(
        // By number, ASCII and full width, with blanks and CR LF around it.
        QuestionCase{kButtonsYesNo, "6\n", kAnswerYes},
        QuestionCase{kButtonsYesNo, "７\n", kAnswerNo},
        QuestionCase{kButtonsOkCancel, " 2 \r\n", kAnswerCancel},
        // By word: Japanese labels, English words in any case, full-width letters.
        QuestionCase{kButtonsYesNo, "はい\n", kAnswerYes},
        QuestionCase{kButtonsYesNoCancel, "いいえ\n", kAnswerNo},
        QuestionCase{kButtonsYesNoCancel, "キャンセル\n", kAnswerCancel},
        QuestionCase{kButtonsAbortRetryIgnore, "再試行\n", kAnswerRetry},
        QuestionCase{kButtonsAbortRetryIgnore, "Ignore\n", kAnswerIgnore},
        QuestionCase{kButtonsRetryCancel, "retry\n", kAnswerRetry},
        QuestionCase{kButtonsOkCancel, "OK\n", kAnswerOk},
        QuestionCase{kButtonsOkCancel, "Cancel\n", kAnswerCancel},
        QuestionCase{kButtonsYesNo, "Y\n", kAnswerYes},
        QuestionCase{kButtonsYesNo, "ｙｅｓ\n", kAnswerYes},
        QuestionCase{kButtonsYesNo, "n\n", kAnswerNo},
        QuestionCase{kButtonsYesNo | kIconQuestion, "NO\n", kAnswerNo},
        // A last line without its newline still counts.
        QuestionCase{kButtonsYesNo, "y", kAnswerYes},
        // Answers the box does not offer, blank lines and nonsense read the next line.
        QuestionCase{kButtonsYesNo, "2\ncancel\n\nmaybe\n6\n", kAnswerYes},
        QuestionCase{kButtonsRetryCancel, "abort\n1\n99999999999\n4\n", kAnswerRetry},
        // End of input: Cancel when offered, else No, Abort, OK.
        QuestionCase{kButtonsOkCancel, "", kAnswerCancel},
        QuestionCase{kButtonsAbortRetryIgnore, "", kAnswerAbort},
        QuestionCase{kButtonsYesNoCancel, "", kAnswerCancel},
        QuestionCase{kButtonsYesNo, "", kAnswerNo},
        QuestionCase{kButtonsRetryCancel, "", kAnswerCancel},
        QuestionCase{kButtonsYesNo, "x\n8\n", kAnswerNo}));

// The input "x" is invalid, so the choices are printed a second time; then input ends. An icon
// flag leaves the choice line unchanged.
TEST(ConsoleDialogs, QuestionPrintsTextThenChoices) {
    const struct {
        int style;
        const char* choices;
    } cases[] = {
        {kButtonsOkCancel, "OK(1) / キャンセル(2)"},
        {kButtonsAbortRetryIgnore, "中止(3) / 再試行(4) / 無視(5)"},
        {kButtonsYesNoCancel, "はい(6) / いいえ(7) / キャンセル(2)"},
        {kButtonsYesNo | kIconWarning, "はい(6) / いいえ(7)"},
        {kButtonsRetryCancel, "再試行(4) / キャンセル(2)"},
    };
    for (const auto& c : cases) {
        Console console("x\n");
        console.dialogs.messageBox(u"続けますか", c.style, u"");
        const std::string choices = std::string(c.choices) + "\n";
        // The invalid answer shows the choices again before the end of input.
        EXPECT_EQ(console.out_text(), "続けますか\n" + choices + choices) << c.choices;
    }
}

// An OK-only box prints no choices and reads nothing, including with the raw style value 15. CR
// LF, a lone CR and LF each become one newline, and a final newline is added, so "d\r" ends as
// "d\n\n".
TEST(ConsoleDialogs, MessageBoxWritesTextWithNewlinesAndReadsNothing) {
    for (int style : {int{kButtonsOk}, int{kIconInformation}, 15}) {
        Console console("6\n");
        EXPECT_EQ(console.dialogs.messageBox(u"a\r\nb\rc\nd\r", style, u"題"), kAnswerOk);
        EXPECT_EQ(console.out_text(), "a\nb\nc\nd\n\n");
        EXPECT_EQ(console.err_text(), "");
        EXPECT_EQ(console.unread(), "6\n");
    }
}

// The error text goes to standard error only. OK is returned without reading input, even though
// OK/Cancel was requested.
TEST(ConsoleDialogs, ErrorReportGoesToStandardError) {
    Console console("");
    EXPECT_EQ(
        console.dialogs.errorReport(u"エラー\r\n場所: 3行目", kIconError | kButtonsOkCancel, u"題"),
        kAnswerOk);
    EXPECT_EQ(console.err_text(), "エラー\n場所: 3行目\n");
    EXPECT_EQ(console.out_text(), "");
}

// The default is shown in ［既定: …］, and an empty line takes it. At end of input, false is returned
// and the answer keeps its earlier value. A four-byte emoji becomes a surrogate pair and a stray
// 0xFF becomes U+FFFD.
TEST(ConsoleDialogs, InputBox) {
    const struct {
        const char* input;
        std::u16string defaultText;
        bool accepted;
        std::u16string answer;
        const char* shown;
    } cases[] = {
        {"花子\r\n", u"", true, u"花子", "名前は？\n"},
        {"花子\n", u"太郎", true, u"花子", "名前は？［既定: 太郎］\n"},
        {"\n", u"太郎", true, u"太郎", "名前は？［既定: 太郎］\n"},
        {"\n", u"", true, u"", "名前は？\n"},
        {"", u"太郎", false, u"前の値", "名前は？［既定: 太郎］\n"},
        {"\xF0\x9F\x98\x80\xFF", u"", true, u"\U0001F600\uFFFD", "名前は？\n"},
    };
    for (const auto& c : cases) {
        Console console(c.input);
        std::u16string answer = u"前の値";
        EXPECT_EQ(console.dialogs.inputBox(u"名前は？", u"題", c.defaultText, answer), c.accepted)
            << c.input;
        EXPECT_EQ(answer, c.answer) << c.input;
        EXPECT_EQ(console.out_text(), c.shown) << c.input;
    }
}

// -1 is returned without reading input or changing the path.
TEST(ConsoleDialogs, OpenFileIsUnavailable) {
    Console console("a.txt\n");
    std::u16string path = u"keep";
    EXPECT_EQ(console.dialogs.openFile(u"開く", u"テキスト|*.txt|", path), -1);
    EXPECT_EQ(path, u"keep");
    EXPECT_EQ(console.unread(), "a.txt\n");
}

TEST(ConsoleDialogs, WritesUtf8) {
    const struct {
        std::u16string text;
        const char* bytes;
    } cases[] = {
        {u"A\u00E9\u3042", "A\xC3\xA9\xE3\x81\x82"},
        {u"\U0001F600", "\xF0\x9F\x98\x80"},
        // Lone surrogates, leading and trailing, become U+FFFD.
        {std::u16string(1, char16_t(0xDC00)) + u"x" + char16_t(0xD83D),
         "\xEF\xBF\xBDx\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        Console console("");
        console.dialogs.messageBox(c.text, kButtonsOk, u"");
        EXPECT_EQ(console.out_text(), std::string(c.bytes) + "\n");
    }
}

// The overlong pair yields one U+FFFD per byte; each of the other sequences yields a single
// U+FFFD.
TEST(ConsoleDialogs, ReadsMalformedUtf8AsReplacement) {
    const struct {
        const char* bytes;
        std::u16string text;
    } cases[] = {
        {"\xC0\xAF", u"\uFFFD\uFFFD"},   // overlong
        {"\xED\xA0\x80", u"\uFFFD"},     // an encoded surrogate
        {"\xE3\x81", u"\uFFFD"},         // cut at the end
        {"\xE3\x81x", u"\uFFFDx"},       // cut before an ASCII character
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // past U+10FFFF
    };
    for (const auto& c : cases) {
        Console console(std::string(c.bytes) + "\n");
        std::u16string answer;
        ASSERT_TRUE(console.dialogs.inputBox(u"", u"", u"", answer));
        EXPECT_EQ(answer, c.text) << c.bytes;
    }
}

// The script holds a button code for a message box, a string for an input or file box, and nullopt
// for a cancelled input. A scripted path makes openFile return 1.
TEST(TestDialogs, RecordsBoxesAndAnswersFromTheScript) {
    TestDialogs dialogs;
    dialogs.answers = {kAnswerNo, std::u16string(u"花子"), std::nullopt,
                       std::u16string(u"/tmp/a.txt")};
    std::u16string text = u"old";
    std::u16string path;

    EXPECT_EQ(dialogs.messageBox(u"続けますか", kButtonsYesNo | kIconQuestion, u"題"), kAnswerNo);
    EXPECT_TRUE(dialogs.inputBox(u"名前", u"入力", u"太郎", text));
    EXPECT_EQ(text, u"花子");
    EXPECT_FALSE(dialogs.inputBox(u"年齢", u"", u"", text));
    EXPECT_EQ(text, u"花子");
    EXPECT_EQ(dialogs.openFile(u"開く", u"全て|*.*|", path), 1);
    EXPECT_EQ(path, u"/tmp/a.txt");
    EXPECT_TRUE(dialogs.answers.empty());

    // With the script used up: the first button, cancelled input, cancelled file dialog.
    EXPECT_EQ(dialogs.errorReport(u"エラー", kButtonsAbortRetryIgnore, u""), kAnswerAbort);
    EXPECT_EQ(dialogs.messageBox(u"了解", kButtonsOk, u""), kAnswerOk);
    EXPECT_FALSE(dialogs.inputBox(u"?", u"", u"", text));
    EXPECT_EQ(dialogs.openFile(u"", u"", path), 0);
    EXPECT_EQ(path, u"/tmp/a.txt");

    using Kind = TestDialogs::Kind;
    // All eight calls are recorded in order, including those made after the script ran out. detail
    // holds the input box default; for a file box, text holds the filter.
    ASSERT_EQ(dialogs.boxes.size(), 8u);
    EXPECT_EQ(dialogs.boxes[0].kind, Kind::Message);
    EXPECT_EQ(dialogs.boxes[0].text, u"続けますか");
    EXPECT_EQ(dialogs.boxes[0].style, kButtonsYesNo | kIconQuestion);
    EXPECT_EQ(dialogs.boxes[0].title, u"題");
    EXPECT_EQ(dialogs.boxes[1].kind, Kind::Input);
    EXPECT_EQ(dialogs.boxes[1].detail, u"太郎");
    EXPECT_EQ(dialogs.boxes[3].kind, Kind::OpenFile);
    EXPECT_EQ(dialogs.boxes[3].text, u"全て|*.*|");
    EXPECT_EQ(dialogs.boxes[4].kind, Kind::Error);
}

// A scripted answer of the wrong kind for the box raises logic_error rather than being converted.
TEST(TestDialogs, AnswerOfTheWrongKindThrows) {
    TestDialogs dialogs;
    std::u16string text;
    dialogs.answers = {kAnswerYes};
    EXPECT_THROW(dialogs.inputBox(u"", u"", u"", text), std::logic_error);
    dialogs.answers = {std::u16string(u"x")};
    EXPECT_THROW(dialogs.messageBox(u"", kButtonsYesNo, u""), std::logic_error);
}

} // namespace
} // namespace tavomi
