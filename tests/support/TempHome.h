#pragma once

#include <QString>
#include <QTemporaryDir>

// A temporary data folder and config folder, exported as PARLOWIN_HOME and
// XDG_CONFIG_HOME for the life of the object, so no test touches the user's own.
class TempHome {
public:
    TempHome();
    ~TempHome();
    QString data() const { return m_dir.path() + QStringLiteral("/data"); }
    QString config() const { return m_dir.path() + QStringLiteral("/config"); }
    QString settingsFile() const { return config() + QStringLiteral("/Parlowin/Parlowin.ini"); }
    QString root() const { return m_dir.path(); }

private:
    QTemporaryDir m_dir;
    QByteArray m_oldHome, m_oldConfig;
};

QByteArray ReadAll(const QString& path);
void WriteAll(const QString& path, const QByteArray& content);
