/*
 * Checks voice recording with real sound, then the small window that drives it. Two generated
 * tones go through pacat into the null sink, come back through the default input, and the saved
 * file is turned into a string of marks that shows which tone was heard when. A recording goes to
 * a file ending in .part, and the target file keeps its old content until Stop. Tests that open
 * the microphone skip themselves when no sound server answers; the missing-file test runs without
 * one.
 */
#include "audio/Greeting.h"
#include "audio/gui/WaveRecorder.h"
#include "config/frmGreeting.h"
#include "tests/support/CoreFixture.h"
#include "tests/support/ToneShare.h"

#include <QAudioDevice>
#include <QFile>
#include <QLabel>
#include <QMediaDevices>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>
#include <span>
#include <vector>

namespace {

// Samples per second of the generated tones. The --rate argument for pacat and the 800-sample
// blocks in ToneMap are written for the same 8000, so all three have to change together.
constexpr int kRate = 8000;

// A sound server answers: the tests below need the real one that the test
// script starts, with its null sink and the microphone that hears it.
bool SoundServerRunning()
{
    // Both halves are needed: an input to record from, and pacat to play the tones. With either
    // one missing the tests are skipped, not failed.
    return !QMediaDevices::audioInputs().isEmpty() &&
           !QStandardPaths::findExecutable(QStringLiteral("pacat")).isEmpty();
}

// One second of 500 Hz, then one second of 1500 Hz, 8 kHz 16-bit mono.
QByteArray TwoTones()
{
    // Gives 2 x 8000 samples, so 32000 bytes. The peak of 12000 stays well inside the 16-bit limit
    // of 32767, so the sine is not clipped into overtones.
    std::vector<qint16> s;
    for (const double hz : {500.0, 1500.0})
        for (int i = 0; i < kRate; ++i)
            s.push_back(static_cast<qint16>(12000 * std::sin(2 * M_PI * hz * i / kRate)));
    // This constructor copies the bytes, so the result outlives the vector. They are in the
    // machine's own byte order, which equals the s16le named to pacat on a little-endian machine.
    return QByteArray(reinterpret_cast<const char*>(s.data()),
                      static_cast<qsizetype>(s.size() * 2));
}

// Plays raw 8 kHz mono samples into the null sink, which the default input hears.
void PlayIntoNullSink(const QString& rawFile)
{
    // Returns only after pacat has ended, so the caller knows that the whole file was handed over.
    QProcess pacat;
    pacat.start(QStringLiteral("pacat"),
                {QStringLiteral("--playback"), QStringLiteral("--raw"),
                 QStringLiteral("--format=s16le"), QStringLiteral("--rate=8000"),
                 QStringLiteral("--channels=1"), QStringLiteral("--device=nullsink"), rawFile});
    // A failure here leaves only this helper; the calling test runs on and then fails on its tone
    // counts.
    ASSERT_TRUE(pacat.waitForStarted(5000));
    // Waiting with qWait keeps the event loop turning, so the recorder living in this same thread
    // still gets its events while the tones play. A blocking wait would hold them up.
    while (pacat.state() != QProcess::NotRunning)
        QTest::qWait(50);
    EXPECT_EQ(pacat.exitCode(), 0) << pacat.readAllStandardError().toStdString();
}

// Per 100 ms of the recording: 'L' where 500 Hz is strong and dominates, 'H'
// for 1500 Hz, '.' otherwise.
QString ToneMap(const QByteArray& pcm)
{
    // Dividing the size by two drops an odd last byte.
    const auto* s = reinterpret_cast<const qint16*>(pcm.constData());
    const int n = static_cast<int>(pcm.size() / 2);
    QString map;
    // Only whole blocks are judged: 16000 samples give 20 marks, and a tail shorter than 800
    // samples gives none.
    for (int at = 0; at + 800 <= n; at += 800) {
        const std::span<const qint16> block(s + at, 800);
        const double low = TonePower(block, 500), high = TonePower(block, 1500);
        const double floor = 1e12; // well above the null sink's silence
        // The factor of 20 keeps mixed blocks out. A block that is half 500 Hz and half 1500 Hz
        // has similar power in both and becomes '.', so the change from one tone to the other
        // counts for neither.
        map += low > floor && low > 20 * high    ? u'L'
               : high > floor && high > 20 * low ? u'H'
                                                 : u'.';
    }
    return map;
}

} // namespace

