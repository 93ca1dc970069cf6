// The user's input reaching a program while it waits: clicks, mouse buttons and positions,
// keys and typed characters, changes of content and file drops.
#include "gui/harness.h"

#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTest>

#include <optional>

namespace tavomi::gui {
namespace {

// Table cases print as their id in test output.
template <class Case>
requires requires(const Case& c) {
    c.id;
}
// gtest finds this overload by argument-dependent lookup, since each case type lives in this
// namespace. The constraint keeps it to types with an id member, so a table row prints as its id
// instead of its raw bytes.
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.id;
}

// Names each instantiated case after its id, so ids must be unique within a table and valid as
// test names; every table here uses plain ASCII identifiers.
template <class Case> std::string caseId(const testing::TestParamInfo<Case>& p) {
    return p.param.id;
}

// ---- Clicks: the procedure a click finds, by the names the program may give it

struct ClickCase {
    const char* id;
    std::u16string_view program; // creates the objects, waits, and defines the procedures
    std::u16string_view clicked; // the object the user clicks
    // The value 記録 holds once the run is over. Each procedure sets it and then ends the program
    // with 終了, so one click is enough for run to return.
    std::u16string_view expected;
};

// Each case has one click choose among the procedures that could name the object. In
// NameBeforeKindWord, both ウィンドウ２のボタン and ウィンドウ２のボタン１ exist, and the one naming the object wins.
// Objects made as ボタン2 answer to ボタン２ and report that full-width form as このオブジェクト名.
const ClickCase kClickCases[] = {
    {"WindowAndObjectName", uR"(ウィンドウ2を作る
ボタン1を作る
待機
手順は　ウィンドウ２のボタン１をクリック
　記録＝「named」
　終了
終わり
)",
     u"ウィンドウ２のボタン１", u"named"},
    {"NameBeforeKindWord", uR"(ウィンドウ2を作る
ボタン1を作る
待機
手順は　ウィンドウ２のボタンをクリック
　記録＝「kind」
　終了
終わり
手順は　ウィンドウ２のボタン１をクリック
　記録＝「named」
　終了
終わり
)",
     u"ウィンドウ２のボタン１", u"named"},
    {"KindWordAnswersForEveryButton", uR"(ウィンドウ2を作る
ボタン1を作る
ボタン2を作る
待機
手順は　ウィンドウ２のボタンをクリック
　記録＝このオブジェクト名
　終了
終わり
)",
     u"ウィンドウ２のボタン２", u"ボタン２"},
    {"WindowKindWord", uR"(ウィンドウ2を作る
ボタン1を作る
待機
手順は　ウィンドウのボタン１をクリック
　記録＝「type」
　終了
終わり
)",
     u"ウィンドウ２のボタン１", u"type"},
    {"MainWindowFoldedName", uR"(ウィンドウ０を表示
ボタン1を作る
待機
手順は　ボタン1をクリック
　記録＝「main」
　終了
終わり
)",
     u"ボタン１", u"main"},
    {"Alias", uR"(ウィンドウ2を作る
ボタン1を「送信」として作る
待機
手順は　ウィンドウ２の送信をクリック
　記録＝「alias」
　終了
終わり
)",
     u"ウィンドウ２の送信", u"alias"},
};

class Click : public testing::TestWithParam<ClickCase> {};

TEST_P(Click, RunsTheProcedureThatNamesTheObject) {
    const ClickCase& c = GetParam();
    GuiSession s;
    // Runs inside the program's first 待機, after its objects exist, so the reference can resolve.
    // The lambda captures c and s by reference, and both outlive run.
    s.onWait([&] { click(s.widget(c.clicked)); });
    // True only when 終了 in the procedure ended the run before the watchdog and no queued step was
    // left unrun.
    ASSERT_TRUE(s.run(c.program));
    EXPECT_EQ(s.var(u"記録"), c.expected);
    // Choosing the wrong procedure or failing to resolve a name would show up here as an error
    // box.
    EXPECT_TRUE(s.errors().empty());
}

