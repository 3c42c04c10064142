#include "tests/support/DemoFiles.h"

QString DemoFile(const char* name)
{
    return QStringLiteral(PARLOWIN_SOURCE_DIR "/demo/") + QLatin1String(name);
}

QByteArray ScenarioDemoFile(const char* name)
{
    return '"' + DemoFile(name).toUtf8() + '"';
}
