// A disk that fills up, met by the assembled program on a small file system of
// its own (tmpfs) for the capture folder: before a call, during a conversation
// and during a message. What the journal says, that no torn file is left, that
// what was captured is kept and decodes, that messages are still taken below
// the stop limit and that recording goes on when the space comes back.
#include "tests/support/CalibratedSettings.h"
#include "tests/support/DemoFiles.h"
#include "tests/support/FreePort.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/RecordingAudio.h"
#include "tests/support/SmallDisk.h"
#include "tests/support/WebClient.h"

#include "audio/RecordingPipeline.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// A call picked up on an extension at 3500 ms (recorded from about 5100 ms) that
// ends at 20000 ms, then a call answered after four rings at 36000 ms whose
// caller speaks from 44000 ms, after the greeting and the tone, until 53000 ms.
const QByteArray kConversationThenMessage = "heard folder=heard\n"
                                            "500 0 audio file=caller-speech.wav\n"
                                            "1000 0 ring count=10 interval=2000\n"
                                            "3500 0 pickup\n"
                                            "20000 0 hangup\n"
                                            "30000 0 ring count=10 interval=2000\n"
                                            "44000 0 audio file=message.wav\n"
                                            "53000 0 hangup\n"
                                            "58000 quit\n";

qsizetype Count(const QStringList& lines, const QString& part)
{
    return lines.filter(part).size();
}

// Settings of a calibrated line with the greeting, and limits in megabytes
// that a disk of a few megabytes can cross.
void Configure(ProgramFixture& f, int warnMB, int stopMB, int minMB)
{
    f.writeCalibratedSettings();
    ASSERT_TRUE(QFile::copy(DemoFile("Greeting.wav"), f.home.data() + "/Greeting.wav"));
    QByteArray ini = ReadAll(f.home.settingsFile());
    ini += "\r\n[Care]\r\nFreeWarnMB=" + QByteArray::number(warnMB) +
           "\r\nFreeStopMB=" + QByteArray::number(stopMB) +
           "\r\nFreeMinMB=" + QByteArray::number(minMB) + "\r\n";
    WriteAll(f.home.settingsFile(), ini);
}

// Seconds of audio in a recording, decoded by FFmpeg; -1 when it does not decode.
double DecodedSeconds(const QString& path)
{
    std::vector<std::int16_t> pcm;
    QString why;
    if (!DecodeRecordingWithFfmpeg(path, pcm, &why))
        return -1;
    return double(pcm.size()) / 8000.0;
}

// Nothing half-written anywhere: no capture waits, no temporary file of a
// recording is left beside them, and every recording decodes.
void ExpectNoTornFile(const ProgramFixture& f)
{
    EXPECT_TRUE(QDir(f.home.data() + "/tmp").entryList({"qvrt*.name"}, QDir::Files).isEmpty());
    const QString folder = f.home.data() + "/waveFiles";
    for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden)) {
        EXPECT_TRUE(name.endsWith(".wav")) << name.toStdString();
        EXPECT_GT(DecodedSeconds(folder + "/" + name), 1.0) << name.toStdString();
    }
}

struct BeforeTheCall {
    const char* name;
    int leaveKB; // free on the capture disk of 4096 KB when the calls come
    bool conversation, message;
    const char* said; // the journal's line for the level
    const char* why;  // the line of the conversation not recorded, "" when recorded
};

class DiskFilledBeforeTheCalls : public testing::TestWithParam<BeforeTheCall> {};

} // namespace

TEST_P(DiskFilledBeforeTheCalls, TheLevelDecidesWhatIsRecordedAndTheJournalSaysWhy)
{
    const BeforeTheCall& c = GetParam();
    ProgramFixture f;
    SmallDisk disk(f.home.data() + "/tmp", 4096);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    disk.fillLeaving(c.leaveKB);
    Configure(f, 3, 2, 1);
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kConversationThenMessage)));
    ASSERT_TRUE(f.runUntilEnded());

    const QStringList journal = f.journal();
    const std::string all = journal.join("\n").toStdString();
    EXPECT_EQ(Count(journal, c.said), 1) << all;
    const QStringList recordings = f.recordings();
    EXPECT_EQ(recordings.filter(QRegularExpression("^M")).size(), c.conversation ? 1 : 0) << all;
    EXPECT_EQ(recordings.filter(QRegularExpression("^A")).size(), c.message ? 1 : 0) << all;
    EXPECT_EQ(Count(journal, "Line0Start Recording"), int(c.conversation) + int(c.message)) << all;
    EXPECT_EQ(Count(journal, "Line0 not recorded, the disk is nearly full: "), *c.why ? 1 : 0)
        << all;
    EXPECT_EQ(Count(journal, "Line0 answered with the announcement only, the disk is nearly full"),
              c.message ? 0 : 1)
        << all;
    EXPECT_EQ(Count(journal, "Recording not saved"), 0) << all;
    ExpectNoTornFile(f);

    // The answered call heard the tone only when its message was taken; the
    // announcement alone ends with the greeting.
    const auto calls = f.heardCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].at("heard tone:*") >= 0, c.message) << all;
    EXPECT_GE(calls[1].at("answer"), 0);
}

