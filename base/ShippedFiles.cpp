#include "base/ShippedFiles.h"

#include <QCoreApplication>
#include <QFileInfo>

QString shippedfiles::file(const QString& relative)
{
    QStringList roots;
    // An installed copy wins over the tree it was built from, so a package never
    // shows pages of a source folder that happens to still exist.
    if (QCoreApplication::instance())
        roots << QCoreApplication::applicationDirPath() + QStringLiteral("/../share/parlowin");
    roots << QStringLiteral(PARLOWIN_SOURCE_DIR);
    for (const QString& root : roots) {
        const QString candidate = root + u'/' + relative;
        if (QFileInfo::exists(candidate))
            return QFileInfo(candidate).canonicalFilePath();
    }
    return {};
}
