#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>

// What a SIPp run printed, followed by the error logs it wrote in `folder`
// (its working folder), which is where it says why a scenario failed.
QByteArray SippOutput(QProcess& sipp, const QString& folder);