INSTANTIATE_TEST_SUITE_P(Names, Click, testing::ValuesIn(kClickCases), caseId<ClickCase>);

// ---- Mouse buttons: which kinds click on which button

struct ButtonCase {
    const char* id;
    std::u16string_view creation; // 「…を作る」
    std::u16string_view name;
    Qt::MouseButton button;
    QPoint at; // null: the centre
    // Whether the click procedure should run for this button. The up procedure is expected to run
    // for every case.
    bool clicks;
};

// Check and option buttons answer on their indicator (at their left edge), not on blank space.
const ButtonCase kButtonCases[] = {
    {"OptionRight", u"オプション1", u"オプション１", Qt::RightButton, {8, 15}, false},
    {"OptionLeft", u"オプション1", u"オプション１", Qt::LeftButton, {8, 15}, true},
    {"ButtonRight", u"ボタン1", u"ボタン１", Qt::RightButton, {}, false},
    {"CheckLeft", u"チェック1", u"チェック１", Qt::LeftButton, {8, 15}, true},
    {"TextRight", u"テキスト1", u"テキスト１", Qt::RightButton, {}, false},
    {"TextLeft", u"テキスト1", u"テキスト１", Qt::LeftButton, {}, true},
    {"PictureLeft", u"ピクチャー1", u"ピクチャー１", Qt::LeftButton, {}, true},
    {"LabelMiddle", u"ラベル1", u"ラベル１", Qt::MiddleButton, {}, false},
};

class MouseButtons : public testing::TestWithParam<ButtonCase> {};

TEST_P(MouseButtons, OnlyTheClickingButtonClicks) {
    const ButtonCase& c = GetParam();
    // A copy is needed because a string_view cannot be joined with operator+.
    const std::u16string name(c.name);
    // Sizes the control to 80,30 so that the point {8, 15} lies on a check or option button's
    // indicator. 記録 starts empty, and both procedures only append to it.
    const std::u16string program = u"ウィンドウ2を作る\n" + std::u16string(c.creation) +
                                   u"を作る\n" + name + u"の大きさは、「80,30」\n" + uR"(記録＝「」
待機
手順は　ウィンドウ２の)" + name + uR"(をクリック
　記録＝記録＆「click,」
終わり
手順は　ウィンドウ２の)" + name + uR"(でマウスのボタンを上げる
　記録＝記録＆「up」＆押したボタン＆「,」
終わり
)";
    GuiSession s;
    s.onWait([&] { click(s.widget(u"ウィンドウ２の" + name), c.button, c.at); });
    // The procedures here do not call 終了, so a second wait stops the run; without it the program
    // would wait until the watchdog failed the test.
    s.onWait([&] { s.stop(); });
    ASSERT_TRUE(s.run(program));
    // Maps the Qt button to the 押したボタン value the program reports: left 1, right 2, anything else
    // (here middle) 4. RightButton therefore expects "up2,".
    const int number = c.button == Qt::LeftButton ? 1 : c.button == Qt::RightButton ? 2 : 4;
    // Every button goes up; only the clicking one clicks (after or before the up, by kind).
    const std::u16string up = u"up" + fromUtf8(std::to_string(number)) + u",";
    const std::u16string log = s.var(u"記録");
    EXPECT_NE(log.find(up), std::u16string::npos) << toUtf8(log);
    // Checks only whether click happened, not where it falls in the log, since its order against
    // "up" differs by kind of object.
    EXPECT_EQ(log.find(u"click,") != std::u16string::npos, c.clicks) << toUtf8(log);
}

INSTANTIATE_TEST_SUITE_P(Kinds, MouseButtons, testing::ValuesIn(kButtonCases), caseId<ButtonCase>);

// ---- Mouse positions are relative to the object that reports them

struct PositionCase {
    const char* id;
    std::u16string_view target;    // the widget pressed (a window means its client area)
    std::u16string_view procedure; // the procedure name the press runs
    Qt::MouseButton button;
    // In the coordinates of the widget that gets the press: the picture itself, or the window's
    // client area.
    QPoint at;
    std::u16string_view expected; // 横,縦,ボタン
};

