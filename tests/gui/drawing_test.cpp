// Transitions under a clock the test drives: they end with the source shown, never take more
// than five seconds of it, and draw the end at once when the program is stopped.
#include "core/interp.h"
#include "fakes/test_dialogs.h"
#include "library/families.h"
#include "platform/qt_platform.h"
#include "ui/window_layer.h"

#include <QString>
#include <gtest/gtest.h>

namespace tavomi {
namespace {

// Time moves only when the program sleeps.
class FakeClock : public Clock {
  public:
    double now = 0;
    double monotonicMs() override { return now; }
    double uptimeMs() override { return now; }
};

class FakePump : public EventPump {
  public:
    FakePump(EventPump& inner, FakeClock& clock) : inner_(inner), clock_(clock) {}
    void deliverPending() override { inner_.deliverPending(); }
    void sleepMs(int ms) override {
        clock_.now += ms;
        ++sleeps;
        if (stopAfterSleeps && sleeps >= stopAfterSleeps && interp) interp->stopFlag = true;
        inner_.deliverPending();
    }
    int sleeps = 0;
    int stopAfterSleeps = 0;
    Interp* interp = nullptr;

  private:
    EventPump& inner_;
    FakeClock& clock_;
};

constexpr FamilyBinder kUpper[] = {ui::bindWindowsFamily};

struct Session {
    struct Starter {
        Starter() { ensureQtApplication(); }
    } starter;
    TestDialogs dialogs;
    QtEventPump qtPump;
    FakeClock clock;
    FakePump pump{qtPump, clock};
    Interp interp{Platform{&dialogs, &pump, &clock}, buildVocabulary(kUpper)};
    ui::WindowLayer layer{interp};

    Text var(const char16_t* name) {
        Text value;
        interp.getVariable(Text(name), Text(), value);
        return value;
    }
};

// Two 40×40 boxes: blue source, white destination.
constexpr char16_t kBoxes[] = u"ピクチャー1を作る\n"
                              u"ピクチャー１の大きさは、42,42\n"
                              u"場所は、ピクチャー1\n"
                              u"背景は、青\n"
                              u"ピクチャー2を作る\n"
                              u"ピクチャー２の大きさは、42,42\n"
                              u"場所は、ピクチャー2\n"
                              u"背景は、白\n";

TEST(Transitions, EndWithTheSourceWithinFiveSeconds) {
    const struct {
        const char16_t* command;
        double atLeastMs;
    } cases[] = {
        {u"ピクチャー1をピクチャー2に100でフェードイン", 40},         // 3 frames of 20 ms
        {u"ピクチャー1をピクチャー2に1でフェードイン", 2000},         // 5.1 s asked: larger steps
        {u"ピクチャー1をピクチャー2に「1,100」でスライドイン", 3800}, // 40 frames of 100 ms
        {u"ピクチャー1をピクチャー2に「10,10」でランダムドット", 300},
        {u"ピクチャー1をピクチャー2に「1,100」でランダムライン", 3000}, // 32 frames of 100 ms
    };
    for (const auto& c : cases) {
        Session s;
        s.interp.run(Text(kBoxes) + c.command + u"\nC＝色(20,20)\nD＝色(0,39)\n", u"t.kex", false);
        SCOPED_TRACE(std::string(QString::fromStdU16String(c.command).toUtf8()));
        EXPECT_EQ(s.var(u"C"), u"&h0000FF");
        EXPECT_EQ(s.var(u"D"), u"&h0000FF");
        EXPECT_GE(s.clock.now, c.atLeastMs);
        EXPECT_LE(s.clock.now, 5000);
    }
}

TEST(Transitions, StoppingDrawsTheEnd) {
    Session s;
    s.pump.interp = &s.interp;
    s.pump.stopAfterSleeps = 3;
    s.interp.run(Text(kBoxes) + u"ピクチャー1をピクチャー2に1でフェードイン\n", u"t.kex", false);
    EXPECT_LT(s.clock.now, 200);
    s.interp.stopFlag = false;
    s.interp.run(u"場所は、ピクチャー2\nC＝色(20,20)\n", u"u.kex", true);
    EXPECT_EQ(s.var(u"C"), u"&h0000FF");
}

} // namespace
} // namespace tavomi
