/*
 * Runs the export from the command line without the windowed program. The arguments are checked
 * first, then the target folder, the lock and the catalogue, so nothing is written until all of
 * them hold. recordingarchive::Write() then does the copying and any removing, and its report
 * decides the messages and the exit status.
 */
#include "app/ExportCommand.h"

#include "audio/ArchiveCodec.h"
#include "base/SettingsStore.h"
#include "records/Catalogue.h"
#include "records/RecordLists.h"

#include <QDateTime>
#include <QDir>
#include <QLockFile>

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;
constexpr int kWrongArguments = 2;

const char* const kUsage =
    "usage: parlowin --export FROM TO FOLDER [--remove]\n"
    "  FROM, TO  days written yyyy-mm-dd, both included\n"
    "  FOLDER    where the MP3 files and the CSV go\n"
    "  --remove  then remove the recordings, once their copies are checked\n";

void Say(std::FILE* to, const QString& text)
{
    const QByteArray line = text.toUtf8() + '\n';
    std::fwrite(line.constData(), 1, static_cast<std::size_t>(line.size()), to);
}

} // namespace

int RunExportCommand(const QStringList& args, const QString& dataFolder, SettingsStore& settings,
                     std::FILE* out, std::FILE* err)
{
    QStringList words = args;
    // Takes the option out wherever it stands, and however often, before the words are counted:
    // "FROM --remove TO FOLDER" also leaves three.
    const bool remove = words.removeAll(QStringLiteral("--remove")) > 0;
    if (words.size() != 3) {
        Say(err,
            QStringLiteral("parlowin --export: %1 arguments given, 3 wanted").arg(words.size()));
        std::fputs(kUsage, err);
        return kWrongArguments;
    }
    const ResultOr<recordingarchive::Range> range =
        recordingarchive::ParseRange(words[0], words[1]);
    if (!range) {
        Say(err, QStringLiteral("parlowin --export: ") + range.error());
        std::fputs(kUsage, err);
        return kWrongArguments;
    }
    const QString target = words[2];
    // mkpath() also succeeds when the folder already exists, so exporting twice into one folder is
    // no error here.
    if (target.isEmpty() || !QDir().mkpath(target)) {
        Say(err, QStringLiteral("parlowin --export: the folder \"%1\" cannot be made").arg(target));
        return kFailed;
    }

    // The running program keeps the record lists in memory and would write
    // the removed recordings back into them.
    QLockFile lock(dataFolder + QStringLiteral("/Parlowin.lock"));
    // Only a removing export takes the lock, and it does not wait for it. The lock is a local
    // object, so it is held until this function returns, past the change to the record lists.
    if (remove && !lock.tryLock(0)) {
        Say(err, QStringLiteral("parlowin --export: Parlowin is running; close it first to "
                                "remove recordings, or export without --remove"));
        return kFailed;
    }
    const QString catalogueFile = dataFolder + QStringLiteral("/Parlowin.sqlite");
    // Tested before opening, so that a data folder never used yet gets advice instead of a
    // database error.
    if (!QFileInfo::exists(catalogueFile)) {
        Say(err, QStringLiteral("parlowin --export: no catalogue of recordings (%1); start "
                                "Parlowin once to make it")
                     .arg(catalogueFile));
        return kFailed;
    }
    Catalogue catalogue;
    if (Result opened = catalogue.open(catalogueFile); !opened) {
        Say(err, QStringLiteral("parlowin --export: the catalogue %1 cannot be opened: %2")
                     .arg(catalogueFile, opened.error()));
        return kFailed;
    }
    const ResultOr<std::vector<CallRow>> rows =
        recordingarchive::RowsOfRange(catalogue, range.value());
    if (!rows) {
        Say(err, QStringLiteral("parlowin --export: ") + rows.error());
        return kFailed;
    }
    const recordingarchive::Report report =
        recordingarchive::Write(catalogue, rows.value(), range.value(), target,
                                PhoneAudioArchiveCodec(), remove, QDateTime::currentDateTime());
    // Comes before the failure test, so whatever the report names as removed leaves the lists with
    // either exit status. The lists are loaded first because this process has not read them yet.
    if (!report.removed.isEmpty()) {
        RecordLists lists(settings);
        lists.LoadRecordLists();
        lists.RemoveMovedRecordings(report.removed);
    }
    if (!report.failure.ok()) {
        Say(err, QStringLiteral("parlowin --export: %1%2")
                     .arg(report.failedName.isEmpty() ? QString() : report.failedName + ": ",
                          report.failure.error()));
        if (!report.written.isEmpty())
            Say(err, QStringLiteral("%1 recordings were written before it; none was removed")
                         .arg(report.written.size()));
        return kFailed;
    }
    // Path and CSV name are filled in by one arg() call. With separate calls, a folder whose name
    // contains "%3" would have that part replaced by the CSV name.
    Say(out, QStringLiteral("%1 recordings written to %2, listed in \"%3\"")
                 .arg(report.written.size())
                 .arg(QDir(target).absolutePath(), report.csv));
    if (remove)
        Say(out, QStringLiteral("%1 recordings removed").arg(report.removed.size()));
    return kDone;
}
