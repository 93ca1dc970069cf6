// Window properties where the screen, the user or Qt's window flags matter: centring on the
// test screen, size limits the user's resizing keeps to, kinds as flags on a window that stays
// shown, icons from files, opacity; Enter and Esc pressing the default and cancel buttons.
#include "gui/harness.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QIcon>
#include <QImage>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>

namespace tavomi::gui {
namespace {

// A missing window is a non-fatal failure that returns null, so callers still need their own
// ASSERT_NE before using the result.
ui::KEXWindow* window2(GuiSession& s) {
    ui::KEXWindow* w = s.window(u"ウィンドウ２");
    EXPECT_NE(w, nullptr) << "no window ウィンドウ２";
    return w;
}

TEST(WindowPlace, CentresOnTheScreen) {
    GuiSession s;
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ウィンドウ２の大きさは、「320,240」
ウィンドウ２の位置は、中央
A＝ウィンドウ２の位置
ウィンドウ２の位置と大きさは、「10,20,300,200」
B＝ウィンドウ２の位置と大きさ
)"));
    // On the 1024x768 test screen that full screen reports, centring 320x240 gives (1024-320)/2 =
    // 352 and (768-240)/2 = 264.
    EXPECT_EQ(s.var(u"A"), u"352,264");
    EXPECT_EQ(s.var(u"B"), u"10,20,300,200,0");
}

// Resizes as the user would and compares frame sizes: 900x700 is held to the 400x300 maximum, and
// 10x10 to the 200x150 minimum.
TEST(WindowLimits, HoldForTheUsersResizing) {
    GuiSession s;
    QSize large, small;
    s.onWait([&] {
        ui::KEXWindow* w = window2(s);
        ASSERT_NE(w, nullptr);
        w->resize(900, 700);
        large = w->frameGeometry().size();
        w->resize(10, 10);
        small = w->frameGeometry().size();
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ウィンドウ２の最大サイズは、「400,300」
ウィンドウ２の最小サイズは、「200,150」
待機
)"));
    EXPECT_EQ(large, QSize(400, 300));
    EXPECT_EQ(small, QSize(200, 150));
}

// A maximum of 「0,500」 sets no limit at all. The 700 height, which is above 500, is kept, and the
// size is read after the run returns.
TEST(WindowLimits, OneZeroIsNoLimit) {
    GuiSession s;
    s.onWait([&] {
        ui::KEXWindow* w = window2(s);
        ASSERT_NE(w, nullptr);
        w->resize(900, 700);
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ウィンドウ２の最大サイズは、「0,500」
待機
)"));
    ui::KEXWindow* w = window2(s);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->size(), QSize(900, 700));
}

// Every bit of on must be set and every bit of off must be clear. fixed means the minimum and
// maximum sizes are equal.
struct KindCase {
    const char* id;
    std::u16string_view kind;
    Qt::WindowType type;
    Qt::WindowFlags on, off; // hints
    bool fixed;
};
// For example, ツール must keep the maximize hint and lose frameless, while 固定 must drop the maximize
// hint and fix the size.
const KindCase kKindCases[] = {
    {"Frameless", u"縁無し", Qt::Window, Qt::FramelessWindowHint, {}, false},
    {"Tool", u"ツール", Qt::Tool, Qt::WindowMaximizeButtonHint, Qt::FramelessWindowHint, false},
    {"Fixed", u"固定", Qt::Window, {}, Qt::WindowMaximizeButtonHint, true},
    {"FixedTool", u"固定ツール", Qt::Tool, {}, Qt::WindowMaximizeButtonHint, true},
};

class WindowKind : public testing::TestWithParam<KindCase> {};

// Qt hides a window whose flags change: it is shown again in its place with its client size.
TEST_P(WindowKind, SetsFlagsOnAShownWindow) {
    // Position and client size are set before the kind, and the checks confirm they survive the
    // change of flags.
    const KindCase& k = GetParam();
    GuiSession s;
    ASSERT_TRUE(s.run(u"ウィンドウ2を作る\nウィンドウ２の位置は、「40,50」\n"
                      u"ウィンドウ２の中の大きさは、「300,200」\nウィンドウ２の種類は、" +
                      std::u16string(k.kind) + u"\nA＝ウィンドウ２の種類\n"));
    ui::KEXWindow* w = window2(s);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(s.var(u"A"), k.kind);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->pos(), QPoint(40, 50));
    EXPECT_EQ(w->client()->size(), QSize(300, 200));
    EXPECT_EQ(w->windowType(), k.type);
    // When on is empty, this holds for any flags.
    EXPECT_EQ(w->windowFlags() & k.on, k.on);
    EXPECT_FALSE(w->windowFlags() & k.off);
    EXPECT_EQ(w->minimumSize() == w->maximumSize(), k.fixed);
}

INSTANTIATE_TEST_SUITE_P(WindowKinds, WindowKind, testing::ValuesIn(kKindCases),
                         [](const auto& p) { return std::string(p.param.id); });

TEST(WindowKind, FullScreenAndBack) {
    GuiSession s;
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ウィンドウ２の位置と大きさは、「10,20,300,200」
ウィンドウ２の種類は、フルスクリーン
A＝ウィンドウ２の大きさ
ウィンドウ２の種類は、標準
B＝ウィンドウ２の位置と大きさ
)"));
    // Full screen takes the whole 1024x768 test screen. Going back to 標準 restores the earlier
    // place and size.
    EXPECT_EQ(s.var(u"A"), u"1024,768");
    EXPECT_EQ(s.var(u"B"), u"10,20,300,200,0");
}

