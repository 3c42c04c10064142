// Faults that come while the program runs: a recording folder on a full or a
// read-only disk, a full capture folder, the data folder removed, the settings
// file replaced by garbage. Each ends as one status line and no crash, the call
// goes on to its end, and what could not be written is kept and becomes a
// recording at the next start once the disk allows it.
#include "tests/support/ForwardingAudio.h"
#include "tests/support/ProgramFixture.h"
#include "tests/support/RecordingAudio.h"
#include "tests/support/SmallDisk.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <optional>

namespace {

const QByteArray kPickup = "500 0 audio file=caller-speech.wav\n"
                           "1000 0 ring count=10 interval=2000\n"
                           "3500 0 pickup\n"
                           "20000 0 hangup\n"
                           "24000 quit\n";

qsizetype Count(const QStringList& lines, const QString& start)
{
    qsizetype n = 0;
    for (const QString& l : lines)
        n += l.startsWith(start) ? 1 : 0;
    return n;
}

// The free-space limits turned off: the capture and the writer meet the full
// disk themselves, as they do when it fills between two checks.
void WithoutFreeSpaceLimits(ProgramFixture& f)
{
    QByteArray ini = ReadAll(f.home.settingsFile());
    ini += "\r\n[Care]\r\nFreeWarnMB=0\r\nFreeStopMB=0\r\nFreeMinMB=0\r\n";
    WriteAll(f.home.settingsFile(), ini);
}

// The settings of a calibrated line with its recordings in `folder`.
void RecordInto(ProgramFixture& f, const QString& folder)
{
    f.writeCalibratedSettings();
    QByteArray ini = ReadAll(f.home.settingsFile());
    ini.replace("SaveFile=" + f.home.data().toUtf8() + "/waveFiles/",
                "SaveFile=" + folder.toUtf8() + "/");
    WriteAll(f.home.settingsFile(), ini);
    WithoutFreeSpaceLimits(f);
}

QStringList Marks(const ProgramFixture& f)
{
    return QDir(f.home.data() + "/tmp").entryList({"qvrt*.name"}, QDir::Files);
}

} // namespace

// A recording folder that takes nothing: a full disk, a read-only disk.
struct RecordingFolderFault {
    const char* name;
    bool readOnly;
    const char* why; // in the status line
};

class RecordingFolderFaults : public testing::TestWithParam<RecordingFolderFault> {};

TEST_P(RecordingFolderFaults, TheCallIsKeptAndRecoveredWhenTheFolderTakesFilesAgain)
{
    const RecordingFolderFault& c = GetParam();
    ProgramFixture f;
    const QString folder = f.home.root() + "/disk";
    std::optional<SmallDisk> disk(std::in_place, folder, 256, c.readOnly);
    if (!disk->mounted())
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    if (!c.readOnly)
        disk->fill();
    RecordInto(f, folder);
    ASSERT_TRUE(f.start(f.writeScenario("pickup.scn", kPickup)));
    ASSERT_TRUE(f.runUntilEnded());

    // The call went on to its end; one line says what was not saved and why.
    const QStringList journal = f.journal();
    EXPECT_EQ(Count(journal, "Line0Start Recording"), 1);
    EXPECT_EQ(Count(journal, "Line0Disconnected"), 1) << journal.join("\n").toStdString();
    const QStringList notSaved = journal.filter("Recording not saved:");
    ASSERT_EQ(notSaved.size(), 1)
        << journal.join("\n").toStdString() << "\nfolder: "
        << QDir(folder).entryList(QDir::Files | QDir::Hidden).join(" ").toStdString() << " filler "
        << QFileInfo(folder + "/.filler").size() << " rec "
        << QFileInfo(folder + "/" + QDir(folder).entryList({"*.wav"}).value(0)).size() << " marks "
        << Marks(f).join(" ").toStdString();
    EXPECT_TRUE(notSaved.front().contains(c.why)) << notSaved.front().toStdString();
    // The capture and its name wait for the next start.
    EXPECT_EQ(Marks(f).size(), 1);
    f.stop();

    // The disk takes files again: the next start writes the recording.
    disk.reset();
    ASSERT_TRUE(f.start(f.writeScenario("quiet.scn", "1000 quit\n")));
    ASSERT_TRUE(f.runUntilEnded());
    const QStringList recordings = QDir(folder).entryList({"*.wav"}, QDir::Files);
    ASSERT_EQ(recordings.size(), 1) << f.journal().join("\n").toStdString();
    EXPECT_EQ(Count(f.journal(), "Recording recovered: " + recordings.front()), 1);
    EXPECT_TRUE(Marks(f).isEmpty());
    std::vector<std::int16_t> pcm;
    QString why;
    ASSERT_TRUE(DecodeRecordingWithFfmpeg(folder + "/" + recordings.front(), pcm, &why))
        << why.toStdString();
    // 16.5 s of call, less what the pickup detection takes.
    EXPECT_GT(pcm.size(), 8000u * 14);
}