TEST(WaveRecorderSound, SavesWhatTheMicrophoneHeardAsAGreetingTheLineAccepts)
{
    if (!SoundServerRunning())
        GTEST_SKIP() << "no sound server (the test script starts one)";
    TempHome home;
    const QString raw = home.root() + "/tones.raw";
    WriteAll(raw, TwoTones());
    const QString path = home.root() + "/Greeting.wav";
    // The target exists beforehand, so the test can see when it is replaced.
    WriteAll(path, "the old greeting");

    WaveRecorder recorder;
    ASSERT_TRUE(recorder.Start(path));
    // The input takes a second or two to deliver; play once it does.
    for (int waited = 0; recorder.recordedBytes() == 0 && waited < 5000; waited += 50)
        QTest::qWait(50);
    // Playing before the first bytes arrive would lose the start of the 500 Hz tone and make its
    // count too low.
    ASSERT_GT(recorder.recordedBytes(), 0);
    EXPECT_EQ(ReadAll(path), "the old greeting"); // not replaced while recording
    PlayIntoNullSink(raw);
    // Gives sound still on its way through the server time to reach the recorder before Stop ends
    // the file.
    QTest::qWait(600);
    ASSERT_TRUE(recorder.Stop());
    EXPECT_FALSE(recorder.isRecording());
    EXPECT_FALSE(QFile::exists(path + ".part"));

    const std::optional<GreetingWave> wave = ReadGreetingWave(ReadAll(path));
    ASSERT_TRUE(wave.has_value());
    EXPECT_TRUE(IsLineFormat(wave->format));
    const QString map = ToneMap(wave->samples);
    // Both tones, in the order played, each about a second long.
    const QString tones = QString(map).remove(u'.');
    // A one-second tone spans ten blocks of 100 ms. If it starts off the block grid it fills nine
    // and touches two more in part, so 8 to 11 marks are accepted.
    EXPECT_GE(map.count(u'L'), 8) << map.toStdString();
    EXPECT_GE(map.count(u'H'), 8) << map.toStdString();
    EXPECT_LE(map.count(u'L'), 11) << map.toStdString();
    EXPECT_LE(map.count(u'H'), 11) << map.toStdString();
    // With the dots removed, the first H must stand right after the last L. In LLLLLLLLLHHHHHHHHH
    // both numbers are 9; an L after the first H would raise the count above the index.
    EXPECT_EQ(tones.indexOf(u'H'), tones.count(u'L')) << map.toStdString();
}

TEST(WaveRecorderSound, ACancelledRecordingLeavesTheEarlierFileWhole)
{
    if (!SoundServerRunning())
        GTEST_SKIP() << "no sound server (the test script starts one)";
    TempHome home;
    const QString path = home.root() + "/02.wav";
    WriteAll(path, "the old prompt");
    WaveRecorder recorder;
    ASSERT_TRUE(recorder.Start(path));
    QTest::qWait(300);
    recorder.Cancel();
    EXPECT_EQ(ReadAll(path), "the old prompt");
    EXPECT_FALSE(QFile::exists(path + ".part"));
    // A folder that cannot be written fails at once, before the microphone opens.
    EXPECT_FALSE(recorder.Start(home.root() + "/missing/02.wav"));
    EXPECT_FALSE(recorder.isRecording());
}

TEST(frmGreetingWindow, PlayWithoutTheFileSaysSoAndChangesNothing)
{
    CoreFixture f;
    frmGreeting window(f.core, "03.wav");
    EXPECT_EQ(window.promptPath(), f.home.data() + "/03.wav");
    EXPECT_EQ(window.Label1->text(), f.core.LoadText(1058));
    window.cmdPlay->click();
    ASSERT_EQ(f.messages.size(), 1u);
    EXPECT_EQ(f.messages[0].text, "File not found");
    EXPECT_EQ(f.messages[0].title, "Play wave file");
    EXPECT_EQ(f.messages[0].icon, MessageIcon::Critical);
    // The failed Play must not leave the window in its busy state, with the buttons locked.
    EXPECT_TRUE(window.cmdRecord->isEnabled());
    EXPECT_TRUE(window.cmdPlay->isEnabled());
}

TEST(frmGreetingWindow, RecordStopThenPlayWritesOnlyItsOwnFile)
{
    if (!SoundServerRunning())
        GTEST_SKIP() << "no sound server (the test script starts one)";
    CoreFixture f;
    // A second greeting acts as witness: recording 01.wav must leave it untouched.
    WriteAll(f.home.data() + "/Greeting.wav", "the greeting");
    frmGreeting window(f.core, "01.wav");
    window.cmdRecord->click();
    // The streamed text is evaluated only when the check fails, so messages[0] is not read while
    // the list is empty.
    ASSERT_TRUE(f.messages.empty()) << f.messages[0].text.toStdString();
    EXPECT_FALSE(window.cmdRecord->isEnabled());
    EXPECT_FALSE(window.cmdPlay->isEnabled());
    EXPECT_EQ(window.lblState->text(), "Recording...");
    QTest::qWait(1500);
    window.cmdStop->click();
    EXPECT_TRUE(f.messages.empty());
    EXPECT_TRUE(window.cmdRecord->isEnabled());
    EXPECT_TRUE(window.cmdPlay->isEnabled());
    EXPECT_TRUE(ReadGreetingWave(ReadAll(f.home.data() + "/01.wav")).has_value());
    EXPECT_EQ(ReadAll(f.home.data() + "/Greeting.wav"), "the greeting");

    // Plays the file recorded just above. Record stays locked during playback and comes free with
    // the same Stop button.
    window.cmdPlay->click();
    EXPECT_TRUE(f.messages.empty());
    EXPECT_FALSE(window.cmdRecord->isEnabled());
    window.cmdStop->click();
    EXPECT_TRUE(window.cmdRecord->isEnabled());
}

TEST(frmGreetingWindow, EscapeWhileRecordingKeepsTheEarlierGreeting)
{
    if (!SoundServerRunning())
        GTEST_SKIP() << "no sound server (the test script starts one)";
    CoreFixture f;
    WriteAll(f.home.data() + "/Greeting.wav", "the greeting");
    frmGreeting window(f.core, "Greeting.wav");
    window.show();
    window.cmdRecord->click();
    QTest::qWait(300);
    // Escape has to act as Cancel and not as Stop: a Stop here would put the 300 ms recording in
    // place of the old greeting.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_FALSE(window.recorder().isRecording());
    EXPECT_EQ(ReadAll(f.home.data() + "/Greeting.wav"), "the greeting");
    EXPECT_FALSE(QFile::exists(f.home.data() + "/Greeting.wav.part"));
}
