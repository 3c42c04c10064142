#pragma once

#include "base/FileReadReport.h"
#include "base/Result.h"
#include "base/WatchedFile.h"
#include "rules/CallerPatterns.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <functional>
#include <vector>

// One line of a list: a pattern and what the person noted about it.
struct CallerListEntry {
    QString pattern;
    QString note;
    friend bool operator==(const CallerListEntry&, const CallerListEntry&) = default;
};

// A list file: one pattern a line, an optional note after a tab, UTF-8. Lines that
// are no pattern (binary junk, bad UTF-8, control characters, an overlong line)
// are kept byte for byte, so a change made in the window never loses what a
// person wrote by hand, and are named by their 1-based numbers.
struct CallerListFile {
    std::vector<CallerListEntry> entries;
    QList<int> unreadableLines;
    QList<QByteArray> unreadable;
};
CallerListFile ParseCallerList(const QByteArray& content);
QByteArray SerializeCallerList(const CallerListFile& file);

// Comma-separated values as spreadsheets write them (quotes around a field that
// holds a comma, a quote or a line break): a pattern, then a note. A first line
// "pattern,note" is a heading. Lines that give no valid pattern are counted.
struct CallerCsv {
    std::vector<CallerListEntry> entries;
    int skipped = 0;
};
CallerCsv ParseCallerCsv(const QByteArray& content);
QByteArray SerializeCallerCsv(const std::vector<CallerListEntry>& entries);

// The block list `Blocked.txt` and the allow list `Allowed.txt` of the data
// folder. Every change rewrites its file atomically, so a crash leaves the old
// list or the new one. A person may edit a file by hand while the program runs:
// a change first reads the file again when it is not what the program last read
// or wrote, and is made to what the file holds now, so nothing written there is
// lost.
class CallerLists {
public:
    enum class List { Blocked, Allowed };

    explicit CallerLists(QString dataFolder);

    // Reads both files; a missing file is an empty list, one that cannot be read
    // an empty list that is not written over.
    void Load();
    // Reads again each file that may have been edited on disk since it was last
    // read or written: before a window shows the lists.
    void Refresh();
    // Told of each reading that has something to say (a file that could not be
    // read, lines skipped, a file read again because it was edited on disk).
    std::function<void(const FileReadReport& report)> onRead;

    const std::vector<CallerListEntry>& entries(List list) const { return file(list).entries; }
    QString path(List list) const;

    // Each refuses an entry whose pattern is no pattern, and an index outside the
    // list. An index is one of `entries` as they were before the call: when the
    // file is read again first, it is that entry which is replaced or removed, and
    // refused when it is no longer there.
    Result Add(List list, const CallerListEntry& entry);
    Result Replace(List list, int index, const CallerListEntry& entry);
    Result Remove(List list, int index);
    // Appends the valid rows of a CSV file; `skipped` says how many were not.
    Result Import(List list, const QString& csvPath, int& added, int& skipped);
    Result Export(List list, const QString& csvPath) const;

    struct Decision {
        bool blocked = false;
        QString pattern; // the block list's pattern that matched
    };
    // An entry of the allow list, or of the phone book (`inPhoneBook`), is never
    // blocked; otherwise the first matching pattern of the block list blocks.
    Decision Decide(const CallerIdentity& caller, bool inPhoneBook) const;
    // A pattern of the allow list matches the caller.
    bool Allows(const CallerIdentity& caller) const;

private:
    CallerListFile& file(List list) { return list == List::Blocked ? m_blocked : m_allowed; }
    const CallerListFile& file(List list) const
    {
        return list == List::Blocked ? m_blocked : m_allowed;
    }
    WatchedFile& watched(List list)
    {
        return list == List::Blocked ? m_blockedFile : m_allowedFile;
    }
    Result read(List list);
    // The one way a list file is written: the list as the file holds it now,
    // changed by `edit`, written whole.
    Result change(List list, const std::function<Result(CallerListFile&)>& edit);

    QString m_folder;
    CallerListFile m_blocked;
    CallerListFile m_allowed;
    WatchedFile m_blockedFile;
    WatchedFile m_allowedFile;
};
