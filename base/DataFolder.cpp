#include "base/DataFolder.h"

#include <QDir>

namespace {
QString env(const char* name)
{
    return qEnvironmentVariable(name);
}
} // namespace

QString datafolder::path()
{
    QString home = env("PARLOWIN_HOME");
    if (home.isEmpty()) {
        QString data = env("XDG_DATA_HOME");
        if (data.isEmpty())
            data = QDir::homePath() + QStringLiteral("/.local/share");
        home = data + QStringLiteral("/Parlowin");
    }
    while (home.size() > 1 && home.endsWith(u'/'))
        home.chop(1);
    return home;
}

QString datafolder::file(const QString& name)
{
    return path() + u'/' + name;
}

QString datafolder::settingsFile()
{
    QString config = env("XDG_CONFIG_HOME");
    if (config.isEmpty())
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/Parlowin/Parlowin.ini");
}