// The picture sits at 50,60 in the window, yet a press at {7, 9} must report 7,9. This shows the
// position is measured from the picture, not from the window.
const PositionCase kPositionCases[] = {
    {"PictureLeft",
     u"ウィンドウ２のピクチャー１",
     u"ウィンドウ２のピクチャー１",
     Qt::LeftButton,
     {7, 9},
     u"7,9,1"},
    {"PictureRight",
     u"ウィンドウ２のピクチャー１",
     u"ウィンドウ２のピクチャー１",
     Qt::RightButton,
     {40, 3},
     u"40,3,2"},
    {"WindowClient", u"ウィンドウ２", u"ウィンドウ２", Qt::LeftButton, {30, 200}, u"30,200,1"},
};

class MousePosition : public testing::TestWithParam<PositionCase> {};

TEST_P(MousePosition, DownStoresPositionAndButton) {
    const PositionCase& c = GetParam();
    // The procedure ends with 終了, so one press finishes the run with 記録 set to x,y,button.
    const std::u16string program = uR"(ウィンドウ2を作る
ピクチャー1を作る
ピクチャー１の位置は、「50,60」
待機
手順は　)" + std::u16string(c.procedure) +
                                   uR"(でマウスのボタンを下げる
　記録＝マウスの横＆「,」＆マウスの縦＆「,」＆押したボタン
　終了
終わり
)";
    GuiSession s;
    s.onWait([&] {
        QWidget* w = s.widget(c.target);
        // A window reference resolves to the top-level widget, but its mouse procedures hear the
        // client area, so the press goes there.
        if (auto* k = qobject_cast<ui::KEXWindow*>(w)) w = k->client();
        click(w, c.button, c.at);
    });
    ASSERT_TRUE(s.run(program)) << c.id;
    EXPECT_EQ(s.var(u"記録"), c.expected) << c.id;
}

INSTANTIATE_TEST_SUITE_P(Objects, MousePosition, testing::ValuesIn(kPositionCases),
                         caseId<PositionCase>);

