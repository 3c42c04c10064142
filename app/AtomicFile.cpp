#include "app/AtomicFile.h"

#include <QSaveFile>

Result WriteFileAtomically(const QString& path, const QByteArray& content)
{
    // QSaveFile writes to a temporary file in the same folder, fsyncs it on
    // commit and renames it over the target only when every write succeeded.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return Result::failure(file.errorString());
    if (file.write(content) != content.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return Result::failure(reason);
    }
    if (!file.commit())
        return Result::failure(file.errorString());
    return {};
}