// Staying on top is set before the kind changes. The flag must survive the change while the window
// stays shown.
TEST(WindowOnTop, IsAFlagTheWindowKeepsAcrossKinds) {
    GuiSession s;
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ウィンドウ２の最前面は、1
ウィンドウ２の種類は、ツール
A＝ウィンドウ２の最前面
)"));
    ui::KEXWindow* w = window2(s);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(s.var(u"A"), u"1");
    EXPECT_TRUE(w->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(w->windowType(), Qt::Tool);
    EXPECT_TRUE(w->isVisible());
}

TEST(WindowOpacity, FollowsTheClampedValue) {
    GuiSession s;
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ウィンドウ２の透明度は、40
)"));
    ui::KEXWindow* w = window2(s);
    ASSERT_NE(w, nullptr);
    // 透明度 40 gives an opacity of 1 - 40/100 = 0.6.
    EXPECT_NEAR(w->windowOpacity(), 0.6, 0.01);
}

// "file,index" splits at the last comma only when a whole number follows; clearing the icon
// clears nothing else.
TEST(WindowIcon, LoadsFromAnyReadableFile) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(Qt::red);
    const QString plain = dir.filePath("icon.png"), comma = dir.filePath("a,b.bmp");
    ASSERT_TRUE(image.save(plain));
    ASSERT_TRUE(image.save(comma));
    struct Case {
        QString value;
        bool loads;
    };
    // In "a,b.bmp", the text after the last comma is not a whole number, so the whole path is the
    // file. A trailing ",x" is therefore part of a file name that does not exist. With ",0" the
    // png loads, but with ",3" nothing loads.
    const Case cases[] = {{plain, true},
                          {plain + ",0", true},
                          {comma, true},
                          {plain + ",x", false},
                          {plain + ",3", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        GuiSession s;
        ASSERT_TRUE(
            s.run(u"ウィンドウ2を作る\nウィンドウ２の透明度は、30\nウィンドウ２のアイコンは、「" +
                  c.value.toStdU16String() + u"」\nA＝ウィンドウ２のアイコン\n"));
        ui::KEXWindow* w = window2(s);
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(!w->windowIcon().isNull(), c.loads);
        // The property reads back exactly what was written, even when nothing loaded.
        EXPECT_EQ(s.var(u"A"), c.value.toStdU16String());
    }
    GuiSession s;
    ASSERT_TRUE(
        s.run(u"ウィンドウ2を作る\nウィンドウ２の透明度は、30\nウィンドウ２のアイコンは、「" +
              plain.toStdU16String() + u"」\nウィンドウ２のアイコンは、「」\n"));
    ui::KEXWindow* w = window2(s);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->windowIcon().isNull());
    // 透明度 30 still gives 0.7 after the icon is cleared.
    EXPECT_NEAR(w->windowOpacity(), 0.7, 0.01);
}

// ---- 変形: the picture is checked before the window changes

