// A notification area that records what the program shows on it; the test clicks the icon
// through `click`.
#pragma once

#include "platform/tray.h"

#include <vector>

namespace tavomi {

class RecordingTray : public Tray {
  public:
    struct Balloon {
        QString title, text;
        BalloonIcon icon;
        int milliseconds;
    };
    bool present = true; // a desktop with a notification area
    bool shown = false;
    QIcon icon;
    QString tip;
    int shows = 0, hides = 0;
    std::vector<Balloon> balloons;

    bool available() override { return present; }
    void show(const QIcon& i, const QString& t) override {
        icon = i;
        tip = t;
        shown = true;
        ++shows;
    }
    void hide() override {
        shown = false;
        ++hides;
    }
    void balloon(const QString& title, const QString& text, BalloonIcon i, int ms) override {
        balloons.push_back({title, text, i, ms});
    }
    // As the desktop reports a click: only on a shown icon.
    void click(Click c) {
        if (shown && onClick) onClick(c);
    }
};

} // namespace tavomi
