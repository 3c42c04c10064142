// The real program started among damaged files: a plain file where the journal
// folder belongs, a folder where the greeting belongs, a phone book of 5 MB
// and a settings file with binary junk. Each is named on standard error or in
// the journal, and both calls are still answered and recorded.
#include "tests/support/ProgramRun.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(DamagedFilesE2E, EachDamagedFileIsNamedAndCallsAreStillAnsweredAndRecorded)
{
    TestApplication app;
    TempHome home;
    ProgramRun run(home, PARLOWIN_EXE);
    const QByteArray junk("\x01\xfe\x80garbage\x7f\xff\n", 13);
    run.writeSettings("[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=4\n" + junk +
                      "SaveFile=" + home.data().toUtf8() +
                      "/waveFiles/\n[Line0]\nParam1=2100\nParam2=2100\nParam3=2100\n"
                      "Param4=2100\nParam5=2100\nParam6=2150\n"
                      "[Modem]\nLine0=Simulated voice line 0  [12]\n");
    QDir(home.data() + "/LogFiles").removeRecursively();
    WriteAll(home.data() + "/LogFiles", "not a folder");
    QDir().mkpath(home.data() + "/Greeting.wav");
    WriteAll(home.data() + "/PhoneBook.txt", QByteArray(5 << 20, 'x'));
    const QString script = run.writeScenario(
        "two.scn", "500 0 audio file=\"" PARLOWIN_SOURCE_DIR "/demo/caller-speech.wav\"\n"
                   "1000 0 ring count=10 interval=2000\n"
                   "3500 0 pickup\n"
                   "12000 0 hangup\n"
                   "14000 0 ring count=10 interval=2000\n"
                   "27000 0 audio file=\"" PARLOWIN_SOURCE_DIR "/demo/message.wav\"\n"
                   "33000 0 hangup\n"
                   "35000 quit\n");
    ASSERT_TRUE(run.start(script));
    ASSERT_TRUE(run.waitForExit(90000)) << run.standardError().toStdString();
    const QString err = QString::fromUtf8(run.standardError());
    EXPECT_EQ(run.exitCode(), 0) << err.toStdString();

    EXPECT_TRUE(err.contains(home.data() + "/LogFiles")) << err.toStdString();
    EXPECT_TRUE(err.contains("PhoneBook.txt")) << err.toStdString();
    EXPECT_TRUE(err.contains("Parlowin.ini")) << err.toStdString();
    const QStringList journal = run.journal();
    // The damaged greeting is named once and passed over for the next one.
    EXPECT_EQ(journal.filter("Greeting passed over: Greeting.wav (not a WAVE file)").size(), 1)
        << journal.join("\n").toStdString();
    const QStringList recordings = run.recordings();
    ASSERT_EQ(recordings.size(), 2) << journal.join("\n").toStdString() << err.toStdString()
                                    << run.filesEndingWith(".wav").join(" ").toStdString();
    EXPECT_TRUE(recordings[0].startsWith(u'A') && recordings[1].startsWith(u'M'))
        << recordings.join(" ").toStdString();
    EXPECT_EQ(QDir(home.data()).entryList({"LogFiles.not-a-folder-*"}, QDir::Files).size(), 1);
}
