// A program killed mid-call (a crash, a power loss) loses no call: the next start
// turns the capture it left into a recording, and the call's catalogue row,
// written while it rang, gets its recording.
#include "audio/RecordingName.h"
#include "records/Catalogue.h"
#include "tests/support/ProgramRun.h"
#include "tests/support/RecordingAudio.h"

#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

TEST(RecoveryE2E, CaptureOfAKilledProgramBecomesARecordingAtTheNextStart)
{
    TestApplication app;
    TempHome home;
    const QByteArray ini = "[Config]\nLanguage=0\nLine=1\nLine0=1\nTime=195\nRings=4\nSaveFile=" +
                           home.data().toUtf8() +
                           "/waveFiles/\n[Line0]\nParam1=2100\nParam2=2100\nParam3=2100\n"
                           "Param4=2100\nParam5=2100\nParam6=2150\n";
    ProgramRun killed(home, PARLOWIN_EXE);
    killed.writeSettings(ini);
    const QString script = killed.writeScenario(
        "call.scn", "500 0 audio file=\"" PARLOWIN_SOURCE_DIR "/demo/caller-speech.wav\"\n"
                    "1000 0 ring count=10 interval=2000\n"
                    "1500 0 callerid number=5550123\n"
                    "3500 0 pickup\n"
                    "60000 0 hangup\n"
                    "65000 quit\n");
    ASSERT_TRUE(killed.start(script));
    const QString capture = home.data() + "/tmp/qvrt0";
    // Enough audio for a recording worth keeping (5000 bytes is the least).
    ASSERT_TRUE(killed.waitFor([&] { return QFileInfo(capture).size() >= 8000; }, 40000))
        << killed.standardError().toStdString();
    ASSERT_TRUE(killed.running());
    const QString givenName = QString::fromUtf8(ReadAll(capture + ".name")).trimmed();
    killed.killHard();
    ASSERT_TRUE(killed.crashed());
    EXPECT_TRUE(killed.recordings().isEmpty());
    const qint64 capturedBytes = QFileInfo(capture).size();
    const RecordingNameParts parts = ParseRecordingName(givenName);
    ASSERT_TRUE(parts.valid) << givenName.toStdString();
    EXPECT_TRUE(givenName.startsWith("M")) << givenName.toStdString();

    ProgramRun restarted(home, PARLOWIN_EXE);
    const QString quiet = restarted.writeScenario("quiet.scn", "2000 quit\n");
    ASSERT_TRUE(restarted.start(quiet));
    ASSERT_TRUE(restarted.waitForExit(30000)) << restarted.standardError().toStdString();
    EXPECT_EQ(restarted.exitCode(), 0) << restarted.standardError().toStdString();

    // Named as the capture was when it started, listed, journaled once.
    EXPECT_EQ(restarted.recordings(), QStringList{givenName});
    EXPECT_EQ(IniValue(restarted.settingsText(), "Data", "0"), givenName);
    EXPECT_EQ(restarted.journal().filter("Recording recovered: " + givenName).size(), 1)
        << restarted.journal().join("\n").toStdString();
    // Nothing half-written anywhere: the one recording, no leftover capture.
    EXPECT_EQ(QDir(restarted.recordingFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{givenName});
    EXPECT_EQ(restarted.filesEndingWith(".wav").size(), 1);
    EXPECT_FALSE(QFileInfo::exists(capture + ".name"));

    std::vector<std::int16_t> pcm;
    QString why;
    ASSERT_TRUE(
        DecodeRecordingWithFfmpeg(restarted.recordingFolder() + u'/' + givenName, pcm, &why))
        << why.toStdString();
    // Every whole 32-byte block of the capture is kept: 240 samples each.
    EXPECT_EQ(qint64(pcm.size()), capturedBytes / 32 * 240);

    Catalogue catalogue;
    ASSERT_TRUE(catalogue.open(home.data() + "/Parlowin.sqlite"));
    EXPECT_EQ(catalogue.count().value(), 1) << "one call, one row";
    const std::optional<CallRow> row = catalogue.findFile(givenName).value();
    ASSERT_TRUE(row);
    EXPECT_EQ(row->recording, QStringLiteral("recovered"));
    EXPECT_EQ(row->kind, QStringLiteral("M"));
    EXPECT_EQ(row->number, QStringLiteral("5550123"));
    EXPECT_EQ(row->line, 0);
    EXPECT_FALSE(row->deleted.isValid());
    EXPECT_NEAR(row->seconds, double(pcm.size()) / 8000.0, 0.01);
    std::printf("[ measure  ] recovered %s: %lld capture bytes, %.0f ms\n", qPrintable(givenName),
                static_cast<long long>(capturedBytes), double(pcm.size()) / 8.0);
}
