#include "base/AtomicFile.h"

#include <QCoreApplication>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <unistd.h>

QString SystemErrorText(int systemError)
{
    return QString::fromLocal8Bit(std::strerror(systemError));
}

QString FileErrorReason(const QFileDevice& file, int systemError)
{
    // Qt's own default text, in whatever language Qt speaks here.
    const QString unknown = QCoreApplication::translate("QIODevice", "Unknown error");
    if (file.error() != QFileDevice::NoError && file.errorString() != unknown)
        return file.errorString();
    // Nothing the system named: a short write on a full disk sets no errno.
    return SystemErrorText(systemError != 0 ? systemError : ENOSPC);
}

Result FlushSaveFile(QSaveFile& file)
{
    // QSaveFile buffers what is written and its commit does not notice when
    // writing that buffer out fails: on a full disk it would rename an empty or
    // torn file over the old one and report success. So the buffer goes out
    // here, where a failure is seen, and reaches the disk before the rename.
    errno = 0;
    if (!file.flush())
        return Result::failure(FileErrorReason(file, errno));
    // Qt does not see a failure of this call: its reason is the system's.
    if (::fdatasync(file.handle()) != 0)
        return Result::failure(SystemErrorText(errno));
    return {};
}

namespace {

Result WriteAtomically(const QString& path, const QByteArray& content, bool ownerOnly)
{
    // QSaveFile writes to a temporary file in the same folder, fsyncs it on
    // commit and renames it over the target only when every write succeeded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::failure(FileErrorReason(file, errno));
    // The temporary file is what gets renamed: made private before anything is
    // in it, the file is never readable by others, not even for a moment.
    if (ownerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        const QString reason = FileErrorReason(file, errno);
        file.cancelWriting();
        return Result::failure(reason);
    }
    errno = 0;
    if (file.write(content) != content.size()) {
        const QString reason = FileErrorReason(file, errno);
        file.cancelWriting();
        return Result::failure(reason);
    }
    if (Result flushed = FlushSaveFile(file); !flushed) {
        file.cancelWriting();
        return flushed;
    }
    if (!file.commit())
        return Result::failure(FileErrorReason(file, errno));
    return {};
}

} // namespace

Result WriteFileAtomically(const QString& path, const QByteArray& content)
{
    return WriteAtomically(path, content, false);
}

Result WritePrivateFileAtomically(const QString& path, const QByteArray& content)
{
    return WriteAtomically(path, content, true);
}
