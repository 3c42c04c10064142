// The sound server ending while a recording plays (a desktop session that
// ends, a server that crashes): the player must come back to "stopped" and
// take the next file, never hang on "playing" nor take the program down. The
// test runs a private PulseAudio server of its own, so it can kill it.
#include "playback/gui/SoundCardPlayer.h"
#include "tests/support/SpinUntil.h"
#include "tests/support/TempHome.h"
#include "tests/support/TestWave.h"

#include <QAudioDevice>
#include <QDir>
#include <QFileInfo>
#include <QMediaDevices>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>
#include <vector>

namespace {

// Five seconds of a 440 Hz square wave, 8 kHz 16-bit mono.
void WriteTone(const QString& path)
{
    std::vector<std::int16_t> samples(5 * 8000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = (i / 9) % 2 ? 6000 : -6000;
    WriteTestWave(path, 8000, 1, samples);
}

// A PulseAudio server on a socket of its own with one null sink.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const QString& folder) : m_socket(folder + "/native")
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("XDG_RUNTIME_DIR", folder);
        env.insert("HOME", folder);
        env.remove("PULSE_SERVER");
        m_server.setProcessEnvironment(env);
        m_server.setProgram(QStandardPaths::findExecutable("pulseaudio"));
        m_server.setArguments(
            {"--daemonize=no", "-n", "--use-pid-file=no", "--exit-idle-time=-1",
             "--disallow-exit=yes", "--realtime=no", "--high-priority=no",
             "--log-target=file:" + folder + "/pulse.log",
             "--load=module-native-protocol-unix auth-anonymous=1 socket=" + m_socket,
             "--load=module-null-sink sink_name=gonesink "
             "sink_properties=device.description=GoneSink"});
        m_server.setStandardOutputFile(QProcess::nullDevice());
        m_server.setStandardErrorFile(QProcess::nullDevice());
        if (m_server.program().isEmpty())
            return;
        m_server.start();
        SpinUntil([&] { return QFileInfo::exists(m_socket); }, 10000);
    }
    ~PrivateSoundServer() { kill(); }

    bool running() const
    {
        return m_server.state() == QProcess::Running && QFileInfo::exists(m_socket);
    }
    QByteArray address() const { return "unix:" + m_socket.toUtf8(); }
    void kill()
    {
        if (m_server.state() == QProcess::NotRunning)
            return;
        m_server.kill();
        m_server.waitForFinished(5000);
    }

private:
    QString m_socket;
    QProcess m_server;
};

} // namespace

TEST(SoundServerGone, ThePlayerStopsAndTheNextFileIsRefusedOrPlayedWithoutACrash)
{
    TempHome home;
    const QString folder = home.root() + "/pulse";
    QDir().mkpath(folder);
    PrivateSoundServer server(folder);
    if (!server.running())
        GTEST_SKIP() << "pulseaudio cannot be started here";
    // The sound server is found once per process: this must be its first use.
    qputenv("PULSE_SERVER", server.address());
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.description() != "GoneSink")
        GTEST_SKIP() << "this process already talks to another sound server (run the test alone, "
                        "as ctest does); found: "
                     << output.description().toStdString();

    const QString path = home.root() + "/tone.wav";
    WriteTone(path);
    SoundCardPlayer player;
    ASSERT_TRUE(player.open(path));
    ASSERT_TRUE(player.play());
    ASSERT_TRUE(SpinUntil([&] { return player.positionMs().value_or(0) >= 500; }, 5000))
        << "it never started playing";

    server.kill();
    // Playing on without a server would leave the player window "playing"
    // forever; it has to say "stopped" so the window can stop it.
    EXPECT_TRUE(SpinUntil([&] { return player.mode() == QString("stopped"); }, 5000))
        << "still " << player.mode().value_or("closed").toStdString();
    EXPECT_FALSE(player.fault().isEmpty()) << "stopped as if at the end of the file";
    const std::int64_t at = player.positionMs().value_or(-1);
    QTest::qWait(600);
    EXPECT_EQ(player.positionMs().value_or(-1), at) << "the position ran on without sound";
    player.close();
    EXPECT_EQ(player.mode(), std::nullopt);

    // The next file, with no server: refused with a reason, or opened and then
    // stopped by itself; either way the player can be closed and used again.
    SoundCardPlayer next;
    if (const Result opened = next.open(path); opened) {
        (void)next.play();
        EXPECT_TRUE(SpinUntil([&] { return next.mode() == QString("stopped"); }, 5000))
            << "still " << next.mode().value_or("closed").toStdString();
    } else {
        EXPECT_FALSE(opened.error().isEmpty());
    }
    next.close();
}
