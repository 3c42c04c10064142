/*
 * Lists, reads and deletes log files by plain file access, keeping no state of its own. Delete
 * asks IsOpenByJournal first and refuses the file the journal is writing; ReadLines has no such
 * check.
 */
#include "records/LogFolder.h"

#include "base/StatusJournal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace logfolder {

QString Path(const QString& dataFolder)
{
    return dataFolder + QStringLiteral("/LogFiles/");
}

QStringList FileNames(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

Result ReadLines(const QString& path, QStringList* lines)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Result::failure(file.errorString());
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        // A blank line still arrives with its line break, so empty bytes mean that nothing was
        // read.
        if (line.isEmpty() && file.error() != QFileDevice::NoError)
            return Result::failure(file.errorString());
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        lines->append(QString::fromUtf8(line));
    }
    return {};
}

bool IsOpenByJournal(const QString& path, const StatusJournal& journal)
{
    if (!journal.isOpen())
        return false;
    const QFileInfo open(journal.currentFilePath());
    const QFileInfo asked(path);
    // Canonical paths see through links and relative spellings. They are empty for missing files,
    // so without the exists checks two missing files would match.
    return open.exists() && asked.exists() && open.canonicalFilePath() == asked.canonicalFilePath();
}

Result Delete(const QString& folder, const QString& name, const StatusJournal& journal)
{
    const QString path = QDir(folder).filePath(name);
    if (IsOpenByJournal(path, journal))
        return Result::failure(QStringLiteral("open"));
    QFile file(path);
    if (!file.remove())
        return Result::failure(file.errorString());
    return {};
}

} // namespace logfolder
