/*
 * Checks that settings survive being written, read back, damaged and refused by the disk. A
 * SettingsStore works on two files: the settings file, which holds the values, and a journal,
 * which gets a line for a SaveConfig() call once its value is stored. Tests open a second store on
 * the same files to see what a restart would see. Folders that refuse writes and files with
 * damaged lines show what is kept, what is reported and what falls back to a default. The number
 * checks at the end cover values that load but do not make sense.
 */
#include "base/SettingsStore.h"
#include "config/SettingsCheck.h"
#include "tests/support/TempHome.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {
// Each open() builds a new SettingsStore on the same two files, so calling it again stands for a
// restart of the program.
struct Store {
    TempHome home;
    QString journal() const { return home.data() + "/settings.txt"; }
    SettingsStore open() const { return SettingsStore(home.settingsFile(), journal()); }
};
} // namespace

TEST(SettingsStore, NamesCompareWithoutCaseAndSurviveARestart)
{
    Store s;
    {
        auto store = s.open();
        store.SaveConfig("Config", "PopCallID", "1");
        // The value holds the characters that shape the file itself: an equals sign, brackets, a
        // backslash and a line break. Unescaped, the line break would split the entry in two.
        store.WriteSetting("config", "SaveFile", "/home/a b/=[x]\\y\nz/");
        EXPECT_EQ(store.ReadSetting("CONFIG", "popcallid", "0"), "1");
    }
    // The first store is gone by now, so these values can only come from the file.
    auto again = s.open();
    EXPECT_EQ(again.ReadSetting("Config", "PopCallId", "0"), "1");
    EXPECT_EQ(again.ReadSetting("Config", "SaveFile"), "/home/a b/=[x]\\y\nz/");
    EXPECT_EQ(again.ReadSetting("Config", "Missing", "dflt"), "dflt");
    EXPECT_EQ(again.ReadSetting("NoSection", "Missing", "d"), "d");
}

TEST(SettingsStore, ReadingNeverCreatesAnything)
{
    Store s;
    auto store = s.open();
    EXPECT_EQ(store.ReadSetting("Config", "Language", ""), "");
    // Looking up a missing key returns the default without storing it.
    EXPECT_FALSE(QFile::exists(s.home.settingsFile()));
}

TEST(SettingsStore, JournalGetsEveryConfigWriteButThoseToData)
{
    Store s;
    auto store = s.open();
    store.SaveConfig("Config", "Time", 195);
    store.SaveConfig("Data", "0", "M2001-09-06~10-00-00.wav");
    // Only the exact spelling "Data" is kept out of the journal. "data" and "DataUnread" are
    // journaled, although for reading and writing section names compare without case.
    store.SaveConfig("data", "1", "x");
    store.SaveConfig("DataUnread", "0", "y");
    // WriteSetting() stores the value but leaves the journal alone; SaveConfig() does both.
    store.WriteSetting("Config", "Url", "not journaled");
    store.SaveConfig("Line0", "Param1", 4100.5);
    EXPECT_EQ(ReadAll(s.journal()),
              "Config@Time@195\r\ndata@1@x\r\nDataUnread@0@y\r\nLine0@Param1@4100.5\r\n");
    // Left out of the journal does not mean left out of the settings file.
    EXPECT_EQ(store.ReadSetting("Data", "0"), "M2001-09-06~10-00-00.wav");
}