INSTANTIATE_TEST_SUITE_P(
    DiskGuard, DiskFilledBeforeTheCalls,
    testing::Values(BeforeTheCall{"Low", 2600, true, true, "Free space is low: 2 MB left on ", ""},
                    BeforeTheCall{"BelowTheStopLimit", 1600, false, true,
                                  "Free space below 2 MB: conversations are no longer recorded, "
                                  "messages still are",
                                  "x"},
                    BeforeTheCall{"BelowTheLastLimit", 600, false, false,
                                  "Free space below 1 MB: calls get the announcement only, "
                                  "nothing is recorded",
                                  "x"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiskGuard, RecordingGoesOnWhenTheSpaceComesBackAndSaysSo)
{
    ProgramFixture f;
    SmallDisk disk(f.home.data() + "/tmp", 4096);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    disk.fillLeaving(600);
    Configure(f, 3, 2, 1);
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kConversationThenMessage)));
    f.clock.advance(25000);
    EXPECT_TRUE(f.recordings().isEmpty());
    disk.free();
    ASSERT_TRUE(f.runUntilEnded());
    const QStringList journal = f.journal();
    const std::string all = journal.join("\n").toStdString();
    EXPECT_EQ(Count(journal, "Free space is back, 4 MB: recording again"), 1) << all;
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1) << all;
    EXPECT_TRUE(recordings.front().startsWith(u'A'));
    EXPECT_GT(DecodedSeconds(f.recording(recordings.front())), 8.0);
    ExpectNoTornFile(f);
}

namespace {

struct DuringTheCall {
    const char* name;
    qint64 fillAtMs;
    qint64 freeAtMs;          // -1: the disk stays full
    qsizetype heldLimitBytes; // 0: the program's own bound
    const char* kind;
    double atLeastSeconds, atMostSeconds; // of the recording
    bool cutShort;
};

class DiskFilledDuringACall : public testing::TestWithParam<DuringTheCall> {};

} // namespace

TEST_P(DiskFilledDuringACall, WhatWasCapturedIsKeptWholeAndWhatWasLostIsSaidExactly)
{
    const DuringTheCall& c = GetParam();
    ProgramFixture f;
    SmallDisk disk(f.home.data() + "/tmp", 4096);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    Configure(f, 2, 1, 1);
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kConversationThenMessage)));
    if (c.heldLimitBytes > 0)
        f.program->recording->capture.heldLimitBytes = c.heldLimitBytes;
    f.clock.advance(c.fillAtMs);
    disk.fill();
    if (c.freeAtMs >= 0) {
        f.clock.advance(c.freeAtMs - c.fillAtMs);
        disk.free();
    }
    ASSERT_TRUE(f.runUntilEnded());

    const QStringList journal = f.journal();
    const std::string all = journal.join("\n").toStdString();
    EXPECT_EQ(Count(journal, "recording goes on in memory, the capture file takes nothing: "), 1)
        << all;
    EXPECT_EQ(Count(journal, "(No space left on device)"), 1) << all;
    EXPECT_EQ(Count(journal, "Recording not saved"), 0) << all;
    EXPECT_EQ(Count(journal, "Unknown error"), 0) << all;
    EXPECT_EQ(Count(journal, "recording cut short: the disk is full"), c.cutShort ? 1 : 0) << all;
    const QStringList recordings = f.recordings().filter(QRegularExpression(QString("^") + c.kind));
    ASSERT_EQ(recordings.size(), 1) << all;
    const double seconds = DecodedSeconds(f.recording(recordings.front()));
    EXPECT_GE(seconds, c.atLeastSeconds) << all;
    EXPECT_LE(seconds, c.atMostSeconds) << all;
    if (c.cutShort) {
        // The seconds kept are the recording's; the rest of the call is lost.
        const QString line = journal.filter("recording cut short").front();
        EXPECT_TRUE(line.contains(recordings.front())) << line.toStdString();
        EXPECT_TRUE(line.contains(QString("(%1 s kept, ").arg(int(seconds))))
            << line.toStdString() << " " << seconds;
    }
    ExpectNoTornFile(f);
}

