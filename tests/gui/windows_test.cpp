// Windows as the user handles them while the program waits: closing, resizing and maximising;
// objects deleted from their own events; timers.
#include "gui/harness.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>

namespace tavomi::gui {
namespace {

// Table cases print as their id in test output.
template <class Case>
requires requires(const Case& c) {
    // The constraint limits this overload to types with an id member, so it applies to the case
    // structs below; gtest finds PrintTo by argument-dependent lookup because it sits in the
    // cases' namespace.
    c.id;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.id;
}

// Builds the tag エラー番号 followed by the number in decimal (104 gives エラー番号104) and reports whether
// any message contains it anywhere; an empty list gives false.
bool hasErrorNumber(const std::vector<std::u16string>& errors, int number) {
    const std::u16string tag = u"エラー番号" + fromUtf8(std::to_string(number));
    for (const auto& e : errors)
        if (e.find(tag) != std::u16string::npos) return true;
    return false;
}

// Runs `f` on a window of the session; a window that is missing fails the test.
void withWindow(GuiSession& s, const std::function<void(ui::KEXWindow&)>& f,
                std::u16string_view name = u"ウィンドウ２") {
    // An ASSERT here returns only from this helper: f is skipped but the calling test goes on, so
    // callers check afterwards whatever f was meant to set, as the screen test does with its
    // pointer.
    ui::KEXWindow* w = s.window(name);
    ASSERT_NE(w, nullptr) << "no window " << toUtf8(name);
    f(*w);
}

// The harness screen is expected at 1024x768 and 96 dots per inch; the maximise test below relies
// on that size.
TEST(Screen, IsTheFixedTestScreen) {
    GuiSession s;
    ASSERT_TRUE(s.run(u"ウィンドウ2を作る"));
    QScreen* screen = nullptr;
    withWindow(s, [&](ui::KEXWindow& w) { screen = w.screen(); });
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->geometry(), QRect(0, 0, 1024, 768));
    EXPECT_EQ(screen->logicalDotsPerInch(), 96);
}

// ---- Closing

constexpr std::u16string_view kCloseProgram = uR"(ウィンドウ2を作る
ボタン1を作る
拒否＝【拒否】
回数＝0
待機
手順は　ウィンドウ２を閉じる
　回数＝回数＋1
　もし、拒否＝1なら、閉じない
終わり
手順は　ウィンドウ２のボタン１をクリック
　記録＝「ended by the button」
　終了
終わり
)";

TEST(Close, ByTheUserEndsTheWait) {
    GuiSession s;
    s.onWait([&] { withWindow(s, [](ui::KEXWindow& w) { w.close(); }); });
    // 拒否 becomes 0, so the close procedure only counts the call and lets the window close; 回数 of 1
    // shows it ran exactly once.
    ASSERT_TRUE(s.run(replaceAll(kCloseProgram, u"【拒否】", u"0")));
    EXPECT_EQ(s.var(u"回数"), u"1");
    // Closing the window is expected to end the wait and to remove the window from the session, so
    // looking it up afterwards gives null.
    EXPECT_TRUE(s.interp.stopFlag);
    EXPECT_EQ(s.window(u"ウィンドウ２"), nullptr) << "the closed window is still registered";
}

TEST(Close, RefusedByTheCloseProcedureKeepsTheWindowAndTheWait) {
    GuiSession s;
    // A QPointer turns null if the widget is deleted, so the later ASSERT_TRUE(window) shows the
    // refused window still exists.
    QPointer<QWidget> window;
    // Both start true so the expectations below fail unless the callbacks really ran and stored
    // false.
    bool closed = true;
    bool stopped = true;
    s.onWait([&] {
        withWindow(s, [&](ui::KEXWindow& w) {
            window = &w;
            closed = w.close();
        });
    });
    // The second callback expects the wait to be still running after the refused close, then ends
    // the program through the button procedure's 終了.
    s.onWait([&] {
        stopped = s.interp.stopFlag;
        click(s.widget(u"ウィンドウ２のボタン１"));
    });
    // 拒否 is 1 here, so the close procedure runs once and answers 閉じない, which makes close() return
    // false.
    ASSERT_TRUE(s.run(replaceAll(kCloseProgram, u"【拒否】", u"1")));
    EXPECT_FALSE(closed);
    EXPECT_FALSE(stopped) << "the refused close ended the wait";
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(s.var(u"回数"), u"1");
    EXPECT_EQ(s.var(u"記録"), u"ended by the button");
}

