#include "config/EnsureFolderPath.h"

#include <QDir>
#include <QFileInfo>

Result EnsureFolderPath(const QString& path)
{
    for (qsizetype slash = path.indexOf(u'/'); slash >= 0; slash = path.indexOf(u'/', slash + 1)) {
        const QString level = path.left(slash + 1);
        if (QFileInfo(level).isDir())
            continue;
        // mkdir fails when something else already holds the name, which is what
        // makes a file in the way a failure instead of a folder we think exists.
        if (!QDir().mkdir(level))
            return Result::failure(level);
    }
    return {};
}
