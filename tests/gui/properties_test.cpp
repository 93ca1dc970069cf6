// Properties whose point is what the user can do: length limits, swallowed control keys, the
// context menu, and the choices of check boxes and option buttons that forms read.
#include "gui/harness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

namespace tavomi::gui {
namespace {

// Applies to any case type that has an `id` member; googletest finds this overload through the
// argument's namespace and prints just the id in failure messages instead of the struct's raw
// bytes.
template <class Case>
requires requires(const Case& c) {
    c.id;
}
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.id;
}

// Names each instantiated test after its case, for example
// Kinds/LengthLimit.TypingStopsAtTheLimit/SingleLine. Ids must therefore be unique within a table
// and made only of letters, digits and underscores.
template <class Case> std::string caseId(const testing::TestParamInfo<Case>& p) {
    return p.param.id;
}

// Either kind of text box gets its caret moved to the end. Any other widget is left unchanged, so
// the combo box test passes in its inner line edit instead.
void caretToEnd(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->end(false);
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) t->moveCursor(QTextCursor::End);
}

// For any other widget it records a non-fatal failure and returns an empty string, so the test
// keeps running and its comparison fails as well.
QString textOf(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* t = qobject_cast<QPlainTextEdit*>(w)) return t->toPlainText();
    ADD_FAILURE() << "not a text box";
    return QString();
}

