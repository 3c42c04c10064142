#include "app/RecordingToolTip.h"

#include "audio/RecordingName.h"
#include "audio/WaveLength.h"
#include "base/Core.h"
#include "dialer/PhoneBook.h"

namespace {

int kindText(QChar kind)
{
    if (kind == u'A')
        return 1904;
    if (kind == u'O')
        return 1906;
    return 1905;
}

QString lengthText(qint64 ms)
{
    const qint64 seconds = (ms + 500) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

QString RecordingToolTip(const Core& core, const PhoneBook& phoneBook, const QString& fileName)
{
    const RecordingNameParts parts = ParseRecordingName(fileName);
    if (!parts.valid)
        return fileName;
    QStringList lines{core.LoadText(kindText(parts.kind)),
                      parts.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    if (!parts.number.isEmpty()) {
        // The last match, as the caller identity pop-up names the caller.
        const QStringList names = phoneBook.FindNames(parts.number);
        lines << (names.isEmpty() ? parts.number : names.back() + u' ' + parts.number);
    }
    if (const auto ms = WaveLengthMs(core.lineTable.saveFolder + fileName))
        lines << core.LoadText(1907) + u' ' + lengthText(*ms);
    return lines.join(u'\n');
}