TEST(Close, ClosedFromItsOwnButtonLeavesTheOtherWindowsRunning) {
    GuiSession s;
    QPointer<QWidget> second;
    s.onWait([&] {
        second = s.window(u"ウィンドウ２");
        click(s.widget(u"ウィンドウ２のボタン１"));
    });
    s.onWait([&] { click(s.widget(u"ウィンドウ３のボタン１")); });
    // Window 2 closes itself from its own button's procedure; the program must keep waiting so
    // that window 3's button can still append to 記録 and end it.
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ボタン1を作る
ウィンドウ3を作る
ボタン1を作る
待機
手順は　ウィンドウ２のボタン１をクリック
　ウィンドウ２を閉じる
　記録＝「closed,」
終わり
手順は　ウィンドウ３のボタン１をクリック
　記録＝記録＆「third」
　終了
終わり
)"));
    EXPECT_EQ(s.var(u"記録"), u"closed,third");
    // Window 2 may be deleted (null QPointer) or only hidden; either passes.
    EXPECT_TRUE(!second || !second->isVisible());
}

// ---- Resizing: anchors keep their margins; maximising runs both procedures

TEST(Anchor, KeepsLeftAndRightMarginsWhenTheWindowGrows) {
    GuiSession s;
    s.onWait([&] { withWindow(s, [](ui::KEXWindow& w) { w.resize(600, 450); }); });
    // The anchors are set while the window has its earlier size: margins of 10 on the left and
    // right, top and height left empty, so only x and width follow the window. Setting them moves
    // the button from x 30 to x 10 at once; 前 reading 10,40,380,26 means the client was 400 wide
    // then (10 + 380 + 10).
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ボタン1を作る
ボタン１の位置と大きさは、「30,40,80,26」
ボタン１の相対位置は、「10,,10,」
前＝ボタン１の位置と大きさ
待機
手順は　ウィンドウ２の大きさが変わる
　後＝ボタン１の位置と大きさ
　相対＝ボタン１の相対位置
　終了
終わり
)"));
    QWidget* client = s.client(u"ウィンドウ２");
    ASSERT_NE(client, nullptr);
    const int clientWidth = client->width();
    // The client is expected to take exactly the width the window was resized to.
    ASSERT_EQ(clientWidth, 600);
    // Applied at once (the window is shown): the left and right margins, top and height kept.
    EXPECT_EQ(s.var(u"前"), u"10,40,380,26");
    // After the resize the width is 600 - 10 - 10 = 580, giving 10,40,580,26.
    EXPECT_EQ(s.var(u"後"), u"10,40," + fromUtf8(std::to_string(clientWidth - 20)) + u",26");
    EXPECT_EQ(s.var(u"相対"), u"10,,10,");
    QWidget* button = s.widget(u"ウィンドウ２のボタン１");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->geometry(), QRect(10, 40, clientWidth - 20, 26));
}

TEST(Anchor, RightAndBottomMarginsFollowTheCorner) {
    GuiSession s;
    s.onWait([&] { withWindow(s, [](ui::KEXWindow& w) { w.resize(500, 420); }); });
    // Only the right margin 5 and bottom margin 7 are anchored, so the size stays 80x26 and the
    // button follows the corner: x = 500 - 80 - 5 = 415, y = 420 - 26 - 7 = 387, giving
    // 415,387,80,26.
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ボタン1を作る
ボタン１の位置と大きさは、「30,40,80,26」
ボタン１の相対位置は、「,,5,7」
待機
手順は　ウィンドウ２の大きさが変わる
　後＝ボタン１の位置と大きさ
　終了
終わり
)"));
    ASSERT_NE(s.client(u"ウィンドウ２"), nullptr);
    const QSize client = s.client(u"ウィンドウ２")->size();
    ASSERT_EQ(client, QSize(500, 420));
    EXPECT_EQ(s.var(u"後"), fromUtf8(std::to_string(client.width() - 80 - 5) + "," +
                                     std::to_string(client.height() - 26 - 7) + ",80,26"));
}

