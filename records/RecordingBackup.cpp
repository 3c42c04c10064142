/*
 * Copies the .wav files of one folder into another, one after the other, and when moving removes
 * each source after its copy. Run checks the target, takes the list of names once, and for each
 * name asks about an existing file, calls CopyOne and notes the outcome in a Report. No state
 * outlives a call, so "yes to all" holds for one run. A failure or a cancel returns the report as
 * it stands; the files finished before it stay finished.
 */
#include "records/RecordingBackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace recordingbackup {

namespace {

constexpr qint64 kChunkBytes = 1 << 20;

// The copy in the making; a name no recording has, so a leftover from a crash is
// recognisable and never taken for a recording.
QString TemporaryName(const QString& name)
{
    // "a.wav" becomes ".a.wav.part", which the "*.wav" filter in Recordings does not match.
    return QStringLiteral(".") + name + QStringLiteral(".part");
}

Result CopyOne(const QString& source, const QString& target)
{
    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return Result::failure(in.errorString());
    const QFileInfo info(source);
    // The partial file lies in the target's own folder because rename() works within one file
    // system.
    const QString partial = QFileInfo(target).dir().filePath(TemporaryName(info.fileName()));
    QFile out(partial);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return Result::failure(out.errorString());
    // Callers pass the error text as a finished string, so closing and removing the file here
    // cannot change it.
    const auto fail = [&out](const QString& why) {
        out.close();
        out.remove();
        return Result::failure(why);
    };
    while (!in.atEnd()) {
        const QByteArray chunk = in.read(kChunkBytes);
        if (chunk.isEmpty() && in.error() != QFileDevice::NoError)
            return fail(in.errorString());
        if (out.write(chunk) != chunk.size())
            return fail(out.errorString());
    }
    // flush() hands Qt's buffer to the system, fsync() sends the system's to the disk. Both come
    // before the rename, or a crash could leave the final name on data that never arrived. The
    // handle and the file time need the open file, so close() waits until after them.
    if (!out.flush() || ::fsync(out.handle()) != 0)
        return fail(out.errorString());
    // The copy keeps the recording's time, as a file manager's copy does.
    (void)out.setFileTime(info.lastModified(), QFileDevice::FileModificationTime);
    out.close();
    const qint64 written = QFileInfo(partial).size();
    if (written != in.size()) {
        QFile::remove(partial);
        return Result::failure(
            QStringLiteral("the copy has %1 bytes, the recording %2").arg(written).arg(in.size()));
    }
    // rename() replaces an existing target in one step: the old file or the new
    // one is there, never neither.
    if (std::rename(QFile::encodeName(partial).constData(),
                    QFile::encodeName(target).constData()) != 0) {
        // errno is read first because the removal below may overwrite it.
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        QFile::remove(partial);
        return Result::failure(why);
    }
    return {};
}

} // namespace

QStringList Recordings(const QString& folder)
{
    QDir dir(folder);
    dir.setNameFilters({QStringLiteral("*.wav")});
    dir.setFilter(QDir::Files);
    dir.setSorting(QDir::Name);
    return dir.entryList();
}

bool IsSameFolder(const QString& a, const QString& b)
{
    // A path that does not exist has an empty canonical form; without the check two missing
    // folders would count as the same one.
    const QString canonical = QFileInfo(a).canonicalFilePath();
    return !canonical.isEmpty() && canonical == QFileInfo(b).canonicalFilePath();
}

Result CheckTarget(const QString& sourceFolder, const QString& targetFolder)
{
    const QFileInfo target(targetFolder);
    if (targetFolder.isEmpty() || !target.isDir())
        return Result::failure(QStringLiteral("no such folder: %1").arg(targetFolder));
    if (IsSameFolder(sourceFolder, targetFolder))
        return Result::failure(QStringLiteral("same folder"));
    return {};
}

Report Run(const QString& sourceFolder, const QString& targetFolder, Mode mode,
           const AskOverwrite& askOverwrite, const Progress& progress)
{
    Report report;
    if (Result target = CheckTarget(sourceFolder, targetFolder); !target) {
        report.failure = std::move(target);
        return report;
    }
    const QDir source(sourceFolder);
    const QDir destination(targetFolder);
    const QStringList names = Recordings(sourceFolder);
    bool overwriteAll = false;
    for (int i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        if (progress && !progress(i, names.size(), name)) {
            report.cancelled = true;
            return report;
        }
        const QString target = destination.filePath(name);
        if (QFileInfo::exists(target) && !overwriteAll) {
            // Without a callback an existing target is kept. `break` leaves the switch and goes on
            // to the copy, while `continue` goes to the next recording.
            switch (askOverwrite ? askOverwrite(name) : Overwrite::No) {
            case Overwrite::Yes:
                break;
            case Overwrite::YesToAll:
                overwriteAll = true;
                break;
            case Overwrite::No:
                report.skipped << name;
                continue;
            case Overwrite::Cancel:
                report.cancelled = true;
                return report;
            }
        }
        if (Result copied = CopyOne(source.filePath(name), target); !copied) {
            report.failedName = name;
            report.failure = std::move(copied);
            return report;
        }
        if (mode == Mode::Move) {
            QFile original(source.filePath(name));
            if (!original.remove()) {
                // Copied, but still here: it was not moved, and its list entry stays.
                report.failedName = name;
                report.failure = Result::failure(original.errorString());
                return report;
            }
        }
        report.done << name;
    }
    // The answer is ignored because nothing is left to stop. A folder without recordings gets just
    // this one call, with 0 of 0.
    if (progress)
        (void)progress(names.size(), names.size(), QString());
    return report;
}

} // namespace recordingbackup
