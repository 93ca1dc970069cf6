#include "platform/qt_platform.h"

#include <QApplication>
#include <QByteArray>
#include <cstdlib>

namespace tavomi {

void ensureQtApplication() {
    if (QCoreApplication::instance() != nullptr) return;
    // Without a display Qt would abort at start; the offscreen platform lets windows and
    // controls exist headless. A platform the user chose is left alone.
    if (!displayAvailable() && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", QByteArray("offscreen"));
    }
    // QApplication keeps references to argc and argv for its whole life.
    static int argc = 1;
    static char programName[] = "tavomi";
    static char* argv[] = {programName, nullptr};
    // Never destroyed: tearing Qt down during static destruction races with Qt's own
    // globals, and the process is ending anyway.
    static QApplication* application = new QApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Pelinko"));
    (void)application;
}

bool qtApplicationExists() {
    return QCoreApplication::instance() != nullptr;
}

} // namespace tavomi
