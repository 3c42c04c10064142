#pragma once

#include "base/ResultOr.h"
#include "records/Catalogue.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>

// The catalogue follows the recording folder, never the reverse: at start-up a
// file that cannot serve as the catalogue is kept aside and a new one begun,
// and the rows are brought in line with the files the folder holds.

struct CatalogueOpening {
    // The name the unusable file was kept aside under (no folder); empty when the
    // catalogue opened as it was.
    QString keptAside;
    QString why; // why it could not be opened
};

// Opens `path`. When that fails (a folder in its place, not SQLite, damaged,
// locked by another program), the file and its log are renamed to
// path + ".corrupt-" + yyyyMMdd-HHmmss of `now` (a distinct name when taken) and
// a new catalogue is created. Fails only when no catalogue can be had at all.
ResultOr<CatalogueOpening> OpenOrSetAside(Catalogue& catalogue, const QString& path,
                                          const QDateTime& now);

// The row a recording file stands for, from its name alone; none for a file
// that is not a recording. Given the file name and its full path.
using RowFromFile = std::function<std::optional<CallRow>(const QString& name, const QString& path)>;

struct FolderCheck {
    int added = 0;     // recordings the catalogue lacked
    int vanished = 0;  // rows whose file is gone, now marked deleted
    int completed = 0; // rows of a recording written after their last write
};

// One transaction: every "*.wav" of `folder` (ending in "/") that no row names
// gets the row `rowFromFile` makes; every row whose file is gone is marked
// deleted at `now`; a row still "recording" whose file is there becomes
// "written" with the length `rowFromFile` reads.
ResultOr<FolderCheck> FollowRecordingFolder(Catalogue& catalogue, const QString& folder,
                                            const QDateTime& now, const RowFromFile& rowFromFile);