TEST(SettingsStore, AnUnparsableFileIsKeptAsideAndDefaultsApply)
{
    const QByteArray bad[] = {"garbage without section\n", "[Config\nLine=1\n",
                              QByteArray("[Config]\nLine=\x01\x00\xff", 13),
                              "[Config]\nx=bad\\q\n"};
    for (const QByteArray& content : bad) {
        Store s;
        WriteAll(s.home.settingsFile(), content);
        auto store = s.open();
        EXPECT_EQ(store.ReadSetting("Config", "Line", "0"), "0");
        // The copy's name ends in a part that changes, so it is looked up by pattern.
        const QStringList aside =
            QDir(s.home.config() + "/Parlowin").entryList({"Parlowin.ini.corrupt-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << content.toStdString();
        EXPECT_EQ(ReadAll(s.home.config() + "/Parlowin/" + aside[0]), content);
        // The damaged start must not block later saves: a new value is stored and a fresh store
        // reads it.
        store.SaveConfig("Config", "Line", "1");
        EXPECT_EQ(s.open().ReadSetting("Config", "Line"), "1");
    }
}

TEST(SettingsStore, AFailedWriteKeepsTheOldFileWhole)
{
    Store s;
    auto store = s.open();
    store.WriteSetting("Config", "Time", "195");
    const QByteArray before = ReadAll(s.home.settingsFile());
    // The folder loses its write permission while the file in it keeps its own, so no new file can
    // be made beside the old one.
    QFile::setPermissions(s.home.config() + "/Parlowin", QFile::ReadOwner | QFile::ExeOwner);
    store.WriteSetting("Config", "Time", "300");
    QFile::setPermissions(s.home.config() + "/Parlowin",
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (getuid() != 0) { // root writes anyway
        EXPECT_FALSE(store.lastWriteError().isEmpty());
    }
    // Whoever runs the test, a reported failure must leave the old file the same byte for byte,
    // never half written.
    if (!store.lastWriteError().isEmpty()) {
        EXPECT_EQ(ReadAll(s.home.settingsFile()), before);
    }
}

namespace {
// A settings file whose folder is a plain file: no write can succeed, even as root.
struct UnwritableStore {
    // Here the journal could be written and only the settings file cannot, so a missing journal
    // shows that the store held the line back.
    TempHome home;
    QString blocker() const { return home.root() + "/blocker"; }
    QString journal() const { return home.data() + "/settings.txt"; }
    UnwritableStore()
    {
        QDir().mkpath(home.data());
        WriteAll(blocker(), "not a folder");
    }
    SettingsStore open() const { return SettingsStore(blocker() + "/Parlowin.ini", journal()); }
};
} // namespace

TEST(SettingsStore, NoJournalLineForAValueThatWasNotStored)
{
    UnwritableStore s;
    auto store = s.open();
    store.SaveConfig("Config", "Time", 195);
    store.SaveConfig("Modem", "Line0", "Voice Modem");
    EXPECT_FALSE(store.lastWriteError().isEmpty());
    EXPECT_FALSE(QFile::exists(s.journal()));

    // Once the file can be written again, the next value and only it is journaled.
    QFile::remove(s.blocker());
    // With the blocker gone the store makes a folder of that name itself. The two earlier lines
    // must not turn up late, since their values were never confirmed as stored.
    store.SaveConfig("Config", "Rings", 8);
    EXPECT_TRUE(store.lastWriteError().isEmpty());
    EXPECT_EQ(ReadAll(s.journal()), "Config@Rings@8\r\n");
}

TEST(SettingsStore, BatchedJournalLinesFollowTheOneWriteThatStoresThem)
{
    Store ok;
    auto store = ok.open();
    // Between beginBatch() and endBatch() the journal lines are held back. endBatch() stores the
    // values and then adds the lines in the order of the calls, with the Data line still left out.
    store.beginBatch();
    store.SaveConfig("Config", "Line0", 1);
    store.SaveConfig("Data", "0", "M2001-09-06~10-00-00.wav");
    store.SaveConfig("Config", "Line1", 0);
    EXPECT_FALSE(QFile::exists(ok.journal())) << "journaled before the values were stored";
    store.endBatch();
    EXPECT_EQ(ReadAll(ok.journal()), "Config@Line0@1\r\nConfig@Line1@0\r\n");
    EXPECT_EQ(ok.open().ReadSetting("Config", "Line1"), "0");

    // The same batch on a store that cannot write: the values fail together, so none of the held
    // lines may reach the journal.
    UnwritableStore bad;
    auto failing = bad.open();
    failing.beginBatch();
    failing.SaveConfig("Config", "Line0", 1);
    failing.SaveConfig("Config", "Line1", 0);
    failing.endBatch();
    EXPECT_FALSE(failing.lastWriteError().isEmpty());
    EXPECT_FALSE(QFile::exists(bad.journal()));
}

TEST(SettingsStore, AFileSavedWithAByteOrderMarkStillLoads)
{
    Store s;
    // The three bytes in front of [Config] are the UTF-8 mark. Taken as text, they would spoil the
    // header and with it the keys below. The lines also end in CRLF, which must not end up in the
    // values.
    WriteAll(s.home.settingsFile(), "\xEF\xBB\xBF[Config]\r\nLanguage=1\r\nTime=195\r\n");
    auto store = s.open();
    EXPECT_EQ(store.ReadSetting("Config", "Language"), "1");
    EXPECT_EQ(store.ReadSetting("Config", "Time"), "195");
    // A mark is no damage, so no copy is put aside.
    EXPECT_TRUE(QDir(s.home.config() + "/Parlowin")
                    .entryList({"Parlowin.ini.corrupt-*"}, QDir::Files)
                    .isEmpty());
}

namespace {
// Lists the copies of a damaged settings file by name; an undamaged start gives an empty list.
QStringList copiesBeside(const Store& s)
{
    return QDir(s.home.config() + "/Parlowin").entryList({"Parlowin.ini.corrupt-*"}, QDir::Files);
}
} // namespace

TEST(SettingsStore, ALineThatCannotBeReadIsSkippedAndTheRestHolds)
{
    struct Case {
        const char* what;
        QByteArray line;
    };
    // Each line is put between a good key and a good section, so the checks below can tell that
    // reading goes on after it.
    const Case cases[] = {
        {"a junk line", "garbage"},
        {"no '='", "Language 1"},
        {"binary bytes", QByteArray("\x01\x00\xff\xfe=\x80", 6)},
        {"a NUL in a value", QByteArray("Time=19\x00"
                                        "5",
                                        8)},
        {"invalid UTF-8", "Url=\xc3\x28"},
        {"an unknown escape", "SaveFile=c:\\q"},
        {"an empty key", "=5"},
        {"a half header", "[Line0"},
        {"a value of 5 MB", "Last_CallerID=" + QByteArray(5 << 20, '9')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store s;
        const QByteArray content = "\xEF\xBB\xBF[Config]\r\nLanguage=1\r\n" + c.line +
                                   "\r\n[Line0]\r\nParam1=4100.5\r\n; a comment\r\n";
        WriteAll(s.home.settingsFile(), content);

        // The report is written while the store is being opened, so the capture has to start
        // before open().
        testing::internal::CaptureStderr();
        auto store = s.open();
        const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());

        EXPECT_EQ(store.ReadSetting("Config", "Language"), "1");
        EXPECT_EQ(store.ReadSetting("Line0", "Param1"), "4100.5");
        // The original stays where it is, and a copy as found is kept beside it.
        EXPECT_EQ(ReadAll(s.home.settingsFile()), content);
        const QStringList copies = copiesBeside(s);
        // Stops here if the count is wrong, because copies[0] is used below.
        ASSERT_EQ(copies.size(), 1);
        EXPECT_EQ(ReadAll(s.home.config() + "/Parlowin/" + copies[0]), content);
        EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
        EXPECT_TRUE(err.contains("line 3")) << err.toStdString();
        EXPECT_TRUE(err.contains(copies[0])) << err.toStdString();

        // A second start before anything is saved keeps the one copy.
        testing::internal::CaptureStderr();
        EXPECT_EQ(s.open().ReadSetting("Line0", "Param1"), "4100.5");
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(copiesBeside(s).size(), 1);

        // The next save leaves the line out.
        store.SaveConfig("Config", "Time", 195);
        // A save writes the file anew from what was understood: without the mark and the comment,
        // with plain line ends and a blank line after each section.
        EXPECT_EQ(ReadAll(s.home.settingsFile()),
                  "[Config]\nLanguage=1\nTime=195\n\n[Line0]\nParam1=4100.5\n\n");
    }
}

TEST(SettingsStore, KeysUnderAHeaderThatCannotBeReadStayOutOfTheSectionBefore)
{
    Store s;
    // The header [Line0 lacks its bracket. Were it merely skipped, Language=2 and Param1=4100
    // would land in [Config] and overwrite Language=1. They are dropped up to the next good
    // header, [Line1].
    WriteAll(s.home.settingsFile(),
             "[Config]\nLanguage=1\n[Line0\nLanguage=2\nParam1=4100\n[Line1]\nParam1=3900\n");
    testing::internal::CaptureStderr();
    auto store = s.open();
    const QString err = QString::fromStdString(testing::internal::GetCapturedStderr());
    EXPECT_EQ(store.ReadSetting("Config", "Language"), "1");
    EXPECT_EQ(store.ReadSetting("Config", "Param1", "none"), "none");
    EXPECT_EQ(store.ReadSetting("Line1", "Param1"), "3900");
    // One message for the whole start, though three lines were left out.
    EXPECT_EQ(err.count(u'\n'), 1) << err.toStdString();
    EXPECT_EQ(copiesBeside(s).size(), 1);
}

TEST(SettingsStore, NumbersThatAreNotNumbersOrOutOfRangeAreEachNamedWithWhatTheyReadAs)
{
    Store s;
    // Not reported are the empty MinOnStart, the path in SaveFile and Param1 under [Line0].
    // PopCallID=12abc reads as its leading digits, 12.
    WriteAll(s.home.settingsFile(), "[Config]\nRings=four\nTime=-40\nLanguage=2\nLine0=1\n"
                                    "PopCallID=12abc\nMinOnStart=\nSaveFile=/srv/calls/\n"
                                    "[Line0]\nParam1=lots\n");
    const QStringList problems = CheckSettingsNumbers(s.open());
    EXPECT_EQ(problems, QStringList({"Rings=four is not a number; it reads as 0",
                                     "Time=-40 is out of range (16 to 2147483647); it reads as 195",
                                     "PopCallID=12abc is not a number; it reads as 12"}));

    // Two hundred digits overflow: the value is held at the largest 32-bit number, and the message
    // shows the start of the text instead of all of it.
    WriteAll(s.home.settingsFile(), "[Config]\nRings=" + QByteArray(200, '7') + "\n");
    const QStringList longOne = CheckSettingsNumbers(s.open());
    ASSERT_EQ(longOne.size(), 1);
    EXPECT_TRUE(
        longOne[0].startsWith("Rings=777777777777777777777777... is out of range (0 to 99); "
                              "it reads as 2147483647"))
        << longOne[0].toStdString();

    WriteAll(s.home.settingsFile(), "[Config]\nRings=3\nTime=195\nLanguage=0\nLine=1\n");
    EXPECT_TRUE(CheckSettingsNumbers(s.open()).isEmpty());
}

TEST(SettingsStore, ATimeThatWouldStopEveryRecordingAtOnceIsReplacedByTheDefault)
{
    // The smallest limit accepted is 16, so 15 gives 195 and 16 stays. Leading digits count:
    // "300abc" is 300, but "12abc" is 12, which is too small and gives 195 as well.
    const std::pair<const char*, std::int32_t> cases[] = {
        {"", 195},    {"lots", 195},  {"-40", 195},   {"15", 195},      {"12abc", 195},  {"16", 16},
        {"195", 195}, {"3615", 3615}, {" 600 ", 600}, {"4100.5", 4100}, {"300abc", 300},
    };
    for (const auto& [stored, seconds] : cases)
        EXPECT_EQ(MaxRecordSeconds(QString::fromLatin1(stored)), seconds) << stored;
}

TEST(SettingsStore, AFileThatCannotBeWrittenIsToldOnceUntilAWriteWorksAgain)
{
    TempHome home;
    const QString blocker = home.data() + "/blocker";
    WriteAll(blocker, "a file where the settings folder should be");
    SettingsStore store(blocker + "/Parlowin.ini", home.data() + "/settings.txt");
    QStringList told;
    // writeFailed gets the path and the reason. It is called for the first failure of a row and
    // stays quiet until a write has worked.
    store.writeFailed = [&](const QString& path, const QString& why) { told << path + ": " + why; };
    store.WriteSetting("Data", "0", "M2001-09-06~10-00-05.wav");
    store.WriteSetting("Data", "1", "M2001-09-06~10-01-05.wav");
    ASSERT_EQ(told.size(), 1);
    EXPECT_FALSE(told.front().contains("Unknown error")) << told.front().toStdString();
    EXPECT_TRUE(told.front().startsWith(blocker + "/Parlowin.ini: ")) << told.front().toStdString();
    // The folder can be made again: the next write works, and a later failure is news.
    ASSERT_TRUE(QFile::remove(blocker));
    store.WriteSetting("Data", "2", "x");
    EXPECT_TRUE(store.lastWriteError().isEmpty());
    // The write that worked made a folder with the blocker's name, which has to go before a file
    // can take its place again.
    ASSERT_TRUE(QDir(blocker).removeRecursively());
    WriteAll(blocker, "again");
    store.WriteSetting("Data", "3", "y");
    EXPECT_EQ(told.size(), 2);
}