TEST(Maximise, RunsMaximisedThenResizedWithTheScreenSize) {
    GuiSession s;
    s.onWait([&] { withWindow(s, [](ui::KEXWindow& w) { w.showMaximized(); }); });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
記録＝「」
待機
手順は　ウィンドウ２が最大化
　記録＝記録＆「max,」
終わり
手順は　ウィンドウ２の大きさが変わる
　記録＝記録＆「size,」
　大きさ＝ウィンドウ２の大きさ
　終了
終わり
)"));
    // Maximising runs the 最大化 procedure first and the size-change procedure after it, and the size
    // read there equals the 1024x768 test screen.
    EXPECT_EQ(s.var(u"記録"), u"max,size,");
    EXPECT_EQ(s.var(u"大きさ"), u"1024,768");
}

TEST(FixedWindow, TheProgramResizesItTheUserCannot) {
    GuiSession s;
    QSize before, after;
    s.onWait([&] {
        withWindow(
            s,
            [&](ui::KEXWindow& w) {
                before = w.size();
                // A resize from outside the program, as a user would make, is expected to leave
                // the size unchanged.
                w.resize(640, 480);
                after = w.size();
            },
            u"固定ウィンドウ２");
        // The program has no procedure that ends it, so the callback stops the wait itself.
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(固定ウィンドウ2を作る
固定ウィンドウ２の大きさは、「500,350」
大きさ＝固定ウィンドウ２の大きさ
待機
)"));
    // The program's own size setting takes effect and reads back unchanged.
    EXPECT_EQ(s.var(u"大きさ"), u"500,350");
    EXPECT_NE(before, QSize(400, 300)) << "the program's size was not applied";
    EXPECT_EQ(after, before) << "the user resized a fixed window";
}

struct StateCase {
    const char* id;
    std::function<void(QWidget*)> change;
    bool minimisedProcedure; // whether the program defines が最小化
    std::u16string_view log;
};

// Minimising runs only 最小化 when the program defines it and falls back to the size-change procedure
// when it does not; a move alone runs neither, leaving 記録 empty.
const StateCase kStateCases[] = {
    {"Resize", [](QWidget* w) { w->resize(500, 350); }, true, u"size,"},
    {"MinimiseRunsOnlyMinimised", [](QWidget* w) { w->showMinimized(); }, true, u"min,"},
    {"MinimiseWithoutItsProcedureRunsResized", [](QWidget* w) { w->showMinimized(); }, false,
     u"size,"},
    {"MoveRunsNothing", [](QWidget* w) { w->move(40, 50); }, true, u""},
};

class WindowState : public testing::TestWithParam<StateCase> {};

TEST_P(WindowState, RunsTheProceduresOfTheChange) {
    const StateCase& c = GetParam();
    std::u16string program = uR"(ウィンドウ2を作る
記録＝「」
待機
手順は　ウィンドウ２が最大化
　記録＝記録＆「max,」
終わり
手順は　ウィンドウ２の大きさが変わる
　記録＝記録＆「size,」
終わり
)";
    // The minimise procedure is appended only for the cases that want it, after the base program's
    // last procedure.
    if (c.minimisedProcedure)
        program += u"手順は　ウィンドウ２が最小化\n　記録＝記録＆「min,」\n終わり\n";
    GuiSession s;
    s.onWait([&] { withWindow(s, [&](ui::KEXWindow& w) { c.change(&w); }); });
    // None of these procedures ends the program, so a second wait callback stops it after the
    // change.
    s.onWait([&] { s.stop(); });
    ASSERT_TRUE(s.run(program));
    EXPECT_EQ(s.var(u"記録"), c.log);
}

// Each case's id becomes its test name, so ids must be unique and made only of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Changes, WindowState, testing::ValuesIn(kStateCases),
                         [](const testing::TestParamInfo<StateCase>& p) { return p.param.id; });

