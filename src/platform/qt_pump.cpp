#include "platform/qt_platform.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <time.h>

namespace tavomi {

// Never starts Qt: a run that has shown nothing has no events to deliver.
void QtEventPump::deliverPending() {
    if (qtApplicationExists()) QCoreApplication::processEvents();
}

void QtEventPump::sleepMs(int ms) {
    if (!qtApplicationExists()) {
        if (ms <= 0) return;
        timespec duration{};
        duration.tv_sec = ms / 1000;
        duration.tv_nsec = static_cast<long>(ms % 1000) * 1000000L;
        nanosleep(&duration, nullptr);
        return;
    }
    if (ms <= 0) {
        QCoreApplication::processEvents();
        return;
    }
    // processEvents with a time limit returns as soon as the queue is empty, so looping on it
    // would spin; a local loop blocks in the event dispatcher until events or the timer come.
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    timer.start(ms);
    loop.exec();
}

} // namespace tavomi
