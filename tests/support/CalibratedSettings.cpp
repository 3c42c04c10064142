/*
 * Builds INI text by appending pieces in order, so each key belongs to the section header that
 * came last before it; the web variant adds its own section after that text and writes the whole
 * to the home's settings path.
 */
#include "tests/support/CalibratedSettings.h"

#include "tests/support/TempHome.h"
#include "web/WebPassword.h"

#include <QDir>
#include <QFileInfo>

QByteArray CalibratedSettings(const TempHome& home, int lines, int rings)
{
    QByteArray ini = "[Config]\nLanguage=0\nLine=1\nTime=195\nRings=" + QByteArray::number(rings) +
                     "\nSaveFile=" + home.data().toUtf8() + "/waveFiles/\n";
    // These keys must be added while [Config] is still the open section: with lines = 2 it gains
    // Line0=1 and Line1=1.
    for (int n = 0; n < lines; ++n)
        ini += "Line" + QByteArray::number(n) + "=1\n";
    for (int n = 0; n < lines; ++n)
        ini += "[Line" + QByteArray::number(n) +
               "]\nParam1=2100\nParam2=2100\nParam3=2100\nParam4=2100\nParam5=2100\n"
               "Param6=2150\n";
    ini += "[Modem]\n";
    for (int n = 0; n < lines; ++n)
        ini += "Line" + QByteArray::number(n) + "=Simulated voice line " + QByteArray::number(n) +
               "  [12]\n";
    return ini;
}

void WriteCalibratedWebSettings(const TempHome& home, int port, const QString& password)
{
    // mkpath makes missing parent folders and also succeeds when the folder is already there.
    QDir().mkpath(QFileInfo(home.settingsFile()).path());
    WriteAll(home.settingsFile(),
             CalibratedSettings(home, 1) +
                 "[Web]\nEnabled=1\nAddress=127.0.0.1\nPort=" + QByteArray::number(port) +
                 "\nPasswordHash=" + HashWebPassword(password).toLatin1() + "\n");
}