// ---- A modal window holds its statement while events run

TEST(Modal, HoldsTheStatementUntilItCloses) {
    GuiSession s;
    bool heldWhileOpen = false;
    s.onWait([&] {
        // Read while the modal window is open: only "before," means the statement after the modal
        // display has not run yet.
        heldWhileOpen = s.var(u"記録") == u"before,";
        click(s.widget(u"ウィンドウ３のボタン１"));
    });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ウィンドウ3を使う
ボタン1を作る
記録＝「before,」
ウィンドウ３をモーダルで表示
記録＝記録＆「after」
手順は　ウィンドウ３のボタン１をクリック
　記録＝記録＆「click,」
　ウィンドウ３を閉じる
終わり
)"));
    EXPECT_TRUE(heldWhileOpen);
    // The click procedure runs during the modal display and closing window 3 releases the held
    // statement, so "after" comes last.
    EXPECT_EQ(s.var(u"記録"), u"before,click,after");
    EXPECT_FALSE(s.interp.stopFlag) << "closing one of three windows ended the program";
}

// ---- Files dropped on a window: one at a time first, the rest as a list

struct WindowDropCase {
    const char* id;
    std::u16string_view procedures;
    std::u16string_view log;
};

// The drop handler puts each path in それ before the call, but entering the procedure empties
// それ again.
const WindowDropCase kWindowDropCases[] = {
    {"EachFileToTheProcedureWithoutAWindow", uR"(手順は　ドラッグ＆ドロップされた
　記録＝記録＆それ＆「;」
終わり
手順は　ウィンドウ２にドラッグ＆ドロップ
　記録＝記録＆「list:」＆ドロップされたファイル
終わり
)",
     u"/tmp/a;/tmp/b;"},
    {"EachFileToTheWindowsProcedure", uR"(手順は　ウィンドウ２にドラッグ＆ドロップされた
　記録＝記録＆それ＆「;」
終わり
)",
     u"/tmp/a;/tmp/b;"},
    {"TheListWhenNoFileProcedureExists", uR"(手順は　ウィンドウ２にドラッグ＆ドロップ
　記録＝記録＆「list:」＆ドロップされたファイル
終わり
)",
     u"list:/tmp/a,/tmp/b"},
};

class WindowDrop : public testing::TestWithParam<WindowDropCase> {};

