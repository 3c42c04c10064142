#include "base/FreeSpace.h"

#include <QDir>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <sys/statvfs.h>

ResultOr<std::int64_t> FreeBytesOf(const QString& folder)
{
    QString probe = QFileInfo(folder).absoluteFilePath();
    while (!QFileInfo(probe).isDir() && probe != QStringLiteral("/"))
        probe = QFileInfo(probe).absolutePath();
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(probe).constData(), &fs) != 0)
        return Result::failure(QString::fromLocal8Bit(std::strerror(errno)));
    return static_cast<std::int64_t>(fs.f_bavail) * static_cast<std::int64_t>(fs.f_frsize);
}

std::int64_t FolderFileBytes(const QString& folder)
{
    std::int64_t total = 0;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo& f : files)
        total += f.size();
    return total;
}
