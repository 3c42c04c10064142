// The whole program when what surrounds it is damaged: a settings file with a
// line nobody can read, a journal file that cannot be opened at midnight. Calls
// go on being answered, recorded and journaled.
#include "tests/support/ProgramFixture.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace {

const QByteArray kPickup = "500 0 audio file=caller-speech.wav\n"
                           "1000 0 ring count=10 interval=2000\n"
                           "3500 0 pickup\n"
                           "12000 0 hangup\n"
                           "15000 quit\n";

} // namespace

TEST(DamagedSurroundings, ASettingsLineNobodyCanReadCostsNothingElse)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    QByteArray ini = ReadAll(f.home.settingsFile());
    // A line another program or a bad edit left in the middle, and an earlier
    // recording in the recent list.
    ini.replace("Time=195\n", "Time=195\n\x01\xff garbage without an equals sign\n");
    ini += "[Data]\n0=M2001-09-05~09-00-00.wav\n";
    WriteAll(f.home.settingsFile(), ini);

    ASSERT_TRUE(f.start(f.writeScenario("pickup.scn", kPickup)));
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_FALSE(f.frontEnd->asked.contains("setup")) << "started as a first run";
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1);
    const QString ini2 = f.settingsText();
    EXPECT_EQ(IniValue(ini2, "Data", "0"), "M2001-09-05~09-00-00.wav");
    EXPECT_EQ(IniValue(ini2, "Data", "1"), recordings.front());
    EXPECT_EQ(IniValue(ini2, "Line0", "Param1"), "2100");
    // The file as it was found is kept beside it.
    const QStringList copies =
        QDir(f.home.config() + "/Parlowin").entryList({"Parlowin.ini.corrupt-*"}, QDir::Files);
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(ReadAll(f.home.config() + "/Parlowin/" + copies.front()), ini);
}

TEST(DamagedSurroundings, AJournalFileThatCannotBeOpenedAtMidnightLosesNoLine)
{
    ProgramFixture f(QDateTime(QDate(2001, 9, 6), QTime(23, 59, 40)));
    f.writeCalibratedSettings();
    // Something occupies the next day's journal file.
    const QString nextDay = f.home.data() + "/LogFiles/01-09-07.txt";
    ASSERT_TRUE(QDir().mkpath(nextDay));
    // The roll comes at 00:00:40; the call rings from 00:00:50 and ends 00:01:11.
    const QByteArray call = "500 0 audio file=caller-speech.wav\n"
                            "70000 0 ring count=10 interval=2000\n"
                            "72500 0 pickup\n"
                            "91000 0 hangup\n"
                            "100000 quit\n";
    ASSERT_TRUE(f.start(f.writeScenario("midnight.scn", call)));
    f.clock.advance(85000); // the call is being recorded, its lines held
    ASSERT_TRUE(QDir(nextDay).removeRecursively());
    ASSERT_TRUE(f.runUntilEnded());
    ASSERT_EQ(f.recordings().size(), 1);
    const QString journal = QString::fromUtf8(ReadAll(nextDay));
    const qsizetype ring = journal.indexOf("Line0Ring...");
    const qsizetype start = journal.indexOf("Line0Start Recording");
    const qsizetype end = journal.indexOf("Line0Disconnected");
    EXPECT_TRUE(ring >= 0 && ring < start && start < end) << journal.toStdString();
    EXPECT_FALSE(ReadAll(f.home.data() + "/LogFiles/01-09-06.txt").contains("Line0Ring..."));
}