class WindowShape : public testing::Test {
  protected:
    // Draws a red 30x20 rectangle from (5,5) on a white 40x30 picture. Cutting the corner colour,
    // white, must leave exactly that rectangle. The jpg holds the same picture, and blank is all
    // white, so nothing would be left of it.
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        QImage ring(40, 30, QImage::Format_RGB32);
        ring.fill(Qt::white);
        for (int y = 5; y < 25; ++y)
            for (int x = 5; x < 35; ++x) ring.setPixel(x, y, qRgb(255, 0, 0));
        ASSERT_TRUE(ring.save(dir_.filePath("ring.png")));
        ASSERT_TRUE(ring.save(dir_.filePath("ring.jpg")));
        QImage blank(40, 30, QImage::Format_RGB32);
        blank.fill(Qt::white);
        ASSERT_TRUE(blank.save(dir_.filePath("blank.png")));
    }
    std::u16string file(const char* name) { return dir_.filePath(name).toStdU16String(); }
    // Runs `program` after a window is made and reads its kind and shape flag.
    void run(GuiSession& s, const std::u16string& program) {
        ASSERT_TRUE(s.run(u"ウィンドウ2を作る\n" + program +
                          u"\nK＝ウィンドウ２の種類\nS＝ウィンドウ２の変形\n"));
    }

  private:
    QTemporaryDir dir_;
};

TEST_F(WindowShape, CutsThePicturesCornerColourAway) {
    GuiSession s;
    run(s, u"ウィンドウ２の絵は、「" + file("ring.png") + u"」\nウィンドウ２の変形は、1");
    EXPECT_EQ(s.var(u"K"), u"縁無し");
    EXPECT_EQ(s.var(u"S"), u"1");
    ui::KEXWindow* w = window2(s);
    ASSERT_NE(w, nullptr);
    // The bounds equal the red rectangle drawn in SetUp.
    EXPECT_EQ(w->mask().boundingRect(), QRect(5, 5, 30, 20));
    EXPECT_TRUE(w->isVisible());
}

TEST_F(WindowShape, AJpegIsRefusedAndChangesNothing) {
    GuiSession s;
    run(s, u"ウィンドウ２の絵は、「" + file("ring.jpg") + u"」\nウィンドウ２の変形は、1");
    EXPECT_EQ(s.var(u"K"), u"標準");
    EXPECT_EQ(s.var(u"S"), u"0");
    // Exactly one error is raised, and it must name JPEG and error number 90.
    ASSERT_EQ(s.errors().size(), 1u);
    EXPECT_NE(s.errors()[0].find(u"JPEG"), std::u16string::npos);
    EXPECT_NE(s.errors()[0].find(u"エラー番号90"), std::u16string::npos);
}

TEST_F(WindowShape, NothingLeftOrNoPictureChangesNothing) {
    // There are four cases: a picture with nothing left after cutting, 変形 with no picture, 変形画像
    // from a missing file, and 変形画像 from an all-white file on a white background.
    const std::u16string programs[] = {
        u"ウィンドウ２の絵は、「" + file("blank.png") + u"」\nウィンドウ２の変形は、1",
        u"ウィンドウ２の変形は、1", u"ウィンドウ２の変形画像は、「" + file("missing.png") + u"」",
        u"ウィンドウ２の背景は、白\nウィンドウ２の変形画像は、「" + file("blank.png") + u"」"};
    for (const std::u16string& program : programs) {
        SCOPED_TRACE(toUtf8(program));
        GuiSession s;
        run(s, program);
        EXPECT_EQ(s.var(u"K"), u"標準");
        EXPECT_EQ(s.var(u"S"), u"0");
        ui::KEXWindow* w = window2(s);
        ASSERT_NE(w, nullptr);
        EXPECT_TRUE(w->mask().isEmpty());
    }
}

// 変形画像 with a file records the shape; removing it keeps the kind.
TEST_F(WindowShape, FromAFileIsRecordedAndRemovingKeepsTheKind) {
    GuiSession s;
    ASSERT_TRUE(s.run(u"ウィンドウ2を作る\nウィンドウ２の背景は、白\nウィンドウ２の変形画像は、「" +
                      file("ring.png") +
                      u"」\nA＝ウィンドウ２の変形\nウィンドウ２の変形は、0\n"
                      u"K＝ウィンドウ２の種類\nS＝ウィンドウ２の変形\n"));
    EXPECT_EQ(s.var(u"A"), u"1");
    EXPECT_EQ(s.var(u"K"), u"縁無し");
    EXPECT_EQ(s.var(u"S"), u"0");
    ui::KEXWindow* w = window2(s);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->mask().isEmpty());
}

// ---- エンター and キャンセル: the window's key filter presses them

void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    // Esc carries the ESC character as its text, while Return and Enter carry a carriage return,
    // as a real key press would.
    const QString text = key == Qt::Key_Escape ? QStringLiteral("\x1b") : QStringLiteral("\r");
    QKeyEvent press(QEvent::KeyPress, key, mods, text);
    QKeyEvent release(QEvent::KeyRelease, key, mods, text);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Buttons 3 and 1 both get エンター, button 3 first. A record of "E" shows that only button 1, the one
