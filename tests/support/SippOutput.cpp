/*
 * Joins what SIPp printed since the last read with its error logs, which are read anew each time.
 */
#include "tests/support/SippOutput.h"

#include <QDir>
#include <QFile>

QByteArray SippOutput(QProcess& sipp, const QString& folder)
{
    QByteArray all = sipp.readAll();
    for (const QString& name : QDir(folder).entryList({QStringLiteral("*_errors.log")})) {
        QFile f(folder + u'/' + name);
        if (f.open(QIODevice::ReadOnly))
            all += f.readAll();
    }
    return all;
}