INSTANTIATE_TEST_SUITE_P(Faults, RecordingFolderFaults,
                         testing::Values(RecordingFolderFault{"FullDisk", false, "space"},
                                         RecordingFolderFault{"ReadOnlyDisk", true, "ead-only"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Faults, AFullCaptureFolderIsOneStatusLineAndTheCallGoesOn)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    SmallDisk disk(f.home.data() + "/tmp", 256);
    if (!disk.mounted())
        GTEST_SKIP() << "mounting a small file system is not permitted here";
    disk.fill();
    WithoutFreeSpaceLimits(f);
    ASSERT_TRUE(f.start(f.writeScenario("pickup.scn", kPickup)));
    ASSERT_TRUE(f.runUntilEnded());
    const QStringList journal = f.journal();
    const std::string all = journal.join("\n").toStdString();
    EXPECT_EQ(Count(journal, "Line0Disconnected"), 1) << all;
    // The capture waits in memory and becomes the whole recording: nothing is
    // lost, so nothing is said to be.
    EXPECT_EQ(journal.filter("recording goes on in memory").size(), 1) << all;
    EXPECT_EQ(journal.filter("(No space left on device)").size(), 1) << all;
    EXPECT_EQ(journal.filter("Recording not saved:").size(), 0) << all;
    ASSERT_EQ(f.recordings().size(), 1) << all;
    std::vector<std::int16_t> pcm;
    QString why;
    ASSERT_TRUE(DecodeRecordingWithFfmpeg(f.recording(f.recordings().front()), pcm, &why))
        << why.toStdString();
    EXPECT_GT(pcm.size(), 8000u * 14);
}

TEST(Faults, TheDataFolderRemovedDuringACallEndsNothing)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    ASSERT_TRUE(f.start(f.writeScenario("pickup.scn", kPickup)));
    f.clock.advance(8000); // recording
    ASSERT_TRUE(QDir(f.home.data()).removeRecursively());
    ASSERT_TRUE(f.runUntilEnded());
    EXPECT_TRUE(f.frontEnd->ended());
}

TEST(Faults, ASettingsFileReplacedByGarbageWhileRunningIsWrittenWholeAgain)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    ASSERT_TRUE(
        f.start(f.writeScenario("pickup.scn", "1000 0 callerid number=5550123\n" + kPickup)));
    f.clock.advance(600);
    QByteArray garbage(70000, '\0');
    for (qsizetype i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) % 251);
    WriteAll(f.home.settingsFile(), garbage);
    ASSERT_TRUE(f.runUntilEnded());
    ASSERT_EQ(f.recordings().size(), 1);
    // What the program held is written back whole: the line's calibration,
    // the recording in its list.
    const QString ini = f.settingsText();
    EXPECT_EQ(IniValue(ini, "Line0", "Param1"), "2100");
    EXPECT_EQ(IniValue(ini, "Data", "0"), f.recordings().front());
}

namespace {

// The line's own audio, except that the wave-in device stops handing buffers
// back after `delivered` of them, as a device that hangs does.
class StallingAudio final : public ForwardingAudio {
public:
    StallingAudio(AudioService& inner, int delivered) : ForwardingAudio(inner), m_left(delivered) {}
    std::int32_t waveInOpen(std::uint32_t& h, std::int32_t id, const WaveFormat& f,
                            WaveCallbackFn cb) override
    {
        return inner().waveInOpen(
            h, id, f,
            [this, cb = std::move(cb)](std::uint32_t handle, std::uint32_t msg, WaveHeader* w) {
                if (msg == wave::WIM_DATA && m_left-- <= 0)
                    return;
                cb(handle, msg, w);
            });
    }

private:
    int m_left;
};

} // namespace

TEST(Faults, AWaveInDeviceThatStopsDeliveringIsOneStatusLineAndTheRecordingKeepsWhatCame)
{
    ProgramFixture f;
    f.writeCalibratedSettings();
    ASSERT_TRUE(f.start(f.writeScenario("pickup.scn", kPickup)));
    StallingAudio stalling(*f.program->core.audio, 4); // 5 s of sound, then nothing
    f.program->core.audio = &stalling;
    ASSERT_TRUE(f.runUntilEnded());

    const QStringList journal = f.journal();
    EXPECT_EQ(Count(journal, "Line0Disconnected"), 1) << journal.join("\n").toStdString();
    EXPECT_EQ(journal.filter("sound stopped coming from the line").size(), 1)
        << journal.join("\n").toStdString();
    const QStringList recordings = f.recordings();
    ASSERT_EQ(recordings.size(), 1) << journal.join("\n").toStdString();
    EXPECT_TRUE(Marks(f).isEmpty());
    std::vector<std::int16_t> pcm;
    QString why;
    ASSERT_TRUE(DecodeRecordingWithFfmpeg(f.recording(recordings.front()), pcm, &why))
        << why.toStdString();
    // The four buffers that came, whole blocks of them.
    EXPECT_EQ(pcm.size(), 4u * 10000 / 240 * 240);
}
