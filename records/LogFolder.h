#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>

class StatusJournal;

// The daily log files of the status journal as the log viewer offers them: every
// file of the log folder, whatever its name, read as lines of text.
namespace logfolder {

// The log folder of a data folder, with its closing "/".
QString Path(const QString& dataFolder);

// Names of every file in `folder`, oldest name first (the names are dates).
QStringList FileNames(const QString& folder);

// Appends the lines of the file to `lines`, without their CR LF. A file the
// journal is still writing reads as far as it has been written: the journal
// flushes every line, and a file open for appending may be read here freely. On
// a failure the lines read so far stay in `lines`.
Result ReadLines(const QString& path, QStringList* lines);

// Deletes `name` from `folder`. The file the journal holds open for today is
// refused: deleting it would send every later status line into a file that no
// longer has a name, lost at the next start.
Result Delete(const QString& folder, const QString& name, const StatusJournal& journal);

// True when Delete refused because the journal holds the file open.
bool IsOpenByJournal(const QString& path, const StatusJournal& journal);

} // namespace logfolder