// set last, is pressed.
constexpr std::u16string_view kDefaultProgram = uR"(ウィンドウ2を作る
ボタン1を作る
ボタン2を作る
ボタン3を作る
テキスト1を作る
文章テキスト1を作る
ボタン３のエンターは、1
ボタン１のエンターは、1
ボタン２のキャンセルは、1
記録＝「」
待機
手順は　ウィンドウ２のボタン１をクリック
　記録＝記録＆「E」
終わり
手順は　ウィンドウ２のボタン２をクリック
　記録＝記録＆「C」
終わり
手順は　ウィンドウ２のボタン３をクリック
　記録＝記録＆「3」
終わり
)";

struct KeyCase {
    const char* id;
    std::u16string_view target; // where the key goes
    int key;
    Qt::KeyboardModifiers mods;
    std::u16string_view record; // the buttons pressed
};
// Ctrl+Enter presses nothing. Enter in the multi-line box makes a line break instead of pressing
// the default button, but Esc there still presses the cancel button.
const KeyCase kKeyCases[] = {
    {"EnterInATextPressesTheDefault", u"ウィンドウ２のテキスト１", Qt::Key_Return, {}, u"E"},
    {"KeypadEnterToo", u"ウィンドウ２のテキスト１", Qt::Key_Enter, Qt::KeypadModifier, u"E"},
    {"EnterOnTheWindow", u"ウィンドウ２", Qt::Key_Return, {}, u"E"},
    {"EscPressesTheCancel", u"ウィンドウ２のテキスト１", Qt::Key_Escape, {}, u"C"},
    {"CtrlEnterPressesNothing", u"ウィンドウ２のテキスト１", Qt::Key_Return, Qt::ControlModifier,
     u""},
    {"EnterInAMultiLineTextIsALineBreak", u"ウィンドウ２の文章テキスト１", Qt::Key_Return, {}, u""},
    {"EscInAMultiLineTextPressesTheCancel",
     u"ウィンドウ２の文章テキスト１",
     Qt::Key_Escape,
     {},
     u"C"},
};

class DefaultButton : public testing::TestWithParam<KeyCase> {};

TEST_P(DefaultButton, KeysPressTheWindowsButtons) {
    const KeyCase& k = GetParam();
    GuiSession s;
    QString multiLine;
    s.onWait([&] {
        // A key aimed at the window itself is sent to its client widget.
        QWidget* target = k.target == u"ウィンドウ２" ? s.client(k.target) : s.widget(k.target);
        ASSERT_NE(target, nullptr);
        pressKey(target, k.key, k.mods);
        if (auto* t = qobject_cast<QPlainTextEdit*>(s.widget(u"ウィンドウ２の文章テキスト１")))
            multiLine = t->toPlainText();
        s.stop();
    });
    ASSERT_TRUE(s.run(kDefaultProgram));
    EXPECT_EQ(s.var(u"記録"), k.record);
    // Only Return in the multi-line box checks its text, which must be exactly one line break.
    if (k.target == u"ウィンドウ２の文章テキスト１" && k.key == Qt::Key_Return) {
        EXPECT_EQ(multiLine, QStringLiteral("\n"));
    }
}

INSTANTIATE_TEST_SUITE_P(Keys, DefaultButton, testing::ValuesIn(kKeyCases),
                         [](const auto& p) { return std::string(p.param.id); });

// A default button that is switched off or hidden is not pressed.
TEST(DefaultButton, OnlyWhileItCanBePressed) {
    // Button 3 also has エンター, yet the record stays empty. This shows that the disabled or hidden
    // button 1 is not replaced by button 3.
    for (std::u16string_view change : {u"ボタン１の有効は、0", u"ボタン１の表示は、0"}) {
        SCOPED_TRACE(toUtf8(change));
        GuiSession s;
        s.onWait([&] {
            QWidget* target = s.widget(u"ウィンドウ２のテキスト１");
            ASSERT_NE(target, nullptr);
            pressKey(target, Qt::Key_Return);
            s.stop();
        });
        std::u16string program(kDefaultProgram);
        // 待機 is 2 UTF-16 units, so the change is inserted just before it and still runs before the
        // wait.
        program.replace(program.find(u"待機"), 2, std::u16string(change) + u"\n待機");
        ASSERT_TRUE(s.run(program));
        EXPECT_EQ(s.var(u"記録"), u"");
    }
}

} // namespace
} // namespace tavomi::gui