// Delivers the press and the release synchronously with sendEvent, so the widget has handled the
// key before this returns. The window system is not involved.
void sendKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text = QString()) {
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// ---- 制限文字数: typing and pasting stop at the limit; the program's texts stay whole

struct LimitCase {
    // Becomes the suffix of the test name through caseId.
    const char* id;
    std::u16string_view kind; // テキスト or 文章テキスト
};
const LimitCase kLimitCases[] = {{"SingleLine", u"テキスト"}, {"MultiLine", u"文章テキスト"}};

class LengthLimit : public testing::TestWithParam<LimitCase> {
  protected:
    // The limit of 3 is set before the content, so a first text longer than 3 shows whether the
    // program's own text is kept whole. The program ends at 待機, where each test's onWait steps act
    // on the shown box.
    std::u16string program(std::u16string_view first) const {
        std::u16string p = u"ウィンドウ2を作る\n" + std::u16string(GetParam().kind) + u"1を作る\n" +
                           std::u16string(GetParam().kind) + u"１の制限文字数は、3\n" +
                           std::u16string(GetParam().kind) + u"１の内容は、「" +
                           std::u16string(first) + u"」\n待機\n";
        return p;
    }
    // Window 2's box 1 of the case's kind.
    std::u16string box() const {
        return u"ウィンドウ２の" + std::u16string(GetParam().kind) + u"１";
    }
};

// An empty box limited to 3 that is sent "abcde" keeps "abc"; the last two keys are refused.
TEST_P(LengthLimit, TypingStopsAtTheLimit) {
    GuiSession s;
    QString after;
    s.onWait([&] {
        QWidget* w = s.widget(box());
        type(w, "abcde");
        after = textOf(w);
        s.stop();
    });
    ASSERT_TRUE(s.run(program(u"")));
    EXPECT_EQ(after, QStringLiteral("abc"));
}

// With "ab" in a box limited to 3, pasting "xyz" would make 5 characters, so the whole paste is
// refused rather than cut to "abx". Pasting "y" makes exactly 3 and is taken.
TEST_P(LengthLimit, APasteThatWouldPassTheLimitIsRefused) {
    GuiSession s;
    QString refused, taken;
    s.onWait([&] {
        QWidget* w = s.widget(box());
        // The caret is placed at the end so that, in both kinds of box, the accepted paste is
        // appended and gives "aby".
        caretToEnd(w);
        // This writes to the real application clipboard, replacing whatever it held.
        QApplication::clipboard()->setText(QStringLiteral("xyz"));
        sendKey(w, Qt::Key_V, Qt::ControlModifier);
        refused = textOf(w);
        QApplication::clipboard()->setText(QStringLiteral("y"));
        sendKey(w, Qt::Key_V, Qt::ControlModifier);
        taken = textOf(w);
        s.stop();
    });
    ASSERT_TRUE(s.run(program(u"ab")));
    EXPECT_EQ(refused, QStringLiteral("ab"));
    EXPECT_EQ(taken, QStringLiteral("aby"));
}

// A text the program made longer than the limit stays: the user can shorten it, not lengthen.
TEST_P(LengthLimit, AProgramTextPastTheLimitCanOnlyShrink) {
    GuiSession s;
    QString typed, deleted;
    s.onWait([&] {
        QWidget* w = s.widget(box());
        caretToEnd(w);
        // At the end of the six-character text, typing "x" is refused, while Backspace still works
        // and leaves five characters.
        type(w, "x");
        typed = textOf(w);
        sendKey(w, Qt::Key_Backspace, Qt::NoModifier);
        deleted = textOf(w);
        type(w, "y");
        s.stop();
    });
    // "abcdef" is twice the limit. Because the program sets it after the limit, it must survive
    // whole.
    ASSERT_TRUE(s.run(program(u"abcdef")));
    EXPECT_EQ(typed, QStringLiteral("abcdef"));
    EXPECT_EQ(deleted, QStringLiteral("abcde"));
}

INSTANTIATE_TEST_SUITE_P(Kinds, LengthLimit, testing::ValuesIn(kLimitCases), caseId<LimitCase>);

// ---- 制御操作無効: control keys are swallowed

struct ControlKeyCase {
    const char* id;
    std::u16string_view kind;
    std::u16string_view off; // the value written
    const char* expected;    // the text after Ctrl+V
};
// A value of 1 swallows control keys, so Ctrl+V leaves "ab". A value of 0 lets the paste through
// and "q" is appended, giving "abq".
const ControlKeyCase kControlKeyCases[] = {
    {"SingleLineOff", u"テキスト", u"1", "ab"},
    {"SingleLineOn", u"テキスト", u"0", "abq"},
    {"MultiLineOff", u"文章テキスト", u"1", "ab"},
    {"ComboBoxOff", u"入力選択リスト", u"1", "ab"},
};

class ControlKeys : public testing::TestWithParam<ControlKeyCase> {};

TEST_P(ControlKeys, CtrlVPastesOnlyWhenAllowed) {
    const ControlKeyCase& c = GetParam();
    const std::u16string kind(c.kind);
    GuiSession s;
    QString after;
    s.onWait([&] {
        QWidget* w = s.widget(u"ウィンドウ２の" + kind + u"１");
        ASSERT_NE(w, nullptr);
        // An editable combo box takes keys in its inner QLineEdit, which is also the widget
        // caretToEnd and textOf understand. A text box has no such child, so w stays as it is.
        if (auto* combo = w->findChild<QLineEdit*>()) w = combo;
        QApplication::clipboard()->setText(QStringLiteral("q"));
        caretToEnd(w);
        sendKey(w, Qt::Key_V, Qt::ControlModifier);
        after = textOf(w);
        s.stop();
    });
    // The content "ab" is set before control keys are switched, so it is in place in every case.
    ASSERT_TRUE(s.run(u"ウィンドウ2を作る\n" + kind + u"1を作る\n" + kind +
                      u"１の内容は、「ab」\n" + kind + u"１の制御操作無効は、" +
                      std::u16string(c.off) + u"\n待機\n"));
    // The expected texts are plain ASCII, so fromLatin1 converts them exactly.
    EXPECT_EQ(after, QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ControlKeys, testing::ValuesIn(kControlKeyCases),
                         caseId<ControlKeyCase>);

// ---- メニュー表示: the context menu opens only when allowed

struct MenuCase {
    const char* id;
    std::u16string_view kind;
    std::u16string_view shown;
    bool opens;
};
// "0" hides the context menu and "1" lets it open.
const MenuCase kMenuCases[] = {
    {"SingleLineHidden", u"テキスト", u"0", false},
    {"SingleLineShown", u"テキスト", u"1", true},
    {"MultiLineHidden", u"文章テキスト", u"0", false},
    {"MultiLineShown", u"文章テキスト", u"1", true},
};

class ContextMenu : public testing::TestWithParam<MenuCase> {};

TEST_P(ContextMenu, OpensOnlyWhenShown) {
    const MenuCase& c = GetParam();
    const std::u16string kind(c.kind);
    GuiSession s;
    bool opened = false;
    s.onWait([&] {
        QWidget* w = s.widget(u"ウィンドウ２の" + kind + u"１");
        ASSERT_NE(w, nullptr);
        // The menu runs its own loop: it is closed from there.
        QTimer::singleShot(50, [&opened] {
            // If no popup is active when the timer fires, opened stays false. Closing the popup
            // ends the menu's loop, which lets sendEvent return.
            if (QWidget* popup = QApplication::activePopupWidget()) {
                opened = qobject_cast<QMenu*>(popup) != nullptr;
                popup->close();
            }
        });
        // Scroll-area boxes such as QPlainTextEdit receive context-menu events on their viewport,
        // which Qt names qt_scrollarea_viewport. A QLineEdit has no viewport and takes the event
        // itself.
        QWidget* target = w->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
        if (!target) target = w;
        const QPoint at = target->rect().center();
        // The centre point is given in the target's coordinates and also mapped to global, which
        // is where a menu would appear.
        QContextMenuEvent e(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        QApplication::sendEvent(target, &e);
        // Waiting 100 ms outlasts the 50 ms timer. When no menu opened, the timer still fires
        // here, before stop, and finds no popup.
        QTest::qWait(100);
        s.stop();
    });
    ASSERT_TRUE(s.run(u"ウィンドウ2を作る\n" + kind + u"1を作る\n" + kind +
                      u"１のメニュー表示は、" + std::u16string(c.shown) + u"\n待機\n"));
    EXPECT_EQ(opened, c.opens);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ContextMenu, testing::ValuesIn(kMenuCases), caseId<MenuCase>);

// ---- Choices that forms read in their click procedures

constexpr std::u16string_view kChoiceProgram = uR"(ウィンドウ2を作る
チェック1を作る
オプション1を作る
オプション2を作る
オプション１のチェックは、1
【設定】
記録＝「」
待機
手順は　ウィンドウ２のチェック１をクリック
　記録＝記録＆「check:」＆チェック１のチェック＆「,」
終わり
手順は　ウィンドウ２のオプション２をクリック
　記録＝記録＆「option:」＆オプション１のチェック＆オプション２のチェック＆「,」
終わり
)";

struct ChoiceCase {
    const char* id;
    std::u16string_view settings;
    std::u16string_view clicked;
    // Each click runs the click procedure once and appends one entry to 記録.
    int clicks;
    std::u16string_view expected;
};
// Each procedure records the state it reads after its click. For example, "check:1,check:0," is
// two clicks turning the box on and then off. "option:01," shows that option 1, checked by the
// program, was turned off when option 2 was clicked.
const ChoiceCase kChoiceCases[] = {
    {"CheckBoxToggles", u"", u"チェック１", 2, u"check:1,check:0,"},
    // Three states cycle unchecked, checked, indeterminate.
    {"ThreeStates", u"チェック１の自動選択は、1", u"チェック１", 3, u"check:1,check:2,check:0,"},
    {"NoAutoToggleKeepsTheState", u"チェック１の自動選択は、0", u"チェック１", 2,
     u"check:0,check:0,"},
    {"ButtonLookClicksAnywhere", u"チェック１の見た目は、ボタン", u"チェック１", 1, u"check:1,"},
    {"OptionUnchecksItsNeighbour", u"", u"オプション２", 1, u"option:01,"},
};

class Choice : public testing::TestWithParam<ChoiceCase> {};

TEST_P(Choice, TheClickProcedureReadsTheNewState) {
    const ChoiceCase& c = GetParam();
    GuiSession s;
    s.onWait([&] {
        QWidget* w = s.widget(u"ウィンドウ２の" + std::u16string(c.clicked));
        ASSERT_NE(w, nullptr);
        // Near the left edge, where the indicator of a standard look is; a push-button look
        // answers at its far end too.
        const bool far = c.settings.find(u"ボタン") != std::u16string_view::npos;
        // For a box 100 pixels wide, the push-button look is clicked at x=97 and the standard look
        // at x=6, both at half the height.
        const QPoint at(far ? w->width() - 3 : 6, w->height() / 2);
        for (int i = 0; i < c.clicks; ++i) click(w, Qt::LeftButton, at);
        s.stop();
    });
    std::u16string program(kChoiceProgram);
    // 【設定】 is 4 UTF-16 units, so exactly the marker is replaced. Empty settings leave an empty
    // line in its place.
    program.replace(program.find(u"【設定】"), 4, c.settings);
    ASSERT_TRUE(s.run(program));
    EXPECT_EQ(s.var(u"記録"), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Kinds, Choice, testing::ValuesIn(kChoiceCases), caseId<ChoiceCase>);

} // namespace
} // namespace tavomi::gui
