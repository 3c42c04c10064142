/*
 * Points two environment variables at folders inside a temporary directory, and offers helpers to
 * read and write whole files.
 */
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

TempHome::TempHome() : m_oldHome(qgetenv("PARLOWIN_HOME")), m_oldConfig(qgetenv("XDG_CONFIG_HOME"))
{
    QDir().mkpath(data());
    QDir().mkpath(config());
    qputenv("PARLOWIN_HOME", data().toUtf8());
    qputenv("XDG_CONFIG_HOME", config().toUtf8());
}

TempHome::~TempHome()
{
    qputenv("PARLOWIN_HOME", m_oldHome);
    qputenv("XDG_CONFIG_HOME", m_oldConfig);
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void WriteAll(const QString& path, const QByteArray& content)
{
    // Missing parent folders are made first, since opening a file does not create them.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(content);
}
