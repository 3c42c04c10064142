/*
 * Reads back what a run left on disk: journal, recordings, settings and the far end's call
 * records. The functions find their files through TempHome's paths and keep no state between
 * calls, so each call sees the files as they are then. Most lists are sorted, because tests
 * compare them and directory order is not fixed.
 */
#include "tests/support/HomeFiles.h"

#include "audio/AudioFileDecoder.h"

#include <QDir>
#include <QDirIterator>
#include <QRegularExpression>
#include <algorithm>

QStringList JournalLines(const TempHome& home)
{
    QDir logs(home.data() + QStringLiteral("/LogFiles"));
    QStringList lines;
    // yy-mm-dd names sort by date.
    for (const QString& file : logs.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        const QString text = QString::fromUtf8(ReadAll(logs.filePath(file)));
        for (QString line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            // "<text> <time of day>": the time is the last blank-separated field
            // (two with a 12-hour clock's AM/PM).
            static const QRegularExpression time(
                QStringLiteral(" \\d{1,2}:\\d{2}:\\d{2}( ?[^ ]*[AaPp][Mm]?[^ ]*)?$"));
            // The pattern is tied to the end, so a time inside the text stays: "Line0Ring
            // 14:05:07" and "Line0Ring 2:05:07 PM" both become "Line0Ring". A line without a time
            // is kept whole.
            line.remove(time);
            lines.push_back(line);
        }
    }
    return lines;
}

QString RecordingFolder(const TempHome& home)
{
    return home.data() + QStringLiteral("/waveFiles");
}

QStringList Recordings(const TempHome& home)
{
    return QDir(RecordingFolder(home))
        .entryList({QStringLiteral("*.wav")}, QDir::Files, QDir::Name);
}

QStringList FilesEndingWith(const TempHome& home, const QString& suffix)
{
    QStringList found;
    // Hidden files count too, so a leftover with a leading dot is found.
    QDirIterator it(home.root(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith(suffix))
            found.push_back(path);
    }
    // QDirIterator promises no order.
    found.sort();
    return found;
}

QString HeardFolder(const TempHome& home)
{
    return home.root() + QStringLiteral("/heard");
}

QString SettingsText(const TempHome& home)
{
    return QString::fromUtf8(ReadAll(home.settingsFile()));
}

QString IniValue(const QString& iniText, const QString& section, const QString& key)
{
    bool inSection = false;
    for (QString line : iniText.split(u'\n')) {
        // Also takes off the carriage return that splitting at the newline leaves.
        line = line.trimmed();
        if (line.startsWith(u'[')) {
            inSection = line.compare(u'[' + section + u']', Qt::CaseInsensitive) == 0;
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // The first match wins, and only the first equals sign divides, so "a=b=c" gives "b=c" for
        // a. A missing key and an empty value look the same to the caller.
        if (inSection && eq > 0 && line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

qint64 HeardCall::at(const QString& what) const
{
    for (const auto& [ms, step] : steps)
        if (step == what)
            return ms;
    return -1;
}

qint64 HeardCall::lastStartingWith(const QString& prefix) const
{
    // Overwritten by each match, so the last in file order remains.
    qint64 found = -1;
    for (const auto& [ms, step] : steps)
        if (step.startsWith(prefix))
            found = ms;
    return found;
}

std::vector<HeardCall> ReadHeardCalls(const QString& folder)
{
    std::vector<std::pair<qint64, QString>> bases; // handle, base path
    static const QRegularExpression name(QStringLiteral("^call(\\d+)-line\\d+\\.txt$"));
    const QDir dir(folder);
    for (const QString& file : dir.entryList({QStringLiteral("call*.txt")}, QDir::Files)) {
        const auto m = name.match(file);
        // The pattern drops files that the looser wildcard lets through. Chopping ".txt" leaves
        // the base that the text and the sound share.
        if (m.hasMatch())
            bases.emplace_back(m.captured(1).toLongLong(), dir.filePath(file.chopped(4)));
    }
    // Sorts by the handle as a number: call 9 comes before call 10, which sorting by name would
    // turn round.
    std::sort(bases.begin(), bases.end());
    std::vector<HeardCall> calls;
    for (const auto& [handle, base] : bases) {
        HeardCall call;
        call.base = base;
        const QString text = QString::fromUtf8(ReadAll(base + QStringLiteral(".txt")));
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const qsizetype blank = line.indexOf(u' ');
            // "1200 some step" becomes 1200 and "some step": only the first blank divides. Lines
            // with no blank, or starting with one, are passed over.
            if (blank > 0)
                call.steps.emplace_back(line.left(blank).toLongLong(), line.mid(blank + 1));
        }
        // A call that heard nothing has no sound to decode: its pcm stays empty.
        if (ResultOr<std::vector<std::int16_t>> pcm =
                DecodeToPcm8kMono(base + QStringLiteral(".wav")))
            call.pcm = std::move(pcm).value();
        calls.push_back(std::move(call));
    }
    return calls;
}
