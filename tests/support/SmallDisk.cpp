/*
 * Mounts a tmpfs of fixed size over a folder and uses it up through one hidden file, .filler,
 * which fill() and fillLeaving() append to and free() deletes. A refused mount is only recorded in
 * m_mounted, so a test must ask mounted() before filling, or the writes land on the disk below.
 */
#include "tests/support/SmallDisk.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <sys/mount.h>
#include <sys/statvfs.h>

SmallDisk::SmallDisk(const QString& folder, int kilobytes, bool readOnly) : m_folder(folder)
{
    QDir().mkpath(folder);
    const QByteArray path = folder.toLocal8Bit();
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    m_mounted =
        ::mount("tmpfs", path.constData(), "tmpfs",
                readOnly ? static_cast<unsigned long>(MS_RDONLY) : 0UL, options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    // A lazy unmount works even while a file on it is still open.
    if (m_mounted)
        ::umount2(m_folder.toLocal8Bit().constData(), MNT_DETACH);
}

void SmallDisk::fill()
{
    QFile filler(m_folder + QStringLiteral("/.filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray block(4096, 'x');
    // QFile buffers what it is given, so the flush is what shows a full disk.
    while (filler.write(block) == block.size() && filler.flush()) {
    }
    // The last block may have gone in part: a write of one byte must now fail.
    while (filler.write("x", 1) == 1 && filler.flush()) {
    }
}

void SmallDisk::fillLeaving(int kilobytes)
{
    struct statvfs fs {};
    if (::statvfs(m_folder.toLocal8Bit().constData(), &fs) != 0)
        return;
    qint64 left = qint64(fs.f_bavail) * qint64(fs.f_frsize) - qint64(kilobytes) * 1024;
    QFile filler(m_folder + QStringLiteral("/.filler"));
    if (!filler.open(QIODevice::WriteOnly | QIODevice::Append))
        return;
    const QByteArray block(4096, 'x');
    // With 1000 KB free and 100 to leave, 921600 bytes go out as 225 blocks.
    while (left > 0 && filler.write(block.constData(), std::min<qint64>(left, block.size())) > 0 &&
           filler.flush())
        left -= block.size();
}

void SmallDisk::free()
{
    QFile::remove(m_folder + QStringLiteral("/.filler"));
}
