/*
 * Composes what the views tell of a recording. DescribeRecording gathers the facts from the file
 * name, the caller's names and the file's length; kindTextId, CallerWho and RecordingLengthText
 * then word them. No state is kept between calls.
 */
#include "audio/RecordingDescription.h"

#include "audio/RecordingName.h"
#include "audio/WaveLength.h"

QString ShownCallerName(const QStringList& phoneBookNames, const QString& sentName)
{
    if (!phoneBookNames.isEmpty())
        return phoneBookNames.back();
    return sentName;
}

int RecordingDescription::kindTextId() const
{
    if (kind == u'A')
        return 1904;
    if (kind == u'O')
        return 1906;
    return 1905;
}

QString CallerWho(const QString& name, const QString& number, const QString& unknown)
{
    if (!name.isEmpty() && !number.isEmpty())
        return QStringLiteral("%1 (%2)").arg(name, number);
    if (!name.isEmpty())
        return name;
    if (!number.isEmpty())
        return number;
    return unknown;
}

RecordingDescription DescribeRecording(const QString& folder, const QString& fileName,
                                       const PhoneBookNames& names, const QString& sentName)
{
    RecordingDescription d;
    d.fileName = fileName;
    const RecordingNameParts parts = ParseRecordingName(fileName);
    if (parts.valid) {
        d.valid = true;
        d.kind = parts.kind;
        d.start = parts.start;
        d.number = parts.number;
        // An empty std::function throws when called, so a missing phone book, like a missing
        // number, yields an empty list.
        d.name = ShownCallerName(d.number.isEmpty() || !names ? QStringList() : names(d.number),
                                 sentName);
    }
    // Runs for an invalid name too, so lengthMs may be set while valid is false.
    d.lengthMs = WaveLengthMs(folder + fileName);
    return d;
}

QString RecordingLengthText(qint64 ms)
{
    // 186500 ms rounds up to 187 seconds, "3:07"; minutes run past 59, so an hour shows as
    // "60:00".
    const qint64 seconds = (ms + 500) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}