// Successive input events may be built at the same address (the platform makes each on the
// stack of the same delivering function): each must still be answered.
TEST(InputEvents, BackToBackEventsAtOneAddressAreAllAnswered) {
    GuiSession s;
    s.onWait([&] {
        QWidget* box = s.widget(u"ウィンドウ２のテキスト１");
        ASSERT_NE(box, nullptr);
        const QPointF at(5, 5), global = box->mapToGlobal(at);
        // Each emplace after reset builds the next event in the same storage, so the press and
        // release share one address. The key loop does the same for both keys.
        std::optional<QMouseEvent> mouse;
        mouse.emplace(QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        // sendEvent delivers synchronously, so the program's procedures run before the next event
        // is built.
        QApplication::sendEvent(box, &*mouse);
        mouse.reset();
        mouse.emplace(QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(box, &*mouse);
        std::optional<QKeyEvent> key;
        for (char c : {'a', 'b'}) {
            // asciiToKey turns 'a' into Qt::Key_A while the text stays lowercase. 押したキー reports
            // the key, so the log records A and B, not a and b.
            key.emplace(QEvent::KeyPress, QTest::asciiToKey(c), Qt::NoModifier, QString(QChar(c)));
            QApplication::sendEvent(box, &*key);
            key.reset();
        }
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
テキスト1を作る
記録＝「」
待機
手順は　ウィンドウ２のテキスト１でマウスのボタンを下げる
　記録＝記録＆「down,」
終わり
手順は　ウィンドウ２のテキスト１でマウスのボタンを上げる
　記録＝記録＆「up,」
終わり
手順は　ウィンドウ２のテキスト１をクリック
　記録＝記録＆「click,」
終わり
手順は　ウィンドウ２のテキスト１でキーボードを押す
　記録＝記録＆押したキー＆「,」
終わり
)"));
    // Both key presses must appear after the click, even though each event reused the address of
    // the one before it.
    EXPECT_EQ(s.var(u"記録"), u"down,up,click,A,B,");
}

// ---- Keys and typed characters

constexpr std::u16string_view kKeyProgram = uR"(ウィンドウ2を作る
テキスト1を作る
記録＝「」
待機
手順は　ウィンドウ２でキーボードEnterを押す
　記録＝記録＆「[Enter]」
終わり
手順は　ウィンドウ２でキーボードを押す
　記録＝記録＆「[key:」＆押したキー＆「]」
終わり
手順は　ウィンドウ２のテキスト１にAを入力
　記録＝記録＆「[A]」
終わり
手順は　ウィンドウ２のテキスト１に入力
　記録＝記録＆「[char:」＆押したキー＆「]」
終わり
)";

struct KeyCase {
    const char* id;
    Qt::Key key;
    QString text; // what the key types
    Qt::KeyboardModifiers modifiers;
    // The 記録 expected after one press and release of the key.
    std::u16string_view log;
    QString typed; // the text box afterwards
};

// Enter runs only the procedure that names it, types nothing, and skips the generic key and input
// procedures. Shift+A runs the generic key procedure as シフト＋A, then 「にAを入力」 instead of the generic
// one. b runs both generic procedures. F5 carries no text, so no input procedure runs.
const KeyCase kKeyCases[] = {
    {"EnterRunsOnlyItsNamedProcedure", Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier,
     u"[Enter]", QString()},
    {"NamedCharacter", Qt::Key_A, QStringLiteral("A"), Qt::ShiftModifier, u"[key:シフト＋A][A]",
     QStringLiteral("A")},
    {"OtherCharacter", Qt::Key_B, QStringLiteral("b"), Qt::NoModifier, u"[key:B][char:b]",
     QStringLiteral("b")},
    {"FunctionKeyTypesNothing", Qt::Key_F5, QString(), Qt::NoModifier, u"[key:F5]", QString()},
};

class Keys : public testing::TestWithParam<KeyCase> {};

TEST_P(Keys, WindowSeesTheKeyThenTheControlItsCharacter) {
    const KeyCase& c = GetParam();
    GuiSession s;
    QString typed;
    s.onWait([&] {
        QWidget* box = s.widget(u"ウィンドウ２のテキスト１");
        ASSERT_NE(box, nullptr);
        // Both events go straight to the text box, yet the window's key procedures still log
        // before the box's input procedures.
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QKeyEvent release(QEvent::KeyRelease, c.key, c.modifiers, c.text);
        QApplication::sendEvent(box, &press);
        QApplication::sendEvent(box, &release);
        // The text box is taken to be a QLineEdit here. Its text is read before stop so the test
        // sees what the key typed.
        typed = static_cast<QLineEdit*>(box)->text();
        s.stop();
    });
    ASSERT_TRUE(s.run(kKeyProgram));
    EXPECT_EQ(s.var(u"記録"), c.log) << c.id;
    EXPECT_EQ(typed, c.typed) << c.id;
}

INSTANTIATE_TEST_SUITE_P(Names, Keys, testing::ValuesIn(kKeyCases), caseId<KeyCase>);

// A handler replaces the key by setting 押したキー or 押したキー番号.
constexpr std::u16string_view kReplaceProgram = uR"(ウィンドウ2を作る
テキスト1を作る
テキスト2を作る
待機
手順は　ウィンドウ２のテキスト１でキーボードを押す
　もし、押したキー＝「X」なら、押したキーは、「Tab」
終わり
手順は　ウィンドウ２のテキスト１に入力
　もし、押したキー＝「q」なら、押したキー番号は、90
終わり
)";

TEST(KeyReplacement, TabFromAKeyDownHandlerMovesTheFocusAndTypesNothing) {
    GuiSession s;
    QWidget* first = nullptr;
    QWidget* second = nullptr;
    QWidget* focusBefore = nullptr;
    QWidget* focusAfter = nullptr;
    s.onWait([&] {
        first = s.widget(u"ウィンドウ２のテキスト１");
        second = s.widget(u"ウィンドウ２のテキスト２");
        ASSERT_TRUE(first && second);
        first->activateWindow();
        first->setFocus();
        focusBefore = QApplication::focusWidget();
        // The key for "x" reports as X, so the handler swaps it for Tab. The focus goes to テキスト２
        // and nothing is typed into テキスト１.
        type(first, "x");
        focusAfter = QApplication::focusWidget();
        s.stop();
    });
    ASSERT_TRUE(s.run(kReplaceProgram));
    ASSERT_EQ(focusBefore, first) << "the window never took the focus";
    EXPECT_EQ(static_cast<QLineEdit*>(first)->text(), QString());
    EXPECT_EQ(focusAfter, second);
}

TEST(KeyReplacement, ACharacterHandlerTypesTheCodeItStores) {
    GuiSession s;
    QString typed;
    s.onWait([&] {
        QWidget* box = s.widget(u"ウィンドウ２のテキスト１");
        ASSERT_NE(box, nullptr);
        // The input handler sees q and stores 90 in 押したキー番号, which types Z as the expected text
        // shows. w passes unchanged, giving "Zw".
        type(box, "qw");
        typed = static_cast<QLineEdit*>(box)->text();
        s.stop();
    });
    ASSERT_TRUE(s.run(kReplaceProgram));
    EXPECT_EQ(typed, QStringLiteral("Zw"));
}

// ---- Focus: leaving one control and entering the next

TEST(Focus, LeavingThenEntering) {
    GuiSession s;
    bool active = false;
    s.onWait([&] {
        QWidget* first = s.widget(u"ウィンドウ２のテキスト１");
        QWidget* second = s.widget(u"ウィンドウ２のテキスト２");
        ASSERT_TRUE(first && second);
        first->activateWindow();
        first->setFocus();
        // Recorded so the assert can tell a platform that refused the focus apart from procedures
        // that failed to run.
        active = first->hasFocus();
        // Moving the focus fires 離れる on テキスト１ before 入る on テキスト２.
        second->setFocus();
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
テキスト1を作る
テキスト2を作る
記録＝「」
待機
手順は　ウィンドウ２のテキストに入る
　記録＝記録＆「in:」＆このオブジェクト名＆「,」
終わり
手順は　ウィンドウ２のテキストを離れる
　記録＝記録＆「out:」＆このオブジェクト名＆「,」
終わり
)"));
    ASSERT_TRUE(active) << "the window never took the focus";
    // One kind-word procedure answers for both boxes, and このオブジェクト名 tells them apart.
    EXPECT_EQ(s.var(u"記録"), u"in:テキスト１,out:テキスト１,in:テキスト２,");
}

// ---- Changes: filling a form before it is shown runs no handlers

TEST(Change, OnlyWhileTheWindowIsShown) {
    GuiSession s;
    // No 待機 and no queued steps: the program runs to its end. Only the change made while ウィンドウ２ is
    // shown, between 表示 and 表示は0, runs the change procedure.
    ASSERT_TRUE(s.run(uR"(記録＝「」
ウィンドウ2を使う
テキスト1を作る
テキスト１の内容は、「hidden」
ウィンドウ２を表示
テキスト１の内容は、「shown」
ウィンドウ２の表示は、0
テキスト１の内容は、「hidden again」
手順は　ウィンドウ２のテキスト１が変化
　記録＝記録＆ウィンドウ２のテキスト１の内容＆「,」
終わり
)"));
    EXPECT_EQ(s.var(u"記録"), u"shown,");
}

TEST(Change, TypingRunsTheChangeWithTheNewContent) {
    GuiSession s;
    // type sends one key at a time, so the change procedure runs after each character: "o" and
    // then "ok".
    s.onWait([&] { type(s.widget(u"ウィンドウ２のテキスト１"), "ok"); });
    s.onWait([&] { s.stop(); });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
テキスト1を作る
記録＝「」
待機
手順は　ウィンドウ２のテキスト１が変化
　記録＝記録＆ウィンドウ２のテキスト１の内容＆「,」
終わり
)"));
    EXPECT_EQ(s.var(u"記録"), u"o,ok,");
}

// ---- Lists: the mouse reaches a list at its viewport, as Qt delivers it there

constexpr std::u16string_view kListProgram = uR"(ウィンドウ2を作る
リスト1を作る
リスト１のドラッグ＆ドロップは、1
「a」をリスト１に追加
「b」をリスト１に追加
記録＝「」
待機
手順は　ウィンドウ２のリスト１でマウスのボタンを下げる
　記録＝記録＆「down,」
終わり
手順は　ウィンドウ２のリスト１でマウスのボタンを上げる
　記録＝記録＆「up,」
終わり
手順は　ウィンドウ２のリスト１をクリック
　記録＝記録＆「click:」＆リスト１の内容＆「,」
終わり
手順は　ウィンドウ２のリスト１をダブルクリック
　記録＝記録＆「double:」＆リスト１の内容＆「,」
終わり
手順は　ウィンドウ２のリスト１を移動
　記録＝記録＆「scroll,」
終わり
手順は　ウィンドウ２のリスト１にドラッグ＆ドロップ
　記録＝記録＆「drop:」＆ドロップされたファイル＆「,」
終わり
)";

// The centre of item `row` of a list, in the list's own coordinates.
QPoint itemCentre(QWidget* w, int row) {
    // Returns a null point when w is not a list or the row is missing. click and doubleClick then
    // fall back to the widget's centre.
    auto* list = qobject_cast<QListWidget*>(w);
    if (!list || !list->item(row)) return {};
    // visualItemRect is in viewport coordinates, so the centre is mapped into the list's own
    // coordinates as the callers expect.
    return list->viewport()->mapTo(list, list->visualItemRect(list->item(row)).center());
}

TEST(List, DoubleClickOnAnItemRunsEveryMouseProcedure) {
    GuiSession s;
    s.onWait([&] {
        QWidget* list = s.widget(u"ウィンドウ２のリスト１");
        ASSERT_NE(list, nullptr);
        // doubleClick sends each event to the viewport under the point, where Qt delivers a list's
        // mouse events.
        doubleClick(list, itemCentre(list, 1));
        s.stop();
    });
    ASSERT_TRUE(s.run(kListProgram));
    // The second press arrives as a double-click press: it runs the double-click procedure, not
    // down or click, and both releases run up.
    EXPECT_EQ(s.var(u"記録"), u"down,click:b,up,double:b,up,");
}

TEST(List, ScrollingAndDropsReachTheList) {
    GuiSession s;
    bool accepted = false;
    s.onWait([&] {
        auto* list = qobject_cast<QListWidget*>(s.widget(u"ウィンドウ２のリスト１"));
        ASSERT_NE(list, nullptr);
        // Thirty extra items make the list taller than its viewport, so it can scroll.
        for (int i = 0; i < 30; ++i) list->addItem(QString::number(i));
        // Without a layout pass the scroll bar's range may still be empty, and setValue(3) would
        // not move the list or run 移動.
        list->doItemsLayout(); // as the list does before the user sees the new items
        list->verticalScrollBar()->setValue(3);
        QPoint at = itemCentre(list, 0);
        // receiverAt returns the viewport and makes at local to it; the drop goes to the viewport
        // as a real drag's would.
        accepted = dropFiles(receiverAt(list, at), {QStringLiteral("/tmp/x")});
        s.stop();
    });
    ASSERT_TRUE(s.run(kListProgram));
    EXPECT_TRUE(accepted);
    EXPECT_EQ(s.var(u"記録"), u"scroll,drop:/tmp/x,");
}

// The first press in a window that is not active already belongs to that window: its
// procedures name the window's controls without the window's name.
TEST(List, APressActivatesItsWindowBeforeItsProceduresRun) {
    GuiSession s;
    s.onWait([&] {
        QWidget* list = s.widget(u"ウィンドウ２のリスト１");
        ASSERT_NE(list, nullptr);
        QPoint at = itemCentre(list, 0);
        // ウィンドウ３ was made last, so ウィンドウ２ is not the active window. The procedure's bare リスト１
        // resolves to "a" only if the press made ウィンドウ２ current before the procedure ran.
        click(receiverAt(list, at), Qt::LeftButton, at);
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
リスト1を作る
「a」をリスト１に追加
ウィンドウ3を作る
記録＝「」
待機
手順は　ウィンドウ２のリスト１をクリック
　記録＝リスト１の内容
終わり
)"));
    EXPECT_EQ(s.var(u"記録"), u"a");
}

// ---- Lists that drop down

constexpr std::u16string_view kDropDownProgram = uR"(ウィンドウ2を作る
選択リスト1を作る
「a」を選択リスト１に追加
入力選択リスト1を作る
「a」を入力選択リスト１に追加
記録＝「」
待機
手順は　ウィンドウ２の選択リスト１をダブルクリック
　記録＝記録＆「drop-down double,」
終わり
手順は　ウィンドウ２の入力選択リスト１をダブルクリック
　記録＝記録＆「combo double,」
終わり
手順は　ウィンドウ２の選択リスト１に入る
　記録＝記録＆「in,」
終わり
手順は　ウィンドウ２の選択リスト１を離れる
　記録＝記録＆「out,」
終わり
)";

struct DropDownCase {
    const char* id;
    std::u16string_view name;
    bool open; // the second click of a double click lands in the list that dropped down
    std::u16string_view log;
};

const DropDownCase kDropDownCases[] = {
    {"ComboBoxTextPart", u"ウィンドウ２の入力選択リスト１", false, u"combo double,"},
    {"OpenDropDown", u"ウィンドウ２の選択リスト１", true, u"drop-down double,"},
};

class DropDownDoubleClick : public testing::TestWithParam<DropDownCase> {};

TEST_P(DropDownDoubleClick, RunsTheComboBoxsProcedure) {
    const DropDownCase& c = GetParam();
    GuiSession s;
    s.onWait([&] {
        auto* combo = qobject_cast<QComboBox*>(s.widget(c.name));
        ASSERT_NE(combo, nullptr);
        if (c.open) {
            // With the popup open, the double click lands in the popup's viewport, yet the
            // expected log still names 選択リスト１'s procedure.
            combo->showPopup();
            doubleClick(combo->view()->viewport());
            combo->hidePopup();
        } else {
            // For the editable combo box, doubleClick delivers to its line edit, and 入力選択リスト１'s
            // procedure must still run.
            doubleClick(combo);
        }
        s.stop();
    });
    ASSERT_TRUE(s.run(kDropDownProgram));
    EXPECT_EQ(s.var(u"記録"), c.log);
}

INSTANTIATE_TEST_SUITE_P(Parts, DropDownDoubleClick, testing::ValuesIn(kDropDownCases),
                         caseId<DropDownCase>);

TEST(DropDown, OpeningItsListKeepsTheFocus) {
    GuiSession s;
    s.onWait([&] {
        auto* combo = qobject_cast<QComboBox*>(s.widget(u"ウィンドウ２の選択リスト１"));
        ASSERT_NE(combo, nullptr);
        combo->activateWindow();
        combo->setFocus();
        // The first wait opens the popup after the box takes the focus. Only the setFocus should
        // log "in,": the popup must not run 離れる.
        combo->showPopup();
    });
    s.onWait([&] {
        auto* combo = qobject_cast<QComboBox*>(s.widget(u"ウィンドウ２の選択リスト１"));
        ASSERT_NE(combo, nullptr);
        combo->hidePopup();
    });
    // A third wait stops the run once the popup has been closed in the second.
    s.onWait([&] { s.stop(); });
    ASSERT_TRUE(s.run(kDropDownProgram));
    EXPECT_EQ(s.var(u"記録"), u"in,");
}

// ---- Drops

constexpr std::u16string_view kDropProgram = uR"(ウィンドウ2を作る
テキスト1を作る
テキスト１のドラッグ＆ドロップは、【モード】
記録＝「none」
待機
手順は　ウィンドウ２のテキスト１にドラッグ＆ドロップ
　記録＝ドロップされたファイル(2)
　全部＝ドロップされたファイル
　範囲外＝「[」＆ドロップされたファイル(4)＆「]」
終わり
)";

