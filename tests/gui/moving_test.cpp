// 移動開始 on a control: the control follows the mouse while the left button stays down, and
// only then. Handlers hung on a window see its events before the program, in order.
#include "gui/harness.h"
#include "ui/layer.h"
#include "ui/window_hooks.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

namespace tavomi::gui {
namespace {

// A mouse event for `w` at `at`, a point of its parent: the pointer's screen position does not
// move with the control.
void send(QWidget* w, QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent e(type, QPointF(w->mapFromParent(at)), QPointF(w->parentWidget()->mapToGlobal(at)),
                  button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

const char16_t* const kDragProgram = uR"(ウィンドウ2を作る
ラベル1を作る
ラベル１の内容は、「つかむ」
ラベル１の位置は、「10,10」
待機
手順は　ウィンドウ２のラベル１でマウスのボタンを下げる
　もし押したボタンが、1なら、ラベル１を移動開始
終わり
)";

TEST(StartMove, DraggingMovesTheControlUntilRelease) {
    GuiSession s;
    s.onWait([&] {
        QWidget* label = s.widget(u"ラベル１");
        ASSERT_NE(label, nullptr);
        send(label, QEvent::MouseButtonPress, {15, 15}, Qt::LeftButton, Qt::LeftButton);
        send(label, QEvent::MouseMove, {35, 45}, Qt::NoButton, Qt::LeftButton);
        send(label, QEvent::MouseMove, {55, 35}, Qt::NoButton, Qt::LeftButton);
        send(label, QEvent::MouseButtonRelease, {55, 35}, Qt::LeftButton, Qt::NoButton);
        // After the release the control stays where it was left.
        send(label, QEvent::MouseMove, {90, 90}, Qt::NoButton, Qt::NoButton);
        s.stop();
    });
    ASSERT_TRUE(s.run(kDragProgram));
    QWidget* label = s.widget(u"ラベル１");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->pos(), QPoint(50, 30));
}

TEST(StartMove, NothingWithoutTheLeftButton) {
    GuiSession s;
    s.onWait([&] {
        QWidget* label = s.widget(u"ラベル１");
        ASSERT_NE(label, nullptr);
        send(label, QEvent::MouseButtonPress, {15, 15}, Qt::RightButton, Qt::RightButton);
        send(label, QEvent::MouseMove, {35, 45}, Qt::NoButton, Qt::RightButton);
        send(label, QEvent::MouseButtonRelease, {35, 45}, Qt::RightButton, Qt::NoButton);
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(ウィンドウ2を作る
ラベル1を作る
ラベル１の位置は、「10,10」
待機
手順は　ウィンドウ２のラベル１でマウスのボタンを下げる
　ラベル１を移動開始
終わり
)"));
    QWidget* label = s.widget(u"ラベル１");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->pos(), QPoint(10, 10));
}

class Recorder : public ui::WindowEventHandler {
  public:
    Recorder(std::string name, std::string& log, bool consume)
        : name_(std::move(name)), log_(log), consume_(consume) {}
    bool windowEvent(QObject*, QEvent* e) override {
        if (e->type() != QEvent::MouseButtonPress) return false;
        log_ += name_ + ",";
        return consume_;
    }

  private:
    std::string name_;
    std::string& log_;
    bool consume_;
};

TEST(WindowHandlers, OfferedInOrderBeforeTheProgram) {
    GuiSession s;
    std::string log;
    Recorder first("first", log, false), second("second", log, true), third("third", log, true);
    s.onWait([&] {
        ui::UiState* st = ui::existingUiState(s.interp);
        ASSERT_NE(st, nullptr);
        ui::UiObject* w = ui::resolveReference(s.interp, *st, u"ウィンドウ２", true, nullptr);
        ASSERT_NE(w, nullptr);
        // A click before any handler reaches the program.
        click(s.client(u"ウィンドウ２"));
        ui::addWindowEventHandler(*w, &first);
        ui::addWindowEventHandler(*w, &second);
        ui::addWindowEventHandler(*w, &third);
        click(s.client(u"ウィンドウ２"));
        ui::removeWindowEventHandler(*w, &second);
        click(s.client(u"ウィンドウ２"));
        ui::removeWindowEventHandler(*w, &first);
        ui::removeWindowEventHandler(*w, &third);
        s.stop();
    });
    ASSERT_TRUE(s.run(uR"(記録＝「」
ウィンドウ2を作る
待機
手順は　ウィンドウ２でマウスのボタンを下げる
　記録＝記録＆「down,」
終わり
)"));
    EXPECT_EQ(log, "first,second,first,third,");
    EXPECT_EQ(s.var(u"記録"), u"down,");
}

} // namespace
} // namespace tavomi::gui
