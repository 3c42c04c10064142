/*
 * Builds the list page's rows from recording file names. MakeWebRow() joins what the name and file
 * tell with the catalogue's facts and the phone book's names; WebRows() runs it over both record
 * lists and keeps what Matches() lets through.
 */
#include "web/WebRecordings.h"

#include "audio/RecordingDescription.h"
#include "dialer/PhoneBook.h"
#include "records/RecordLists.h"
#include "web/RecordingIds.h"

WebRow MakeWebRow(const WebRowSources& sources, const QString& fileName, bool unheard,
                  const std::optional<RecordingCall>& known)
{
    WebRow row;
    row.id = RecordingId(fileName);
    row.fileName = fileName;
    row.unheard = unheard;
    // Facts the caller already holds win, so a search's row does not ask the catalogue a second
    // time.
    const RecordingCall call = known            ? *known
                               : sources.callOf ? sources.callOf(fileName)
                                                : RecordingCall{};
    const RecordingDescription d = DescribeRecording(
        sources.saveFolder, fileName,
        [&sources](const QString& number) { return sources.phoneBook.FindNames(number); },
        call.sentName);
    if (d.valid) {
        row.kind = d.kind;
        row.start = d.start;
        row.number = d.number;
        row.callerName = d.name;
    }
    if (sources.lineOf)
        row.line = sources.lineOf(fileName);
    // The catalogue's line only fills in when lineOf is unset or answers with a negative number.
    if (row.line < 0)
        row.line = call.line;
    row.lengthMs = d.lengthMs;
    row.kept = call.kept;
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
    // Written to the minute, so "2024-03-05" and "14:0" can both match a start of 2024-03-05
    // 14:07.
    const QString when = row.start.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    return row.number.contains(text, Qt::CaseInsensitive) ||
           row.callerName.contains(text, Qt::CaseInsensitive) || when.contains(text);
}

std::vector<WebRow> WebRows(const WebRowSources& sources, const WebFilter& filter)
{
    std::vector<WebRow> rows;
    for (const bool unheard : {true, false}) {
        const QStringList& list = unheard ? sources.lists.lstUnread() : sources.lists.lstLastTen();
        // Walked from the back, because the lists hold their newest entry last.
        for (auto it = list.crbegin(); it != list.crend(); ++it) {
            WebRow row = MakeWebRow(sources, *it, unheard);
            if (Matches(row, filter))
                rows.push_back(std::move(row));
        }
    }
    return rows;
}
