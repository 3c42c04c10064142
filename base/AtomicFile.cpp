#include "base/AtomicFile.h"

#include <QSaveFile>
#include <unistd.h>

bool FlushSaveFile(QSaveFile& file)
{
    // QSaveFile buffers what is written and its commit does not notice when
    // writing that buffer out fails: on a full disk it would rename an empty or
    // torn file over the old one and report success. So the buffer goes out
    // here, where a failure is seen, and reaches the disk before the rename.
    return file.flush() && ::fdatasync(file.handle()) == 0;
}

Result WriteFileAtomically(const QString& path, const QByteArray& content)
{
    // QSaveFile writes to a temporary file in the same folder, fsyncs it on
    // commit and renames it over the target only when every write succeeded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::failure(file.errorString());
    if (file.write(content) != content.size() || !FlushSaveFile(file)) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Result::failure(reason);
    }
    if (!file.commit())
        return Result::failure(file.errorString());
    return {};
}