// The conversation is recorded from about 5.1 s to 20 s; the message from
// about 43 s to 53 s.
INSTANTIATE_TEST_SUITE_P(
    DiskGuard, DiskFilledDuringACall,
    testing::Values(DuringTheCall{"AConversationGoesOnInMemory", 8000, -1, 0, "M", 14, 16, false},
                    DuringTheCall{"TheSpaceComesBackDuringTheConversation", 8000, 14000, 0, "M", 14,
                                  16, false},
                    DuringTheCall{"AMessageGoesOnInMemory", 47000, -1, 0, "A", 9, 11, false},
                    DuringTheCall{"MemoryRunsOutAndTheConversationIsCutShort", 8000, -1, 100 * 32,
                                  "M", 4, 8, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DiskGuard, ASettingsFileThatCannotBeWrittenIsSaidInTheJournalOnce)
{
    ProgramFixture f;
    Configure(f, 0, 0, 0);
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kConversationThenMessage)));
    f.clock.advance(2000);
    // Root writes anywhere but on a read-only file system.
    const QString folder = QFileInfo(f.home.settingsFile()).absolutePath();
    SmallDisk readOnly(folder, 64, true);
    if (!readOnly.mounted())
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    ASSERT_TRUE(f.runUntilEnded());
    const QStringList journal = f.journal();
    const std::string all = journal.join("\n").toStdString();
    // Both recordings went into the lists, and neither list reached the file.
    EXPECT_EQ(f.recordings().size(), 2) << all;
    const QStringList told = journal.filter("The settings file cannot be written: ");
    ASSERT_EQ(told.size(), 1) << all;
    EXPECT_TRUE(told.front().contains(QDir::toNativeSeparators(f.home.settingsFile())))
        << told.front().toStdString();
    EXPECT_TRUE(told.front().endsWith("(Read-only file system)")) << told.front().toStdString();
}

TEST(DiskGuard, TheWebPageShowsTheFreeSpaceAndWhatTheRecordingsTake)
{
    ProgramFixture f;
    SmallDisk disk(f.home.data() + "/tmp", 4096);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    disk.fillLeaving(2600);
    const int port = FreeTcpPort();
    ASSERT_GT(port, 0);
    WriteCalibratedWebSettings(f.home, port, QStringLiteral("secret"));
    // A recording of 1.5 MB already in the folder.
    const QString folder = f.home.data() + "/waveFiles/";
    QDir().mkpath(folder);
    QFile old(folder + "M2001-09-05~10-00-00.wav");
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    ASSERT_TRUE(old.resize(1536 * 1024));
    old.close();
    ASSERT_TRUE(f.start(f.writeScenario("quiet.scn", "60000 quit\n")));
    f.clock.advance(1000);
    EXPECT_EQ(f.program->recording->guard.statusText(), "Free 2 MB, recordings 1 MB");
    WebClient phone(port);
    QByteArray page;
    RunBeside([&] {
        ASSERT_TRUE(phone.logIn("secret"));
        page = phone.get("/").body;
    });
    EXPECT_TRUE(page.contains("<p class=\"meta\" id=\"disk\">Free 2 MB, recordings 1 MB</p>"))
        << page.toStdString();
}

TEST(DiskGuard, ARecordingNoDiskTakesWaitsInMemoryUntilOneDoes)
{
    ProgramFixture f;
    SmallDisk capture(f.home.data() + "/tmp", 4096);
    const QString folder = f.home.root() + "/disk";
    SmallDisk recordings(folder, 4096);
    if (!capture.mounted() || !recordings.mounted())
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    Configure(f, 2, 1, 1);
    QByteArray ini = ReadAll(f.home.settingsFile());
    ini.replace("SaveFile=" + f.home.data().toUtf8() + "/waveFiles/",
                "SaveFile=" + folder.toUtf8() + "/");
    WriteAll(f.home.settingsFile(), ini);
    ASSERT_TRUE(f.start(f.writeScenario("calls.scn", kConversationThenMessage)));
    f.clock.advance(8000);
    capture.fill();
    recordings.fill();
    // The conversation ended at 20 s; neither disk took it.
    f.clock.advance(20000);
    EXPECT_TRUE(QDir(folder).entryList({"*.wav"}).isEmpty());
    const QStringList waiting =
        f.journal().filter("recording waits in memory until a disk takes it");
    ASSERT_EQ(waiting.size(), 1) << f.journal().join("\n").toStdString();
    EXPECT_TRUE(waiting.front().endsWith("(No space left on device)"))
        << waiting.front().toStdString();
    recordings.free();
    ASSERT_TRUE(f.runUntilEnded());

    const QStringList journal = f.journal();
    const std::string all = journal.join("\n").toStdString();
    EXPECT_EQ(Count(journal, "recording waits in memory"), 1) << all;
    EXPECT_EQ(Count(journal, "Recording not saved"), 0) << all;
    const QStringList written = QDir(folder).entryList({"M*.wav"});
    ASSERT_EQ(written.size(), 1) << all;
    EXPECT_EQ(IniValue(f.settingsText(), "Data", "0"), written.front());
    EXPECT_GE(DecodedSeconds(folder + "/" + written.front()), 14.0) << all;
    EXPECT_TRUE(QDir(f.home.data() + "/tmp").entryList({"qvrt*.name"}, QDir::Files).isEmpty());
}
