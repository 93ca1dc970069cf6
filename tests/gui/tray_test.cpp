// The notification-area icon through a recording tray: the window's caption as its tip (cut),
// the runtime's own icon when the window has none, balloons never shown as boxes, and clicks
// handed to the window's procedures.
#include "fakes/recording_tray.h"
#include "gui/harness.h"

#include <gtest/gtest.h>

namespace tavomi::gui {
namespace {

// The window is hidden and has no icon of its own. The tray must still show the caption as its tip
// and a usable icon, and the window must stay hidden.
TEST(TrayIcon, ShowsTheWindowsCaptionAndTheRuntimesIcon) {
    RecordingTray tray;
    GuiSession s;
    s.interp.platform.tray = &tray;
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ウィンドウ２の名前は、「Hello」
ウィンドウ２の表示は、0
ウィンドウ２をタスクトレイに追加
A＝ウィンドウ２の表示
)"));
    EXPECT_TRUE(tray.shown);
    EXPECT_EQ(tray.tip, QStringLiteral("Hello"));
    EXPECT_FALSE(tray.icon.isNull());
    // A non-null QIcon can still render nothing, so the icon is checked at the tray's 16x16 size
    // too.
    EXPECT_FALSE(tray.icon.pixmap(16, 16).isNull());
    EXPECT_EQ(s.var(u"A"), u"0") << "adding the icon shows no window";
    EXPECT_TRUE(s.errors().empty());
}

// Texts are cut to fixed lengths. A 200-character caption leaves a 127-character tip, a
// 300-character text leaves 255, and a 70-character title leaves 63.
TEST(TrayIcon, TipAndBalloonsAreCut) {
    RecordingTray tray;
    GuiSession s;
    s.interp.platform.tray = &tray;
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ウィンドウ２の名前は、繰り返せ（200、「あ」）
ウィンドウ２をタスクトレイに追加
本文＝繰り返せ（300、「い」）
題＝繰り返せ（70、「う」）
本文をタスクトレイに題として表示
「本文」を通知領域に表示
「警告」をタスクトレイに48で表示
)"));
    ASSERT_EQ(tray.balloons.size(), 3u);
    EXPECT_EQ(tray.tip.size(), 127);
    EXPECT_EQ(tray.balloons[0].text.size(), 255);
    EXPECT_EQ(tray.balloons[0].title.size(), 63);
    // The program gives no time for this balloon, so 15000 ms is the value recorded.
    EXPECT_EQ(tray.balloons[0].milliseconds, 15000);
    EXPECT_EQ(tray.balloons[1].title, tray.tip.left(63)) << "an empty title is the tip";
    EXPECT_EQ(tray.balloons[1].text, QStringLiteral("本文"));
    // The number 48 given with the balloon selects the warning icon.
    EXPECT_EQ(tray.balloons[2].icon, Tray::BalloonIcon::Warning);
    EXPECT_TRUE(s.dialogs.boxes.empty()) << "balloons never go to the presenter";
}

// With present false, none of the steps shows, hides or records anything, and none of them raises
// an error.
TEST(TrayIcon, NothingWithoutAnIconOrANotificationArea) {
    RecordingTray tray;
    tray.present = false;
    GuiSession s;
    s.interp.platform.tray = &tray;
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
「早い」をタスクトレイに表示
ウィンドウ２をタスクトレイに追加
「やあ」をタスクトレイに表示
タスクトレイを消す
タスクトレイを消す
)"));
    EXPECT_EQ(tray.shows, 0);
    EXPECT_EQ(tray.hides, 0);
    EXPECT_TRUE(tray.balloons.empty());
    EXPECT_TRUE(s.dialogs.boxes.empty());
    EXPECT_TRUE(s.errors().empty());
}

// The first balloon comes before any icon exists and the second after the icon was removed, so
// neither is recorded. Two removals count as a single hide.
TEST(TrayIcon, RemovedOnceAndAtTheEnd) {
    RecordingTray tray;
    {
        GuiSession s;
        s.interp.platform.tray = &tray;
        ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
「早い」をタスクトレイに表示
ウィンドウ２をタスクトレイに追加
タスクトレイを消す
タスクトレイを消す
「遅い」をタスクトレイに表示
ウィンドウ２をタスクトレイに追加
)"));
        EXPECT_TRUE(tray.balloons.empty());
        EXPECT_EQ(tray.hides, 1);
        EXPECT_TRUE(tray.shown);
    }
    EXPECT_FALSE(tray.shown) << "the run's end takes the icon away";
    EXPECT_FALSE(tray.onClick) << "no call into a finished run";
}

// A left click and a double click run their own procedures, and a right click reads 押したボタン as 2.
// The middle click adds no entry to the record.
TEST(TrayIcon, ClicksRunTheWindowsProcedures) {
    RecordingTray tray;
    GuiSession s;
    s.interp.platform.tray = &tray;
    s.onWait([&] {
        tray.click(Tray::Click::Left);
        tray.click(Tray::Click::Double);
        tray.click(Tray::Click::Right);
        tray.click(Tray::Click::Middle);
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(記録＝「」
ウィンドウ2を作る
ウィンドウ２をタスクトレイに追加
待機
手順は　ウィンドウ２をクリック
　記録＝記録＆「click,」
終わり
手順は　ウィンドウ２をダブルクリック
　記録＝記録＆「double,」
終わり
手順は　ウィンドウ２を右クリック
　記録＝記録＆「right:」＆押したボタン＆「,」
終わり
)"));
    EXPECT_EQ(s.var(u"記録"), u"click,double,right:2,");
}

} // namespace
} // namespace tavomi::gui
