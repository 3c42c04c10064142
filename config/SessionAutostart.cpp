#include "config/SessionAutostart.h"

#include "base/AtomicFile.h"
#include "config/EnsureFolderPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace sessionautostart {

QString entryPath()
{
    QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
    // Only an absolute XDG_CONFIG_HOME counts; desktops ignore a relative one.
    if (config.isEmpty() || !config.startsWith(u'/'))
        config = QDir::homePath() + QStringLiteral("/.config");
    return config + QStringLiteral("/autostart/parlowin.desktop");
}

QString execArgument(const QString& program)
{
    // Characters the Exec key reserves: an argument holding one is quoted, and
    // inside the quotes ", `, $ and \ take a backslash.
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = program.isEmpty();
    for (const QChar c : program)
        needsQuotes = needsQuotes || reserved.contains(c);
    QString arg;
    if (needsQuotes) {
        arg += u'"';
        for (const QChar c : program) {
            if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
                arg += u'\\';
            arg += c;
        }
        arg += u'"';
    } else {
        arg = program;
    }
    // A lone % would be read as a field code.
    arg.replace(u'%', QStringLiteral("%%"));
    // The key's value is a string first: its own escapes are undone before the
    // Exec rules apply.
    QString value;
    for (const QChar c : arg) {
        if (c == u'\\')
            value += QStringLiteral("\\\\");
        else if (c == u'\n')
            value += QStringLiteral("\\n");
        else if (c == u'\t')
            value += QStringLiteral("\\t");
        else if (c == u'\r')
            value += QStringLiteral("\\r");
        else
            value += c;
    }
    return value;
}

QByteArray entryContent(const QString& program)
{
    QByteArray out;
    out += "[Desktop Entry]\n";
    out += "Type=Application\n";
    out += "Name=Parlowin\n";
    out += "Comment=Record telephone calls from login\n";
    out += "Exec=" + execArgument(program).toUtf8() + "\n";
    out += "Icon=parlowin\n";
    out += "Terminal=false\n";
    out += "X-GNOME-Autostart-enabled=true\n";
    return out;
}

bool isEnabled(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool inMainGroup = false;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        if (!inMainGroup)
            continue;
        const qsizetype eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq).trimmed();
        const QByteArray value = line.mid(eq + 1).trimmed();
        if (key == "Hidden" && value == "true")
            return false;
        if (key == "X-GNOME-Autostart-enabled" && value == "false")
            return false;
    }
    return true;
}

Result set(const QString& path, bool on, const QString& program)
{
    if (!on) {
        if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
            return {};
        QFile file(path);
        if (!file.remove())
            return Result::failure(path + QStringLiteral(": ") + file.errorString());
        return {};
    }
    if (const Result folder = EnsureFolderPath(QFileInfo(path).path() + u'/'); !folder)
        return folder;
    return WriteFileAtomically(path, entryContent(program));
}

} // namespace sessionautostart