TEST(Drop, FilesOnATextBoxFillTheListInOrder) {
    // A space and a non-ASCII name check that each path reaches the program intact and in the
    // order given.
    const QStringList paths = {QStringLiteral("/tmp/one.txt"), QStringLiteral("/tmp/二 番.txt"),
                               QStringLiteral("/tmp/three.csv")};
    GuiSession s;
    bool accepted = false;
    s.onWait([&] {
        accepted = dropFiles(s.widget(u"ウィンドウ２のテキスト１"), paths);
        s.stop();
    });
    ASSERT_TRUE(s.run(replaceAll(kDropProgram, u"【モード】", u"1")));
    EXPECT_TRUE(accepted);
    // ドロップされたファイル(2) counts from 1, so it is the second path.
    EXPECT_EQ(s.var(u"記録"), u"/tmp/二 番.txt");
    EXPECT_EQ(s.var(u"全部"), u"/tmp/one.txt,/tmp/二 番.txt,/tmp/three.csv");
    // Index 4 is past the three files and yields an empty string, so 範囲外 is just "[]".
    EXPECT_EQ(s.var(u"範囲外"), u"[]");
}

TEST(Drop, RefusedWhenDropsAreOff) {
    GuiSession s;
    // Starts true, so the test passes only if dropFiles actually reports the refusal.
    bool accepted = true;
    s.onWait([&] {
        accepted = dropFiles(s.widget(u"ウィンドウ２のテキスト１"), {QStringLiteral("/tmp/a")});
        s.stop();
    });
    ASSERT_TRUE(s.run(replaceAll(kDropProgram, u"【モード】", u"0")));
    EXPECT_FALSE(accepted);
    // The drop procedure never ran, so 記録 keeps its initial "none".
    EXPECT_EQ(s.var(u"記録"), u"none");
}

