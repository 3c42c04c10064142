/*
 * Builds the hover text of one recording: DescribeRecording reads the file name against the save
 * folder, asking the phone book for names, and the parts it yields become one line each.
 */
#include "app/RecordingToolTip.h"

#include "audio/RecordingDescription.h"
#include "base/Core.h"
#include "dialer/PhoneBook.h"

QString RecordingToolTip(const Core& core, const PhoneBook& phoneBook, const QString& fileName,
                         const QString& sentName)
{
    const RecordingDescription d = DescribeRecording(
        core.lineTable.saveFolder, fileName,
        [&phoneBook](const QString& number) { return phoneBook.FindNames(number); }, sentName);
    if (!d.valid)
        return fileName;
    QStringList lines{core.LoadText(d.kindTextId()),
                      d.start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    // With a name but no number, trimmed() removes the space that joining them leaves.
    if (!d.number.isEmpty() || !d.name.isEmpty())
        lines << (d.name.isEmpty() ? d.number : (d.name + u' ' + d.number).trimmed());
    if (d.lengthMs)
        lines << core.LoadText(1907) + u' ' + RecordingLengthText(*d.lengthMs);
    return lines.join(u'\n');
}
