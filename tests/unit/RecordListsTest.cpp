/*
 * Checks the two lists of recordings, recent and unread, and the selection they share, against a
 * settings store. AddRecording sorts by the first letter of the name: the tests' M names go to the
 * recent list and A names to the unread one. A change to a list is written through to the sections
 * "Data" and "DataUnread", 50 numbered keys each, so most tests compare the lists in memory with
 * the stored keys.
 */
#include "records/RecordLists.h"
#include "tests/support/CoreFixture.h"

#include <gtest/gtest.h>

namespace {

// The number becomes the seconds, padded to two digits, so entry(7) is "M2001-09-06~10-00-07.wav".
// Names stay distinct and valid as times for 0 to 59.
QString entry(int n)
{
    return QStringLiteral("M2001-09-06~10-00-%1.wav").arg(n, 2, 10, QChar('0'));
}

// The default "<missing>" tells a key that was never written from one written as empty, so a
// comparison with empty strings also proves that the key exists.
QStringList stored(const SettingsStore& s, const QString& section)
{
    QStringList out;
    for (int k = 0; k < 50; ++k)
        out << s.ReadSetting(section, QString::number(k), "<missing>");
    return out;
}

TEST(RecordLists, NoStoredKeysStartEmptyWithoutSelection)
{
    CoreFixture f;
    RecordLists lists(f.settings);
    lists.LoadRecordLists();
    EXPECT_TRUE(lists.lstLastTen().isEmpty());
    EXPECT_TRUE(lists.lstUnread().isEmpty());
    EXPECT_EQ(lists.lastTenIndex(), -1);
    EXPECT_EQ(lists.unreadIndex(), -1);
    EXPECT_TRUE(lists.selectedRecord().isEmpty());
}

TEST(RecordLists, GapsCloseUpAndTheNextSaveWritesThemBack)
{
    CoreFixture f;
    f.settings.WriteSetting("Data", "0", entry(0));
    f.settings.WriteSetting("Data", "1", entry(1));
    f.settings.WriteSetting("Data", "7", entry(7));
    RecordLists lists(f.settings);
    lists.LoadRecordLists();
    // Key 7 becomes index 2: empty places are skipped and the order of the keys is kept. The last
    // entry is the one selected.
    EXPECT_EQ(lists.lstLastTen(), (QStringList{entry(0), entry(1), entry(7)}));
    EXPECT_EQ(lists.lastTenIndex(), 2);
    EXPECT_EQ(lists.selectedRecord(), entry(7));
    lists.SaveRecordLists();
    // All 50 keys are expected, the unused 47 as empty strings. If the save wrote just the three
    // entries, key 7 would still hold its old value and the next load would list that recording
    // twice.
    QStringList expected{entry(0), entry(1), entry(7)};
    while (expected.size() < 50)
        expected << QString();
    EXPECT_EQ(stored(f.settings, "Data"), expected);
    EXPECT_EQ(stored(f.settings, "DataUnread"), QStringList(50, QString()));
}

TEST(RecordLists, FiftyPlusOneDropsTheOldestAndSelectsTheNewest)
{
    CoreFixture f;
    RecordLists lists(f.settings);
    lists.LoadRecordLists();
    for (int n = 0; n < 50; ++n)
        lists.AddRecording(entry(n));
    EXPECT_EQ(lists.lstLastTen().size(), 50);
    lists.AddRecording("M2001-09-06~11-00-00.wav");
    EXPECT_EQ(lists.lstLastTen().size(), 50);
    // entry(0) made room, so the list now runs from entry(1) to the new name and stays at 50.
    EXPECT_EQ(lists.lstLastTen().first(), entry(1));
    EXPECT_EQ(lists.lstLastTen().last(), "M2001-09-06~11-00-00.wav");
    EXPECT_EQ(lists.selectedRecord(), "M2001-09-06~11-00-00.wav");
    // No SaveRecordLists is called here; adding alone has to keep the stored keys up to date.
    EXPECT_EQ(stored(f.settings, "Data"), lists.lstLastTen());
}

TEST(RecordLists, UnreadIsSelectedLastAndWins)
{
    CoreFixture f;
    RecordLists lists(f.settings);
    int changed = 0;
    // Counts one signal for each of the two additions, even though the second moves the selection
    // to the other list.
    QObject::connect(&lists, &RecordLists::selectionChanged, [&] { ++changed; });
    lists.AddRecording("M2001-09-06~10-00-00.wav");
    lists.AddRecording("A2001-09-06~10-01-00.wav");
    EXPECT_EQ(lists.lstUnread(), QStringList{"A2001-09-06~10-01-00.wav"});
    EXPECT_EQ(lists.selectedRecord(), "A2001-09-06~10-01-00.wav");
    EXPECT_TRUE(lists.selectedFromUnread());
    EXPECT_EQ(changed, 2);
}

TEST(RecordLists, PlayingAnUnreadMessageMovesItToAFullRecentList)
{
    CoreFixture f;
    RecordLists lists(f.settings);
    for (int n = 0; n < 50; ++n)
        lists.AddRecording(entry(n));
    lists.AddRecording("A2001-09-06~12-00-00.wav");
    lists.AddRecording("A2001-09-06~12-30-00.wav");
    // true means the unread list and 0 its oldest message, so the message that was not selected
    // must be the one that stays.
    lists.select(true, 0);
    lists.MarkSelectedUnreadPlayed();
    EXPECT_EQ(lists.lstUnread(), QStringList{"A2001-09-06~12-30-00.wav"});
    EXPECT_EQ(lists.lstLastTen().size(), 50);
    // The recent list was full with 50, so taking in the played message pushes out entry(0), as a
    // new recording would.
    EXPECT_EQ(lists.lstLastTen().first(), entry(1));
    EXPECT_EQ(lists.lstLastTen().last(), "A2001-09-06~12-00-00.wav");
}

TEST(RecordLists, DeleteAndBackupMove)
{
    CoreFixture f;
    RecordLists lists(f.settings);
    lists.AddRecording(entry(1));
    lists.AddRecording(entry(2));
    lists.DeleteEntry(false, 0);
    EXPECT_EQ(lists.lstLastTen(), QStringList{entry(2)});
    // The stored keys close up too: entry(2) moves from key 1 to key 0 once the entry before it is
    // gone.
    EXPECT_EQ(f.settings.ReadSetting("Data", "0"), entry(2));
    lists.ClearAfterBackupMove();
    EXPECT_TRUE(lists.lstLastTen().isEmpty());
    EXPECT_EQ(stored(f.settings, "Data"), QStringList(50, QString()));
    EXPECT_EQ(stored(f.settings, "DataUnread"), QStringList(50, QString()));
}

TEST(RecordLists, ListWritesNeverReachTheSettingsJournal)
{
    CoreFixture f;
    RecordLists lists(f.settings);
    // One name of each kind, so that both sections are written before the journal is looked at.
    lists.AddRecording("A2001-09-06~12-00-00.wav");
    lists.AddRecording(entry(3));
    EXPECT_TRUE(ReadAll(f.home.data() + "/settings.txt").isEmpty());
}

} // namespace
