#include "web/WebRecordings.h"

#include "audio/RecordingName.h"
#include "audio/WaveLength.h"
#include "dialer/PhoneBook.h"
#include "records/RecordLists.h"
#include "web/RecordingIds.h"

WebRow MakeWebRow(const WebRowSources& sources, const QString& fileName, bool unheard)
{
    WebRow row;
    row.id = RecordingId(fileName);
    row.fileName = fileName;
    row.unheard = unheard;
    const RecordingNameParts parts = ParseRecordingName(fileName);
    if (parts.valid) {
        row.kind = parts.kind;
        row.start = parts.start;
        row.number = parts.number;
        if (!row.number.isEmpty()) {
            // The last match, as the caller identity pop-up names the caller.
            const QStringList names = sources.phoneBook.FindNames(row.number);
            if (!names.isEmpty())
                row.callerName = names.back();
        }
    }
    if (sources.lineOf)
        row.line = sources.lineOf(fileName);
    row.lengthMs = WaveLengthMs(sources.saveFolder + fileName);
    return row;
}

bool Matches(const WebRow& row, const WebFilter& filter)
{
    if (filter.line >= 0 && row.line != filter.line)
        return false;
    if (!filter.kind.isNull() && row.kind != filter.kind)
        return false;
    const QString text = filter.text.trimmed();
    if (text.isEmpty())
        return true;
    const QString when = row.start.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return row.number.contains(text, Qt::CaseInsensitive) ||
           row.callerName.contains(text, Qt::CaseInsensitive) || when.contains(text);
}

std::vector<WebRow> WebRows(const WebRowSources& sources, const WebFilter& filter)
{
    std::vector<WebRow> rows;
    for (const bool unheard : {true, false}) {
        const QStringList& list = unheard ? sources.lists.lstUnread() : sources.lists.lstLastTen();
        for (auto it = list.crbegin(); it != list.crend(); ++it) {
            WebRow row = MakeWebRow(sources, *it, unheard);
            if (Matches(row, filter))
                rows.push_back(std::move(row));
        }
    }
    return rows;
}
