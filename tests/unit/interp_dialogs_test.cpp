// Programs run against the scripted presenter: what they show, what they ask, and what the
// answers do.
#include "core/interp.h"
#include "fakes/test_dialogs.h"
#include "library/families.h"
#include "platform/posix_clock.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace tavomi {
namespace {

struct Session {
    TestDialogs dialogs;
    PosixClock clock;
    SleepingPump pump;
    Interp interp{Platform{&dialogs, &pump, &clock}, buildVocabulary()};
    void program(const std::u16string& text) { interp.run(text, u"", false); }
};

std::string readBytes(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST(SaveDialog, TheChosenFilterPicksTheEncoding) {
    const std::string path = std::string(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") +
                             "/save_dialog_test.txt";
    std::remove(path.c_str());
    Session r;
    r.dialogs.answers.push_back(std::optional<std::u16string>(fromUtf8(path)));
    r.dialogs.saveFilterIndex = 1; // EUC形式
    r.program(u"「あ」を保存");
    ASSERT_EQ(r.dialogs.boxes.size(), 1u);
    EXPECT_EQ(r.dialogs.boxes[0].kind, TestDialogs::Kind::SaveFile);
    EXPECT_EQ(readBytes(path), "\xA4\xA2");
    std::remove(path.c_str());
}

TEST(SaveDialog, CancellingSavesNothingAndReportsNothing) {
    Session r;
    r.dialogs.answers.push_back(std::optional<std::u16string>());
    r.program(u"「あ」を保存\n「後」を表示");
    ASSERT_EQ(r.dialogs.boxes.size(), 2u);
    EXPECT_EQ(r.dialogs.boxes[0].kind, TestDialogs::Kind::SaveFile);
    EXPECT_EQ(r.dialogs.boxes[1].kind, TestDialogs::Kind::Message);
    EXPECT_EQ(r.dialogs.boxes[1].text, u"後");
}

TEST(ErrorBoxes, CancelStopsTheProgramAfterTheStatement) {
    Session r;
    r.dialogs.answers.push_back(kAnswerCancel);
    r.program(u"謎謎\n「走らない」を表示");
    ASSERT_EQ(r.dialogs.boxes.size(), 1u);
    EXPECT_EQ(r.dialogs.boxes[0].kind, TestDialogs::Kind::Error);
    // Mode 0 offers OK and Cancel; the caption is the program title.
    EXPECT_EQ(r.dialogs.boxes[0].style, kIconInformation | kButtonsOkCancel);
    EXPECT_EQ(r.dialogs.boxes[0].title, u"Pelinko");
    EXPECT_TRUE(r.interp.stopFlag);
}

TEST(ErrorBoxes, TheErrorProcedureShowsItsOwnErrorsWithoutCancel) {
    Session r;
    r.program(u"エラーは、処理\n謎謎\n手順は　処理\n　謎の二\n終わり");
    ASSERT_EQ(r.dialogs.boxes.size(), 1u);
    EXPECT_EQ(r.dialogs.boxes[0].style, kIconInformation | kButtonsOk);
    EXPECT_NE(r.dialogs.boxes[0].text.find(u"謎の二"), std::u16string::npos);
}

TEST(ErrorBoxes, EachUnclosedIfBlockIsReportedOnce) {
    // Every nested block runs to the end of the program; each is reported once, at its header
    // (the innermost already by the depth pass), not once per way of reaching the end.
    for (int n : {1, 5, 12, 40}) {
        SCOPED_TRACE(n);
        Session r;
        std::u16string text;
        for (int i = 0; i < n; ++i) text += u"もし1＝1なら\n";
        r.program(text + u"「中」を表示");
        ASSERT_EQ(r.dialogs.boxes.size(), static_cast<size_t>(n) + (n == 1 ? 1 : 0));
        for (int i = 0; i < n; ++i) {
            // The innermost first, then the blocks around it.
            const auto& box = r.dialogs.boxes[static_cast<size_t>(i)];
            EXPECT_EQ(box.kind, TestDialogs::Kind::Error);
            EXPECT_NE(box.text.find(u"［" + formatNumber(n - i) + u"行目 エラー番号24］"),
                      std::u16string::npos)
                << toUtf8(box.text);
        }
    }
}

TEST(Questions, StyleWordsTitleAndAnswer) {
    Session r;
    r.dialogs.answers.push_back(kAnswerNo);
    r.program(u"タイトルは、「題」\nA＝質問(「よい？」,警告＋はいといいえ)\nAを表示");
    ASSERT_EQ(r.dialogs.boxes.size(), 2u);
    EXPECT_EQ(r.dialogs.boxes[0].style, 52);
    EXPECT_EQ(r.dialogs.boxes[0].title, u"題");
    EXPECT_EQ(r.dialogs.boxes[1].text, u"7");
}

TEST(Questions, InputBoxTitleIsEvaluatedOnce) {
    Session r;
    r.dialogs.answers.push_back(std::optional<std::u16string>(u"答"));
    r.program(u"N＝0\n手順は　題名\n　N＝N＋1\n　「題」で抜ける\n終わり\n"
              u"A＝入力（「名前は？」,「既定」,題名（））\n「［A］,［N］」を表示");
    ASSERT_EQ(r.dialogs.boxes.size(), 2u);
    EXPECT_EQ(r.dialogs.boxes[0].kind, TestDialogs::Kind::Input);
    EXPECT_EQ(r.dialogs.boxes[0].detail, u"既定");
    EXPECT_EQ(r.dialogs.boxes[1].text, u"答,1");
}

TEST(Protection, RefusesOrAsksAsTheUserChose) {
    struct Case {
        int protectedCategory; // -1: none
        bool ask;
        int category;
        int answer; // the Yes/No answer when asked
        bool passes;
    };
    const Case cases[] = {
        {-1, false, 1, 0, true},         {1, false, 1, 0, false},         {1, false, 0, 0, true},
        {2, false, 3, 0, false}, // external code is refused with other programs
        {-1, true, 1, kAnswerYes, true}, {-1, true, 1, kAnswerNo, false},
    };
    for (const Case& c : cases) {
        Session r;
        if (c.protectedCategory >= 0) r.interp.protectionFlags[c.protectedCategory] = true;
        r.interp.protectionFlags[4] = c.ask;
        if (c.ask) r.dialogs.answers.push_back(c.answer);
        EXPECT_EQ(r.interp.checkProtection(c.category), c.passes) << c.category;
        bool reported =
            !r.dialogs.boxes.empty() && r.dialogs.boxes.back().kind == TestDialogs::Kind::Error;
        EXPECT_EQ(reported, !c.passes);
        if (!c.passes) {
            EXPECT_EQ(r.interp.error.number, 99);
        }
    }
}

// A window layer that knows windows by even ids and answers the property 状態 with the
// interpreter's topic object and current window, so a procedure body can show them.
struct FakeObjects : ObjectHooks {
    bool isWindow(Interp&, ObjectId id) override { return id % 2 == 0; }
    bool readProperty(Interp& in, const Text& name, const Text&, Text& value) override {
        if (name != u"状態") return false;
        value = formatNumber(static_cast<double>(in.topicObject)) + u"," +
                formatNumber(static_cast<double>(in.currentWindow));
        return true;
    }
};

TEST(EventProcedures, TheEventObjectIsTheTopicForTheCallOnly) {
    Session r;
    FakeObjects objects;
    r.interp.objects = &objects;
    r.program(u"手順は　ボタン１をクリック\n　「［状態］」を表示\n　内側\n終わり\n"
              u"手順は　内側\n　「［状態］」を表示\n終わり");
    r.interp.currentWindow = 10;
    r.interp.topicObject = 5;
    EXPECT_TRUE(r.interp.runEventProcedure(u"ボタン１をクリック", 7)); // a control
    EXPECT_TRUE(r.interp.runEventProcedure(u"ボタン１をクリック", 8)); // a window
    EXPECT_FALSE(r.interp.runEventProcedure(u"ボタン２をクリック", 7));
    ASSERT_EQ(r.dialogs.boxes.size(), 4u);
    EXPECT_EQ(r.dialogs.boxes[0].text, u"7,10");
    EXPECT_EQ(r.dialogs.boxes[1].text, u"0,10"); // a plain call has no topic object
    EXPECT_EQ(r.dialogs.boxes[2].text, u"8,8");
    EXPECT_EQ(r.interp.topicObject, 5u);
    EXPECT_EQ(r.interp.currentWindow, 10u);
    r.interp.stopFlag = true;
    EXPECT_TRUE(r.interp.runEventProcedure(u"ボタン１をクリック", 7));
    EXPECT_EQ(r.dialogs.boxes.size(), 4u); // nothing runs while stopping
}

} // namespace
} // namespace tavomi
