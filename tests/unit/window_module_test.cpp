// The executable's side of the window module: the stand-ins that answer until the module is
// needed. The module itself is exercised by the window scripts and the command-line tests.
#include "core/interp.h"
#include "fakes/test_dialogs.h"
#include "library/families.h"
#include "platform/posix_clock.h"
#include "startup/window_module.h"
#include "ui/window_layer.h"

#include <gtest/gtest.h>

namespace tavomi {
namespace {

// The forwarders stand for the module's handlers in the executable's vocabulary, so the two
// vocabularies must bind the same spellings with the same particles and counts.
TEST(WindowModule, ForwardersBindTheWindowFamilyAsTheModuleDoes) {
    constexpr FamilyBinder module[] = {ui::bindWindowsFamily};
    constexpr FamilyBinder forwarded[] = {bindWindowForwarders};
    const auto a = buildVocabulary(module);
    const auto b = buildVocabulary(forwarded);
    const std::pair<const Table*, const Table*> tables[] = {
        {&a->commands, &b->commands}, {&a->functions, &b->functions}, {&a->settings, &b->settings}};
    for (const auto& [ta, tb] : tables) {
        ASSERT_EQ(ta->entries().size(), tb->entries().size());
        for (size_t i = 0; i < ta->entries().size(); ++i) {
            const CmdEntry& x = *ta->entries()[i];
            const CmdEntry& y = *tb->entries()[i];
            SCOPED_TRACE(toUtf8(x.name));
            EXPECT_EQ(x.name, y.name);
            EXPECT_EQ(x.key, y.key);
            EXPECT_EQ(x.bound, y.bound);
            EXPECT_EQ(x.flags, y.flags);
            EXPECT_EQ(x.joshi, y.joshi);
            EXPECT_EQ(x.perfectMatch, y.perfectMatch);
            EXPECT_EQ(x.command != nullptr, y.command != nullptr);
            EXPECT_EQ(x.function != nullptr, y.function != nullptr);
            EXPECT_EQ(x.setting != nullptr, y.setting != nullptr);
        }
    }
}

struct Session {
    TestDialogs dialogs;
    PosixClock clock;
    SleepingPump pump;
    constexpr static FamilyBinder kUpper[] = {bindWindowForwarders};
    Interp interp{Platform{&dialogs, &pump, &clock}, buildVocabulary(kUpper)};
    WindowModule module;
    LazyWindowLayer layer{interp, module};
};

// Texts that cannot name an object leave the module closed (opening it here would end the test
// program: there is no module beside it), and the stand-in answers as the layer does before any
// window exists.
TEST(WindowModule, ProgramsWithoutWindowsNeverOpenIt) {
    Session s;
    EXPECT_EQ(s.interp.objects, &s.layer);
    EXPECT_EQ(s.interp.platform.desktopWindows, &s.layer);
    s.interp.run(u"手順は　ボタンの処理\n"
                 u"　「手順」を表示\n"
                 u"終わり\n"
                 u"A＝「あいう」\n"
                 u"Aの文字数を表示\n"
                 u"ボタンの処理\n"
                 u"「ウィンドウ」を表示\n"
                 u"C＝Aの2\n"
                 u"Cを表示\n"
                 u"「あ」を未知の命令\n",
                 u"", false);
    EXPECT_FALSE(s.module.isOpen());
    EXPECT_FALSE(s.layer.attached());
    ASSERT_GE(s.dialogs.boxes.size(), 5u);
    EXPECT_EQ(s.dialogs.boxes[1].text, u"手順");
    EXPECT_EQ(s.dialogs.boxes[2].text, u"ウィンドウ");
    EXPECT_EQ(s.dialogs.boxes[3].text, u"Aの2");
    Text value;
    for (const char16_t* text : {u"Aの長さ", u"変数の値", u"「ボタン1」の文字"}) {
        SCOPED_TRACE(toUtf8(text));
        EXPECT_FALSE(s.layer.readProperty(s.interp, text, u"", value));
        EXPECT_FALSE(s.layer.isPropertyTarget(s.interp, text));
        EXPECT_FALSE(s.layer.objectExists(s.interp, text));
        EXPECT_FALSE(s.layer.objectText(s.interp, text, value));
        EXPECT_FALSE(s.layer.deleteSelection(s.interp, text));
        EXPECT_FALSE(s.layer.showWindow(s.interp, text, u"", u"", u""));
    }
    EXPECT_FALSE(s.layer.isWindow(s.interp, 1));
    EXPECT_FALSE(s.layer.isMainWindow(s.interp, 1));
    EXPECT_FALSE(s.module.isOpen());
}

TEST(WindowModule, TheStandInLeavesWithItsInterpreter) {
    TestDialogs dialogs;
    PosixClock clock;
    SleepingPump pump;
    Interp interp{Platform{&dialogs, &pump, &clock}, buildVocabulary()};
    WindowModule module;
    {
        LazyWindowLayer layer(interp, module);
        EXPECT_EQ(LazyWindowLayer::of(interp), &layer);
    }
    EXPECT_EQ(interp.objects, nullptr);
    EXPECT_EQ(interp.platform.desktopWindows, nullptr);
    EXPECT_EQ(LazyWindowLayer::of(interp), nullptr);
    EXPECT_FALSE(static_cast<bool>(module.onOpen));
    // A new run (which clears the families' state) still finds the stand-in.
    LazyWindowLayer layer(interp, module);
    interp.run(u"A＝1", u"", false);
    EXPECT_EQ(LazyWindowLayer::of(interp), &layer);
}

} // namespace
} // namespace tavomi
