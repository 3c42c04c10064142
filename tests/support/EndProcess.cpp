/*
 * Stops a child in two steps, terminate and then kill, each with a bounded wait.
 */
#include "tests/support/EndProcess.h"

#include <QProcess>

void EndProcess(QProcess& process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs)) {
        process.kill();
        process.waitForFinished(2000);
    }
}
