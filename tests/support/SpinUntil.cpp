/*
 * Polls a condition between short bursts of event processing, testing it once more after the last
 * burst before giving up.
 */
#include "tests/support/SpinUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

bool SpinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(2);
    }
    return true;
}
