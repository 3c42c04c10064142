/*
 * Keeps two lists of recording names in memory, mirrors them to the settings and holds one choice
 * for the player across both. A change edits a list and then goes through TrimRecordLists, which
 * caps, saves, announces and reselects; ClearAfterBackupMove does its own writing instead. Each
 * list has its own highlight index, while m_selectedRecord and m_selectedFromUnread are shared and
 * follow whichever list was selected last.
 */
#include "records/RecordLists.h"

#include "base/SettingsStore.h"

namespace {
const QString kData = QStringLiteral("Data");
const QString kDataUnread = QStringLiteral("DataUnread");
} // namespace

RecordLists::RecordLists(SettingsStore& settings, QObject* parent)
    : QObject(parent), m_settings(settings)
{
}

void RecordLists::LoadRecordLists()
{
    m_lastTen.clear();
    m_unread.clear();
    for (int key = 0; key < kLimit; ++key) {
        const QString v = m_settings.ReadSetting(kData, QString::number(key), QString());
        if (!v.isEmpty())
            m_lastTen << v;
    }
    for (int key = 0; key < kLimit; ++key) {
        const QString v = m_settings.ReadSetting(kDataUnread, QString::number(key), QString());
        if (!v.isEmpty())
            m_unread << v;
    }
    // Reset before listsChanged, so that no listener sees an index into the old lists.
    m_lastTenIndex = -1;
    m_unreadIndex = -1;
    emit listsChanged();
    select(false, m_lastTen.size() - 1);
    select(true, m_unread.size() - 1);
}

void RecordLists::TrimRecordLists()
{
    // One removal is enough, as callers add at most one entry between trims and loading reads at
    // most 50. With 51 entries and index 49 highlighted, removeAt moves the highlight to 48, and
    // the select below then takes 49, the new entry.
    if (m_lastTen.size() > kLimit)
        removeAt(false, 0);
    if (m_unread.size() > kLimit)
        removeAt(true, 0);
    SaveRecordLists();
    emit listsChanged();
    select(false, m_lastTen.size() - 1);
    // With no unheard entries this is select(true, -1), which leaves the choice on the newest
    // recent entry.
    select(true, m_unread.size() - 1);
}

void RecordLists::SaveRecordLists()
{
    // One rewrite of the settings file for all 100 keys.
    m_settings.beginBatch();
    for (int key = 0; key < kLimit; ++key)
        m_settings.SaveConfig(kData, QString::number(key),
                              key < m_lastTen.size() ? m_lastTen[key] : QString());
    for (int key = 0; key < kLimit; ++key)
        m_settings.WriteSetting(kDataUnread, QString::number(key),
                                key < m_unread.size() ? m_unread[key] : QString());
    m_settings.endBatch();
}

void RecordLists::select(bool fromUnread, int index)
{
    const QStringList& list = fromUnread ? m_unread : m_lastTen;
    int& current = fromUnread ? m_unreadIndex : m_lastTenIndex;
    if (index < -1 || index >= list.size())
        return;
    // A click on the entry already highlighted still chooses it when the choice
    // was the other list's: the player must play what was clicked.
    if (index == current &&
        (index < 0 || (m_selectedFromUnread == fromUnread && m_selectedRecord == list[index])))
        return;
    // An index of -1 clears only the highlight; the chosen record stays until another entry is
    // selected.
    current = index;
    if (index < 0)
        return;
    m_selectedRecord = list[index];
    m_selectedFromUnread = fromUnread;
    emit selectionChanged();
}

void RecordLists::removeAt(bool fromUnread, int index)
{
    QStringList& list = fromUnread ? m_unread : m_lastTen;
    int& current = fromUnread ? m_unreadIndex : m_lastTenIndex;
    list.removeAt(index);
    // As a list control does: the selection follows its entry, or goes.
    if (current == index)
        current = -1;
    else if (current > index)
        --current;
}

void RecordLists::AddRecording(const QString& name, int line)
{
    if (name.startsWith(u'A'))
        m_unread << name;
    else
        m_lastTen << name;
    TrimRecordLists();
    emit recordingAdded(name, line);
}

void RecordLists::MarkSelectedUnreadPlayed()
{
    // The unheard list can keep a highlight while the choice lies in the recent list, so the index
    // alone does not show that an unheard message was chosen.
    if (!m_selectedFromUnread || m_unreadIndex < 0 || m_unreadIndex >= m_unread.size())
        return;
    m_lastTen << m_unread[m_unreadIndex];
    removeAt(true, m_unreadIndex);
    // The choice moves on here: with unheard a and b, and b playing, b ends the recent list and a
    // becomes the chosen record.
    TrimRecordLists();
}

void RecordLists::MarkHeard(int index)
{
    if (index < 0 || index >= m_unread.size())
        return;
    const QString name = m_unread[index];
    m_lastTen << name;
    removeAt(true, index);
    TrimRecordLists();
    emit heardElsewhere(name);
}

void RecordLists::DeleteEntry(bool fromUnread, int index)
{
    const QStringList& list = fromUnread ? m_unread : m_lastTen;
    if (index < 0 || index >= list.size())
        return;
    // Copied before the removal, because the signal needs the name once the entry is gone.
    const QString name = list[index];
    removeAt(fromUnread, index);
    TrimRecordLists();
    emit entryDeleted(name);
}

void RecordLists::ClearAfterBackupMove()
{
    m_settings.beginBatch();
    for (int key = 0; key < kLimit; ++key) {
        m_settings.SaveConfig(kData, QString::number(key), QString());
        m_settings.WriteSetting(kDataUnread, QString::number(key), QString());
    }
    m_settings.endBatch();
    m_lastTen.clear();
    m_unread.clear();
    m_lastTenIndex = -1;
    m_unreadIndex = -1;
    emit listsChanged();
}

void RecordLists::RemoveMovedRecordings(const QStringList& names)
{
    bool removed = false;
    for (const bool fromUnread : {false, true}) {
        const QStringList& list = fromUnread ? m_unread : m_lastTen;
        // Runs from the end, because a removal shifts the later entries down by one and a forward
        // walk would skip the next one.
        for (int i = list.size() - 1; i >= 0; --i) {
            if (names.contains(list[i])) {
                removeAt(fromUnread, i);
                removed = true;
            }
        }
    }
    if (removed)
        TrimRecordLists();
}