TEST_P(WindowDrop, ReachesTheProceduresTheProgramHas) {
    const WindowDropCase& c = GetParam();
    GuiSession s;
    bool accepted = false;
    s.onWait([&] {
        // Files are dropped on the client area of window 2, which the program enables with
        // ドラッグ＆ドロップは、1; dropFiles reports whether the drop was accepted.
        accepted = dropFiles(s.client(u"ウィンドウ２"),
                             {QStringLiteral("/tmp/a"), QStringLiteral("/tmp/b")});
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ウィンドウ２のドラッグ＆ドロップは、1
記録＝「」
待機
)" + std::u16string(c.procedures)));
    EXPECT_TRUE(accepted);
    // In the first case the per-file procedure without a window name takes both files and the list
    // procedure never runs; the comma-joined list reaches a procedure only when no per-file
    // procedure exists.
    EXPECT_EQ(s.var(u"記録"), c.log);
}

INSTANTIATE_TEST_SUITE_P(Procedures, WindowDrop, testing::ValuesIn(kWindowDropCases),
                         [](const testing::TestParamInfo<WindowDropCase>& p) {
                             return p.param.id;
                         });

// ---- Objects deleted inside their own events

struct DeleteCase {
    const char* id;
    std::u16string_view program; // waits; ボタン２ then reports on the deleted object
    // Performs the user action that makes the object's own procedure delete it.
    std::function<void(GuiSession&)> trigger;
};

// Each program deletes an object from inside one of its own event procedures; a click on
// ボタン２ afterwards uses the deleted object and ends the program.
const DeleteCase kDeleteCases[] = {
    {"ButtonInItsClick", uR"(ウィンドウ2を作る
ボタン1を作る
ボタン2を作る
待機
手順は　ウィンドウ２のボタン１をクリック
　ボタン１を消す
　記録＝「deleted」
終わり
手順は　ウィンドウ２のボタン２をクリック
　ボタン１の内容は、「x」
　終了
終わり
)",
     [](GuiSession& s) { click(s.widget(u"ウィンドウ２のボタン１")); }},
    {"ButtonInItsMouseDown", uR"(ウィンドウ2を作る
ボタン1を作る
ボタン2を作る
待機
手順は　ウィンドウ２のボタン１でマウスのボタンを下げる
　ボタン１を消す
　記録＝「deleted」
終わり
手順は　ウィンドウ２のボタン１をクリック
　記録＝「clicked after deletion」
終わり
手順は　ウィンドウ２のボタン２をクリック
　ボタン１の内容は、「x」
　終了
終わり
)",
     [](GuiSession& s) { click(s.widget(u"ウィンドウ２のボタン１")); }},
    {"TextBoxInItsChange", uR"(ウィンドウ2を作る
テキスト1を作る
ボタン2を作る
待機
手順は　ウィンドウ２のテキスト１が変化
　テキスト１を消す
　記録＝「deleted」
終わり
手順は　ウィンドウ２のボタン２をクリック
　テキスト１の内容は、「x」
　終了
終わり
)",
     [](GuiSession& s) { type(s.widget(u"ウィンドウ２のテキスト１"), "abc"); }},
    {"TextBoxInItsKeyDown", uR"(ウィンドウ2を作る
テキスト1を作る
ボタン2を作る
待機
手順は　ウィンドウ２のテキスト１でキーボードを押す
　テキスト１を消す
　記録＝「deleted」
終わり
手順は　ウィンドウ２のテキスト１に入力
　記録＝「typed after deletion」
終わり
手順は　ウィンドウ２のボタン２をクリック
　テキスト１の内容は、「x」
　終了
終わり
)",
     [](GuiSession& s) { type(s.widget(u"ウィンドウ２のテキスト１"), "a"); }},
};

class DeletedInItsEvent : public testing::TestWithParam<DeleteCase> {};

TEST_P(DeletedInItsEvent, IsGoneSafelyAndLaterUseReportsIt) {
    const DeleteCase& c = GetParam();
    GuiSession s;
    bool goneAtOnce = false;
    s.onWait([&] {
        c.trigger(s);
        // Checked right after the trigger: the deleting procedure has already finished and set 記録.
        goneAtOnce = s.var(u"記録") == u"deleted";
    });
    s.onWait([&] { click(s.widget(u"ウィンドウ２のボタン２")); });
    ASSERT_TRUE(s.run(c.program));
    EXPECT_TRUE(goneAtOnce);
    // 記録 still exactly "deleted" shows that the click or typing procedure written for after the
    // deletion never ran.
    EXPECT_EQ(s.var(u"記録"), u"deleted");
    const auto errors = s.errors();
    // Exactly one error is expected, numbered 104, from button 2's procedure setting the content
    // of the deleted object.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_TRUE(hasErrorNumber(errors, 104)) << toUtf8(errors[0]);
}

INSTANTIATE_TEST_SUITE_P(Kinds, DeletedInItsEvent, testing::ValuesIn(kDeleteCases),
                         [](const testing::TestParamInfo<DeleteCase>& p) { return p.param.id; });

// ---- Timers

TEST(Timer, TicksRunItsProcedureUntilItEnds) {
    GuiSession s;
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
タイマー1を作る
回数＝0
タイマー１の間隔は、20
待機
手順は　ウィンドウ２のタイマー１が時間になった
　回数＝回数＋1
　もし、回数＝3なら、終了
終わり
)"));
    EXPECT_EQ(s.var(u"回数"), u"3");
    // Three 20 ms intervals take about 60 ms; the lower bound of 40 ms leaves room for timer
    // slack.
    EXPECT_GE(clock.elapsed(), 40) << "three ticks of 20 ms came too fast";
}

