/*
 * Implements Tray with a Qt system tray icon: the QSystemTrayIcon is created on the first show and
 * then kept while the tray lives. hide only hides it, and balloon messages are shown only while it
 * is visible. Qt activation reasons are turned into Click values and passed to onClick when a
 * callback is set.
 */
#include "platform/tray.h"

#include <QSystemTrayIcon>

namespace tavomi {

namespace {

class QtTray : public Tray {
  public:
    bool available() override { return QSystemTrayIcon::isSystemTrayAvailable(); }

    void show(const QIcon& icon, const QString& tip) override {
        if (!icon_) {
            icon_ = std::make_unique<QSystemTrayIcon>();
            // The lambda captures this; the connection belongs to icon_, which this object owns,
            // so it ends together with the tray.
            QObject::connect(icon_.get(), &QSystemTrayIcon::activated,
                             [this](QSystemTrayIcon::ActivationReason r) { activated(r); });
        }
        icon_->setIcon(icon);
        icon_->setToolTip(tip);
        icon_->show();
    }

    void hide() override {
        if (icon_) icon_->hide();
    }

    void balloon(const QString& title, const QString& text, BalloonIcon icon,
                 int milliseconds) override {
        if (!icon_ || !icon_->isVisible()) return;
        // Indexed by the BalloonIcon value, so that enumeration's order has to match NoIcon,
        // Information, Warning, Critical.
        static constexpr QSystemTrayIcon::MessageIcon kIcons[] = {
            QSystemTrayIcon::NoIcon, QSystemTrayIcon::Information, QSystemTrayIcon::Warning,
            QSystemTrayIcon::Critical};
        icon_->showMessage(title, text, kIcons[static_cast<int>(icon)], milliseconds);
    }

  private:
    void activated(QSystemTrayIcon::ActivationReason r) {
        if (!onClick) return;
        switch (r) {
        case QSystemTrayIcon::Trigger:
            onClick(Click::Left);
            break;
        case QSystemTrayIcon::DoubleClick:
            onClick(Click::Double);
            break;
        case QSystemTrayIcon::Context:
            onClick(Click::Right);
            break;
        case QSystemTrayIcon::MiddleClick:
            onClick(Click::Middle);
            break;
        // Any other activation reason is ignored.
        default:
            break;
        }
    }

    std::unique_ptr<QSystemTrayIcon> icon_;
};

} // namespace

std::unique_ptr<Tray> makeQtTray() {
    return std::make_unique<QtTray>();
}

} // namespace tavomi
