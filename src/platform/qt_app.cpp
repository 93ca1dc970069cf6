#include "platform/qt_platform.h"

#include <QApplication>
#include <QByteArray>
#include <QLibraryInfo>
#include <QTranslator>
#include <cstdlib>
#include <string_view>

namespace tavomi {

namespace {

// Programs are written in Japanese: Qt's own words (standard buttons, the text boxes' context
// menus, file dialogs) follow them whatever the desktop's language is.
void installJapaneseQtWords() {
    if (qEnvironmentVariable("TAVOMI_QT_TRANSLATIONS") == QLatin1String("0")) return;
    // Lives as long as the application, which is never destroyed.
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (translator->load(QStringLiteral("qtbase_ja"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(translator);
    } else {
        delete translator;
    }
}

} // namespace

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
    installJapaneseQtWords();
    (void)application;
}

bool qtApplicationExists() {
    return QCoreApplication::instance() != nullptr;
}

} // namespace tavomi