// ---- キー状態 without an X server: the keys the program's windows saw go down

TEST(KeyState, KeysTheWindowsSawAreHeldUntilReleased) {
    GuiSession s;
    s.onWait([&] {
        QWidget* box = s.widget(u"ウィンドウ２のテキスト１");
        ASSERT_NE(box, nullptr);
        // Each KeyPress runs the press procedure, which logs four キー状態 flags. Releases run nothing
        // but change which keys count as held: three entries for the three presses.
        for (auto [type, key, mods] :
             {std::tuple{QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier},
              std::tuple{QEvent::KeyPress, Qt::Key_A, Qt::ShiftModifier},
              std::tuple{QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier},
              std::tuple{QEvent::KeyPress, Qt::Key_Period, Qt::NoModifier},
              std::tuple{QEvent::KeyRelease, Qt::Key_A, Qt::NoModifier}}) {
            // The events carry no text. Only the keys and modifiers seen by the window decide
            // キー状態.
            QKeyEvent e(type, key, Qt::KeyboardModifiers(mods));
            QApplication::sendEvent(box, &e);
        }
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
テキスト1を作る
記録＝「」
待機
手順は　ウィンドウ２のテキスト１でキーボードを押す
　記録＝記録＆キー状態(「a」)＆キー状態(「Ａ」,シフト)＆キー状態(「a」,コントロール)＆キー状態(「.」)＆「,」
終わり
)"));
    // Shift alone; A with Shift; A after Shift went up with the period key (190), never
    // Delete (46).
    EXPECT_EQ(s.var(u"記録"), u"0000,1100,1001,");
}

} // namespace
} // namespace tavomi::gui
