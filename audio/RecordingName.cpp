#include "audio/RecordingName.h"

#include <QRegularExpression>

QString RecordingTimestamp(const QDateTime& at)
{
    return at.toString(QStringLiteral("yyyy-MM-dd~HH-mm-ss"));
}

namespace {

bool unsafeInFileName(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || u == 0x7F)
        return true;
    // Separators of this and other systems, and what FAT/NTFS refuse: a
    // recording folder on a stick or a network share must take the name too.
    return QStringView(u"/\\:*?\"<>|").contains(c);
}

} // namespace

QString SafeCallerSuffix(const QString& callerSuffix)
{
    if (callerSuffix.isEmpty())
        return {};
    QString number = callerSuffix.startsWith(u'~') ? callerSuffix.mid(1) : callerSuffix;
    if (number.size() > kMaxNumberChars)
        number.truncate(kMaxNumberChars);
    for (QChar& c : number)
        if (unsafeInFileName(c) || c.isSurrogate())
            c = u'_';
    return u'~' + number;
}

QString RecordingNameCopy(const QString& name, int copy)
{
    if (copy <= 1)
        return name;
    QString stem = name;
    QString ext;
    if (stem.endsWith(QStringLiteral(".wav"), Qt::CaseInsensitive)) {
        ext = stem.right(4);
        stem.chop(4);
    }
    // The timestamp piece is 20 characters after the kind letter; only a number
    // follows it behind a "~".
    if (stem.size() <= 20)
        stem += u'~';
    return stem + u'(' + QString::number(copy) + u')' + ext;
}

QString FreeRecordingName(const QString& name, const std::function<bool(const QString&)>& taken)
{
    for (int copy = 1; copy < 10000; ++copy) {
        const QString candidate = RecordingNameCopy(name, copy);
        if (!taken(candidate))
            return candidate;
    }
    return RecordingNameCopy(name, 10000);
}

RecordingNameParts ParseRecordingName(const QString& fileName)
{
    // The end is \z: $ would also match before a line end after ".wav", and no
    // recording is named with one.
    static const QRegularExpression pattern(
        QStringLiteral(
            "^([AMO])(\\d{4}-\\d{2}-\\d{2}~\\d{2}-\\d{2}-\\d{2})(?:~(.*?))?(?:\\((\\d+)\\))?"
            "\\.wav\\z"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    RecordingNameParts parts;
    const auto m = pattern.match(fileName);
    if (!m.hasMatch())
        return parts;
    parts.start = QDateTime::fromString(m.captured(2), QStringLiteral("yyyy-MM-dd~HH-mm-ss"));
    if (!parts.start.isValid())
        return parts;
    parts.kind = m.captured(1).at(0).toUpper();
    parts.number = m.captured(3);
    if (m.hasCaptured(4))
        parts.copy = m.captured(4).toInt();
    parts.valid = true;
    return parts;
}