TEST(Timer, ADisabledTimerDoesNotTick) {
    GuiSession s;
    // The program never ends itself, so the harness stops it after 150 ms, time for many 10 ms
    // ticks had the timer been enabled.
    s.stopAfter(150);
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
タイマー1を作る
回数＝0
タイマー１の有効は、0
タイマー１の間隔は、10
待機
手順は　ウィンドウ２のタイマー１が時間になった
　回数＝回数＋1
終わり
)"));
    EXPECT_EQ(s.var(u"回数"), u"0");
}

TEST(Timer, ATickWhileItsProcedureRunsIsLost) {
    GuiSession s;
    // Each tick's procedure waits 60 ms while the timer fires every 10 ms; 深さ counts procedures in
    // progress and 最大 its peak, so 1 means no tick started a second run while one was waiting.
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
タイマー1を作る
回数＝0
深さ＝0
最大＝0
タイマー１の間隔は、10
待機
手順は　ウィンドウ２のタイマー１が時間になった
　深さ＝深さ＋1
　もし、深さ＞最大なら、最大＝深さ
　0.06を待つ
　深さ＝深さ－1
　回数＝回数＋1
　もし、回数＝2なら、終了
終わり
)"));
    EXPECT_EQ(s.var(u"最大"), u"1");
    EXPECT_EQ(s.var(u"回数"), u"2");
}

TEST(Timer, ATimerDeletedByItsOwnTickStops) {
    GuiSession s;
    s.stopAfter(150);
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
タイマー1を作る
回数＝0
タイマー１の間隔は、10
待機
手順は　ウィンドウ２のタイマー１が時間になった
　回数＝回数＋1
　タイマー１を消す
終わり
)"));
    // Only the first tick runs: the timer deleted by its own procedure ticks no more within the
    // 150 ms, and the deletion reports no error.
    EXPECT_EQ(s.var(u"回数"), u"1");
    EXPECT_TRUE(s.errors().empty());
}

// ---- After a window's event the window stays current when the main window was

TEST(CurrentWindow, StaysTheEventsWindowWhenTheMainWindowWasCurrent) {
    GuiSession s;
    s.onWait([&] { click(s.client(u"ウィンドウ２")); });
    // The program makes window 0 current and waits 0.3 s, during which the click on window 2 runs
    // that window's procedure; テキスト１ afterwards resolves in window 2, giving "two".
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
テキスト1を作る
テキスト１の内容は、「two」
ウィンドウ０を使う
0.3を待つ
結果＝テキスト１の内容
手順は　ウィンドウ２をクリック
　記録＝「clicked」
終わり
)"));
    EXPECT_EQ(s.var(u"記録"), u"clicked");
    EXPECT_EQ(s.var(u"結果"), u"two");
}

// ---- 削除 of an object: a text box loses the selection the user made

TEST(DeleteObject, ATextBoxLosesItsSelection) {
    GuiSession s;
    s.onWait([&] {
        auto* box = qobject_cast<QLineEdit*>(s.widget(u"ウィンドウ２のテキスト１"));
        ASSERT_NE(box, nullptr);
        // Selects 3 characters from position 1, "bcd"; 削除 removes them, leaving "aef".
        box->setSelection(1, 3);
        click(s.widget(u"ウィンドウ２のボタン１"));
    });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
テキスト1を作る
テキスト１の内容は、「abcdef」
ボタン1を作る
待機
手順は　ウィンドウ２のボタン１をクリック
　テキスト1を削除
　結果＝テキスト１の内容
　ボタン1を削除
　終了
終わり
)"));
    EXPECT_EQ(s.var(u"結果"), u"aef");
    // 削除 on the button is expected to report error 106.
    EXPECT_TRUE(hasErrorNumber(s.errors(), 106));
}

} // namespace
} // namespace tavomi::gui
