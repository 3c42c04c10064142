#pragma once

#include <QObject>
#include <QStringList>

class SettingsStore;

// The recent list `lstLastTen` and the unheard list `lstUnread` of the main
// window: recording file names (no folder), oldest first, at most 50 each,
// stored under the settings sections "Data" and "DataUnread" (keys "0".."49",
// "" for no entry). The main window mirrors them and calls `select` on a click.
class RecordLists : public QObject {
    Q_OBJECT
public:
    static constexpr int kLimit = 50;

    explicit RecordLists(SettingsStore& settings, QObject* parent = nullptr);

    // Start-up: reads both sections; empty keys leave no gap.
    void LoadRecordLists();
    // After every change: drops entry 0 of a list above 50, saves both lists
    // and selects the newest entry of each (the unheard one last, so it wins).
    void TrimRecordLists();
    // Writes all 100 keys.
    void SaveRecordLists();

    const QStringList& lstLastTen() const { return m_lastTen; }
    const QStringList& lstUnread() const { return m_unread; }
    // Selected index of each list, -1 for none.
    int lastTenIndex() const { return m_lastTenIndex; }
    int unreadIndex() const { return m_unreadIndex; }
    // The entry the play button plays, and the list it was chosen from.
    const QString& selectedRecord() const { return m_selectedRecord; }
    bool selectedFromUnread() const { return m_selectedFromUnread; }

    // A click on an entry (or a selection made here).
    void select(bool fromUnread, int index);
    // A recording file was written: kind "A" goes to the unheard list, other
    // kinds to the recent list. `line` is the line it was recorded on, -1 when
    // not known (a capture recovered at start-up).
    void AddRecording(const QString& name, int line = -1);
    // The selected unheard message started playing: it moves to the recent list.
    void MarkSelectedUnreadPlayed();
    // Entry `index` of the unheard list was played elsewhere (the web pages): it
    // moves to the recent list as a played message does.
    void MarkHeard(int index);
    // "Delete" of the context menu: the entry leaves the list, the file stays
    // (until the retention rule for deleted entries removes it).
    void DeleteEntry(bool fromUnread, int index);
    // Backup that moved the recordings away: both lists empty, all keys "".
    void ClearAfterBackupMove();
    // Recordings moved away by a backup or removed (an archive, the retention
    // rules): their entries leave both lists, which are saved (only when an
    // entry went); entries of files still in the recording folder stay.
    void RemoveMovedRecordings(const QStringList& names);

signals:
    void listsChanged();
    // A new recording was entered (after listsChanged): what tells the person
    // away from the desk starts here.
    void recordingAdded(const QString& name, int line);
    // MarkHeard moved the unheard message `name` to the recent list.
    void heardElsewhere(const QString& name);
    // DeleteEntry took `name` off a list (after listsChanged).
    void entryDeleted(const QString& name);
    // selectedRecord() / selectedFromUnread() changed.
    void selectionChanged();

private:
    void removeAt(bool fromUnread, int index);

    SettingsStore& m_settings;
    QStringList m_lastTen;
    QStringList m_unread;
    int m_lastTenIndex = -1;
    int m_unreadIndex = -1;
    QString m_selectedRecord;
    bool m_selectedFromUnread = false;
};
