#pragma once

#include "audio/RecordingDescription.h"
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class PhoneBook;
class RecordLists;

// One recording as the list page shows it.
struct WebRow {
    QByteArray id;
    QString fileName;
    bool unheard = false;
    bool listed = true; // false for one only the catalogue's search found: no entry to delete
    QChar kind;         // 'A', 'M', 'O'; null for a name that is not a recording's
    QDateTime start;    // invalid likewise
    QString number;
    QString callerName; // the phone book's, empty when it has none
    int line = -1;      // -1 when not known
    std::optional<qint64> lengthMs;
    bool kept = false; // kept whatever the retention rules say
};

// What the list page's search and filters ask for; empty parts match all.
struct WebFilter {
    QString text; // a piece of the number, the name or "yyyy-mm-dd hh:mm"
    int line = -1;
    QChar kind;
    int offset = 0; // the search's page: rows of the catalogue passed over
};

struct WebRowSources {
    const RecordLists& lists;
    const PhoneBook& phoneBook;
    QString saveFolder;                                 // with its closing "/"
    std::function<int(const QString& fileName)> lineOf; // -1 when not known
    // The catalogue's facts (the name sent, the line of an old recording).
    RecordingCallOf callOf = {};
};

// Unheard messages first, newest first, then the recent recordings, newest
// first; only those `filter` matches.
std::vector<WebRow> WebRows(const WebRowSources& sources, const WebFilter& filter);
// The row of one recording; `call` when the catalogue's facts are at hand,
// else they are asked of `sources.callOf`.
WebRow MakeWebRow(const WebRowSources& sources, const QString& fileName, bool unheard,
                  const std::optional<RecordingCall>& call = std::nullopt);
bool Matches(const WebRow& row, const WebFilter& filter);
