// The desktop's notification area: one icon of the program's, its tip, balloons on it, and
// the clicks the user makes on it.
#pragma once

#include <QIcon>
#include <QString>
#include <functional>
#include <memory>

namespace tavomi {

class Tray {
  public:
    enum class Click { Left, Double, Right, Middle };
    enum class BalloonIcon { None, Information, Warning, Critical };

    virtual ~Tray() = default;
    // Whether the desktop shows a notification area now (none on the offscreen platform).
    virtual bool available() = 0;
    // Shows the icon, or changes the shown one.
    virtual void show(const QIcon& icon, const QString& tip) = 0;
    virtual void hide() = 0;
    virtual void balloon(const QString& title, const QString& text, BalloonIcon icon,
                         int milliseconds) = 0;

    // Receives the clicks on the shown icon.
    std::function<void(Click)> onClick;
};

// The notification area through QSystemTrayIcon (the application must exist).
std::unique_ptr<Tray> makeQtTray();

} // namespace tavomi
