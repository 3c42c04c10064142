#pragma once

#include "base/Result.h"
#include "base/ResultOr.h"
#include "records/Catalogue.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <utility>
#include <vector>

// An archive of the recordings of a range of days in one step: each recording
// as an MP3 file named like it, and a CSV file of their catalogue rows, both
// written whole (a crash or a full disk leaves no torn file under their names);
// then, when asked, the recordings are removed, but only once every copy has
// been read back: each MP3 decodes and is as long as its recording.
namespace recordingarchive {

// What the archive needs of the audio floor, which lies above this one.
struct Codec {
    // The MP3 of the recording at `path`, and the recording's length in ms.
    std::function<ResultOr<std::pair<QByteArray, qint64>>(const QString& path)> toMp3;
    // The length in ms of the MP3 file at `path`, decoded whole.
    std::function<ResultOr<qint64>(const QString& path)> decodedMs;
};

// An MP3 may be this much longer or shorter than its recording: the encoder
// works in frames of 72 ms at the MP3's rate.
constexpr qint64 kLengthToleranceMs = 150;

// Local days, both included.
struct Range {
    QDate from;
    QDate to;
};

// Two days written yyyy-mm-dd, the first not after the second; else why not.
ResultOr<Range> ParseRange(const QString& from, const QString& to);

// "A2026-03-14~12-00-00~5550188.wav" becomes "A2026-03-14~12-00-00~5550188.mp3".
QString Mp3Name(const QString& recordingName);
// "recordings 2026-03-01 2026-03-31.csv".
QString CsvName(const Range& range);
// One field as RFC 4180 writes it: in double quotes (doubled inside) when it
// holds a comma, a double quote or a line break.
QString CsvField(const QString& text);
// The header and a line per row (time, kind, line, number, name, length in
// seconds, heard, the phone that answered, the MP3's name), each ended by CR LF.
QByteArray Csv(const std::vector<CallRow>& rows);

// The rows of the range's recordings whose files are in place, oldest first.
ResultOr<std::vector<CallRow>> RowsOfRange(Catalogue& catalogue, const Range& range);

// Called before each recording (index counts from 0 of count) and once at the
// end (index == count); false stops the archive before that recording.
using Progress = std::function<bool(int index, int count)>;

struct Report {
    QStringList written; // the MP3s, in order
    QString csv;         // the CSV's name; empty when it was not written
    QStringList removed; // recordings removed once their copies were checked
    bool cancelled = false;
    QString failedName; // the recording the archive stopped at, empty when none
    Result failure;     // why it stopped
};

// Writes the MP3s of `rows` into the existing folder `target`, checks each,
// writes the CSV, and, with `remove`, then removes the recordings, marking
// their rows deleted at `now` by "archive". It stops at the first recording
// that cannot be made, written or checked: nothing is removed then.
Report Write(Catalogue& catalogue, const std::vector<CallRow>& rows, const Range& range,
             const QString& target, const Codec& codec, bool remove, const QDateTime& now,
             const Progress& progress = {});

} // namespace recordingarchive
