/*
 * Turns a recording's file name into a short id and finds the name again. The hash cannot be
 * reversed, so FindListedRecording hashes the listed names one after another until one gives the
 * id asked for.
 */
#include "web/RecordingIds.h"

#include "records/RecordLists.h"

#include <QCryptographicHash>

QByteArray RecordingId(const QString& fileName)
{
    // toHex() gives 64 lowercase digits, and the first 16 are kept; IsRecordingId would refuse
    // uppercase ones.
    return QCryptographicHash::hash(fileName.toUtf8(), QCryptographicHash::Sha256)
        .toHex()
        .left(kRecordingIdChars);
}

bool IsRecordingId(const QByteArray& id)
{
    if (id.size() != kRecordingIdChars)
        return false;
    for (const char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(u'/') && !name.contains(u'\\') && !name.contains(QChar(0));
}

std::optional<ListedRecording> FindListedRecording(const RecordLists& lists, const QByteArray& id)
{
    if (!IsRecordingId(id))
        return std::nullopt;
    // Unheard entries come first and each list is read from its end, so of two equal names the
    // unheard one, then the higher index, wins.
    for (const bool unheard : {true, false}) {
        const QStringList& list = unheard ? lists.lstUnread() : lists.lstLastTen();
        for (int i = static_cast<int>(list.size()) - 1; i >= 0; --i)
            if (RecordingId(list[i]) == id)
                return ListedRecording{list[i], unheard, i};
    }
    return std::nullopt;
}
