// Keys a program sends with 入力 and 入力２: at its own windows they are key events of the
// focused widget (text boxes take them, key procedures run); for another program's window they
// go to the desktop after that window is activated.
#include "gui/harness.h"
#include "platform/processes.h"
#include "platform/send_keys.h"

#include <gtest/gtest.h>

#include <QLineEdit>

#include <string>
#include <unistd.h>

namespace tavomi::gui {
namespace {

// One other program's window, "メモ - editor" of process 4242; activation makes it active.
class FakeDesktop : public DesktopWindows {
  public:
    std::vector<std::string> calls;

    std::vector<DesktopWindow> list() override {
        DesktopWindow w;
        w.handle = 7;
        w.className = "Editor";
        w.title = "メモ - editor";
        w.visible = true;
        w.pid = 4242;
        return {w};
    }
    std::string activeTitle() override { return active_; }
    bool activate(const std::string& title) override {
        calls.push_back("activate " + title);
        if (!std::string("メモ - editor").starts_with(title)) return false;
        active_ = "メモ - editor";
        return true;
    }
    bool activateHandle(unsigned long long handle) override {
        calls.push_back("handle " + std::to_string(handle));
        active_ = "メモ - editor";
        return handle == 7;
    }
    bool closeByTitle(const std::string&) override { return false; }

  private:
    std::string active_;
};

class RecordingSender : public KeySender {
  public:
    std::vector<KeyStroke> keys;
    bool send(const std::vector<KeyStroke>& k) override {
        keys.insert(keys.end(), k.begin(), k.end());
        return true;
    }
};

TEST(SendKeys, TypeIntoTheFocusedTextBoxAndRaiseItsKeyEvents) {
    GuiSession s;
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
テキスト1を作る
テキスト2を作る
ウィンドウ２を表示
押した＝「」
入力された＝「」
テキスト１に焦点
「ab+c{LEFT}X{END}{BS}」を入力
一＝テキスト１の内容
「{TAB}hello あ~」を入力
二＝テキスト２の内容
「Ab1」を入力２
三＝テキスト２の内容
終了
手順は　ウィンドウ２のテキスト１でキーボードを押す
　押した＝押した＆押したキー＆「/」
終わり
手順は　ウィンドウ２のテキスト２に入力
　入力された＝入力された＆押したキー
終わり
)"));
    EXPECT_TRUE(s.errors().empty());
    EXPECT_EQ(s.var(u"一"), u"abX");
    // Shift goes down as a key of its own before the shifted character, as on a keyboard.
    EXPECT_EQ(s.var(u"押した"), u"A/B/Shift/シフト＋C/←/Shift/シフト＋X/End/BackSpace/Tab/");
    EXPECT_EQ(s.var(u"二"), u"hello あ");
    EXPECT_EQ(s.var(u"入力された"), u"hello あa21");
    // 入力２ presses character codes as key codes: "A" is the A key (unshifted), "b" (98) the
    // keypad's 2.
    EXPECT_EQ(s.var(u"三"), u"hello あa21");
}

TEST(SendKeys, ATargetOfTheRuntimeItselfIsOneOfItsWindows) {
    GuiSession s;
    FakeDesktop desktop;
    s.interp.platform.desktopWindows = &desktop;
    const std::u16string program = uR"(ウィンドウ2を作る
テキスト1を作る
ウィンドウ２を表示
ウィンドウ３を作る
テキスト1を作る
ウィンドウ３を表示
ウィンドウ３の名前は、「控え - 下書き」
ウィンドウ２に焦点
「xy」を「下書き」に入力
三＝ウィンドウ３のテキスト１の内容
「z」を【pid】に入力
三後＝ウィンドウ３のテキスト１の内容
二＝ウィンドウ２のテキスト１の内容
終了
)";
    ASSERT_TRUE(s.run(replaceAll(program, u"【pid】", fromUtf8(std::to_string(getpid())))));
    EXPECT_EQ(s.var(u"三"), u"xy");
    // The process's own id names its active window, the one brought forward last.
    EXPECT_EQ(s.var(u"三後"), u"xyz");
    EXPECT_EQ(s.var(u"二"), u"");
    EXPECT_TRUE(desktop.calls.empty());
}

// Another program's window: activated through the desktop, then the keys are pressed there.
struct DesktopCase {
    const char* id;
    std::u16string_view statement;
    std::vector<std::string> calls; // activations, in order
    std::vector<KeyStroke> keys;
};

const DesktopCase kDesktopCases[] = {
    {"ByTitle",
     u"「ab{ENTER}」を「メモ」に入力",
     {"activate メモ"},
     {{0, 'a', 0}, {0, 'b', 0}, {13, 0, 0}}},
    {"ByProcessId", u"「^s」を4242に入力", {"handle 7"}, {{0, 's', kSendControl}}},
    {"ByFullWidthProcessId", u"「x」を「４２４２」に入力", {"handle 7"}, {{0, 'x', 0}}},
    // Not found: the keys go where the focus is, which is not the runtime's.
    {"NotFound", u"「x」を「無い窓」に入力", {"activate 無い窓"}, {{0, 'x', 0}}},
    {"NoTarget", u"「x」を入力", {}, {{0, 'x', 0}}},
    {"Codes",
     u"「Ab1あ」を「メモ」に入力２",
     {"activate メモ"},
     {{65, 0, 0}, {98, 0, 0}, {49, 0, 0}}},
    // A malformed text sends nothing and activates nothing.
    {"Malformed", u"「{NOSUCHKEY}」を「メモ」に入力", {}, {}},
};

class SendKeysToDesktop : public testing::TestWithParam<DesktopCase> {};

TEST_P(SendKeysToDesktop, ActivatesThenPresses) {
    const DesktopCase& c = GetParam();
    GuiSession s;
    FakeDesktop desktop;
    RecordingSender sender;
    s.interp.platform.desktopWindows = &desktop;
    s.interp.platform.keySender = &sender;
    ASSERT_TRUE(s.run(std::u16string(c.statement) + u"\n"));
    EXPECT_TRUE(s.errors().empty());
    EXPECT_EQ(desktop.calls, c.calls);
    EXPECT_EQ(sender.keys, c.keys);
}

INSTANTIATE_TEST_SUITE_P(Cases, SendKeysToDesktop, testing::ValuesIn(kDesktopCases),
                         [](const auto& p) { return std::string(p.param.id); });

TEST(SendKeysToDesktop, ProtectionRefusesBeforeAnythingHappens) {
    GuiSession s;
    FakeDesktop desktop;
    RecordingSender sender;
    s.interp.platform.desktopWindows = &desktop;
    s.interp.platform.keySender = &sender;
    s.interp.protectionFlags[2] = true;
    ASSERT_TRUE(s.run(u"「x」を「メモ」に入力\n「y」を入力\n"));
    EXPECT_EQ(s.errors().size(), 2u);
    EXPECT_TRUE(desktop.calls.empty());
    EXPECT_TRUE(sender.keys.empty());
}

} // namespace
} // namespace tavomi::gui
