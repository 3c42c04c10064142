/*
 * Copies the recordings of a span of days to a folder as MP3 files with a CSV list, and can then
 * remove the originals. ParseRange turns two typed days into a Range, RowsOfRange collects the
 * rows whose files can be copied, and Write takes both. Write works in stages: convert and check
 * every file, write the CSV, and only then delete, so a cancel or failure before the last stage
 * leaves all originals in place. The Report tells how far it got.
 */
#include "records/RecordingArchive.h"

#include "base/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace recordingarchive {

namespace {

const QString kDayFormat = QStringLiteral("yyyy-MM-dd");
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
constexpr int kPage = 1000;

ResultOr<QDate> Day(const QString& text)
{
    // An impossible day such as the 31st of February gives an invalid date too, so it is refused
    // like misspelt text.
    const QDate day = QDate::fromString(text.trimmed(), kDayFormat);
    if (!day.isValid())
        return Result::failure(QStringLiteral("not a day written yyyy-mm-dd: \"%1\"").arg(text));
    return day;
}

QString Time(const QDateTime& t)
{
    return t.isValid() ? t.toString(kTimeFormat) : QString();
}

} // namespace

ResultOr<Range> ParseRange(const QString& from, const QString& to)
{
    const ResultOr<QDate> first = Day(from);
    if (!first)
        return first.result();
    const ResultOr<QDate> last = Day(to);
    if (!last)
        return last.result();
    // Equal days pass and make a range of one day.
    if (first.value() > last.value())
        return Result::failure(QStringLiteral("the first day %1 comes after the last day %2")
                                   .arg(from.trimmed(), to.trimmed()));
    return Range{first.value(), last.value()};
}

QString Mp3Name(const QString& recordingName)
{
    // Any case of the ending is replaced, so x.WAV becomes x.mp3; a name without it keeps all its
    // characters and gains .mp3.
    const QString base = recordingName.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)
                             ? recordingName.chopped(4)
                             : recordingName;
    return base + QStringLiteral(".mp3");
}

QString CsvName(const Range& range)
{
    return QStringLiteral("recordings %1 %2.csv")
        .arg(range.from.toString(kDayFormat), range.to.toString(kDayFormat));
}

QString CsvField(const QString& text)
{
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\r') &&
        !text.contains(u'\n'))
        return text;
    QString quoted = text;
    // Inner quotes are doubled before the outer pair is added, so a "b" becomes "a ""b""" and the
    // outer pair stays single.
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QByteArray Csv(const std::vector<CallRow>& rows)
{
    QString text = QStringLiteral("time,kind,line,number,name,length,heard,answered by,file\r\n");
    for (const CallRow& r : rows) {
        // The order must match the header line above. An unknown line or an invalid time gives an
        // empty field, so the later columns stay in place.
        const QStringList fields{
            Time(r.started),
            r.kind,
            r.line >= 0 ? QString::number(r.line) : QString(),
            r.number,
            r.bookName.isEmpty() ? r.callerName : r.bookName,
            QString::number(r.seconds, 'f', 1),
            Time(r.heard),
            r.housePhone,
            Mp3Name(r.file),
        };
        QStringList quoted;
        for (const QString& f : fields)
            quoted << CsvField(f);
        text += quoted.join(u',') + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

ResultOr<std::vector<CallRow>> RowsOfRange(Catalogue& catalogue, const Range& range)
{
    std::vector<CallRow> rows;
    for (int offset = 0;; offset += kPage) {
        CatalogueQuery q;
        q.recordingsOnly = true;
        q.from = QDateTime(range.from, QTime(0, 0));
        // Midnight after the last day, so that the whole of that day is covered.
        q.to = QDateTime(range.to.addDays(1), QTime(0, 0));
        q.limit = kPage;
        q.offset = offset;
        ResultOr<std::vector<CallRow>> page = catalogue.search(q);
        if (!page)
            return page.result();
        // Judged on the page as read, before the filter below: a full page of which few rows are
        // kept is not the end.
        const bool last = static_cast<int>(page.value().size()) < kPage;
        // A recording still being made has no final length, and a row whose file is gone has
        // nothing to convert.
        for (CallRow& row : page.value())
            if (row.recording != QStringLiteral("recording") &&
                QFileInfo(row.folder + row.file).isFile())
                rows.push_back(std::move(row));
        if (last)
            break;
    }
    // Oldest first for the list, with the id deciding between calls that started at the same
    // moment.
    std::stable_sort(rows.begin(), rows.end(), [](const CallRow& a, const CallRow& b) {
        return a.started < b.started || (a.started == b.started && a.id < b.id);
    });
    return rows;
}

Report Write(Catalogue& catalogue, const std::vector<CallRow>& rows, const Range& range,
             const QString& target, const Codec& codec, bool remove, const QDateTime& now,
             const Progress& progress)
{
    Report report;
    if (target.isEmpty() || !QFileInfo(target).isDir()) {
        report.failure = Result::failure(QStringLiteral("no such folder: %1").arg(target));
        return report;
    }
    const QDir folder(target);
    const int count = static_cast<int>(rows.size());
    for (int i = 0; i < count; ++i) {
        const CallRow& row = rows[static_cast<std::size_t>(i)];
        // Asked before each file with the number already done; an answer of false stops here, and
        // the MP3 files written so far stay in the target.
        if (progress && !progress(i, count)) {
            report.cancelled = true;
            return report;
        }
        const auto fail = [&report, &row](const QString& why) {
            report.failedName = row.file;
            report.failure = Result::failure(why);
            return report;
        };
        const QString mp3 = folder.filePath(Mp3Name(row.file));
        ResultOr<std::pair<QByteArray, qint64>> audio = codec.toMp3(row.folder + row.file);
        if (!audio)
            return fail(audio.error());
        if (Result written = WriteFileAtomically(mp3, audio.value().first); !written)
            return fail(written.error());
        // Read back from the disk, not trusted from memory: what is removed
        // below must be known to be there.
        const ResultOr<qint64> decoded = codec.decodedMs(mp3);
        if (!decoded)
            return fail(decoded.error());
        const qint64 expected = audio.value().second;
        // The length may differ either way, and a difference of exactly the tolerance still
        // passes.
        if (std::abs(decoded.value() - expected) > kLengthToleranceMs)
            return fail(QStringLiteral("the MP3 lasts %1 ms, the recording %2 ms")
                            .arg(decoded.value())
                            .arg(expected));
        // Listed only after the check, so a name in this list stands for an MP3 that was decoded
        // from the disk.
        report.written << QFileInfo(mp3).fileName();
    }
    if (Result written = WriteFileAtomically(folder.filePath(CsvName(range)), Csv(rows));
        !written) {
        report.failure = written;
        return report;
    }
    report.csv = CsvName(range);
    // The answer no longer matters, as there is no conversion left to cancel.
    if (progress)
        (void)progress(count, count);
    if (!remove)
        return report;
    for (const CallRow& row : rows) {
        QFile original(row.folder + row.file);
        // Stops at the first file that will not go; report.removed then names the originals
        // already deleted, and the rows after it are untouched.
        if (!original.remove()) {
            report.failedName = row.file;
            report.failure = Result::failure(original.errorString());
            return report;
        }
        (void)catalogue.markDeleted(row.id, now, QStringLiteral("archive"));
        report.removed << row.file;
    }
    return report;
}

} // namespace recordingarchive
