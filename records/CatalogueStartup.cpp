/*
 * Gets a usable catalogue at start-up, then makes its rows agree with the recordings on disk.
 * OpenOrSetAside has to come first, since FollowRecordingFolder works on an open catalogue; it
 * renames a file that will not open and begins a fresh one in its place. FollowRecordingFolder
 * then compares rows and files in both directions inside one transaction, so a failure part-way
 * leaves the rows as they were.
 */
#include "records/CatalogueStartup.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

namespace {

// SQLite's files beside the catalogue: they belong to the file they came with.
const QStringList kCompanions{QStringLiteral("-wal"), QStringLiteral("-shm")};

// Tries the stamped name first, then the same name with -2, -3 and so on, so a file kept aside
// within the same second is not in the way.
QString FreeAsideName(const QString& path, const QDateTime& now)
{
    const QString base =
        path + QStringLiteral(".corrupt-") + now.toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString candidate = base;
    for (int copy = 2; QFileInfo::exists(candidate); ++copy)
        candidate = base + u'-' + QString::number(copy);
    return candidate;
}

} // namespace

ResultOr<CatalogueOpening> OpenOrSetAside(Catalogue& catalogue, const QString& path,
                                          const QDateTime& now)
{
    const Result first = catalogue.open(path);
    if (first)
        return CatalogueOpening{};
    // Nothing there to keep aside: the folder itself refuses the file.
    if (!QFileInfo::exists(path))
        return first;
    const QString aside = FreeAsideName(path, now);
    if (!QDir().rename(path, aside))
        return Result::failure(first.error() + QStringLiteral("; cannot be renamed"));
    // A log left beside a new file would be replayed into it.
    for (const QString& companion : kCompanions)
        if (QFileInfo::exists(path + companion) &&
            !QDir().rename(path + companion, aside + companion))
            (void)QFile::remove(path + companion); // the new file must not see it
    if (Result again = catalogue.open(path); !again)
        return again;
    // The error of the first open goes back as the reason, although the catalogue is open by now.
    return CatalogueOpening{QFileInfo(aside).fileName(), first.error()};
}

ResultOr<FolderCheck> FollowRecordingFolder(Catalogue& catalogue, const QString& folder,
                                            const QDateTime& now, const RowFromFile& rowFromFile)
{
    QHash<QString, bool> onDisk; // name -> some row names it
    for (const QString& name :
         QDir(folder).entryList({QStringLiteral("*.wav")}, QDir::Files | QDir::Hidden))
        onDisk.insert(name, false);

    if (Result r = catalogue.begin(); !r)
        return r;
    FolderCheck check;
    // Undoes every write of this run before the error goes back; the rollback's own outcome does
    // not replace that error.
    const auto fail = [&catalogue](const Result& r) {
        catalogue.rollback();
        return r;
    };
    constexpr int kPage = 1000;
    std::vector<CallRow> changed;
    // A short page ends the loop, so exactly 2000 rows take three searches, the last one empty.
    for (int offset = 0;; offset += kPage) {
        CatalogueQuery q;
        q.recordingsOnly = true;
        q.limit = kPage;
        q.offset = offset;
        ResultOr<std::vector<CallRow>> page = catalogue.search(q);
        if (!page)
            return fail(page.result());
        for (CallRow& row : page.value()) {
            // Rows of this folder are checked against the listing already read; a row of another
            // folder costs a look at the disk.
            const bool here = row.folder == folder ? onDisk.contains(row.file)
                                                   : QFileInfo::exists(row.folder + row.file);
            if (row.folder == folder && here)
                onDisk[row.file] = true;
            if (!here) {
                row.deleted = now;
                ++check.vanished;
                changed.push_back(row);
            } else if (row.recording == QStringLiteral("recording")) {
                // When the name yields no facts, the row keeps its seconds but still becomes
                // "written".
                if (const std::optional<CallRow> facts =
                        rowFromFile(row.file, row.folder + row.file)) {
                    row.seconds = facts->seconds;
                }
                row.recording = QStringLiteral("written");
                ++check.completed;
                changed.push_back(row);
            }
        }
        if (static_cast<int>(page.value().size()) < kPage)
            break;
    }
    // Written only after the last page: an update between two searches could shift which rows the
    // next offset skips.
    for (const CallRow& row : changed)
        if (Result r = catalogue.updateCall(row); !r)
            return fail(r);
    for (auto it = onDisk.cbegin(); it != onDisk.cend(); ++it) {
        if (it.value())
            continue;
        std::optional<CallRow> row = rowFromFile(it.key(), folder + it.key());
        if (!row)
            continue;
        // Name and folder come from the listing, so the next run matches this row to its file
        // whatever rowFromFile filled in.
        row->file = it.key();
        row->folder = folder;
        if (ResultOr<qint64> id = catalogue.addCall(*row); !id)
            return fail(id.result());
        ++check.added;
    }
    if (Result r = catalogue.commit(); !r)
        return fail(r);
    return check;
}
