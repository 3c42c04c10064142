#pragma once

#include "base/Result.h"

#include <QString>
#include <QStringList>
#include <functional>

// Copying or moving every recording (each ".wav" file of the recording folder)
// into another folder, one file at a time.
//
// A file is first written whole under a temporary name in the target folder,
// flushed to the disk and its size compared with the source's; only then does it
// take its own name there, and only after that, when moving, is the source
// removed. So an interrupted backup never leaves a torn file under a recording's
// name, and a recording is never removed before its copy is known to be complete.
namespace recordingbackup {

enum class Mode { Copy, Move };

// The question asked when the target already holds a file of the same name.
enum class Overwrite { Yes, YesToAll, No, Cancel };
using AskOverwrite = std::function<Overwrite(const QString& name)>;

// Called before each file (index counts from 0 of count) and once at the end
// (index == count, name empty); false stops the backup before that file.
using Progress = std::function<bool(int index, int count, const QString& name)>;

struct Report {
    QStringList done;    // copied, or moved (source removed), in order
    QStringList skipped; // an existing target kept: the source stays too
    bool cancelled = false;
    QString failedName; // the file the backup stopped at, empty when none
    Result failure;     // why it stopped there
};

// The names of the recordings in `folder`, sorted by name. The ".wav" ending is
// matched regardless of case.
QStringList Recordings(const QString& folder);

// True when both name the same existing folder (through links too).
bool IsSameFolder(const QString& a, const QString& b);

// Refuses a target that does not exist or is the source folder itself (copying a
// folder onto itself and then removing the "source" would lose every recording).
Result CheckTarget(const QString& sourceFolder, const QString& targetFolder);

// Runs the backup. It stops at the first file that cannot be copied, checked or
// (when moving) removed from the source; the files before it are done, that
// file and the ones after it stay where they were.
Report Run(const QString& sourceFolder, const QString& targetFolder, Mode mode,
           const AskOverwrite& askOverwrite, const Progress& progress = {});

} // namespace recordingbackup
